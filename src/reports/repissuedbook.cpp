/*
 * Sets up the issued-books report window: its caption and sort choices come from the spec, and
 * print fills the shared report component and starts it at once as a maximised preview.
 */
#include "reports/repissuedbook.h"

#include "data/globals.h"
#include "reports/report.h"
#include "shell/childwindows.h"

QUILLMERE_CHILD_WINDOW(RepIssuedBook)

namespace {

RepWindowSpec spec()
{
    RepWindowSpec s;
    s.caption = QStringLiteral("Issued Books");
    s.sortItems = {QStringLiteral("Accession No."), QStringLiteral("Book Title"), QStringLiteral("Member Name"),
                   QStringLiteral("Issue Date"), QStringLiteral("Due Date")};
    s.sortFields = LoanSortFields();
    return s;
}

} // namespace

RepIssuedBook::RepIssuedBook(QWidget *parent) : RepWindow(spec(), parent)
{
}

void RepIssuedBook::print()
{
    PrepareReport();
    Report *report = Report::main();
    // PrepareReport has just emptied every sort field, so the chosen order becomes the only one.
    report->SortFields[0] = sortSetting();
    report->Formulas[0] = LibraryNameSetting();
    report->WindowTitle = QStringLiteral("Issued Books Report");
    // Which copies count as issued is the report file's: those with an open loan.
    report->ReportFileName = globals().AppFolder + QStringLiteral("bookissue.rpt");
    report->NothingFoundText = nothingFound(QStringLiteral("No books are on loan"));
    report->WindowState = 2;
    report->setAction(1);
}
