/*
 * Tests the translation of report selection formulas into parameterised SQL conditions, and the
 * smaller parsers for sort fields and formula settings. resolveField stands in for a report
 * definition by mapping brace field names to aliased columns. SelectionToSql uses it and returns a
 * condition with markers plus the values to bind in marker order, or an error that starts with a
 * character position. Several tests run the condition against a TestHome database to check the
 * rows found, whole-day date limits, very long runs of terms and the index the query plan uses.
 * Deep nesting is checked to be refused.
 */
#include "reports/selectionformula.h"

#include "data/database.h"
#include "data/statements.h"
#include "reports/reportselection.h"
#include "support/testhome.h"

#include <QDate>
#include <QtTest>

Q_DECLARE_METATYPE(QVariantList)

namespace {

// The fields of an imaginary report, as its definition would declare them.
bool resolveField(const QString &name, ReportFieldRef *ref)
{
    static const QHash<QString, QString> fields = {
        {QStringLiteral("libmember.memberid"), QStringLiteral("m.memberid")},
        {QStringLiteral("libmember.city"), QStringLiteral("m.city")},
        {QStringLiteral("libmember.state"), QStringLiteral("m.state")},
        {QStringLiteral("author.name"), QStringLiteral("a.name")},
        {QStringLiteral("book.inenglish"), QStringLiteral("b.inenglish")},
        {QStringLiteral("book.accessionno"), QStringLiteral("b.accessionno")},
        {QStringLiteral("book.vendor"), QStringLiteral("b.vendor")},
        {QStringLiteral("book.purchasedate"), QStringLiteral("b.purchasedate")},
        {QStringLiteral("bookissue.issuedt"), QStringLiteral("i.issuedt")},
    };
    const auto it = fields.constFind(name.toLower());
    if (it == fields.constEnd())
        return false;
    ref->expression = it.value();
    return true;
}

} // namespace

class TestSelectionFormula : public QObject
{
    Q_OBJECT

private slots:
    void toSql_data();
    void toSql();
    void refused_data();
    void refused();
    void sortField_data();
    void sortField();
    void formulaSetting_data();
    void formulaSetting();
    void quoteAndDateHelpers();
    void thousandsOfOrTermsRunInTheEngine();
    void datesSelectWholeDays_data();
    void datesSelectWholeDays();
    void periodIsServedByTheIssueDateIndex();
    void deepNestingIsRefused_data();
    void deepNestingIsRefused();
};

void TestSelectionFormula::toSql_data()
{
    // Each row gives a formula, the expected condition and the values bound to its markers in
    // order. Fields come out in parentheses, text values as '?', numbers and booleans as a bare ?,
    // and dates as #?#. Spacing and keyword case are normalised.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("values");

    QTest::newRow("empty selects all") << QString() << QString() << QVariantList{};
    QTest::newRow("blanks select all") << "   " << QString() << QVariantList{};
    QTest::newRow("picked members, two blanks after or")
        << "( {libmember.memberid} = 'M1' or  {libmember.memberid} = 'M2')"
        << "((m.memberid) = '?' or (m.memberid) = '?')" << QVariantList{"M1", "M2"};
    QTest::newRow("city and state, leading blank")
        << " {libmember.city} = 'PUNE' and  {libmember.state} = 'MAHARASHTRA'"
        << "(m.city) = '?' and (m.state) = '?'" << QVariantList{"PUNE", "MAHARASHTRA"};
    QTest::newRow("author and Hindi titles, trailing blank")
        << " {author.name} = 'RAO' and  {book.inenglish} = 0 "
        << "(a.name) = '?' and (b.inenglish) = ?" << QVariantList{"RAO", 0};
    // A <= on a date becomes < the next day, so the whole last day is taken: date(2005,03,31)
    // binds 2005-04-01.
    QTest::newRow("issue period in capitals")
        << " {BOOKISSUE.ISSUEDT} >= date(2005,03,01) and {BOOKISSUE.ISSUEDT} <= date(2005,03,31)"
        << "(i.issuedt) >= #?# and (i.issuedt) < #?#"
        << QVariantList{QDate(2005, 3, 1), QDate(2005, 4, 1)};
    // The same holds at a year end, where 2004-12-31 binds 2005-01-01, while >= keeps its own
    // date, 2004-01-05, even when written without padding.
    QTest::newRow("vendors and a purchase period")
        << "( {book.vendor} = 'A' or  {book.vendor} = 'B') and  {BOOK.purchasedate} >= date(2004,1,5) and "
           "{BOOK.purchasedate} <= date(2004,12,31)"
        << "((b.vendor) = '?' or (b.vendor) = '?') and (b.purchasedate) >= #?# and (b.purchasedate) < #?#"
        << QVariantList{"A", "B", QDate(2004, 1, 5), QDate(2005, 1, 1)};
    QTest::newRow("accession number bare") << " {book.accessionno} = 105" << "(b.accessionno) = ?"
                                           << QVariantList{105};
    // Two quotes inside the formula text bind as one.
    QTest::newRow("doubled quote is one quote") << "{author.name} = 'O''NEIL'" << "(a.name) = '?'"
                                                << QVariantList{"O'NEIL"};
    QTest::newRow("double-quoted text") << "{author.name} = \"RAO\"" << "(a.name) = '?'" << QVariantList{"RAO"};
    QTest::newRow("not, <> and booleans")
        << "not ({book.inenglish} = true) or {book.accessionno} <> -3.5"
        << "not ((b.inenglish) = ?) or (b.accessionno) <> ?" << QVariantList{true, -3.5};
    QTest::newRow("words ignore case") << "{book.accessionno} > 1 AND {book.accessionno} < 9 Or Not {book.accessionno} = 4"
                                       << "(b.accessionno) > ? and (b.accessionno) < ? or not (b.accessionno) = ?"
                                       << QVariantList{1, 9, 4};
    QTest::newRow("field against field") << "{libmember.city} = {libmember.state}" << "(m.city) = (m.state)"
                                         << QVariantList{};
    // A value on the left is turned around: date <= field becomes field >= date, with the same
    // date.
    QTest::newRow("value written first") << "date(2005,1,1) <= {bookissue.issuedt}"
                                         << "(i.issuedt) >= #?#" << QVariantList{QDate(2005, 1, 1)};
}

