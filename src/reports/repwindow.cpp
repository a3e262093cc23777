/*
 * Builds the layout every report selection window shares from a RepWindowSpec, where an empty
 * field drops the matching frame. It also supplies the helpers a subclass's print() uses to turn
 * the choices into report settings. The options column holds the subclass's own frames first, then
 * criteria, period and sort, with the pick list to its right. Print settles typed dates and then
 * calls the subclass's print(). Controls of a part left out stay null, so rangeChosen() and
 * selectedChosen() test them before use.
 */
#include "reports/repwindow.h"

#include "widgets/checklistmodel.h"
#include "reports/report.h"
#include "shell/childwindows.h"
#include "widgets/controls.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// CmdSort's caption doubles as the sort direction: sortSetting and onCmdSortClicked compare
// against kAscending, so the caption and these constants must stay equal.
const QString kAscending = QStringLiteral("&Ascending");
const QString kDescending = QStringLiteral("&Descending");

QRadioButton *makeOption(QWidget *parent, const char *name, const QString &caption)
{
    auto *o = new QRadioButton(caption, parent);
    o->setObjectName(QLatin1String(name));
    return o;
}

} // namespace

RepWindow::RepWindow(const RepWindowSpec &spec, QWidget *parent) : QWidget(parent), m_spec(spec)
{
    setupUi();
}

QWidget *RepWindow::labelled(QWidget *parent, const QString &caption, QWidget *field)
{
    auto *box = new QWidget(parent);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, box);
    label->setBuddy(field);
    l->addWidget(label);
    l->addWidget(field, 1);
    return box;
}

void RepWindow::setupUi()
{
    setWindowTitle(m_spec.caption);

    m_options = new QVBoxLayout;

    if (!m_spec.criteriaFrame.isEmpty()) {
        m_criteria = new QGroupBox(m_spec.criteriaFrame, this);
        m_criteria->setObjectName(QStringLiteral("fraCriteria"));
        m_criteriaLayout = new QVBoxLayout(m_criteria);
        OptAll = makeOption(m_criteria, "OptAll", m_spec.allCaption);
        OptSelected = makeOption(m_criteria, "OptSelected", m_spec.selectedCaption);
        OptAll->setChecked(true);
        m_criteriaLayout->addWidget(OptAll);
        m_criteriaLayout->addWidget(OptSelected);
        m_options->addWidget(m_criteria);
    }

    if (!m_spec.periodFrame.isEmpty()) {
        auto *frame = new QGroupBox(m_spec.periodFrame, this);
        frame->setObjectName(QStringLiteral("fraPeriod"));
        auto *l = new QVBoxLayout(frame);
        OptFull = makeOption(frame, "OptFull", m_spec.fullCaption);
        OptRange = makeOption(frame, "OptRange", m_spec.rangeCaption);
        OptFull->setChecked(true);
        DtpFdt = MakeDateEdit(frame, "DtpFdt");
        DtpTdt = MakeDateEdit(frame, "DtpTdt");
        auto *options = new QHBoxLayout;
        options->addWidget(OptFull);
        options->addWidget(OptRange);
        options->addStretch(1);
        auto *dates = new QGridLayout;
        const QString captions[] = {QStringLiteral("From Date "), QStringLiteral("To Date")};
        QDateEdit *pickers[] = {DtpFdt, DtpTdt};
        for (int row = 0; row < 2; ++row) {
            auto *label = new QLabel(captions[row], frame);
            label->setBuddy(pickers[row]);
            dates->addWidget(label, row, 0);
            pickers[row]->setMinimumWidth(TwipsToPixels(1800));
            dates->addWidget(pickers[row], row, 1);
        }
        dates->setColumnStretch(2, 1);
        l->addLayout(options);
        l->addLayout(dates);
        m_options->addWidget(frame);
        connect(OptFull, &QRadioButton::toggled, this, &RepWindow::onPeriodToggled);
        // Called once so the pickers match the initial state: Full History is checked, so both
        // date pickers start disabled. After that, every toggle of OptFull, which flips together
        // with OptRange, runs it again.
        onPeriodToggled();
    }

    if (!m_spec.sortItems.isEmpty()) {
        auto *frame = new QGroupBox(QStringLiteral("Sort Detail"), this);
        frame->setObjectName(QStringLiteral("fraSort"));
        auto *l = new QHBoxLayout(frame);
        CmbSort = new QComboBox(frame);
        CmbSort->setObjectName(QStringLiteral("CmbSort"));
        CmbSort->addItems(m_spec.sortItems);
        CmbSort->setCurrentIndex(0);
        CmdSort = MakeButton(frame, "CmdSort", kAscending);
        l->addWidget(labelled(frame, QStringLiteral("Sort By"), CmbSort), 1);
        l->addWidget(CmdSort);
        m_options->addWidget(frame);
        connect(CmdSort, &QPushButton::clicked, this, &RepWindow::onCmdSortClicked);
    }
    m_options->addStretch(1);

    auto *body = new QHBoxLayout;
    body->addLayout(m_options);
    if (!m_spec.listHeadings.isEmpty()) {
        m_list = new CheckListModel(m_spec.listHeadings, this);
        LvwName = MakeListView(this, "LvwName", m_list);
        body->addWidget(LvwName, 1);
        // Picking members or vendors is choosing to print only those.
        connect(m_list, &CheckListModel::checkChanged, this, [this] {
            // OptSelected is null when the spec has no criteria frame; then checking items changes
            // no choice.
            if (OptSelected)
                OptSelected->setChecked(true);
        });
        if (m_spec.clickSelects)
            connect(LvwName, &QTreeView::clicked, this, &RepWindow::onLvwNameClicked);
    }

    CmdPrint = MakeButton(this, "CmdPrint", QStringLiteral("&Print"));
    CmdExit = MakeButton(this, "CmdExit", QStringLiteral("E&xit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdPrint);
    buttons->addWidget(CmdExit);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(body, 1);
    outer->addLayout(buttons);

    // A period typed but not settled is settled first; one that is no date
    // prints nothing.
    connect(CmdPrint, &QPushButton::clicked, this, [this] {
        if (SettleDateFields(this))
            print();
    });
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });

    // Windows with a pick list open at 10500 by 6600 twips, the others at 6000 by 4200.
    resize(TwipsToPixels(m_list ? 10500 : 6000), TwipsToPixels(m_list ? 6600 : 4200));
}

