/*
 * Checks the spine label sheets that WriteSpineLabels writes, both end to end and by geometry.
 * scannedBackExactly renders the PDF with pdftoppm, reads every Code 128 symbol back with zbarimg
 * through readBack, and compares the numbers page by page with the accessions it handed in. It is
 * skipped when haveTools does not find both programs. everythingStaysInItsCell needs neither
 * program: it asks for the DrawnLabel records and checks that every drawn box lies inside its cell
 * and that no two cells on a page overlap. refusals checks three refusal messages and that a
 * refused write leaves no file behind.
 */
#include "books/spinelabels.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool haveTools()
{
    // True only when both programs are found on the PATH; if either is absent, scannedBackExactly
    // skips rather than fails.
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

// Every Code 128 symbol a scanner reads off the pages, printed at 300 dpi,
// page by page.
QStringList readBack(const QString &pdf, const QString &folder)
{
    // Renders every page as a 300 dpi grayscale PNG whose name starts with folder/page, so each
    // page gets its own file in folder.
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                              QStringLiteral("-png"), pdf, folder + QStringLiteral("/page")});
    // A failure returns a one-item list holding the reason, which can never equal a list of
    // numbers, so the caller's QCOMPARE fails and prints it. Each wait gives up after two minutes.
    if (!render.waitForFinished(120000) || render.exitCode() != 0)
        return {QStringLiteral("pdftoppm failed")};
    QStringList found;
    // Name order is taken as page order, and the caller's per-page groups depend on it.
    const QStringList pages = QDir(folder).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString &page : pages) {
        QProcess scan;
        // -Sdisable turns every symbology off and -Scode128.enable turns Code 128 back on, so only
        // Code 128 symbols are reported; --raw prints just the decoded text, one per line.
        scan.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                               QStringLiteral("-Sdisable"), QStringLiteral("-Scode128.enable"),
                                               QDir(folder).filePath(page)});
        // Only a hang aborts the scan; a page where nothing decodes adds no numbers.
        if (!scan.waitForFinished(120000))
            return {QStringLiteral("zbarimg hung")};
        const QStringList lines = QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList onPage = lines;
        // zbarimg does not promise an order: the page's numbers, sorted as numbers.
        std::sort(onPage.begin(), onPage.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
        // Pages are appended in order, so the result is one flat list whose per-page runs line up
        // with the caller's perPage.
        found << onPage;
    }
    return found;
}

} // namespace

class TestSpineLabels : public QObject
{
    Q_OBJECT

private slots:
    void scannedBackExactly_data();
    void scannedBackExactly();
    void everythingStaysInItsCell_data();
    void everythingStaysInItsCell();
    void refusals();
};

void TestSpineLabels::scannedBackExactly_data()
{
    // layout indexes StandardLabelLayouts(), first is the place on the first sheet where printing
    // starts, and count is how many labels are printed.
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    // Taking the grids in the row names, 30 labels from place 0 of 24 fill page one and put 6 on
    // page two; the second row puts 17 labels on places 23 to 39 and 3 on the next page; the third
    // puts one label in place 64 and 8 on page two.
    QTest::newRow("3 x 8, a full sheet and more") << 0 << 0 << 30;
    QTest::newRow("4 x 10, half-used sheet") << 1 << 23 << 20;
    QTest::newRow("5 x 13, small labels, the last place first") << 2 << 64 << 9;
}

