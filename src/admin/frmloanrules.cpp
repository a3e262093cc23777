/*
 * Edits the library's loan rules and holiday calendar, read through ReadLoanRules and written back
 * through WriteLoanRules. The spin boxes and weekday boxes are filled from the rules and read back
 * only on save. Holidays live in m_holidays, a date-ordered map that the add, remove and
 * copy-forward methods change directly. The year combo shows one year of that map at a time:
 * fillYears rebuilds and selects the year list, then fillHolidays redraws the table. Nothing is
 * written until Save.
 */
#include "admin/frmloanrules.h"

#include "data/clock.h"
#include "shell/childwindows.h"
#include "widgets/controls.h"
#include "widgets/datefield.h"
#include "widgets/message.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmLoanRules)

FrmLoanRules::FrmLoanRules(QWidget *parent) : QWidget(parent)
{
    // load fills the widgets that setupUi creates, so the order matters.
    setupUi();
    load();
}

void FrmLoanRules::setupUi()
{
    setObjectName(QStringLiteral("FrmLoanRules"));
    setWindowTitle(QStringLiteral("Loan Rules"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("LOAN RULES")));

    auto *form = new QFormLayout;
    // Each spin box starts with a range of 0 to max. The label has the box as its buddy, so its &
    // shortcut moves the focus to the box.
    auto spin = [&](const char *name, const QString &label, int max) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, max);
        auto *l = new QLabel(label, this);
        l->setBuddy(s);
        form->addRow(l, s);
        return s;
    };
    txtLoanDays = spin("txtLoanDays", QStringLiteral("&Loan period (days)"), 365);
    // A loan period of zero days is not allowed, so this range becomes 1 to 365.
    txtLoanDays->setMinimum(1);
    txtFeePerDay = spin("txtFeePerDay", QStringLiteral("&Fee per day late (Rs)"), 10000);
    txtGraceDays = spin("txtGraceDays", QStringLiteral("&Grace days before a fee"), 365);
    txtFeeCap = spin("txtFeeCap", QStringLiteral("Fee &cap per loan (Rs)"), 1000000);
    // At the minimum of 0 the box shows the text No cap instead of the number.
    txtFeeCap->setSpecialValueText(QStringLiteral("No cap"));
    chkClosedDaysCount = new QCheckBox(QStringLiteral("Closed days c&ount as late days"), this);
    chkClosedDaysCount->setObjectName(QStringLiteral("chkClosedDaysCount"));
    form->addRow(QString(), chkClosedDaysCount);
    layout->addLayout(form);

    auto *week = new QGroupBox(QStringLiteral("Closed every week"), this);
    auto *weekLayout = new QHBoxLayout(week);
    const char *const names[] = {"chkClosedMon", "chkClosedTue", "chkClosedWed", "chkClosedThu",
                                 "chkClosedFri", "chkClosedSat", "chkClosedSun"};
    // d runs 1 to 7 as QLocale counts weekdays, with Monday as 1. m_weekdays.at(d - 1) is the box
    // for day d, and the same numbers are used in closedWeekdays.
    for (int d = 1; d <= 7; ++d) {
        auto *c = new QCheckBox(QLocale(QLocale::English).dayName(d, QLocale::ShortFormat), week);
        c->setObjectName(QString::fromLatin1(names[d - 1]));
        weekLayout->addWidget(c);
        m_weekdays << c;
    }
    layout->addWidget(week);

    auto *days = new QGroupBox(QStringLiteral("Holidays"), this);
    auto *daysLayout = new QVBoxLayout(days);
    auto *yearRow = new QHBoxLayout;
    cmbYear = new QComboBox(days);
    cmbYear->setObjectName(QStringLiteral("cmbYear"));
    auto *yearLabel = new QLabel(QStringLiteral("&Year"), days);
    yearLabel->setBuddy(cmbYear);
    cmdCopyYear = new QPushButton(QStringLiteral("Copy to &Next Year"), days);
    cmdCopyYear->setObjectName(QStringLiteral("cmdCopyYear"));
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(cmbYear);
    yearRow->addStretch(1);
    yearRow->addWidget(cmdCopyYear);
    daysLayout->addLayout(yearRow);
    grdHolidays = new QTableWidget(0, 2, days);
    grdHolidays->setObjectName(QStringLiteral("grdHolidays"));
    grdHolidays->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Holiday")});
    grdHolidays->horizontalHeader()->setStretchLastSection(true);
    grdHolidays->verticalHeader()->hide();
    // Holidays change only through the row below the table and the Remove button, never by editing
    // cells.
    grdHolidays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHolidays->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHolidays->setSelectionMode(QAbstractItemView::SingleSelection);
    daysLayout->addWidget(grdHolidays);
    auto *addRow = new QHBoxLayout;
    dtpHoliday = MakeDateEdit(days, "dtpHoliday", Today());
    txtHolidayName = new QLineEdit(days);
    txtHolidayName->setObjectName(QStringLiteral("txtHolidayName"));
    txtHolidayName->setPlaceholderText(QStringLiteral("Name, e.g. Diwali"));
    cmdAddHoliday = new QPushButton(QStringLiteral("&Add"), days);
    cmdAddHoliday->setObjectName(QStringLiteral("cmdAddHoliday"));
    cmdRemoveHoliday = new QPushButton(QStringLiteral("&Remove"), days);
    cmdRemoveHoliday->setObjectName(QStringLiteral("cmdRemoveHoliday"));
    auto *dateLabel = new QLabel(QStringLiteral("&Date"), days);
    dateLabel->setBuddy(dtpHoliday);
    addRow->addWidget(dateLabel);
    addRow->addWidget(dtpHoliday);
    addRow->addWidget(txtHolidayName, 1);
    addRow->addWidget(cmdAddHoliday);
    addRow->addWidget(cmdRemoveHoliday);
    daysLayout->addLayout(addRow);
    layout->addWidget(days, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CmdSave = new QPushButton(QStringLiteral("&Save"), this);
    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    CmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    buttons->addWidget(CmdSave);
    buttons->addWidget(CmdExit);
    layout->addLayout(buttons);

    // Choosing a year redraws the table. fillYears blocks this signal while it refills the combo,
    // then redraws once itself.
    connect(cmbYear, &QComboBox::currentIndexChanged, this, &FrmLoanRules::fillHolidays);
    connect(cmdAddHoliday, &QPushButton::clicked, this, &FrmLoanRules::addHoliday);
    connect(txtHolidayName, &QLineEdit::returnPressed, this, &FrmLoanRules::addHoliday);
    connect(cmdRemoveHoliday, &QPushButton::clicked, this, &FrmLoanRules::removeHoliday);
    connect(cmdCopyYear, &QPushButton::clicked, this, &FrmLoanRules::copyYearForward);
    connect(CmdSave, &QPushButton::clicked, this, &FrmLoanRules::save);
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

void FrmLoanRules::load()
{
    LoanRules rules;
    QString why;
    // On a failed read the reason is shown and Save is disabled, so a form filled from a failed
    // read can't be written back.
    if (!ReadLoanRules(&rules, &why)) {
        ShowMessage(QStringLiteral("Error :") + why);
        CmdSave->setEnabled(false);
    }
    showRules(rules);
}

void FrmLoanRules::showRules(const LoanRules &rules)
{
    txtLoanDays->setValue(rules.loanDays);
    txtFeePerDay->setValue(rules.feePerDay);
    txtGraceDays->setValue(rules.graceDays);
    txtFeeCap->setValue(rules.feeCap);
    chkClosedDaysCount->setChecked(rules.closedDaysCount);
    for (int d = 1; d <= 7; ++d)
        m_weekdays.at(d - 1)->setChecked(rules.closedWeekdays.contains(d));
    m_holidays = rules.holidays;
    // The form always opens on the current year.
    fillYears(Today().year());
}

int FrmLoanRules::shownYear() const
{
    // The combo holds plain year numbers, so its text converts straight back to a year.
    return cmbYear->currentText().toInt();
}

void FrmLoanRules::fillYears(int wanted)
{
    // The list offers this year, next year, the wanted year and each year that has a holiday,
    // sorted without duplicates. For example, with today in year Y, wanted Y+2 and holidays only
    // in Y-1, the list is Y-1, Y, Y+1, Y+2.
    QList<int> years{Today().year(), Today().year() + 1, wanted};
    for (auto it = m_holidays.cbegin(); it != m_holidays.cend(); ++it)
        years << it.key().year();
    std::sort(years.begin(), years.end());
    years.erase(std::unique(years.begin(), years.end()), years.end());
    {
        // Signals are blocked so that clear and addItem don't redraw the table against a
        // half-built list. The one fillHolidays call after the block redraws it.
        const QSignalBlocker quiet(cmbYear);
        cmbYear->clear();
        for (int y : years)
            cmbYear->addItem(QString::number(y));
        // wanted is always in the list, so it is always the selected year.
        cmbYear->setCurrentText(QString::number(wanted));
    }
    fillHolidays();
}

void FrmLoanRules::fillHolidays()
{
    const int year = shownYear();
    grdHolidays->setRowCount(0);
    // The map keeps dates in order. lowerBound on 1 January jumps to the year's first holiday, and
    // the loop stops at the first date of a later year.
    for (auto it = m_holidays.lowerBound(QDate(year, 1, 1)); it != m_holidays.cend() && it.key().year() == year; ++it) {
        const int r = grdHolidays->rowCount();
        grdHolidays->insertRow(r);
        auto *date = new QTableWidgetItem(it.key().toString(QStringLiteral("dd/MM/yyyy")));
        // The date itself is kept in the item so removeHoliday needn't parse the shown text.
        date->setData(Qt::UserRole, it.key());
        grdHolidays->setItem(r, 0, date);
        grdHolidays->setItem(r, 1, new QTableWidgetItem(it.value()));
    }
}

void FrmLoanRules::addHoliday()
{
    // Settles the date fields before the date is read; if that fails nothing is added.
    if (!SettleDateFields(this))
        return;
    const QString name = txtHolidayName->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Enter the name of the holiday"));
        txtHolidayName->setFocus();
        return;
    }
    const QDate day = dtpHoliday->date();
    // A date holds at most one holiday. A second one for the same day is refused, with the
    // existing name shown, rather than replacing it.
    if (m_holidays.contains(day)) {
        ShowMessage(QStringLiteral("%1 is already a holiday: %2").arg(day.toString(QStringLiteral("dd/MM/yyyy")),
                                                                       m_holidays.value(day)));
        return;
    }
    m_holidays.insert(day, name);
    txtHolidayName->clear();
    // Switches the view to the new holiday's year and adds that year to the combo if it is new.
    fillYears(day.year());
    txtHolidayName->setFocus();
}

