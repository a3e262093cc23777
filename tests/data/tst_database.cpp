/*
 * Tests the embedded SQLite data layer through Qt Test. Each test builds a TestHome, a prepared
 * home folder whose libmain.mdb the default library connection reads. The test then drives the
 * program's helpers (ExecuteStatement, OpenRecordset, ReadRecords, DbTransaction,
 * OpenLibraryDatabase) and the lower Db calls, and checks results, error texts and the messages
 * the home records as shown. Contention tests open a second named connection on the same file, or
 * a python3 process. Others install hooks: a file-system probe that picks the journal mode, a busy
 * hook that reports lock waits, or a short busy timeout, each put back before the test ends.
 */
#include "shell/apphome.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "widgets/routines.h"
#include "data/schema.h"
#include "data/sqliteengine.h"
#include "data/statements.h"
#include "support/testhome.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

// Each private slot is one test; a slot ending in _data adds rows to the table that the slot of
// the same name reads with QFETCH, and that slot runs once per row.
class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Runs on the file alone.
    void initTestCase()
    {
        // A QSKIP in initTestCase skips every test in the class, because each of them works on the
        // embedded engine's file rather than a server.
        if (TestHome::onServer())
            QSKIP("the embedded engine: its file, locks, journal and statements (the server engine has tst_pgengine)");
    }
    void freshHomeHasEveryTable();
    void statusRowsAndDefaults();
    void jetForms_data();
    void jetForms();
    void textEqualsIgnoresCase();
    void datesComeBackAsDates();
    void companySerialAssignedByEngine();
    void transactionRollsBackUnlessCommitted();
    void openLibraryDatabaseRefusesMissingFile();
    void homeFromArguments();
    void credentialsComeFromSettings();
    void openingAddsMissingIndexes_data();
    void openingAddsMissingIndexes();
    void openRefusesFilesNotOurs_data();
    void openRefusesFilesNotOurs();
    void failedReadIsAnErrorNotNoRows();
    void errorPartWayThroughAReadFailsTheSet();
    void scalarTellsFailureFromNull();
    void streamedReadHandsOutEachRow();
    void failedCommitRollsBackAndIsShown();
    void waitOnLockShowsBusy();
    void writeTransactionWaitsForTheOtherDesk();
    void errorsWaitTillTheLockIsGiven();
    void journalFollowsTheFileSystem_data();
    void journalFollowsTheFileSystem();
    void writeToDeletedFileSaysSo();
    void writeAfterTheLogWasDeletedSaysSo();
    void valAndCintAreRegistered_data();
    void valAndCintAreRegistered();
    void commitErrorNamesItsCause();
    void libraryLockedByAnotherProgramIsInUse();
    void filesCarryTheirSchemaVersion_data();
    void filesCarryTheirSchemaVersion();
    void keptStatementsFollowTableChanges();
};

// Checks that a fresh home has its main file, a pictures folder and all eighteen expected tables,
// and that preparing the same home again keeps existing rows.
void TestDatabase::freshHomeHasEveryTable()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(QFile::exists(home.file(QStringLiteral("libmain.mdb"))));
    QVERIFY(QDir(home.file(QStringLiteral("pictures"))).exists());
    const QStringList expected{"company", "subjects", "author", "publisher", "booktitle", "almirah",
                               "book", "bookstatus", "vendors", "libmember", "cardsissued",
                               "cardsreturned", "bookissue", "booklost", "advancedbooking", "libdtl",
                               "users", "userdtl"};
    // The names from sqlite_master are lowered before the check, so the test passes whatever case
    // the schema used when it created a table.
    const Recordset rs = Db::query(QStringLiteral("select name from sqlite_master where type='table'"));
    QStringList present;
    for (int r = 0; r < rs.recordCount(); ++r)
        present << rs.valueAt(r, 0).toString().toLower();
    for (const QString &t : expected)
        QVERIFY2(present.contains(t), qPrintable(t));

    // A second start keeps the existing registry untouched.
    QVERIFY(ExecuteStatement(QStringLiteral("insert into company (companyname,databasepath,show) values ('?','?',?)"),
                             {QStringLiteral("CITY"), home.path(), true}));
    // Running PrepareHome over an existing home must not recreate or empty the registry: the
    // single company row added just before must still be the only one.
    QVERIFY(PrepareHome(home.path()));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from company")).toInt(), 1);
}

void TestDatabase::statusRowsAndDefaults()
{
    TestHome home;
    QVERIFY(home.isValid());
    // bookstatus comes seeded with exactly three rows; ordered by statusid, the first id is "I",
    // and the descriptions are compared lowered so stored case does not matter.
    const Recordset status = Db::query(QStringLiteral("select statusid, status from bookstatus order by statusid"));
    QCOMPARE(status.recordCount(), 3);
    QCOMPARE(status.valueAt(0, 0).toString(), QStringLiteral("I"));
    QCOMPARE(status.valueAt(0, 1).toString().toLower(), QStringLiteral("inside library"));
    QCOMPARE(status.valueAt(1, 1).toString().toLower(), QStringLiteral("lost"));
    QCOMPARE(status.valueAt(2, 1).toString().toLower(), QStringLiteral("outside library"));

    // Thirteen markers and thirteen values; the QDate goes to a quoted marker, and statusid is
    // left out so the column default applies.
    QVERIFY(ExecuteStatement(QStringLiteral("insert into book (accessionno,titleid,publisherid,authorid,subject,edition,price,inenglish,vendor,purchasedate,billno,almirahno,tagno) values (?,?,?,?,'?','?',?,?,'?','?','?','?',?)"),
                             {1, 1, 1, 1, "ART", "1", 100, true, "V", QDate(2005, 3, 12), "B1", "A1", 1}));
    // The new book took the default status "I", and the join confirms that this default matches a
    // real bookstatus row.
    QCOMPARE(Db::scalar(QStringLiteral("select statusid from book where accessionno = 1")).toString(), QStringLiteral("I"));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from book b, bookstatus s where b.statusid = s.statusid")).toInt(), 1);

    QVERIFY(ExecuteStatement(QStringLiteral("insert into LibMember (MemberId,Deposit,Cardsissued,name,CardsAvailable) values ('?',?,?,'?',?)"),
                             {"101", 100, 2, "A", 2}));
    // Refund, cards returned and cards lost were not given in the insert, so each must come back
    // as its default of 0.
    const Recordset m = Db::query(QStringLiteral("select refund, cardsreturned, cardslost from libmember"));
    for (int f = 0; f < 3; ++f)
        QCOMPARE(m.valueAt(0, f).toInt(), 0);

    // Another insert with accession number 1 must be refused while the first book is present.
    QVERIFY(!ExecuteStatement(QStringLiteral("insert into book (accessionno) values (?)"), {1}));
}

