/*
 * Builds the desk's "today" dashboard: a row of six clickable figures, a line breaking down
 * today's cash, a 30-day line chart of issues and returns, a 12-month bar chart of loans, and a
 * line naming the year's most lent titles. The constructor lays the window out with setupUi and
 * then calls refresh. refresh counts each figure with SQL, writes it into the buttons kept in
 * m_figures, gathers counts per day and hands them to showCharts. setupUi must run before refresh,
 * because refresh looks up each figure button by name and dereferences it.
 */
#include "reports/frmtoday.h"

#include "data/clock.h"
#include "data/ledger.h"
#include "data/loanrules.h"
#include "data/statements.h"
#include "hindi/devlys.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "widgets/controls.h"
#include "widgets/message.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmToday)

FrmToday::FrmToday(QWidget *parent) : QWidget(parent)
{
    setupUi();
    refresh();
}

// Adds one figure as a flat bold button with its caption on the row below, so a figure placed at
// row r takes rows r and r+1. The button's text starts empty and refresh sets it. Clicking it asks
// the main window to show the child window named by window, and does nothing when no main window
// exists. The button's objectName becomes "fig" plus name, e.g. "figcash".
QPushButton *FrmToday::addFigure(QGridLayout *grid, int row, int column, const char *name, const QString &caption,
                                 const QString &window)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QStringLiteral("fig") + QString::fromLatin1(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { font-size: 20pt; font-weight: bold; color: #1f4e79; }"));
    button->setToolTip(QStringLiteral("Open the list behind this figure"));
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignHCenter);
    grid->addWidget(button, row, column, Qt::AlignHCenter);
    grid->addWidget(label, row + 1, column, Qt::AlignHCenter);
    // window is captured by value so the lambda still holds it after addFigure returns.
    connect(button, &QPushButton::clicked, this, [window] {
        if (MDIMain *main = MDIMain::instance())
            main->showChild(window);
    });
    m_figures.insert(QString::fromLatin1(name), button);
    return button;
}

