// Times the two largest reports the selection windows print, straight to PDF:
// the member history over a million loans and the book detail report over
// 200,000 books. Prints time and peak resident memory of each.
// Run: build/bench/bench_reports [loans] [books]
#include "data/database.h"
#include "data/globals.h"
#include "reports/report.h"
#include "reports/reportengine.h"
#include "reports/reportselection.h"
#include "shell/apphome.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

static long statusKb(const char *key)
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

static void seed(int loans, int books)
{
    DbTransaction tx;
    for (int i = 1; i <= 500; ++i) {
        Db::exec(QStringLiteral("insert into author (authorid,name) values (?,?)"), {i, QStringLiteral("AUTHOR %1").arg(i)});
        Db::exec(QStringLiteral("insert into publisher (publisherid,name) values (?,?)"),
                 {i, QStringLiteral("PUBLISHER %1").arg(i)});
    }
    for (int i = 1; i <= 20000; ++i)
        Db::exec(QStringLiteral("insert into booktitle (titleid,name,inenglish) values (?,?,1)"),
                 {i, QStringLiteral("A BOOK TITLE NUMBER %1").arg(i)});
    const QDate start(2000, 1, 1);
    for (int i = 1; i <= books; ++i)
        Db::exec(QStringLiteral("insert into book (accessionno,titleid,publisherid,authorid,subject,price,inenglish,"
                                "vendor,purchasedate,almirahno,tagno) values (?,?,?,?,?,?,1,?,?,?,?)"),
                 {i, 1 + i % 20000, 1 + i % 500, 1 + i % 497, QStringLiteral("SUBJECT %1").arg(i % 40), 100 + i % 300,
                  QStringLiteral("VENDOR %1").arg(i % 60), start.addDays(i % 3000), QStringLiteral("A%1").arg(i % 30),
                  i / 30});
    for (int i = 1; i <= 5000; ++i)
        Db::exec(QStringLiteral("insert into libmember (memberid,name,city,state) values (?,?,'PUNE','MAHARASHTRA')"),
                 {QString::number(100 + i), QStringLiteral("MEMBER %1").arg(i)});
    for (int i = 1; i <= loans; ++i) {
        const QDate issued = start.addDays(i % 3000);
        Db::exec(QStringLiteral("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt,returnDt,latefee) "
                                "values (?,?,?,?,?,?)"),
                 {1 + i % books, QString::number(101 + i % 5000), issued, issued.addDays(7), issued.addDays(7 + i % 5),
                  i % 5});
    }
    tx.commit();
}

static void run(const char *what, const QString &file, const QString &sort)
{
    PrepareReport();
    Report *r = Report::main();
    r->SortFields[0] = sort;
    r->ReportFileName = globals().AppFolder + file;
    r->Formulas[0] = LibraryNameSetting();
    QElapsedTimer t;
    t.start();
    QString error;
    const QString pdf = globals().AppFolder + file + QStringLiteral(".pdf");
    // The steps one by one, then the whole as the windows run it.
    ReportDefinition def;
    ReportDefinition::load(r->ReportFileName, &def, &error);
    ReportData data;
    FetchReportData(def, QString(), r->SortFields.toList(), &data, &error);
    const qint64 fetched = t.restart();
    QHash<QString, QString> formulas;
    CollectFormulas(r->Formulas.toList(), &formulas, &error);
    auto laid = LayoutReport(def, data, formulas, file, QDateTime::currentDateTime());
    const qint64 laidOut = t.restart();
    WriteReportPdf(*laid, pdf, &error);
    const qint64 written = t.restart();
    std::printf("%s: %lld records read in %lld ms, %lld pages laid out in %lld ms, painted in %lld ms\n", what,
                qint64(data.rows.size()), fetched, qint64(laid->pages.size()), laidOut, written);
    laid.reset();
    data.rows.clear();
    t.restart();
    const bool ok = r->exportPdf(pdf, &error);
    std::printf("%s: %s in %lld ms, %lld kB PDF, peak resident %ld kB\n", what, ok ? "written" : qPrintable(error),
                t.elapsed(), QFile(pdf).size() / 1024, statusKb("VmHWM:"));
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int loans = argc > 1 ? atoi(argv[1]) : 1000000;
    const int books = argc > 2 ? atoi(argv[2]) : 200000;
    QTemporaryDir dir;
    PrepareHome(dir.path());
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    globals().LibraryName = QStringLiteral("CITY LIBRARY");
    OpenLibraryDatabase();
    InstallReportFiles();

    QElapsedTimer t;
    t.start();
    seed(loans, books);
    std::printf("seed %d loans, %d books: %lld ms, resident %ld kB\n", loans, books, t.elapsed(), statusKb("VmRSS:"));
    std::fflush(stdout);
    run("book detail (authbook.rpt)", QStringLiteral("authbook.rpt"), QStringLiteral("+{book.accessionno}"));
    run("member history (memberlog.rpt)", QStringLiteral("memberlog.rpt"), QStringLiteral("+{bookissue.issuedt}"));
    return 0;
}
