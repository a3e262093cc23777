/*
 * Checks the book rules helpers: tag numbering within an almirah, status texts in both directions,
 * cleaning of typed almirah and accession numbers, and the search statements built from criteria.
 * The search tests run those statements against the catalogue from queryfixture.h in a fresh
 * TestHome. They compare the accession numbers found with the expected lists. The plain value
 * helpers are tested with data rows, each pinning one edge case.
 */
#include "books/bookrules.h"
#include "books/queryfixture.h"
#include "data/database.h"
#include "support/testhome.h"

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
    void bookSearch_data();
    void bookSearch();
    void bookSearchLeavesOutIncompleteBooks();
    void bookingMessage();
};

void TestBookRules::nextTagNo_data()
{
    QTest::addColumn<QVariant>("last");
    QTest::addColumn<qint64>("next");
    // No record and a recorded 0 both start at tag 1; otherwise the next tag is one past the last,
    // so 4 gives 5.
    QTest::newRow("new almirah") << QVariant() << qint64(1);
    QTest::newRow("empty almirah") << QVariant(0) << qint64(1);
    QTest::newRow("four given out") << QVariant(4) << qint64(5);
}

void TestBookRules::nextTagNo()
{
    QFETCH(QVariant, last);
    QFETCH(qint64, next);
    // A null row value stands for an almirah with no recorded last tag and is passed as an empty
    // optional.
    const std::optional<qint64> l = last.isNull() ? std::nullopt : std::optional<qint64>(last.toLongLong());
    QCOMPARE(NextTagNo(l), next);
}

void TestBookRules::oldAlmirahStepsBack_data()
{
    QTest::addColumn<QVariant>("oldLast");
    QTest::addColumn<qint64>("storedTag");
    QTest::addColumn<bool>("stepsBack");
    // When a book leaves an almirah, the almirah's last tag steps back only if the book held that
    // very tag. A tag of 12 when the last is 12 does; 7 of 12 does not; a missing almirah or a
    // zero tag never does.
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
    // Letter codes are read in any case; an unknown letter gives an empty text.
    QCOMPARE(DetailStatusText("o"), QStringLiteral("Book is Issued"));
    QCOMPARE(DetailStatusText("L"), QStringLiteral("Book is Lost"));
    QCOMPARE(DetailStatusText("X"), QString());
    QCOMPARE(StateOfStatusText("Inside Library"), BookState::Inside);
    // The reverse lookup trims the text and ignores case. It maps Outside Library to Issued and
    // sends anything it does not recognise to Other.
    QCOMPARE(StateOfStatusText("OUTSIDE LIBRARY"), BookState::Issued);
    QCOMPARE(StateOfStatusText(" lost "), BookState::Lost);
    QCOMPARE(StateOfStatusText("Binding"), BookState::Other);
}

void TestBookRules::almirahWithoutBlanks()
{
    // Every blank is removed, inside the text as well as at the ends.
    QCOMPARE(AlmirahNoFromTyped(" C 9 "), QStringLiteral("C9"));
    QCOMPARE(AlmirahNoFromTyped("A12"), QStringLiteral("A12"));
}

void TestBookRules::accessionNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("number");
    // Only a positive whole number, after trimming, is accepted. 2147483648 is one past the
    // largest 32-bit int and is refused, as are zero, signs, fractions, stray characters and empty
    // text.
    QTest::newRow("number") << " 101 " << QVariant(qint64(101));
    QTest::newRow("letters") << "12AB" << QVariant();
    QTest::newRow("negative") << "-7" << QVariant();
    QTest::newRow("zero") << "0" << QVariant();
    QTest::newRow("fraction") << "3001.9" << QVariant();
    QTest::newRow("beyond the column") << "2147483648" << QVariant();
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

