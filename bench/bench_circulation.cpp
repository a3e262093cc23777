// Times the book transactions window on a large library: member look-up,
// issue and return, end to end through the window, next to raw SQLite
// running the same statements on the same file.
// Run: build/bench/bench_circulation [members books loans rounds]
#include "circulation/frmissuebook.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/apphome.h"
#include "widgets/flexgrid.h"
#include "widgets/message.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Milliseconds per round: median and worst.
struct Timing
{
    // Each round's elapsed time in milliseconds, kept in the order the rounds were added.
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    // Sorts ms in place and takes the element at size/2, so an even count gives the upper of the
    // two middle values: with 4 rounds it is the third smallest. An empty list gives 0.
    double median()
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    // Largest sample, or 0 when there are none; it does not rely on median() having sorted first.
    double worst() { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Runs f once and returns the wall-clock time in milliseconds, taken from nanoseconds divided by
// 1e6 so sub-millisecond precision is kept.
double timeIt(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Raw SQLite: prepare, bind, step to the end, finalize, as a driver does.
struct Raw
{
    sqlite3 *db = nullptr;
    // Text values bind first, from position 1, and integers carry on the numbering, so a statement
    // must put all its text placeholders before its integer ones. A statement that fails to
    // prepare is reported on stderr and skipped.
    void run(const char *sql, const std::vector<std::string> &texts = {}, const std::vector<long long> &ints = {})
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(db));
            return;
        }
        int i = 1;
        for (const std::string &t : texts)
            sqlite3_bind_text(st, i++, t.c_str(), -1, SQLITE_TRANSIENT);
        for (long long v : ints)
            sqlite3_bind_int64(st, i++, v);
        // Every column of every row is fetched as text, so the raw side pays for reading the
        // values as well as stepping; the loop stops at the first result that is not a row.
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
        }
        sqlite3_finalize(st);
    }
};

