/*
 * Checks that each list-report menu item opens one maximized preview and leaves the main Report's
 * settings as expected. Its page text must list the rows planted by seed() in a given order. init
 * gives each test a fresh TestHome and captures every preview in m_hosted instead of showing it.
 * run() counts hosted widgets before and after RunListReport, so a call that hosts nothing or more
 * than one widget yields null. Tests that need rows call seed() first; emptyListsStillPrint does
 * not, so its lists are empty. When pdftotext is installed, each page check is repeated on an
 * exported PDF; otherwise the test is skipped after the on-screen checks.
 */
#include "pdftext.h"
#include "reports/listreports.h"
#include "reports/report.h"
#include "reports/reportengine.h"
#include "reports/reportpreview.h"
#include "hindi/devlys.h"
#include "data/globals.h"
#include "widgets/routines.h"
#include "support/testhome.h"

#include <QDate>
#include <QFile>
#include <QtTest>

namespace {

// The apostrophe stays unescaped in formula 0, so the expected formula text reads 'ST. MARY'S
// LIBRARY' as is.
const QString kLibrary = QStringLiteral("ST. MARY'S LIBRARY");
// A leftover formula 0 planted before a run; items that set no formula 0 keep it, so their rows
// expect this text and not kLibrary.
const QString kEarlier = QStringLiteral("libname = 'EARLIER LIBRARY'");

// Stored in the legacy encoding by seed(); the lost-books report must print it back as this
// Unicode text.
QString hindiTitle()
{
    return QString::fromUtf8("\u0917\u094b\u0926\u093e\u0928");
}

// Book 1001 stays in stock, 1002 and 1003 are marked lost with dates, and 1004 gets status 'O'.
// Only 1002 and 1003 may appear in the lost report, whose total is 120.50 + 60.00 = 180.50.
void seed()
{
    for (const auto &[id, name] : {std::pair{1, "PREMCHAND"}, std::pair{2, "R K NARAYAN"}, std::pair{3, "O'HENRY"}})
        ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {id, name});
    for (const auto &[id, name] : {std::pair{1, "RUPA"}, std::pair{2, "PENGUIN"}})
        ExecuteStatement(QStringLiteral("insert into publisher (publisherid,name) values (?,'?')"), {id, name});
    for (const auto &[id, name] : {std::pair{1, "FICTION"}, std::pair{2, "HISTORY"}})
        ExecuteStatement(QStringLiteral("insert into subjects (Subid,subname) values (?,'?')"), {id, name});
    const QString vendor = QStringLiteral(
        "insert into vendors (libname,add1,add2,city,state,phone,contactperson) values ('?','?','?','?','?','?','?')");
    ExecuteStatement(vendor, {"BOOK HOUSE", "12 MG ROAD", "CAMP", "PUNE", "MAHARASHTRA", "020-2612", "MR. JOSHI"});
    // The second vendor has no second address line, phone or contact person, so its label must
    // omit those lines entirely.
    ExecuteStatement(vendor, {"NEW BOOKS", "4 PARK STREET", Absent(), "KOLKATA", "WEST BENGAL", Absent(), Absent()});
    const QString title = QStringLiteral("insert into booktitle (titleid,name,inenglish) values (?,'?',?)");
    ExecuteStatement(title, {1, Devlys::toLegacy(hindiTitle()), false});
    ExecuteStatement(title, {2, "MALGUDI DAYS", true});
    const QString book = QStringLiteral(
        "insert into book (accessionno,titleid,publisherid,authorid,subject,price,inenglish,vendor,purchasedate) "
        "values (?,?,?,?,'?',?,?,'?',#?#)");
    ExecuteStatement(book, {1001, 2, 2, 2, "FICTION", 95, true, "BOOK HOUSE", QDate(2004, 5, 1)});
    ExecuteStatement(book, {1002, 2, 2, 2, "FICTION", 120.5, true, "BOOK HOUSE", QDate(2004, 5, 1)});
    ExecuteStatement(book, {1003, 1, 1, 1, "HISTORY", 60, false, "NEW BOOKS", QDate(2004, 7, 9)});
    ExecuteStatement(book, {1004, 1, 1, 1, "HISTORY", 60, false, "NEW BOOKS", QDate(2004, 7, 9)});
    for (int acc : {1002, 1003}) {
        ExecuteStatement(QStringLiteral("update book set statusid = 'L' where accessionno = ?"), {acc});
        ExecuteStatement(QStringLiteral("insert into booklost(accessionno,lostdate)values(?,#?#)"),
                         {acc, acc == 1002 ? QDate(2005, 3, 12) : QDate(2005, 4, 1)});
    }
    ExecuteStatement(QStringLiteral("update book set statusid='O' where accessionno= ?"), {1004});
}

} // namespace

