/*
 * Checks the loan rules value in four ways. A table of loans turns each set of rules into a due
 * date and a late fee. A sweep of due dates holds the due-before-late search to the per-loan count
 * of late days. Two tests go through the library store: one writes the rules and reads them back,
 * the other has an older library make the rule tables when it is opened. The two helpers turn the
 * comma lists in the test tables into the weekday list and holiday map that the rules hold.
 */
#include "data/loanrules.h"

#include "data/database.h"
#include "data/recordset.h"
#include "data/schema.h"

#include "support/testhome.h"

#include <QtTest>

namespace {

// Parses a comma list such as "6,7" into {6, 7}; an empty text gives an empty list, so no weekday
// is closed.
QList<int> days(const QString &list)
{
    QList<int> out;
    for (const QString &d : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << d.toInt();
    return out;
}

// Maps each ISO date in a comma list to the same placeholder name, since only the dates matter to
// the due date and fee; an empty text gives no holidays.
QMap<QDate, QString> holidays(const QString &list)
{
    QMap<QDate, QString> out;
    for (const QString &d : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.insert(QDate::fromString(d, Qt::ISODate), QStringLiteral("holiday"));
    return out;
}

} // namespace

class TestLoanRules : public QObject
{
    Q_OBJECT

private slots:
    void dueDateAndFee_data();
    void dueDateAndFee();
    void dueBeforeLate_data();
    void dueBeforeLate();
    void rulesKeptInTheLibrary();
    void libraryWithoutTheTablesGetsThem();
};

// Rules: loan days, fee a day, grace, cap, closed days count, weekly closed
// days (1 Monday .. 7 Sunday), holidays. A loan issued on a day, returned on
// another: the due date it is given and the fee it costs.
void TestLoanRules::dueDateAndFee_data()
{
    QTest::addColumn<int>("loanDays");
    QTest::addColumn<int>("feePerDay");
    QTest::addColumn<int>("grace");
    QTest::addColumn<int>("cap");
    QTest::addColumn<bool>("closedCount");
    QTest::addColumn<QString>("weekly");
    QTest::addColumn<QString>("holidayList");
    QTest::addColumn<QDate>("issued");
    QTest::addColumn<QDate>("returned");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<int>("fee");

    // All but four rows issue on this Tuesday; with seven loan days it falls due Tuesday 27
    // October. The fee is days late times the fee a day, less any grace, held to the cap when the
    // cap is not zero.
    const QDate tue(2026, 10, 20);
    QTest::newRow("defaults, on the due day") << 7 << 1 << 0 << 0 << true << "" << "" << tue << QDate(2026, 10, 27)
                                              << QDate(2026, 10, 27) << 0;
    QTest::newRow("defaults, one day late") << 7 << 1 << 0 << 0 << true << "" << "" << tue << QDate(2026, 10, 28)
                                            << QDate(2026, 10, 27) << 1;
    // Returned Friday 30 October, three days after the due day, the fee is 3 × 2 = 6.
    QTest::newRow("two rupees a day, 3 days late") << 7 << 2 << 0 << 0 << true << "" << "" << tue
                                                   << QDate(2026, 10, 30) << QDate(2026, 10, 27) << 6;
    QTest::newRow("within the grace") << 7 << 1 << 3 << 0 << true << "" << "" << tue << QDate(2026, 10, 30)
                                      << QDate(2026, 10, 27) << 0;
    // Back Sunday 1 November, the loan is five days late; three are forgiven, so 5 − 3 = 2 at one
    // a day. The row above, three days late, falls wholly inside the grace.
    QTest::newRow("after the grace") << 7 << 1 << 3 << 0 << true << "" << "" << tue << QDate(2026, 11, 1)
                                     << QDate(2026, 10, 27) << 2;
    // Nine days late at five a day is 45, below the cap of 50; one day more, in the next row,
    // reaches it exactly, and months late still costs 50. A cap of 0, as in the other rows, sets
    // no limit.
    QTest::newRow("just under the cap") << 7 << 5 << 0 << 50 << true << "" << "" << tue << QDate(2026, 11, 5)
                                        << QDate(2026, 10, 27) << 45;
    QTest::newRow("at the cap") << 7 << 5 << 0 << 50 << true << "" << "" << tue << QDate(2026, 11, 6)
                                << QDate(2026, 10, 27) << 50;
    QTest::newRow("far over the cap") << 7 << 5 << 0 << 50 << true << "" << "" << tue << QDate(2027, 6, 1)
                                      << QDate(2026, 10, 27) << 50;
    // Due Tuesday 27 Oct; Wednesday 28 a holiday; back Friday 30.
    QTest::newRow("over a holiday that counts") << 7 << 1 << 0 << 0 << true << "" << "2026-10-28" << tue
                                                << QDate(2026, 10, 30) << QDate(2026, 10, 27) << 3;
    // Counted, the holiday is one of the three late days 28, 29 and 30 October, fee 3; not
    // counted, only 29 and 30 remain, fee 2.
    QTest::newRow("over a holiday that does not") << 7 << 1 << 0 << 0 << false << "" << "2026-10-28" << tue
                                                  << QDate(2026, 10, 30) << QDate(2026, 10, 27) << 2;
    // Due Tuesday 27 Oct, back Tuesday 10 Nov: two Sundays between.
    QTest::newRow("over the weekly closed day") << 7 << 1 << 0 << 0 << false << "7" << "" << tue
                                                << QDate(2026, 11, 10) << QDate(2026, 10, 27) << 12;
    // Fourteen days pass from 27 October to 10 November. With closed days not counted, Sundays 1
    // and 8 November drop out, giving 12; closing Saturdays too removes 31 October and 7 November
    // as well, giving 10.
    QTest::newRow("over two weekly closed days") << 7 << 1 << 0 << 0 << false << "6,7" << "" << tue
                                                 << QDate(2026, 11, 10) << QDate(2026, 10, 27) << 10;
    // The holiday falls on Sunday 8 November, which is already closed, so it is not subtracted a
    // second time and the fee stays 12, as with Sundays alone.
    QTest::newRow("a holiday on the closed day is closed once") << 7 << 1 << 0 << 0 << false << "7" << "2026-11-08"
                                                                << tue << QDate(2026, 11, 10) << QDate(2026, 10, 27)
                                                                << 12;
    // The late days 28 October to 2 November are six; Sunday 1 November is not counted, leaving
    // five open days. Two of those are grace, so the fee is 3: grace is taken from the open days,
    // not the calendar days.
    QTest::newRow("grace counts open days") << 7 << 1 << 2 << 0 << false << "7" << "" << tue << QDate(2026, 11, 2)
                                            << QDate(2026, 10, 27) << 3;
    // Issued Sunday 1 Nov: due Sunday 8 Nov, closed, so Monday 9.
    QTest::newRow("due on the weekly closed day") << 7 << 1 << 0 << 0 << true << "7" << "" << QDate(2026, 11, 1)
                                                  << QDate(2026, 11, 10) << QDate(2026, 11, 9) << 1;
    // Due Tuesday 27 Oct is Diwali; Wednesday is a holiday too.
    QTest::newRow("due on a holiday") << 7 << 1 << 0 << 0 << true << "" << "2026-10-27,2026-10-28" << tue
                                      << QDate(2026, 10, 29) << QDate(2026, 10, 29) << 0;
    // Issued Sunday 1 November, the loan is due Sunday 8 November, a holiday. Monday 9 is the
    // weekly closed day, so the due date moves on to Tuesday 10, and a return on Thursday 12 is 2
    // days late. The due date keeps moving to the next open day even when closed days count for
    // the fee.
    QTest::newRow("due on a holiday then the closed day") << 7 << 1 << 0 << 0 << true << "1" << "2026-11-08"
                                                          << QDate(2026, 11, 1) << QDate(2026, 11, 12)
                                                          << QDate(2026, 11, 10) << 2;
    // 28 December plus seven days is 4 January of the next year; returned 6 January, the loan is 2
    // days late.
    QTest::newRow("across a year end") << 7 << 1 << 0 << 0 << true << "" << "" << QDate(2026, 12, 28)
                                       << QDate(2027, 1, 6) << QDate(2027, 1, 4) << 2;
    // Issued 24 December, the loan is due 31 December. Returned 2 January with New Year's Day not
    // counted, only 2 January remains, so the fee is 1.
    QTest::newRow("across a year end, new year's day closed")
        << 7 << 1 << 0 << 0 << false << "" << "2027-01-01" << QDate(2026, 12, 24) << QDate(2027, 1, 2)
        << QDate(2026, 12, 31) << 1;
    // Fourteen loan days put the due date at 3 November; a return before it costs 0, never a
    // negative fee.
    QTest::newRow("returned early") << 14 << 1 << 0 << 0 << true << "" << "" << tue << QDate(2026, 10, 25)
                                    << QDate(2026, 11, 3) << 0;
}

void TestLoanRules::dueDateAndFee()
{
    QFETCH(int, loanDays);
    QFETCH(int, feePerDay);
    QFETCH(int, grace);
    QFETCH(int, cap);
    QFETCH(bool, closedCount);
    QFETCH(QString, weekly);
    QFETCH(QString, holidayList);
    QFETCH(QDate, issued);
    QFETCH(QDate, returned);
    QFETCH(QDate, due);
    QFETCH(int, fee);

    // Every rule is set from the row, so no default leaks into a case. lateFee is given the
    // expected due date, not the computed one, so a wrong due date and a wrong fee fail
    // separately.
    LoanRules rules;
    rules.loanDays = loanDays;
    rules.feePerDay = feePerDay;
    rules.graceDays = grace;
    rules.feeCap = cap;
    rules.closedDaysCount = closedCount;
    rules.closedWeekdays = days(weekly);
    rules.holidays = holidays(holidayList);
    QCOMPARE(rules.dueDate(issued), due);
    QCOMPARE(rules.lateFee(due, returned), fee);
}

// Days late is worked out per loan; a list asks which due dates make a loan
// more than N days late, and the answer must agree with the loan's own count.
void TestLoanRules::dueBeforeLate_data()
{
    QTest::addColumn<bool>("closedCount");
    QTest::addColumn<QString>("weekly");
    QTest::addColumn<QString>("holidayList");
    QTest::addColumn<int>("days");
    QTest::newRow("every day counts, 7") << true << "7" << "" << 7;
    QTest::newRow("every day counts, 0") << true << "" << "" << 0;
    QTest::newRow("Sundays do not count, 7") << false << "7" << "" << 7;
    QTest::newRow("weekends and a holiday do not count, 30") << false << "6,7" << "2026-12-01" << 30;
}

void TestLoanRules::dueBeforeLate()
{
    QFETCH(bool, closedCount);
    QFETCH(QString, weekly);
    QFETCH(QString, holidayList);
    QFETCH(int, days);
    LoanRules rules;
    rules.closedDaysCount = closedCount;
    // The local int named days hides the helper, so the global scope is named to reach it.
    rules.closedWeekdays = ::days(weekly);
    rules.holidays = holidays(holidayList);
    const QDate today(2026, 12, 14);
    // last is the latest due date that is more than days late today. The sweep checks every due
    // date from 120 days back through today: lateDays above the limit must hold exactly for those
    // on or before last, so the search and the per-loan count agree on every day in that range.
    const QDate last = rules.dueBeforeLate(days, today);
    for (QDate due = today.addDays(-120); due <= today; due = due.addDays(1))
        QCOMPARE(rules.lateDays(due, today) > days, due <= last);
}

void TestLoanRules::rulesKeptInTheLibrary()
{
    // TestHome gives the test a library of its own; read before any write, the rules must equal a
    // default-made LoanRules.
    TestHome home;
    QVERIFY(home.isValid());
    LoanRules read;
    QString why;
    QVERIFY2(ReadLoanRules(&read, &why), qPrintable(why));
    QCOMPARE(read, LoanRules());

    LoanRules rules;
    rules.loanDays = 14;
    rules.feePerDay = 2;
    rules.graceDays = 1;
    rules.feeCap = 100;
    rules.closedDaysCount = false;
    rules.closedWeekdays = {5, 7};
    rules.holidays.insert(QDate(2026, 11, 8), QStringLiteral("Diwali"));
    rules.holidays.insert(QDate(2027, 1, 26), QStringLiteral("Republic Day"));
    // Every field is set away from its default, so a field that is not stored or not read back
    // fails the comparison.
    QVERIFY2(WriteLoanRules(rules, &why), qPrintable(why));
    QVERIFY2(ReadLoanRules(&read, &why), qPrintable(why));
    QCOMPARE(read, rules);

    // Written again, the old calendar goes.
    rules.holidays.remove(QDate(2026, 11, 8));
    // After one holiday is removed and the rules are written again, reading must not bring the
    // removed date back, so a write replaces the stored holidays rather than adding to them.
    QVERIFY2(WriteLoanRules(rules, &why), qPrintable(why));
    QVERIFY2(ReadLoanRules(&read, &why), qPrintable(why));
    QCOMPARE(read, rules);
}

// A library made before the rules: opening it makes their tables, and the
// defaults hold until a rule is set.
void TestLoanRules::libraryWithoutTheTablesGetsThem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("older.mdb"));
    const QString older = QStringLiteral("older");
    // Builds a current library, then drops the three rule tables and sets the version the file
    // reports back to 2, so the next open sees an older library.
    QVERIFY(Schema::createTemplate(file));
    QVERIFY(Db::open(older, file));
    // Each statement's text is the failure message, naming the one that failed.
    for (const char *sql : {"drop table loanrules", "drop table holiday", "drop table reminder", "pragma user_version = 2"})
        QVERIFY2(Db::exec(QLatin1String(sql), {}, older).ok, sql);
    Db::close(older);

    QString error;
    // Opening again must bring the file to the current version and make the three tables; each
    // counts zero rows, so no rule is stored and the defaults apply.
    QVERIFY2(Db::open(older, file, &error), qPrintable(error));
    QCOMPARE(Db::schemaVersion(older), Schema::currentVersion());
    for (const char *table : {"loanrules", "holiday", "reminder"}) {
        const Recordset rs = Db::query(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)), {}, older,
                                       &error);
        QVERIFY2(!rs.failed(), qPrintable(error));
        QCOMPARE(rs.valueAt(0, 0).toInt(), 0);
    }
    Db::close(older);
}

QTEST_MAIN(TestLoanRules)
#include "tst_loanrules.moc"
