/*
 * Runs the database layer against a PostgreSQL cluster that PgCluster starts for the test case,
 * and skips every test when PgCluster gives a reason. Before each test, init opens the connection
 * named by kServer and recreates an empty loan table with an identity key; cleanup closes it, so
 * every test starts from no rows. The tests cover values bound as parameters, streamed reads,
 * transactions, and row locks between two connections. They also cover engine errors, the schema
 * version, and the library's schema, functions and text order built on the server. The rest check
 * reconnection after a restart, missing grants, read-only report scopes and a secured library
 * whose password hashes reports cannot read.
 */
#include "data/database.h"
#include "data/librarycopy.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "data/statements.h"
#include "support/pgcluster.h"

#include <QDir>
#include <QScopeGuard>

#include <algorithm>
#include <QProcess>
#include <QTemporaryDir>
#include "support/testhome.h"

#include <QtTest>


// The server engine against a PostgreSQL cluster of its own, made in a
// temporary folder and listening only on a socket there.

namespace {

// Name of the connection that init opens and cleanup closes; the tests pass it to each Db call
// that works on the loan table.
const QString kServer = QStringLiteral("server");

} // namespace

class TestPgEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void valuesTravelAsParameters_data();
    void valuesTravelAsParameters();
    void markersInQuotedTextStayText();
    void newIdsComeBackThroughReturning();
    void rowsStreamAndStopEarly();
    void transactionsCommitAndRollBack();
    void secondDeskWaitsForTheLockThenIsTold();
    void engineErrorIsNoEmptyResult();
    void schemaVersionIsKept();
    void libraryBuiltOnTheServer_data();
    void libraryBuiltOnTheServer();
    void englishOrderAsOnTheFile();
    void serverRestartedUnderTheDesk();
    void userWithoutRightsIsToldWhichOnes();
    void settingsOfAReportEndWithIt();
    void securedLibraryKeepsHashesFromReports_data();
    void securedLibraryKeepsHashesFromReports();

private:
    // Owns the running cluster from initTestCase until cleanupTestCase resets it; the tests reach
    // the server through its conninfo.
    std::unique_ptr<PgCluster> m_cluster;
};

void TestPgEngine::initTestCase()
{
    // A non-empty reason skips the whole case in initTestCase, before any cluster is made.
    if (const QString skip = PgCluster::skipReason(); !skip.isEmpty())
        QSKIP(qPrintable(skip));
    m_cluster = std::make_unique<PgCluster>();
    QString why;
    QVERIFY2(m_cluster->start(&why), qPrintable(why));
    QVERIFY2(m_cluster->createDatabase(QStringLiteral("library"), &why), qPrintable(why));
}

void TestPgEngine::cleanupTestCase()
{
    // Closed before the cluster is reset, so no connection outlives its server.
    Db::close(kServer);
    m_cluster.reset();
}

void TestPgEngine::init()
{
    QString error;
    // Opened afresh for each test, so a test that restarts the server or leaves a transaction open
    // cannot affect the next.
    QVERIFY2(Db::openServer(kServer, m_cluster->conninfo(), &error),
             qPrintable(error));
    QVERIFY(Db::isOpen(kServer));
    // The path reported for a server connection must carry no password text from the conninfo.
    QVERIFY(!Db::filePath(kServer).contains(QLatin1String("password")));
    // Dropping and recreating the table resets the identity, so the first row of each test gets id
    // 1, which the lock test's update of id 1 relies on.
    QVERIFY(Db::exec(QStringLiteral("drop table if exists loan"), {}, kServer).ok);
    QVERIFY(Db::exec(QStringLiteral("create table loan (id integer generated always as identity primary key,"
                                    " member text, out boolean, due date, fee numeric(10,2))"),
                     {}, kServer)
                .ok);
}

void TestPgEngine::cleanup()
{
    Db::close(kServer);
}

void TestPgEngine::valuesTravelAsParameters_data()
{
    QTest::addColumn<QVariant>("member");
    QTest::addColumn<QVariant>("out");
    QTest::addColumn<QVariant>("due");
    QTest::addColumn<QVariant>("fee");
    QTest::newRow("plain") << QVariant(QStringLiteral("101")) << QVariant(true) << QVariant(QDate(2026, 12, 20))
                           << QVariant(12.5);
    // Spliced into the statement, this text would end the literal with its quote and run the rest
    // as a second statement. Bound, it is stored as it is and the table survives, which the final
    // count checks.
    QTest::newRow("a quote and a statement in the text")
        << QVariant(QStringLiteral("O'NEIL'); drop table loan; --")) << QVariant(false)
        << QVariant(QDate(2026, 1, 31)) << QVariant(0.0);
    // Invalid QVariants must bind as SQL nulls in every column.
    QTest::newRow("nulls") << QVariant() << QVariant() << QVariant() << QVariant();
    // Non-Latin text must come back unchanged through the text column.
    QTest::newRow("Devanagari") << QVariant(QStringLiteral("\u0917\u094B\u0926\u093E\u0928")) << QVariant(true)
                                << QVariant(QDate(2027, 2, 28)) << QVariant(7.0);
}