// Owns the previews each test produces and the TestHome they run in; both are released in
// cleanup().
class TestListReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runsEachListReport_data();
    void runsEachListReport();
    void formulaZeroCarriesOver();
    void emptyListsStillPrint();
    void otherMenuItemsRunNothing();

private:
    // Runs a menu item and returns the preview it produced (owned by the test).
    ReportPreview *run(const QString &menuItem);

    TestHome *m_home = nullptr;
    // Every widget the preview host hands over, in order; run() relies on the count growing by
    // exactly one.
    QList<QWidget *> m_hosted;
};

void TestListReports::init()
{
    m_home = new TestHome;
    QVERIFY(m_home->isValid());
    globals().LibraryName = kLibrary;
    Report::setMain(nullptr);
    m_hosted.clear();
    // Previews go into m_hosted rather than on screen, so the test can read and then delete them.
    Report::setPreviewHost([this](QWidget *w) { m_hosted << w; });
}

void TestListReports::cleanup()
{
    // The host is cleared before the widgets are deleted, so nothing is added to a list being
    // emptied.
    Report::setPreviewHost({});
    qDeleteAll(m_hosted);
    m_hosted.clear();
    delete m_home;
    m_home = nullptr;
}

ReportPreview *TestListReports::run(const QString &menuItem)
{
    // Returns null if the item is unknown, hosts no widget or more than one, or if the new widget
    // is not a ReportPreview.
    const int before = int(m_hosted.size());
    if (!RunListReport(menuItem) || m_hosted.size() != before + 1)
        return nullptr;
    return qobject_cast<ReportPreview *>(m_hosted.last());
}

void TestListReports::runsEachListReport_data()
{
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("formula0");
    // Each string is searched for after the end of the previous match, so the list fixes both
    // presence and order.
    QTest::addColumn<QStringList>("shown");     // in this order
    QTest::addColumn<QStringList>("notShown");

    const QString libname = QStringLiteral("libname = '%1'").arg(kLibrary);
    // The vendor reports write the key as "Libname"; the others write "libname".
    const QString Libname = QStringLiteral("Libname = '%1'").arg(kLibrary);
    QTest::newRow("authors") << "MnuAuthRep" << "author.rpt" << "Authors' List" << kEarlier
                             << QStringList{"EARLIER LIBRARY", "Authors' List", "Author Id Author Name", "3 O'HENRY",
                                            "1 PREMCHAND", "2 R K NARAYAN", "Total Authors : 3"}
                             << QStringList{kLibrary};
    QTest::newRow("publishers") << "MnuPublRep" << "publisher.rpt" << "Publishers' List" << libname
                                << QStringList{kLibrary, "Publishers' List", "2 PENGUIN", "1 RUPA", "Total Publishers : 2"}
                                << QStringList{"EARLIER LIBRARY"};
    QTest::newRow("subjects") << "MnuSubRep" << "subject.rpt" << "Subjects' List" << kEarlier
                              << QStringList{"EARLIER LIBRARY", "Subjects' List", "1 FICTION", "2 HISTORY",
                                             "Total Subjects : 2"}
                              << QStringList{kLibrary};
    QTest::newRow("vendor detail") << "MnuVendorDtl" << "vendordtl.rpt" << "Vendor Detail" << Libname
                                   << QStringList{kLibrary, "Vendor Detail",
                                                  "Vendor Name Address City State Phone Contact Person",
                                                  "BOOK HOUSE 12 MG ROAD", "CAMP",
                                                  "PUNE MAHARASHTRA 020-2612 MR. JOSHI",
                                                  "NEW BOOKS 4 PARK STREET KOLKATA WEST BENGAL", "Total Vendors : 2"}
                                   << QStringList{"EARLIER LIBRARY"};
    QTest::newRow("vendor labels") << "MnuVendMail" << "vendorlabel.rpt" << "Vendor Labels" << Libname
                                   << QStringList{kLibrary, "Vendor Labels", "BOOK HOUSE", "NEW BOOKS"}
                                   << QStringList{"EARLIER LIBRARY"};
    // The Hindi title of 1003 splits its row in two here; the title itself is checked separately
    // in runsEachListReport.
    QTest::newRow("lost books") << "mnulostbook" << "lost.rpt" << "Book Lost Report" << libname
                                << QStringList{kLibrary, "Book Lost Report",
                                               "Acc. No. Book Title Author Publisher Subject Price Lost On",
                                               "1002 MALGUDI DAYS R K NARAYAN PENGUIN FICTION 120.50 12/03/2005",
                                               "1003", "PREMCHAND RUPA HISTORY 60.00 01/04/2005", "Books Lost : 2",
                                               "Value of Books Lost : Rs. 180.50"}
                                << QStringList{"1001", "1004", "EARLIER LIBRARY"};
}