void TestSelectionFormula::toSql()
{
    QFETCH(QString, formula);
    QFETCH(QString, condition);
    QFETCH(QVariantList, values);
    const SelectionSql s = SelectionToSql(formula, resolveField);
    QVERIFY2(s.ok(), qPrintable(s.error));
    QCOMPARE(s.condition, condition);
    QCOMPARE(s.values.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        // Whether each value is a QDate is compared apart from the values themselves, so a date
        // must come back as a date and not merely compare equal to one.
        QCOMPARE(s.values.at(i).typeId() == QMetaType::QDate, values.at(i).typeId() == QMetaType::QDate);
        QCOMPARE(s.values.at(i), values.at(i));
    }
}

void TestSelectionFormula::refused_data()
{
    QTest::addColumn<QString>("formula");
    // Each refused formula comes with a piece its error message must contain: the offending field
    // or token, or what was expected.
    QTest::addColumn<QString>("hint"); // a piece the message must carry

    QTest::newRow("field not in the report") << "{libmember.name} = 'X'" << "{libmember.name}";
    QTest::newRow("open text") << "{libmember.city} = 'PUNE" << "closing quote";
    // Inside a selection formula an undoubled quote ends the text, so what follows it is refused;
    // formula settings below accept the same shape.
    QTest::newRow("undoubled quote in a value") << " {libmember.memberid} = 'O'NEIL'" << "character";
    QTest::newRow("dangling and") << "{libmember.city} = 'PUNE' and" << "end of the formula";
    QTest::newRow("no value") << "{libmember.city} = " << "end of the formula";
    QTest::newRow("no comparison") << "{libmember.city}" << "comparison";
    QTest::newRow("open parenthesis") << "( {libmember.city} = 'A'" << "closing parenthesis";
    QTest::newRow("extra parenthesis") << "{libmember.city} = 'A')" << "\")\"";
    QTest::newRow("two values") << "{libmember.city} = 'A' 'B'" << "'B'";
    QTest::newRow("impossible date") << "{bookissue.issuedt} >= date(2005,2,30)" << "date(2005,2,30)";
    QTest::newRow("date without day") << "{bookissue.issuedt} >= date(2005,2)" << "comma";
    QTest::newRow("bare word") << "city = 'PUNE'" << "\"city\"";
    QTest::newRow("formula field") << "{@libname} = 'X'" << "{@libname}";
    QTest::newRow("field without brace") << "{libmember.city = 'X'" << "closing brace";
    // A semicolon after a valid comparison is refused outright.
    QTest::newRow("statement separator") << "{libmember.city} = 'X'; delete from libmember" << ";";
}

