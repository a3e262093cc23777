// Times the desk actions people use most on a generated library, driving the
// real windows offscreen, and runs the same statements through raw SQLite in
// the same run for comparison. One tab-separated line per action:
//   action  rows  median_ms  raw_ms  ratio  paint_ms  peak_mb
// Run: build/bench/bench_desk [small|medium|large] [repeats] [cache-file]
//      [--engine postgresql --server URL]   (URL: an empty database; see
//      bench/desk-on-server.sh for a throwaway one)
// (medium when not given; large is 200,000 copies, 50,000 members, 1,000,000
// loans). With a cache file, the generated library is kept there and used
// again by later runs of the same size; every run works on a copy of it.
#include "benchsupport.h"

#include "books/bookrules.h"
#include "books/frmbookpurchase.h"
#include "books/frmquery.h"
#include "circulation/frmissuebook.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/keyedpages.h"
#include "data/librarycopy.h"
#include "data/recordset.h"
#include "members/frmcardret.h"
#include "members/frmmember.h"
#include "reports/frmtoday.h"
#include "shell/application.h"
#include "shell/apphome.h"
#include "shell/samplelibrary.h"
#include "widgets/flexgrid.h"
#include "widgets/message.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <limits>

using namespace bench;

namespace {

// Runs a query through the data layer and returns the first column of every row as strings; an
// empty result gives an empty list.
QStringList column(const QString &sql, const QVariantList &binds = {})
{
    QStringList out;
    const Recordset rs = Db::query(sql, binds);
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.valueAt(r, 0).toString();
    return out;
}

// Book transactions window: member look-up, accession look-up, issue and
// return, each through the window.
void circulation(Raw &raw, const SampleSize &size, int repeats)
{
    const char *memberSql = "select memberid,type,deposit,refund,cardsissued,remarks,name,cardsavailable,cardsreturned,"
                            "cardslost,phone from libmember where memberid =?";
    // Unlike the file's other statements, this one uses CROSS JOIN. In SQLite, CROSS JOIN keeps
    // bookissue as the outer table of the loop.
    const char *openSql = "select bi.Accessionno,bi.Issuedt,bi.Duedt from bookissue as bi cross join book as bk"
                          " where bi.memberId = ?"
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
    auto rawLookup = [&](const QString &id) {
        raw.run(memberSql, {id});
        raw.run(openSql, {id});
        raw.run("select memberid from libmember where memberid =?", {id});
        raw.run(historySql, {id});
    };
    // Members with a free card, and copies on the shelves: two per round
    // (one for the window, one for raw SQLite).
    const QStringList members = column(QStringLiteral("select memberid from libmember where cardsavailable > 1"
                                                      " order by memberid limit ?"),
                                       {repeats * 2});
    // Copies are taken from the highest accession numbers down, and all of them are on the shelf
    // ('I').
    const QStringList copies = column(QStringLiteral("select accessionno from book where statusid = 'I'"
                                                     " order by accessionno desc limit ?"),
                                      {repeats * 2});
    // Each round needs one member and one copy for each side; with 7 repeats that is 14 of each.
    // With fewer, the whole section is skipped with a message.
    if (members.size() < repeats * 2 || copies.size() < repeats * 2) {
        std::fprintf(stderr, "circulation: not enough members or copies\n");
        return;
    }

    std::vector<double> open, openRaw;
    for (int i = 0; i < repeats; ++i) {
        // The window is created, shown and deleted inside the timed span, so opening counts
        // construction, first load and teardown.
        open.push_back(timeOnce([&] {
            auto *w = new FrmIssueBook;
            w->show();
            settle();
            delete w;
        }, "circulation window open"));
        // The raw side reads every member ordered by name and then id.
        openRaw.push_back(timeOnce([&] { raw.run("select memberid,name from libmember order by name,memberid"); }));
    }
    line("circulation window open", size.members, median(open), median(openRaw));

    auto *w = new FrmIssueBook;
    // One window is reused for all rounds, so the member look-up, book look-up, issue and return
    // each run on the state the previous step left.
    w->resize(1000, 700);
    w->show();
    settle();
    auto *memberBox = child<QLineEdit>(w, "TxtMemberId");
    auto *accessionBox = child<QLineEdit>(w, "TxtAccession");
    auto *issueButton = child<QPushButton>(w, "cmdIssueBook");
    auto *returnButton = child<QPushButton>(w, "cmdreturn");
    auto *grid = child<FlexGrid>(w, "MSFMember");
    // Issue and due dates are ISO text, with the due date seven days after today.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString due = QDate::currentDate().addDays(7).toString(Qt::ISODate);

    std::vector<double> lookup, lookupRaw, book, bookRaw, issue, issueRaw, ret, retRaw;
    for (int i = 0; i < repeats; ++i) {
        // Even positions go to the window and odd ones to raw. Round 0 uses members[0] and
        // copies[0] for the window and members[1] and copies[1] for raw, so the two sides never
        // touch the same row.
        const QString id = members.at(2 * i), rawId = members.at(2 * i + 1);
        const qlonglong acc = copies.at(2 * i).toLongLong(), rawAcc = copies.at(2 * i + 1).toLongLong();
        lookup.push_back(timeOnce([&] {
            sendEnter(memberBox, id);
            settle();
        }, "circulation member look-up"));
        lookupRaw.push_back(timeOnce([&] { rawLookup(rawId); }));

        // The steps run in the window's order: member, then copy, then the Issue click. The issue
        // timing covers only the click and what follows it.
        book.push_back(timeOnce([&] {
            sendEnter(accessionBox, QString::number(acc));
            settle();
        }, "circulation accession look-up"));
        bookRaw.push_back(timeOnce([&] { raw.run(bookSql, {rawAcc}); }));

        issue.push_back(timeOnce([&] {
            issueButton->click();
            settle();
        }, "circulation issue"));
        // The raw issue reads the member and the copy again, then in one transaction marks the
        // copy out, takes a card and records the loan. Finally it reruns the member look-up's
        // statements.
        issueRaw.push_back(timeOnce([&] {
            raw.run(memberSql, {rawId});
            raw.run(bookSql, {rawAcc});
            // begin immediate takes the write lock at the start, so a lock conflict shows up here
            // rather than at the first update.
            raw.exec("begin immediate");
            raw.run("update book set statusid='O' where accessionno=? and statusid='I'", {rawAcc});
            raw.run("update libmember set cardsavailable = cardsavailable - 1 where memberid=? and cardsavailable>0",
                    {rawId});
            raw.run("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt) values (?,?,?,?)",
                    {rawAcc, rawId, today, due});
            raw.exec("commit");
            rawLookup(rawId);
        }));

        // The grid row of the copy just issued is found before timing starts, so the scan is not
        // counted. The search starts at row 1, and an absent copy leaves row at grid->rows().
        int row = 1;
        while (row < grid->rows() && grid->valueMatrix(row, 1).toLongLong() != acc)
            ++row;
        ret.push_back(timeOnce([&] {
            grid->setCurrentRowNumber(row);
            emit grid->clicked(grid->currentIndex());
            returnButton->click();
            settle();
        }, "circulation return"));
        // The raw return reverses the issue and reads the copy's names and the advance bookings
        // for a title before committing. It then reruns the member look-up's statements.
        retRaw.push_back(timeOnce([&] {
            raw.exec("begin immediate");
            raw.run("update bookissue set returnDt=?,latefee=0 where accessionno=? and memberid=? and returndt is null",
                    {today, rawAcc, rawId});
            raw.run("update libmember set cardsavailable = cardsavailable + 1 where memberid=?", {rawId});
            raw.run("update book set statusid='I' where accessionno=?", {rawAcc});
            raw.run("select bt.name,at.name,pb.name,bk.subject from book as bk, author as at, publisher as pb,"
                    " booktitle as bt where bk.authorid=at.authorid and bk.publisherid=pb.publisherid"
                    " and bk.titleid=bt.titleid and bk.accessionno=?",
                    {rawAcc});
            raw.run("select bookingid,memberid,title,author,publisher,subject from advancedbooking"
                    " where title is null or title = '' or title = ? order by bookingid",
                    {QStringLiteral("THE RIVER")});
            raw.exec("commit");
            rawLookup(rawId);
        }));
    }
    // Counts the open loans of the first window member, read once after the loop.
    const qlonglong open1 = Db::scalar(QStringLiteral("select count(*) from bookissue where returndt is null and "
                                                      "memberid = ?"),
                                       {members.at(0)})
                                .toLongLong();
    if (grid->rows() < 1 || open1 < 0)
        std::fprintf(stderr, "circulation: unexpected state\n");
    // The look-up's statements alone through the data layer: its own cost
    // over the floor, without the window.
    // (Each is a fraction of a millisecond: timed 300 times.)
    std::vector<double> statements, statementsRaw;
    // Members are reused in turn: with 14 members, run 15 uses members[1].
    for (int i = 0; i < 300; ++i) {
        const QString id = members.at(i % members.size());
        // Only the four look-up statements are timed here, through Db::query, with no window
        // around them.
        statements.push_back(timeOnce([&] {
            for (const char *sql : {memberSql, openSql, "select memberid from libmember where memberid =?", historySql})
                Db::query(QString::fromLatin1(sql), {id});
        }));
        statementsRaw.push_back(timeOnce([&] { rawLookup(id); }));
    }
    line("member look-up statements (Db::query)", size.members, median(statements), median(statementsRaw));
    line("circulation member look-up", size.members, median(lookup), median(lookupRaw));
    line("circulation accession look-up", size.copies, median(book), median(bookRaw));
    line("circulation issue", size.copies, median(issue), median(issueRaw));
    line("circulation return", size.copies, median(ret), median(retRaw));
    // The window is deleted only after its grid and buttons have been used for the last time.
    delete w;
}

// Find and Update: opening it, one criteria search and the search that lists
// every book.
void findAndUpdate(Raw &raw, const SampleSize &size, int repeats)
{
    std::vector<double> open, openRaw;
    for (int i = 0; i < repeats; ++i) {
        open.push_back(timeOnce([&] {
            auto *w = new FrmQuery;
            w->resize(1200, 800);
            w->show();
            settle();
            delete w;
        }, "Find window open"));
        // The raw side reads six lists, each ordered by name: subjects, authors, publishers,
        // English and non-English titles, and statuses.
        openRaw.push_back(timeOnce([&] {
            raw.run("select subname,subid from subjects order by subname");
            raw.run("select name,authorid from author order by name");
            raw.run("select name,publisherid from publisher order by name");
            raw.run("select name,titleid from booktitle where inenglish = true order by name");
            raw.run("select name,titleid from booktitle where inenglish = false order by name");
            raw.run("select status from Bookstatus order by status");
        }));
    }
    line("Find window open", size.copies, median(open), median(openRaw));

    auto *w = new FrmQuery;
    w->resize(1200, 800);
    w->show();
    settle();
    // The text of LblTot is read after each search as the number of books found.
    auto *total = child<QLabel>(w, "LblTot");
    // Takes the author of the copy in the middle of the accession range; authors.value(0) gives an
    // empty string when there is no such copy.
    const QStringList authors = column(QStringLiteral("select a.name from book as bk, author as a where"
                                                      " bk.authorid = a.authorid and bk.accessionno = ?"),
                                       {size.copies / 2});
    const QString author = authors.value(0);
    // The window's own statements: the keys of the books found, then the
    // first page of them by its range of keys.
    BookCriteria byAuthor;
    byAuthor.author = author;
    // The raw side runs the statements that BookSearchStatements builds for the same criteria;
    // default-constructed criteria are used for the search over every book.
    const BookSearch authorSearch = BookSearchStatements(byAuthor), allSearch = BookSearchStatements({});
    // (The author's books all fit on the first page; every book's first
    // page holds accession numbers 1 to 128.)
    auto rawSearch = [&raw](const BookSearch &search, qlonglong lastKey) {
        const QByteArray keys = search.keys.toUtf8(), rows = search.rows.toUtf8();
        raw.run(keys.constData(), search.values);
        raw.run(rows.constData(), QVariantList(search.values) << qlonglong(0) << lastKey);
    };
    std::vector<double> one, oneRaw, all, allRaw;
    qint64 oneRows = 0, allRows = 0;
    for (int i = 0; i < repeats; ++i) {
        one.push_back(timeOnce([&] {
            choose(w, "CmbAuthor", author);
            settle();
        }, "Find search by author"));
        oneRows = total->text().toLongLong();
        // With the largest qlonglong as the upper bound, the range takes every key of the author's
        // books.
        oneRaw.push_back(timeOnce([&] { rawSearch(authorSearch, std::numeric_limits<qlonglong>::max()); }));
        all.push_back(timeOnce([&] {
            // An empty author is chosen for the search over every book.
            choose(w, "CmbAuthor", QString());
            settle();
        }, "Find search all"));
        allRows = total->text().toLongLong();
        // Using kPageRows as the upper key stops the row statement at the first page.
        allRaw.push_back(timeOnce([&] { rawSearch(allSearch, KeyedPages::kPageRows); }));
    }
    line("Find search by author", oneRows, median(one), median(oneRaw));
    line("Find search all", allRows, median(all), median(allRaw));
    delete w;
}

// Purchase: saving a bill of 50 lines of known and new titles, authors,
// publishers and almirahs.
void purchase(Raw &raw, const SampleSize &size, int repeats)
{
    const int lines = 50;
    const QStringList titles = column(QStringLiteral("select name from booktitle where inenglish = ? order by titleid"
                                                     " limit ?"),
                                      {true, lines});
    const QStringList authors = column(QStringLiteral("select name from author order by authorid limit ?"), {lines});
    const QStringList publishers = column(QStringLiteral("select name from publisher order by publisherid limit ?"),
                                          {lines});
    const QStringList almirahs = column(QStringLiteral("select almirahno from almirah order by almirahno limit 7"));
    // The next accession number after the largest one. On an empty book table max is null, which
    // converts to 0, so numbering starts at 1.
    qlonglong next = Db::scalar(QStringLiteral("select max(accessionno) from book")).toLongLong() + 1;
    // Odd lines use titles.at(i) directly, so all 50 titles are needed. Authors and publishers are
    // taken modulo their counts and need only one each.
    if (titles.size() < lines || authors.isEmpty() || publishers.isEmpty()) {
        std::fprintf(stderr, "purchase: the library has too few names\n");
        return;
    }
    auto lineValues = [&](int round, int i) {
        PurchaseLine l;
        l.title = i % 2 ? titles.at(i) : QStringLiteral("NEW TITLE %1 %2").arg(round).arg(i);
        l.author = i % 3 ? authors.at(i % authors.size()) : QStringLiteral("NEW AUTHOR %1 %2").arg(round).arg(i / 6);
        l.publisher = i % 5 ? publishers.at(i % publishers.size()) : QStringLiteral("NEW PUBLISHER %1").arg(round);
        l.almirahNo = i % 10 || almirahs.isEmpty() ? almirahs.value(i % std::max<int>(1, int(almirahs.size())),
                                                                   QStringLiteral("A1"))
                                                   : QStringLiteral("NEW%1X%2").arg(round).arg(i);
        return l;
    };

    std::vector<double> ours, theirs;
    for (int round = 0; round < repeats; ++round) {
        // Each round gets a fresh window, and filling the bill happens outside the timed span.
        auto *w = new FrmBookPurchase;
        w->show();
        settle();
        child<QComboBox>(w, "CmbVendor")->setEditText(QStringLiteral("BENCH BOOK HOUSE"));
        child<QLineEdit>(w, "TxtBill")->setText(QStringLiteral("B-%1").arg(round));
        for (int i = 0; i < lines; ++i) {
            const PurchaseLine l = lineValues(round, i);
            // next is shared with the raw side, so every book gets an accession number that no
            // other line uses.
            child<QLineEdit>(w, "TxtAccNo")->setText(QString::number(next++));
            child<QComboBox>(w, "CmbTitleEng")->setEditText(l.title);
            child<QComboBox>(w, "CmbAuthor")->setEditText(l.author);
            child<QComboBox>(w, "CmbPublisher")->setEditText(l.publisher);
            child<QLineEdit>(w, "TxtPrice")->setText(QStringLiteral("195"));
            child<QLineEdit>(w, "TxtAlmirahNo")->setText(l.almirahNo);
            child<QPushButton>(w, "CmdToList")->click();
        }
        // The bill should hold all 50 lines before saving and none afterwards; otherwise a message
        // says how many are off.
        if (w->lineCount() != lines)
            std::fprintf(stderr, "purchase: %d lines listed of %d\n", w->lineCount(), lines);
        ours.push_back(timeOnce([&] {
            child<QPushButton>(w, "CmdSave")->click();
            settle();
        }, "purchase save of 50 lines"));
        if (w->lineCount() != 0)
            std::fprintf(stderr, "purchase: %d lines not saved\n", w->lineCount());
        delete w;

        // The raw side saves its 50 lines in one transaction each.
        theirs.push_back(timeOnce([&] {
            for (int i = 0; i < lines; ++i) {
                // Passing round + repeats gives the raw side names of its own, so its new titles,
                // authors and publishers have not already been created by the window's saves.
                const PurchaseLine l = lineValues(round + repeats, i);
                const qlonglong acc = next++;
                raw.exec("begin immediate");
                // Each line checks the accession number, then looks up the title, author and
                // publisher by name and inserts any that are missing; a run result of 0 is taken
                // to mean no row.
                raw.run("select count(*) from book where accessionno = ?", {acc});
                if (raw.run("select titleid,name from booktitle where name = ? and inenglish = true", {l.title}) == 0)
                    raw.run("insert into booktitle (name,inenglish) values (?,true) returning titleid", {l.title});
                if (raw.run("select authorid from author where name = ?", {l.author}) == 0)
                    raw.run("insert into author (name) values (?) returning authorid", {l.author});
                if (raw.run("select publisherid from publisher where name = ?", {l.publisher}) == 0)
                    raw.run("insert into publisher (name) values (?) returning publisherid", {l.publisher});
                // The almirah's tag counter is bumped; when no row is updated, the almirah is
                // created with tag 1.
                if (raw.run("update almirah set lasttagno = lasttagno + 1 where almirahno = ? returning lasttagno",
                            {l.almirahNo})
                    == 0)
                    raw.run("insert into almirah (almirahno,lasttagno) values (?,1)", {l.almirahNo});
                // The book row uses ids of 1 for title, publisher and author, whatever names were
                // looked up above.
                raw.run("insert into book (accessionno,titleid,publisherid,authorid,subject,edition,price,inenglish,"
                        "vendor,purchasedate,billno,almirahno,tagno) values (?,1,1,1,'',''  ,195,true,'BENCH',?,'B',?,1)",
                        {acc, QDate::currentDate().toString(Qt::ISODate), l.almirahNo});
                raw.exec("commit");
            }
        }));
    }
    line("purchase save of 50 lines", size.copies, median(ours), median(theirs));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As main() does; QUILLMERE_BENCH_PLAIN_HEAP=1 leaves the heap as it is.
    if (!qEnvironmentVariableIsSet("QUILLMERE_BENCH_PLAIN_HEAP"))
        KeepFreedMemory();
    QApplication app(argc, argv);
    // --engine postgresql --server URL: the library is copied into that
    // empty database and the desk works there; the floor is libpq's.
    QStringList args = QApplication::arguments().mid(1);
    // Takes --engine and --server, with their values, out of the arguments and leaves the
    // positional ones. A flag given last without a value stays in place, so with "large --engine",
    // "--engine" is read as the repeats argument, which toInt turns into 0 and max then raises to
    // 1.
    QString engine = QStringLiteral("sqlite"), server;
    for (int i = 0; i + 1 < args.size();) {
        if (args.at(i) == QLatin1String("--engine") || args.at(i) == QLatin1String("--server")) {
            (args.at(i) == QLatin1String("--engine") ? engine : server) = args.at(i + 1);
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    // The first positional argument must name a size. The engine must be sqlite, or postgresql
    // together with a server. Anything else prints the usage and exits with 2.
    SampleSize size = SampleSize::medium();
    if ((!args.isEmpty() && !SampleSize::fromName(args.at(0), &size))
        || (engine != QLatin1String("sqlite") && (engine != QLatin1String("postgresql") || server.isEmpty()))) {
        std::fprintf(stderr, "usage: bench_desk [small|medium|large] [repeats] [cache-file]"
                             " [--engine sqlite|postgresql --server URL]\n");
        return 2;
    }
    // Repeats default to 7 and are at least 1; the third positional argument is the cache file.
    const int repeats = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 7;
    const QString cache = args.value(2);
    // Every message is answered Yes, so confirmations in the windows go ahead without a dialog.
    setMessageHandler([](const MessageRecord &) { return MsgAnswer::Yes; });

    QTemporaryDir dir;
    PrepareHome(dir.path());
    // The run works on Library1.mdb, a copy of the registry file in the temporary home, with write
    // permission added for the owner.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Library1.mdb"));
    QFile::copy(QDir(dir.path()).filePath(kRegistryFileName), file);
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = QStringLiteral("Library1.mdb");
    QString error;
    if (!OpenLibraryDatabase(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // With an existing cache file, the freshly opened library is closed, replaced by a copy of the
    // cache and opened again. A failed copy or open ends the run with 1.
    if (!cache.isEmpty() && QFileInfo::exists(cache)) {
        Db::close(QLatin1String(Db::LibraryConnection));
        QFile::remove(file);
        if (!QFile::copy(cache, file) || !OpenLibraryDatabase(&error)) {
            std::fprintf(stderr, "cannot use %s: %s\n", qPrintable(cache), qPrintable(error));
            return 1;
        }
        std::fprintf(stderr, "library taken from %s\n", qPrintable(cache));
    } else {
        // Otherwise, the sample library of the chosen size is generated on the open connection and
        // timed. A generation error is printed, but the run goes on.
        const double ms = timeOnce([&] {
            if (!GenerateSampleLibrary(QLatin1String(Db::LibraryConnection), size, &error))
                std::fprintf(stderr, "generate: %s\n", qPrintable(error));
        });
        std::fprintf(stderr, "generated %d members, %d copies, %d loans in %.0f ms, %lld kB\n", size.members,
                     size.copies, size.loans, ms, QFileInfo(file).size() / 1024);
        // When a cache path is given, the connection is closed before the file is copied to it,
        // then reopened.
        if (!cache.isEmpty()) {
            Db::close(QLatin1String(Db::LibraryConnection));
            if (!QFile::copy(file, cache))
                std::fprintf(stderr, "cannot keep the library in %s\n", qPrintable(cache));
            OpenLibraryDatabase(&error);
        }
    }
    // For the server, the library is copied over a second connection and both connections are
    // closed. The data layer is then pointed at the server URL, with no file name, before it is
    // reopened.
    if (engine == QLatin1String("postgresql")) {
        const QString target = QStringLiteral("bench-server");
        bool moved = false;
        const double ms = timeOnce([&] {
            // moved is false when the server cannot be opened, in which case the copy is never
            // attempted.
            moved = Db::openServer(target, server, &error)
                && CopyLibrary(QLatin1String(Db::LibraryConnection), target, {}, &error);
        });
        Db::close(target);
        Db::close(QLatin1String(Db::LibraryConnection));
        globals().DbFolder = server;
        globals().DbFileName.clear();
        if (!moved || !OpenLibraryDatabase(&error)) {
            std::fprintf(stderr, "library on the server: %s\n", qPrintable(error));
            return 1;
        }
        std::fprintf(stderr, "library copied to the server in %.0f ms\n", ms);
    }
    // Raw gets the library connection's name and, for postgresql, the server URL; for sqlite the
    // URL is empty.
    Raw raw(QLatin1String(Db::LibraryConnection), engine == QLatin1String("postgresql") ? server : QString());
    std::printf("action\trows\tmedian_ms\traw_ms\tratio\tpaint_ms\tpeak_mb\n");

    // Reading every member through the shared routine against raw stepping.
    {
        const char *sql = "select * from libmember order by memberid";
        std::vector<double> ours, theirs;
        for (int i = 0; i < repeats; ++i) {
            // Reads the whole member table through Db::query, against raw stepping of the same
            // statement.
            ours.push_back(timeOnce([&] { Db::query(QString::fromLatin1(sql)); }));
            theirs.push_back(timeOnce([&] { raw.run(sql); }));
        }
        line("read all members (Db::query)", size.members, median(ours), median(theirs));
    }

    // Card transactions window.
    {
        std::vector<double> ours, theirs;
        for (int i = 0; i < repeats; ++i) {
            ours.push_back(timeOnce([&] {
                auto *w = new Frmcardret;
                w->show();
                settle();
                delete w;
            }, "card window open"));
            theirs.push_back(timeOnce([&] {
                raw.run("select memberid,name,cardsissued,cardsreturned,cardslost,cardsavailable,deposit,refund "
                        "from libmember order by length(memberid), memberid");
            }));
        }
        line("card window open", size.members, median(ours), median(theirs));
    }
    {
        auto *w = new Frmcardret;
        w->show();
        settle();
        std::vector<double> ours, theirs;
        for (int i = 0; i < repeats; ++i) {
            // The member for repeat i is 101 + (i*7919) % members; repeat 1 with 50,000 members
            // gives 8020.
            const QString id = QString::number(101 + (i * 7919) % size.members);
            // Loading the member, choosing Issue and filling in one card with a deposit of 100 all
            // happen before timing starts; only the click is timed.
            child<QLineEdit>(w, "txtmemberid")->setText(id);
            emit child<QLineEdit>(w, "txtmemberid")->returnPressed();
            child<QRadioButton>(w, "ChkIssue")->setChecked(true);
            child<QLineEdit>(w, "TxtCardIssued")->setText(QStringLiteral("1"));
            child<QLineEdit>(w, "txtDeposit")->setText(QStringLiteral("100"));
            ours.push_back(timeOnce([&] {
                child<QPushButton>(w, "CmdIssue")->click();
                settle();
            }, "card issue"));
            // The raw side works on the same member, so in each repeat that member gets one card
            // from the window and one from raw.
            theirs.push_back(timeOnce([&] {
                raw.exec("begin immediate");
                raw.run("select * from libmember where memberid = ?", {id});
                raw.run("update libmember set cardsissued=cardsissued+1,cardsavailable=cardsavailable+1,"
                        "deposit=deposit+100 where memberid=?",
                        {id});
                raw.run("insert into cardsissued (memberid,cardsissued,issuedt,deposit) values(?,1,'2026-01-01',100)",
                        {id});
                // The deposit's receipt, numbered from the counter.
                raw.run("update receiptcounter set lastno = lastno + 1 returning lastno");
                // The receipt takes the counter's new value, and 10000 paise is the deposit of
                // 100.
                raw.run("insert into receipt (receiptno,receiptdt,receipttime,operator,memberid,kind,paise)"
                        " values ((select lastno from receiptcounter),'2026-01-01','10:00:00','',?,'CARD',10000)",
                        {id});
                raw.exec("commit");
                raw.run("select * from libmember where memberid = ?", {id});
            }));
        }
        line("card issue", size.members, median(ours), median(theirs));
        delete w;
    }

    // Member window.
    {
        std::vector<double> ours, theirs;
        for (int i = 0; i < repeats; ++i) {
            ours.push_back(timeOnce([&] {
                auto *w = new FrmMember;
                w->show();
                settle();
                delete w;
            }, "member window open"));
            theirs.push_back(timeOnce([&] {
                raw.run("select issuedt,memberid,name,cardsissued,deposit from libmember"
                        " order by issuedt, length(memberid), memberid");
            }));
        }
        line("member window open", size.members, median(ours), median(theirs));
    }
    // The Today window: its figures, charts and ten most lent titles.
    {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // The ranges run from 29 days ago and from 11 months ago up to today, all as ISO date
        // text.
        const QString monthAgo = QDate::currentDate().addDays(-29).toString(Qt::ISODate);
        const QString yearAgo = QDate::currentDate().addMonths(-11).toString(Qt::ISODate);
        std::vector<double> ours, theirs;
        for (int i = 0; i < repeats; ++i) {
            ours.push_back(timeOnce([&] {
                auto *w = new FrmToday;
                w->show();
                settle();
                delete w;
            }, "today window open"));
            theirs.push_back(timeOnce([&] {
                raw.run("select count(*) from bookissue where Issuedt = ?", {today});
                raw.run("select count(*) from bookissue where returnDt = ?", {today});
                raw.run("select count(*) from bookissue i join book b on b.accessionno = i.Accessionno"
                        " where i.returnDt is null and b.statusid = 'O'");
                raw.run("select count(*) from bookissue i join book b on b.accessionno = i.Accessionno"
                        " where i.returnDt is null and b.statusid = 'O' and i.Duedt < ?", {today});
                raw.run("select count(*) from libmember where IssueDt >= ? and IssueDt <= ?", {monthAgo, today});
                raw.run("select kind, sum(paise) from receipt where receiptdt = ? group by kind", {today});
                raw.run("select Issuedt, count(*) from bookissue where Issuedt >= ? and Issuedt <= ? group by Issuedt",
                        {yearAgo, today});
                raw.run("select returnDt, count(*) from bookissue where returnDt >= ? and returnDt <= ? group by returnDt",
                        {monthAgo, today});
                // Gets the ten most lent titles of the current year from titleloans, with ties
                // ordered by name.
                raw.run("select t.name, t.inenglish, l.loans from titleloans l join booktitle t on t.titleid ="
                        " l.titleid where l.loanyear = ? order by 3 desc, 1 limit 10",
                        {QDate::currentDate().year()});
            }));
        }
        line("today window open", size.loans, median(ours), median(theirs));
    }
    {
        auto *w = new FrmMember;
        w->show();
        settle();
        // Query mode with an empty member id lists all members, and CmdNext then steps through
        // them.
        child<QPushButton>(w, "cmdquery")->click();
        child<QLineEdit>(w, "txtMemid")->clear();
        emit child<QLineEdit>(w, "txtMemid")->returnPressed(); // all members, answered Yes
        settle();
        const char *browseOne = "select memberid,issuedt,deposit,refund,cardsissued,remarks,name,cardsavailable,"
                                "cardsreturned,cardslost,address,city,state,phone,title,dob,months,photopath"
                                " from libmember where memberid = ?";
        std::vector<double> ours, theirs;
        // Next is timed three times as often as the other actions.
        for (int i = 0; i < repeats * 3; ++i) {
            ours.push_back(timeOnce([&] {
                child<QPushButton>(w, "CmdNext")->click();
                settle();
            }, "member Next"));
            // The raw side reads one member per step, from id 102 upward.
            theirs.push_back(timeOnce([&] { raw.run(browseOne, {QString::number(102 + i)}); }));
        }
        line("member Next", size.members, median(ours), median(theirs));
        ours.clear();
        theirs.clear();
        for (int i = 0; i < repeats; ++i) {
            // Each repeat sets a new remark, so every save has a change to write.
            child<QLineEdit>(w, "txtremark")->setText(QStringLiteral("BENCH %1").arg(i));
            ours.push_back(timeOnce([&] {
                child<QPushButton>(w, "cmdsave")->click();
                settle();
            }, "member save"));
            // The id is read after the save, and the raw update goes to that same member.
            const QString id = child<QLineEdit>(w, "txtMemid")->text();
            theirs.push_back(timeOnce([&] {
                raw.run("update libmember set remarks = ? where memberid = ?", {QStringLiteral("RAW"), id});
                raw.run(browseOne, {id});
            }));
        }
        line("member save", size.members, median(ours), median(theirs));
        delete w;
    }

    // The three windowed sections run last, in this order, so purchase adds its books only after
    // circulation and find have run.
    circulation(raw, size, repeats);
    findAndUpdate(raw, size, repeats);
    purchase(raw, size, repeats);
    std::fprintf(stderr, "peak resident %ld MB\n", peakMb());
    return 0;
}
