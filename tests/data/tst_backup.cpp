/*
 * Exercises the backup module on a live library file. BackupDatabase copies through an open
 * connection, IsLibraryDatabase judges a candidate file, MakeStandalone folds the write-ahead log
 * into the file, AutoBackup and RotateKept manage dated copies, and PrepareRestore readies a copy
 * for restore. Each test builds a fresh TestHome, writes through the default library connection,
 * and reads copies back on a separate connection through scalarOnFile. A Writer thread and a
 * second run of this same program act as another desk, so consistency and durability are checked
 * against writes from another handle or another process.
 */
#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/schema.h"
#include "support/testhome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// A second desk on the same file, writing through its own engine handle:
// each transaction adds one lost-book row and raises the almirah's counter,
// so a consistent copy always has counter == rows.
class Writer : public QThread
{
public:
    // Only stores the path; the engine handle is opened inside run so that it belongs to the
    // writing thread.
    explicit Writer(const QString &file) : m_file(file) {}
    // Read by the loop on every turn and set from the test thread, hence atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    // One release a commit, so the test waits for commits, not for time.
    QSemaphore committed;
    // Empty while all goes well, otherwise "open" or the engine's message; read by the test only
    // after wait() has returned.
    QString failure;

protected:
    void run() override
    {
        sqlite3 *h = nullptr;
        if (sqlite3_open(QFile::encodeName(m_file).constData(), &h) != SQLITE_OK) {
            failure = QStringLiteral("open");
            return;
        }
        // A ten-second busy timeout makes each begin immediate wait out a copy or another desk
        // instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(h, 10000);
        for (int i = 0; !stop; ++i) {
            // begin immediate takes the write lock before the insert, so the row and the counter
            // step commit as one: starting from 0, after n commits the file holds n rows and
            // counter n.
            const QByteArray sql = QStringLiteral("begin immediate;"
                                                  "insert into booklost (accessionno, lostdate) values (%1, '2026-01-01');"
                                                  "update almirah set lasttagno = lasttagno + 1 where almirahno = 'A';"
                                                  "commit;")
                                       .arg(i)
                                       .toUtf8();
            char *err = nullptr;
            if (sqlite3_exec(h, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                failure = QString::fromUtf8(err);
                sqlite3_free(err);
                // Rolls back in case the failing statement left the transaction open, so the close
                // below does not meet a pending write.
                sqlite3_exec(h, "rollback", nullptr, nullptr, nullptr);
                // A test blocked in acquire wakes, then finds failure set instead of hanging.
                committed.release(1000); // nobody waits on a writer that stopped
                break;
            }
            ++commits;
            committed.release();
            // Others get the file between two commits.
            QThread::yieldCurrentThread();
        }
        // Reached on both a normal stop and a failure.
        sqlite3_close(h);
    }

private:
    QString m_file;
};

// The copy is opened under its own connection name, so its contents, not the library's, are read;
// an open that fails gives an invalid QVariant, which toInt turns into 0.
QVariant scalarOnFile(const QString &file, const QString &sql)
{
    const QString conn = QStringLiteral("check-copy");
    if (!Db::open(conn, file))
        return {};
    const QVariant v = Db::scalar(sql, {}, conn);
    Db::close(conn);
    return v;
}

// Database folder from globals(), given a trailing separator, followed by the file name.
QString libraryFile(const TestHome &home)
{
    return withTrailingSeparator(globals().DbFolder) + globals().DbFileName;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    // Runs on the file alone.
    void initTestCase()
    {
        // Skips the whole class when the home is on a server.
        if (TestHome::onServer())
            QSKIP("copies of library files");
    }
    void copyIsConsistentWhileAnotherDeskWrites();
    void copyLeavesOutUncommittedWork();
    void copyHoldsWhatIsStillInTheLog();
    void standaloneOnlyWhenNoDeskHasItOpen();
    void libraryCheck_data();
    void libraryCheck();
    void rotationKeepsSeven();
    void unchangedLibraryIsNotCopiedAgain();
    void failedCopyLeavesNothingBehind();
    void commitsReachTheDiskBeforeTheyReturn();
    void staleLogBesideARestoreIsNotReadIn();
    void copyOverAnEarlierOneReplacesIt();
    void olderCopyIsALibrary();
    void keptCopiesAreRotated();
};

// Six copies are taken while the writer keeps committing; each must show counter equal to row
// count, and the counter may never go back between copies.
void TestBackup::copyIsConsistentWhileAnotherDeskWrites()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(Db::exec(QStringLiteral("insert into almirah (almirahno, lasttagno) values ('A', 0)")).ok);
    Writer writer(libraryFile(home));
    writer.start();
    // Waits for six commits, so the copies begin while writing is well under way rather than
    // before it.
    writer.committed.acquire(6);
    int previous = -1;
    for (int i = 0; i < 6; ++i) {
        const QString copy = home.file(QStringLiteral("copy%1.mdb").arg(i));
        QString error;
        QVERIFY2(BackupDatabase(QLatin1String(Db::LibraryConnection), copy, &error), qPrintable(error));
        QVERIFY2(IsLibraryDatabase(copy, &error), qPrintable(error));
        const int counter = scalarOnFile(copy, QStringLiteral("select lasttagno from almirah where almirahno='A'")).toInt();
        const int rows = scalarOnFile(copy, QStringLiteral("select count(*) from booklost")).toInt();
        QCOMPARE(counter, rows);
        QVERIFY(counter >= previous);
        previous = counter;
    }
    writer.stop = true;
    writer.wait();
    QVERIFY2(writer.failure.isEmpty(), qPrintable(writer.failure));
    // Proves the writer had committed at least once before the copies, so the equality above was
    // tested on real rows.
    QVERIFY(previous > 0);
}