void TestSpineLabels::scannedBackExactly()
{
    QFETCH(int, layout);
    QFETCH(int, first);
    QFETCH(int, count);
    if (!haveTools())
        QSKIP("pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Short and the longest accession numbers, Hindi and English titles.
    QList<SpineLabel> labels;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        // Cycles through three kinds of accession: i = 0 gives 2147483647, the largest 32-bit
        // signed value, i = 1 gives 2 and i = 2 gives 1074, so long and short barcodes share a
        // sheet.
        const qlonglong accession = i % 3 == 0 ? 2147483647 - i : i % 3 == 1 ? 1 + i : 1000 + 37 * i;
        labels << SpineLabel{accession, QStringLiteral("A%1").arg(i % 7), i + 1,
                             i % 2 ? QStringLiteral("गोदान") : QStringLiteral("THE GUIDE"),
                             QStringLiteral("CITY LIBRARY")};
        // expected keeps the print order; it is regrouped by page below.
        expected << QString::number(accession);
    }
    const LabelLayout sheet = StandardLabelLayouts().at(layout);
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    QString why;
    QVERIFY2(WriteSpineLabels(pdf, sheet, first, labels, &why), qPrintable(why));
    // When QUILLMERE_KEEP_PICTURES names a folder, a copy of each PDF is kept there as
    // labels-<layout>.pdf for inspection by eye; the result of the copy is not checked.
    if (!qEnvironmentVariableIsEmpty("QUILLMERE_KEEP_PICTURES"))
        QFile::copy(pdf, QDir(qEnvironmentVariable("QUILLMERE_KEEP_PICTURES"))
                             .filePath(QStringLiteral("labels-%1.pdf").arg(layout)));

    // Page by page, the numbers of the labels that went on it.
    QStringList perPage;
    QList<QStringList> pages;
    // position is the place the next label takes; it starts at first on the first page and at 0 on
    // every later one.
    int position = first;
    for (const QString &e : expected) {
        // A page is opened for the first label without resetting position, and again whenever the
        // current page is full; only those later pages start at place 0. With first 64 and 65
        // places, label one opens page one at 64, and label two finds position 65 and opens page
        // two at 0.
        if (pages.isEmpty() || position == sheet.perPage()) {
            pages << QStringList();
            if (pages.size() > 1)
                position = 0;
        }
        pages.last() << e;
        ++position;
    }
    for (QStringList &p : pages) {
        // Sorted numerically, as readBack sorts each scanned page, so the two flat lists compare
        // equal only when every page holds exactly its own labels.
        std::sort(p.begin(), p.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
        perPage << p;
    }
    QCOMPARE(readBack(pdf, dir.path()), perPage);
}

void TestSpineLabels::everythingStaysInItsCell_data()
{
    QTest::addColumn<int>("layout");
    // One row per standard layout, named after it, so a layout added to the list is covered
    // without editing the test.
    for (int i = 0; i < StandardLabelLayouts().size(); ++i)
        QTest::newRow(qPrintable(StandardLabelLayouts().at(i).name)) << i;
}

void TestSpineLabels::everythingStaysInItsCell()
{
    QFETCH(int, layout);
    QTemporaryDir dir;
    const LabelLayout sheet = StandardLabelLayouts().at(layout);
    QString why;
    // The layout's own check must pass before any drawing is attempted.
    QVERIFY2(sheet.fits(&why), qPrintable(why));
    QList<SpineLabel> labels;
    // perPage + 3 labels from place 2 fill the remaining perPage - 2 places of page one and put 5
    // on page two; the longest values make text most likely to leave its cell.
    for (int i = 0; i < sheet.perPage() + 3; ++i)
        labels << SpineLabel{2147483647 - i, QStringLiteral("ALMIRAH 12"), 999, QStringLiteral("A VERY LONG TITLE OF A BOOK"),
                             QStringLiteral("THE CITY PUBLIC LIBRARY")};
    QList<DrawnLabel> drawn;
    // The extra last argument asks WriteSpineLabels to report each label it drew.
    QVERIFY2(WriteSpineLabels(dir.filePath(QStringLiteral("l.pdf")), sheet, 2, labels, &why, &drawn), qPrintable(why));
    QCOMPARE(drawn.size(), labels.size());
    // The first label sits in place 2, and the last one is on page 1, so page numbers count from
    // 0.
    QCOMPARE(drawn.first().cell, sheet.cell(2));
    QCOMPARE(drawn.last().page, 1);
    for (const DrawnLabel &d : drawn) {
        // Every label needs at least three boxes, and each box must lie wholly inside its cell.
        QVERIFY(d.boxes.size() >= 3);
        for (const QRectF &box : d.boxes)
            QVERIFY2(d.cell.contains(box), qPrintable(QStringLiteral("%1 outside its cell").arg(sheet.name)));
        // Cells of one page never overlap (they may touch).
        for (const DrawnLabel &other : drawn) {
            // Compares the cell with every other cell on the same page, skipping itself by
            // address.
            if (&other == &d || other.page != d.page)
                continue;
            const QRectF common = d.cell.intersected(other.cell);
            // An intersection thinner than 1e-6 in either direction counts as touching, so shared
            // edges pass despite floating-point rounding.
            QVERIFY(common.width() < 1e-6 || common.height() < 1e-6);
        }
    }
}

void TestSpineLabels::refusals()
{
    QTemporaryDir dir;
    QString why;
    // This layout passes to WriteSpineLabels, which refuses it with the A4 message.
    LabelLayout tooWide{QStringLiteral("custom"), 4, 10, 60, 25, 0, 0, 60, 25};
    QVERIFY(!WriteSpineLabels(dir.filePath(QStringLiteral("x.pdf")), tooWide, 0, {SpineLabel{1}}, &why));
    QCOMPARE(why, QStringLiteral("The labels do not fit on an A4 page."));
    // fits() alone reports the overlap; nothing is written.
    LabelLayout overlapping{QStringLiteral("custom"), 3, 8, 70, 37, 0, 0, 60, 37};
    QVERIFY(!overlapping.fits(&why));
    QCOMPARE(why, QStringLiteral("The labels overlap: the pitch is less than a label."));
    // 24 is one past the last place of the 24-place first layout, whose places run from 0 to 23.
    QVERIFY(!WriteSpineLabels(dir.filePath(QStringLiteral("x.pdf")), StandardLabelLayouts().first(), 24, {SpineLabel{1}},
                              &why));
    QCOMPARE(why, QStringLiteral("The first label must be one of the 24 on the sheet."));
    // Neither refused write may leave a file behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
}

// QTEST_MAIN rather than the GUI-less variant used by the other tests, so this test runs with a
// GUI application object.
QTEST_MAIN(TestSpineLabels)
#include "tst_spinelabels.moc"
