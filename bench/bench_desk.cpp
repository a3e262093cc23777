// Times the desk actions people use most on a generated library, driving the
// real windows offscreen, and runs the same statements through raw SQLite in
// the same run for comparison. One tab-separated line per action:
//   action  rows  median_ms  raw_ms  ratio  peak_mb
// Run: build/bench/bench_desk [small|medium|large] [repeats]
// (medium when not given; large is 200,000 copies, 50,000 members, 1,000,000 loans)
#include "data/database.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "members/frmcardret.h"
#include "members/frmmember.h"
#include "shell/apphome.h"
#include "shell/samplelibrary.h"
#include "widgets/message.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

long peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n')) {
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double timeOnce(const std::function<void()> &action)
{
    QElapsedTimer t;
    t.start();
    action();
    return t.nsecsElapsed() / 1e6;
}

// Raw SQLite on the same file: each statement prepared, bound as text,
// stepped to the end with every cell read.
class Raw
{
public:
    explicit Raw(const QString &file) { sqlite3_open(file.toUtf8().constData(), &m_db); }
    ~Raw() { sqlite3_close(m_db); }
    int run(const char *sql, const QStringList &binds = {})
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(m_db));
            return -1;
        }
        for (int i = 0; i < binds.size(); ++i) {
            const QByteArray b = binds.at(i).toUtf8();
            sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
            ++rows;
        }
        sqlite3_finalize(st);
        return rows;
    }
    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
};

void line(const char *action, qint64 rows, double ms, double raw)
{
    std::printf("%s\t%lld\t%.2f\t%.2f\t%.1f\t%ld\n", action, rows, ms, raw, raw > 0 ? ms / raw : 0.0, peakMb());
    std::fflush(stdout);
}

template <typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

void settle()
{
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SampleSize size = SampleSize::medium();
    if (argc > 1 && !SampleSize::fromName(QString::fromLocal8Bit(argv[1]), &size)) {
        std::fprintf(stderr, "usage: bench_desk [small|medium|large] [repeats]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    setMessageHandler([](const MessageRecord &) { return MsgAnswer::Yes; });

    QTemporaryDir dir;
    PrepareHome(dir.path());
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
    {
        const double ms = timeOnce([&] {
            if (!GenerateSampleLibrary(QLatin1String(Db::LibraryConnection), size, &error))
                std::fprintf(stderr, "generate: %s\n", qPrintable(error));
        });
        std::fprintf(stderr, "generated %d members, %d copies, %d loans in %.0f ms, %lld kB\n", size.members,
                     size.copies, size.loans, ms, QFileInfo(file).size() / 1024);
    }
    Raw raw(file);
    std::printf("action\trows\tmedian_ms\traw_ms\tratio\tpeak_mb\n");

    // Reading every member through the shared routine against raw stepping.
    {
        const char *sql = "select * from libmember order by memberid";
        std::vector<double> ours, theirs;
        for (int i = 0; i < repeats; ++i) {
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
            }));
            theirs.push_back(timeOnce([&] {
                raw.run("select memberid,name,cardsissued,cardsreturned,cardslost,cardsavailable,deposit,refund "
                        "from libmember order by cast(memberid as integer), memberid");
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
            const QString id = QString::number(101 + (i * 7919) % size.members);
            child<QLineEdit>(w, "txtmemberid")->setText(id);
            emit child<QLineEdit>(w, "txtmemberid")->returnPressed();
            child<QRadioButton>(w, "ChkIssue")->setChecked(true);
            child<QLineEdit>(w, "TxtCardIssued")->setText(QStringLiteral("1"));
            child<QLineEdit>(w, "txtDeposit")->setText(QStringLiteral("100"));
            ours.push_back(timeOnce([&] {
                child<QPushButton>(w, "CmdIssue")->click();
                settle();
            }));
            theirs.push_back(timeOnce([&] {
                raw.exec("begin");
                raw.run("select * from libmember where memberid = ?", {id});
                raw.run("update libmember set cardsissued=cardsissued+1,cardsavailable=cardsavailable+1,"
                        "deposit=deposit+100 where memberid=?",
                        {id});
                raw.run("insert into cardsissued (memberid,cardsissued,issuedt,deposit) values(?,1,'2026-01-01',100)",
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
            }));
            theirs.push_back(timeOnce([&] {
                raw.run("select issuedt,memberid,name,cardsissued,deposit from libmember"
                        " order by issuedt, cast(memberid as integer), memberid");
            }));
        }
        line("member window open", size.members, median(ours), median(theirs));
    }
    {
        auto *w = new FrmMember;
        w->show();
        settle();
        child<QPushButton>(w, "cmdquery")->click();
        child<QLineEdit>(w, "txtMemid")->clear();
        emit child<QLineEdit>(w, "txtMemid")->returnPressed(); // all members, answered Yes
        settle();
        const char *browseOne = "select memberid,issuedt,deposit,refund,cardsissued,remarks,name,cardsavailable,"
                                "cardsreturned,cardslost,address,city,state,phone,title,dob,months,photopath"
                                " from libmember where memberid = ?";
        std::vector<double> ours, theirs;
        for (int i = 0; i < repeats * 3; ++i) {
            ours.push_back(timeOnce([&] {
                child<QPushButton>(w, "CmdNext")->click();
                settle();
            }));
            theirs.push_back(timeOnce([&] { raw.run(browseOne, {QString::number(102 + i)}); }));
        }
        line("member Next", size.members, median(ours), median(theirs));
        ours.clear();
        theirs.clear();
        for (int i = 0; i < repeats; ++i) {
            child<QLineEdit>(w, "txtremark")->setText(QStringLiteral("BENCH %1").arg(i));
            ours.push_back(timeOnce([&] {
                child<QPushButton>(w, "cmdsave")->click();
                settle();
            }));
            const QString id = child<QLineEdit>(w, "txtMemid")->text();
            theirs.push_back(timeOnce([&] {
                raw.run("update libmember set remarks = ? where memberid = ?", {QStringLiteral("RAW"), id});
                raw.run(browseOne, {id});
            }));
        }
        line("member save", size.members, median(ours), median(theirs));
        delete w;
    }
    std::fprintf(stderr, "peak resident %ld MB\n", peakMb());
    return 0;
}
