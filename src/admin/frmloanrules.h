/*
 * Declares the loan rules window. Its widgets are pointers made by setupUi, and its holiday
 * calendar is edited in memory and written as part of LoanRules on save.
 */
#pragma once

#include "data/loanrules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The open library's loan rules and holiday calendar.
class FrmLoanRules : public QWidget
{
    Q_OBJECT
public:
    explicit FrmLoanRules(QWidget *parent = nullptr);

private:
    void setupUi();
    void load();
    void showRules(const LoanRules &rules);
    void fillYears(int wanted);
    void fillHolidays();
    void addHoliday();
    void removeHoliday();
    void copyYearForward();
    bool save();
    int shownYear() const;

    QSpinBox *txtLoanDays, *txtFeePerDay, *txtGraceDays, *txtFeeCap;
    QCheckBox *chkClosedDaysCount;
    QList<QCheckBox *> m_weekdays; // Monday first
    QComboBox *cmbYear;
    QTableWidget *grdHolidays;
    QDateEdit *dtpHoliday;
    QLineEdit *txtHolidayName;
    QPushButton *cmdAddHoliday, *cmdRemoveHoliday, *cmdCopyYear, *CmdSave, *CmdExit;
    // Holds one name per date, kept in date order; the table shows one year of it at a time.
    QMap<QDate, QString> m_holidays;
};
