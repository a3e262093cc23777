#include "reports/listreports.h"

#include "reports/report.h"
#include "shell/globals.h"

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

} // namespace

bool FindListReport(const QString &menuItem, ListReport *report)
{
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
    PrepareReport();
    Report *report = Report::main();
    if (!item.formulaName.isEmpty())
        report->Formulas[0] = item.formulaName + QStringLiteral(" = '") + globals().LibraryName + QStringLiteral("'");
    report->ReportFileName = globals().AppFolder + item.fileName;
    report->WindowTitle = item.windowTitle;
    if (item.clearsSortField)
        report->SortFields[0] = QString();
    report->WindowState = 2;
    return report->setAction(1);
}