void TestBackup::copyLeavesOutUncommittedWork()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(Db::exec(QStringLiteral("insert into almirah (almirahno, lasttagno) values ('A', 5)")).ok);
    const QString other = QStringLiteral("other-desk");
    QVERIFY(Db::open(other, libraryFile(home)));
    {
        // The other desk's transaction stays open across the backup: the copy must show 5 and no
        // booklost rows, and only a copy taken after the commit shows 99.
        DbTransaction tx(other);
        QVERIFY(tx.isActive());
        QVERIFY(Db::exec(QStringLiteral("update almirah set lasttagno = 99 where almirahno = 'A'"), {}, other).ok);
        QVERIFY(Db::exec(QStringLiteral("insert into booklost (accessionno) values (1)"), {}, other).ok);
        QString error;
        const QString copy = home.file(QStringLiteral("mid-write.mdb"));
        QVERIFY2(BackupDatabase(QLatin1String(Db::LibraryConnection), copy, &error), qPrintable(error));
        QCOMPARE(scalarOnFile(copy, QStringLiteral("select lasttagno from almirah")).toInt(), 5);
        QCOMPARE(scalarOnFile(copy, QStringLiteral("select count(*) from booklost")).toInt(), 0);
        QVERIFY(tx.commit());
    }
    Db::close(other);
    const QString after = home.file(QStringLiteral("after.mdb"));
    QVERIFY(BackupDatabase(QLatin1String(Db::LibraryConnection), after));
    QCOMPARE(scalarOnFile(after, QStringLiteral("select lasttagno from almirah")).toInt(), 99);
}

void TestBackup::copyHoldsWhatIsStillInTheLog()
{
    TestHome home;
    QVERIFY(home.isValid());
    // A reader keeps the log from being written into the file.
    const QString other = QStringLiteral("other-desk");
    QVERIFY(Db::open(other, libraryFile(home)));
    QVERIFY(Db::exec(QStringLiteral("insert into booklost (accessionno) values (1)")).ok);
    // begin followed by the read below fixes the other desk's snapshot.
    QVERIFY(Db::exec(QStringLiteral("begin"), {}, other).ok);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from booklost"), {}, other).toInt(), 1);
    QVERIFY(Db::exec(QStringLiteral("insert into booklost (accessionno) values (2)")).ok);
    // A non-empty log proves the second row had not yet reached the main file when the copy was
    // taken.
    QVERIFY(QFileInfo(libraryFile(home) + QStringLiteral("-wal")).size() > 0);
    const QString copy = home.file(QStringLiteral("copy.mdb"));
    QString error;
    QVERIFY2(BackupDatabase(QLatin1String(Db::LibraryConnection), copy, &error), qPrintable(error));
    Db::exec(QStringLiteral("rollback"), {}, other);
    Db::close(other);
    // One file, whole, wherever it is taken: no log beside it.
    QCOMPARE(SideFiles(copy), QStringList());
    // Copying to a new name with nothing beside it proves the copy needs no log: it still counts 2
    // rows.
    QVERIFY(QFile::copy(copy, home.file(QStringLiteral("moved.mdb"))));
    QCOMPARE(scalarOnFile(home.file(QStringLiteral("moved.mdb")), QStringLiteral("select count(*) from booklost")).toInt(),
             2);
}

