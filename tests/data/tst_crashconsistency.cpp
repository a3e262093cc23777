#include "data/backup.h"
#include "data/database.h"
#include "data/recordset.h"
#include "support/deskproof.h"
#include "support/libraryrules.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

// Desk work killed at random moments (as by a power cut or a killed
// process): the library file must stay whole, its counters must agree with
// its rows, and everything the desk was told was done must be in it after
// every kill.

namespace {

const QString kCheck = QStringLiteral("crash-check");


// Cards and deposit a member holds beyond the card ledger: what came with
// the registration. A card issue writes the counter and its ledger row
// together, so this never changes for a member once registered.
QMap<QString, QString> unledgered()
{
    QMap<QString, QString> out;
    const Recordset rs = Db::query(
        QStringLiteral("select m.memberid, m.cardsissued - (select coalesce(sum(c.cardsissued), 0) from cardsissued c"
                       " where c.memberid = m.memberid), m.deposit - (select coalesce(sum(c.deposit), 0) from"
                       " cardsissued c where c.memberid = m.memberid) from libmember m"),
        {}, kCheck);
    for (int r = 0; r < rs.recordCount(); ++r)
        out.insert(rs.valueAt(r, 0).toString(), rs.valueAt(r, 1).toString() + QLatin1Char('/') + rs.valueAt(r, 2).toString());
    if (rs.failed())
        out.insert(QStringLiteral("query failed"), rs.error());
    return out;
}

// The file is whole and every rule holds; *registered keeps what each member
// brought at registration from one check to the next (a deleted member
// drops out). After a restore the members are those of the copy: `restored`
// starts the record again.
void checkLibrary(const QString &file, const QString &when, QMap<QString, QString> *registered, bool restored = false)
{
    if (restored)
        registered->clear();
    QVERIFY(Db::open(kCheck, file));
    QCOMPARE(FirstColumn(kCheck, QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
    for (const auto &rule : kLibraryRules) {
        const QStringList broken = FirstColumn(kCheck, QString::fromLatin1(rule.second));
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("%1: %2: %3")
                                                  .arg(when, QLatin1String(rule.first), broken.join(QLatin1Char(' ')))));
    }
    const QMap<QString, QString> now = unledgered();
    Db::close(kCheck);
    for (auto it = registered->cbegin(); it != registered->cend(); ++it) {
        if (!now.contains(it.key()))
            continue;
        QVERIFY2(now.value(it.key()) == it.value(),
                 qPrintable(QStringLiteral("%1: member %2 holds cards/deposit %3 beyond the ledger, before %4")
                                .arg(when, it.key(), now.value(it.key()), it.value())));
    }
    *registered = now;
}

// Runs the driver to its end; false when it did not end well.
bool runDriver(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(QUILLMERE_CRASH_DRIVER), arguments);
    // Only a driver that hangs meets this guard; the work itself is counted.
    const bool ended = driver.waitForFinished(120000);
    if (output)
        *output = driver.readAllStandardOutput();
    return ended && driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0;
}

// Reads the driver's output until its `writes`-th "write" line; false when
// the driver ended first.
bool readUntilWrite(QProcess *driver, int writes, QList<QByteArray> *lines)
{
    int seen = 0;
    while (seen < writes) {
        if (!driver->canReadLine()) {
            // False once the driver has ended and said all it had.
            if (!driver->waitForReadyRead(-1) && !driver->canReadLine())
                return false;
            continue;
        }
        const QByteArray line = driver->readLine().trimmed();
        lines->append(line);
        if (line.startsWith("write "))
            ++seen;
    }
    return true;
}

// Work that takes a little time whatever the clock says, so the kill lands
// at another point of the write each time.
void spin(quint32 rounds)
{
    volatile quint32 sink = 0;
    for (quint32 i = 0; i < rounds; ++i)
        sink = sink + i;
}

// A restore puts back an older copy: what was done before it is gone by design.
bool restoreBegun(const QList<QByteArray> &lines)
{
    return lines.contains(QByteArrayLiteral("write restore"));
}

