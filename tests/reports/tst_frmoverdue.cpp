/*
 * Drives the overdue-books window of the main shell through its menu and checks its list, filters,
 * totals, CSV export, reminder letters and labels against a small seeded library. It then checks
 * that the issued-books report and the overdue report definition work out days late from the loan
 * rules. Each test fixes today through SetTodaySource in init and gets a fresh TestHome, so every
 * due date seeded is an offset from kToday. The helpers seed rows, open the window, read a grid
 * column by index and type into the days-late box. The tests then act on named child widgets and
 * compare grid text, label text, written files or recorded printouts.
 */
#include "repfixture.h"

#include "data/clock.h"
#include "data/database.h"
#include "data/loanrules.h"
#include "reports/frmoverdue.h"
#include "reports/repissuedbook.h"
#include "reports/reportdata.h"
#include "reports/reportdefinition.h"
#include "shell/mdimain.h"
#include "shell/samplelibrary.h"
#include "support/libraries.h"
#include "widgets/message.h"

#include <QLabel>
#include <QSpinBox>
#include <QTableView>

namespace {

// Every seeded date is an offset from this day, and init makes it the program's today, so days
// late come out the same on any run.
const QDate kToday(2026, 12, 14); // a Monday

// Runs one statement with its values through ExecuteStatement and passes back only whether it
// succeeded, so seed() can chain its inserts with &&.
bool exec(const QString &sql, const QVariantList &values = {})
{
    return ExecuteStatement(sql, values);
}

// Four members in two cities. Open loans: 1 and 2 (Hindi) of 201, 10 and 40
// days late; 3 of 202, 3 days late; 4 of 203, due today; 5 of 204, due in a
// week. Copy 6 went to 202 late and came back.
bool seed()
{
    // Shared by the four member rows, which differ only in the values passed.
    const QString member = QStringLiteral("insert into libmember (memberid,title,name,address,city,state,phone,"
                                          "cardsissued,cardsavailable) values ('?','?','?','?','?','?','?',3,1)");
    // The && chain stops at the first failed insert and leaves ok false. Title 2 is stored with
    // inenglish false, and its copy is the one the grid shows as HindiTitle().
    bool ok = exec(member, {"201", "MR.", "ARORA", "12 MI ROAD", "JAIPUR", "RAJASTHAN", "2223"})
              && exec(member, {"202", "MS.", "BAJAJ", "4 FC ROAD", "PUNE", "MAHARASHTRA", "4455"})
              && exec(member, {"203", "DR.", "CHOPRA", "9 MG ROAD", "JAIPUR", "RAJASTHAN", "6677"})
              && exec(member, {"204", "MR.", "DUTT", "1 JM ROAD", "PUNE", "MAHARASHTRA", "8899"})
              && exec(QStringLiteral("insert into booktitle (titleid,name,inenglish) values (1,'GODAN',true),"
                                     "(2,'xksnku',false),(3,'NIRMALA',true),(4,'GABAN',true),(5,'KARMABHUMI',true),"
                                     "(6,'SEVASADAN',true)"));
    for (int b = 1; b <= 6; ++b)
        ok = ok && exec(QStringLiteral("insert into book (accessionno,titleid,inenglish,statusid) values (?,?,?,'?')"),
                        {b, b, b != 2, b == 6 ? "I" : "O"});
    const QString loan = QStringLiteral("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt) values (?,'?',#?#,#?#)");
    // Each loan runs seven days from issue to due date, so every issue offset is its due offset
    // less seven, e.g. copy 1 is issued 17 days back and due 10 days back.
    ok = ok && exec(loan, {1, "201", kToday.addDays(-17), kToday.addDays(-10)})
         && exec(loan, {2, "201", kToday.addDays(-47), kToday.addDays(-40)})
         && exec(loan, {3, "202", kToday.addDays(-10), kToday.addDays(-3)})
         && exec(loan, {4, "203", kToday.addDays(-7), kToday})
         && exec(loan, {5, "204", kToday.addDays(-1), kToday.addDays(6)})
         && exec(QStringLiteral("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt,returnDt,latefee)"
                                " values (6,'202',#?#,#?#,#?#,9)"),
                 {QDate(2026, 10, 25), QDate(2026, 11, 1), QDate(2026, 11, 10)});
    return ok;
}

// Reads column c of the grdOverdue grid as display text, top row first. Columns follow the CSV
// header's order: 2 is the phone, 4 the accession number, 5 the title, 7 days late and 9 the
// reminder date.
QStringList column(QWidget *w, int c)
{
    QAbstractItemModel *m = w->findChild<QTableView *>(QStringLiteral("grdOverdue"))->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data().toString();
    return out;
}

// Sets the days-late filter as a user would. Ctrl+A selects the current number so the typed digits
// replace it instead of being appended, and Enter commits the value. Returns false only when the
// box cannot take focus.
bool setDaysLate(QWidget *w, int days)
{
    auto *box = w->findChild<QSpinBox *>(QStringLiteral("txtDaysLate"));
    if (!FocusField(box))
        return false;
    PressKey(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(days));
    PressEnter();
    return true;
}

// The pages of a PDF, each as its squeezed text.
QStringList pdfPages(const QString &path)
{
    // Pages are split on form feeds. simplified() folds runs of whitespace to single spaces so
    // later contains() and pattern checks need not match the PDF's layout, and removeAll drops any
    // piece left empty, such as one after the last form feed.
    QStringList pages = PdfText(path).split(QLatin1Char('\f'));
    for (QString &p : pages)
        p = p.simplified();
    pages.removeAll(QString());
    return pages;
}

} // namespace