void TestBackup::standaloneOnlyWhenNoDeskHasItOpen()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString file = libraryFile(home);
    QVERIFY(Db::exec(QStringLiteral("insert into booklost (accessionno) values (1)")).ok);
    QString error;
    // The busy timeout drops to 50 ms so the refusal comes quickly, and is put back before the
    // checks so later steps keep the normal wait.
    const int timeout = Db::busyTimeout();
    Db::setBusyTimeout(50);
    QVERIFY(!MakeStandalone(file, &error));
    Db::setBusyTimeout(timeout);
    QVERIFY2(error.contains(QStringLiteral("open at another desk")), qPrintable(error));
    // The refused attempt leaves the library's data as it was.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from booklost")).toInt(), 1);
    Db::close(QLatin1String(Db::LibraryConnection));
    // With the library connection closed, the same call succeeds and leaves no side files.
    QVERIFY2(MakeStandalone(file, &error), qPrintable(error));
    QCOMPARE(SideFiles(file), QStringList());
    // The file alone holds everything, and opens in the log mode again.
    QCOMPARE(scalarOnFile(file, QStringLiteral("select count(*) from booklost")).toInt(), 1);
    // Reopening returns the file to wal mode, so the standalone form does not stick.
    QVERIFY(OpenLibraryDatabase());
    QCOMPARE(Db::journalMode(), QStringLiteral("wal"));
}

// An empty reason, as for "damaged", matches any message, because contains("") is true; only a
// non-empty error is required.
void TestBackup::libraryCheck_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("library") << "library" << true << "";
    QTest::newRow("text file") << "text" << false << "not a library database";
    QTest::newRow("empty file") << "empty" << false << "has no";
    QTest::newRow("other database") << "other" << false << "has no";
    QTest::newRow("table missing") << "nousers" << false << "has no users table";
    QTest::newRow("damaged") << "damaged" << false << "";
    QTest::newRow("missing") << "missing" << false << "does not exist";
}

void TestBackup::libraryCheck()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);
    TestHome home;
    QVERIFY(home.isValid());
    const QString file = home.file(QStringLiteral("candidate.mdb"));
    // Those three kinds start from a real backup of a library holding one lost-book row.
    if (kind == QLatin1String("library") || kind == QLatin1String("nousers") || kind == QLatin1String("damaged")) {
        QVERIFY(Db::exec(QStringLiteral("insert into booklost (accessionno) values (1)")).ok);
        QVERIFY(BackupDatabase(QLatin1String(Db::LibraryConnection), file));
        if (kind == QLatin1String("nousers")) {
            QVERIFY(Db::open(QStringLiteral("x"), file));
            QVERIFY(Db::exec(QStringLiteral("drop table users"), {}, QStringLiteral("x")).ok);
            Db::close(QStringLiteral("x"));
        }
        if (kind == QLatin1String("damaged")) {
            // Scribble over the pages after the first: the header stays valid.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // At least three 4096-byte pages are required, so overwriting from offset 4096 onward
            // damages content while the first page survives.
            QVERIFY(f.size() > 8192);
            f.seek(4096);
            f.write(QByteArray(int(f.size() - 4096), '\x5a'));
        }
    } else if (kind == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 5000 bytes of plain text.
        f.write(QByteArray(5000, 'x'));
    } else if (kind == QLatin1String("empty")) {
        // Opened and closed at once, the file has zero bytes.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("other")) {
        // A valid database with only a notes table and none of the library's.
        QVERIFY(Db::create(QStringLiteral("x"), file));
        QVERIFY(Db::exec(QStringLiteral("create table notes (a text)"), {}, QStringLiteral("x")).ok);
        Db::close(QStringLiteral("x"));
    }
    QString error;
    QCOMPARE(IsLibraryDatabase(file, &error), accepted);
    if (!accepted) {
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
}

