/*
 * Tests an in-memory Recordset with a cursor, the text criteria language it filters and searches
 * with, and how recordsets fill a FlexGrid. Two helpers build a fresh recordset for each test, so
 * no test sees another's cursor or filter. The criteria rows go through Criterion::parse,
 * setFilter and find, so an expression that is accepted or refused behaves the same way in all
 * three. The grid tests check that FillGrid refuses only recordsets with more fields than the grid
 * has columns. They also run the grid's model under QAbstractItemModelTester through edits,
 * removals, resizes and a sort.
 */
#include "data/criteria.h"
#include "widgets/flexgrid.h"
#include "data/recordset.h"
#include "support/testhome.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QtTest>

namespace {
Recordset companies()
{
    // Two rows have defaultcompany 1, so "= true" finds serialno 2 and then 3. Row 2 has a null
    // lastuser and an apostrophe in its name for the quoting tests.
    return Recordset({"serialno", "CompanyName", "defaultcompany", "lastuser"},
                     {{1, "CITY LIBRARY", 0, "RAM"},
                      {2, "O'NEIL READING ROOM", 1, QVariant()},
                      {3, "ABC", 1, "SITA"}});
}

Recordset names()
{
    QList<Recordset::Row> rows;
    // The len field is computed from the name, so "CAB" gives 3 and "GRAB BAG" gives 8 because the
    // blank counts. The "and" and "or" filter rows depend on these lengths.
    for (const char *n : {"ABACUS", "ABBEY", "ACORN", "BABAR", "CAB", "GRAB BAG"})
        rows.append({QString::fromLatin1(n), QString::fromLatin1(n).size()});
    return Recordset({"name", "len"}, rows);
}
} // namespace

class TestRecordset : public QObject
{
    Q_OBJECT

private slots:
    void emptySetIsAtBofAndEof();
    void moves();
    void fieldsByNameIgnoreCase();
    void findMovesForward();
    void filter_data();
    void filter();
    void badCriteria_data();
    void badCriteria();
    void criterionValues_data();
    void criterionValues();
    void fillGridRefusesOnlyWiderSets();
    void gridModelIsSound();
    void deepCriteriaAreRefused_data();
    void deepCriteriaAreRefused();
    void longRunsOfOrMatch();
};

void TestRecordset::emptySetIsAtBofAndEof()
{
    // With zero rows the cursor is at BOF and EOF at once, and value(0) gives an invalid QVariant
    // instead of failing.
    const Recordset rs({"a"}, {});
    QVERIFY(rs.bof());
    QVERIFY(rs.eof());
    QCOMPARE(rs.recordCount(), 0);
    QVERIFY(!rs.value(0).isValid());
}

void TestRecordset::moves()
{
    Recordset rs = companies();
    QCOMPARE(rs.recordCount(), 3);
    QVERIFY(!rs.bof() && !rs.eof());
    rs.moveLast();
    QCOMPARE(rs.value(0).toInt(), 3);
    rs.moveNext();
    QVERIFY(rs.eof());
    // A second moveNext at EOF is expected to leave the cursor at EOF.
    rs.moveNext();
    QVERIFY(rs.eof());
    rs.moveLast();
    rs.movePrevious();
    rs.movePrevious();
    QCOMPARE(rs.value(0).toInt(), 1);
    // Moving back from the first record lands on BOF, and moveFirst then brings back a readable
    // record.
    rs.movePrevious();
    QVERIFY(rs.bof());
    rs.moveFirst();
    QCOMPARE(rs.text(QStringLiteral("companyname")), QStringLiteral("CITY LIBRARY"));
}

void TestRecordset::fieldsByNameIgnoreCase()
{
    Recordset rs = companies();
    rs.moveTo(1);
    QCOMPARE(rs.fieldIndex(QStringLiteral("COMPANYNAME")), 1);
    // A qualified name is expected to match on its field part: "company.lastuser" resolves to
    // index 3.
    QCOMPARE(rs.fieldIndex(QStringLiteral("company.lastuser")), 3);
    QCOMPARE(rs.fieldIndex(QStringLiteral("nothing")), -1);
    // Record 1 holds the null lastuser, which text() reads as an empty string.
    QVERIFY(rs.isNull(3));
    QCOMPARE(rs.text(QStringLiteral("LastUser")), QString());
}