// Each slot runs between init and cleanup, so every test starts from its own TestHome and a fixed
// today.
class TestFrmOverdue : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        SetTodaySource([] { return kToday; });
        m_home = std::make_unique<TestHome>();
        QVERIFY(m_home->isValid());
        // This name and the libdtl row added in letters carry the same library name, so the
        // letterhead check there holds whichever one a letter reads.
        globals().LibraryName = QStringLiteral("CITY LIBRARY");
    }
    void cleanup()
    {
        // The main window goes before the home it was built on. The file dialog handler and today
        // source are cleared so a later test gets the defaults.
        DisposeMainWindow();
        m_home.reset();
        setFileDialogHandler({});
        SetTodaySource({});
    }

    void listAndFilters_data();
    void listAndFilters();
    void agreesWithTheDemoLibrary_data();
    void agreesWithTheDemoLibrary();
    void csvExport();
    void letters_data();
    void letters();
    void labelsOnePerMember();
    void issuedBooksReportFollowsTheRules();
    void workedFieldsCannotSelect();

private:
    // Shows the shell and waits until it is active so the menu action can be triggered. Returns
    // the FrmOverdue child, or nullptr when either step fails, so the caller's QVERIFY stops the
    // test.
    QWidget *openList(MDIMain &main)
    {
        main.show();
        if (!QTest::qWaitForWindowActive(&main) || !TriggerMenu(&main, QStringLiteral("mnuOverdue")))
            return nullptr;
        return main.childWindow(QStringLiteral("FrmOverdue"));
    }

    std::unique_ptr<TestHome> m_home;
};

// Totals are worked at a rupee a day. All three late loans give 40 + 10 + 3 = 53 from members 201
// and 202. Over 7 days drops copy 3 and leaves 50 from one member. Over 30 leaves copy 2 alone.
// PUNE keeps only member 202. Over 40 drops copy 2 too, since exactly 40 is not more than 40.
void TestFrmOverdue::listAndFilters_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QStringList>("accessions");
    QTest::addColumn<QString>("totals");
    QTest::newRow("every overdue book") << 0 << "" << QStringList{"2", "1", "3"}
                                        << "Books overdue: 3    Members: 2    Late fees so far: Rs. 53";
    QTest::newRow("more than 7 days") << 7 << "" << QStringList{"2", "1"}
                                      << "Books overdue: 2    Members: 1    Late fees so far: Rs. 50";
    QTest::newRow("more than 30 days") << 30 << "" << QStringList{"2"}
                                       << "Books overdue: 1    Members: 1    Late fees so far: Rs. 40";
    QTest::newRow("one city") << 0 << "PUNE" << QStringList{"3"}
                              << "Books overdue: 1    Members: 1    Late fees so far: Rs. 3";
    QTest::newRow("nothing left") << 40 << "" << QStringList{} << "Books overdue: 0    Members: 0    Late fees so far: Rs. 0";
}

