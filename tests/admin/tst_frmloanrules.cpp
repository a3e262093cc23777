/*
 * Exercises the loan rules window end to end. It opens windows through main menu items, types into
 * them with simulated keys, and checks both the loanrules and holiday tables and how the issue
 * desk applies the stored rules. A replaceable clock fixes today on a Tuesday, and the first test
 * moves it forward to return books late. rulesGoverningALoan sets rules, issues a book, changes
 * the rules and returns two books; holidayCalendar covers the per-year holiday grid and copying a
 * year forward; refusals covers the messages the window gives instead of saving. Each test shows
 * the main window and waits until it is active before sending keys.
 */
#include "admin/frmloanrules.h"
#include "circulation/circulationfixture.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/loanrules.h"
#include "shell/mdimain.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/operatorkeys.h"
#include "support/testhome.h"
#include "widgets/flexgrid.h"
#include "widgets/routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace fixture;

namespace {

// Read through SetTodaySource, so assigning it in a test moves the date the application sees.
QDate g_today(2026, 10, 20); // a Tuesday

// Fires a menu item by name and returns the child window it opens, made active so later key
// presses reach it. Returns null if the menu item or the window cannot be found.
QWidget *openFromMenu(MDIMain &main, const char *item, const char *window)
{
    if (!TriggerMenu(&main, QString::fromLatin1(item)))
        return nullptr;
    QWidget *w = main.childWindow(QString::fromLatin1(window));
    if (w)
        QApplication::setActiveWindow(w->window());
    return w;
}

// Ctrl+A selects the whole box text, so the typed digits replace the value instead of adding to
// it. Returns false only when the box cannot take focus.
bool setSpin(QWidget *w, const char *name, int value)
{
    auto *box = w->findChild<QSpinBox *>(QLatin1String(name));
    if (!FocusField(box))
        return false;
    PressKey(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
    return true;
}

// Types the date as dd/MM/yyyy and then the name, and presses Enter to add the row. It returns
// true even when the window refuses the entry, so callers check the messages.
bool addHoliday(QWidget *w, const QDate &day, const QString &name)
{
    if (!TypeDate(w->findChild<QDateEdit *>(QStringLiteral("dtpHoliday")), day.toString(QStringLiteral("dd/MM/yyyy")))
        || !TypeInto(w, "txtHolidayName", name))
        return false;
    PressEnter();
    return true;
}

// Reads each grid row as its date text and name joined by a space, in the order shown.
QStringList holidaysShown(QWidget *w)
{
    auto *grid = w->findChild<QTableWidget *>(QStringLiteral("grdHolidays"));
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, 0)->text() + QLatin1Char(' ') + grid->item(r, 1)->text();
    return out;
}

} // namespace

class TestFrmLoanRules : public QObject
{
    Q_OBJECT

private slots:
    // Resets the clock before every test, since rulesGoverningALoan moves it forward.
    void init()
    {
        g_today = QDate(2026, 10, 20);
        SetTodaySource([] { return g_today; });
    }
    void cleanup()
    {
        DisposeMainWindow();
        // An empty source puts the real date back.
        SetTodaySource({});
    }
    void rulesGoverningALoan();
    void holidayCalendar();
    void refusals();
};