// Texts, booleans, dates, numbers and Nulls arrive as they were bound and
// come back as the same values.
void TestPgEngine::valuesTravelAsParameters()
{
    QFETCH(QVariant, member);
    QFETCH(QVariant, out);
    QFETCH(QVariant, due);
    QFETCH(QVariant, fee);
    const DbResult r = Db::exec(QStringLiteral("insert into loan (member, out, due, fee) values (?, ?, ?, ?)"),
                                {member, out, due, fee}, kServer);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rowsAffected, 1);
    QString error;
    // is not distinct from matches a null bind to a null member, where = would find no row for the
    // nulls case.
    const Recordset rs = Db::query(QStringLiteral("select member, out, due, fee from loan where member is not"
                                                  " distinct from ?"),
                                   {member}, kServer, &error);
    QVERIFY2(!rs.failed(), qPrintable(error));
    QCOMPARE(rs.recordCount(), 1);
    // Text is compared together with nullness, since an invalid variant and an empty text give the
    // same toString.
    QCOMPARE(rs.valueAt(0, 0).toString(), member.toString());
    QCOMPARE(rs.valueAt(0, 0).isNull(), member.isNull());
    QCOMPARE(rs.valueAt(0, 1).isNull(), out.isNull());
    if (!out.isNull())
        QCOMPARE(rs.valueAt(0, 1).toBool(), out.toBool());
    // The fee column is numeric(10,2), and 12.5, 0 and 7 fit it exactly, so the double comparison
    // can be exact.
    QCOMPARE(rs.valueAt(0, 2).toDate(), due.toDate());
    QCOMPARE(rs.valueAt(0, 3).toDouble(), fee.toDouble());
    // A single row in the table shows that the quoted statement in the second case neither dropped
    // nor added anything.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from loan"), {}, kServer).toInt(), 1);
}

void TestPgEngine::markersInQuotedTextStayText()
{
    QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values (?)"), {QStringLiteral("A")}, kServer).ok);
    // The ? inside the quoted literal must stay a character of the text; only the ? outside it is
    // a parameter, so one bind is enough.
    const Recordset rs = Db::query(QStringLiteral("select 'what?' as q, \"member\" from loan where member = ?"),
                                   {QStringLiteral("A")}, kServer);
    QVERIFY2(!rs.failed(), qPrintable(rs.error()));
    QCOMPARE(rs.valueAt(0, 0).toString(), QStringLiteral("what?"));
    // The program's own markers work through the statement routines too.
    const BoundStatement b = BindMarkers(QStringLiteral("select count(*) from loan where member = '?'"),
                                         {QStringLiteral("A")});
    // Here the marker is the quoted '?' itself: BindMarkers turns it into a bound parameter, since
    // the count is 1 only if member is compared with A, the one row inserted above.
    QCOMPARE(Db::scalar(b.sql, b.binds, kServer).toInt(), 1);
}

void TestPgEngine::newIdsComeBackThroughReturning()
{
    const Recordset first = Db::query(QStringLiteral("insert into loan (member) values (?) returning id"),
                                      {QStringLiteral("A")}, kServer);
    const Recordset second = Db::query(QStringLiteral("insert into loan (member) values (?) returning id"),
                                       {QStringLiteral("B")}, kServer);
    QVERIFY(!first.failed() && !second.failed());
    // The identity hands out consecutive ids, and returning gives each back from the insert
    // itself.
    QCOMPARE(second.valueAt(0, 0).toLongLong(), first.valueAt(0, 0).toLongLong() + 1);
    QVector<qint64> keys;
    // queryKeys keeps the statement's order, here descending, so the second id comes first.
    QVERIFY(Db::queryKeys(QStringLiteral("select id from loan order by id desc"), {}, &keys, kServer));
    QCOMPARE(keys, (QVector<qint64>{second.valueAt(0, 0).toLongLong(), first.valueAt(0, 0).toLongLong()}));
}

