/*
 * Table-driven tests for the free circulation rule functions DueDate, LateFee, BooksOut,
 * AccessionFromText and BookingSatisfied. Each _data slot lists inputs with the expected result,
 * and the matching slot makes one call per row, so a new case needs only one more newRow. No
 * database and no GUI are involved.
 */
#include "circulation/circulationrules.h"

#include <QtTest>

class TestCirculationRules : public QObject
{
    Q_OBJECT

private slots:
    void dueDateIsAWeekLater_data();
    void dueDateIsAWeekLater();
    void lateFee_data();
    void lateFee();
    void booksOut_data();
    void booksOut();
    void accessionFromText_data();
    void accessionFromText();
    void bookingSatisfied_data();
    void bookingSatisfied();
};

void TestCirculationRules::dueDateIsAWeekLater_data()
{
    QTest::addColumn<QDate>("issued");
    QTest::addColumn<QDate>("due");
    // Every row expects exactly seven calendar days later, across month ends, a leap day and a
    // year end alike.
    QTest::newRow("mid month") << QDate(2024, 3, 10) << QDate(2024, 3, 17);
    QTest::newRow("across a month end") << QDate(2024, 1, 28) << QDate(2024, 2, 4);
    QTest::newRow("across a leap day") << QDate(2024, 2, 25) << QDate(2024, 3, 3);
    QTest::newRow("across a year end") << QDate(2023, 12, 29) << QDate(2024, 1, 5);
}

void TestCirculationRules::dueDateIsAWeekLater()
{
    QFETCH(QDate, issued);
    QFETCH(QDate, due);
    QCOMPARE(DueDate(issued), due);
}

void TestCirculationRules::lateFee_data()
{
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QDate>("returned");
    QTest::addColumn<int>("fee");
    // One unit per day past the due date: returning on or before it costs 0, three days after
    // costs 3, and the leap-year row costs 2 because the leap day counts. An invalid due date
    // costs nothing.
    QTest::newRow("before the due date") << QDate(2024, 3, 10) << QDate(2024, 3, 4) << 0;
    QTest::newRow("on the due date") << QDate(2024, 3, 10) << QDate(2024, 3, 10) << 0;
    QTest::newRow("one day late") << QDate(2024, 3, 10) << QDate(2024, 3, 11) << 1;
    QTest::newRow("due 1st back 4th") << QDate(2024, 5, 1) << QDate(2024, 5, 4) << 3;
    QTest::newRow("across February of a leap year") << QDate(2024, 2, 28) << QDate(2024, 3, 1) << 2;
    QTest::newRow("across a year end") << QDate(2023, 12, 30) << QDate(2024, 1, 2) << 3;
    QTest::newRow("no due date") << QDate() << QDate(2024, 1, 2) << 0;
}

void TestCirculationRules::lateFee()
{
    QFETCH(QDate, due);
    QFETCH(QDate, returned);
    QFETCH(int, fee);
    QCOMPARE(LateFee(due, returned), fee);
}

void TestCirculationRules::booksOut_data()
{
    QTest::addColumn<int>("issued");
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("returned");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("out");
    // Each row equals issued minus available, returned and lost: 5 - 2 - 1 - 0 = 2 and 4 - 1 - 1 -
    // 1 = 1.
    QTest::newRow("5 issued, 2 free, 1 returned") << 5 << 2 << 1 << 0 << 2;
    QTest::newRow("all free") << 3 << 3 << 0 << 0 << 0;
    QTest::newRow("one lost, one out") << 4 << 1 << 1 << 1 << 1;
}

void TestCirculationRules::booksOut()
{
    QFETCH(int, issued);
    QFETCH(int, available);
    QFETCH(int, returned);
    QFETCH(int, lost);
    QFETCH(int, out);
    // BooksOut returns qint64, so the expected int is widened, because QCOMPARE needs both sides
    // of one type.
    QCOMPARE(BooksOut(issued, available, returned, lost), qint64(out));
}

void TestCirculationRules::accessionFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("leaving");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<qlonglong>("accession");
    // Enter is strict: blanks around the number are allowed and leading zeros drop, but any letter
    // or sign gives no value. Leaving is lenient: it takes the leading digits, and text with no
    // digits still yields 0.
    QTest::newRow("Enter on 0012") << "0012" << false << true << 12LL;
    QTest::newRow("leaving 0012") << "0012" << true << true << 12LL;
    QTest::newRow("Enter with blanks") << " 45 " << false << true << 45LL;
    QTest::newRow("Enter on letters") << "12AB" << false << false << 0LL;
    QTest::newRow("leaving 12AB") << "12AB" << true << true << 12LL;
    QTest::newRow("leaving letters only") << "ABC" << true << true << 0LL;
    QTest::newRow("Enter on a sign") << "-5" << false << false << 0LL;
}

void TestCirculationRules::accessionFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, leaving);
    QFETCH(bool, hasValue);
    QFETCH(qlonglong, accession);
    const std::optional<qlonglong> got =
        AccessionFromText(text, leaving ? AccessionEntry::Leaving : AccessionEntry::Enter);
    QCOMPARE(got.has_value(), hasValue);
    // The value is compared only when one is expected, because an empty optional must not be
    // dereferenced.
    if (hasValue)
        QCOMPARE(*got, accession);
}

void TestCirculationRules::bookingSatisfied_data()
{
    QTest::addColumn<QStringList>("booking"); // title, author, publisher, subject
    QTest::addColumn<bool>("satisfied");
    // The returned copy: GODAN by PREMCHAND, RUPA, FICTION.
    QTest::newRow("title differs, rest equal") << QStringList{"GABAN", "PREMCHAND", "RUPA", "FICTION"} << false;
    QTest::newRow("title differs, nothing else") << QStringList{"GABAN", "", "", ""} << false;
    QTest::newRow("author only, equal") << QStringList{"", "PREMCHAND", "", ""} << true;
    QTest::newRow("title and subject equal") << QStringList{"GODAN", "", "", "FICTION"} << true;
    QTest::newRow("all four equal") << QStringList{"GODAN", "PREMCHAND", "RUPA", "FICTION"} << true;
    QTest::newRow("title equal, publisher differs") << QStringList{"GODAN", "", "PENGUIN", ""} << false;
    QTest::newRow("case differs") << QStringList{"Godan", "", "", ""} << false;
    QTest::newRow("nothing named") << QStringList{"", "", "", ""} << false;
    QTest::newRow("blanks only") << QStringList{" ", "", "", ""} << false;
}

void TestCirculationRules::bookingSatisfied()
{
    QFETCH(QStringList, booking);
    QFETCH(bool, satisfied);
    // The fixed returned copy, built from four strings in the order title, author, publisher,
    // subject.
    const BookNames copy{"GODAN", "PREMCHAND", "RUPA", "FICTION"};
    // The booking's four strings are passed as a BookNames in the same order as the copy.
    QCOMPARE(BookingSatisfied({booking[0], booking[1], booking[2], booking[3]}, copy), satisfied);
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestCirculationRules)
#include "tst_circulationrules.moc"