// Every action the driver said was done is in the file (those since the
// last restore began).
void checkProofs(const QString &file, const QList<QByteArray> &lines, const QString &when)
{
    QVERIFY(Db::open(kCheck, file));
    for (const QByteArray &line : lines.mid(lines.lastIndexOf(QByteArrayLiteral("write restore")) + 1)) {
        if (!line.startsWith("done ") || !line.contains('\t'))
            continue;
        const DeskProof proof = DeskProof::fromText(QString::fromUtf8(line.mid(line.indexOf('\t') + 1)));
        if (!proof.holds(kCheck)) {
            Db::close(kCheck);
            QFAIL(qPrintable(QStringLiteral("%1: told done but not in the file: %2").arg(when, QString::fromUtf8(line))));
        }
    }
    Db::close(kCheck);
}

// Copies taken by the driver open as libraries; a copy cut short by the
// kill never takes a copy's name.
void checkBackups(const QString &folder, const QString &when)
{
    const QStringList copies = QDir(folder).entryList({QStringLiteral("*.mdb")}, QDir::Files);
    for (const QString &name : copies) {
        QString error;
        QVERIFY2(IsLibraryDatabase(QDir(folder).filePath(name), &error), qPrintable(when + QStringLiteral(": ") + error));
        QVERIFY2(SideFiles(QDir(folder).filePath(name)).isEmpty(), qPrintable(when + QStringLiteral(": ") + name));
    }
}

// Every library the list names has its file, and the file is a library.
void checkRegistry(const QString &home, const QString &when)
{
    QVERIFY(Db::open(kCheck, QDir(home).filePath(QStringLiteral("libmain.mdb"))));
    const Recordset rs = Db::query(QStringLiteral("select serialno, companyname, databasepath from company"), {}, kCheck);
    Db::close(kCheck);
    QVERIFY2(!rs.failed(), qPrintable(rs.error()));
    QVERIFY(rs.recordCount() >= 1);
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString file = QDir(rs.valueAt(r, 2).toString()).filePath(QStringLiteral("Library%1.mdb").arg(rs.valueAt(r, 0).toInt()));
        QString error;
        QVERIFY2(IsLibraryDatabase(file, &error),
                 qPrintable(QStringLiteral("%1: library %2 is listed, but %3: %4")
                                .arg(when, rs.valueAt(r, 1).toString(), file, error)));
    }
}

// The library as a power cut would leave it at this moment: the file and
// then its write-ahead log, copied while the desk writes. Between two
// checkpoints a desk only appends to the log, so the file is still and the
// log copied after it holds every commit made before the copy began, and
// perhaps a commit cut short at its end, which the engine leaves out.
bool copyAsPowerCut(const QString &file, const QString &copy)
{
    for (const QString &old : {copy, copy + QStringLiteral("-wal"), copy + QStringLiteral("-shm")})
        QFile::remove(old);
    if (!QFile::copy(file, copy))
        return false;
    const QString log = file + QStringLiteral("-wal");
    return !QFileInfo::exists(log) || QFile::copy(log, copy + QStringLiteral("-wal"));
}

const QStringList kActions{"card-issue",    "card-return",   "card-lost",     "member-save",   "purchase-save",
                           "book-issue",    "book-return",   "book-move",     "mark-lost",     "author-add",
                           "backup",        "member-update", "member-delete", "booking",       "user-rights",
                           "library-detail", "publisher-add", "subject-add",  "add-library",   "restore"};

} // namespace

class TestCrashConsistency : public QObject
{
    Q_OBJECT

private slots:
    // Runs on the file alone.
    void initTestCase()
    {
        if (TestHome::onServer())
            QSKIP("a library file killed mid-write");
    }
    void killedDeskLeavesAWholeLibrary();
};

