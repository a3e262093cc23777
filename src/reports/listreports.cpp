/*
 * Holds the table of list reports that the Report menu runs directly, and wires one shared report
 * engine into the main window. During static initialisation it registers attachReportEngine as a
 * main-window extension, plus a step that installs report files into the data home. FindListReport
 * searches the table, and RunListReport fills the shared Report from the matching entry and starts
 * it.
 */
#include "reports/listreports.h"

#include "data/globals.h"
#include "reports/report.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"

#include <QPointer>

namespace {

// The authors' and subjects' lists leave formula 0 alone and print with
// whatever the previous report left in it.
const ListReport kListReports[] = {
    {QStringLiteral("MnuAuthRep"), QStringLiteral("author.rpt"), QStringLiteral("Authors' List"), QString(), false},
    {QStringLiteral("MnuPublRep"), QStringLiteral("publisher.rpt"), QStringLiteral("Publishers' List"),
     QStringLiteral("libname"), false},
    {QStringLiteral("MnuSubRep"), QStringLiteral("subject.rpt"), QStringLiteral("Subjects' List"), QString(), false},
    {QStringLiteral("MnuVendorDtl"), QStringLiteral("vendordtl.rpt"), QStringLiteral("Vendor Detail"),
     QStringLiteral("Libname"), false},
    {QStringLiteral("MnuVendMail"), QStringLiteral("vendorlabel.rpt"), QStringLiteral("Vendor Labels"),
     QStringLiteral("Libname"), false},
    {QStringLiteral("mnulostbook"), QStringLiteral("lost.rpt"), QStringLiteral("Book Lost Report"),
     QStringLiteral("libname"), true},
};

// One report engine for the main window, shared by every report; its
// previews open inside the main window.
void attachReportEngine(MDIMain *main)
{
    // Makes the new engine the global main report and routes its previews to the main window; the
    // QPointer makes the preview callback do nothing once the window is gone.
    auto *report = new Report(main);
    Report::setMain(report);
    QPointer<MDIMain> host(main);
    Report::setPreviewHost([host](QWidget *preview) {
        if (host)
            host->hostWidget(preview);
    });
    // Clears the globals only while they still point at this engine, so an engine set later is
    // left in place.
    QObject::connect(report, &QObject::destroyed, [report] {
        if (Report::main() == report) {
            Report::setMain(nullptr);
            Report::setPreviewHost({});
        }
    });
    main->setListReportRunner([](const QString &item) { RunListReport(item); });
}

// These constants exist so that registration runs during static initialisation; their values are
// never read here.
const bool kAttached = registerMainWindowExtension(attachReportEngine);
const bool kReportFilesInstalled = registerHomeFilesStep([](QString *error) {
    return InstallReportFiles(QString(), error);
});

} // namespace

bool FindListReport(const QString &menuItem, ListReport *report)
{
    // The first match wins, compared without regard to case, so "mnuauthrep" finds the authors'
    // list.
    for (const ListReport &r : kListReports) {
        if (r.menuItem.compare(menuItem, Qt::CaseInsensitive) == 0) {
            *report = r;
            return true;
        }
    }
    return false;
}

QStringList ListReportMenuItems()
{
    QStringList out;
    for (const ListReport &r : kListReports)
        out << r.menuItem;
    return out;
}

bool RunListReport(const QString &menuItemName)
{
    ListReport item;
    if (!FindListReport(menuItemName, &item))
        return false;
    // PrepareReport runs before the fields below are set, so those assignments land on the
    // prepared report.
    PrepareReport();
    Report *report = Report::main();
    // For example, formulaName "libname" gives Formulas[0] = "libname = '" + library name + "'".
    if (!item.formulaName.isEmpty())
        report->Formulas[0] = item.formulaName + QStringLiteral(" = '") + globals().LibraryName + QStringLiteral("'");
    report->ReportFileName = globals().AppFolder + item.fileName;
    report->WindowTitle = item.windowTitle;
    if (item.clearsSortField)
        report->SortFields[0] = QString();
    report->WindowState = 2;
    return report->setAction(1);
}