// Each row pairs a statement in the older SQL dialect with the text expected from the first column
// of its only row. For example, the issue date 12 March 2005 formats to "12/03/2005" under
// dd/mm/yyyy and to "03/12/2005" under mm/dd/yyyy.
void TestDatabase::jetForms_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");

    QTest::newRow("format dd/mm/yyyy") << "select format(issuedt,'dd/mm/yyyy') from bookissue" << "12/03/2005";
    QTest::newRow("format mm/dd/yyyy") << "select format(issuedt,'mm/dd/yyyy') from bookissue" << "03/12/2005";
    QTest::newRow("format in where") << "select memberid from bookissue where format(issuedt,'dd/mm/yyyy')='12/03/2005'" << "101";
    QTest::newRow("format of dd/mm text") << "select format('05/11/2004','dd/mm/yyyy')" << "05/11/2004";
    QTest::newRow("ucase") << "select ucase(name) from libmember" << "O'NEIL SMITH";
    // The stored vendor "  SHARMA BOOKS " has leading and trailing spaces; trim must return
    // "SHARMA BOOKS".
    QTest::newRow("trim") << "select trim(vendor) from book" << "SHARMA BOOKS";
    // inenglish was stored false, so iif picks its third argument.
    QTest::newRow("iif") << "select iif(inenglish,'english','hindi') from book" << "hindi";
    QTest::newRow("bare boolean") << "select count(*) from book where not inenglish" << "1";
    QTest::newRow("true word") << "select count(*) from company where show=true" << "1";
    // The doubled quote stands for one apostrophe, so the pattern matches the stored name "o'neil
    // smith".
    QTest::newRow("like percent") << "select count(*) from libmember where name like 'o''n%'" << "1";
    QTest::newRow("is null") << "select count(*) from bookissue where returndt is null" << "1";
    QTest::newRow("order by 1") << "select accessionno from book order by 1" << "7";
    // Stored dates compare against ISO text bounds: 2005-03-12 lies within [2005-01-31,
    // 2005-04-01).
    QTest::newRow("date comparison") << "select count(*) from bookissue where issuedt >= '2005-01-31' and issuedt < '2005-04-01'" << "1";
}

// The fixture puts exactly one row in each of bookissue, libmember, book and company, so every
// statement in the table yields one row.
void TestDatabase::jetForms()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(ExecuteStatement(QStringLiteral("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt) values (?,'?','?','?')"),
                             {7, "101", QDate(2005, 3, 12), QDate(2005, 3, 19)}));
    // The apostrophe in the bound name must survive binding into the quoted marker; the like and
    // ucase rows rely on it.
    QVERIFY(ExecuteStatement(QStringLiteral("insert into libmember (memberid,name) values ('?','?')"), {"101", "o'neil smith"}));
    QVERIFY(ExecuteStatement(QStringLiteral("insert into book (accessionno,inenglish,vendor) values (?,?,'?')"),
                             {7, false, "  SHARMA BOOKS "}));
    QVERIFY(ExecuteStatement(QStringLiteral("insert into company (companyname,databasepath,show) values ('?','?',?)"),
                             {"A", "/x", 1}));
    QString error;
    // Because an error string is passed, a failure is reported there and not shown; the final
    // check confirms that nothing was shown on success either.
    const Recordset rs = OpenRecordset(sql, {}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(0), expected);
    QVERIFY(home.messages.isEmpty());
}

// Text equality ignores case: "HISTORY" as stored is matched by "history" through a marker and by
// the literal 'History'. Table and column names are matched in any case too.
void TestDatabase::textEqualsIgnoresCase()
{
    TestHome home;
    QVERIFY(ExecuteStatement(QStringLiteral("insert into subjects (Subid,subname) values (?,'?')"), {1, "HISTORY"}));
    QCOMPARE(OpenRecordset(QStringLiteral("select * from subjects where subname='?'"), {"history"}).recordCount(), 1);
    QCOMPARE(OpenRecordset(QStringLiteral("select * from Subjects where SUBNAME = 'History'")).recordCount(), 1);
}

// A date bound into a quoted marker comes back from a recordset as a QDate. Its text() is
// dd/mm/yyyy ("12/03/2005"), while Db::scalar returns the stored ISO text "2005-03-12". The column
// is found as "LOSTDATE" though it was created lower case.
void TestDatabase::datesComeBackAsDates()
{
    TestHome home;
    QVERIFY(ExecuteStatement(QStringLiteral("insert into booklost(accessionno,lostdate)values(?,'?')"), {105, QDate(2005, 3, 12)}));
    const Recordset rs = OpenRecordset(QStringLiteral("select accessionno, lostdate from booklost"));
    QCOMPARE(rs.value(1).toDate(), QDate(2005, 3, 12));
    QCOMPARE(rs.text(QStringLiteral("LOSTDATE")), QStringLiteral("12/03/2005"));
    QCOMPARE(Db::scalar(QStringLiteral("select lostdate from booklost")).toString(), QStringLiteral("2005-03-12"));
}

void TestDatabase::companySerialAssignedByEngine()
{
    TestHome home;
    // Three inserts without a serial number let the engine assign 1, 2 and 3.
    for (const char *name : {"ONE", "TWO", "THREE"})
        QVERIFY(ExecuteStatement(QStringLiteral("insert into company (companyname,databasepath,show) values ('?','?',?)"),
                                 {QString::fromLatin1(name), home.path(), 1}));
    QCOMPARE(Db::scalar(QStringLiteral("select max(serialno) from company")).toInt(), 3);
    // Removing serial 3 and inserting again must give 4, not reuse 3: max(serialno) goes 3, then 2
    // after the delete, then 4.
    QVERIFY(ExecuteStatement(QStringLiteral("delete from company where serialno = ?"), {3}));
    QVERIFY(ExecuteStatement(QStringLiteral("insert into company (companyname,databasepath,show) values ('?','?',?)"),
                             {"FOUR", home.path(), 0}));
    // A removed serial is never handed out again, so no two libraries share a file name.
    QCOMPARE(Db::scalar(QStringLiteral("select max(serialno) from company")).toInt(), 4);
}

