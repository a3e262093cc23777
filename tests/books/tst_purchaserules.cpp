/*
 * Unit tests for the purchase-entry rules: field checks in a fixed order, accession numbering and
 * renumbering, duplicate detection in the entry list, almirah and tag numbers, price totals and
 * formatting, and save-time messages. Each data function builds rows of columns, and its matching
 * slot fetches one row and compares the rule's result. The tests share no state, so they run in
 * any order.
 */
#include "books/purchaserules.h"

#include <QtTest>

class TestPurchaseRules : public QObject
{
    Q_OBJECT

private slots:
    void entryChecksInOrder_data();
    void entryChecksInOrder();
    void accessionNumbers();
    void renumbering_data();
    void renumbering();
    void existsInList_data();
    void existsInList();
    void almirahAndTags();
    void totalPrice();
    void saveMessages();
};

// Each row expects only the first failing field, in the order vendor, accession, title, price,
// almirah. For example, the all-empty row reports only Vendor.
void TestPurchaseRules::entryChecksInOrder_data()
{
    QTest::addColumn<QStringList>("entry"); // vendor, accNo, title, price, almirah
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");

    // A field of None with an empty message means the entry is accepted.
    const int none = int(PurchaseField::None);
    QTest::newRow("all given") << QStringList{"BOOKLAND", "12", "GODAN", "100", "A1"} << none << "";
    QTest::newRow("no vendor, nothing else either")
        << QStringList{"", "", "", "", ""} << int(PurchaseField::Vendor) << "select Vendor name";
    // Title and price are also empty here, but AccNo is reported because it is checked before
    // them.
    QTest::newRow("accession 0") << QStringList{"V", "0", "", "", ""} << int(PurchaseField::AccNo)
                                 << "Provide valid Accession No";
    QTest::newRow("accession letters") << QStringList{"V", "ABC", "T", "1", "A"} << int(PurchaseField::AccNo)
                                       << "Provide valid Accession No";
    QTest::newRow("no title") << QStringList{"V", "12", "", "", ""} << int(PurchaseField::Title) << "select title";
    QTest::newRow("price 0") << QStringList{"V", "12", "T", "0", ""} << int(PurchaseField::Price) << "Enter Price";
    QTest::newRow("price letters") << QStringList{"V", "12", "T", "RS", "A1"} << int(PurchaseField::Price)
                                   << "Enter Price";
    // The accepted "0012" and "99.50" show that leading zeros and two decimals pass.
    QTest::newRow("no almirah") << QStringList{"V", "0012", "T", "99.50", ""} << int(PurchaseField::Almirah)
                                << "Enter Almirah No.";
    // Accession numbers are whole, positive and within the column.
    for (const char *acc : {"-7", "1.5", "3001.9", "12abc", "1e5", "2147483648"})
        QTest::addRow("accession %s", acc) << QStringList{"V", acc, "T", "100", "A1"} << int(PurchaseField::AccNo)
                                           << "Provide valid Accession No";
    // The 32-bit maximum 2147483647 passes, while 2147483648 in the loop above is refused.
    QTest::newRow("largest accession") << QStringList{"V", "2147483647", "T", "100", "A1"} << none << "";
    // Prices are rupees with at most two decimals; grouped thousands read whole.
    QTest::newRow("price grouped") << QStringList{"V", "12", "T", "1,250", "A1"} << none << "";
    QTest::newRow("price letters only") << QStringList{"V", "12", "T", "abc", "A1"} << int(PurchaseField::Price)
                                        << "Enter Price";
    // These malformed numbers get kPriceFormMessage, not "Enter Price". "12,50" has misplaced
    // grouping, and "1.505" has three decimals.
    for (const char *price : {"1e5", "-20", "12,50", "1.505", "12abc"})
        QTest::addRow("price %s", price) << QStringList{"V", "12", "T", price, "A1"} << int(PurchaseField::Price)
                                         << QString::fromLatin1(kPriceFormMessage);
}

void TestPurchaseRules::entryChecksInOrder()
{
    QFETCH(QStringList, entry);
    QFETCH(int, field);
    QFETCH(QString, message);
    // The five strings map in column order to vendor, accession, title, price and almirah.
    const PurchaseRefusal r = CheckPurchaseEntry({entry[0], entry[1], entry[2], entry[3], entry[4]});
    QCOMPARE(int(r.field), field);
    QCOMPARE(r.message, message);
    QCOMPARE(r.refused(), field != int(PurchaseField::None));
    // Entry checks never set the information flag, unlike the two duplicate refusals below.
    QVERIFY(!r.information);

    // These checks do not depend on the row data and repeat for every row.
    QCOMPARE(AccessionInBookRefusal().message, QStringLiteral("Book with this Accession No already exists"));
    QCOMPARE(AccessionInListRefusal().message,
             QStringLiteral("You have added book with this Accession No in list already"));
    QVERIFY(AccessionInBookRefusal().information && AccessionInListRefusal().information);
    QCOMPARE(AccessionInListRefusal().field, PurchaseField::AccNo);
}

