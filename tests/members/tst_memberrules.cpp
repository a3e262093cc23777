/*
 * Tests the member rules, mostly as data-driven rows: the next member id after the largest, the id
 * proposed from the table in number order, half-to-even rounding, the collection list that groups
 * deposits by day under red subtotal lines, refund proposals and typed refunds in paise, the
 * search condition built from the member fields, and where a member's photo is kept. The tests
 * that read the member table each build their own TestHome, so rows never carry over.
 */
#include "members/collectionmodel.h"
#include "members/memberrules.h"
#include "members/memberfixture.h"
#include "data/globals.h"
#include "widgets/routines.h"
#include "support/testhome.h"

#include <QtTest>

class TestMemberRules : public QObject
{
    Q_OBJECT

private slots:
    void nextMemberId_data();
    void nextMemberId();
    void proposedIdFollowsNumberOrder_data();
    void proposedIdFollowsNumberOrder();
    void roundHalfEven_data();
    void roundHalfEven();
    void collectionListForTwoDays();
    void collectionListEmpty();
    void refundProposal_data();
    void refundProposal();
    void refundTyped_data();
    void refundTyped();
    void memberFieldCondition_data();
    void memberFieldCondition();
    void fieldConditionFindsByCityOnly();
    void photoFilePath_data();
    void photoFilePath();
};

void TestMemberRules::nextMemberId_data()
{
    QTest::addColumn<QVariant>("largest");
    QTest::addColumn<QString>("next");
    // No member yet, given as an empty value, starts at 101; so does a largest id of 0, below the
    // first id.
    QTest::newRow("no member yet") << QVariant() << "101";
    QTest::newRow("250") << QVariant(qlonglong(250)) << "251";
    // A largest id read back as text is taken as a number: 999 gives 1000.
    QTest::newRow("999 as text") << QVariant(QStringLiteral("999")) << "1000";
    QTest::newRow("below the first id") << QVariant(qlonglong(0)) << "101";
}

void TestMemberRules::nextMemberId()
{
    QFETCH(QVariant, largest);
    QFETCH(QString, next);
    QCOMPARE(NextMemberId(largest), next);
}

void TestMemberRules::proposedIdFollowsNumberOrder_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("next");
    // Each row adds its ids to a fresh table and compares what ProposeMemberId returns.
    QTest::newRow("empty table") << QStringList{} << "101";
    QTest::newRow("up to 250") << QStringList{"101", "250", "102"} << "251";
    QTest::newRow("up to 999") << QStringList{"998", "999", "101"} << "1000";
    // Text order would take 999 as the largest and propose 1000 again.
    QTest::newRow("past 999") << QStringList{"999", "1000", "101"} << "1001";
    // An id that is not a number sorts first by length; it is not the largest.
    QTest::newRow("odd id longest") << QStringList{"999", "1000", "GUEST-1"} << "1001";
}

void TestMemberRules::proposedIdFollowsNumberOrder()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, next);
    TestHome home;
    QVERIFY(home.isValid());
    for (const QString &id : ids)
        QVERIFY(addMember({id, QStringLiteral("M") + id}));
    QCOMPARE(ProposeMemberId(), next);
}

void TestMemberRules::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    // Ties go to the even neighbour: 0.5 to 0, 1.5 and 2.5 to 2, -2.5 to -2; values off the half
    // round to the nearest.
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("2.6") << 2.6 << 3.0;
    QTest::newRow("2.4") << 2.4 << 2.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("whole") << 300.0 << 300.0;
}

void TestMemberRules::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(RoundHalfEven(value), rounded);
}

namespace {

// The five columns in the order the model shows them; each caller adds its own where and order by.
const QString kCollectionColumns = QStringLiteral("select issuedt,memberid,name,cardsissued,deposit from libmember");

// Display text of every column of one row, so a whole line compares as one list.
QStringList lineTexts(const CollectionListModel &m, int row)
{
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c)
        out << m.index(row, c).data().toString();
    return out;
}

bool redCell(const CollectionListModel &m, int row, int column)
{
    return m.index(row, column).data(Qt::ForegroundRole).value<QColor>() == QColor(255, 0, 0);
}

} // namespace