void FrmToday::setupUi()
{
    setObjectName(QStringLiteral("FrmToday"));
    setWindowTitle(QStringLiteral("Today"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("TODAY")));
    auto *grid = new QGridLayout;
    // All six figures sit in row 0 with their captions in row 1; "issued" and "returned" both open
    // the same issue window.
    addFigure(grid, 0, 0, "issued", QStringLiteral("issued today"), QStringLiteral("FrmIssueBook"));
    addFigure(grid, 0, 1, "returned", QStringLiteral("returned today"), QStringLiteral("FrmIssueBook"));
    addFigure(grid, 0, 2, "out", QStringLiteral("books out now"), QStringLiteral("RepIssuedBook"));
    addFigure(grid, 0, 3, "overdue", QStringLiteral("overdue now"), QStringLiteral("FrmOverdue"));
    addFigure(grid, 0, 4, "members", QStringLiteral("new members this month"), QStringLiteral("FrmMember"));
    addFigure(grid, 0, 5, "cash", QStringLiteral("collected today (Rs.)"), QStringLiteral("RepCollection"));
    layout->addLayout(grid);
    lblCash = new QLabel(this);
    lblCash->setObjectName(QStringLiteral("lblCash"));
    lblCash->setAlignment(Qt::AlignHCenter);
    layout->addWidget(lblCash);

    auto *charts = new QHBoxLayout;
    m_daily = new QChartView(this);
    m_daily->setObjectName(QStringLiteral("chtDaily"));
    m_daily->setRenderHint(QPainter::Antialiasing);
    m_daily->setMinimumSize(460, 260);
    m_monthly = new QChartView(this);
    m_monthly->setObjectName(QStringLiteral("chtMonthly"));
    m_monthly->setRenderHint(QPainter::Antialiasing);
    m_monthly->setMinimumSize(460, 260);
    charts->addWidget(m_daily);
    charts->addWidget(m_monthly);
    // Stretch factor 1 gives the charts the spare height when the window grows.
    layout->addLayout(charts, 1);
    lblTop = new QLabel(this);
    lblTop->setObjectName(QStringLiteral("lblTop"));
    // Plain text, so title names are never read as rich-text markup.
    lblTop->setTextFormat(Qt::PlainText);
    lblTop->setWordWrap(true);
    layout->addWidget(lblTop);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *refreshButton = new QPushButton(QStringLiteral("&Refresh"), this);
    refreshButton->setObjectName(QStringLiteral("cmdRefresh"));
    auto *exitButton = new QPushButton(QStringLiteral("E&xit"), this);
    exitButton->setObjectName(QStringLiteral("CmdExit"));
    buttons->addWidget(refreshButton);
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);
    // The signal ignores refresh's bool result; refresh has already shown any failure itself.
    connect(refreshButton, &QPushButton::clicked, this, &FrmToday::refresh);
    connect(exitButton, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

// Returns the text now shown on the named figure, or an empty string for a name that addFigure
// never added.
QString FrmToday::figure(const QString &name) const
{
    const QPushButton *b = m_figures.value(name);
    return b ? b->text() : QString();
}

// All queries share one error string. The first failure shows "Error :" followed by that reason
// and returns false, leaving any figures already written in this call as they are. Queries run in
// order: the loan rules, five counts, cash by kind, issues and returns per day, and the top
// titles.
bool FrmToday::refresh()
{
    const QDate today = Today();
    QString why;
    auto fail = [&]() {
        ShowMessage(QStringLiteral("Error :") + why);
        return false;
    };
    // Runs a query that yields one value; an empty result counts as 0. On failure it returns false
    // with why set, so the chain of || below stops at the first count that fails.
    auto count = [&](const QString &sql, const QVariantList &values, qint64 *out) {
        const Recordset rs = OpenRecordset(sql, values, &why);
        if (rs.failed())
            return false;
        *out = rs.isEmpty() ? 0 : rs.valueAt(0, 0).toLongLong();
        return true;
    };
    LoanRules rules;
    if (!ReadLoanRules(&rules, &why))
        return fail();
    qint64 issued = 0, returned = 0, out = 0, overdue = 0, members = 0;
    // "out" counts open loans whose book is still marked 'O'. "overdue" adds a due-date limit
    // taken from the loan rules for zero days late and today. "members" counts members who joined
    // from the first of this month to today, both days included.
    if (!count(QStringLiteral("select count(*) from bookissue where Issuedt = #?#"), {today}, &issued)
        || !count(QStringLiteral("select count(*) from bookissue where returnDt = #?#"), {today}, &returned)
        || !count(QStringLiteral("select count(*) from bookissue i join book b on b.accessionno = i.Accessionno"
                                 " where i.returnDt is null and b.statusid = 'O'"),
                  {}, &out)
        || !count(QStringLiteral("select count(*) from bookissue i join book b on b.accessionno = i.Accessionno"
                                 " where i.returnDt is null and b.statusid = 'O' and i.Duedt <= #?#"),
                  {rules.dueBeforeLate(0, today)}, &overdue)
        || !count(QStringLiteral("select count(*) from libmember where IssueDt >= #?# and IssueDt <= #?#"),
                  {QDate(today.year(), today.month(), 1), today}, &members))
        return fail();
    // Sums today's receipts per kind, leaving out the 'OPENING' kind; kinds come back in
    // alphabetical order, so the breakdown line lists them that way.
    const Recordset cash = OpenRecordset(
        QStringLiteral("select kind, sum(paise) from receipt where receiptdt = #?# and kind <> 'OPENING'"
                       " group by kind order by kind"), {today},
        &why);
    if (cash.failed())
        return fail();
    qint64 collected = 0;
    QStringList kinds;
    for (int r = 0; r < cash.recordCount(); ++r) {
        const qint64 paise = cash.valueAt(r, 1).toLongLong();
        collected += paise;
        // Each kind is shown in lower case, e.g. kind FINE becomes "fine Rs. " followed by its
        // rupee figure; the total across all kinds goes to the cash figure.
        kinds << QStringLiteral("%1 Rs. %2").arg(displayText(cash.valueAt(r, 0)).toLower(), RupeesFigure(paise));
    }
    // These lookups rely on setupUi having added all six names.
    m_figures.value(QStringLiteral("issued"))->setText(QString::number(issued));
    m_figures.value(QStringLiteral("returned"))->setText(QString::number(returned));
    m_figures.value(QStringLiteral("out"))->setText(QString::number(out));
    m_figures.value(QStringLiteral("overdue"))->setText(QString::number(overdue));
    m_figures.value(QStringLiteral("members"))->setText(QString::number(members));
    m_figures.value(QStringLiteral("cash"))->setText(RupeesFigure(collected));
    lblCash->setText(kinds.isEmpty() ? QStringLiteral("Nothing collected today.")
                                     : QStringLiteral("Collected today: ") + kinds.join(QStringLiteral(", ")));

    // Days read whole and gathered here: the same statements on either engine.
    const QDate monthStart = QDate(today.year(), today.month(), 1).addMonths(-11);
    // The twelve months run from the first of the month eleven months back through the current
    // month. Issues are read for that whole span because the month bars need them; the daily map
    // keeps only the last 30 days.
    QMap<QDate, int> issues;
    QMap<QDate, int> returns;
    const Recordset perDay = OpenRecordset(QStringLiteral("select Issuedt, count(*) from bookissue where Issuedt >= #?#"
                                                          " and Issuedt <= #?# group by Issuedt"),
                                           {monthStart, today}, &why);
    // The returns query runs only when the issues query succeeded, so why still holds the reason
    // for the first failure.
    const Recordset backPerDay = perDay.failed() ? Recordset() : OpenRecordset(
        QStringLiteral("select returnDt, count(*) from bookissue where returnDt >= #?# and returnDt <= #?#"
                       " group by returnDt"),
        {today.addDays(-29), today}, &why);
    if (perDay.failed() || backPerDay.failed())
        return fail();
    QList<int> months(12, 0);
    for (int r = 0; r < perDay.recordCount(); ++r) {
        const QDate d = perDay.valueAt(r, 0).toDate();
        const int n = perDay.valueAt(r, 1).toInt();
        if (!d.isValid())
            continue;
        // Gives the month's offset from the first charted month: if monthStart is month 5 of one
        // year and d is month 2 of the next, m = 12 + 2 - 5 = 9, the tenth bar. Offsets outside
        // 0..11 are dropped.
        const int m = (d.year() - monthStart.year()) * 12 + d.month() - monthStart.month();
        if (m >= 0 && m < 12)
            months[m] += n;
        // today.addDays(-29) through today is exactly 30 days, matching the chart's 30 points.
        if (d >= today.addDays(-29))
            issues[d] += n;
    }
    for (int r = 0; r < backPerDay.recordCount(); ++r) {
        const QDate d = backPerDay.valueAt(r, 0).toDate();
        if (d.isValid())
            returns[d] += backPerDay.valueAt(r, 1).toInt();
    }
    showCharts(issues, returns, months, monthStart);

    // Takes the ten titles with the most loans this year from titleloans, breaking ties by name.
    const Recordset top = OpenRecordset(
        QStringLiteral("select t.name, t.inenglish, l.loans from titleloans l join booktitle t on t.titleid = l.titleid"
                       " where l.loanyear = ? order by 3 desc, 1 limit 10"),
        {today.year()}, &why);
    if (top.failed())
        return fail();
    m_top.clear();
    for (int r = 0; r < top.recordCount(); ++r) {
        const QString name = displayText(top.valueAt(r, 0));
        // When inenglish is false, the stored name is passed through Devlys::toUnicode before
        // display. The loan count follows in brackets, e.g. a title lent 7 times shows as "Name
        // (7)".
        m_top << QStringLiteral("%1 (%2)")
                     .arg(top.valueAt(r, 1).toBool() ? name : Devlys::toUnicode(name))
                     .arg(top.valueAt(r, 2).toLongLong());
    }
    lblTop->setText(m_top.isEmpty() ? QStringLiteral("No books lent this year yet.")
                                    : QStringLiteral("Most lent this year: ") + m_top.join(QStringLiteral(", ")));
    return true;
}

// Builds two new charts from the gathered counts and swaps each into its view. The daily chart
// plots x = 0..29, where x = 29 is today and x = 0 is 29 days ago; days with no entry in a map
// plot as 0.
void FrmToday::showCharts(const QMap<QDate, int> &issues, const QMap<QDate, int> &returns, const QList<int> &months,
                          const QDate &firstMonth)
{
    const QDate today = Today();
    auto *issueLine = new QLineSeries;
    issueLine->setName(QStringLiteral("Issued"));
    auto *returnLine = new QLineSeries;
    returnLine->setName(QStringLiteral("Returned"));
    // Starting at 1 keeps the count axis from collapsing to 0..0 when nothing moved in 30 days;
    // peaks of 4 issues and 6 returns give the range 0..6.
    int highest = 1;
    for (int d = 0; d < 30; ++d) {
        const QDate day = today.addDays(d - 29);
        issueLine->append(d, issues.value(day));
        returnLine->append(d, returns.value(day));
        highest = std::max({highest, issues.value(day), returns.value(day)});
    }
    auto *daily = new QChart;
    daily->setTitle(QStringLiteral("Issues and returns, last 30 days"));
    daily->addSeries(issueLine);
    daily->addSeries(returnLine);
    auto *days = new QValueAxis;
    days->setRange(0, 29);
    // Day numbers 0..29 mean nothing to a reader, so the labels are hidden and the axis title says
    // which end is today.
    days->setLabelsVisible(false);
    days->setTitleText(QStringLiteral("30 days, today at the right"));
    auto *counts = new QValueAxis;
    counts->setRange(0, highest);
    counts->setLabelFormat(QStringLiteral("%d"));
    daily->addAxis(days, Qt::AlignBottom);
    daily->addAxis(counts, Qt::AlignLeft);
    // Each series is attached to both axes only after the axes have been added to the chart.
    for (QLineSeries *s : {issueLine, returnLine}) {
        s->attachAxis(days);
        s->attachAxis(counts);
    }
    // The view lets go of the chart it showed; it goes with the new one.
    QChart *oldDaily = m_daily->chart();
    m_daily->setChart(daily);
    delete oldDaily;

    auto *set = new QBarSet(QStringLiteral("Loans"));
    QStringList names;
    // As with highest, starting at 1 gives the bar axis a range even in a year with no loans.
    int most = 1;
    for (int m = 0; m < 12; ++m) {
        *set << months.value(m);
        most = std::max(most, months.value(m));
        // Month names come from an English locale whatever the system locale, e.g. "Jan".
        names << QLocale(QLocale::English).monthName(firstMonth.addMonths(m).month(), QLocale::ShortFormat);
    }
    auto *bars = new QBarSeries;
    bars->append(set);
    auto *monthly = new QChart;
    monthly->setTitle(QStringLiteral("Loans a month, last 12 months"));
    monthly->addSeries(bars);
    auto *axis = new QBarCategoryAxis;
    axis->append(names);
    auto *loans = new QValueAxis;
    loans->setRange(0, most);
    loans->setLabelFormat(QStringLiteral("%d"));
    monthly->addAxis(axis, Qt::AlignBottom);
    monthly->addAxis(loans, Qt::AlignLeft);
    bars->attachAxis(axis);
    bars->attachAxis(loans);
    // A single bar set needs no legend.
    monthly->legend()->hide();
    // The monthly view's previous chart is replaced and deleted in the same way as the daily one.
    QChart *oldMonthly = m_monthly->chart();
    m_monthly->setChart(monthly);
    delete oldMonthly;
}