void TestRecordset::findMovesForward()
{
    Recordset rs = companies();
    // The search starts at record 0, where defaultcompany is 0, and stops on serialno 2.
    QVERIFY(rs.find(QStringLiteral("defaultcompany = true")));
    QCOMPARE(rs.value(0).toInt(), 2);
    // The search includes the current record and only goes forward.
    QVERIFY(rs.find(QStringLiteral("defaultcompany = true")));
    QCOMPARE(rs.value(0).toInt(), 2);
    rs.moveNext();
    QVERIFY(rs.find(QStringLiteral("defaultcompany = true")));
    QCOMPARE(rs.value(0).toInt(), 3);
    rs.moveNext();
    // From serialno 3 the cursor moves to EOF, so a failed find leaves it there.
    QVERIFY(!rs.find(QStringLiteral("defaultcompany = true")));
    QVERIFY(rs.eof());

    rs.moveFirst();
    // A doubled quote stands for one quote inside a literal, and the lower-case literal still
    // matches the upper-case name.
    QVERIFY(rs.find(QStringLiteral("companyname = 'o''neil reading room'")));
    QCOMPARE(rs.value(0).toInt(), 2);
    rs.moveFirst();
    // "=" compares whole values, so 'CITY' does not match "CITY LIBRARY".
    QVERIFY(!rs.find(QStringLiteral("companyname = 'CITY'")));
}

void TestRecordset::filter_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("expected");
    // Expected names are listed in record order, because filter() collects them by walking the
    // cursor from first to EOF.
    QTest::newRow("prefix") << "name like 'AB%'" << QStringList{"ABACUS", "ABBEY"};
    QTest::newRow("contains") << "name like '%AB%'" << QStringList{"ABACUS", "ABBEY", "BABAR", "CAB", "GRAB BAG"};
    QTest::newRow("lower-case prefix") << "name like 'ab%'" << QStringList{"ABACUS", "ABBEY"};
    QTest::newRow("empty shows all") << "" << QStringList{"ABACUS", "ABBEY", "ACORN", "BABAR", "CAB", "GRAB BAG"};
    QTest::newRow("no match") << "name like 'Q%'" << QStringList{};
    QTest::newRow("and") << "name ='cab' and len = 3" << QStringList{"CAB"};
    // CAB passes the "or" part but fails len > 3 because its length is 3; ACORN has length 5.
    QTest::newRow("or with parentheses") << "(name = 'CAB' or name = 'ACORN') and len > 3" << QStringList{"ACORN"};
    QTest::newRow("not") << "not name like 'A%'" << QStringList{"BABAR", "CAB", "GRAB BAG"};
    // "_" matches exactly one character. CAB and BABAR have AB in positions 2 and 3, while ABACUS
    // has BA there.
    QTest::newRow("underscore") << "name like '_AB%'" << QStringList{"BABAR", "CAB"};
    // "*" is expected to work as a wildcard for any run of characters, like "%".
    QTest::newRow("star") << "name like '*BAG'" << QStringList{"GRAB BAG"};
}

void TestRecordset::filter()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, expected);
    Recordset rs = names();
    // A first filter is set so that the row under test must replace it, not narrow within it. For
    // example, "prefix" would otherwise find nothing inside the C% set.
    rs.setFilter(QStringLiteral("name like 'C%'"));
    QVERIFY(rs.setFilter(expression));
    QStringList got;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        got << rs.text(0);
    QCOMPARE(got, expected);
    // recordCount counts only the records that pass the filter.
    QCOMPARE(rs.recordCount(), int(expected.size()));
}

