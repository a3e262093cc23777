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
    QTest::newRow("no member yet") << QVariant() << "101";
    QTest::newRow("250") << QVariant(qlonglong(250)) << "251";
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
    QTest::newRow("empty table") << QStringList{} << "101";
    QTest::newRow("up to 250") << QStringList{"101", "250", "102"} << "251";
    QTest::newRow("up to 999") << QStringList{"998", "999", "101"} << "1000";
    // Text order would take 999 as the largest and propose 1000 again.
    QTest::newRow("past 999") << QStringList{"999", "1000", "101"} << "1001";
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

    const Recordset rs = OpenRecordset(QStringLiteral("select * from libmember order by issuedt, memberid"));
    const QList<ListViewItem> items = CollectionList(rs);
    QCOMPARE(items.size(), 6);

    const QStringList first{"01/06/2004", "101", "ARORA", "2", "100.5"};
    QCOMPARE(items.at(0).texts, first);
    QCOMPARE(items.at(0).redCells, 0u);
    QCOMPARE(items.at(1).texts.at(1), QStringLiteral("102"));

    const ListViewItem &day1Total = items.at(2);
    QCOMPARE(day1Total.texts, (QStringList{"", "", "Collection of the day", "", "300"}));
    QVERIFY(day1Total.isRed(2));
    QVERIFY(day1Total.isRed(4));
    QVERIFY(!day1Total.isRed(0));
    QVERIFY(!day1Total.isRed(1));

    QCOMPARE(items.at(3).texts, (QStringList{"02/06/2004", "103", "CHANDRA", "1", "51.5"}));
    QCOMPARE(items.at(4).texts, (QStringList{"", "", "Collection of the day", "", "52"}));

    const ListViewItem &grand = items.at(5);
    QCOMPARE(grand.texts, (QStringList{"", "", "Total Collection ", "", "352"}));
    QVERIFY(grand.isRed(2) && grand.isRed(4));
}

void TestMemberRules::collectionListEmpty()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(CollectionList(OpenRecordset(QStringLiteral("select * from libmember"))).isEmpty());
}

void TestMemberRules::refundProposal_data()
{
    QTest::addColumn<double>("deposit");
    QTest::addColumn<double>("issued");
    QTest::addColumn<double>("returned");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("2 cards, 200, one back") << 200.0 << 2.0 << 1.0 << "100";
    QTest::newRow("3 cards, 200, one back") << 200.0 << 3.0 << 1.0 << "66.6666666666667";
    QTest::newRow("3 cards, 200, two back") << 200.0 << 3.0 << 2.0 << "133.333333333333";
    QTest::newRow("none back") << 200.0 << 3.0 << 0.0 << "0";
    QTest::newRow("no card ever issued") << 200.0 << 0.0 << 1.0 << "0";
}

void TestMemberRules::refundProposal()
{
    QFETCH(double, deposit);
    QFETCH(double, issued);
    QFETCH(double, returned);
    QFETCH(QString, proposal);
    QCOMPARE(RefundProposalText(deposit, issued, returned), proposal);
}

void TestMemberRules::memberFieldCondition_data()
{
    QTest::addColumn<QStringList>("fields"); // name, phone, address, city, state
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("none") << QStringList{"", " ", "", "", ""} << "" << QStringList{};
    QTest::newRow("city only") << QStringList{"", "", "", " JAI ", ""} << " where  city like '?'"
                               << QStringList{"%JAI%"};
    QTest::newRow("name and state") << QStringList{"SHARMA", "", "", "", "RAJ"}
                                    << " where  name like '?' and  state like '?'"
                                    << QStringList{"%SHARMA%", "%RAJ%"};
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
    QTest::newRow("jpeg keeps its whole extension") << "/tmp/face.jpeg" << "105.jpeg";
    QTest::newRow("no extension") << "/tmp/face" << "105";
}

void TestMemberRules::photoFilePath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    globals().AppFolder = QStringLiteral("/data/quillmere/");
    QCOMPARE(PhotoFolder(), QStringLiteral("/data/quillmere/pictures/"));
    QCOMPARE(PhotoFilePath(QStringLiteral("105"), chosen), QStringLiteral("/data/quillmere/pictures/") + name);
    globals() = AppGlobals{};
}

QTEST_GUILESS_MAIN(TestMemberRules)
#include "tst_memberrules.moc"