void FrmLoanRules::removeHoliday()
{
    const int r = grdHolidays->currentRow();
    // currentRow is -1 when nothing is selected.
    if (r < 0 || !grdHolidays->item(r, 0)) {
        ShowMessage(QStringLiteral("Select the holiday to remove"));
        return;
    }
    m_holidays.remove(grdHolidays->item(r, 0)->data(Qt::UserRole).toDate());
    // Only the table is redrawn, so the year stays in the combo even after its last holiday goes.
    fillHolidays();
}

// Festivals move from year to year; the copy is a start the library then
// corrects, and leaves alone any day the next year already has.
void FrmLoanRules::copyYearForward()
{
    const int year = shownYear();
    int copied = 0;
    // The loop walks over a copy because it inserts into m_holidays while it runs.
    const QMap<QDate, QString> current = m_holidays;
    for (auto it = current.lowerBound(QDate(year, 1, 1)); it != current.cend() && it.key().year() == year; ++it) {
        QDate next(year + 1, it.key().month(), it.key().day());
        if (!next.isValid()) // 29 February
            next = QDate(year + 1, 2, 28);
        // A day the next year already has keeps its own name and is not counted as copied.
        if (m_holidays.contains(next))
            continue;
        m_holidays.insert(next, it.value());
        ++copied;
    }
    // Zero covers both a year with no holidays and one whose days are all taken the next year.
    if (copied == 0) {
        ShowMessage(QStringLiteral("No holidays of %1 to copy to %2").arg(year).arg(year + 1));
        return;
    }
    // Shows the next year so the copies can be checked and corrected.
    fillYears(year + 1);
}

bool FrmLoanRules::save()
{
    LoanRules rules;
    rules.loanDays = txtLoanDays->value();
    rules.feePerDay = txtFeePerDay->value();
    rules.graceDays = txtGraceDays->value();
    rules.feeCap = txtFeeCap->value();
    rules.closedDaysCount = chkClosedDaysCount->isChecked();
    for (int d = 1; d <= 7; ++d) {
        if (m_weekdays.at(d - 1)->isChecked())
            rules.closedWeekdays << d;
    }
    // Closing all seven days is refused before anything is written.
    if (rules.closedWeekdays.size() == 7) {
        ShowMessage(QStringLiteral("The library must be open on at least one day of the week"));
        return false;
    }
    // The whole map is saved, every year at once.
    rules.holidays = m_holidays;
    QString why;
    if (!WriteLoanRules(rules, &why)) {
        // A failure with an empty reason shows no message.
        if (!why.isEmpty())
            ShowMessage(QStringLiteral("Error :") + why);
        return false;
    }
    ShowDone(QStringLiteral("Loan Rules Saved"), this);
    return true;
}