void TestListReports::runsEachListReport()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, formula0);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    seed();
    Report *r = Report::main();
    // Leftover settings that the menu item must replace or clear. Formula 0 survives only for
    // items with no formula of their own.
    r->Formulas[0] = kEarlier;
    r->Formulas[1] = QStringLiteral("period = 'left over'");
    r->SelectionFormula = QStringLiteral("{left.over} = 1");
    r->SortFields[0] = QStringLiteral("+{left.over}");
    // Must become 2 after the run, with the preview maximized.
    r->WindowState = 0;

    ReportPreview *preview = run(menuItem);
    QVERIFY(preview);
    QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join('\n')));
    QCOMPARE(preview->windowTitle(), title);
    QVERIFY(preview->windowState() & Qt::WindowMaximized);

    // The settings as the menu item leaves them.
    QCOMPARE(r->ReportFileName, globals().AppFolder + file);
    QVERIFY(QFile::exists(r->ReportFileName)); // put in place from the program's copy
    QCOMPARE(r->WindowTitle, title);
    QCOMPARE(r->Formulas[0], formula0);
    QVERIFY(r->Formulas[1].isEmpty());
    QVERIFY(r->SelectionFormula.isEmpty());
    QVERIFY(r->SortFields[0].isEmpty());
    QCOMPARE(r->WindowState, 2);
    QCOMPARE(r->action(), 1);

    QString text;
    for (int p = 0; p < preview->pageCount(); ++p)
        text += preview->report().pageText(p) + QLatin1Char('\n');
    // The ordered search runs on the Squeezed text, while the notShown check below uses the raw
    // page text.
    const QString flat = Squeezed(text);
    int at = 0;
    for (const QString &s : shown) {
        const int found = flat.indexOf(s, at);
        QVERIFY2(found >= 0, qPrintable(s + "  in  " + flat));
        at = found + int(s.size());
    }
    for (const QString &s : notShown)
        QVERIFY2(!text.contains(s), qPrintable(s));
    if (menuItem == QLatin1String("MnuVendMail")) {
        // One label a vendor, its lines in order; lines with nothing to show
        // are left out.
        QStringList items;
        // Labels are checked on the first page's separate text items, not on the flattened page
        // text.
        for (const ReportText &t : preview->report().pages.first().texts)
            items << t.text;
        const QStringList first = {"BOOK HOUSE", "Attn: MR. JOSHI", "12 MG ROAD", "CAMP", "PUNE", "MAHARASHTRA",
                                   "Phone : 020-2612"};
        const QStringList second = {"NEW BOOKS", "4 PARK STREET", "KOLKATA", "WEST BENGAL"};
        for (const QStringList &label : {first, second}) {
            // Starting at -1 lets a first line sit at index 0. A missing line gives -1 and fails,
            // as does a line found before the one above it.
            int at = -1;
            for (const QString &line : label) {
                const int found = int(items.indexOf(line));
                QVERIFY2(found > at, qPrintable(line));
                at = found;
            }
        }
        // With no contact or phone, the label must drop the whole line, not print just the
        // caption.
        QVERIFY(!items.contains(QStringLiteral("Attn:")));
        QVERIFY(!items.contains(QStringLiteral("Phone :")));
    }
    if (menuItem == QLatin1String("mnulostbook"))
        QVERIFY2(text.contains(QStringLiteral("1003 %1 PREMCHAND").arg(hindiTitle())), qPrintable(text));

    // QSKIP ends the test here, after all on-screen checks have passed.
    if (!HavePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString pdf = m_home->file(file + QStringLiteral(".pdf"));
    QString error;
    QVERIFY2(r->exportPdf(pdf, &error), qPrintable(error));
    const QString pdfText = Squeezed(PdfText(pdf));
    for (const QString &s : shown) {
        // Strings that contain a line break are not searched for in the PDF text.
        if (!s.contains(QLatin1Char('\n')))
            QVERIFY2(pdfText.contains(s), qPrintable(s + "  in  " + pdfText));
    }
    // The leftover library name may reach the PDF only for items that keep kEarlier as formula 0.
    QVERIFY(!pdfText.contains(QLatin1String("EARLIER LIBRARY")) || formula0 == kEarlier);
}