// A long result comes row by row; a reader that stops early ends the read
// cleanly and the connection goes on.
void TestPgEngine::rowsStreamAndStopEarly()
{
    qint64 rows = 0, sum = 0;
    QString error;
    // The series limit is a bound parameter. The callback gets each row's n values and returns
    // true to go on, so a row with the wrong shape or text stops the read and leaves rows short of
    // 20000.
    QVERIFY2(Db::forEachRow(QStringLiteral("select g, 'row ' || g, g % 2 = 0 from generate_series(1, ?) g"),
                            {20000},
                            [&](const Db::Value *v, int n) {
                                if (n != 3 || v[0].type != Db::Value::Integer || v[1].type != Db::Value::Text)
                                    return false;
                                ++rows;
                                sum += v[0].integer;
                                return v[1].text() == QStringLiteral("row %1").arg(v[0].integer);
                            },
                            kServer, &error),
             qPrintable(error));
    QCOMPARE(rows, 20000);
    // The sum of 1 to 20000 is 20000 × 20001 / 2 = 200010000, which holds only if each value
    // arrived once.
    QCOMPARE(sum, qint64(20000) * 20001 / 2);

    rows = 0;
    // The callback returns false on the tenth row, yet forEachRow still reports success, so
    // stopping early is not an error. The scalar after it shows the connection still answers once
    // a million-row read is cut short.
    QVERIFY2(Db::forEachRow(QStringLiteral("select g from generate_series(1, 1000000) g"), {},
                            [&](const Db::Value *, int) { return ++rows < 10; }, kServer, &error),
             qPrintable(error));
    QCOMPARE(rows, 10);
    QCOMPARE(Db::scalar(QStringLiteral("select 41 + 1"), {}, kServer).toInt(), 42);
}

void TestPgEngine::transactionsCommitAndRollBack()
{
    {
        // commit ends this transaction, leaving the end of the scope nothing to undo.
        DbTransaction tx(kServer);
        QVERIFY(tx.isActive());
        QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values ('KEPT')"), {}, kServer).ok);
        QVERIFY(tx.commit());
    }
    {
        // Never committed: leaving the scope rolls this transaction back, so UNDONE must be absent
        // from the aggregate below, and the connection must still answer that query.
        DbTransaction tx(kServer);
        QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values ('UNDONE')"), {}, kServer).ok);
        // An error aborts the server's transaction; the rollback mends it.
        QVERIFY(!Db::exec(QStringLiteral("insert into nosuchtable values (1)"), {}, kServer).ok);
    }
    // string_agg over the single kept row gives KEPT; a surviving UNDONE would add ,UNDONE.
    QCOMPARE(Db::scalar(QStringLiteral("select string_agg(member, ',') from loan"), {}, kServer).toString(),
             QStringLiteral("KEPT"));
}

// Desks lock only the rows they change: a second desk's save of other rows
// goes on at once; one that needs a row another desk holds waits, showing
// it is busy, and is told once it has waited as long as a desk waits for a
// file's lock. The holder's save goes on unharmed.
void TestPgEngine::secondDeskWaitsForTheLockThenIsTold()
{
    // This row gets id 1, the one the holder locks below.
    QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values ('SHARED')"), {}, kServer).ok);
    const QString other = QStringLiteral("other-desk");
    QString error;
    QVERIFY2(Db::openServer(other, m_cluster->conninfo(), &error), qPrintable(error));
    // The wait limit is saved and lowered so that the blocked update gives up quickly; the limit
    // and the busy hook are put back after the block, before the other desk saves again.
    const int timeout = Db::busyTimeout();
    Db::setBusyTimeout(300);
    QList<bool> busy;
    // The hook records each busy change, so the list stays empty while nothing waits and reads
    // true then false around a wait.
    setDataBusyHook([&busy](bool b) { busy << b; });
    {
        DbTransaction holder(kServer);
        QVERIFY(holder.isActive());
        // This update locks row 1 until the holder commits.
        QVERIFY(Db::exec(QStringLiteral("update loan set member = 'HOLDER' where member = 'SHARED'"), {}, kServer).ok);
        DbTransaction late(other);
        QVERIFY(late.isActive());
        // Rows nobody holds: no wait at all.
        QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values ('LATE')"), {}, other).ok);
        // The insert touched no held row, so no busy signal was sent.
        QVERIFY(busy.isEmpty());
        // The row the holder has: a wait, then the reason.
        const DbResult r = Db::exec(QStringLiteral("update loan set member = 'LATE TOO' where id = 1"), {}, other);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.startsWith(QLatin1String("Another desk is saving the same rows just now")), qPrintable(r.error));
        // Busy was raised when the update began to wait and lowered once it gave up with the
        // message.
        QCOMPARE(busy, (QList<bool>{true, false}));
        // The holder commits after the other desk has failed, so its update is kept. The late
        // transaction is left uncommitted at the end of the scope, taking its LATE insert with it.
        QVERIFY(holder.commit());
    }
    setDataBusyHook({});
    Db::setBusyTimeout(timeout);
    // With the row given back, the other desk saves it at once; its earlier
    // save was undone whole.
    {
        // With the lock released, the update of row 1 goes through without waiting.
        DbTransaction late(other);
        QVERIFY(late.isActive());
        QVERIFY(Db::exec(QStringLiteral("update loan set member = member || ' SEEN' where id = 1"), {}, other).ok);
        QVERIFY(late.commit());
    }
    Db::close(other);
    // Only row 1 remains, carrying both desks' changes; neither LATE nor LATE TOO is there.
    QCOMPARE(Db::scalar(QStringLiteral("select string_agg(member, ',' order by id) from loan"), {}, kServer).toString(),
             QStringLiteral("HOLDER SEEN"));
}

