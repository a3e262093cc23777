/*
 * Tests the parsers that turn typed text into exact integers. ParseWholeNumber accepts only plain
 * digits, with blanks allowed around them, inside an inclusive minimum and maximum. ParseRupees
 * reads an amount into integer paise with at most two decimals and comma grouping. RupeesText
 * writes paise back as text. Each parser returns std::optional, and every rejected text must give
 * an empty result rather than a clamped or partly read value. rupeesText feeds its output back
 * through ParseRupees, so the writer and the reader stay inverse.
 */
#include "data/typednumbers.h"

#include <QtTest>

class TestTypedNumbers : public QObject
{
    Q_OBJECT

private slots:
    void wholeNumber_data();
    void wholeNumber();
    void rupees_data();
    void rupees();
    void rupeesText_data();
    void rupeesText();
};

void TestTypedNumbers::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");

    // The "largest" row shows that top is 2147483647. One more is refused even though it fits in
    // qint64.
    const qint64 top = kLargestColumnNumber;
    QTest::newRow("plain") << "3001" << qint64(1) << top << true << qint64(3001);
    QTest::newRow("blanks around") << "  42 " << qint64(1) << top << true << qint64(42);
    QTest::newRow("leading zeros") << "0012" << qint64(1) << top << true << qint64(12);
    QTest::newRow("largest") << "2147483647" << qint64(1) << top << true << top;
    QTest::newRow("beyond the column") << "2147483648" << qint64(1) << top << false << qint64(0);
    QTest::newRow("far beyond") << "99999999999999999999999" << qint64(1) << top << false << qint64(0);
    QTest::newRow("negative") << "-7" << qint64(1) << top << false << qint64(0);
    QTest::newRow("plus sign") << "+7" << qint64(1) << top << false << qint64(0);
    // The minimum is inclusive: 0 is refused when the minimum is 1 and accepted when it is 0.
    QTest::newRow("zero below minimum") << "0" << qint64(1) << top << false << qint64(0);
    QTest::newRow("zero allowed") << "0" << qint64(0) << top << true << qint64(0);
    QTest::newRow("fraction") << "1.5" << qint64(1) << top << false << qint64(0);
    // A fraction is refused, not truncated, so "3001.9" does not become 3001.
    QTest::newRow("fraction of a big number") << "3001.9" << qint64(1) << top << false << qint64(0);
    QTest::newRow("trailing letters") << "12abc" << qint64(1) << top << false << qint64(0);
    QTest::newRow("exponent") << "1e5" << qint64(1) << top << false << qint64(0);
    QTest::newRow("grouped") << "1,250" << qint64(1) << top << false << qint64(0);
    QTest::newRow("blank inside") << "12 3" << qint64(1) << top << false << qint64(0);
    QTest::newRow("empty") << "" << qint64(0) << top << false << qint64(0);
    // Digits from another script are refused even though Unicode counts them as digits.
    QTest::newRow("other script digits") << QString::fromUtf8("\u0967\u0968") << qint64(1) << top << false
                                         << qint64(0);
    // The bound passed as maximum is also enforced: 101 is expected to lie above kMostCards.
    QTest::newRow("above a bound") << "101" << qint64(1) << kMostCards << false << qint64(0);
}

void TestTypedNumbers::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(qint64, minimum);
    QFETCH(qint64, maximum);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    const std::optional<qint64> got = ParseWholeNumber(text, minimum, maximum);
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(*got, value);
}

void TestTypedNumbers::rupees_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("paise");

    // Rupees are scaled by 100 into paise, so "250" gives 25000 and "12.5" gives 1250.
    QTest::newRow("whole") << "250" << true << qint64(25000);
    QTest::newRow("two decimals") << "125.50" << true << qint64(12550);
    QTest::newRow("one decimal") << "12.5" << true << qint64(1250);
    QTest::newRow("decimals only") << ".75" << true << qint64(75);
    QTest::newRow("zero") << "0" << true << qint64(0);
    // Commas are accepted in both western groups of three and Indian groups (two digits after the
    // first three). "1,25,000" is 125000 rupees, which is 12500000 paise.
    QTest::newRow("western grouping") << "1,250" << true << qint64(125000);
    QTest::newRow("western grouping, decimals") << "12,500.25" << true << qint64(1250025);
    QTest::newRow("indian grouping") << "1,25,000" << true << qint64(12500000);
    QTest::newRow("blanks around") << " 80 " << true << qint64(8000);
    // A comma in a place that neither grouping allows, as in "12,50", makes the whole text
    // invalid.
    QTest::newRow("misplaced comma") << "12,50" << false << qint64(0);
    QTest::newRow("comma at the end") << "1250," << false << qint64(0);
    QTest::newRow("three decimals") << "1.505" << false << qint64(0);
    QTest::newRow("point alone") << "." << false << qint64(0);
    QTest::newRow("point at the end") << "12." << false << qint64(0);
    QTest::newRow("exponent") << "1e5" << false << qint64(0);
    QTest::newRow("negative") << "-20" << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("leading digits only") << "12abc" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    // 10000000 rupees is accepted and one paisa more is refused, so this is the upper bound.
    QTest::newRow("largest") << "10000000" << true << qint64(1000000000);
    QTest::newRow("beyond the bound") << "10000000.01" << false << qint64(0);
    QTest::newRow("far beyond") << "123456789012345678901" << false << qint64(0);
}

void TestTypedNumbers::rupees()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, paise);
    const std::optional<qint64> got = ParseRupees(text);
    QCOMPARE(got.has_value(), valid);
    if (valid) {
        QCOMPARE(*got, paise);
        // PaiseToRupees divides by 100, so 12550 paise gives 125.5.
        QCOMPARE(PaiseToRupees(*got), double(paise) / 100);
    }
}

void TestTypedNumbers::rupeesText_data()
{
    QTest::addColumn<qint64>("paise");
    QTest::addColumn<QString>("text");
    // Whole amounts are written without decimals. Any paise give exactly two decimals, so 5 paise
    // is "0.05".
    QTest::newRow("whole") << qint64(125000) << "1250";
    QTest::newRow("paise") << qint64(12550) << "125.50";
    QTest::newRow("few paise") << qint64(5) << "0.05";
    QTest::newRow("zero") << qint64(0) << "0";
}

void TestTypedNumbers::rupeesText()
{
    QFETCH(qint64, paise);
    QFETCH(QString, text);
    QCOMPARE(RupeesText(paise), text);
    // What the desk writes back reads as the same amount.
    QCOMPARE(ParseRupees(RupeesText(paise)), std::optional<qint64>(paise));
}

QTEST_GUILESS_MAIN(TestTypedNumbers)
#include "tst_typednumbers.moc"