void TestFrmOverdue::listAndFilters()
{
    QFETCH(int, days);
    QFETCH(QString, city);
    QFETCH(QStringList, accessions);
    QFETCH(QString, totals);
    QVERIFY(seed());
    MDIMain main;
    QWidget *w = openList(main);
    QVERIFY(w);
    // Before any filter the grid holds the three late loans, most days late first. Copy 4 is due
    // today, copy 5 is not yet due and copy 6 is back, so all three are left out. Member 201's
    // phone repeats on each of its two rows.
    QCOMPARE(column(w, 4), (QStringList{"2", "1", "3"}));
    QCOMPARE(column(w, 5), (QStringList{HindiTitle(), "GODAN", "NIRMALA"}));
    QCOMPARE(column(w, 7), (QStringList{"40", "10", "3"}));
    QCOMPARE(column(w, 2), (QStringList{"2223", "2223", "4455"}));
    if (days > 0)
        QVERIFY(setDaysLate(w, days));
    if (!city.isEmpty())
        QVERIFY(ChooseInCombo(w->findChild<QComboBox *>("cmbCity"), city));
    QCOMPARE(column(w, 4), accessions);
    QCOMPARE(w->findChild<QLabel *>("lblTotals")->text(), totals);
    // The letters button follows the list and is disabled when the filters leave no row.
    QCOMPARE(w->findChild<QPushButton *>("cmdLetters")->isEnabled(), !accessions.isEmpty());
    QVERIFY(m_home->messages.isEmpty());
}

// The list against a plain count of the loans out past their due date, on
// the sample library, with the library's rules as they come and with rules
// of its own.
void TestFrmOverdue::agreesWithTheDemoLibrary_data()
{
    QTest::addColumn<bool>("ownRules");
    QTest::addColumn<int>("days");
    QTest::newRow("a week at a rupee a day") << false << 0;
    QTest::newRow("a week at a rupee, over 5 days") << false << 5;
    QTest::newRow("Sundays closed, grace, cap, over 2 days") << true << 2;
}

void TestFrmOverdue::agreesWithTheDemoLibrary()
{
    QFETCH(bool, ownRules);
    QFETCH(int, days);
    QString why;
    QVERIFY2(GenerateSampleLibrary(QLatin1String(Db::LibraryConnection), {60, 300, 1500}, &why, 19, kToday),
             qPrintable(why));
    LoanRules rules;
    if (ownRules) {
        rules.feePerDay = 2;
        rules.graceDays = 3;
        rules.feeCap = 50;
        rules.closedDaysCount = false;
        // Qt numbers weekdays from 1 for Monday, so 7 closes Sundays.
        rules.closedWeekdays = {7};
        rules.holidays.insert(kToday.addDays(-20), QStringLiteral("Diwali"));
        QVERIFY2(WriteLoanRules(rules, &why), qPrintable(why));
    }
    // Loans out, by plain SQL; days late by the calendar when every day counts.
    const Recordset open = Db::query(QStringLiteral("select i.Duedt from bookissue i join book b on b.accessionno ="
                                                    " i.Accessionno where i.returnDt is null and b.statusid = 'O'"));
    QVERIFY(!open.failed());
    // expected counts the open loans more than days late, and fees sums their fee under rules. In
    // the first two rows these are the default-constructed rules.
    int expected = 0;
    qint64 fees = 0;
    for (int r = 0; r < open.recordCount(); ++r) {
        const QDate due = open.valueAt(r, 0).toDate();
        // Under the library's own rules, days late come from rules.lateDays, which can skip closed
        // days. Otherwise it is the calendar gap, clamped at zero for loans not yet due.
        const int late = ownRules ? rules.lateDays(due, kToday) : int(qMax<qint64>(0, due.daysTo(kToday)));
        if (late > days) {
            ++expected;
            fees += rules.lateFee(due, kToday);
        }
    }
    // With calendar days the loop must agree with a plain SQL filter. A loan is more than days
    // late exactly when it fell due before kToday minus days: with days 5, a loan due 6 days back
    // is 6 late, and it is before the cutoff 5 days back.
    if (!ownRules) {
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from bookissue i join book b on b.accessionno = i.Accessionno"
                                           " where i.returnDt is null and b.statusid = 'O' and i.Duedt < ?"),
                            {kToday.addDays(-days)})
                     .toInt(),
                 expected);
    }
    // The filter leaves some loans out, and some in.
    QVERIFY(expected > 0);
    // Keeps the check from passing on empty data. At least one loan must show, and a nonzero
    // filter must drop at least one.
    QVERIFY(days == 0 || expected < open.recordCount());

    MDIMain main;
    QWidget *w = openList(main);
    QVERIFY(w);
    if (days > 0)
        QVERIFY(setDaysLate(w, days));
    QCOMPARE(column(w, 4).size(), expected);
    QVERIFY(w->findChild<QLabel *>("lblTotals")->text().endsWith(QStringLiteral("Rs. %1").arg(fees)));
    // Latest first.
    QList<int> late;
    for (const QString &d : column(w, 7))
        late << d.toInt();
    // Column 7 read back to front must rise, so the grid runs from most days late to fewest, and
    // even its last row must be over the filter.
    QVERIFY(std::is_sorted(late.crbegin(), late.crend()));
    QVERIFY(late.last() > days);
    QVERIFY(m_home->messages.isEmpty());
}

