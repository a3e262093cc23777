/*
 * A report window for the issue and return history of books. It covers either all books or one
 * accession number, typed or picked in CmbAccession, and either all time or a period on the issue
 * date. print() checks the typed number before it builds the selection formula. A non-numeric
 * entry therefore gets the same nothing-found text that the report itself would use, without the
 * database being asked.
 */
#include "reports/repbookhistory.h"

#include "data/globals.h"
#include "reports/report.h"
#include "shell/childwindows.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QComboBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(RepBookHistory)

namespace {

RepWindowSpec spec()
{
    RepWindowSpec s;
    s.caption = QStringLiteral("Book History");
    s.criteriaFrame = QStringLiteral("Criteria");
    s.allCaption = QStringLiteral("All Books");
    s.selectedCaption = QStringLiteral("Selected Accession No");
    s.periodFrame = QStringLiteral("Period");
    s.fullCaption = QStringLiteral("Full History");
    s.rangeCaption = QStringLiteral("Between Dates");
    s.sortItems = {QStringLiteral("Member Name"), QStringLiteral("Issue Date"), QStringLiteral("Due Date"),
                   QStringLiteral("Return Date")};
    s.sortFields = LoanSortFields();
    return s;
}

// Only an accession number goes into the formula, as a number: anything else
// typed into the box matches no copy and never reaches the formula.
bool isAccessionNumber(const QString &text)
{
    // The pattern allows one to eighteen digits. Any such number fits a 64-bit signed integer,
    // whose largest value has nineteen digits, so the formula always gets a plain numeric literal.
    static const QRegularExpression number(QStringLiteral("^\\d{1,18}$"));
    return number.match(text).hasMatch();
}

} // namespace

RepBookHistory::RepBookHistory(QWidget *parent) : RepWindow(spec(), parent)
{
    CmbAccession = new QComboBox(criteriaFrame());
    CmbAccession->setObjectName(QStringLiteral("CmbAccession"));
    CmbAccession->setEditable(true);
    CmbAccession->setInsertPolicy(QComboBox::NoInsert);
    criteriaLayout()->addWidget(CmbAccession);
    FillCombo(CmbAccession, QStringLiteral("select accessionno from book order by 1"));
    CmbAccession->setEnabled(false);
    // The box can be used only while Selected is checked.
    connect(OptSelected, &QRadioButton::toggled, CmbAccession, &QWidget::setEnabled);
}

void RepBookHistory::print()
{
    PrepareReport();
    Report *report = Report::main();
    report->SortFields[0] = sortSetting();

    const QString title = QStringLiteral("Book Issue Return History");
    // The text is trimmed so surrounding spaces neither fail the number test nor reach the
    // formula.
    const QString accession = CmbAccession->currentText().trimmed();
    // This text is built first because both the early message for a non-number and the report's
    // empty result use it.
    const QString noLoans = nothingFound(QStringLiteral("No loans"), QString(), -1,
                                         selectedChosen() ? QStringLiteral("of book %1").arg(accession) : QString());
    QString s;
    if (selectedChosen()) {
        if (accession.isEmpty()) {
            ShowMessage(QStringLiteral("select Accession No."));
            CmbAccession->setFocus();
            return;
        }
        // No copy has an accession that is not a number: said without
        // asking the library, whose engine may refuse to compare the two.
        if (!isAccessionNumber(accession)) {
            ShowMessage(noLoans, title, MsgButtons::Ok, MsgIcon::Information, this);
            return;
        }
        // The accession goes in unquoted, as digits only, e.g. {book.accessionno} = 1042.
        s = QStringLiteral(" {book.accessionno} = ") + accession;
    }
    // The period applies to the issue date of each loan.
    applyPeriod(&s, QStringLiteral("{BOOKISSUE.ISSUEDT}"));

    report->Formulas[0] = LibraryNameSetting();
    report->WindowTitle = title;
    report->ReportFileName = globals().AppFolder + QStringLiteral("booklog.rpt");
    report->SelectionFormula = s;
    report->NothingFoundText = noLoans;
    report->WindowState = 2;
    report->setAction(1);
    // These are emptied after the action so Report::main() carries none of them into the next
    // report.
    report->Formulas[0] = QString();
    report->Formulas[1] = QString();
    report->SelectionFormula = QString();
}