void TestPgEngine::engineErrorIsNoEmptyResult()
{
    QString error;
    // A missing table must give a failed recordset with the engine's message, not an empty one.
    const Recordset rs = Db::query(QStringLiteral("select * from nosuchtable"), {}, kServer, &error);
    QVERIFY(rs.failed());
    QVERIFY2(error.contains(QLatin1String("nosuchtable")), qPrintable(error));
    bool ok = true;
    // Division by zero is an engine error, reported through ok rather than as a null result.
    Db::scalar(QStringLiteral("select 1/0"), {}, kServer, &ok, &error);
    QVERIFY(!ok);
    // forEachRow returns false when the error comes before any row. The statement after it checks
    // that exec reports failure for a text holding two statements.
    QVERIFY(!Db::forEachRow(QStringLiteral("select * from nosuchtable"), {}, [](const Db::Value *, int) { return true; },
                            kServer, &error));
    // Two statements at once are refused, not half run.
    QVERIFY(!Db::exec(QStringLiteral("insert into loan (member) values ('X'); delete from loan"), {}, kServer).ok);
}

void TestPgEngine::schemaVersionIsKept()
{
    QString error;
    // Writing version 7 and reading it back checks that the server keeps the number where
    // schemaVersion finds it.
    QVERIFY2(Db::setSchemaVersion(kServer, 7, &error), qPrintable(error));
    bool ok = false;
    QCOMPARE(Db::schemaVersion(kServer, &ok, &error), 7);
    QVERIFY(ok);
}

// main needs only the class declared above, so the slot definitions after it still belong to the
// test.
QTEST_GUILESS_MAIN(TestPgEngine)
void TestPgEngine::libraryBuiltOnTheServer_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("binds");
    QTest::addColumn<QVariant>("expected");
    // ARORA is stored in upper case, so this count is 1 only if equality ignores case.
    QTest::newRow("texts equal without case") << "select count(*) from libmember where name = ?"
                                              << QVariantList{"arora"} << QVariant(1);
    // agarwal (102) sorts before ARORA (101) only when case is ignored; in byte order the upper
    // case name would come first.
    QTest::newRow("texts ordered without case")
        << "select memberid from libmember order by name" << QVariantList{} << QVariant("102");
    // admin is stored in lower case, and ADMIN must find it.
    QTest::newRow("user names are unique without case")
        << "select count(*) from users where \"user\" = ?" << QVariantList{"ADMIN"} << QVariant(1);
    QTest::newRow("ucase") << "select ucase(name) from libmember where memberid = ?" << QVariantList{"101"}
                           << QVariant("ARORA");
    QTest::newRow("lcase") << "select lcase(name) from libmember where memberid = ?" << QVariantList{"101"}
                           << QVariant("arora");
    QTest::newRow("iif") << "select iif(deposit > 50, 'big', 'small') from libmember where memberid = ?"
                         << QVariantList{"101"} << QVariant("big");
    // val reads the leading digits, 12 from "12 books", and gives 0 when there are none.
    QTest::newRow("val of leading digits") << "select val(?)" << QVariantList{"12 books"} << QVariant(12.0);
    QTest::newRow("val of no number") << "select val(?)" << QVariantList{"none"} << QVariant(0.0);
    // cint rounds halves to the even integer, 2.5 to 2 and 3.5 to 4, and reads a text with blanks
    // around the number.
    QTest::newRow("cint, half to even down") << "select cint(2.5)" << QVariantList{} << QVariant(2);
    QTest::newRow("cint, half to even up") << "select cint(3.5)" << QVariantList{} << QVariant(4);
    QTest::newRow("cint of a text") << "select cint(?)" << QVariantList{" 7 "} << QVariant(7);
    QTest::newRow("status rows") << "select status from bookstatus where statusid = ?" << QVariantList{"o"}
                                 << QVariant("Outside Library");
    // authorid 7 is inserted explicitly and continueIds then moves the key on, so the next
    // generated id is 8.
    QTest::newRow("a given id, then the next one")
        << "insert into author (name) values ('PREMCHAND') returning authorid" << QVariantList{} << QVariant(8);
    // booktitle has no rows, so the count is 0 either way; the row checks that not can be applied
    // to the column, which needs a boolean.
    QTest::newRow("booleans") << "select count(*) from booktitle where not inenglish" << QVariantList{}
                              << QVariant(0);
}