void TestSelectionFormula::refused()
{
    QFETCH(QString, formula);
    QFETCH(QString, hint);
    const SelectionSql s = SelectionToSql(formula, resolveField);
    QVERIFY(!s.ok());
    // A refused formula leaves the condition empty, and its message starts with the character
    // position.
    QVERIFY(s.condition.isEmpty());
    QVERIFY2(s.error.startsWith(QLatin1String("Error in the selection formula at character ")), qPrintable(s.error));
    QVERIFY2(s.error.contains(hint), qPrintable(s.error));
}

void TestSelectionFormula::sortField_data()
{
    // Sort text is an optional + or - sign before one braced field. Empty text means no sort:
    // false with no error. Every other failure here also sets an error.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("error");

    // ParseSortField does not check fields against resolveField: libmember.name is accepted
    // although the map lacks it.
    QTest::newRow("ascending") << "+{libmember.name}" << true << "libmember.name" << false << false;
    QTest::newRow("descending") << "-{bookissue.issuedt}" << true << "bookissue.issuedt" << true << false;
    QTest::newRow("no sign") << " {book.accessionno} " << true << "book.accessionno" << false << false;
    QTest::newRow("empty is no sort") << "" << false << "" << false << false;
    QTest::newRow("bare name") << "+libmember.name" << false << "" << false << true;
    QTest::newRow("two fields") << "+{a.b}{c.d}" << false << "" << false << true;
}

void TestSelectionFormula::sortField()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, field);
    QFETCH(bool, descending);
    QFETCH(bool, error);
    SortTerm term;
    QString e;
    QCOMPARE(ParseSortField(text, &term, &e), ok);
    QCOMPARE(!e.isEmpty(), error);
    if (ok) {
        QCOMPARE(term.field, field);
        QCOMPARE(term.descending, descending);
    }
}

void TestSelectionFormula::formulaSetting_data()
{
    // A setting is a name, an equals sign, and a quoted value or a number; the name keeps its
    // case.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("error");

    QTest::newRow("libname") << "libname = 'CITY LIBRARY'" << true << "libname" << "CITY LIBRARY" << false;
    QTest::newRow("capital L") << "Libname = 'CITY LIBRARY'" << true << "Libname" << "CITY LIBRARY" << false;
    // Unlike a selection formula, a setting value runs to the last quote, so an undoubled quote
    // inside it is kept.
    QTest::newRow("name with an undoubled quote") << "libname = 'ST. MARY'S LIBRARY'" << true << "libname"
                                                  << "ST. MARY'S LIBRARY" << false;
    QTest::newRow("doubled quote") << "libname = 'O''NEIL'" << true << "libname" << "O'NEIL" << false;
    QTest::newRow("period") << "period = 'From Date :01/03/2005    To Date :31/03/2005'" << true << "period"
                            << "From Date :01/03/2005    To Date :31/03/2005" << false;
    QTest::newRow("empty value") << "libname = ''" << true << "libname" << "" << false;
    // A bare number is taken as the value, but a bare word, as in the no quotes row, is not.
    QTest::newRow("number") << "copies = 2" << true << "copies" << "2" << false;
    QTest::newRow("empty text") << "" << false << "" << "" << false;
    QTest::newRow("no equals") << "libname" << false << "" << "" << true;
    QTest::newRow("no quotes") << "libname = CITY" << false << "" << "" << true;
    QTest::newRow("no name") << "= 'X'" << false << "" << "" << true;
}

void TestSelectionFormula::formulaSetting()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, error);
    FormulaValue f;
    QString e;
    QCOMPARE(ParseFormulaSetting(text, &f, &e), ok);
    QCOMPARE(!e.isEmpty(), error);
    if (ok) {
        QCOMPARE(f.name, name);
        QCOMPARE(f.value, value);
    }
}

void TestSelectionFormula::quoteAndDateHelpers()
{
    // FormulaQuote doubles inner quotes and wraps the text in single quotes; FormulaDate pads
    // month and day to two digits.
    QCOMPARE(FormulaQuote(QStringLiteral("O'NEIL")), QStringLiteral("'O''NEIL'"));
    QCOMPARE(FormulaDate(QDate(2005, 3, 7)), QStringLiteral("date(2005,03,07)"));
    // A quoted value reads back whole, whatever it holds.
    const QString nasty = QStringLiteral("X' or '1'='1");
    const SelectionSql s = SelectionToSql(QStringLiteral("{author.name} = ") + FormulaQuote(nasty), resolveField);
    QVERIFY2(s.ok(), qPrintable(s.error));
    QCOMPARE(s.condition, QStringLiteral("(a.name) = '?'"));
    QCOMPARE(s.values, QVariantList{nasty});
}

