#include "data/database.h"
#include "support/testhome.h"

#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

// Three desks on one library file press the same button at the same moment:
// the test holds the file's write lock, lets the desks go (each waits for a
// line on its input) and gives the lock up once every desk is waiting for
// it, so their saves meet whatever the machine's speed. The rows agree
// afterwards, the desks that lost are told in the window's own words, and no
// engine error reaches anyone.

namespace {

constexpr int kDesks = 3;

// Two free cards each for members 101 to 103; copies 1 to 3 on tags 1 to 3
// of almirah A, copy 4 on tag 1 of almirah B.
bool addFixture()
{
    const QStringList rows{
        "insert into subjects (subid,subname) values (1,'FICTION')",
        "insert into author (authorid,name) values (1,'PREMCHAND')",
        "insert into publisher (publisherid,name) values (1,'RUPA')",
        "insert into booktitle (titleid,name,inenglish) values (1,'GODAN',true)",
        "insert into vendors (libname) values ('ARYA')",
        "insert into almirah (almirahno,lasttagno) values ('A',3),('B',1)",
        "insert into book (accessionno,titleid,authorid,publisherid,subject,edition,price,inenglish,almirahno,tagno,"
        "statusid) values (1,1,1,1,'FICTION','FIRST',250,true,'A',1,'I'),(2,1,1,1,'FICTION','FIRST',250,true,'A',2,'I'),"
        "(3,1,1,1,'FICTION','FIRST',250,true,'A',3,'I'),(4,1,1,1,'FICTION','FIRST',250,true,'B',1,'I')",
        "insert into libmember (memberid,name,title,issuedt,deposit,cardsissued,cardsavailable,months) values"
        " ('101','ARORA','MR.','2024-01-02',200,2,2,12),('102','BATRA','MS.','2024-01-02',200,2,2,12),"
        " ('103','CHADHA','DR.','2024-01-02',200,2,2,12)",
    };
    for (const QString &sql : rows) {
        const DbResult r = Db::exec(sql);
        if (!r.ok) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(r.error));
            return false;
        }
    }
    return true;
}

struct DeskRun
{
    QStringList messages;
    bool done = false;
};

