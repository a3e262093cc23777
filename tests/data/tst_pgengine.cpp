#include "data/database.h"
#include "data/recordset.h"
#include "data/statements.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// The server engine against a PostgreSQL cluster of its own, made in a
// temporary folder and listening only on a socket there.

namespace {

const QString kServer = QStringLiteral("server");

// Runs a server program, as the postgres user when this is root (the
// server refuses to run as root).
bool runServerProgram(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments);
    else
        p.start(program, arguments);
    const bool ended = p.waitForFinished(60000);
    *output = QString::fromLocal8Bit(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString serverBin()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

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
    void engineErrorIsNoEmptyResult();
    void schemaVersionIsKept();

private:
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_data;
    bool m_started = false;
};

void TestPgEngine::initTestCase()
{
    m_bin = serverBin();
    if (m_bin.isEmpty())
        QSKIP("PostgreSQL's server programs are not installed (Debian package postgresql)");
    QVERIFY(m_dir.isValid());
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    m_data = m_dir.filePath(QStringLiteral("data"));
    QString out;
    QVERIFY2(runServerProgram(m_bin + QStringLiteral("/initdb"),
                              {QStringLiteral("-D"), m_data, QStringLiteral("-A"), QStringLiteral("trust"),
                               QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--no-sync"),
                               QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")},
                              &out),
             qPrintable(out));
    QVERIFY2(runServerProgram(m_bin + QStringLiteral("/pg_ctl"),
                              {QStringLiteral("-D"), m_data, QStringLiteral("-w"), QStringLiteral("-l"),
                               m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                               QStringLiteral("-k %1 -c listen_addresses= -c fsync=off").arg(m_dir.path()),
                               QStringLiteral("start")},
                              &out),
             qPrintable(out));
    m_started = true;
}

void TestPgEngine::cleanupTestCase()
{
    Db::close(kServer);
    if (m_started) {
        QString out;
        runServerProgram(m_bin + QStringLiteral("/pg_ctl"),
                         {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"),
                          QStringLiteral("stop")},
                         &out);
    }
}

void TestPgEngine::init()
{
    QString error;
    QVERIFY2(Db::openServer(kServer, QStringLiteral("host=%1 dbname=postgres user=postgres").arg(m_dir.path()), &error),
             qPrintable(error));
    QVERIFY(Db::isOpen(kServer));
    QVERIFY(!Db::filePath(kServer).contains(QLatin1String("password")));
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
    QTest::newRow("a quote and a statement in the text")
        << QVariant(QStringLiteral("O'NEIL'); drop table loan; --")) << QVariant(false)
        << QVariant(QDate(2026, 1, 31)) << QVariant(0.0);
    QTest::newRow("nulls") << QVariant() << QVariant() << QVariant() << QVariant();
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
    const Recordset rs = Db::query(QStringLiteral("select member, out, due, fee from loan where member is not"
                                                  " distinct from ?"),
                                   {member}, kServer, &error);
    QVERIFY2(!rs.failed(), qPrintable(error));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.valueAt(0, 0).toString(), member.toString());
    QCOMPARE(rs.valueAt(0, 0).isNull(), member.isNull());
    QCOMPARE(rs.valueAt(0, 1).isNull(), out.isNull());
    if (!out.isNull())
        QCOMPARE(rs.valueAt(0, 1).toBool(), out.toBool());
    QCOMPARE(rs.valueAt(0, 2).toDate(), due.toDate());
    QCOMPARE(rs.valueAt(0, 3).toDouble(), fee.toDouble());
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from loan"), {}, kServer).toInt(), 1);
}

void TestPgEngine::markersInQuotedTextStayText()
{
    QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values (?)"), {QStringLiteral("A")}, kServer).ok);
    const Recordset rs = Db::query(QStringLiteral("select 'what?' as q, \"member\" from loan where member = ?"),
                                   {QStringLiteral("A")}, kServer);
    QVERIFY2(!rs.failed(), qPrintable(rs.error()));
    QCOMPARE(rs.valueAt(0, 0).toString(), QStringLiteral("what?"));
    // The program's own markers work through the statement routines too.
    const BoundStatement b = BindMarkers(QStringLiteral("select count(*) from loan where member = '?'"),
                                         {QStringLiteral("A")});
    QCOMPARE(Db::scalar(b.sql, b.binds, kServer).toInt(), 1);
}

void TestPgEngine::newIdsComeBackThroughReturning()
{
    const Recordset first = Db::query(QStringLiteral("insert into loan (member) values (?) returning id"),
                                      {QStringLiteral("A")}, kServer);
    const Recordset second = Db::query(QStringLiteral("insert into loan (member) values (?) returning id"),
                                       {QStringLiteral("B")}, kServer);
    QVERIFY(!first.failed() && !second.failed());
    QCOMPARE(second.valueAt(0, 0).toLongLong(), first.valueAt(0, 0).toLongLong() + 1);
    QVector<qint64> keys;
    QVERIFY(Db::queryKeys(QStringLiteral("select id from loan order by id desc"), {}, &keys, kServer));
    QCOMPARE(keys, (QVector<qint64>{second.valueAt(0, 0).toLongLong(), first.valueAt(0, 0).toLongLong()}));
}

// A long result comes row by row; a reader that stops early ends the read
// cleanly and the connection goes on.
void TestPgEngine::rowsStreamAndStopEarly()
{
    qint64 rows = 0, sum = 0;
    QString error;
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
    QCOMPARE(sum, qint64(20000) * 20001 / 2);

    rows = 0;
    QVERIFY2(Db::forEachRow(QStringLiteral("select g from generate_series(1, 1000000) g"), {},
                            [&](const Db::Value *, int) { return ++rows < 10; }, kServer, &error),
             qPrintable(error));
    QCOMPARE(rows, 10);
    QCOMPARE(Db::scalar(QStringLiteral("select 41 + 1"), {}, kServer).toInt(), 42);
}

void TestPgEngine::transactionsCommitAndRollBack()
{
    {
        DbTransaction tx(kServer);
        QVERIFY(tx.isActive());
        QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values ('KEPT')"), {}, kServer).ok);
        QVERIFY(tx.commit());
    }
    {
        DbTransaction tx(kServer);
        QVERIFY(Db::exec(QStringLiteral("insert into loan (member) values ('UNDONE')"), {}, kServer).ok);
        // An error aborts the server's transaction; the rollback mends it.
        QVERIFY(!Db::exec(QStringLiteral("insert into nosuchtable values (1)"), {}, kServer).ok);
    }
    QCOMPARE(Db::scalar(QStringLiteral("select string_agg(member, ',') from loan"), {}, kServer).toString(),
             QStringLiteral("KEPT"));
}

void TestPgEngine::engineErrorIsNoEmptyResult()
{
    QString error;
    const Recordset rs = Db::query(QStringLiteral("select * from nosuchtable"), {}, kServer, &error);
    QVERIFY(rs.failed());
    QVERIFY2(error.contains(QLatin1String("nosuchtable")), qPrintable(error));
    bool ok = true;
    Db::scalar(QStringLiteral("select 1/0"), {}, kServer, &ok, &error);
    QVERIFY(!ok);
    QVERIFY(!Db::forEachRow(QStringLiteral("select * from nosuchtable"), {}, [](const Db::Value *, int) { return true; },
                            kServer, &error));
    // Two statements at once are refused, not half run.
    QVERIFY(!Db::exec(QStringLiteral("insert into loan (member) values ('X'); delete from loan"), {}, kServer).ok);
}

void TestPgEngine::schemaVersionIsKept()
{
    QString error;
    QVERIFY2(Db::setSchemaVersion(kServer, 7, &error), qPrintable(error));
    bool ok = false;
    QCOMPARE(Db::schemaVersion(kServer, &ok, &error), 7);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestPgEngine)
#include "tst_pgengine.moc"
