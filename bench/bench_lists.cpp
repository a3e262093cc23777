// Times the record-set and grid path with 100,000 rows: insert, read whole,
// fill a grid, filter as the name windows do, and fill a combo box.
// Run: build/bench/bench_lists [rows]
#include "shell/apphome.h"
#include "widgets/combolistmodel.h"
#include "data/database.h"
#include "widgets/flexgrid.h"
#include "data/globals.h"
#include "widgets/routines.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

// Returns the VmRSS figure from /proc/self/status in kB, or -1 if the file won't open or has no
// such line. For "VmRSS:\t  51234 kB", mid(6) drops the key, trimmed() gives "51234 kB" and the
// first space-separated token is 51234.
static long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &l : lines) {
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, since the platform plugin is chosen then;
    // offscreen lets the grid and combo be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for a non-numeric argument, and then the insert loop adds no rows.
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    PrepareHome(dir.path());
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    OpenLibraryDatabase();

    QElapsedTimer t;
    t.start();
    {
        // All inserts run in this one transaction, committed once when the loop ends.
        DbTransaction tx;
        // Names are zero-padded to six digits, e.g. 42 becomes "AUTHOR 000042", so name order
        // matches id order.
        for (int i = 1; i <= rows; ++i)
            Db::exec(QStringLiteral("insert into author (authorid,name) values (?,?)"),
                     {i, QStringLiteral("AUTHOR %1").arg(i, 6, 10, QLatin1Char('0'))});
        tx.commit();
    }
    // restart() returns the time since the last start and starts again, so each printed time
    // covers only its own step.
    std::printf("insert %d rows: %lld ms\n", rows, t.restart());

    Recordset rs = OpenRecordset(QStringLiteral("select name from author order by name"));
    std::printf("read whole: %lld ms (%d rows)\n", t.restart(), rs.recordCount());

    FlexGrid grid;
    Class1::AddColumn(&grid, {QStringLiteral("Author Name")});
    Class1::FillGrid(&grid, rs);
    grid.resize(600, 800);
    grid.show();
    app.processEvents();
    std::printf("fill and show grid: %lld ms\n", t.restart());

    // With six-digit padding this matches AUTHOR 050000 to 059999, which is 10,000 rows at the
    // default count.
    rs.setFilter(QStringLiteral("name like 'AUTHOR 05%'"));
    Class1::FillGrid(&grid, rs);
    app.processEvents();
    std::printf("filter and refill: %lld ms (%d rows)\n", t.restart(), rs.recordCount());

    QComboBox combo;
    combo.setEditable(true);
    FillComboWithIds(&combo, QStringLiteral("select name, authorid from author order by name"));
    std::printf("fill combo: %lld ms (%d items)\n", t.restart(), combo.count());
    combo.setEditText(QStringLiteral("AUTHOR 0999"));
    AutoCompleteCombo(&combo);
    std::printf("auto-complete: %lld ms -> %s\n", t.restart(), qPrintable(combo.currentText()));
    // Read last, while the recordset, grid and combo are all still alive.
    std::printf("resident memory: %ld kB\n", residentKb());
    return 0;
}
