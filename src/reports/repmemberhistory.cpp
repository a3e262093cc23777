/*
 * Builds the member-history window: the list holds every member by name, and print narrows the
 * loans to the ticked member ids and the chosen period, starts the shared report component as a
 * maximised preview, then clears what it set.
 */
#include "reports/repmemberhistory.h"

#include "data/globals.h"
#include "data/statements.h"
#include "widgets/checklistmodel.h"
#include "reports/report.h"
#include "shell/childwindows.h"
#include "widgets/message.h"

QUILLMERE_CHILD_WINDOW(RepMemberHistory)

namespace {

RepWindowSpec spec()
{
    RepWindowSpec s;
    s.caption = QStringLiteral("Member History");
    s.listHeadings = {QStringLiteral("Name"), QStringLiteral("Member Id")};
    s.clickSelects = true;
    s.criteriaFrame = QStringLiteral("Criteria");
    s.allCaption = QStringLiteral("All Members");
    s.selectedCaption = QStringLiteral("Selected Members");
    s.periodFrame = QStringLiteral("Period");
    s.fullCaption = QStringLiteral("Full History");
    s.rangeCaption = QStringLiteral("Between Dates");
    s.sortItems = {QStringLiteral("Book Title"), QStringLiteral("Issue Date"), QStringLiteral("Due Date")};
    s.sortFields = {{QStringLiteral("issue date"), QStringLiteral("{bookissue.issuedt}")},
                    {QStringLiteral("due date"), QStringLiteral("{bookissue.duedt}")},
                    {QString(), QStringLiteral("{booktitle.name}")}};
    return s;
}

} // namespace

RepMemberHistory::RepMemberHistory(QWidget *parent) : RepWindow(spec(), parent)
{
    const Recordset rs = OpenRecordset(QStringLiteral("select name,memberid from libmember ")
                                       + QStringLiteral(" order by name"));
    // A failed read leaves the list empty after the message.
    if (rs.failed())
        ShowMessage(QStringLiteral("Error :") + rs.error());
    else
        m_list->setRows(rs);
}

void RepMemberHistory::print()
{
    PrepareReport();
    Report *report = Report::main();
    report->SortFields[0] = sortSetting();

    QString s;
    if (!applyPickList(&s, QStringLiteral("{libmember.memberid}"), 1,
                       QStringLiteral("No Member Selected. Do You Want to See All Members")))
        return;
    // The period is applied to the issue date, so a loan falls in the range by when it was issued,
    // not when it was returned.
    applyPeriod(&s, QStringLiteral("{BOOKISSUE.ISSUEDT}"));

    report->WindowTitle = QStringLiteral("Member History report (Issue-Return)");
    report->Formulas[0] = LibraryNameSetting();
    report->ReportFileName = globals().AppFolder + QStringLiteral("memberlog.rpt");
    report->SelectionFormula = s;
    report->NothingFoundText = nothingFound(QStringLiteral("No loans"), QStringLiteral("member"), 1);
    report->WindowState = 2;
    report->setAction(1);
    // Cleared after the report is produced so the next report does not inherit them; PrepareReport
    // empties formula 1 and the selection formula but leaves formula 0.
    report->Formulas[0] = QString();
    report->Formulas[1] = QString();
    report->SelectionFormula = QString();
}