void TestBookRules::bookSearch_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QList<qint64>>("books");
    QTest::addColumn<bool>("hindi");
    // Expected lists are in ascending accession order, the order the key query returns.
    QTest::newRow("no criteria") << "" << "" << "" << "" << QList<qint64>{101, 102, 103, 104, 105} << false;
    QTest::newRow("author, any case") << "" << "o'neil" << "" << "" << QList<qint64>{102} << false;
    QTest::newRow("author and subject") << "" << "TAGORE" << "SCIENCE" << "" << QList<qint64>{104, 105} << false;
    QTest::newRow("other subject") << "" << "O'NEIL" << "HISTORY" << "" << QList<qint64>{} << false;
    // Status is given as a word in any case: lost matches the two books stored as L.
    QTest::newRow("status") << "" << "" << "" << "lost" << QList<qint64>{103, 104} << false;
    // Title and status combine: of the two copies of that title, only 101 is inside.
    QTest::newRow("title and status") << "GITANJALI" << "" << "" << "Inside Library" << QList<qint64>{101} << false;
    QTest::newRow("Hindi title") << kHindiTitle << "" << "" << "" << QList<qint64>{103} << true;
    // A title is looked for within its language; Hindi exactly.
    QTest::newRow("English title, any case") << "gitanjali" << "" << "" << "" << QList<qint64>{101, 102} << false;
    // Each of these three rows either crosses the language flag or changes the case of a Hindi
    // title, and finds nothing.
    QTest::newRow("Hindi text sought as English") << kHindiTitle << "" << "" << "" << QList<qint64>{} << false;
    QTest::newRow("English text sought as Hindi") << "GITANJALI" << "" << "" << "" << QList<qint64>{} << true;
    QTest::newRow("Hindi title, other case") << kHindiTitle.toUpper() << "" << "" << "" << QList<qint64>{} << true;
    QTest::newRow("unknown name") << "" << "NOBODY" << "" << "" << QList<qint64>{} << false;
}

void TestBookRules::bookSearch()
{
    QFETCH(QString, title);
    QFETCH(QString, author);
    QFETCH(QString, subject);
    QFETCH(QString, status);
    QFETCH(QList<qint64>, books);
    QFETCH(bool, hindi);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    BookCriteria c;
    c.title = title;
    c.titleHindi = hindi;
    c.author = author;
    c.subject = subject;
    c.status = status;
    // The statement set holds a key query and a row query that share the same bound values. The
    // row query takes two more values, a low and a high accession number.
    const BookSearch search = BookSearchStatements(c);
    QVector<qint64> keys;
    QString error;
    QVERIFY2(Db::queryKeys(search.keys, search.values, &keys, QLatin1String(Db::LibraryConnection), &error),
             qPrintable(error));
    QCOMPARE(QList<qint64>(keys.begin(), keys.end()), books);

    // The rows of the whole range are the same books, with their names.
    const Recordset rows = Db::query(search.rows, QVariantList(search.values) << 0 << 1000);
    QVERIFY2(!rows.failed(), qPrintable(rows.error()));
    QCOMPARE(rows.recordCount(), int(books.size()));
    for (int r = 0; r < rows.recordCount(); ++r) {
        QCOMPARE(rows.valueAt(r, BlAccessionNo).toLongLong(), books.at(r));
        if (!author.isEmpty())
            QCOMPARE(rows.valueAt(r, BlAuthor).toString().toUpper(), author.toUpper());
    }
    // A range cuts the rows by accession number.
    if (books.size() > 1) {
        const Recordset first = Db::query(search.rows, QVariantList(search.values) << books.first() << books.first());
        QCOMPARE(first.recordCount(), 1);
        QCOMPARE(first.valueAt(0, BlAccessionNo).toLongLong(), books.first());
    }
}

void TestBookRules::bookSearchLeavesOutIncompleteBooks()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    // A book whose author row is missing, and one with no subject.
    QVERIFY(addBook({106, 2, 9, 1, "HISTORY", "A", 1, "I"}));
    QVERIFY(Db::exec(QStringLiteral("update book set subject = null where accessionno = 105")).ok);
    QVector<qint64> keys;
    QVERIFY(Db::queryKeys(BookSearchStatements({}).keys, {}, &keys));
    // The book without an author row is left out. The book with no subject is still listed when no
    // subject is asked for.
    QCOMPARE(QList<qint64>(keys.begin(), keys.end()), (QList<qint64>{101, 102, 103, 104, 105}));
    BookCriteria c;
    c.subject = QStringLiteral("SCIENCE");
    QVERIFY(Db::queryKeys(BookSearchStatements(c).keys, BookSearchStatements(c).values, &keys));
    // Once a subject is asked for, the book with a null subject drops out, leaving 102 and 104.
    QCOMPARE(QList<qint64>(keys.begin(), keys.end()), (QList<qint64>{102, 104}));
}

void TestBookRules::bookingMessage()
{
    // There is no space after the colon.
    QCOMPARE(BookingNumberMessage(1), QStringLiteral("Booking Number is :1"));
}

QTEST_MAIN(TestBookRules)
#include "tst_bookrules.moc"
