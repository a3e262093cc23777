// Times the largest reports the selection windows print, on a generated
// library: the member report to PDF and to its preview's first page, the
// member history (all loans, and one month of them) and the book detail
// report to PDF. One tab-separated line per report:
//   report  records  pages  ms  peak_mb
// Run: build/bench/bench_reports [small|medium|large] [only-this-report]
// "writer" (never run by default) times Qt's PDF writer alone on 1,000 pages
// of the member history, laid out and painted once beforehand.
// The generated library is kept in /tmp between runs (one file per size and
// schema), since the large one takes most of a minute to make.
#include "data/database.h"
#include "data/globals.h"
#include "data/schema.h"
#include "reports/report.h"
#include "reports/reportengine.h"
#include "reports/reportpreview.h"
#include "reports/reportselection.h"
#include "shell/application.h"
#include "shell/apphome.h"
#include "shell/samplelibrary.h"
#include "widgets/message.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &l : lines) {
        if (l.startsWith(key))
            return l.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Starts the peak resident size afresh, so each report's peak is its own.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The cached library for this size and this schema: a schema change (a new
// index) makes a new file.
QString cachedLibrary(const QString &sizeName)
{
    const QByteArray schema = Schema::templateStatements().join(QLatin1Char('\n')).toUtf8();
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(schema, QCryptographicHash::Sha1).toHex().left(10));
    return QStringLiteral("/tmp/quillmere-bench-%1-%2.mdb").arg(sizeName, tag);
}

bool prepareLibrary(const QString &home, const QString &sizeName, const SampleSize &size, QString *error)
{
    const QString cache = cachedLibrary(sizeName);
    if (!QFileInfo::exists(cache)) {
        const QString fresh = cache + QStringLiteral(".part");
        QFile::remove(fresh);
        if (!QFile::copy(QDir(home).filePath(kRegistryFileName), fresh))
            return false;
        QFile::setPermissions(fresh, QFile::permissions(fresh) | QFile::WriteOwner);
        QElapsedTimer t;
        t.start();
        if (!Db::open(QStringLiteral("generate"), fresh, error)
            || !GenerateSampleLibrary(QStringLiteral("generate"), size, error)) {
            Db::close(QStringLiteral("generate"));
            return false;
        }
        Db::close(QStringLiteral("generate"));
        QFile::rename(fresh, cache);
        std::fprintf(stderr, "generated %s in %lld ms\n", qPrintable(cache), t.elapsed());
    }
    globals().DbFolder = QStringLiteral("/tmp/");
    globals().DbFileName = QFileInfo(cache).fileName();
    return OpenLibraryDatabase(error);
}

void line(const char *what, qint64 records, qint64 pages, qint64 ms, const QString &more = QString())
{
    std::printf("%s\t%lld\t%lld\t%lld\t%ld%s%s\n", what, records, pages, ms, statusKb("VmHWM:") / 1024,
                more.isEmpty() ? "" : "\t", qPrintable(more));
    std::fflush(stdout);
}

void setUp(const QString &file, const QString &sort, const QString &selection = QString())
{
    PrepareReport();
    Report *r = Report::main();
    r->SortFields[0] = sort;
    r->ReportFileName = globals().AppFolder + file;
    r->WindowTitle = file;
    r->Formulas[0] = LibraryNameSetting();
    r->SelectionFormula = selection;
}

qint64 recordCount(const QString &table)
{
    return Db::scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
}

// Straight to a PDF file, as Destination 2 does.
void toPdf(const char *what, const QString &file, const QString &sort, qint64 records,
           const QString &selection = QString())
{
    setUp(file, sort, selection);
    const QString pdf = globals().AppFolder + file + QStringLiteral(".pdf");
    QFile::remove(pdf);
    resetPeak();
    QElapsedTimer t;
    t.start();
    QString error;
    const bool ok = Report::main()->exportPdf(pdf, &error);
    const qint64 ms = t.elapsed();
    qint64 pages = 0;
    if (ok) {
        // Pages of the written file: one /Type /Page object each.
        QFile f(pdf);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray all = f.readAll();
            pages = all.count("/Type /Page\n") + all.count("/Type /Page ") + all.count("/Type /Page>");
        }
    }
    QFile::remove(pdf);
    if (!ok) {
        line(what, records, pages, ms, error);
        return;
    }
    const long peak = statusKb("VmHWM:") / 1024;
    // The same report again, taken apart.
    t.restart();
    const auto report = Report::main()->produce(&error);
    const qint64 read = t.restart();
    ForEachReportPage(*report, 0, int(report->pages.size()) - 1, [](int, const ReportPage &) { return true; });
    const qint64 layout = t.restart();
    std::printf("%s\t%lld\t%lld\t%lld\t%ld\t%lld\t%lld\t%lld\n", what, records, pages, ms, peak, read, layout,
                ms - read - layout);
    std::fflush(stdout);
}

// Action 1 to the first page painted in the preview.
void toPreview(const char *what, const QString &file, const QString &sort, qint64 records)
{
    setUp(file, sort);
    QWidget *shown = nullptr;
    Report::setPreviewHost([&](QWidget *w) {
        shown = w;
        w->resize(1200, 900);
        w->show();
    });
    resetPeak();
    QElapsedTimer t;
    t.start();
    Report::main()->setAction(1);
    QApplication::processEvents();
    auto *preview = qobject_cast<ReportPreview *>(shown);
    auto *image = preview ? preview->findChild<QLabel *>(QStringLiteral("ImgPage")) : nullptr;
    const bool painted = image && !image->pixmap().isNull();
    const qint64 ms = t.elapsed();
    line(what, records, preview ? preview->pageCount() : 0, ms, painted ? QString() : QStringLiteral("no page shown"));
    Report::setPreviewHost({});
    delete shown;
}