void TestPurchaseRules::accessionNumbers()
{
    // A null QVariant, as from an empty book table, starts numbering at 1. Otherwise the result is
    // the largest value plus one.
    QCOMPARE(NextAccessionText(QVariant()), QStringLiteral("1"));
    QCOMPARE(NextAccessionText(QVariant(qint64(120))), QStringLiteral("121"));
    QCOMPARE(NextAccessionText(QVariant(qint64(250000))), QStringLiteral("250001"));

    // Leading zeros are parsed away: "0012" gives 13.
    QCOMPARE(FollowingAccessionText(QStringLiteral("0012")), QStringLiteral("13"));
    // 32767 becomes 32768 with no 16-bit wrap.
    QCOMPARE(FollowingAccessionText(QStringLiteral("32767")), QStringLiteral("32768"));

    QCOMPARE(AccessionValue(QStringLiteral("0012")), QVariant(qint64(12)));
    QCOMPARE(AccessionValue(QStringLiteral("40000")), QVariant(qint64(40000)));
    // A text that is no accession number looks up and writes nothing.
    QVERIFY(AccessionValue(QStringLiteral("12.5")).isNull());
    QVERIFY(AccessionValue(QStringLiteral("-7")).isNull());
}

void TestPurchaseRules::renumbering_data()
{
    QTest::addColumn<QVariant>("largest");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QStringList>("numbers");
    // The renumbered lines get consecutive numbers after the largest value, starting at 1 for a
    // null value. Zero lines give an empty list.
    QTest::newRow("empty book table") << QVariant() << 3 << QStringList{"1", "2", "3"};
    QTest::newRow("after 120") << QVariant(qint64(120)) << 2 << QStringList{"121", "122"};
    QTest::newRow("past 16 bits") << QVariant(qint64(32766)) << 3 << QStringList{"32767", "32768", "32769"};
    QTest::newRow("no lines") << QVariant(qint64(5)) << 0 << QStringList{};
}

void TestPurchaseRules::renumbering()
{
    QFETCH(QVariant, largest);
    QFETCH(int, lines);
    QFETCH(QStringList, numbers);
    QCOMPARE(RenumberedAccessions(largest, lines), numbers);
}

void TestPurchaseRules::existsInList_data()
{
    QTest::addColumn<QString>("accNo");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<bool>("exists");
    // Matching is numeric, so "0012" equals "12". The scan ends at the first empty row, so entries
    // after it are never seen.
    QTest::newRow("same text") << "12" << QStringList{"10", "12", ""} << true;
    QTest::newRow("leading zeros") << "0012" << QStringList{"12", ""} << true;
    QTest::newRow("absent") << "13" << QStringList{"12", ""} << false;
    QTest::newRow("stops at the first empty row") << "12" << QStringList{"10", "", "12"} << false;
    QTest::newRow("empty list") << "1" << QStringList{} << false;
}

void TestPurchaseRules::existsInList()
{
    QFETCH(QString, accNo);
    QFETCH(QStringList, list);
    QFETCH(bool, exists);
    QCOMPARE(ExistsInList(accNo, list), exists);
}

void TestPurchaseRules::almirahAndTags()
{
    // All spaces are removed, including inner and surrounding ones.
    QCOMPARE(AlmirahNoFromTyped(QStringLiteral("A 1")), QStringLiteral("A1"));
    QCOMPARE(AlmirahNoFromTyped(QStringLiteral(" B  2 ")), QStringLiteral("B2"));
    QCOMPARE(AlmirahNoFromTyped(QStringLiteral("C3")), QStringLiteral("C3"));
    // No existing tag gives 1, and 7 gives 8. A stored 0 also gives 1.
    QCOMPARE(NextTagNo(std::nullopt), qint64(1));
    QCOMPARE(NextTagNo(qint64(7)), qint64(8));
    QCOMPARE(NextTagNo(qint64(0)), qint64(1));
}

void TestPurchaseRules::totalPrice()
{
    QCOMPARE(TotalPrice({}), 0.0);
    // The sum is 100 + 25.50 + 1250 = 1375.5. The grouped "1,250" reads as 1250, and the empty
    // string adds nothing.
    QCOMPARE(TotalPrice({"100", "25.50", "1,250", ""}), 1375.5);
    // Trailing zeros are dropped, and whole numbers such as 400 print without a decimal point.
    QCOMPARE(PurchaseNumberText(135.5), QStringLiteral("135.5"));
    QCOMPARE(PurchaseNumberText(135.25), QStringLiteral("135.25"));
    QCOMPARE(PurchaseNumberText(400), QStringLiteral("400"));
    QCOMPARE(PurchaseNumberText(0), QStringLiteral("0"));
}

void TestPurchaseRules::saveMessages()
{
    // The accession text appears exactly as typed ("0012"), and the two sentences are joined by a
    // carriage return.
    QCOMPARE(AccessionTakenAtSaveMessage(QStringLiteral("0012")),
             QStringLiteral("Book with Accession No 0012 already exists\rThis entry will not be saved, Press Ok to "
                            "save rest Entries"));
    // Only the prefix and the embedded error text are checked, so the rest of the wording is free.
    const QString failed = LineNotSavedMessage(QStringLiteral("13"), QStringLiteral("disk full"));
    QVERIFY(failed.startsWith(QStringLiteral("Book with Accession No 13 ")));
    QVERIFY(failed.contains(QStringLiteral("disk full")));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestPurchaseRules)
#include "tst_purchaserules.moc"