// Rules set in the window give the due date of an issue; rules changed while
// the book is out leave its due date alone and set the fee of its return.
void TestFrmLoanRules::rulesGoverningALoan()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", 2, 2}) && addBook({1, "GODAN"}));
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));

    QWidget *rules = openFromMenu(main, "MnuLoanRules", "FrmLoanRules");
    QVERIFY(rules);
    // With no stored rules, the window shows 7 loan days, a fee of 1 and closed days counted.
    QCOMPARE(rules->findChild<QSpinBox *>("txtLoanDays")->value(), 7);
    QCOMPARE(rules->findChild<QSpinBox *>("txtFeePerDay")->value(), 1);
    QVERIFY(rules->findChild<QCheckBox *>("chkClosedDaysCount")->isChecked());
    QVERIFY(setSpin(rules, "txtLoanDays", 14));
    QVERIFY(setSpin(rules, "txtFeePerDay", 2));
    QVERIFY(SetTicked(rules->findChild<QCheckBox *>("chkClosedSun"), true));
    // Issued Tuesday 20 October, due Tuesday 3 November: Diwali, so Wednesday.
    QVERIFY(addHoliday(rules, QDate(2026, 11, 3), QStringLiteral("Diwali")));
    QCOMPARE(holidaysShown(rules), QStringList{"03/11/2026 Diwali"});
    // Alt+S saves; an empty message list shows nothing was refused.
    PressAccessKey(rules, 'S');
    QCOMPARE(home.messageTexts(), QStringList());
    QCOMPARE(value("select loandays from loanrules").toInt(), 14);
    QCOMPARE(value("select feeperday from loanrules").toInt(), 2);
    // Sunday is stored as 7, matching QDate's numbering from Monday as 1 to Sunday as 7.
    QCOMPARE(value("select closedweekdays from loanrules").toString(), QStringLiteral("7"));
    QCOMPARE(value("select name from holiday where holidaydate = '2026-11-03'").toString(), QStringLiteral("Diwali"));
    QVERIFY(ClickButton(rules, "CmdExit"));

    QWidget *desk = openFromMenu(main, "mnutransaction", "FrmIssueBook");
    QVERIFY(desk);
    QVERIFY(TypeInto(desk, "TxtMemberId", "101"));
    PressEnter();
    QVERIFY(TypeInto(desk, "TxtAccession", "1"));
    PressEnter();
    // The desk shows the due date from the new rules before the issue, and the issue stores the
    // same date.
    QCOMPARE(desk->findChild<QDateEdit *>("DTPDue")->date(), QDate(2026, 11, 4));
    QVERIFY(ClickButton(desk, "cmdIssueBook"));
    QCOMPARE(value("select Duedt from bookissue where accessionno = 1").toDate(), QDate(2026, 11, 4));
    QVERIFY(ClickButton(desk, "CmdExit"));
    // If the window is still open after one exit click, a second click closes it.
    if (main.childWindow("FrmIssueBook"))
        QVERIFY(ClickButton(desk, "CmdExit"));

    // Five rupees a day after two days' grace, Sundays not counted, at most
    // 25 for a loan.
    rules = openFromMenu(main, "MnuLoanRules", "FrmLoanRules");
    QVERIFY(rules);
    QCOMPARE(rules->findChild<QSpinBox *>("txtLoanDays")->value(), 14);
    QVERIFY(setSpin(rules, "txtFeePerDay", 5));
    QVERIFY(setSpin(rules, "txtGraceDays", 2));
    QVERIFY(setSpin(rules, "txtFeeCap", 25));
    QVERIFY(SetTicked(rules->findChild<QCheckBox *>("chkClosedDaysCount"), false));
    QVERIFY(ClickButton(rules, "CmdSave"));
    QVERIFY(ClickButton(rules, "CmdExit"));
    // Each value is kept where it belongs.
    LoanRules stored;
    QString why;
    QVERIFY2(ReadLoanRules(&stored, &why), qPrintable(why));
    QCOMPARE(stored.loanDays, 14);
    QCOMPARE(stored.feePerDay, 5);
    QCOMPARE(stored.graceDays, 2);
    QCOMPARE(stored.feeCap, 25);
    QVERIFY(!stored.closedDaysCount);
    QCOMPARE(stored.closedWeekdays, QList<int>{7});
    // A second book, out since the 21st and due the 22nd.
    QVERIFY(addBook({2, "GABAN", true, "O"}) && addLoan(2, "101", QDate(2026, 10, 21), QDate(2026, 10, 22)));
    // The loan is written straight into the table, so the member's free cards are reduced by hand,
    // as an issue would do.
    QVERIFY(exec("update libmember set cardsavailable = cardsavailable - 1 where memberid = '101'"));

    // Back Monday 9 November: the 5th to the 9th less Sunday the 8th, 4
    // days, two of them grace: Rs 10.
    g_today = QDate(2026, 11, 9);
    home.clearMessages();
    desk = openFromMenu(main, "mnutransaction", "FrmIssueBook");
    QVERIFY(TypeInto(desk, "TxtMemberId", "101"));
    PressEnter();
    auto *grid = desk->findChild<FlexGrid *>("MSFMember");
    // Clicking the first row of the member's loans selects that loan and shows its fee; accession
    // 1 is listed first.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    QCOMPARE(desk->findChild<QLabel *>("lblFee")->text(), QStringLiteral("Accession 1: late fee Rs 10"));
    QVERIFY(ClickButton(desk, "cmdreturn"));
    // The prompt counts late days before the grace is taken off: 4 here, though the fee covers
    // only 2.
    QCOMPARE(home.messageTexts(), QStringList{"Return 1 \u2014 4 days late, fee Rs 10?"});
    QCOMPARE(value("select latefee from bookissue where accessionno = 1").toInt(), 10);
    // The return keeps the due date set at issue, even though the loan days have changed since.
    QCOMPARE(value("select Duedt from bookissue where accessionno = 1").toDate(), QDate(2026, 11, 4));
    QCOMPARE(value("select returnDt from bookissue where accessionno = 1").toDate(), QDate(2026, 11, 9));
    // The second: 14 late days without the three Sundays and Diwali, 12
    // after the grace, Rs 60 by the day but no more than the cap.
    home.clearMessages();
    // After the first return, the remaining loan is in the first row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    QCOMPARE(desk->findChild<QLabel *>("lblFee")->text(), QStringLiteral("Accession 2: late fee Rs 25"));
    QVERIFY(ClickButton(desk, "cmdreturn"));
    QCOMPARE(home.messageTexts(), QStringList{"Return 2 \u2014 14 days late, fee Rs 25?"});
    QCOMPARE(value("select latefee from bookissue where accessionno = 2").toInt(), 25);
    // The receipt holds the fee in paise: 25 rupees is 2500.
    QCOMPARE(value("select paise from receipt where accessionno = 2").toLongLong(), 2500);
}

