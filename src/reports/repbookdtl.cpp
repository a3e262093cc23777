/*
 * A report window for the book stock grouped by author, publisher or subject. Three radio buttons
 * choose the grouping. Each choice goes through onGroupingChosen, which refills the name box,
 * renames the All and Selected options and resets the choice to All. print() picks the same row of
 * kGroupings from the checked button. It builds a selection formula from the chosen name, the
 * title language and the purchase period, and hands that formula, the report file and the title to
 * the main report.
 */
#include "reports/repbookdtl.h"

#include "data/globals.h"
#include "reports/report.h"
#include "shell/childwindows.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(RepBookDtl)

namespace {

// What changes with the grouping.
struct Grouping
{
    QString list;        // statement for CmbSelected
    QString allCaption;
    QString selectedCaption;
    QString field;       // the selection's field
    QString emptyMessage;
    QString file;
    QString title;
};

// Rows are in the order of the grouping buttons: 0 author, 1 publisher, 2 subject. Both the
// constructor's loop and print() index this table by that number, so the order of rows and buttons
// must stay the same.
const Grouping kGroupings[] = {
    {QStringLiteral("select name from Author order by name"), QStringLiteral("All Authors"),
     QStringLiteral("Selected Author"), QStringLiteral("{author.name}"), QStringLiteral("Select Author"),
     QStringLiteral("authbook.rpt"), QStringLiteral("Author Wise Book Detail Report")},
    {QStringLiteral("select name from publisher order by name"), QStringLiteral("All Publishers"),
     QStringLiteral("Selected Publisher"), QStringLiteral("{publisher.name}"), QStringLiteral("Select Publisher"),
     QStringLiteral("publbook.rpt"), QStringLiteral("Publisher Wise Book Detail Report")},
    {QStringLiteral("select subname from Subjects order by subname"), QStringLiteral("All Subject"),
     QStringLiteral("Selected Subject"), QStringLiteral("{subjects.subname}"), QStringLiteral("Select Subject"),
     QStringLiteral("subbook.rpt"), QStringLiteral("Subject Wise Book Detail Report")},
};

RepWindowSpec spec()
{
    RepWindowSpec s;
    s.caption = QStringLiteral("Book Detail");
    s.criteriaFrame = QStringLiteral("Selection");
    s.allCaption = QStringLiteral("All Authors");
    s.selectedCaption = QStringLiteral("Seleted Author");
    s.periodFrame = QStringLiteral("Purchase Detail");
    s.fullCaption = QStringLiteral("All");
    s.rangeCaption = QStringLiteral("Purchased Between Dates");
    s.sortItems = {QStringLiteral("Accession No."), QStringLiteral("Book Title"), QStringLiteral("Author"),
                   QStringLiteral("Publisher"), QStringLiteral("Subject")};
    // Each pair is a sort key and the report field it orders by; the last pair, by accession
    // number, has an empty key.
    s.sortFields = {{QStringLiteral("publisher"), QStringLiteral("{publisher.name}")},
                    {QStringLiteral("author"), QStringLiteral("{author.name}")},
                    {QStringLiteral("subject"), QStringLiteral("{subjects.subname}")},
                    {QStringLiteral("book title"), QStringLiteral("{booktitle.name}")},
                    {QString(), QStringLiteral("{book.accessionno}")}};
    return s;
}

// Makes a radio button with the given object name, owned by parent and placed in layout.
QRadioButton *option(QWidget *parent, QVBoxLayout *layout, const char *name, const QString &caption)
{
    auto *o = new QRadioButton(caption, parent);
    o->setObjectName(QLatin1String(name));
    layout->addWidget(o);
    return o;
}

} // namespace

