#include "books/bookrules.h"

#include <QtTest>

class TestBookRules : public QObject
{
    Q_OBJECT

private slots:
    void nextTagNo_data();
    void nextTagNo();
    void oldAlmirahStepsBack_data();
    void oldAlmirahStepsBack();
    void statusTexts();
    void almirahWithoutBlanks();
    void accessionNumber_data();
    void accessionNumber();
    void bookMatches_data();
    void bookMatches();
    void filterKeepsOrderAndSharesRows();
    void bookingMessage();
};

void TestBookRules::nextTagNo_data()
{
    QTest::addColumn<QVariant>("last");
    QTest::addColumn<qint64>("next");
    QTest::newRow("new almirah") << QVariant() << qint64(1);
    QTest::newRow("empty almirah") << QVariant(0) << qint64(1);
    QTest::newRow("four given out") << QVariant(4) << qint64(5);
}

void TestBookRules::nextTagNo()
{
    QFETCH(QVariant, last);
    QFETCH(qint64, next);
    const std::optional<qint64> l = last.isNull() ? std::nullopt : std::optional<qint64>(last.toLongLong());
    QCOMPARE(NextTagNo(l), next);
}

void TestBookRules::oldAlmirahStepsBack_data()
{
    QTest::addColumn<QVariant>("oldLast");
    QTest::addColumn<qint64>("storedTag");
    QTest::addColumn<bool>("stepsBack");
    QTest::newRow("held the last tag") << QVariant(12) << qint64(12) << true;
    QTest::newRow("held an earlier tag") << QVariant(12) << qint64(7) << false;
    QTest::newRow("old almirah gone") << QVariant() << qint64(12) << false;
    QTest::newRow("no tag") << QVariant(0) << qint64(0) << false;
}

void TestBookRules::oldAlmirahStepsBack()
{
    QFETCH(QVariant, oldLast);
    QFETCH(qint64, storedTag);
    QFETCH(bool, stepsBack);
    const std::optional<qint64> l = oldLast.isNull() ? std::nullopt : std::optional<qint64>(oldLast.toLongLong());
    QCOMPARE(OldAlmirahStepsBack(l, storedTag), stepsBack);
}

void TestBookRules::statusTexts()
{
    QCOMPARE(DetailStatusText("I"), QStringLiteral("Inside Library"));
    QCOMPARE(DetailStatusText("o"), QStringLiteral("Book is Issued"));
    QCOMPARE(DetailStatusText("L"), QStringLiteral("Book is Lost"));
    QCOMPARE(DetailStatusText("X"), QString());
    QCOMPARE(StateOfStatusText("Inside Library"), BookState::Inside);
    QCOMPARE(StateOfStatusText("OUTSIDE LIBRARY"), BookState::Issued);
    QCOMPARE(StateOfStatusText(" lost "), BookState::Lost);
    QCOMPARE(StateOfStatusText("Binding"), BookState::Other);
}

void TestBookRules::almirahWithoutBlanks()
{
    QCOMPARE(AlmirahNoFromTyped(" C 9 "), QStringLiteral("C9"));
    QCOMPARE(AlmirahNoFromTyped("A12"), QStringLiteral("A12"));
}

void TestBookRules::accessionNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("number");
    QTest::newRow("number") << " 101 " << QVariant(qint64(101));
    QTest::newRow("letters") << "12AB" << QVariant();
    QTest::newRow("quote") << "1'" << QVariant();
    QTest::newRow("empty") << "" << QVariant();
}

void TestBookRules::accessionNumber()
{
    QFETCH(QString, text);
    QFETCH(QVariant, number);
    const auto n = AccessionNumber(text);
    QCOMPARE(n.has_value(), !number.isNull());
    if (n)
        QCOMPARE(*n, number.toLongLong());
}

void TestBookRules::bookMatches_data()
{
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("matches");
    QTest::newRow("no criteria") << "" << "" << "" << true;
    QTest::newRow("author, any case") << "o'neil" << "" << "" << true;
    QTest::newRow("author and subject") << "O'NEIL" << "SCIENCE" << "" << true;
    QTest::newRow("other subject") << "O'NEIL" << "HISTORY" << "" << false;
    QTest::newRow("status") << "" << "" << "lost" << false;
}

void TestBookRules::bookMatches()
{
    QFETCH(QString, author);
    QFETCH(QString, subject);
    QFETCH(QString, status);
    QFETCH(bool, matches);
    const Recordset::Row row{102, "GITANJALI", "O'NEIL", "PENGUIN", "SCIENCE", "FIRST", 250, "A", 7,
                             "english", "Outside Library"};
    BookCriteria c;
    c.author = author;
    c.subject = subject;
    c.status = status;
    QCOMPARE(BookMatches(row, c), matches);
}

void TestBookRules::filterKeepsOrderAndSharesRows()
{
    QList<Recordset::Row> rows;
    for (int i = 1; i <= 6; ++i)
        rows.append({i, "T", i % 2 ? "A" : "B", "P", QVariant(), "", 0, "", 0, "english", "Lost"});
    const Recordset list(QStringList(BlFieldCount, QStringLiteral("f")), rows);
    BookCriteria c;
    c.author = "a";
    const Recordset odd = FilterBooks(list, c);
    QCOMPARE(odd.recordCount(), 3);
    QCOMPARE(odd.valueAt(0, BlAccessionNo).toInt(), 1);
    QCOMPARE(odd.valueAt(2, BlAccessionNo).toInt(), 5);
    // A Null subject equals no text.
    c = BookCriteria();
    c.subject = "X";
    QCOMPARE(FilterBooks(list, c).recordCount(), 0);
    QCOMPARE(FilterBooks(list, BookCriteria()).recordCount(), 6);
}

void TestBookRules::bookingMessage()
{
    QCOMPARE(BookingNumberMessage(1), QStringLiteral("Booking Number is :1"));
}

QTEST_GUILESS_MAIN(TestBookRules)
#include "tst_bookrules.moc"