void TestCrashConsistency::killedDeskLeavesAWholeLibrary()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString file = home.file(QStringLiteral("Library1.mdb"));
    Db::close(QLatin1String(Db::LibraryConnection));
    QVERIFY(runDriver({QStringLiteral("--sample"), home.path()}));
    QMap<QString, QString> registered;
    checkLibrary(file, QStringLiteral("sample library"), &registered);
    if (QTest::currentTestFailed())
        return;

    // Left to finish, every desk action gets done at least once: the driver
    // works each window to the end, not into a refusal.
    QByteArray work;
    QVERIFY2(runDriver({home.path(), QStringLiteral("7"), QStringLiteral("each"), QStringLiteral("60")}, &work),
             work.constData());
    QCOMPARE(work.count("done "), 60);
    for (const QString &action : kActions)
        QVERIFY2(work.contains(QStringLiteral("done %1 ok").arg(action).toLatin1()), qPrintable(action));
    QList<QByteArray> workLines;
    for (const QByteArray &line : work.split('\n'))
        workLines << line.trimmed();
    checkLibrary(file, QStringLiteral("uninterrupted work"), &registered, restoreBegun(workLines));
    if (QTest::currentTestFailed())
        return;
    checkProofs(file, workLines, QStringLiteral("uninterrupted work"));
    checkRegistry(home.path(), QStringLiteral("uninterrupted work"));
    checkBackups(QDir(home.path()).filePath(QStringLiteral("backups")), QStringLiteral("uninterrupted work"));
    if (QTest::currentTestFailed())
        return;

    QRandomGenerator rng(20261213);
    // The suite runs 30 kills; bench/crashrun.sh asks for a long run.
    const int kills = qEnvironmentVariableIntValue("QUILLMERE_CRASH_KILLS") > 0
                          ? qEnvironmentVariableIntValue("QUILLMERE_CRASH_KILLS")
                          : 30;
    const QString backups = QDir(home.path()).filePath(QStringLiteral("backups"));
    const QString cutCopy = QDir(home.path()).filePath(QStringLiteral("power-cut.mdb"));
    int powerCuts = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const QString when = QStringLiteral("after kill %1").arg(kill);
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(QUILLMERE_CRASH_DRIVER), {home.path(), QString::number(rng.generate())});
        QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
        // Killed as it writes: after the first, second or third action has
        // started its write, a little way into it.
        const int writes = 1 + int(rng.bounded(3));
        QList<QByteArray> lines;
        // A driver that died by itself (a window it could not work) is no kill.
        QVERIFY2(readUntilWrite(&driver, writes, &lines), qPrintable(lines.join('\n')));
        spin(rng.bounded(400000u));
        // A backup writes the log into the file as it starts, so the file
        // is not still then: no power cut is taken during one.
        // A restore moves whole files: nor during one.
        const bool powerCut = !lines.constLast().endsWith(" backup") && !lines.constLast().endsWith(" restore");
        const QList<QByteArray> toldBeforeCut = lines;
        if (powerCut)
            QVERIFY(copyAsPowerCut(file, cutCopy));
        ::kill(pid_t(driver.processId()), SIGKILL);
        QVERIFY(driver.waitForFinished(-1));
        QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
        for (const QByteArray &line : driver.readAllStandardOutput().split('\n'))
            lines.append(line.trimmed());
        // Each write announced before the last belongs to an action that ended.
        QVERIFY2(lines.count() >= 2 * writes - 1, qPrintable(lines.join('\n')));
        if (powerCut) {
            QMap<QString, QString> before = registered;
            checkLibrary(cutCopy, when + QStringLiteral(", power cut"), &before, restoreBegun(toldBeforeCut));
            if (QTest::currentTestFailed())
                return;
            checkProofs(cutCopy, toldBeforeCut, when + QStringLiteral(", power cut"));
            ++powerCuts;
        }
        checkLibrary(file, when, &registered, restoreBegun(lines));
        if (QTest::currentTestFailed())
            return;
        checkProofs(file, lines, when);
        checkBackups(backups, when);
        checkRegistry(home.path(), when);
        if (QTest::currentTestFailed())
            return;
    }
    // The library runs with the write-ahead log, or the power cuts above
    // copied a file that holds everything and proved nothing of the log.
    QVERIFY(Db::open(kCheck, file));
    QCOMPARE(Db::journalMode(kCheck), QStringLiteral("wal"));
    Db::close(kCheck);
    QVERIFY(powerCuts > 0);
}

QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "tst_crashconsistency.moc"