// The neighbour's name is the library's base name followed by 0, so a match on the prefix alone
// would take it for one of this library's copies.
void TestBackup::rotationKeepsSeven()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString folder = BackupFolder(home.path());
    const QString source = libraryFile(home);
    // A copy of a neighbour library must survive the rotation.
    QVERIFY(QDir().mkpath(folder));
    QFile neighbour(QDir(folder).filePath(QFileInfo(source).completeBaseName() + QStringLiteral("0-20200101-000000-000.mdb")));
    QVERIFY(neighbour.open(QIODevice::WriteOnly));
    neighbour.close();
    QStringList written;
    for (int i = 0; i < 10; ++i) {
        QVERIFY(Db::exec(QStringLiteral("insert into booklost (accessionno) values (?)"), {i}).ok);
        QString error;
        // Each call follows a change, so a new copy is written every time, and at most seven are
        // kept.
        QCOMPARE(AutoBackup(QLatin1String(Db::LibraryConnection), source, folder, 7, &error), AutoBackupResult::Written);
        // BackupsOf lists newest first; prepending keeps written in the same order.
        written.prepend(BackupsOf(source, folder).first());
    }
    const QStringList kept = BackupsOf(source, folder);
    QCOMPARE(kept, written.mid(0, 7));
    for (const QString &old : written.mid(7))
        QVERIFY(!QFileInfo::exists(old));
    QVERIFY(neighbour.exists());
    // The newest copy holds the last change.
    QCOMPARE(scalarOnFile(kept.first(), QStringLiteral("select count(*) from booklost")).toInt(), 10);
    // Copy i is taken after insert i, so the seven kept hold 10 rows down to 4.
    QCOMPARE(scalarOnFile(kept.last(), QStringLiteral("select count(*) from booklost")).toInt(), 4);
}

void TestBackup::unchangedLibraryIsNotCopiedAgain()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString folder = BackupFolder(home.path());
    const QString source = libraryFile(home);
    QVERIFY(Db::exec(QStringLiteral("insert into booklost (accessionno) values (1)")).ok);
    // The library was last changed a while ago.
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The file is set an hour back, so the first copy is newer than it and the second call
        // finds nothing to do.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QCOMPARE(AutoBackup(QLatin1String(Db::LibraryConnection), source, folder), AutoBackupResult::Written);
    QCOMPARE(AutoBackup(QLatin1String(Db::LibraryConnection), source, folder), AutoBackupResult::Unchanged);
    QCOMPARE(BackupsOf(source, folder).size(), 1);
    QVERIFY(Db::exec(QStringLiteral("insert into booklost (accessionno) values (2)")).ok);
    {
        // A change after the copy, on a clock that ticks coarsely.
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Five seconds ahead places the change after the first copy even if stored times are
        // coarse, so a second copy is written.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    QCOMPARE(AutoBackup(QLatin1String(Db::LibraryConnection), source, folder), AutoBackupResult::Written);
    QCOMPARE(BackupsOf(source, folder).size(), 2);
}

void TestBackup::failedCopyLeavesNothingBehind()
{
    TestHome home;
    QVERIFY(home.isValid());
    // The destination folder cannot be made: a file sits where it would go.
    QFile blocker(home.file(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // A file stands where the folder would be, so the copy fails and must say why.
    QVERIFY(!BackupDatabase(QLatin1String(Db::LibraryConnection), home.file(QStringLiteral("blocked/copy.mdb")), &error));
    QVERIFY(!error.isEmpty());
    Db::close(QLatin1String(Db::LibraryConnection));
    QVERIFY(!BackupDatabase(QLatin1String(Db::LibraryConnection), home.file(QStringLiteral("copy.mdb")), &error));
    // With the connection closed, the error is this exact text.
    QCOMPARE(error, QStringLiteral("The database is not open"));
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("copy.mdb"))));
    // Neither the target nor a name with .part added remains after either failure.
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("copy.mdb.part"))));
}