void TestMemberRules::collectionListForTwoDays()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QDate day1(2004, 6, 1), day2(2004, 6, 2);
    // Day one: 100.5 rounds to 100 (half to even), then 100 + 200.5 = 300.5
    // rounds to 300. Day two: 51.5 rounds to 52. All: 352.
    QVERIFY(addMember({"103", "CHANDRA", day2, 51.5, 1}));
    QVERIFY(addMember({"101", "ARORA", day1, 100.5, 2}));
    QVERIFY(addMember({"102", "BANSAL", day1, 200.5, 3}));

    CollectionListModel items;
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Three members over two days give six rows: each day's members, a day line after each day,
    // and a grand total after the last.
    items.setMembers(OpenRecordset(kCollectionColumns + QStringLiteral(" order by issuedt, memberid")));
    QCOMPARE(items.rowCount(), 6);

    // Dates show as dd/MM/yyyy and member deposits keep their decimals; only total lines are
    // rounded.
    const QStringList first{"01/06/2004", "101", "ARORA", "2", "100.5"};
    QCOMPARE(lineTexts(items, 0), first);
    for (int c = 0; c < 5; ++c)
        QVERIFY(!redCell(items, 0, c));
    QCOMPARE(lineTexts(items, 1).at(1), QStringLiteral("102"));

    // A day line has its label in column 2 and its sum in column 4, both red, with date, id and
    // cards left blank.
    QCOMPARE(lineTexts(items, 2), (QStringList{"", "", "Collection of the day", "", "300"}));
    QVERIFY(redCell(items, 2, 2));
    QVERIFY(redCell(items, 2, 4));
    QVERIFY(!redCell(items, 2, 0));
    QVERIFY(!redCell(items, 2, 1));

    QCOMPARE(lineTexts(items, 3), (QStringList{"02/06/2004", "103", "CHANDRA", "1", "51.5"}));
    QCOMPARE(lineTexts(items, 4), (QStringList{"", "", "Collection of the day", "", "52"}));

    // The grand total label ends with a blank, which the comparison keeps.
    QCOMPARE(lineTexts(items, 5), (QStringList{"", "", "Total Collection ", "", "352"}));
    QVERIFY(redCell(items, 5, 2) && redCell(items, 5, 4));

    // One day read again alone: its lines and both totals follow.
    QVERIFY(Db::exec(QStringLiteral("update libmember set deposit = 49.5 where memberid = '103'")).ok);
    QVERIFY(addMember({"104", "DAS", day2, 10, 1}));
    // setDay replaces only day two's lines: 49.5 rounds to 50 and 50 + 10 gives 60, the grand
    // total reads 360, and the new member makes seven rows while day one's lines stay as they
    // were.
    items.setDay(day2, OpenRecordset(kCollectionColumns + QStringLiteral(" where issuedt = ? order by memberid"),
                                     {day2}));
    QCOMPARE(items.rowCount(), 7);
    QCOMPARE(lineTexts(items, 4), (QStringList{"02/06/2004", "104", "DAS", "1", "10"}));
    QCOMPARE(lineTexts(items, 5), (QStringList{"", "", "Collection of the day", "", "60"}));
    QCOMPARE(lineTexts(items, 6), (QStringList{"", "", "Total Collection ", "", "360"}));
}

void TestMemberRules::collectionListEmpty()
{
    TestHome home;
    QVERIFY(home.isValid());
    CollectionListModel items;
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::QtTest);
    items.setMembers(OpenRecordset(kCollectionColumns));
    QCOMPARE(items.rowCount(), 0);
    // The first member makes a day and the grand total; the last one gone
    // leaves nothing, not a total of nothing.
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 100, 1}));
    // setDay on an empty model adds the day: its member, its day line and a grand total, three
    // rows.
    items.setDay(QDate(2004, 6, 1), OpenRecordset(kCollectionColumns));
    QCOMPARE(items.rowCount(), 3);
    QCOMPARE(lineTexts(items, 2).at(4), QStringLiteral("100"));
    // An empty Recordset for the only day drops its lines, and with no day left the total goes
    // too.
    items.setDay(QDate(2004, 6, 1), Recordset());
    QCOMPARE(items.rowCount(), 0);
}

void TestMemberRules::refundProposal_data()
{
    QTest::addColumn<double>("deposit");
    QTest::addColumn<double>("issued");
    QTest::addColumn<double>("returned");
    QTest::addColumn<qint64>("held"); // paise
    QTest::addColumn<QString>("proposal");
    // The proposal is the deposit shared over issued cards times those returned, capped by what is
    // held: 200 × 1/3 gives 66.67, 200 × 2/3 gives 133.33, and with 6666 paise held the cap gives
    // 66.66.
    QTest::newRow("2 cards, 200, one back") << 200.0 << 2.0 << 1.0 << qint64(20000) << "100.00";
    QTest::newRow("3 cards, 200, one back") << 200.0 << 3.0 << 1.0 << qint64(20000) << "66.67";
    QTest::newRow("3 cards, 200, two back") << 200.0 << 3.0 << 2.0 << qint64(20000) << "133.33";
    QTest::newRow("the last card: what is left") << 200.0 << 3.0 << 1.0 << qint64(6666) << "66.66";
    // Nothing held, no card returned or no card ever issued each give 0.00.
    QTest::newRow("nothing held") << 200.0 << 3.0 << 1.0 << qint64(0) << "0.00";
    QTest::newRow("none back") << 200.0 << 3.0 << 0.0 << qint64(20000) << "0.00";
    QTest::newRow("no card ever issued") << 200.0 << 0.0 << 1.0 << qint64(20000) << "0.00";
}