void TestFrmOverdue::csvExport()
{
    QVERIFY(seed());
    // A comma and double quotes in member 202's name make the exporter quote the field and double
    // each inner quote, as the expected row for copy 3 shows.
    QVERIFY(exec(QStringLiteral("update libmember set name = 'KAPOOR, \"RAJ\"' where memberid = '202'")));
    MDIMain main;
    QWidget *w = openList(main);
    QVERIFY(w);
    const QString path = m_home->file(QStringLiteral("overdue.csv"));
    // The file dialog is answered with a path inside the test home instead of waiting for a user.
    setFileDialogHandler([path](const FileDialogRequest &) { return path; });
    QVERIFY(ClickButton(w, "cmdCsv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file must begin with the UTF-8 byte order mark. Those three bytes are dropped before
    // decoding, and rows are split on CRLF, with SkipEmptyParts removing the empty piece after the
    // final line break.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Rows follow the grid order and dates are day/month/year. The fee equals days late at a rupee
    // a day, and Reminded On is empty because no letter has been sent.
    QCOMPARE(lines, (QStringList{
                        "Member Id,Member Name,Phone,City,Acc. No.,Book Title,Due Date,Days Late,Fee,Reminded On",
                        "201,ARORA,2223,JAIPUR,2," + HindiTitle() + ",04/11/2026,40,40,",
                        "201,ARORA,2223,JAIPUR,1,GODAN,04/12/2026,10,10,",
                        "202,\"KAPOOR, \"\"RAJ\"\"\",4455,PUNE,3,NIRMALA,11/12/2026,3,3,",
                    }));
}

void TestFrmOverdue::letters_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("members");
    QTest::newRow("English, every overdue book") << 0 << "English" << QStringList{"201", "202"};
    QTest::newRow("Hindi, every overdue book") << 0 << "Hindi" << QStringList{"201", "202"};
    // Only ARORA is more than 30 days late, but the letter lists both books.
    QTest::newRow("English, more than 30 days") << 30 << "English" << QStringList{"201"};
}

void TestFrmOverdue::letters()
{
    QFETCH(int, days);
    QFETCH(QString, language);
    QFETCH(QStringList, members);
    // Letters are read back from the PDF with pdftotext, so without it the test is skipped rather
    // than failed.
    if (!HavePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QVERIFY(seed());
    // This libdtl row supplies the address line every page is checked for.
    QVERIFY(exec(QStringLiteral("insert into libdtl (libname,add1,city,state,phone) values"
                                " ('CITY LIBRARY','5 STATION ROAD','AJMER','RAJASTHAN','0145-2620')")));
    MDIMain main;
    QWidget *w = openList(main);
    QVERIFY(w);
    if (days > 0)
        QVERIFY(setDaysLate(w, days));
    QVERIFY(ChooseInCombo(w->findChild<QComboBox *>("cmbLanguage"), language));
    const QString path = m_home->file(QStringLiteral("letters.pdf"));
    setFileDialogHandler([path](const FileDialogRequest &) { return path; });
    QVERIFY(ClickButton(w, "cmdLetters"));
    // Any messages are put in the failure text, so an unexpected dialog explains itself.
    QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join('\n')));

    const QStringList pages = pdfPages(path);
    // There is one page per member with a late loan in the list: both 201 and 202 unfiltered, and
    // only 201 over 30 days.
    QCOMPARE(pages.size(), members.size());
    const QMap<QString, QString> names{{"201", "ARORA"}, {"202", "BAJAJ"}, {"203", "CHOPRA"}, {"204", "DUTT"}};
    const QMap<QString, QStringList> books{{"201", {"1", "2"}}, {"202", {"3"}}};
    for (int p = 0; p < pages.size(); ++p) {
        const QString &page = pages.at(p);
        QVERIFY2(page.contains(QLatin1String("CITY LIBRARY")), qPrintable(page));
        QVERIFY2(page.contains(QLatin1String("5 STATION ROAD, AJMER, RAJASTHAN")), qPrintable(page));
        QVERIFY2(page.contains(QLatin1String("14/12/2026")), qPrintable(page));
        // The page names its member and no other.
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            QCOMPARE(page.contains(it.value()), it.key() == members.at(p));
        // The table of books: accession, then the issue and due dates; each
        // overdue book of the member, and no one else's.
        for (int acc = 1; acc <= 6; ++acc) {
            // The accession must start the text or follow a space, so 1 cannot match the tail of
            // another number. After it come title text with no digits or slashes, two dates and
            // two whole numbers. Copies 4 to 6 must never appear, and copies 1 to 3 only on their
            // own member's page.
            const QRegularExpression row(
                QStringLiteral("(^| )%1 [^/\\d]*? \\d\\d/\\d\\d/2026 \\d\\d/\\d\\d/2026 \\d+ \\d+").arg(acc));
            const QString accession = QString::number(acc);
            QVERIFY2(page.contains(row) == books.value(members.at(p)).contains(accession),
                     qPrintable(QStringLiteral("book %1 on the letter of %2: %3").arg(accession, members.at(p), page)));
        }
    }
    // pdftotext reads some Devanagari conjuncts out of their order; the
    // figure and the words around it come through.
    const QString feeOf201 = language == QLatin1String("Hindi") ? QStringLiteral(". 50 है") : QStringLiteral("Rs. 50");
    // The first page is member 201's, whose two books come to 40 + 10 = 50 at a rupee a day.
    QVERIFY2(pages.first().contains(feeOf201), qPrintable(pages.first()));

    // Each loan of the letters is remembered with the day, and shown.
    const int loans = members.contains("202") ? 3 : 2;
    // One reminder row per loan on the letters, stamped kToday: copies 1 and 2 for member 201,
    // plus copy 3 when 202 is written to.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from reminder where remindedon = ?"), {kToday}).toInt(), loans);
    QCOMPARE(m_home->statusLines.size(), 1);
    QVERIFY(m_home->statusLines.first().startsWith(QStringLiteral("%1 letters written to").arg(members.size())));
    // Blanks are removed from the Reminded On column. After the 30-day filter only copy 2 is
    // listed, so one date shows even though copy 1 was reminded too. Unfiltered, all three late
    // loans show it.
    QStringList reminded = column(w, 9);
    reminded.removeAll(QString());
    QCOMPARE(reminded.size(), days > 0 ? 1 : loans);
    QCOMPARE(reminded.first(), QStringLiteral("14/12/2026"));
}

