#include "data/database.h"
#include "data/librarycopy.h"
#include "data/recordset.h"
#include "support/deskproof.h"
#include "support/libraryrules.h"
#include "support/pgcluster.h"
#include "support/testhome.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <memory>
#include <vector>

// Twenty desks work one library on a server at once, each through the
// program's own windows: issuing, returning, giving cards, buying books,
// moving copies, at random and into each other. Afterwards the rows agree
// with each other as after any desk work, and everything a desk was told
// was done is in the library.

namespace {

constexpr int kDesks = 20;
constexpr int kActionsEach = 12;

// The benchmark (bench/desks-on-server.sh) asks for more actions and for the
// desks' write times; the test itself counts and proves, it never times.
int desks()
{
    return qEnvironmentVariableIsSet("QUILLMERE_DESKS") ? qEnvironmentVariableIntValue("QUILLMERE_DESKS") : kDesks;
}
int actionsEach()
{
    return qEnvironmentVariableIsSet("QUILLMERE_DESK_ACTIONS") ? qEnvironmentVariableIntValue("QUILLMERE_DESK_ACTIONS")
                                                               : kActionsEach;
}
const QString kCheck = QStringLiteral("desks-check");

} // namespace

class TestSeveralDesks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString skip = PgCluster::skipReason(); !skip.isEmpty())
            QSKIP(qPrintable(skip));
    }
    void twentyDesksOnOneServerLibrary();
};

void TestSeveralDesks::twentyDesksOnOneServerLibrary()
{
    PgCluster cluster;
    QString why;
    QVERIFY2(cluster.start(&why), qPrintable(why));
    TestHome home;
    QVERIFY(home.isValid());
    Db::close(QLatin1String(Db::LibraryConnection));

    // A small library with members, copies and loans, moved to the server.
    {
        QProcess sample;
        sample.setProcessChannelMode(QProcess::ForwardedChannels);
        sample.start(QStringLiteral(QUILLMERE_CRASH_DRIVER), {QStringLiteral("--sample"), home.path()});
        QVERIFY(sample.waitForFinished(120000));
        QCOMPARE(sample.exitCode(), 0);
    }
    QVERIFY2(cluster.createDatabase(QStringLiteral("desks"), &why), qPrintable(why));
    QVERIFY(Db::open(QStringLiteral("file"), home.file(QStringLiteral("Library1.mdb"))));
    QVERIFY2(Db::openServer(kCheck, cluster.conninfo(QStringLiteral("desks")), &why), qPrintable(why));
    QVERIFY2(CopyLibrary(QStringLiteral("file"), kCheck, {}, &why), qPrintable(why));
    Db::close(QStringLiteral("file"));
    const qint64 loansBefore = Db::scalar(QStringLiteral("select count(*) from bookissue"), {}, kCheck).toLongLong();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CRASHDRIVER_SERVER"), cluster.address(QStringLiteral("desks")));
    // A desk deletes only members it has not worked with itself, so another
    // desk's work could go with them, and a phone number one desk sets
    // another may set again; backups, restores and new libraries are about
    // files.
    environment.insert(QStringLiteral("CRASHDRIVER_WITHOUT"),
                       QStringLiteral("member-delete,member-update,backup,restore,add-library"));
    if (qEnvironmentVariableIsSet("QUILLMERE_DESK_TIMES"))
        environment.insert(QStringLiteral("CRASHDRIVER_TIMES"), QStringLiteral("1"));
    std::vector<std::unique_ptr<QProcess>> deskProcesses;
    for (int d = 0; d < desks(); ++d) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(QUILLMERE_CRASH_DRIVER),
                 {home.path(), QString::number(4000 + d), QString::number(actionsEach())});
        QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
        deskProcesses.push_back(std::move(p));
    }
    QList<QByteArray> done;
    QMap<QByteArray, QList<double>> times; // "action ok|refused": write times, ms
    for (auto &p : deskProcesses) {
        // Only a desk that hangs meets this guard; the work itself is counted.
        QVERIFY(p->waitForFinished(600000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            if (line.startsWith("done "))
                done << line.trimmed();
            else if (line.startsWith("time ")) {
                const QList<QByteArray> f = line.trimmed().split(' ');
                if (f.size() == 4)
                    times[f.at(1) + ' ' + f.at(2)] << f.at(3).toDouble();
            }
        }
    }
    // For the benchmark: each action's write times over every desk.
    for (auto it = times.begin(); it != times.end(); ++it) {
        QList<double> &t = it.value();
        std::sort(t.begin(), t.end());
        auto at = [&t](double q) { return t.at(std::min<qsizetype>(t.size() - 1, qsizetype(q * t.size()))); };
        qInfo("desk timing %d desks: %s n=%lld p50=%.1f p99=%.1f max=%.1f ms", desks(), it.key().constData(),
              qlonglong(t.size()), at(0.5), at(0.99), t.last());
    }
    QCOMPARE(done.size(), desks() * actionsEach());
    if (qEnvironmentVariableIsSet("SEVERALDESKS_VERBOSE"))
        qInfo("%s", done.join('\n').constData());

    // The desks did lend, take back and buy, not only refuse.
    for (const char *action : {"book-issue", "book-return", "purchase-save", "card-issue"}) {
        const QByteArray ok = QByteArray("done ") + action + " ok";
        QVERIFY2(std::any_of(done.cbegin(), done.cend(), [&ok](const QByteArray &l) { return l.startsWith(ok); }),
                 action);
    }
    QVERIFY(Db::scalar(QStringLiteral("select count(*) from bookissue"), {}, kCheck).toLongLong() > loansBefore);

    for (const auto &rule : kLibraryRules) {
        const QStringList broken = FirstColumn(kCheck, QString::fromLatin1(rule.second));
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(rule.first),
                                                                          broken.join(QLatin1Char(' ')))));
    }
    QCOMPARE(FirstColumn(kCheck, QStringLiteral("select memberid from libmember group by memberid having count(*) > 1")),
             QStringList());
    // Every action told done is in the library; only those that leave
    // nothing lasting (a move another desk may move again, a contact person
    // another desk may change) come without a proof.
    for (const QByteArray &line : std::as_const(done)) {
        if (!line.contains(" ok"))
            continue;
        if (!line.contains('\t')) {
            QVERIFY2(line.startsWith("done book-move ") || line.startsWith("done library-detail "),
                     qPrintable(QStringLiteral("done without a proof: ") + QString::fromUtf8(line)));
            continue;
        }
        const DeskProof proof = DeskProof::fromText(QString::fromUtf8(line.mid(line.indexOf('\t') + 1)));
        QVERIFY2(proof.holds(kCheck), qPrintable(QStringLiteral("told done but not in the library: ")
                                                 + QString::fromUtf8(line)));
    }
    Db::close(kCheck);
}

QTEST_GUILESS_MAIN(TestSeveralDesks)
#include "tst_severaldesks.moc"