void TestMemberRules::refundProposal()
{
    QFETCH(double, deposit);
    QFETCH(double, issued);
    QFETCH(double, returned);
    QFETCH(qint64, held);
    QFETCH(QString, proposal);
    QCOMPARE(RefundProposalText(deposit, issued, returned, held), proposal);
}

void TestMemberRules::refundTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("paise"); // -1: refused
    // A typed amount in rupees, with at most two decimals, comes back in paise: 66.5 gives 6650, a
    // trailing point is allowed, and only blanks give 0.
    QTest::newRow("rupees") << "150" << qint64(15000);
    QTest::newRow("paise") << "66.67" << qint64(6667);
    QTest::newRow("one decimal") << "66.5" << qint64(6650);
    QTest::newRow("a trailing point") << "66." << qint64(6600);
    QTest::newRow("empty") << " " << qint64(0);
    // A third decimal, a sign, a group separator or an exponent is refused; the rows show that as
    // -1.
    QTest::newRow("a third decimal") << "66.667" << qint64(-1);
    QTest::newRow("negative") << "-5" << qint64(-1);
    QTest::newRow("grouped") << "1,000" << qint64(-1);
    QTest::newRow("exponent") << "1e3" << qint64(-1);
}

void TestMemberRules::refundTyped()
{
    QFETCH(QString, typed);
    QFETCH(qint64, paise);
    // Never more than the deposit held.
    QCOMPARE(RefundRefusal(10015000, 10015000), QString());
    QCOMPARE(RefundRefusal(10015001, 10015000),
             QStringLiteral("The refund cannot be more than the deposit held, Rs. 1,00,150.00"));
    const std::optional<qint64> got = RefundTyped(typed);
    QCOMPARE(got.value_or(-1), paise);
    // Whatever is accepted, written back by PaiseText, must parse to the same paise.
    if (got)
        QCOMPARE(RefundTyped(PaiseText(*got)), got);
}

void TestMemberRules::memberFieldCondition_data()
{
    QTest::addColumn<QStringList>("fields"); // name, phone, address, city, state
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    // Blank fields, including one of spaces only, add nothing, and the condition text stays empty.
    QTest::newRow("none") << QStringList{"", " ", "", "", ""} << "" << QStringList{};
    // A filled field is trimmed and wrapped in % for a like match; its value goes in the values
    // list, with '?' left in the text.
    QTest::newRow("city only") << QStringList{"", "", "", " JAI ", ""} << " where  city like '?'"
                               << QStringList{"%JAI%"};
    QTest::newRow("name and state") << QStringList{"SHARMA", "", "", "", "RAJ"}
                                    << " where  name like '?' and  state like '?'"
                                    << QStringList{"%SHARMA%", "%RAJ%"};
    // The quote stays in the value and is not doubled into the text.
    QTest::newRow("quote stays a value") << QStringList{"D'SOUZA", "", "", "", ""} << " where  name like '?'"
                                         << QStringList{"%D'SOUZA%"};
}

void TestMemberRules::memberFieldCondition()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    const SqlCondition c = MemberFieldCondition(fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4));
    QCOMPARE(c.text, text);
    QStringList got;
    for (const QVariant &v : c.values)
        got << v.toString();
    QCOMPARE(got, values);
}

void TestMemberRules::fieldConditionFindsByCityOnly()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCityMembers());
    // Only the city is given, and in lower case; two members are expected, in name order.
    const SqlCondition where = MemberFieldCondition("", "", "", "jaipur", "");
    const Recordset rs =
        OpenRecordset(QStringLiteral("select memberid,name from libmember") + where.text + " order by name",
                      where.values);
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.valueAt(0, 1).toString(), QStringLiteral("AGARWAL"));
    QCOMPARE(rs.valueAt(1, 1).toString(), QStringLiteral("ZUTSHI"));
}

void TestMemberRules::photoFilePath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("name");
    QTest::newRow("jpg") << "/home/op/camera/IMG_0001.jpg" << "105.jpg";
    // The file takes the member id as its name and keeps the chosen file's extension; a file
    // without one gives the id alone.
    QTest::newRow("jpeg keeps its whole extension") << "/tmp/face.jpeg" << "105.jpeg";
    QTest::newRow("no extension") << "/tmp/face" << "105";
}

void TestMemberRules::photoFilePath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    // AppFolder ends with a slash; photos go into pictures/ under it.
    globals().AppFolder = QStringLiteral("/data/quillmere/");
    QCOMPARE(PhotoFolder(), QStringLiteral("/data/quillmere/pictures/"));
    QCOMPARE(PhotoFilePath(QStringLiteral("105"), chosen), QStringLiteral("/data/quillmere/pictures/") + name);
    // Reset so the folder set here does not reach later tests.
    globals() = AppGlobals{};
}

QTEST_GUILESS_MAIN(TestMemberRules)
#include "tst_memberrules.moc"