// Words that only an engine error carries.
bool looksRaw(const QString &message)
{
    static const QStringList raw{"Error", "locked", "constraint", "SQL", "no such", "database"};
    for (const QString &word : raw) {
        if (message.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

class TestDesksRace : public QObject
{
    Q_OBJECT

private slots:
    // Runs on the file alone.
    void initTestCase()
    {
        if (TestHome::onServer())
            QSKIP("desks meeting on one file's lock (on a server: tst_severaldesks)");
    }
    void desksAtOnce_data();
    void desksAtOnce();
};

void TestDesksRace::desksAtOnce_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("before");        // a change to the common fixture
    QTest::addColumn<int>("winners");           // desks shown the action done; -1: any number
    QTest::addColumn<QString>("loserMessage");  // what the others are told
    QTest::addColumn<QStringList>("holds");     // each query gives 1 afterwards

    QTest::newRow("the same copy to three members")
        << "same-copy" << QString() << 1 << "Book is already Issued"
        << QStringList{"select count(*) = 1 from bookissue where accessionno = 1 and returndt is null",
                       "select statusid = 'O' from book where accessionno = 1",
                       "select sum(cardsavailable) = 5 from libmember"};
    QTest::newRow("three copies to a member's last card")
        << "last-card" << "update libmember set cardsavailable = 1, cardsissued = 1 where memberid = '101'" << 1
        << "cards not available"
        << QStringList{"select cardsavailable = 0 from libmember where memberid = '101'",
                       "select count(*) = 1 from bookissue where memberid = '101' and returndt is null",
                       "select count(*) = 1 from book where statusid = 'O'"};
    QTest::newRow("three new members") << "new-members" << QString() << 3 << QString()
        << QStringList{"select count(*) = 3 from libmember where name like 'RACER %'",
                       "select count(*) = 6 from libmember"};
    QTest::newRow("three bills into one new almirah") << "purchase-bills" << QString() << 3 << QString()
        << QStringList{"select count(*) = 24 from book where almirahno = 'R'",
                       "select count(distinct tagno) = 24 from book where almirahno = 'R'",
                       "select max(tagno) = 24 and min(tagno) = 1 from book where almirahno = 'R'",
                       "select lasttagno = 24 from almirah where almirahno = 'R'",
                       "select count(*) = 3 from (select billno from book where almirahno = 'R'"
                       " group by billno having count(*) = 8)"};
    QTest::newRow("three copies moved into one almirah") << "moves-into-one-almirah" << QString() << 3 << QString()
        << QStringList{"select count(*) = 4 from book where almirahno = 'B'",
                       "select count(distinct tagno) = 4 from book where almirahno = 'B'",
                       "select lasttagno = 4 from almirah where almirahno = 'B'",
                       "select lasttagno >= 0 from almirah where almirahno = 'A'"};
    // Five names at each desk: each name is added once, and the desks that
    // found it there are told so.
    QTest::newRow("the same new authors at three desks") << "same-author" << QString() << -1 << "Author already exist!"
        << QStringList{"select count(*) = 5 and count(distinct name) = 5 from author where name like 'RACE AUTHOR %'"};
    QTest::newRow("new authors at three desks") << "new-authors" << QString() << 3 << QString()
        << QStringList{"select count(*) = 15 from author where name like 'RACE AUTHOR %'",
                       "select count(distinct authorid) = 16 from author"};
}

void TestDesksRace::desksAtOnce()
{
    QFETCH(QString, scenario);
    QFETCH(QString, before);
    QFETCH(int, winners);
    QFETCH(QString, loserMessage);
    QFETCH(QStringList, holds);

    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addFixture());
    if (!before.isEmpty())
        QVERIFY(Db::exec(before).ok);

    std::vector<std::unique_ptr<QProcess>> desks;
    for (int d = 0; d < kDesks; ++d) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(QUILLMERE_RACE_DRIVER), {home.path(), scenario, QString::number(d)});
        QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
        desks.push_back(std::move(p));
    }
    // Every desk has its window ready before any is let go.
    for (auto &p : desks) {
        while (!p->canReadLine())
            QVERIFY2(p->waitForReadyRead(-1), "a desk ended before it was ready");
        QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
    }
    // Another desk in the middle of a save holds them all up.
    const QString lock = QStringLiteral("holding-desk");
    QVERIFY(Db::open(lock, home.file(QStringLiteral("libmain.mdb"))));
    QVERIFY(Db::exec(QStringLiteral("begin immediate"), {}, lock).ok);
    QVERIFY(Db::exec(QStringLiteral("update almirah set lasttagno = lasttagno where almirahno = 'A'"), {}, lock).ok);
    for (auto &p : desks)
        p->write("go\n");
    for (auto &p : desks)
        p->closeWriteChannel();
    QList<QByteArray> early; // what each desk said before it waited
    for (auto &p : desks) {
        QByteArray said;
        for (;;) {
            // A desk that read first and then found the lock taken is
            // refused at once by the engine instead of waiting.
            while (!p->canReadLine()) {
                if (!p->waitForReadyRead(-1)) {
                    QFAIL(qPrintable(QStringLiteral("a desk went on without waiting for the lock another desk held: ")
                                     + QString::fromUtf8(said + p->readAll())));
                }
            }
            const QByteArray line = p->readLine();
            if (line.trimmed() == "waiting")
                break;
            said += line;
        }
        early << said;
    }
    QVERIFY(Db::exec(QStringLiteral("commit"), {}, lock).ok);
    Db::close(lock);

    QList<DeskRun> runs;
    for (size_t d = 0; d < desks.size(); ++d) {
        QProcess *p = desks[d].get();
        QVERIFY(p->waitForFinished(-1));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        DeskRun run;
        for (const QByteArray &line : (early.at(int(d)) + p->readAllStandardOutput()).split('\n')) {
            if (line.startsWith("message "))
                run.messages << QString::fromUtf8(line.mid(8));
            else if (line == "outcome done")
                run.done = true;
        }
        runs << run;
    }

    int done = 0;
    for (const DeskRun &run : std::as_const(runs)) {
        const QString told = run.messages.join(QLatin1String(" / "));
        for (const QString &message : run.messages)
            QVERIFY2(!looksRaw(message), qPrintable(told));
        if (run.done) {
            ++done;
            continue;
        }
        QVERIFY2(!run.messages.isEmpty(), "a desk that lost was told nothing");
        if (!loserMessage.isEmpty())
            QVERIFY2(run.messages.contains(loserMessage), qPrintable(told));
    }
    if (winners >= 0)
        QCOMPARE(done, winners);

    QVERIFY(Db::scalar(QStringLiteral("pragma integrity_check")).toString() == QLatin1String("ok"));
    for (const QString &sql : std::as_const(holds))
        QVERIFY2(Db::scalar(sql).toInt() == 1, qPrintable(sql));
}

QTEST_GUILESS_MAIN(TestDesksRace)
#include "tst_desksrace.moc"