// A DbTransaction rolls back when it leaves scope without a successful commit(). The first block
// leaves the author count at 0 and the committed second block at 1.
void TestDatabase::transactionRollsBackUnlessCommitted()
{
    TestHome home;
    {
        DbTransaction tx;
        QVERIFY(tx.isActive());
        QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
    }
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author")).toInt(), 0);
    {
        DbTransaction tx;
        QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
        QVERIFY(tx.commit());
    }
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author")).toInt(), 1);
}

void TestDatabase::openLibraryDatabaseRefusesMissingFile()
{
    TestHome home;
    // The library data source path is recorded first so the test can show that a failed open
    // leaves it as it was.
    const QString before = DataSourceRegistry::instance().path(QStringLiteral("library"));
    // DbFileName points at a file the home does not contain.
    globals().DbFileName = QStringLiteral("Library9.mdb");
    QString error;
    // The open must fail and name the file, must not create it, and must leave the previous
    // connection open.
    QVERIFY(!OpenLibraryDatabase(&error));
    QVERIFY(error.contains(QStringLiteral("Library9.mdb")));
    QVERIFY(!QFile::exists(home.file(QStringLiteral("Library9.mdb"))));
    QCOMPARE(DataSourceRegistry::instance().path(QStringLiteral("library")), before);
    QVERIFY(Db::isOpen());
}

// A --home argument wins over the home environment variable; the variable is used when there is no
// argument; with neither, a non-empty default path still comes back.
void TestDatabase::homeFromArguments()
{
    qputenv("QUILLMERE_HOME", "/tmp/from-env");
    QCOMPARE(ResolveHome({"quillmere", "--home", "/tmp/from-arg"}), QStringLiteral("/tmp/from-arg"));
    QCOMPARE(ResolveHome({"quillmere"}), QStringLiteral("/tmp/from-env"));
    qunsetenv("QUILLMERE_HOME");
    QVERIFY(!ResolveHome({"quillmere"}).isEmpty());
}

// The user name defaults to "admin". After the home's ini file gets a [datasource] user key, the
// next call returns "clerk", so the settings are read again rather than kept from the first call.
// The password is non-empty although the ini sets none.
void TestDatabase::credentialsComeFromSettings()
{
    TestHome home;
    QCOMPARE(dataSourceCredentials().user, QStringLiteral("admin"));
    QFile ini(home.file(QStringLiteral("quillmere.ini")));
    // WriteOnly creates the ini file or empties it before the new content is written.
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[datasource]\nuser=clerk\n");
    ini.close();
    QCOMPARE(dataSourceCredentials().user, QStringLiteral("clerk"));
    QVERIFY(!dataSourceCredentials().password.isEmpty());
}

void TestDatabase::openingAddsMissingIndexes_data()
{
    // Columns: whether copy 7 has two open loans, and how many of the two dropped indexes the open
    // should rebuild.
    QTest::addColumn<bool>("twoOpenLoansOfACopy");
    QTest::addColumn<int>("indexesBuilt");
    QTest::newRow("library from before the indexes") << false << 2;
    // The unique index cannot be built over such rows; the library still opens.
    QTest::newRow("copy lent twice") << true << 1;
}

void TestDatabase::openingAddsMissingIndexes()
{
    QFETCH(bool, twoOpenLoansOfACopy);
    QFETCH(int, indexesBuilt);
    TestHome home;
    QVERIFY(home.isValid());
    // Dropping both indexes makes the file look like a library made before they existed.
    QVERIFY(Db::exec(QStringLiteral("drop index bookissue_member")).ok);
    QVERIFY(Db::exec(QStringLiteral("drop index bookissue_open_copy")).ok);
    if (twoOpenLoansOfACopy) {
        // Two loans of accession 7, to members 101 and 102, with no return date, so both count as
        // open.
        QVERIFY(Db::exec(QStringLiteral("insert into bookissue (Accessionno, MemberId) values (7, '101'), (7, '102')")).ok);
    }
    QVERIFY(OpenLibraryDatabase());
    // Only the two index names are counted, so other indexes in sqlite_master do not change the
    // result.
    const QVariant built = Db::scalar(QStringLiteral("select count(*) from sqlite_master where type = 'index'"
                                                     " and name in ('bookissue_member', 'bookissue_open_copy')"));
    QCOMPARE(built.toInt(), indexesBuilt);
    // Whether or not the unique index could be built, the library must open and bookissue must
    // still read.
    QVERIFY(!OpenRecordset(QStringLiteral("select * from bookissue")).failed());
}

void TestDatabase::openRefusesFilesNotOurs_data()
{
    // Four files the open must refuse: an empty file, 14 bytes of comma-separated text repeated to
    // 2800 bytes, a 20-byte header pattern repeated to 2000 bytes, and a real SQLite database
    // without the program's tables. The last row's content is empty because the test builds that
    // file itself.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("foreignDatabase");
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("text file") << QByteArray("name,city\nA,B\n").repeated(200) << false;
    QTest::newRow("old Jet file") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20).repeated(100) << false;
    QTest::newRow("database of another program") << QByteArray() << true;
}

