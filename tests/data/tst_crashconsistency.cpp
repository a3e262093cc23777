#include "data/database.h"
#include "data/recordset.h"
#include "support/testhome.h"

#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <csignal>

// Desk work killed at random moments (as by a power cut or a killed
// process): the library file must stay whole and its counters must agree
// with its rows after every kill.

namespace {

const QString kCheck = QStringLiteral("crash-check");

QStringList column(const QString &sql)
{
    QStringList out;
    const Recordset rs = Db::query(sql, {}, kCheck);
    if (rs.failed())
        return {QStringLiteral("query failed: ") + rs.error() + QStringLiteral(" in ") + sql};
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.valueAt(r, 0).toString();
    return out;
}

// Each query lists the rows that break one rule.
const QList<QPair<const char *, const char *>> kRules{
    {"issued copy without exactly one open loan",
     "select b.accessionno from book b where b.statusid = 'O' and"
     " (select count(*) from bookissue i where i.accessionno = b.accessionno and i.returndt is null) <> 1"},
    {"open loan on a copy not issued",
     "select i.accessionno from bookissue i join book b on b.accessionno = i.accessionno"
     " where i.returndt is null and b.statusid <> 'O'"},
    {"cards available differ from issued - returned - lost - open loans",
     "select m.memberid from libmember m where m.cardsavailable <> m.cardsissued - m.cardsreturned - m.cardslost -"
     " (select count(*) from bookissue i where i.memberid = m.memberid and i.returndt is null)"},
    {"almirah counter behind its highest tag",
     "select a.almirahno from almirah a where a.lasttagno < (select coalesce(max(tagno), 0) from book b"
     " where b.almirahno = a.almirahno)"},
    {"book in an almirah without a counter",
     "select distinct b.almirahno from book b where b.almirahno is not null"
     " and not exists (select 1 from almirah a where a.almirahno = b.almirahno)"},
    {"loan of a missing copy or member",
     "select i.accessionno from bookissue i where not exists (select 1 from book b where b.accessionno = i.accessionno)"
     " or not exists (select 1 from libmember m where m.memberid = i.memberid)"},
    {"returned-card counter differs from the ledger",
     "select m.memberid from libmember m where m.cardsreturned <>"
     " (select coalesce(sum(r.cardsreturned), 0) from cardsreturned r where r.memberid = m.memberid)"
     " or m.refund <> (select coalesce(sum(r.refund), 0) from cardsreturned r where r.memberid = m.memberid)"},
    {"issued-card counter below the ledger",
     "select m.memberid from libmember m where m.cardsissued <"
     " (select coalesce(sum(c.cardsissued), 0) from cardsissued c where c.memberid = m.memberid)"},
    {"card ledger row of a missing member",
     "select c.memberid from cardsissued c where not exists (select 1 from libmember m where m.memberid = c.memberid)"
     " union all select r.memberid from cardsreturned r"
     " where not exists (select 1 from libmember m where m.memberid = r.memberid)"},
    {"lost copy without its lost entry, or a lost entry of a copy not lost",
     "select b.accessionno from book b where (b.statusid = 'L') <>"
     " exists (select 1 from booklost l where l.accessionno = b.accessionno)"},
    {"two copies on one tag of an almirah",
     "select almirahno || '/' || tagno from book where almirahno is not null and tagno is not null"
     " group by almirahno, tagno having count(*) > 1"},
};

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
// brought at registration from one check to the next.
void checkLibrary(const QString &file, const QString &when, QMap<QString, QString> *registered)
{
    QVERIFY(Db::open(kCheck, file));
    QCOMPARE(column(QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
    for (const auto &rule : kRules) {
        const QStringList broken = column(QString::fromLatin1(rule.second));
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("%1: %2: %3")
                                                  .arg(when, QLatin1String(rule.first), broken.join(QLatin1Char(' ')))));
    }
    const QMap<QString, QString> now = unledgered();
    Db::close(kCheck);
    for (auto it = registered->cbegin(); it != registered->cend(); ++it) {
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
    const bool ended = driver.waitForFinished(120000);
    if (output)
        *output = driver.readAllStandardOutput();
    return ended && driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0;
}

const QStringList kActions{"card-issue", "card-return", "card-lost", "member-save", "purchase-save",
                           "book-issue", "book-return", "book-move", "mark-lost"};

} // namespace

class TestCrashConsistency : public QObject
{
    Q_OBJECT

private slots:
    void killedDeskLeavesAWholeLibrary();
};

void TestCrashConsistency::killedDeskLeavesAWholeLibrary()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString file = home.file(QStringLiteral("libmain.mdb"));
    Db::close(QLatin1String(Db::LibraryConnection));
    QVERIFY(runDriver({QStringLiteral("--sample"), home.path()}));
    QMap<QString, QString> registered;
    checkLibrary(file, QStringLiteral("sample library"), &registered);
    if (QTest::currentTestFailed())
        return;

    // Left to finish, every desk action gets done at least once: the driver
    // works each window to the end, not into a refusal.
    QByteArray work;
    QVERIFY2(runDriver({home.path(), QStringLiteral("7"), QStringLiteral("60")}, &work), work.constData());
    QCOMPARE(work.count("done "), 60);
    for (const QString &action : kActions)
        QVERIFY2(work.contains(QStringLiteral("done %1 ok\n").arg(action).toLatin1()), qPrintable(action));
    checkLibrary(file, QStringLiteral("uninterrupted work"), &registered);
    if (QTest::currentTestFailed())
        return;

    QRandomGenerator rng(20261213);
    int actionsDone = 0;
    // The suite runs 30 kills; bench/crashrun.sh asks for a long run.
    const int kills = qEnvironmentVariableIntValue("QUILLMERE_CRASH_KILLS") > 0
                          ? qEnvironmentVariableIntValue("QUILLMERE_CRASH_KILLS")
                          : 30;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess driver;
        driver.start(QStringLiteral(QUILLMERE_CRASH_DRIVER), {home.path(), QString::number(rng.generate())});
        QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
        // Let it get into its work, then kill it wherever it is.
        QThread::msleep(150 + rng.bounded(350));
        // A driver that died by itself (a window it could not work) is no kill.
        QVERIFY2(driver.state() == QProcess::Running && !driver.waitForFinished(0),
                 driver.readAllStandardError().constData());
        ::kill(pid_t(driver.processId()), SIGKILL);
        QVERIFY(driver.waitForFinished());
        QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
        actionsDone += int(driver.readAllStandardOutput().count("done "));
        checkLibrary(file, QStringLiteral("after kill %1").arg(kill), &registered);
        if (QTest::currentTestFailed())
            return;
    }
    // The kills did land among finished actions, not only during start-up.
    QVERIFY2(actionsDone >= kills, qPrintable(QString::number(actionsDone)));
}

QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "tst_crashconsistency.moc"