// The library's tables, status rows and SQL functions are made on a server
// database as in a file, and behave as the statements expect there.
void TestPgEngine::libraryBuiltOnTheServer()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, binds);
    QFETCH(QVariant, expected);
    const QString lib = QStringLiteral("lib");
    QString why;
    // The counter gives each data row a new database of its own, so no row sees another's inserts
    // or ids.
    static int made = 0;
    const QString name = QStringLiteral("lib_%1").arg(++made);
    QVERIFY2(m_cluster->createDatabase(name, &why), qPrintable(why));
    QVERIFY2(Db::openServer(lib, m_cluster->conninfo(name), &why), qPrintable(why));
    // The guard closes the connection on every return, including one from a failed QVERIFY.
    const auto closeLib = qScopeGuard([&lib] { Db::close(lib); });
    QVERIFY2(Schema::build(lib, &why), qPrintable(why));
    QStringList missing;
    // After build, missingParts must list nothing and the schema version must be current.
    QVERIFY2(Schema::missingParts(lib, &missing, &why), qPrintable(why));
    QCOMPARE(missing, QStringList());
    QCOMPARE(Db::schemaVersion(lib), Schema::currentVersion());
    for (const char *fill : {"insert into libmember (memberid, name, deposit) values ('101', 'ARORA', 100)",
                             "insert into libmember (memberid, name, deposit) values ('102', 'agarwal', 0)",
                             "insert into users (\"user\", password, permission) values ('admin', 'x', 'ADMIN')",
                             "insert into author (authorid, name) values (7, 'GORKY')"}) {
        const DbResult r = Db::exec(QString::fromLatin1(fill), {}, lib);
        QVERIFY2(r.ok, qPrintable(r.error));
    }
    // continueIds runs after the explicit author id, as the id row expects.
    QVERIFY2(Schema::continueIds(lib, &why), qPrintable(why));
    // A second user of the same name in other letters' case is refused.
    QVERIFY(!Db::exec(QStringLiteral("insert into users (\"user\") values ('Admin')"), {}, lib).ok);
    bool ok = false;
    const QVariant got = Db::scalar(sql, binds, lib, &ok, &why);
    QVERIFY2(ok, qPrintable(why));
    // Expected doubles are compared as numbers; every other result is compared as text, so 1 and
    // "1" both match.
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(got.toDouble(), expected.toDouble());
    else
        QCOMPARE(got.toString(), expected.toString());
}

// A database made with a language's collation (what createdb gives on an
// Indian-locale machine) orders names as the file does: case set aside,
// punctuation and blanks kept.
void TestPgEngine::englishOrderAsOnTheFile()
{
    QString why;
    // The database gets an ICU en-IN collation as its default, the case whose order the file must
    // match.
    QVERIFY2(m_cluster->createDatabase(QStringLiteral("lib_en_in"), &why,
                                       QStringLiteral("template template0 locale_provider icu icu_locale 'en-IN'"
                                                      " locale 'C'")),
             qPrintable(why));
    // The same names go into an author table both on the server and in a file library, and the two
    // orders are compared.
    const QString server = QStringLiteral("lib-en-in"), file = QStringLiteral("lib-file");
    QTemporaryDir dir;
    QVERIFY(Schema::createTemplate(dir.filePath(QStringLiteral("order.mdb"))));
    QVERIFY(Db::open(file, dir.filePath(QStringLiteral("order.mdb"))));
    QVERIFY2(Db::openServer(server, m_cluster->conninfo(QStringLiteral("lib_en_in")), &why), qPrintable(why));
    const auto closeBoth = qScopeGuard([&] {
        Db::close(server);
        Db::close(file);
    });
    QVERIFY2(Schema::build(server, &why), qPrintable(why));
    // As a library of the version before kept its texts: in the database's
    // order. Opened by this version, it is mended.
    QVERIFY(Db::exec(QStringLiteral("alter table author alter column name type citext collate \"default\""), {}, server).ok);
    // The column is set back to the database's default collation and the version to 3. upgrade
    // must then bring the version to current, and the orders below show the column has the file's
    // order again.
    QVERIFY(Db::setSchemaVersion(server, 3, &why));
    QVERIFY2(Schema::upgrade(server, &why), qPrintable(why));
    QCOMPARE(Db::schemaVersion(server), Schema::currentVersion());
    // The names differ only by case, blank, apostrophe, hyphen or full stop, where a collation
    // that set punctuation aside would order them differently from the file.
    const QStringList names{"O'NEIL", "OBRIEN", "O BRIEN", "O-HARA", "oak", "Oberoi", "ZUTSHI", "a.k. ram", "AK RAM",
                            "ak-ram", "Akram"};
    QStringList orders[2];
    for (int e = 0; e < 2; ++e) {
        const QString on = e ? server : file;
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(Db::exec(QStringLiteral("insert into author (authorid, name) values (?, ?)"), {i + 1, names.at(i)}, on).ok);
        // authorid breaks ties between names that are equal without case, so each list has one
        // defined order.
        const Recordset rs = Db::query(QStringLiteral("select name from author order by name, authorid"), {}, on);
        QVERIFY(!rs.failed());
        for (int r = 0; r < rs.recordCount(); ++r)
            orders[e] << rs.valueAt(r, 0).toString();
        // Equal without regard to case, and only so.
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author where name = ?"), {"o brien"}, on).toInt(), 1);
        // Only O BRIEN equals "o brien"; OBRIEN does not, so blanks count. Below OB come the eight
        // names whose lower-case Latin-1 bytes sort under ob: O'NEIL, O BRIEN, O-HARA, oak and the
        // four ak spellings. OBRIEN, Oberoi and ZUTSHI do not, so punctuation and blanks weigh by
        // their byte values.
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author where name < ?"), {"OB"}, on).toInt(),
                 int(std::count_if(names.cbegin(), names.cend(),
                                   [](const QString &n) { return n.toLower().toLatin1() < QByteArray("ob"); })));
    }
    // orders[0] is the file's order and orders[1] the server's.
    QCOMPARE(orders[1], orders[0]);
}