void TestDatabase::openRefusesFilesNotOurs()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, foreignDatabase);
    TestHome home;
    QVERIFY(home.isValid());
    const QString path = home.file(QStringLiteral("Library5.mdb"));
    if (foreignDatabase) {
        // Db::create makes a valid SQLite file holding only a notes table, which has to be refused
        // as not a library.
        QVERIFY(Db::create(QStringLiteral("other"), path));
        QVERIFY(Db::exec(QStringLiteral("create table notes (t text)"), {}, QStringLiteral("other")).ok);
        Db::close(QStringLiteral("other"));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
    }
    QString error;
    // The refusal names the file and leaves the "other" connection closed.
    QVERIFY(!Db::open(QStringLiteral("other"), path, &error));
    QVERIFY2(error.contains(QStringLiteral("Library5.mdb")), qPrintable(error));
    QVERIFY(!Db::isOpen(QStringLiteral("other")));
    // Size zero is expected only for the empty-file row: that file must not be turned into a new
    // database by the failed open, and every other file keeps its non-zero size.
    QCOMPARE(QFileInfo(path).size() == 0, content.isEmpty() && !foreignDatabase); // left as it was

    // Through the shared routine the old connection and data source stay.
    const QString before = DataSourceRegistry::instance().path(QStringLiteral("library"));
    globals().DbFileName = QStringLiteral("Library5.mdb");
    error.clear();
    // A failed open through OpenLibraryDatabase must leave the data source path and the open
    // library connection as they were; the company read proves the old connection still answers.
    QVERIFY(!OpenLibraryDatabase(&error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(DataSourceRegistry::instance().path(QStringLiteral("library")), before);
    QVERIFY(Db::isOpen());
    QVERIFY(!OpenRecordset(QStringLiteral("select * from company")).failed());
}

// A read that fails is marked failed, not returned as an empty set. Without an error string its
// text is shown once as "Error :" plus the engine's text, and the same text shown again at once by
// the caller is not repeated.
void TestDatabase::failedReadIsAnErrorNotNoRows()
{
    TestHome home;
    // The marker is inside quotes, so "A" binds as text; the failure comes from the missing table,
    // and its name appears in the error.
    const Recordset rs = OpenRecordset(QStringLiteral("select * from nosuchtable where x = '?'"), {"A"});
    QVERIFY(rs.failed());
    QVERIFY(rs.error().contains(QStringLiteral("nosuchtable")));
    QCOMPARE(home.messageTexts(), QStringList{QStringLiteral("Error :") + rs.error()});
    // A caller that shows the same error again for the same action is not shown it twice.
    ShowMessage(QStringLiteral("Error :") + rs.error());
    QCOMPARE(home.messages.size(), 1);

    // A caller that asks for the reason reports it itself.
    home.clearMessages();
    QString error;
    QVERIFY(OpenRecordset(QStringLiteral("select * from nosuchtable"), {}, &error).failed());
    QVERIFY(!error.isEmpty());
    QVERIFY(home.messages.isEmpty());

    // A value that cannot go where its marker is fails the read too.
    QVERIFY(OpenRecordset(QStringLiteral("select * from book where accessionno = ?"), {"ABC"}).failed());
    // Exactly one message, because the messages were cleared before the previous read and that
    // read showed nothing.
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.at(0).text.startsWith(QStringLiteral("Error :")));

    // An empty table is no failure.
    home.clearMessages();
    // An empty table gives a recordset that is empty but not failed, and shows nothing.
    const Recordset empty = OpenRecordset(QStringLiteral("select * from book"));
    QVERIFY(!empty.failed());
    QVERIFY(empty.isEmpty());
    QVERIFY(home.messages.isEmpty());
}

void TestDatabase::errorPartWayThroughAReadFailsTheSet()
{
    TestHome home;
    // abs() of the smallest integer overflows: the engine fails on the second row only.
    QVERIFY(Db::exec(QStringLiteral("insert into book (accessionno, tagno) values (1, 5), (2, -9223372036854775807 - 1)")).ok);
    QString error;
    // Db::query with an error string reports the overflow without showing it.
    const Recordset rs = Db::query(QStringLiteral("select abs(tagno) from book order by accessionno"), {},
                                   QLatin1String(Db::LibraryConnection), &error);
    QVERIFY(rs.failed());
    QVERIFY2(error.contains(QStringLiteral("overflow")), qPrintable(error));
    // The same statement through OpenRecordset also fails as a whole set and shows exactly one
    // message.
    QVERIFY(OpenRecordset(QStringLiteral("select abs(tagno) from book order by accessionno")).failed());
    QCOMPARE(home.messages.size(), 1);
}

// A null result does not by itself mean failure. max() over an empty book table is null with ok
// true; a statement on a missing table is null with ok false and the table named in the error.
// Callers must go by ok.
void TestDatabase::scalarTellsFailureFromNull()
{
    TestHome home;
    bool ok = false;
    QString error;
    QVERIFY(Db::scalar(QStringLiteral("select max(accessionno) from book"), {}, QLatin1String(Db::LibraryConnection),
                       &ok).isNull());
    QVERIFY(ok);
    QVERIFY(Db::scalar(QStringLiteral("select count(*) from nosuchtable"), {}, QLatin1String(Db::LibraryConnection),
                       &ok, &error).isNull());
    QVERIFY(!ok);
    QVERIFY(error.contains(QStringLiteral("nosuchtable")));
}

