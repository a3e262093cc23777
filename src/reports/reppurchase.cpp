/*
 * Defines the purchase report window. It fills a vendor pick list from the vendors table and adds
 * two frames of its own, vendor- or date-wise and detail or summary, above the shared criteria and
 * period frames. Its print() turns those choices into a report file, a title and a selection.
 * print() calls applyPickList before applyPeriod, because the pick list replaces the selection
 * text while the period is appended after it with " and ".
 */
#include "reports/reppurchase.h"

#include "data/globals.h"
#include "data/statements.h"
#include "widgets/checklistmodel.h"
#include "reports/report.h"
#include "shell/childwindows.h"
#include "widgets/message.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(RepPurchase)

namespace {

RepWindowSpec spec()
{
    RepWindowSpec s;
    s.caption = QStringLiteral("Purchase Report");
    s.listHeadings = {QStringLiteral("Name")};
    s.clickSelects = true;
    s.criteriaFrame = QStringLiteral("Criteria");
    s.allCaption = QStringLiteral("All Vendors");
    s.selectedCaption = QStringLiteral("Selected Vendors");
    s.periodFrame = QStringLiteral("Period");
    s.fullCaption = QStringLiteral("Full History");
    s.rangeCaption = QStringLiteral("Between Dates");
    return s;
}

// Report file and window title by report type and details.
struct PurchaseReport
{
    const char *file;
    const char *title;
};

// Indexed as [report type][details]: Date Wise with Summary Only picks row 1, column 1, which is
// dtbookpursum.rpt.
const PurchaseReport kReports[2][2] = {
    {{"vnbookpurdtl.rpt", "Vendor Wise Purchase Detail report"},
     {"vnbookpursum.rpt", "Vendor Wise Purchase Summary Report"}},
    {{"dtbookpurdtl.rpt", "Date Wise Purchase Detail Report"}, {"dtbookpursum.rpt", "Date Wise Purchase Summary Report"}},
};

// Two radio buttons share one group box, and the first starts checked. As children of the same box
// they exclude each other, so one of each pair is on when print() reads them.
QGroupBox *pair(QWidget *parent, const char *frameName, const QString &frame, QRadioButton **first,
                const char *firstName, const QString &firstCaption, QRadioButton **second, const char *secondName,
                const QString &secondCaption)
{
    auto *box = new QGroupBox(frame, parent);
    box->setObjectName(QLatin1String(frameName));
    auto *l = new QVBoxLayout(box);
    *first = new QRadioButton(firstCaption, box);
    (*first)->setObjectName(QLatin1String(firstName));
    *second = new QRadioButton(secondCaption, box);
    (*second)->setObjectName(QLatin1String(secondName));
    (*first)->setChecked(true);
    l->addWidget(*first);
    l->addWidget(*second);
    return box;
}

} // namespace

RepPurchase::RepPurchase(QWidget *parent) : RepWindow(spec(), parent)
{
    addOptionsFrame(pair(this, "fraReportType", QStringLiteral("Report Type"), &OptVendor, "OptVendor",
                         QStringLiteral("Vendor Wise"), &OptDate, "OptDate", QStringLiteral("Date Wise")));
    addOptionsFrame(pair(this, "fraDetails", QStringLiteral("Details"), &OptDetail, "OptDetail",
                         QStringLiteral("Details With Summary"), &OptSummary, "OptSummary",
                         QStringLiteral("Summary Only")));

    // If the query fails, the error is shown and the pick list stays empty.
    const Recordset rs = OpenRecordset(QStringLiteral("select libname from vendors order by 1"));
    if (rs.failed())
        ShowMessage(QStringLiteral("Error :") + rs.error());
    else
        m_list->setRows(rs);
}

void RepPurchase::print()
{
    PrepareReport();
    Report *report = Report::main();

    QString s;
    // Returns false only when Selected is chosen, no vendor is checked and the answer is No; then
    // nothing is printed.
    if (!applyPickList(&s, QStringLiteral("{book.vendor}"), 0,
                       QStringLiteral("No Member Selected. Do You Want to See All Members?")))
        return;
    applyPeriod(&s, QStringLiteral("{BOOK.purchasedate}"));

    // OptDate picks the row and OptSummary the column; either unchecked means its partner, the
    // first option of the pair, is on.
    const PurchaseReport &r = kReports[OptDate->isChecked() ? 1 : 0][OptSummary->isChecked() ? 1 : 0];
    report->ReportFileName = globals().AppFolder + QLatin1String(r.file);
    report->WindowTitle = QLatin1String(r.title);
    report->Formulas[0] = LibraryNameSetting();
    report->WindowState = 2;
    report->SelectionFormula = s;
    report->NothingFoundText = nothingFound(QStringLiteral("No purchases"), QStringLiteral("vendor"), 0);
    report->setAction(1);
    // The formulas and the selection are emptied once setAction(1) has run. This includes the
    // period text applyPeriod may have put in Formulas[1], so none of these values stays on
    // Report::main() for the next report.
    report->Formulas[0] = QString();
    report->Formulas[1] = QString();
    report->SelectionFormula = QString();
}