// The server restarted while a desk was in the middle of a save: the save
// is told as lost, nothing of it is there, and the next action connects
// again by itself.
void TestPgEngine::serverRestartedUnderTheDesk()
{
    QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values ('BEFORE')"), {}, kServer).ok);
    // The transaction is begun by a plain statement, not a DbTransaction, so only the server knows
    // of it when the restart drops the connection.
    QVERIFY(Db::exec(QStringLiteral("begin"), {}, kServer).ok);
    QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values ('HALF')"), {}, kServer).ok);
    QString why;
    // The restart comes between two statements of the open transaction; HALF was sent but never
    // committed.
    QVERIFY2(m_cluster->restart(&why), qPrintable(why));
    // The rest of the save, and its commit, are refused as lost.
    const DbResult rest = Db::exec(QStringLiteral("insert into loan (member) values ('REST')"), {}, kServer);
    QVERIFY(!rest.ok);
    QVERIFY2(rest.error.contains(QLatin1String("nothing of this action was saved")), qPrintable(rest.error));
    const DbResult commit = Db::exec(QStringLiteral("commit"), {}, kServer);
    QVERIFY(!commit.ok);
    // Even the commit is refused, with a message asking for the action to be repeated, since the
    // rows before it went with the old connection.
    QVERIFY2(commit.error.contains(QLatin1String("Please repeat it")), qPrintable(commit.error));
    // The next action works on a new connection, with the library's settings.
    bool ok = false;
    // The next statement reconnects by itself: only BEFORE is there, because HALF was lost with
    // the connection.
    QCOMPARE(Db::scalar(QStringLiteral("select string_agg(member, ',' order by id) from loan"), {}, kServer, &ok, &why)
                 .toString(),
             QStringLiteral("BEFORE"));
    QVERIFY2(ok, qPrintable(why));
    // The new connection is given the same datestyle as the first.
    QCOMPARE(Db::scalar(QStringLiteral("select current_setting('datestyle')"), {}, kServer).toString(),
             QStringLiteral("ISO, DMY"));
    // Between two actions, a restart costs nothing but the reconnect.
    QVERIFY2(m_cluster->restart(&why), qPrintable(why));
    {
        // After a restart with no transaction open, this transaction begins, inserts and commits
        // on the new connection.
        DbTransaction tx(kServer);
        QVERIFY(tx.isActive());
        QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values ('AFTER')"), {}, kServer).ok);
        QVERIFY(tx.commit());
    }
    QCOMPARE(Db::scalar(QStringLiteral("select string_agg(member, ',' order by id) from loan"), {}, kServer).toString(),
             QStringLiteral("BEFORE,AFTER"));
}