// The row-by-row read: every value as the engine holds it, bound values
// (dates as dates), an early stop, and engine errors before and part-way.
void TestDatabase::streamedReadHandsOutEachRow()
{
    TestHome home;
    // A non-ASCII text, so the read is checked to hand text back unchanged.
    const QString hindi = QString::fromUtf8("\u0917\u094b\u0926\u093e\u0928");
    // Three books of five values each, with plain ? markers: (1, O'HENRY, 12.5, 7, 2005-03-01),
    // (2, the non-ASCII text, 20.0, null, 2005-03-31), (3, OTHER, 1.0, 1, 2005-04-01).
    QVERIFY(Db::exec(QStringLiteral("insert into book (accessionno, subject, price, tagno, purchasedate) values "
                                    "(?, ?, ?, ?, ?), (?, ?, ?, ?, ?), (?, ?, ?, ?, ?)"),
                     {1, "O'HENRY", 12.5, 7, QDate(2005, 3, 1), 2, hindi, 20.0, QVariant(), QDate(2005, 3, 31), 3,
                      "OTHER", 1.0, 1, QDate(2005, 4, 1)})
                .ok);
    // One row copied out of the values the reader is handed; noTag records whether tagno came back
    // as Null.
    struct Row
    {
        qint64 accession;
        QString subject;
        double price;
        bool noTag;
        QString bought;
    };
    QList<Row> rows;
    // The reader returns false on any unexpected count or type, which stops the read, so a wrong
    // type shows up as missing rows. Otherwise it copies the row and returns true to go on. Dates
    // are expected as Text, which is how the engine holds them.
    const Db::RowReader collect = [&](const Db::Value *v, int count) {
        if (count != 5 || v[0].type != Db::Value::Integer || v[1].type != Db::Value::Text || v[2].type != Db::Value::Real
            || v[4].type != Db::Value::Text)
            return false;
        rows << Row{v[0].integer, v[1].text(), v[2].real, v[3].type == Db::Value::Null, v[4].text()};
        return true;
    };
    QString error;
    // The half-open range from 1 March to 1 April takes book 1 (1 March) and book 2 (31 March) but
    // not book 3 (1 April), so two rows come back.
    QVERIFY2(Db::forEachRow(QStringLiteral("select accessionno, subject, price, tagno, purchasedate from book "
                                           "where purchasedate >= ? and purchasedate < ? order by accessionno"),
                            {QDate(2005, 3, 1), QDate(2005, 4, 1)}, collect, QLatin1String(Db::LibraryConnection),
                            &error),
             qPrintable(error));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).accession, 1);
    QCOMPARE(rows.at(0).subject, QStringLiteral("O'HENRY"));
    QCOMPARE(rows.at(0).price, 12.5);
    QVERIFY(!rows.at(0).noTag);
    // The purchase date comes back as the stored ISO text, not as a date.
    QCOMPARE(rows.at(0).bought, QStringLiteral("2005-03-01"));
    QCOMPARE(rows.at(1).subject, hindi);
    QVERIFY(rows.at(1).noTag);

    // The reader stops the read; that is no failure.
    int seen = 0;
    // A reader that returns false after the first row ends the read early; forEachRow still
    // reports success, and the reader has run once.
    QVERIFY(Db::forEachRow(QStringLiteral("select accessionno from book"), {}, [&](const Db::Value *, int) {
        ++seen;
        return false;
    }));
    QCOMPARE(seen, 1);

    // Engine errors: a statement that does not prepare, and one that fails
    // on its second row after handing out the first.
    QVERIFY(!Db::forEachRow(QStringLiteral("select * from nosuchtable"), {}, collect,
                            QLatin1String(Db::LibraryConnection), &error));
    QVERIFY2(error.contains(QStringLiteral("nosuchtable")), qPrintable(error));
    // Book 2's tag is set to the smallest integer so that abs() fails on the second row after the
    // first has been handed out: the reader runs once and forEachRow returns false with the
    // overflow text.
    QVERIFY(Db::exec(QStringLiteral("update book set tagno = -9223372036854775807 - 1 where accessionno = 2")).ok);
    seen = 0;
    QVERIFY(!Db::forEachRow(QStringLiteral("select abs(tagno) from book order by accessionno"), {},
                            [&](const Db::Value *, int) {
                                ++seen;
                                return true;
                            },
                            QLatin1String(Db::LibraryConnection), &error));
    QCOMPARE(seen, 1);
    QVERIFY2(error.contains(QStringLiteral("overflow")), qPrintable(error));

    // With the program's markers; an error nobody asks for is shown.
    rows.clear();
    // ReadRecords takes the program's markers: the quoted '?' gets the text and #?# gets the date,
    // so only book 1 matches. Without an error string, a failure is shown as a message starting
    // "Error :".
    QVERIFY(ReadRecords(QStringLiteral("select accessionno, subject, price, tagno, purchasedate from book "
                                       "where subject = '?' and purchasedate = #?#"),
                        {"O'HENRY", QDate(2005, 3, 1)}, collect));
    QCOMPARE(rows.size(), 1);
    QVERIFY(home.messages.isEmpty());
    QVERIFY(!ReadRecords(QStringLiteral("select * from nosuchtable"), {}, collect));
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(QLatin1String("Error :")));
}

namespace {
// A second desk that reads the registry inside a transaction and so holds a
// shared lock until it ends.
struct ReadingDesk
{
    // Opens the named connection, begins a transaction and reads company, so a shared read lock
    // stays held until the destructor rolls back. The && chain stops at the first failing step and
    // leaves ok false. name can be used here because default member initialisers run before the
    // constructor body.
    explicit ReadingDesk(const QString &file)
    {
        ok = Db::open(name, file) && Db::exec(QStringLiteral("begin"), {}, name).ok
             && !Db::query(QStringLiteral("select count(*) from company"), {}, name).failed();
    }
    // Rolling back and closing releases the read lock when the desk leaves scope.
    ~ReadingDesk()
    {
        Db::exec(QStringLiteral("rollback"), {}, name);
        Db::close(name);
    }
    const QString name = QStringLiteral("second-desk");
    bool ok = false;
};
} // namespace

void TestDatabase::failedCommitRollsBackAndIsShown()
{
    TestHome home;
    // A reader keeps a commit out only under the rollback journal, as a file
    // on a network file system has it.
    Db::setFileSystemProbe([](const QString &) { return QStringLiteral("nfs"); });
    // The guard puts the real probe back even when a failing check returns early from the test.
    const auto localAgain = qScopeGuard([] { Db::setFileSystemProbe({}); });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("network file system \\(nfs\\)")));
    QVERIFY(OpenLibraryDatabase());
    const int timeout = Db::busyTimeout();
    // A 100 ms busy timeout keeps the failed commit quick; the saved value is put back once the
    // desk is gone.
    Db::setBusyTimeout(100);
    {
        // The desk is declared before the transaction, so the transaction is destroyed first and
        // rolls back before the desk drops its lock.
        ReadingDesk desk(home.file(QStringLiteral("libmain.mdb")));
        QVERIFY(desk.ok);
        DbTransaction tx;
        QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
        // The reader's shared lock keeps the commit out: commit() returns false, the transaction
        // is no longer active, and exactly one "Error :" message is shown.
        QVERIFY(!tx.commit());
        QVERIFY(!tx.isActive());
        QCOMPARE(home.messages.size(), 1);
        QVERIFY2(home.messages.at(0).text.startsWith(QStringLiteral("Error :")), qPrintable(home.messages.at(0).text));
    }
    Db::setBusyTimeout(timeout);
    // Rolled back, and the connection is out of the transaction and usable.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author")).toInt(), 0);
    // A begin and rollback that both succeed show that no transaction was left open on the
    // connection.
    QVERIFY(Db::exec(QStringLiteral("begin")).ok);
    QVERIFY(Db::exec(QStringLiteral("rollback")).ok);
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {2, "B"}));
    // Another program sees the write at once: nothing is left pending.
    Db::open(QStringLiteral("reader"), home.file(QStringLiteral("libmain.mdb")));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author"), {}, QStringLiteral("reader")).toInt(), 1);
    Db::close(QStringLiteral("reader"));
}

