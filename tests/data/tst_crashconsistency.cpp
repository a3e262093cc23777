#include "data/database.h"
#include "data/recordset.h"
#include "support/testhome.h"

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
};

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
    for (int i = 1; i <= 6; ++i) {
        QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name, cardsissued, cardsavailable, deposit)"
                                        " values (?, ?, 4, 4, 400)"),
                         {QString::number(100 + i), QStringLiteral("MEMBER %1").arg(i)})
                    .ok);
    }
    const QString file = home.file(QStringLiteral("libmain.mdb"));
    Db::close(QLatin1String(Db::LibraryConnection));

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
        ::kill(pid_t(driver.processId()), SIGKILL);
        QVERIFY(driver.waitForFinished());
        QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
        actionsDone += int(driver.readAllStandardOutput().count("done "));

        QVERIFY(Db::open(kCheck, file));
        QCOMPARE(column(QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
        for (const auto &rule : kRules) {
            const QStringList broken = column(QString::fromLatin1(rule.second));
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("after kill %1: %2: %3")
                                                      .arg(kill)
                                                      .arg(QLatin1String(rule.first), broken.join(QLatin1Char(' ')))));
        }
        Db::close(kCheck);
    }
    // The kills did land among finished actions, not only during start-up.
    QVERIFY2(actionsDone >= kills, qPrintable(QString::number(actionsDone)));
    QVERIFY(Db::open(kCheck, file));
    const int work = Db::scalar(QStringLiteral("select (select count(*) from cardsissued) + (select count(*) from"
                                               " cardsreturned) + (select count(*) from book) + (select count(*) from"
                                               " libmember) - 6"), {}, kCheck).toInt();
    Db::close(kCheck);
    QVERIFY(work > 0);
}

QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "tst_crashconsistency.moc"