void RepWindow::addOptionsFrame(QGroupBox *frame)
{
    // m_ownFrames counts the frames added so far. Each new frame goes below the previous one of
    // the window's own and above the shared criteria, period and sort frames, which setupUi added
    // first.
    m_options->insertWidget(m_ownFrames++, frame);
}

QWidget *RepWindow::criteriaFrame() const
{
    return m_criteria;
}

void RepWindow::onCmdSortClicked()
{
    CmdSort->setText(CmdSort->text() == kAscending ? kDescending : kAscending);
}

void RepWindow::onPeriodToggled()
{
    // Connected only when the period frame exists, so OptRange and both pickers are set whenever
    // this runs.
    const bool range = OptRange->isChecked();
    DtpFdt->setEnabled(range);
    DtpTdt->setEnabled(range);
}

void RepWindow::onLvwNameClicked(const QModelIndex &index)
{
    if (index.isValid() && OptSelected)
        OptSelected->setChecked(true);
}

QString RepWindow::sortSetting() const
{
    // Needs the sort frame, since CmdSort and CmbSort exist only when the spec lists sortItems.
    // With LoanSortFields, the choice "Due Date" and the caption &Ascending give
    // "+{bookissue.duedt}"; a choice not in the table gets the last pair's field.
    return SortSetting(CmdSort->text() == kAscending, SortFieldFor(m_spec.sortFields, CmbSort->currentText()));
}

bool RepWindow::rangeChosen() const
{
    return OptRange && OptRange->isChecked();
}

bool RepWindow::selectedChosen() const
{
    return OptSelected && OptSelected->isChecked();
}

void RepWindow::applyPeriod(QString *selection, const QString &field) const
{
    if (!rangeChosen())
        return;
    // The period is appended with " and " after any condition already there, and formula 1 gets
    // the same two dates in words.
    AppendCondition(selection, PeriodFormula(field, DtpFdt->date(), DtpTdt->date()));
    Report::main()->Formulas[1] = PeriodSetting(DtpFdt->date(), DtpTdt->date());
}

QString RepWindow::nothingFound(const QString &what, const QString &noun, int pickColumn, const QString &more) const
{
    QString text = what;
    // Picked items are named only when Selected is chosen and something is checked. This matches
    // applyPickList, which leaves the selection unrestricted otherwise.
    if (m_list && pickColumn >= 0 && selectedChosen() && m_list->anyChecked()) {
        const QStringList picked = m_list->checkedTexts(pickColumn);
        // "No purchases" with noun "vendor" and one checked vendor V gives "No purchases for
        // vendor V"; three checked vendors give "No purchases for the 3 vendors chosen".
        text += picked.size() == 1 ? QStringLiteral(" for %1 %2").arg(noun, picked.first())
                                   : QStringLiteral(" for the %1 %2s chosen").arg(picked.size()).arg(noun);
    }
    if (!more.isEmpty())
        text += QLatin1Char(' ') + more;
    if (rangeChosen())
        text += QStringLiteral(" between %1 and %2")
                    .arg(DtpFdt->date().toString(QStringLiteral("dd/MM/yyyy")),
                         DtpTdt->date().toString(QStringLiteral("dd/MM/yyyy")));
    return text + QLatin1Char('.');
}

bool RepWindow::applyPickList(QString *selection, const QString &field, int column, const QString &question) const
{
    if (!selectedChosen())
        return true;
    // m_list is dereferenced here, so a window whose spec has a criteria frame must also have list
    // headings.
    if (!m_list->anyChecked())
        return AskYesNo(question);
    *selection = PickListFormula(field, m_list->checkedTexts(column));
    return true;
}