// The busy hook gets true when a statement starts waiting on a lock and false when the wait ends.
// A writer holding "begin immediate" makes the insert wait out the 100 ms timeout and fail, giving
// exactly {true, false} and one message. Without contention, no sign is given.
void TestDatabase::waitOnLockShowsBusy()
{
    TestHome home;
    QList<bool> signs;
    setDataBusyHook([&signs](bool busy) { signs << busy; });
    const int timeout = Db::busyTimeout();
    Db::setBusyTimeout(100);
    {
        // The other desk writes: our write waits, then fails with a message.
        const QString name = QStringLiteral("writer");
        QVERIFY(Db::open(name, home.file(QStringLiteral("libmain.mdb"))));
        QVERIFY(Db::exec(QStringLiteral("begin immediate"), {}, name).ok);
        QVERIFY(!ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
        QCOMPARE(signs, (QList<bool>{true, false}));
        QCOMPARE(home.messages.size(), 1);
        QVERIFY(Db::exec(QStringLiteral("rollback"), {}, name).ok);
        Db::close(name);
    }
    Db::setBusyTimeout(timeout);
    signs.clear();
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
    QVERIFY(signs.isEmpty()); // no wait, no sign
    // The hook is cleared so later statements do not append to a list that no longer exists.
    setDataBusyHook({});
}

// The other desk holds the write lock with an uncommitted lasttagno of 5. Starting the
// DbTransaction waits on that lock, and waited is already true right after construction, so the
// transaction takes the write lock when it begins. The hook commits the other desk during that
// wait, after which the transaction gets the lock.
void TestDatabase::writeTransactionWaitsForTheOtherDesk()
{
    TestHome home;
    QVERIFY(ExecuteStatement(QStringLiteral("insert into almirah (almirahno,lasttagno) values ('A',4)")));
    const QString other = QStringLiteral("other-desk");
    QVERIFY(Db::open(other, home.file(QStringLiteral("libmain.mdb"))));
    QVERIFY(Db::exec(QStringLiteral("begin immediate"), {}, other).ok);
    QVERIFY(Db::exec(QStringLiteral("update almirah set lasttagno = 5"), {}, other).ok);
    // The other desk finishes its write while this one waits for it.
    bool waited = false;
    // Only the first busy sign commits the other desk; waited keeps a second sign from issuing
    // another commit.
    setDataBusyHook([&](bool busy) {
        if (busy && !waited) {
            waited = true;
            QVERIFY(Db::exec(QStringLiteral("commit"), {}, other).ok);
        }
    });
    // The guard removes the hook, which captures locals by reference, on every way out of the
    // test.
    const auto noHook = qScopeGuard([] { setDataBusyHook({}); });
    {
        DbTransaction tx;
        QVERIFY2(tx.isActive(), qPrintable(tx.error()));
        QVERIFY(waited);
        // Read under the write lock: the other desk's commit is in it, and no
        // desk can change it before this one writes.
        const qint64 last = Db::scalar(QStringLiteral("select lasttagno from almirah")).toLongLong();
        QCOMPARE(last, 5);
        QVERIFY(ExecuteStatement(QStringLiteral("update almirah set lasttagno = ?"), {last + 1}));
        QVERIFY(tx.commit());
    }
    // The other connection sees 6, which is 5 plus 1, once the transaction commits.
    QCOMPARE(Db::scalar(QStringLiteral("select lasttagno from almirah"), {}, other).toInt(), 6);
    Db::close(other);
    QVERIFY(home.messages.isEmpty());
}

void TestDatabase::errorsWaitTillTheLockIsGiven()
{
    TestHome home;
    const QString other = QStringLiteral("other-desk");
    QVERIFY(Db::open(other, home.file(QStringLiteral("libmain.mdb"))));
    // Whenever a message is on the screen, another desk can write.
    QStringList writable;
    // The answer callback runs when a message is shown. It tries a write from the other desk and
    // records the message with ": free" or the engine's error, so the test can tell whether the
    // lock was still held while the message was up.
    home.answer = [&](const MessageRecord &m) {
        const DbResult r = Db::exec(QStringLiteral("insert into booklost (accessionno) values (1)"), {}, other);
        writable << m.text + (r.ok ? QStringLiteral(": free") : QStringLiteral(": ") + r.error);
        return MsgAnswer::Ok;
    };
    const int timeout = Db::busyTimeout();
    // With a 50 ms timeout, a write tried while the lock is still held fails quickly instead of
    // waiting.
    Db::setBusyTimeout(50);
    {
        DbTransaction tx;
        QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
        // The failing insert inside the transaction shows nothing yet; its message is held back
        // until the transaction ends, here by rollback at scope exit.
        QVERIFY(!ExecuteStatement(QStringLiteral("insert into nosuchtable values (1)")));
        QVERIFY(home.messages.isEmpty()); // not while the lock is held
    }
    Db::setBusyTimeout(timeout);
    // After the lock is given up, the held message is shown once, and the other desk's write
    // during it succeeded.
    QCOMPARE(home.messages.size(), 1);
    QVERIFY2(writable.value(0).endsWith(QLatin1String(": free")), qPrintable(writable.join(QLatin1Char('\n'))));
    Db::close(other);
}

void TestDatabase::journalFollowsTheFileSystem_data()
{
    // Columns: what the probe reports, the journal mode expected, and whether the -wal log beside
    // the file holds the commit.
    QTest::addColumn<QString>("fileSystem"); // as the probe reports it; empty: a local disk
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("logWritten");
    QTest::newRow("local disk") << QString() << "wal" << true;
    QTest::newRow("nfs") << "nfs" << "delete" << false;
    QTest::newRow("cifs") << "cifs" << "delete" << false;
}

void TestDatabase::journalFollowsTheFileSystem()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, mode);
    QFETCH(bool, logWritten);
    TestHome home;
    // The probe lambda copies fileSystem, so it stays valid after the data row's variables go;
    // OpenLibraryDatabase asks it which journal to use.
    Db::setFileSystemProbe([fileSystem](const QString &) { return fileSystem; });
    const auto localAgain = qScopeGuard([] { Db::setFileSystemProbe({}); });
    if (!fileSystem.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("network file system \\(%1\\): it keeps the"
                                                                             " rollback journal").arg(fileSystem)));
    }
    QVERIFY(OpenLibraryDatabase());
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
    // Where the commit went: into the log beside the file, or into the file.
    const QFileInfo log(home.file(QStringLiteral("libmain.mdb-wal")));
    // Under wal the commit lands in a non-empty -wal file; under delete there is no log file with
    // data.
    QCOMPARE(log.exists() && log.size() > 0, logWritten);
    QCOMPARE(Db::journalMode(), mode);
    // Either way another desk reads it at once.
    QVERIFY(Db::open(QStringLiteral("reader"), home.file(QStringLiteral("libmain.mdb"))));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author"), {}, QStringLiteral("reader")).toInt(), 1);
    Db::close(QStringLiteral("reader"));
    // Closed by every desk, the library is one file again.
    Db::close(QLatin1String(Db::LibraryConnection));
    // Closing the library connection after the reader removes the -wal file, leaving only the
    // library file.
    QVERIFY(!QFileInfo::exists(log.filePath()));
}