void TestSelectionFormula::thousandsOfOrTermsRunInTheEngine()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Inserts three members, then selects with 3000 or-joined equality terms, M0 to M2999, each
    // bound to its own marker.
    for (const char *id : {"M5", "M1500", "OTHER"})
        QVERIFY(ExecuteStatement(QStringLiteral("insert into libmember (memberid, name) values ('?','?')"), {id, id}));
    QStringList terms;
    for (int i = 0; i < 3000; ++i)
        terms << QStringLiteral("{libmember.memberid} = 'M%1'").arg(i);
    const SelectionSql sel = SelectionToSql(terms.join(QStringLiteral(" or ")), resolveField);
    QVERIFY2(sel.ok(), qPrintable(sel.error));
    QCOMPARE(sel.values.size(), 3000);
    QString error;
    const Recordset rs = OpenRecordset(QStringLiteral("select m.memberid from libmember m where ") + sel.condition
                                           + QStringLiteral(" order by 1"),
                                       sel.values, &error);
    QVERIFY2(!rs.failed(), qPrintable(error));
    // M5 and M1500 are found and OTHER is not. Ordered as text, M1500 comes before M5 because '1'
    // sorts before '5'.
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.valueAt(0, 0).toString(), QStringLiteral("M1500"));
    QCOMPARE(rs.valueAt(1, 0).toString(), QStringLiteral("M5"));

    // The same for a long run of "and" with the values kept in marker order.
    QStringList ands;
    // 1500 <> terms and then a single = 'M5' last, so finding exactly one row shows the final
    // value reached the final marker.
    for (int i = 0; i < 1500; ++i)
        ands << QStringLiteral("{libmember.memberid} <> 'X%1'").arg(i);
    ands << QStringLiteral("{libmember.memberid} = 'M5'");
    const SelectionSql all = SelectionToSql(ands.join(QStringLiteral(" and ")), resolveField);
    QVERIFY2(all.ok(), qPrintable(all.error));
    const Recordset one = OpenRecordset(QStringLiteral("select m.memberid from libmember m where ") + all.condition,
                                        all.values, &error);
    QVERIFY2(!one.failed(), qPrintable(error));
    QCOMPARE(one.recordCount(), 1);
}

void TestSelectionFormula::datesSelectWholeDays_data()
{
    QTest::addColumn<QString>("formula");
    // Loans are numbered by insert order in datesSelectWholeDays: 1 Feb 28, 2 Mar 1, 3 Mar 15, 4
    // Mar 31, 5 Apr 1, 6 Mar 31 at 18:30, 7 Mar 1 at midnight, 8 Feb 28 at 23:59:59, and 9 with no
    // date.
    QTest::addColumn<QList<int>>("loans");

    const QString issued = QStringLiteral("{bookissue.issuedt}");
    // March takes 6 at 18:30 on the last day and 7 at midnight on the first day, and neither Feb
    // 28 entry.
    QTest::newRow("March: first and last day in")
        << PeriodFormula(issued, QDate(2005, 3, 1), QDate(2005, 3, 31)) << QList<int>{2, 3, 4, 6, 7};
    QTest::newRow("one day") << PeriodFormula(issued, QDate(2005, 3, 31), QDate(2005, 3, 31)) << QList<int>{4, 6};
    QTest::newRow("equal to the last day") << issued + " = date(2005,3,31)" << QList<int>{4, 6};
    // Both March 1 loans, 2 and 7, are left out, and so is 9, which has no date.
    QTest::newRow("other than the first day") << issued + " <> date(2005,3,1)" << QList<int>{1, 3, 4, 5, 6, 8};
    QTest::newRow("before the first day") << issued + " < date(2005,3,1)" << QList<int>{1, 8};
    // <= Feb 28 still takes 8 at 23:59:59.
    QTest::newRow("up to the day before") << issued + " <= date(2005,2,28)" << QList<int>{1, 8};
    // > Mar 31 skips 6, since 18:30 is still on the 31st.
    QTest::newRow("after the last day") << issued + " > date(2005,3,31)" << QList<int>{5};
    QTest::newRow("from the day after") << issued + " >= date(2005,4,1)" << QList<int>{5};
    QTest::newRow("date written first") << "date(2005,3,31) <= " + issued << QList<int>{4, 5, 6};
    // The complement leaves 9 out too, because a loan without a date is neither in nor outside the
    // period.
    QTest::newRow("outside the period")
        << "not (" + PeriodFormula(issued, QDate(2005, 3, 1), QDate(2005, 3, 31)) + ")" << QList<int>{1, 5, 8};
}