RepBookDtl::RepBookDtl(QWidget *parent) : RepWindow(spec(), parent)
{
    auto *group = new QGroupBox(QStringLiteral("Group By"), this);
    group->setObjectName(QStringLiteral("fraGroupBy"));
    auto *groupLayout = new QVBoxLayout(group);
    OptAuth = option(group, groupLayout, "OptAuth", QStringLiteral("Author Wise"));
    OptPubl = option(group, groupLayout, "OptPubl", QStringLiteral("Publisher Wise"));
    OptSub = option(group, groupLayout, "OptSub", QStringLiteral("Subject Wise"));
    // Author is the starting grouping, which matches the author list loaded into CmbSelected
    // further down.
    OptAuth->setChecked(true);
    addOptionsFrame(group);

    auto *titles = new QGroupBox(QStringLiteral("Book Titles"), this);
    titles->setObjectName(QStringLiteral("fraBookTitles"));
    auto *titlesLayout = new QVBoxLayout(titles);
    OptBoth = option(titles, titlesLayout, "OptBoth", QStringLiteral("Both"));
    OptEnglish = option(titles, titlesLayout, "OptEnglish", QStringLiteral("Only English Titles"));
    OptHindi = option(titles, titlesLayout, "OptHindi", QStringLiteral("Only Hindi Titles"));
    OptBoth->setChecked(true);
    addOptionsFrame(titles);

    CmbSelected = new QComboBox(criteriaFrame());
    CmbSelected->setObjectName(QStringLiteral("CmbSelected"));
    // The box is editable so a name can be typed, but NoInsert keeps typed text out of the list
    // loaded from the table.
    CmbSelected->setEditable(true);
    CmbSelected->setInsertPolicy(QComboBox::NoInsert);
    criteriaLayout()->addWidget(CmbSelected);
    FillCombo(CmbSelected, QStringLiteral("select name from author order by name"));
    // The box starts disabled because All is the starting choice; the connection then keeps it
    // enabled exactly while OptSelected is on.
    CmbSelected->setEnabled(false);
    connect(OptSelected, &QRadioButton::toggled, CmbSelected, &QWidget::setEnabled);

    const QRadioButton *groupings[] = {OptAuth, OptPubl, OptSub};
    // A toggle fires for the button switched off as well as the one switched on, so only the one
    // switched on acts. g is captured by value, so each lambda keeps its own row of kGroupings.
    for (int g = 0; g < 3; ++g) {
        connect(groupings[g], &QRadioButton::toggled, this, [this, g](bool on) {
            if (on)
                onGroupingChosen(g);
        });
    }
}

void RepBookDtl::onGroupingChosen(int grouping)
{
    const Grouping &g = kGroupings[grouping];
    FillCombo(CmbSelected, g.list);
    // A name typed for the previous grouping is no name of this one.
    CmbSelected->setEditText(QString());
    OptAll->setText(g.allCaption);
    OptSelected->setText(g.selectedCaption);
    // Checking All switches OptSelected off, and its toggle disables CmbSelected again.
    OptAll->setChecked(true);
}

void RepBookDtl::print()
{
    PrepareReport();
    Report *report = Report::main();
    report->SortFields[0] = sortSetting();

    // Publisher is row 1 and subject row 2; anything else falls back to author, row 0, as in
    // kGroupings.
    const Grouping &g = kGroupings[OptPubl->isChecked() ? 1 : OptSub->isChecked() ? 2 : 0];
    report->ReportFileName = globals().AppFolder + g.file;
    report->WindowTitle = g.title;

    QString s;
    if (selectedChosen()) {
        // With Selected chosen and an empty box, print stops here, before any formula is built or
        // the report is run.
        if (CmbSelected->currentText().isEmpty()) {
            ShowMessage(g.emptyMessage);
            CmbSelected->setFocus();
            return;
        }
        // For example, with the subject grouping and a name X, s starts as {subjects.subname} =
        // followed by X as quoted by FormulaQuote.
        s = QStringLiteral(" %1 = ").arg(g.field) + FormulaQuote(CmbSelected->currentText());
    }
    // Both adds no condition. Hindi and English titles are told apart by book.inenglish being 0 or
    // 1, and the condition is joined to the name condition by AppendCondition.
    if (OptHindi->isChecked())
        AppendCondition(&s, QStringLiteral(" {book.inenglish} = 0 "));
    else if (OptEnglish->isChecked())
        AppendCondition(&s, QStringLiteral(" {book.inenglish} = 1 "));
    applyPeriod(&s, QStringLiteral("{book.purchasedate}"));

    report->Formulas[0] = LibraryNameSetting();
    report->SelectionFormula = s;
    QStringList chosen;
    if (selectedChosen())
        chosen << QStringLiteral("of %1").arg(CmbSelected->currentText());
    if (OptHindi->isChecked())
        chosen << QStringLiteral("in Hindi");
    else if (OptEnglish->isChecked())
        chosen << QStringLiteral("in English");
    // chosen puts the name first and the language second, e.g. "of X in Hindi", as the detail of
    // the no-books text.
    report->NothingFoundText = nothingFound(QStringLiteral("No books"), QString(), -1, chosen.join(QLatin1Char(' ')));
    report->WindowState = 2;
    // The formulas and selection are set only for this action; they are emptied afterwards so
    // Report::main() keeps none of them.
    report->setAction(1);
    report->Formulas[0] = QString();
    report->Formulas[1] = QString();
    report->SelectionFormula = QString();
}