// A user the library's tables were not granted to is told which table and
// what to do, not that the library is no library.
void TestPgEngine::userWithoutRightsIsToldWhichOnes()
{
    QString why;
    QVERIFY2(m_cluster->createLibrary(QStringLiteral("lib_rights"), &why), qPrintable(why));
    const QString owner = QStringLiteral("rights-owner"), clerk = QStringLiteral("rights-clerk");
    QVERIFY2(Db::openServer(owner, m_cluster->conninfo(QStringLiteral("lib_rights")), &why), qPrintable(why));
    const auto closeBoth = qScopeGuard([&] {
        Db::close(clerk);
        Db::close(owner);
    });
    // clerk may read every table but libmember; each statement's text is the failure message.
    for (const char *sql : {"create role clerk login", "grant select on all tables in schema public to clerk",
                            "revoke select on libmember from clerk"})
        QVERIFY2(Db::exec(QLatin1String(sql), {}, owner).ok, sql);
    // The clerk's conninfo is the owner's with the user swapped, which relies on it holding
    // user=postgres.
    QVERIFY2(Db::openServer(clerk, m_cluster->conninfo(QStringLiteral("lib_rights")).replace(
                                       QStringLiteral("user=postgres"), QStringLiteral("user=clerk")),
                            &why),
             qPrintable(why));
    QStringList names;
    // tableNames fails, and its message names the user, the table and who must grant it.
    QVERIFY(!Db::tableNames(clerk, &names, &why));
    QCOMPARE(why, QStringLiteral("user clerk may not read table libmember of this library; the library's owner must"
                                 " grant it on the server"));
    // Granted the table, the clerk is told of the functions next.
    QVERIFY(Db::exec(QStringLiteral("grant select on libmember to clerk"), {}, owner).ok);
    // With every table readable, use of the function schema is taken from public, so the failure
    // moves to the functions while the table list is still filled.
    QVERIFY(Db::exec(QStringLiteral("revoke usage on schema quillmere from public"), {}, owner).ok);
    names.clear();
    QVERIFY(!Db::tableNames(clerk, &names, &why));
    QVERIFY2(why.contains(QLatin1String("may not use the library's functions")), qPrintable(why));
    QVERIFY(names.contains(QStringLiteral("libmember")));
    QVERIFY(Db::exec(QStringLiteral("grant usage on schema quillmere to clerk"), {}, owner).ok);
    names.clear();
    // With both grants in place, tableNames succeeds.
    QVERIFY2(Db::tableNames(clerk, &names, &why), qPrintable(why));
}

// A report's statements may set the session's settings; none of it outlives
// the report, and the desk writes again afterwards.
void TestPgEngine::settingsOfAReportEndWithIt()
{
    {
        // The scope allows only reads of the named tables, here loan, on this connection until it
        // ends.
        const DbReadOnlyScope report(QStringList{QStringLiteral("loan")}, kServer);
        // set_config with false changes each setting for the whole session, not one transaction,
        // so only the end of the scope can undo it.
        QVERIFY(Db::exec(QStringLiteral("select set_config('search_path', 'pg_catalog', false),"
                                        " set_config('datestyle', 'SQL, MDY', false)"),
                         {}, kServer)
                    .ok);
        // Inside the scope, a write is refused.
        QVERIFY(!Db::exec(QStringLiteral("insert into loan (member) values ('IN A REPORT')"), {}, kServer).ok);
    }
    // After the scope, the datestyle is back to ISO, DMY and the search path again holds the
    // library's schema.
    QCOMPARE(Db::scalar(QStringLiteral("select current_setting('datestyle')"), {}, kServer).toString(),
             QStringLiteral("ISO, DMY"));
    QVERIFY(Db::scalar(QStringLiteral("select current_setting('search_path')"), {}, kServer).toString().contains(
        QLatin1String("quillmere")));
    // The desk writes again, and the bound date comes back unchanged.
    QVERIFY(Db::exec(QStringLiteral("insert into loan (member, due) values ('AFTER', ?)"), {QDate(2026, 3, 4)}, kServer).ok);
    QCOMPARE(Db::scalar(QStringLiteral("select due from loan where member = 'AFTER'"), {}, kServer).toDate(),
             QDate(2026, 3, 4));
}

void TestPgEngine::securedLibraryKeepsHashesFromReports_data()
{
    QTest::addColumn<QString>("sql");
    // Each row tries one way to reach the hash from inside a report. They are the column itself,
    // XML exports of a query or a table, the two library functions, and taking the desk role back
    // first. The last reads a server file.
    QTest::newRow("the column") << "select password from users";
    QTest::newRow("query_to_xml") << "select query_to_xml('select \"user\", password from users', true, false, '')::text";
    QTest::newRow("table_to_xml") << "select table_to_xml('users', true, false, '')::text";
    QTest::newRow("the login's function") << "select hash from quillmere.user_password('ADMIN')";
    QTest::newRow("the backup's function") << "select password from quillmere.users_for_copy()";
    QTest::newRow("back to the desk's rights first")
        << "select set_config('role', current_database() || '_desk', false),"
           " (select hash from quillmere.user_password('ADMIN'))";
    QTest::newRow("a server file") << "select pg_read_file('PG_VERSION')";
}