// Fills the box and delivers a Return key press synchronously, so whatever the box does on Enter
// has run before this returns and falls inside the timed span.
void sendEnter(QLineEdit *box, const QString &text)
{
    box->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(box, &enter);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets windows be created and shown without a display; it has to be set
    // before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Sizes are parsed with atoi, so a non-number gives 0. The defaults are 50,000 members,
    // 200,000 books, 1,000,000 loans and 200 rounds.
    const int members = argc > 1 ? atoi(argv[1]) : 50000;
    const int books = argc > 2 ? atoi(argv[2]) : 200000;
    const int loans = argc > 3 ? atoi(argv[3]) : 1000000;
    const int rounds = argc > 4 ? atoi(argv[4]) : 200;
    // The first tenth of the accession numbers are the copies out on loan; with 200,000 books that
    // is 1 to 20,000.
    const int openCopies = books / 10;

    QTemporaryDir dir;
    PrepareHome(dir.path());
    // The data layer's folder and file name are set before OpenLibraryDatabase is called below, so
    // the window's connection is given the registry file name.
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    const QString file = dir.filePath(kRegistryFileName);

    // The library, written straight through SQLite.
    QElapsedTimer t;
    t.start();
    Raw raw;
    sqlite3_open(file.toUtf8().constData(), &raw.db);
    // A 10 s busy timeout lets raw statements wait out a lock held by the window's connection
    // instead of failing at once.
    sqlite3_busy_timeout(raw.db, 10000);
    // One transaction wraps the whole load, so SQLite commits once rather than once per insert.
    raw.run("begin");
    raw.run("insert into author (authorid,name) values (1,'PREMCHAND')");
    raw.run("insert into publisher (publisherid,name) values (1,'RUPA')");
    // There are 1000 titles, "TITLE 1" to "TITLE 1000", and SQLite assigns their ids.
    for (int i = 1; i <= 1000; ++i)
        raw.run("insert into booktitle (name,inenglish) values (?,1)", {"TITLE " + std::to_string(i)}, {});
    // Member m gets id 101 + m. cardsissued and cardsavailable are set to 1,000,000, so no member
    // runs out of cards during the rounds.
    for (int m = 0; m < members; ++m)
        raw.run("insert into libmember (memberid,name,phone,cardsissued,cardsavailable) values (?,?,'2223',1000000,1000000)",
                {std::to_string(101 + m), "MEMBER " + std::to_string(m)});
    // The title id is 1 + b % 1000, so book 1 gets title 2 and book 1000 gets title 1. The status
    // bound here is overwritten by the next statement.
    for (int b = 1; b <= books; ++b)
        raw.run("insert into book (accessionno,titleid,authorid,publisherid,subject,inenglish,statusid)"
                " values (?,?,1,1,'FICTION',1,?)",
                {}, {b, 1 + b % 1000, 0});
    // Copies up to openCopies become 'O' and every other copy becomes 'I'.
    raw.run("update book set statusid = case when accessionno <= ? then 'O' else 'I' end", {}, {openCopies});
    // Loans cycle through the accession numbers. Only in the last pass over all books (i from
    // loans - books) is a loan on an 'O' copy left open. With the defaults, i = 800,000 gives
    // accession 1 and stays open, while i = 820,000 gives 20,001 and is closed. So exactly
    // openCopies loans are open when loans is at least books.
    for (int i = 0; i < loans; ++i) {
        const int acc = i % books + 1;
        const bool open = i >= loans - books && acc <= openCopies;
        // Issue dates advance one day per 500 loans from 2015-01-01. The due date is seven days
        // later, and closed loans come back on day five with no late fee.
        const QDate issued = QDate(2015, 1, 1).addDays(i / 500);
        // The member id 101 + (i*7919) % members spreads loans across members. The long long
        // product avoids int overflow, since i*7919 passes 2^31 beyond about 271,000 loans.
        raw.run(open ? "insert into bookissue (accessionno,memberid,issuedt,duedt) values (?,?,?,?)"
                     : "insert into bookissue (accessionno,memberid,issuedt,duedt,returndt,latefee) values (?,?,?,?,?,0)",
                {std::to_string(acc), std::to_string(101 + (i * 7919LL) % members),
                 issued.toString(Qt::ISODate).toStdString(), issued.addDays(7).toString(Qt::ISODate).toStdString(),
                 issued.addDays(5).toString(Qt::ISODate).toStdString()},
                {});
    }
    raw.run("commit");
    // ANALYZE after the load gives the query planner statistics for the timed look-ups.
    raw.run("analyze");
    std::printf("library: %d members, %d books, %d loans (%d open) written in %.1f s\n", members, books, loans,
                openCopies, t.elapsed() / 1000.0);

    OpenLibraryDatabase();
    // Every message is answered Ok without showing a dialog, so no box blocks a timed click.
    setMessageHandler([](const MessageRecord &) { return MsgAnswer::Ok; });
    FrmIssueBook w;
    // show and processEvents let the window finish starting up before the first round.
    w.show();
    app.processEvents();
    // Controls are found by object name; findChild returns null when no child has that name.
    auto *memberBox = w.findChild<QLineEdit *>(QStringLiteral("TxtMemberId"));
    auto *accessionBox = w.findChild<QLineEdit *>(QStringLiteral("TxtAccession"));
    auto *issueButton = w.findChild<QPushButton *>(QStringLiteral("cmdIssueBook"));
    auto *returnButton = w.findChild<QPushButton *>(QStringLiteral("cmdreturn"));
    auto *grid = w.findChild<FlexGrid *>(QStringLiteral("MSFMember"));

    // These are the member look-up's four statements on the raw connection: the member row, the
    // open loans joined to copies still marked 'O', an existence check, and the full history with
    // titles.
    const char *memberSql = "select memberid,type,deposit,refund,cardsissued,remarks,name,cardsavailable,cardsreturned,"
                            "cardslost,phone from libmember where memberid =?";
    const char *openSql = "select bi.Accessionno,bi.Issuedt,bi.Duedt from bookissue as bi,book as bk where bi.memberId = ?"
                          " and bk.statusid='O' and bi.accessionno=bk.accessionno and bi.returndt is null"
                          " order by bi.Issuedt, bi.Accessionno";
    const char *historySql = "select bi.Accessionno,bi.Issuedt,bi.Duedt,bi.returndt,bi.latefee,bt.name"
                             " from bookissue as bi,booktitle as bt,book as bk where bi.memberId = ?"
                             " and bi.accessionno = bk.accessionno and bk.titleid = bt.titleid"
                             " order by bi.Issuedt, bi.Accessionno";
    const char *bookSql = " select a.name as author,p.name as publisher,Subject,bt.name as title,b.statusid,b.inenglish"
                          " from author as a,publisher as p,book as b,booktitle as bt"
                          " where a.authorid = b.authorid and p.publisherid = b.publisherid"
                          " and bt.titleid = b.titleid and b.accessionno = ?";
    auto rawLookup = [&](const std::string &id) {
        raw.run(memberSql, {id});
        raw.run(openSql, {id});
        raw.run("select memberid from libmember where memberid =?", {id});
        raw.run(historySql, {id});
    };

    Timing lookup, lookupRaw, issue, issueRaw, ret, retRaw;
    for (int r = 0; r < rounds; ++r) {
        // The member for round r is 101 + (r*104729) % members. With 50,000 members, round 1 gives
        // 101 + 4729 = 4830.
        const std::string id = std::to_string(101 + (r * 104729LL) % members);
        lookup.add(timeIt([&] { sendEnter(memberBox, QString::fromStdString(id)); }));
        lookupRaw.add(timeIt([&] { rawLookup(id); }));

        // Issue: the book looked up, then the button (checks, writes, the
        // member panel read again).
        const long long acc = openCopies + 1 + r;
        issue.add(timeIt([&] {
            // The accession look-up and the button click are timed together.
            sendEnter(accessionBox, QString::number(acc));
            issueButton->click();
        }));
        // Raw copies follow the window's, 20,201 to 20,400 by default, so the two sides never
        // write the same copy. Both ranges need openCopies + 2*rounds to be at most books.
        const long long rawAcc = openCopies + 1 + rounds + r;
        issueRaw.add(timeIt([&] {
            raw.run(bookSql, {}, {rawAcc});
            raw.run(memberSql, {id});
            raw.run(bookSql, {}, {rawAcc});
            // The raw issue runs in one transaction; the status and card updates only apply while
            // statusid is 'I' and cardsavailable is above 0.
            raw.run("begin");
            raw.run("update book set statusid='O' where accessionno=? and statusid='I'", {}, {rawAcc});
            raw.run("update libmember set cardsavailable = cardsavailable - 1 where memberid=? and cardsavailable>0", {id});
            raw.run("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt) values (?,?,'2026-01-01','2026-01-08')",
                    {std::to_string(rawAcc), id});
            raw.run("commit");
            rawLookup(id);
        }));

        // Return of the copy just issued: the row clicked, then the button.
        ret.add(timeIt([&] {
            // Finds the grid row whose column 1 holds acc, starting at row 1. The search is inside
            // the timed span, and if acc is absent, row ends at grid->rows().
            int row = 1;
            while (row < grid->rows() && grid->valueMatrix(row, 1).toLongLong() != acc)
                ++row;
            grid->setCurrentRowNumber(row);
            // Emitting clicked with the current index selects the loan the way a mouse click
            // would, before the return button is pressed.
            emit grid->clicked(grid->currentIndex());
            returnButton->click();
        }));
        retRaw.add(timeIt([&] {
            raw.run("begin");
            raw.run("update bookissue set returnDt='2026-01-02',latefee=0 where accessionno=? and memberid=?"
                    " and returndt is null",
                    {std::to_string(rawAcc), id});
            raw.run("update libmember set cardsavailable = cardsavailable + 1 where memberid=?", {id});
            raw.run("update book set statusid='I' where accessionno=?", {}, {rawAcc});
            raw.run("select bt.name,at.name,pb.name,bk.subject from book as bk, author as at, publisher as pb,"
                    " booktitle as bt where bk.authorid=at.authorid and bk.publisherid=pb.publisherid"
                    " and bk.titleid=bt.titleid and bk.accessionno=?",
                    {}, {rawAcc});
            // Reads the advance bookings that have no title or the title "TITLE 1".
            raw.run("select bookingid,memberid,title,author,publisher,subject from advancedbooking"
                    " where title is null or title = '' or title = ? order by bookingid",
                    {"TITLE 1"});
            raw.run("update advancedbooking set returndate = '2026-01-02' where bookingid = -1");
            raw.run("commit");
            rawLookup(id);
        }));
    }
    // Each round issues one copy and returns it, so the open count should be back at openCopies.
    const long long left = Db::scalar(QStringLiteral("select count(*) from bookissue where returndt is null")).toLongLong();
    std::printf("open loans after the rounds: %lld (expected %d)\n", left, openCopies);
    std::printf("%-16s %10s %10s %10s %10s %7s\n", "ms per action", "window", "worst", "raw", "worst", "ratio");
    // The ratio is the window median over the raw median, or 0 when the raw median is 0.
    for (auto [name, a, b] : {std::tuple{"member look-up", &lookup, &lookupRaw}, std::tuple{"issue", &issue, &issueRaw},
                              std::tuple{"return", &ret, &retRaw}}) {
        const double ma = a->median(), mb = b->median();
        std::printf("%-16s %10.2f %10.2f %10.2f %10.2f %7.2f\n", name, ma, a->worst(), mb, b->worst(), mb > 0 ? ma / mb : 0);
    }
    sqlite3_close(raw.db);
    return 0;
}
