/*
 * Turns the library's loan settings into due dates, late days and fees, and moves them to and from
 * the loanrules and holiday tables. isClosed underlies dueDate and dueBeforeLate. closedBetween
 * feeds lateDays when closed days do not count, and lateFee builds on lateDays. ReadLoanRules
 * fills a local copy and hands it over only after both tables were read. WriteLoanRules replaces
 * both tables inside one DbTransaction.
 */
#include "data/loanrules.h"

#include "data/database.h"
#include "data/statements.h"

#include <algorithm>

bool LoanRules::isClosed(const QDate &day) const
{
    return closedWeekdays.contains(day.dayOfWeek()) || holidays.contains(day);
}

QDate LoanRules::dueDate(const QDate &issued) const
{
    QDate due = issued.addDays(loanDays);
    // A calendar closed every day would never give a due date: stop a year on.
    for (int i = 0; i < 400 && isClosed(due); ++i)
        due = due.addDays(1);
    return due;
}

qint64 LoanRules::closedBetween(const QDate &after, const QDate &upTo) const
{
    // Counts closed days in (after, upTo]: `after` itself is left out and `upTo` is included.
    const qint64 span = after.daysTo(upTo);
    if (span <= 0)
        return 0;
    qint64 closed = 0;
    for (int weekday : closedWeekdays) {
        // Each whole week holds each closed weekday once. After a Monday with a span of 10, a
        // closed Sunday gives 1 from the week and none among the leftover Tuesday to Thursday, so
        // 1.
        closed += span / 7;
        // The days left over after the whole weeks are the first ones.
        for (qint64 d = 1; d <= span % 7; ++d) {
            if (after.addDays(d).dayOfWeek() == weekday)
                ++closed;
        }
    }
    // Takes holidays strictly after `after` up to `upTo`; one falling on a closed weekday was
    // already counted above, so it is skipped.
    for (auto it = holidays.upperBound(after); it != holidays.cend() && it.key() <= upTo; ++it) {
        if (!closedWeekdays.contains(it.key().dayOfWeek()))
            ++closed;
    }
    return closed;
}

int LoanRules::lateDays(const QDate &due, const QDate &returned) const
{
    // A return on or before the due date, or either date invalid, gives 0.
    if (!due.isValid() || !returned.isValid() || returned <= due)
        return 0;
    qint64 days = due.daysTo(returned);
    // The closed days are taken off the raw span only when they do not count.
    if (!closedDaysCount)
        days -= closedBetween(due, returned);
    // Clamped to 0..1,000,000 so the cast to int cannot overflow.
    return int(std::clamp<qint64>(days, 0, 1'000'000));
}

int LoanRules::lateFee(const QDate &due, const QDate &returned) const
{
    // With 5 late days, 2 grace days and 3 a day, the fee is 9; a cap of 5 brings it to 5.
    const qint64 chargeable = qint64(lateDays(due, returned)) - graceDays;
    if (chargeable <= 0)
        return 0;
    qint64 fee = chargeable * feePerDay;
    if (feeCap > 0)
        fee = std::min<qint64>(fee, feeCap);
    // Capped at a billion so the result fits in an int.
    return int(std::min<qint64>(fee, 1'000'000'000));
}

QDate LoanRules::dueBeforeLate(int days, const QDate &today) const
{
    // When every day counts, a loan more than `days` late today is due at least days + 1 before
    // it: 2 days on the 10th gives the 7th.
    if (closedDaysCount)
        return today.addDays(-qint64(days) - 1);
    // Walk back over open days: days + 1 of them lie after the date wanted.
    QDate d = today;
    int open = 0;
    // Today counts as an open day when it is open. The walk gives up after 100,000 steps and
    // returns where it stopped.
    for (int i = 0; i < 100'000; ++i) {
        if (!isClosed(d) && ++open > days)
            return d.addDays(-1);
        d = d.addDays(-1);
    }
    return d;
}

bool ReadLoanRules(LoanRules *rules, QString *error)
{
    *rules = LoanRules();
    const Recordset rs = OpenRecordset(QStringLiteral("select loandays,feeperday,gracedays,feecap,closeddayscount,"
                                                      "closedweekdays from loanrules"),
                                       {}, error);
    if (rs.failed())
        return false;
    LoanRules read;
    // An empty loanrules table keeps the defaults; otherwise only the first row is read.
    if (!rs.isEmpty()) {
        read.loanDays = rs.valueAt(0, 0).toInt();
        read.feePerDay = rs.valueAt(0, 1).toInt();
        read.graceDays = rs.valueAt(0, 2).toInt();
        read.feeCap = rs.valueAt(0, 3).toInt();
        read.closedDaysCount = rs.valueAt(0, 4).toBool();
        for (const QString &d : rs.valueAt(0, 5).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int day = d.trimmed().toInt();
            // Weekday numbers outside 1..7 and repeats are dropped; the rest are sorted after the
            // loop.
            if (day >= 1 && day <= 7 && !read.closedWeekdays.contains(day))
                read.closedWeekdays << day;
        }
        std::sort(read.closedWeekdays.begin(), read.closedWeekdays.end());
    }
    const Recordset days = OpenRecordset(QStringLiteral("select holidaydate,name from holiday"), {}, error);
    if (days.failed())
        return false;
    for (int r = 0; r < days.recordCount(); ++r) {
        const QDate d = days.valueAt(r, 0).toDate();
        // Rows whose date does not read as valid are skipped.
        if (d.isValid())
            read.holidays.insert(d, days.valueAt(r, 1).toString());
    }
    *rules = read;
    return true;
}

bool WriteLoanRules(const LoanRules &rules, QString *error)
{
    // A transaction that cannot begin or commit says so itself; the caller
    // is handed no text to show again.
    DbTransaction tx;
    if (!tx.begun()) {
        if (error)
            error->clear();
        return false;
    }
    auto run = [&](const QString &sql, const QVariantList &values) {
        const BoundStatement b = BindMarkers(sql, values);
        // A binding error becomes a failed result without running the statement. The first
        // failure's text goes to *error, and the short-circuit chain below stops the remaining
        // statements.
        const DbResult r = b.error.isEmpty() ? Db::exec(b.sql, b.binds) : DbResult{false, b.error, 0, {}};
        if (!r.ok && error)
            *error = r.error;
        return r.ok;
    };
    // Joined with commas, the form ReadLoanRules splits on reading.
    QStringList weekdays;
    for (int d : rules.closedWeekdays)
        weekdays << QString::number(d);
    if (!run(QStringLiteral("delete from loanrules"), {})
        || !run(QStringLiteral("insert into loanrules (loandays,feeperday,gracedays,feecap,closeddayscount,closedweekdays)"
                               " values (?,?,?,?,?,'?')"),
                {rules.loanDays, rules.feePerDay, rules.graceDays, rules.feeCap, rules.closedDaysCount,
                 weekdays.join(QLatin1Char(','))})
        || !run(QStringLiteral("delete from holiday"), {}))
        return false;
    for (auto it = rules.holidays.cbegin(); it != rules.holidays.cend(); ++it) {
        if (!run(QStringLiteral("insert into holiday (holidaydate,name) values (#?#,'?')"), {it.key(), it.value()}))
            return false;
    }
    if (!tx.commit()) {
        if (error)
            error->clear();
        return false;
    }
    return true;
}