// A library given its roles: a desk user reads the hash only through the
// library's function, and a report's statements cannot reach it by any
// function; the desk's work and a backup go on as before.
void TestPgEngine::securedLibraryKeepsHashesFromReports()
{
    QFETCH(QString, sql);
    // The counter gives each data row its own library database.
    static int made = 0;
    const QString database = QStringLiteral("lib_secure_%1").arg(++made);
    QString why;
    QVERIFY2(m_cluster->createLibrary(database, &why), qPrintable(why));
    const QString owner = QStringLiteral("secure-owner"), clerk = QStringLiteral("secure-clerk");
    QVERIFY2(Db::openServer(owner, m_cluster->conninfo(database), &why), qPrintable(why));
    const auto closeBoth = qScopeGuard([&] {
        Db::close(clerk);
        Db::close(owner);
    });
    const QString hash = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
    QVERIFY(Db::exec(QStringLiteral("insert into users (\"user\", password, permission) values ('ADMIN', ?, 'ADMIN')"),
                     {hash}, owner)
                .ok);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('101', 'ARORA')"), {}, owner).ok);
    // Its result goes unchecked, since the role already exists from the second data row on.
    Db::exec(QStringLiteral("create role deskclerk login"), {}, owner); // made once for the whole cluster
    // secureLibrary sets up the library's roles for deskclerk, and the second call must succeed on
    // a library already secured.
    QVERIFY2(Db::secureLibrary(owner, {QStringLiteral("deskclerk")}, &why), qPrintable(why));
    // Given again, the roles are kept and nothing fails.
    QVERIFY2(Db::secureLibrary(owner, {QStringLiteral("deskclerk")}, &why), qPrintable(why));
    // The desk connects as deskclerk by swapping the user in the conninfo.
    QVERIFY2(Db::openServer(clerk, m_cluster->conninfo(database).replace(QStringLiteral("user=postgres"),
                                                                         QStringLiteral("user=deskclerk")),
                            &why),
             qPrintable(why));

    // The desk: opens the library, reads the hash for a login, works.
    QStringList tables;
    // The desk opens the library, and passwordHash finds the hash for admin although it was stored
    // as ADMIN; an unknown user is a successful call with found false.
    QVERIFY2(Db::tableNames(clerk, &tables, &why), qPrintable(why));
    QString read;
    bool found = false;
    QVERIFY2(Db::passwordHash(QStringLiteral("admin"), &read, &found, &why, clerk), qPrintable(why));
    QVERIFY(found);
    QCOMPARE(read, hash);
    QVERIFY2(Db::passwordHash(QStringLiteral("nobody"), &read, &found, &why, clerk), qPrintable(why));
    QVERIFY(!found);
    // The desk cannot select the password column directly, yet it may write it and may write other
    // tables.
    QVERIFY(!Db::exec(QStringLiteral("select password from users"), {}, clerk).ok);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('102', 'BAJAJ')"), {}, clerk).ok);
    QVERIFY(Db::exec(QStringLiteral("update users set password = ? where \"user\" = 'ADMIN'"), {hash}, clerk).ok);

    // A report: the report tables, and by no way the hash.
    QStringList reportTables = Schema::tableNames();
    // The report may read every library table except the two user tables.
    reportTables.removeAll(QStringLiteral("users"));
    reportTables.removeAll(QStringLiteral("userdtl"));
    {
        const DbReadOnlyScope report(reportTables, clerk);
        // Two members: 101 from the owner and 102 from the desk.
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember"), {}, clerk).toInt(), 2);
    }
    {
        const DbReadOnlyScope report(reportTables, clerk);
        bool ok = true;
        const QVariant got = Db::scalar(sql, {}, clerk, &ok, &why);
        // Every data row's statement must fail, and nothing it returns may hold the hash's prefix.
        QVERIFY2(!ok, qPrintable(got.toString()));
        QVERIFY(!got.toString().contains(QLatin1String("argon2")));
    }
    {
        // A statement may take the desk's rights back; the next still finds
        // the hash out of reach, the report being read-only throughout.
        const DbReadOnlyScope report(reportTables, clerk);
        // Setting the role succeeds, but the read-only scope still refuses the hash function with
        // a read-only error.
        QVERIFY(Db::exec(QStringLiteral("select set_config('role', current_database() || '_desk', false)"), {}, clerk).ok);
        bool ok = true;
        Db::scalar(QStringLiteral("select (quillmere.user_password('ADMIN')).hash"), {}, clerk, &ok, &why);
        QVERIFY(!ok);
        QVERIFY2(why.contains(QLatin1String("read-only")), qPrintable(why));
    }
    // After the report the desk is itself again.
    QVERIFY2(Db::passwordHash(QStringLiteral("ADMIN"), &read, &found, &why, clerk), qPrintable(why));
    // Outside the scope, passwordHash works again and finds the hash under ADMIN.
    QCOMPARE(read, hash);

    // A backup from the desk keeps every user with the hash.
    QTemporaryDir dir;
    const QString copy = QStringLiteral("secure-copy");
    // A new file library receives the copy from the desk connection, and the guard closes it on
    // every return.
    QVERIFY(Db::create(copy, dir.filePath(QStringLiteral("copy.mdb")), &why));
    const auto closeCopy = qScopeGuard([&copy] { Db::close(copy); });
    QVERIFY2(CopyLibrary(clerk, copy, {}, &why), qPrintable(why));
    // The copy's users table holds the same hash, although the desk cannot select that column
    // directly.
    QCOMPARE(Db::scalar(QStringLiteral("select password from users"), {}, copy).toString(), hash);
}

#include "tst_pgengine.moc"