void TestFrmOverdue::labelsOnePerMember()
{
    QVERIFY(seed());
    MDIMain main;
    // Collects each printed report so its text can be checked.
    ReportRecorder recorder(m_home.get(), false);
    QWidget *w = openList(main);
    QVERIFY(w);
    QVERIFY(ClickButton(w, "cmdLabels"));
    QCOMPARE(recorder.printed.size(), 1);
    const QString text = recorder.last().text;
    // Member 201 has two late loans but gets one label. Member 203's loan is due today and 204's
    // is not yet due, so neither gets one.
    QCOMPARE(text.count(QLatin1String("ARORA")), 1);
    QCOMPARE(text.count(QLatin1String("BAJAJ")), 1);
    QVERIFY(!text.contains(QLatin1String("CHOPRA")));
    QVERIFY(!text.contains(QLatin1String("DUTT")));
    // Narrowed as the list is.
    QVERIFY(setDaysLate(w, 7));
    QVERIFY(ClickButton(w, "cmdLabels"));
    QCOMPARE(recorder.printed.size(), 2);
    QVERIFY(recorder.last().text.contains(QLatin1String("ARORA")));
    // Over 7 days, member 202's single loan of 3 days drops out.
    QVERIFY(!recorder.last().text.contains(QLatin1String("BAJAJ")));
}

