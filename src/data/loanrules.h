#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

// How long a loan runs and what a late return costs, as the library sets
// them. A library that sets nothing lends for a week at one rupee a day,
// every day counting.
struct LoanRules
{
    int loanDays = 7;
    int feePerDay = 1;        // whole rupees, as the loan's fee is kept
    int graceDays = 0;        // late days before a fee starts
    int feeCap = 0;           // most one loan can cost; 0: no cap
    bool closedDaysCount = true;
    QList<int> closedWeekdays; // 1 Monday .. 7 Sunday
    QMap<QDate, QString> holidays;

    bool isClosed(const QDate &day) const;
    // The loan period after the issue, moved on to the next open day.
    QDate dueDate(const QDate &issued) const;
    // Days after the due date up to and including the return, without the
    // closed days when they do not count.
    int lateDays(const QDate &due, const QDate &returned) const;
    // The fee for the late days after the grace, up to the cap. An invalid
    // date gives no fee.
    int lateFee(const QDate &due, const QDate &returned) const;
    // The latest due date a loan may have to be more than `days` late on
    // `today`; a loan due on it or before is.
    QDate dueBeforeLate(int days, const QDate &today) const;

    bool operator==(const LoanRules &) const = default;

private:
    qint64 closedBetween(const QDate &after, const QDate &upTo) const;
};

// The open library's rules. False when they cannot be read: the engine's
// reason goes to *error and *rules is left at the defaults.
bool ReadLoanRules(LoanRules *rules, QString *error);
// Replaces the open library's rules and holiday calendar in one transaction.
// False with the reason when nothing was written (empty when the transaction
// itself failed, which has been shown).
bool WriteLoanRules(const LoanRules &rules, QString *error);