void TestBackup::commitsReachTheDiskBeforeTheyReturn()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Every connection the program opens: the shared one and a second desk's.
    QVERIFY(Db::open(QStringLiteral("second"), libraryFile(home)));
    // The default library connection and one opened later must carry the same settings.
    for (const QString &conn : {QString::fromLatin1(Db::LibraryConnection), QStringLiteral("second")}) {
        QCOMPARE(Db::scalar(QStringLiteral("pragma synchronous"), {}, conn).toInt(), 2); // FULL
        QCOMPARE(Db::journalMode(conn), QStringLiteral("wal"));
    }
    Db::close(QStringLiteral("second"));
    Db::close(QLatin1String(Db::LibraryConnection));

    // The settings are only the means: a desk killed the moment its commit
    // returned has its row in the file.
    QProcess desk;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMERE_COMMIT_FILE"), libraryFile(home));
    desk.setProcessEnvironment(env);
    desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same binary again; main sees QUILLMERE_COMMIT_FILE set and runs commitAndWait
    // instead of the tests.
    desk.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(desk.waitForStarted());
    while (!desk.canReadLine())
        QVERIFY2(desk.waitForReadyRead(-1), "the desk ended before its commit");
    QCOMPARE(desk.readLine().trimmed(), QByteArray("committed"));
    ::kill(pid_t(desk.processId()), SIGKILL);
    QVERIFY(desk.waitForFinished(-1));
    // CrashExit confirms that the child was killed and did not end by itself.
    QCOMPARE(desk.exitStatus(), QProcess::CrashExit);
    QCOMPARE(scalarOnFile(libraryFile(home), QStringLiteral("select count(*) from booklost where accessionno = 77")).toInt(),
             1);
}

namespace {

// A desk that commits one row, says so and then waits to be killed.
int commitAndWait()
{
    // Exit codes 2 and 3 tell a failed open from a failed write; the parent sees either only as
    // "committed" never arriving.
    if (!Db::open(QLatin1String(Db::LibraryConnection), qEnvironmentVariable("QUILLMERE_COMMIT_FILE")))
        return 2;
    DbTransaction tx;
    if (!Db::exec(QStringLiteral("insert into booklost (accessionno) values (77)")).ok || !tx.commit())
        return 3;
    // Flushed so the parent reads the line while this process is still alive.
    std::printf("committed\n");
    std::fflush(stdout);
    char line[8];
    // Blocks on stdin, which the parent never writes, so the process stays alive until killed; 0
    // or 4 come only if stdin closes.
    return std::fgets(line, sizeof line, stdin) ? 0 : 4;
}

} // namespace