// How fast the PDF writer itself takes pages, against the program's export
// of the same pages. The program: the first pages of a fresh report laid
// out and painted into a new file as an export does, every text shaped as
// it first comes. The floor: the same pages, laid out beforehand and painted
// once to warm every cache, painted again into a new file; every text is
// then drawn from glyphs shaped beforehand, gathered into one run per font
// and page, so what is left is Qt's writer (and the painter).
void writerAlone(const char *what, const QString &file, const QString &sort, int pages)
{
    setUp(file, sort);
    QString error;
    qint64 programMs = 0;
    {
        const auto fresh = Report::main()->produce(&error);
        if (!fresh) {
            line(what, 0, 0, 0, error);
            return;
        }
        const QString pdf = globals().AppFolder + QStringLiteral("program.pdf");
        QElapsedTimer t;
        t.start();
        QPdfWriter writer(pdf);
        writer.setResolution(1440);
        writer.setPageLayout(fresh->pageLayout);
        QPainter p(&writer);
        ForEachReportPage(*fresh, 0, pages - 1, [&](int index, const ReportPage &page) {
            if (index > 0)
                writer.newPage();
            PaintReportPage(&p, *fresh, page);
            return true;
        });
        p.end();
        programMs = t.elapsed();
        QFile::remove(pdf);
    }
    const auto report = Report::main()->produce(&error);
    if (!report) {
        line(what, 0, 0, 0, error);
        return;
    }
    QList<ReportPage> laid;
    qint64 glyphs = 0;
    ForEachReportPage(*report, 0, pages - 1, [&](int, const ReportPage &page) {
        laid << page;
        for (const ReportText &t : page.texts)
            glyphs += t.text.size();
        return true;
    });
    const QString pdf = globals().AppFolder + QStringLiteral("writer.pdf");
    qint64 ms = 0;
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer t;
        t.start();
        QPdfWriter writer(pdf);
        writer.setResolution(1440);
        writer.setPageLayout(report->pageLayout);
        QPainter p(&writer);
        for (int i = 0; i < laid.size(); ++i) {
            if (i > 0)
                writer.newPage();
            PaintReportPage(&p, *report, laid.at(i));
        }
        p.end();
        ms = t.elapsed();
    }
    QFile::remove(pdf);
    line(what, glyphs, laid.size(), ms,
         QStringLiteral("%1 us a glyph, %2 ms a page").arg(1000.0 * ms / qMax<qint64>(1, glyphs), 0, 'f', 3)
             .arg(double(ms) / qMax<qsizetype>(1, laid.size()), 0, 'f', 2));
    line("program's export of the same pages", glyphs, laid.size(), programMs,
         QStringLiteral("%1x the writer alone").arg(double(programMs) / qMax<qint64>(1, ms), 0, 'f', 2));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As main() does; QUILLMERE_BENCH_PLAIN_HEAP=1 leaves the heap as it is.
    if (!qEnvironmentVariableIsSet("QUILLMERE_BENCH_PLAIN_HEAP"))
        KeepFreedMemory();
    QApplication app(argc, argv);
    const QString sizeName = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("large");
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    SampleSize size;
    if (!SampleSize::fromName(sizeName, &size)) {
        std::fprintf(stderr, "usage: bench_reports [small|medium|large] [member|preview|history|month|book|writer]\n");
        return 2;
    }
    setMessageHandler([](const MessageRecord &m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return MsgAnswer::Yes;
    });
    QTemporaryDir dir;
    QString error;
    if (!PrepareHome(dir.path(), &error) || !prepareLibrary(dir.path(), sizeName.toLower(), size, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    globals().LibraryName = QStringLiteral("SAMPLE LIBRARY");
    InstallReportFiles();
    const qint64 members = recordCount(QStringLiteral("libmember"));
    const qint64 loans = recordCount(QStringLiteral("bookissue"));
    const qint64 books = recordCount(QStringLiteral("book"));
    const QDate last = Db::scalar(QStringLiteral("select max(Issuedt) from bookissue")).toDate();
    const QDate monthStart(last.year(), last.month(), 1);
    const QString month = PeriodFormula(QStringLiteral("{BOOKISSUE.ISSUEDT}"), monthStart, last);
    const qint64 monthLoans =
        Db::scalar(QStringLiteral("select count(*) from bookissue where Issuedt >= ? and Issuedt <= ?"),
                   {monthStart, last})
            .toLongLong();

    std::printf("report\trecords\tpages\tms\tpeak_mb\tread_ms\tlayout_ms\twrite_ms\n");
    auto wanted = [&](const char *name) { return only.isEmpty() || only == QLatin1String(name); };
    if (wanted("member"))
        toPdf("member report to PDF", QStringLiteral("member.rpt"), QStringLiteral("+{libmember.name}"), members);
    if (wanted("preview"))
        toPreview("member report preview, first page", QStringLiteral("member.rpt"), QStringLiteral("+{libmember.name}"),
                  members);
    if (wanted("history"))
        toPdf("member history to PDF", QStringLiteral("memberlog.rpt"), QStringLiteral("+{bookissue.issuedt}"), loans);
    if (wanted("month"))
        toPdf("member history, one month, to PDF", QStringLiteral("memberlog.rpt"),
              QStringLiteral("+{bookissue.issuedt}"), monthLoans, month);
    if (only == QLatin1String("writer"))
        writerAlone("PDF writer alone, member history pages (records: glyphs)", QStringLiteral("memberlog.rpt"),
                    QStringLiteral("+{bookissue.issuedt}"), 1000);
    if (wanted("book"))
        toPdf("book detail (by author) to PDF", QStringLiteral("authbook.rpt"), QStringLiteral("+{book.accessionno}"),
              books);
    return 0;
}