void TestRecordset::badCriteria_data()
{
    QTest::addColumn<QString>("expression");
    QTest::newRow("unterminated text") << "name like 'AB%";
    QTest::newRow("dangling and") << "name = 'A' and";
    QTest::newRow("no operator") << "name 'A'";
    QTest::newRow("unbalanced") << "(name = 'A'";
    QTest::newRow("stray symbol") << "name = 'A' ; drop";
}

void TestRecordset::badCriteria()
{
    QFETCH(QString, expression);
    QString error;
    QVERIFY(!Criterion::parse(expression, &error).isValid());
    QVERIFY(!error.isEmpty());
    Recordset rs = names();
    // A refused filter leaves all six records visible, and find with the same text returns false.
    QVERIFY(!rs.setFilter(expression));
    QCOMPARE(rs.recordCount(), 6);
    QVERIFY(!rs.find(expression));
}

void TestRecordset::criterionValues_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("matches");
    // The number 5 matches the text "5", so comparison converts between number and text.
    QTest::newRow("number equals text number") << "f = 5" << QVariant("5") << true;
    QTest::newRow("number order") << "f >= 10" << QVariant(9) << false;
    // Date literals read day/month/year: #12/03/2005# is 12 March 2005. In the next row, 12 March
    // comes before #01/04/2005# (1 April).
    QTest::newRow("date literal") << "f = #12/03/2005#" << QVariant(QDate(2005, 3, 12)) << true;
    QTest::newRow("date order") << "f < #01/04/2005#" << QVariant(QDate(2005, 3, 12)) << true;
    // true matches -1 and false matches 0.
    QTest::newRow("true on -1") << "f = true" << QVariant(-1) << true;
    QTest::newRow("false on 0") << "f = false" << QVariant(0) << true;
    // A null value fails every comparison, even with the empty string; only "is null" matches it.
    QTest::newRow("null never equals") << "f = ''" << QVariant() << false;
    QTest::newRow("is null") << "f is null" << QVariant() << true;
    QTest::newRow("is not null") << "f is not null" << QVariant("x") << true;
    // Text comparison ignores case, so "RAM" <> 'ram' is false.
    QTest::newRow("text ignores case") << "f <> 'ram'" << QVariant("RAM") << false;
}

void TestRecordset::criterionValues()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, value);
    QFETCH(bool, matches);
    const Criterion c = Criterion::parse(expression);
    QVERIFY(c.isValid());
    // The lookup reports a field as found only when it is named f, and it returns the row's value.
    QCOMPARE(c.matches([&](const QString &f, bool *found) {
        *found = f == QLatin1String("f");
        return value;
    }), matches);
}

void TestRecordset::fillGridRefusesOnlyWiderSets()
{
    // Messages raised during the test are collected in home.messages, so the refusal text can be
    // checked below.
    TestHome home;
    FlexGrid grid;
    // One header gives two columns: column 0, which is 80 wide, and the header column at index 1.
    Class1::AddColumn(&grid, {"Name"});
    QCOMPARE(grid.cols(), 2);
    QCOMPARE(grid.textMatrix(0, 1), QStringLiteral("Name"));
    QCOMPARE(grid.columnWidth(0), 80);

    QVERIFY(Class1::FillGrid(&grid, names()));
    // Seven rows are the header row plus the six names.
    QCOMPARE(grid.rows(), 7);
    QCOMPARE(grid.textMatrix(1, 1), QStringLiteral("ABACUS"));
    QVERIFY(home.messages.isEmpty());

    const Recordset wide({"a", "b", "c"}, {{1, 2, 3}});
    // The three-field set is refused with a message, and the grid keeps its seven rows.
    QVERIFY(!Class1::FillGrid(&grid, wide));
    QCOMPARE(home.messageTexts(), QStringList{"No of fields are more than grid columns"});
    QCOMPARE(grid.rows(), 7);

    Recordset filtered = names();
    filtered.setFilter(QStringLiteral("name like 'C%'"));
    QVERIFY(Class1::FillGrid(&grid, filtered));
    // FillGrid respects the filter: only CAB passes, so there are the header row and one record.
    QCOMPARE(grid.rows(), 2);
    QVERIFY(Class1::FillGrid(&grid, Recordset({"a"}, {})));
    // An empty recordset leaves only the header row.
    QCOMPARE(grid.rows(), 1);
    grid.setRows(50);
    QCOMPARE(grid.rows(), 50);
    // Rows added by setRows have empty text.
    QCOMPARE(grid.textMatrix(49, 1), QString());
}