void TestListReports::formulaZeroCarriesOver()
{
    seed();
    Report *r = Report::main();
    // The publishers' list writes formula 0 into the shared settings, and the next item reads it.
    QVERIFY(run(QStringLiteral("MnuPublRep")));
    QCOMPARE(r->Formulas[0], QStringLiteral("libname = 'ST. MARY'S LIBRARY'"));

    // The authors' list sets no formula 0 and prints the library's name the
    // publishers' list left.
    ReportPreview *authors = run(QStringLiteral("MnuAuthRep"));
    QVERIFY(authors);
    QCOMPARE(r->Formulas[0], QStringLiteral("libname = 'ST. MARY'S LIBRARY'"));
    QVERIFY(authors->report().pageText(0).startsWith(kLibrary + QStringLiteral("\nAuthors' List\n")));

    // After a report window empties its formulas, the subjects' list has no
    // library name to print.
    r->Formulas[0] = QString();
    ReportPreview *subjects = run(QStringLiteral("MnuSubRep"));
    QVERIFY(subjects);
    QVERIFY(subjects->report().pageText(0).startsWith(QStringLiteral("Subjects' List\n")));

    // The vendor reports' "Libname" fills the same formula field.
    ReportPreview *vendors = run(QStringLiteral("MnuVendorDtl"));
    QVERIFY(vendors);
    QCOMPARE(r->Formulas[0], QStringLiteral("Libname = 'ST. MARY'S LIBRARY'"));
    QVERIFY(vendors->report().pageText(0).startsWith(kLibrary + QStringLiteral("\nVendor Detail\n")));

    if (!HavePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The subjects file is exported with formula 0 still set by the vendor detail run, so its PDF
    // must start with kLibrary.
    PrepareReport();
    r->ReportFileName = globals().AppFolder + QStringLiteral("subject.rpt");
    const QString pdf = m_home->file(QStringLiteral("subjects.pdf"));
    QVERIFY(r->exportPdf(pdf));
    QVERIFY(Squeezed(PdfText(pdf)).startsWith(kLibrary + QStringLiteral(" Subjects' List")));
}

void TestListReports::emptyListsStillPrint()
{
    // No seed() here, so every list has no rows and must still print exactly one page.
    for (const QString &item : ListReportMenuItems()) {
        ReportPreview *p = run(item);
        QVERIFY2(p, qPrintable(item));
        QCOMPARE(p->pageCount(), 1);
    }
    // The last hosted preview has a print button child.
    QVERIFY(m_hosted.last()->findChild<QObject *>(QStringLiteral("CmdPrint")));
    // Lower-case item names are accepted here, as "mnulostbook" is in the data rows.
    ReportPreview *authors = run(QStringLiteral("mnuauthrep"));
    QVERIFY(authors);
    QVERIFY(authors->report().pageText(0).contains(QLatin1String("Total Authors : 0")));
    QVERIFY(m_home->messages.isEmpty());
}

void TestListReports::otherMenuItemsRunNothing()
{
    // An unknown item, another module's item and an empty name must all run nothing and be found
    // in no list.
    for (const char *item : {"MnuPurchDtl", "mnumemDtl", ""}) {
        QVERIFY(!RunListReport(QLatin1String(item)));
        ListReport found;
        QVERIFY(!FindListReport(QLatin1String(item), &found));
    }
    QVERIFY(m_hosted.isEmpty());
    QVERIFY(m_home->messages.isEmpty());
    // Six list reports in all, one for each row of runsEachListReport_data.
    QCOMPARE(ListReportMenuItems().size(), 6);
}

QTEST_MAIN(TestListReports)
#include "tst_listreports.moc"