// The library file is removed while its connection is open. A write then fails with an added note
// that the file was moved or deleted after opening. Reads still work from the open file, and
// unrelated errors keep the engine's own text without that note.
void TestDatabase::writeToDeletedFileSaysSo()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString file = home.file(QStringLiteral("libmain.mdb"));
    // Deleted from its folder while open.
    QVERIFY(QFile::remove(file));
    const DbResult r = Db::exec(QStringLiteral("insert into author (authorid,name) values (1,'A')"));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("moved or deleted after it was opened")), qPrintable(r.error));
    // Reads go on from the open file; other errors keep the engine's text alone.
    QVERIFY(Db::query(QStringLiteral("select count(*) from author")).valueAt(0, 0).isValid());
    const DbResult other = Db::exec(QStringLiteral("insert into nosuchtable values (1)"));
    QVERIFY(!other.ok);
    QVERIFY2(!other.error.contains(QStringLiteral("moved")), qPrintable(other.error));
}

// The write-ahead log deleted while the library is open: every later save
// is refused, never acknowledged into a log nobody will read.
void TestDatabase::writeAfterTheLogWasDeletedSaysSo()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString file = home.file(QStringLiteral("libmain.mdb"));
    // The first write creates the -wal log, since the home opens on a local disk.
    QVERIFY(Db::exec(QStringLiteral("insert into author (authorid,name) values (1,'BEFORE')")).ok);
    QVERIFY(QFileInfo::exists(file + QStringLiteral("-wal")));
    QVERIFY(QFile::remove(file + QStringLiteral("-wal")));
    // Once the log is gone, the next write is refused with a text naming the log file as deleted.
    const DbResult r = Db::exec(QStringLiteral("insert into author (authorid,name) values (2,'AFTER')"));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("log file")) && r.error.contains(QStringLiteral("was deleted")),
             qPrintable(r.error));
    // A transaction is refused at its first write too, so nothing is told done.
    {
        DbTransaction tx;
        // The transaction may fail to start at all; if it starts, its first write and its commit
        // must both fail.
        if (tx.isActive()) {
            QVERIFY(!Db::exec(QStringLiteral("update author set name = 'X'")).ok);
            QVERIFY(!tx.commit());
        }
    }
    // Row 2 never reached the file.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author where authorid = 2")).toInt(), 0);
}

void TestDatabase::valAndCintAreRegistered_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("expected");
    // val reads a leading number: "12ab" gives 12, " -3.5x" gives -3.5 with the leading space
    // skipped, "abc" gives 0, and null stays null.
    QTest::newRow("val digits") << "select val('12ab')" << QVariant(12);
    QTest::newRow("val decimal") << "select val(' -3.5x')" << QVariant(-3.5);
    QTest::newRow("val text") << "select val('abc')" << QVariant(0);
    QTest::newRow("val null") << "select val(null)" << QVariant();
    // cint rounds halves to the even neighbour: 2.5 gives 2 and "3.5" gives 4; null stays null.
    QTest::newRow("cint half to even") << "select cint(2.5)" << QVariant(2);
    QTest::newRow("cint text") << "select cint('3.5')" << QVariant(4);
    QTest::newRow("cint null") << "select cint(null)" << QVariant();
}

void TestDatabase::valAndCintAreRegistered()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, expected);
    TestHome home;
    bool ok = false;
    // ok must be true, so a null result here is a value, not a failure.
    const QVariant v = Db::scalar(sql, {}, QLatin1String(Db::LibraryConnection), &ok);
    QVERIFY(ok);
    // Null results are matched first; other values are compared as doubles, so an integer or real
    // result of equal value both pass.
    QCOMPARE(v.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(v.toDouble(), expected.toDouble());
    // A text that is no number is an error for cint, not a silent 0.
    QVERIFY(OpenRecordset(QStringLiteral("select cint('abc')"), {}, nullptr).failed());
}

namespace {

// As an SQLite commit hook, a non-zero return turns the commit into a rollback; the argument is
// ignored.
int refuseCommit(void *)
{
    return 1;
}

} // namespace

void TestDatabase::commitErrorNamesItsCause()
{
    TestHome home;
    QVERIFY(home.isValid());
    // The engine refuses the commit and rolls back itself, as on a full disk.
    sqlite3 *h = SqliteHandle(QLatin1String(Db::LibraryConnection));
    QVERIFY(h);
    sqlite3_commit_hook(h, refuseCommit, nullptr);
    {
        DbTransaction tx;
        QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
        QVERIFY(!tx.commit());
    }
    // The hook is removed before the checks so that the later autocommit insert is not refused as
    // well.
    sqlite3_commit_hook(h, nullptr, nullptr);
    QCOMPARE(home.messages.size(), 1);
    // The single shown message carries the commit's own error ("constraint failed", as SQLite
    // reports a hook-refused commit).
    const QString shown = home.messages.first().text;
    QVERIFY2(shown.startsWith(QStringLiteral("Error :")) && shown.contains(QStringLiteral("constraint failed")),
             qPrintable(shown));
    // What callers read back is the commit's own error, not a second rollback's.
    QVERIFY2(!shown.contains(QStringLiteral("no transaction is active")), qPrintable(shown));
    // Nothing was saved, and the connection takes new writes afterwards.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author")).toInt(), 0);
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {2, "B"}));
}