// Loans on the days around a period, some stored with a time of day, one
// without a date: each selection finds whole days, never part of one.
void TestSelectionFormula::datesSelectWholeDays()
{
    QFETCH(QString, formula);
    QFETCH(QList<int>, loans);
    TestHome home;
    QVERIFY(home.isValid());
    const QVariantList issued = {"2005-02-28", "2005-03-01", "2005-03-15", "2005-03-31", "2005-04-01",
                                 "2005-03-31 18:30:00", "2005-03-01 00:00:00", "2005-02-28 23:59:59", Absent()};
    // Stored as the texts are given, time of day and all.
    for (int i = 0; i < issued.size(); ++i)
        QVERIFY(Db::exec(QStringLiteral("insert into bookissue (Accessionno, MemberId, Issuedt) values (?, ?, ?)"),
                         {i + 1, "M", issued.at(i)}).ok);
    const SelectionSql sel = SelectionToSql(formula, resolveField);
    QVERIFY2(sel.ok(), qPrintable(sel.error));
    // The condition must not pass date( on to the database; dates go in only as bound values.
    QVERIFY2(!sel.condition.contains(QLatin1String("date(")), qPrintable(sel.condition));
    QString error;
    const Recordset rs = OpenRecordset(QStringLiteral("select i.Accessionno from bookissue i where ") + sel.condition
                                           + QStringLiteral(" order by 1"),
                                       sel.values, &error);
    QVERIFY2(!rs.failed(), qPrintable(error));
    QList<int> found;
    for (int r = 0; r < rs.recordCount(); ++r)
        found << rs.valueAt(r, 0).toInt();
    QCOMPARE(found, loans);
}

void TestSelectionFormula::periodIsServedByTheIssueDateIndex()
{
    if (TestHome::onServer())
        QSKIP("reads the embedded engine's plan");
    TestHome home;
    QVERIFY(home.isValid());
    const SelectionSql sel = SelectionToSql(
        PeriodFormula(QStringLiteral("{bookissue.issuedt}"), QDate(2005, 3, 1), QDate(2005, 3, 31)), resolveField);
    QVERIFY2(sel.ok(), qPrintable(sel.error));
    // BindMarkers turns the condition and its values into the SQL and binds the connection runs.
    // The last column of each plan row holds that step's text, and some step must use the
    // bookissue_issuedt index, plain or covering.
    const BoundStatement b = BindMarkers(
        QStringLiteral("explain query plan select i.Accessionno from bookissue i where ") + sel.condition, sel.values);
    QString error;
    const Recordset plan = Db::query(b.sql, b.binds, QLatin1String(Db::LibraryConnection), &error);
    QVERIFY2(!plan.failed(), qPrintable(error));
    QString steps;
    for (int r = 0; r < plan.recordCount(); ++r)
        steps += plan.valueAt(r, plan.fieldCount() - 1).toString() + QLatin1Char('\n');
    QVERIFY2(steps.contains(QLatin1String("USING INDEX bookissue_issuedt"))
                 || steps.contains(QLatin1String("USING COVERING INDEX bookissue_issuedt")),
             qPrintable(steps));
}

void TestSelectionFormula::deepNestingIsRefused_data()
{
    // 20000 nots and 8000 open parentheses must be refused with a nesting message, while 20 nested
    // (not groups must pass.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("accepted");
    const QString cmp = QStringLiteral("{libmember.city} = 'A'");
    QTest::newRow("20000 not") << QStringLiteral("not ").repeated(20000) + cmp << false;
    QTest::newRow("8000 parentheses") << QStringLiteral("(").repeated(8000) + cmp + QStringLiteral(")").repeated(8000)
                                      << false;
    QTest::newRow("20 levels are fine") << QStringLiteral("(not ").repeated(20) + cmp + QStringLiteral(")").repeated(20)
                                        << true;
}

void TestSelectionFormula::deepNestingIsRefused()
{
    QFETCH(QString, formula);
    QFETCH(bool, accepted);
    const SelectionSql sel = SelectionToSql(formula, resolveField);
    QCOMPARE(sel.ok(), accepted);
    if (!accepted)
        QVERIFY2(sel.error.contains(QStringLiteral("nested too deeply")), qPrintable(sel.error));
}

QTEST_GUILESS_MAIN(TestSelectionFormula)
#include "tst_selectionformula.moc"