// A log left beside an earlier restore's copy (another library's, here)
// is never read into the copy being restored.
void TestBackup::staleLogBesideARestoreIsNotReadIn()
{
    // The copy holds 5 members; the other library's 60 members sit in its log, which is placed
    // where the restore will work, and PrepareRestore must keep exactly 5 and pass the integrity
    // check.
    TestHome home;
    QVERIFY(home.isValid());
    for (int i = 1; i <= 5; ++i)
        QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values (?, 'M')"), {QString::number(i)}).ok);
    const QString copy = home.file(QStringLiteral("copy.mdb"));
    QString error;
    QVERIFY2(BackupDatabase(QLatin1String(Db::LibraryConnection), copy, &error), qPrintable(error));
    // Another library with work still in its log; the log is left where a
    // restore prepares its copy.
    const QString other = home.file(QStringLiteral("other.mdb"));
    QVERIFY(Schema::createTemplate(other));
    QVERIFY(Db::open(QStringLiteral("other"), other));
    for (int i = 100; i < 160; ++i)
        QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values (?, 'OTHER')"), {QString::number(i)},
                         QStringLiteral("other"))
                    .ok);
    const QString library = libraryFile(home);
    // Copied while the other connection is still open, so the log still holds the 60 rows.
    QVERIFY(QFile::copy(other + QStringLiteral("-wal"), RestoringPath(library) + QStringLiteral("-wal")));
    Db::close(QStringLiteral("other"));

    QVERIFY2(PrepareRestore(copy, library, &error), qPrintable(error));
    QCOMPARE(scalarOnFile(RestoringPath(library), QStringLiteral("select count(*) from libmember")).toInt(), 5);
    QCOMPARE(scalarOnFile(RestoringPath(library), QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
}

// Back Up over a copy of the same name replaces it in one step, leaving no
// part behind.
void TestBackup::copyOverAnEarlierOneReplacesIt()
{
    // A second backup onto the same name must carry the new member and leave only copy.mdb.
    TestHome home;
    QVERIFY(home.isValid());
    const QString copy = home.file(QStringLiteral("copy.mdb"));
    QString error;
    QVERIFY2(BackupDatabase(QLatin1String(Db::LibraryConnection), copy, &error), qPrintable(error));
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('NEW', 'M')")).ok);
    QVERIFY2(BackupDatabase(QLatin1String(Db::LibraryConnection), copy, &error), qPrintable(error));
    QCOMPARE(scalarOnFile(copy, QStringLiteral("select count(*) from libmember where memberid = 'NEW'")).toInt(), 1);
    QCOMPARE(QDir(home.path()).entryList({QStringLiteral("copy.mdb*")}, QDir::Files), QStringList{"copy.mdb"});
}

// A copy made by an older version, without the tables added since, is a
// library: opened, it is brought up to this version.
void TestBackup::olderCopyIsALibrary()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString older = dir.filePath(QStringLiteral("version2.mdb"));
    QVERIFY(Schema::createTemplate(older));
    QVERIFY(Db::open(QStringLiteral("older"), older));
    // Drops every table that is newer than version 2, giving the shape of an older file.
    for (const QString &t : Schema::laterTableNames())
        QVERIFY(Db::exec(QStringLiteral("drop table %1").arg(t), {}, QStringLiteral("older")).ok);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('101', 'ARORA')"), {},
                     QStringLiteral("older"))
                .ok);
    QVERIFY(Db::setSchemaVersion(QStringLiteral("older"), 2));
    Db::close(QStringLiteral("older"));
    // Folds the log into the file so the check below sees the file alone.
    QVERIFY(MakeStandalone(older));
    QString error;
    LibraryFileInfo info;
    QVERIFY2(IsLibraryDatabase(older, &error, &info), qPrintable(error));
    QCOMPARE(info.version, 2);
    QVERIFY2(Db::open(QStringLiteral("older"), older, &error), qPrintable(error));
    // Opening brings the file up to the current version and recreates receiptcounter with one row.
    QCOMPARE(Db::schemaVersion(QStringLiteral("older")), Schema::currentVersion());
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from receiptcounter"), {}, QStringLiteral("older")).toInt(), 1);
    Db::close(QStringLiteral("older"));
    // A copy of this version without one of them is no whole library.
    const QString broken = dir.filePath(QStringLiteral("broken.mdb"));
    QVERIFY(Schema::createTemplate(broken));
    QVERIFY(Db::open(QStringLiteral("broken"), broken));
    // At the current version a missing table is damage, not age, and the error must name it.
    QVERIFY(Db::exec(QStringLiteral("drop table receipt"), {}, QStringLiteral("broken")).ok);
    Db::close(QStringLiteral("broken"));
    QVERIFY(MakeStandalone(broken));
    QVERIFY(!IsLibraryDatabase(broken, &error));
    QVERIFY2(error.contains(QLatin1String("receipt")), qPrintable(error));
}

// Copies kept beside a library are rotated: the newest stay, others' names
// are not touched.
void TestBackup::keptCopiesAreRotated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString library = dir.filePath(QStringLiteral("Library1.mdb"));
    QStringList names;
    for (int day = 1; day <= 9; ++day)
        names << QStringLiteral("Library1-before-restore-202612%1-101500.mdb").arg(day, 2, 10, QLatin1Char('0'));
    names << QStringLiteral("Library10-before-restore-20261201-101500.mdb") << QStringLiteral("Library1.mdb")
          << QStringLiteral("Library1-kept-20261201-101500.mdb");
    for (const QString &n : names) {
        QFile f(dir.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // With nine copies and seven to keep, the two oldest go; the file with the longer base name,
    // the library itself and the other tag must be left.
    RotateKept(library, QStringLiteral("before-restore"), 7);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QVERIFY(!left.contains(QStringLiteral("Library1-before-restore-20261201-101500.mdb")));
    QVERIFY(!left.contains(QStringLiteral("Library1-before-restore-20261202-101500.mdb")));
    for (int day = 3; day <= 9; ++day)
        QVERIFY(left.contains(QStringLiteral("Library1-before-restore-202612%1-101500.mdb").arg(day, 2, 10, QLatin1Char('0'))));
    for (const char *other : {"Library10-before-restore-20261201-101500.mdb", "Library1.mdb",
                              "Library1-kept-20261201-101500.mdb"})
        QVERIFY2(left.contains(QLatin1String(other)), other);
}

// Written out rather than with QTEST_GUILESS_MAIN, so the same binary can also act as the
// committing desk.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("QUILLMERE_COMMIT_FILE"))
        return commitAndWait();
    TestBackup t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_backup.moc"