void TestFrmLoanRules::holidayCalendar()
{
    TestHome home;
    QVERIFY(home.isValid());
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QWidget *w = openFromMenu(main, "MnuLoanRules", "FrmLoanRules");
    QVERIFY(w);
    // Holidays in two different years are added; the grid then shows only the year of the most
    // recent entry.
    QVERIFY(addHoliday(w, QDate(2026, 11, 8), QStringLiteral("Diwali")));
    QVERIFY(addHoliday(w, QDate(2026, 1, 26), QStringLiteral("Republic Day")));
    QVERIFY(addHoliday(w, QDate(2027, 8, 15), QStringLiteral("Independence Day")));
    // The year of the last one added is shown.
    QCOMPARE(holidaysShown(w), QStringList{"15/08/2027 Independence Day"});
    QVERIFY(ChooseInCombo(w->findChild<QComboBox *>("cmbYear"), QStringLiteral("2026")));
    QCOMPARE(holidaysShown(w), (QStringList{"26/01/2026 Republic Day", "08/11/2026 Diwali"}));

    // Copied forward, a day the next year has already stays as it is.
    QVERIFY(ClickButton(w, "cmdCopyYear"));
    // The copy moves the year box on to the next year. The grid then lists the copied days and the
    // day already there, in date order.
    QCOMPARE(w->findChild<QComboBox *>("cmbYear")->currentText(), QStringLiteral("2027"));
    QCOMPARE(holidaysShown(w), (QStringList{"26/01/2027 Republic Day", "15/08/2027 Independence Day",
                                            "08/11/2027 Diwali"}));
    // Diwali falls elsewhere in 2027: the operator removes the copy.
    auto *grid = w->findChild<QTableWidget *>("grdHolidays");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 0)).center());
    // Row 2 is the copied Diwali, third in date order.
    QVERIFY(ClickButton(w, "cmdRemoveHoliday"));
    QVERIFY(addHoliday(w, QDate(2027, 10, 29), QStringLiteral("Diwali")));
    // Saving writes both years; the earlier year's rows stay alongside the new year's.
    QVERIFY(ClickButton(w, "CmdSave"));
    QCOMPARE(home.messageTexts(), QStringList());
    const Recordset rows = Db::query(QStringLiteral("select holidaydate, name from holiday order by holidaydate"));
    QStringList saved;
    for (int r = 0; r < rows.recordCount(); ++r)
        saved << rows.valueAt(r, 0).toDate().toString(Qt::ISODate) + QLatin1Char(' ') + rows.valueAt(r, 1).toString();
    QCOMPARE(saved, (QStringList{"2026-01-26 Republic Day", "2026-11-08 Diwali", "2027-01-26 Republic Day",
                                 "2027-08-15 Independence Day", "2027-10-29 Diwali"}));
}

void TestFrmLoanRules::refusals()
{
    TestHome home;
    QVERIFY(home.isValid());
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QWidget *w = openFromMenu(main, "MnuLoanRules", "FrmLoanRules");
    QVERIFY(w);
    // An empty name is refused, and nothing is added.
    QVERIFY(addHoliday(w, QDate(2026, 11, 8), QString()));
    QCOMPARE(home.messageTexts(), QStringList{"Enter the name of the holiday"});
    home.clearMessages();
    QVERIFY(addHoliday(w, QDate(2026, 11, 8), QStringLiteral("Diwali")));
    // A second holiday on the same day is refused with a message naming the holiday already there.
    QVERIFY(addHoliday(w, QDate(2026, 11, 8), QStringLiteral("Sunday")));
    QCOMPARE(home.messageTexts(), QStringList{"08/11/2026 is already a holiday: Diwali"});
    home.clearMessages();
    // Remove with no row chosen asks the operator to choose one.
    QVERIFY(ClickButton(w, "cmdRemoveHoliday"));
    QCOMPARE(home.messageTexts(), QStringList{"Select the holiday to remove"});
    home.clearMessages();
    // Ticking all seven closed days leaves no open day, so the save is refused.
    for (const char *day : {"chkClosedMon", "chkClosedTue", "chkClosedWed", "chkClosedThu", "chkClosedFri",
                            "chkClosedSat", "chkClosedSun"})
        QVERIFY(SetTicked(w->findChild<QCheckBox *>(QLatin1String(day)), true));
    QVERIFY(ClickButton(w, "CmdSave"));
    QCOMPARE(home.messageTexts(), QStringList{"The library must be open on at least one day of the week"});
    // Both tables stay empty: holidays added in the window are written only when a save succeeds.
    QCOMPARE(value("select count(*) from loanrules").toInt(), 0);
    QCOMPARE(value("select count(*) from holiday").toInt(), 0);
}

QTEST_MAIN(TestFrmLoanRules)
#include "tst_frmloanrules.moc"