void TestDatabase::libraryLockedByAnotherProgramIsInUse()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is needed to play the other program");
    TestHome home;
    QVERIFY(home.isValid());
    // With the write-ahead log an exclusive writer still lets readers in;
    // with the rollback journal (a network file system) it keeps them out.
    const RollbackJournal journal;
    QVERIFY(journal.isValid());
    const QString file = home.file(QStringLiteral("libmain.mdb"));
    // Another program takes the file for itself and says so.
    QProcess other;
    // -u keeps the output unbuffered so "locked" reaches the pipe at once. isolation_level=None
    // makes Python's sqlite3 send "begin exclusive" exactly as written. The file path after the -c
    // code becomes sys.argv[1]. The script then holds the lock until it reads a line from stdin.
    other.start(python, {QStringLiteral("-u"), QStringLiteral("-c"),
                         QStringLiteral("import sqlite3, sys\n"
                                        "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                        "c.execute('begin exclusive')\n"
                                        "print('locked')\n"
                                        "sys.stdin.readline()\n"),
                         file});
    QVERIFY(other.waitForStarted());
    QByteArray said;
    // Output may arrive in pieces, so it is collected until "locked" appears; a 30-second wait
    // that runs out fails with the script's stderr.
    while (!said.contains("locked")) {
        QVERIFY2(other.waitForReadyRead(30000), qPrintable(QString::fromUtf8(other.readAllStandardError())));
        said += other.readAllStandardOutput();
    }
    const int timeout = Db::busyTimeout();
    // With a 50 ms timeout, the open gives up quickly while the other process holds its exclusive
    // lock.
    Db::setBusyTimeout(50);
    QString error;
    const bool opened = Db::open(QStringLiteral("late"), file, &error);
    Db::setBusyTimeout(timeout);
    // The process id is read while the process runs, because QProcess reports 0 once it has
    // finished; the error must name this id.
    const qint64 pid = other.processId();
    // The newline ends the script's readline so it exits and releases the lock; this happens
    // before the checks on the open, so a failing check does not leave the process running.
    other.write("\n");
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(30000));
    QVERIFY(!opened);
    QVERIFY2(error.contains(QStringLiteral("is in use")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("(process %1) holds an exclusive write lock").arg(pid)), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("not a Quillmere database")), qPrintable(error));
}

void TestDatabase::filesCarryTheirSchemaVersion_data()
{
    // The change is one or more statements separated by semicolons, run on a fresh file.
    QTest::addColumn<QString>("change"); // made to a fresh library file
    QTest::addColumn<QString>("refusal"); // empty when the file opens
    QTest::newRow("current") << "" << "";
    // user_version 0 marks an older file, which the open brings up to date by adding the missing
    // column. The same gap in a file that claims the current version is refused, and so is a
    // missing table even at version 0. Version 99 is refused as newer than the program.
    QTest::newRow("older, a column short") << "alter table libmember drop column remarks;pragma user_version = 0" << "";
    QTest::newRow("current, a column short") << "alter table libmember drop column remarks"
                                             << "lacks libmember.remarks";
    QTest::newRow("a table short") << "drop table bookissue;pragma user_version = 0" << "bookissue";
    QTest::newRow("newer") << "pragma user_version = 99" << "newer version of Quillmere";
}

void TestDatabase::filesCarryTheirSchemaVersion()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    TestHome home;
    QVERIFY(home.isValid());
    const QString file = home.file(QStringLiteral("Library9.mdb"));
    // createTemplate writes a fresh library file stamped with the current schema version.
    QVERIFY(Schema::createTemplate(file));
    QVERIFY(Db::open(QStringLiteral("made"), file));
    QCOMPARE(Db::schemaVersion(QStringLiteral("made")), Schema::currentVersion());
    // SkipEmptyParts makes the empty "current" change run no statement at all.
    for (const QString &sql : change.split(';', Qt::SkipEmptyParts))
        QVERIFY2(Db::exec(sql, {}, QStringLiteral("made")).ok, qPrintable(sql));
    Db::close(QStringLiteral("made"));
    QString error;
    const bool opened = Db::open(QStringLiteral("again"), file, &error);
    QCOMPARE(opened, refusal.isEmpty());
    // A file that opens ends at the current version with nothing missing, and the remarks column
    // takes a value again.
    if (opened) {
        QCOMPARE(Db::schemaVersion(QStringLiteral("again")), Schema::currentVersion());
        QStringList missing;
        QVERIFY(Schema::missingParts(QStringLiteral("again"), &missing));
        QCOMPARE(missing, QStringList());
        QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, remarks) values ('1', 'R')"), {},
                         QStringLiteral("again")).ok);
    } else {
        QVERIFY2(error.contains(refusal), qPrintable(error));
    }
    Db::close(QStringLiteral("again"));
}

// Expands to a main() that runs TestDatabase under a QCoreApplication; the slot defined after it
// is already declared in the class.
QTEST_GUILESS_MAIN(TestDatabase)

// A statement is kept between calls: after the table changes (here through
// another connection) and after many other statements pushed it out, it
// still answers with the table's present columns and rows.
void TestDatabase::keptStatementsFollowTableChanges()
{
    TestHome home;
    QVERIFY(home.isValid());
    // A table made only for this test, so its schema can be changed freely.
    QVERIFY(Db::exec(QStringLiteral("create table kept (a integer, b text)")).ok);
    QVERIFY(Db::exec(QStringLiteral("insert into kept values (1, 'one')")).ok);
    const QString all = QStringLiteral("select * from kept");
    Recordset rs = Db::query(all);
    QCOMPARE(rs.fieldCount(), 2);

    sqlite3 *other = nullptr;
    // A raw sqlite3 connection, outside Db, changes the table's schema behind the library
    // connection's back; the guard closes it on any way out.
    QCOMPARE(sqlite3_open(QFile::encodeName(home.file(QStringLiteral("libmain.mdb"))).constData(), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    QCOMPARE(sqlite3_exec(other, "alter table kept add column c text default 'three'", nullptr, nullptr, nullptr),
             SQLITE_OK);
    // The same statement text now returns three columns, with the new column's default "three" in
    // the existing row.
    rs = Db::query(all);
    QVERIFY2(!rs.failed(), qPrintable(rs.error()));
    QCOMPARE(rs.fieldCount(), 3);
    QCOMPARE(rs.valueAt(0, rs.fieldIndex(QStringLiteral("c"))).toString(), QStringLiteral("three"));

    // One hundred different statements, "select 0 + ?" through "select 99 + ?", each bound to 1;
    // for example i = 41 gives 42. They pass through the kept statements before the first one is
    // asked for again.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(Db::scalar(QStringLiteral("select %1 + ?").arg(i), {1}).toInt(), i + 1);
    // Asked for again after all those statements, it still returns three columns and the original
    // row's "one".
    rs = Db::query(all);
    QCOMPARE(rs.fieldCount(), 3);
    QCOMPARE(rs.valueAt(0, 1).toString(), QStringLiteral("one"));
}

#include "tst_database.moc"