void TestRecordset::gridModelIsSound()
{
    FlexGrid grid;
    // The tester checks the model after every change made below, and it reports any failure
    // through QtTest.
    QAbstractItemModelTester tester(grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Class1::AddColumn(&grid, {"A", "B"});
    Class1::FillGrid(&grid, names());
    // An integer written to a cell reads back as the text "99".
    grid.setTextMatrix(2, 2, 99);
    QCOMPARE(grid.textMatrix(2, 2), QStringLiteral("99"));
    // Removing row 1 (ABACUS) moves ABBEY up into row 1.
    grid.removeItem(1);
    QCOMPARE(grid.textMatrix(1, 1), QStringLiteral("ABBEY"));
    grid.addItem({"Z", 1});
    // After the removal and addItem, setRows(3) keeps the header, ABBEY and ACORN. The descending
    // comparator then puts ACORN first.
    grid.setRows(3);
    grid.gridModel()->sortRows([](const QVariantList &a, const QVariantList &b) {
        return a.value(0).toString() > b.value(0).toString();
    });
    QCOMPARE(grid.textMatrix(1, 1), QStringLiteral("ACORN"));
}

void TestRecordset::deepCriteriaAreRefused_data()
{
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<bool>("accepted");
    const QString cmp = QStringLiteral("name = 'A'");
    // Both deep inputs must be refused with a "nested too deeply" error. Twenty levels of "(not"
    // are still accepted.
    QTest::newRow("20000 not") << QStringLiteral("not ").repeated(20000) + cmp << false;
    QTest::newRow("8000 parentheses") << QStringLiteral("(").repeated(8000) + cmp + QStringLiteral(")").repeated(8000)
                                      << false;
    QTest::newRow("20 levels are fine") << QStringLiteral("(not ").repeated(20) + cmp + QStringLiteral(")").repeated(20)
                                        << true;
}

void TestRecordset::deepCriteriaAreRefused()
{
    QFETCH(QString, criterion);
    QFETCH(bool, accepted);
    QString error;
    const Criterion c = Criterion::parse(criterion, &error);
    QCOMPARE(c.isValid(), accepted);
    if (!accepted)
        QVERIFY2(error.contains(QStringLiteral("nested too deeply")), qPrintable(error));
    Recordset rs = names();
    QCOMPARE(rs.setFilter(criterion), accepted);
    // find fails in every row: the deep criteria are refused, and no name equals 'A'.
    QVERIFY(!rs.find(criterion)); // no name is A
}

void TestRecordset::longRunsOfOrMatch()
{
    QStringList terms;
    // 200001 terms joined by "or" are a long flat run, not deep nesting, and they must still parse
    // and match.
    for (int i = 0; i < 200000; ++i)
        terms << QStringLiteral("name = 'N%1'").arg(i);
    terms << QStringLiteral("name = 'ANNE'");
    const Criterion c = Criterion::parse(terms.join(QStringLiteral(" or ")));
    QVERIFY(c.isValid());
    // The lookup ignores the field name and returns the same value for every field.
    auto lookup = [](const QString &value) {
        return [value](const QString &, bool *found) {
            *found = true;
            return QVariant(value);
        };
    };
    // "anne" matches the last term because text comparison ignores case. N199999 matches the last
    // numbered term, and N200000 matches none.
    QVERIFY(c.matches(lookup(QStringLiteral("anne"))));
    QVERIFY(c.matches(lookup(QStringLiteral("N199999"))));
    QVERIFY(!c.matches(lookup(QStringLiteral("N200000"))));
}

QTEST_MAIN(TestRecordset)
#include "tst_recordset.moc"