// Days late and the fee so far in the issued-books report come from the
// library's rules: Sundays not counted, two rupees a day, at most 15.
void TestFrmOverdue::issuedBooksReportFollowsTheRules()
{
    QVERIFY(seed());
    LoanRules rules;
    rules.feePerDay = 2;
    rules.feeCap = 15;
    rules.closedDaysCount = false;
    rules.closedWeekdays = {7};
    QString why;
    QVERIFY2(WriteLoanRules(rules, &why), qPrintable(why));
    MDIMain main;
    ReportRecorder recorder(m_home.get(), false);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QVERIFY(TriggerMenu(&main, QStringLiteral("mnuissbk")));
    QWidget *w = main.childWindow(QStringLiteral("RepIssuedBook"));
    QVERIFY(w);
    QVERIFY(ClickButton(w, "CmdPrint"));
    QCOMPARE(recorder.printed.size(), 1);
    const QString text = recorder.last().text;
    // Copy 1: due Friday 4 December, 10 days back with Sundays 6 and 13: 8.
    // Copy 2: 40 days back, 6 Sundays: 34, capped at 15. Copy 3: due
    // Friday 11, the 12th and 14th count: 2 days, 4 rupees.
    QVERIFY2(text.contains(QLatin1String("04/12/2026 8 15")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("04/11/2026 34 15")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("11/12/2026 2 4")), qPrintable(text));
    // Copy 4 is due today and owes nothing.
    QVERIFY2(text.contains(QLatin1String("14/12/2026 0 0")), qPrintable(text));
    // The total is the three late fees after the cap: 15 + 15 + 4 = 34.
    QVERIFY2(text.contains(QLatin1String("Late Fees So Far : Rs. 34")), qPrintable(text));
}

void TestFrmOverdue::workedFieldsCannotSelect()
{
    QVERIFY(seed());
    ReportDefinition definition;
    QString why;
    QVERIFY2(ReportDefinition::load(QStringLiteral(":/reports/overdue.rpt"), &definition, &why), qPrintable(why));
    ReportRows rows;
    // The overdue definition works out dayslate itself, so a selection on it is refused, with a
    // reason that names the field.
    QVERIFY(!FetchReportRows(definition, QStringLiteral("{bookissue.dayslate} > 5"), {}, &rows, &why));
    QVERIFY2(why.contains(QLatin1String("{bookissue.dayslate} is worked out")), qPrintable(why));
    // Copies 1, 2, 3 and returned copy 6 all fell due before this cutoff two days ahead of kToday,
    // yet three rows are expected. The leading + asks for the ascending sort checked below.
    QVERIFY2(FetchReportRows(definition, QStringLiteral("{bookissue.duedt} < date(2026,12,12)"),
                             {QStringLiteral("+{bookissue.dayslate}")}, &rows, &why),
             qPrintable(why));
    QCOMPARE(rows.size(), 3);
    // Fewest days late first when the sort asks for it.
    const int late = definition.fieldIndex(QStringLiteral("bookissue.dayslate"));
    // Copy 3, at 3 days, comes first and copy 2, at 40, comes last.
    QCOMPARE(rows.value(0, late).toInt(), 3);
    QCOMPARE(rows.value(2, late).toInt(), 40);
}

QTEST_MAIN(TestFrmOverdue)
#include "tst_frmoverdue.moc"
