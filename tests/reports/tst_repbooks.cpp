/*
 * Drives the book detail, issued books and book history report windows against the seeded library
 * and checks what each one sends to the report engine. For each test, init builds a fresh
 * TestHome, seeds the tables and attaches a ReportRecorder, and cleanup deletes both. A test
 * applies a list of step strings to a window's controls, clicks CmdPrint and inspects the
 * PrintedReport the recorder captured: file, title, selection, sort, formulas 0 and 1, and the
 * rendered text. Rows that expect nothing to be found compare the messages shown instead, and
 * require that no report was recorded. When PDF text was extracted, the same strings are checked
 * in it too.
 */
#include "repfixture.h"
#include "reports/repbookdtl.h"
#include "reports/repbookhistory.h"
#include "reports/repissuedbook.h"
#include "shell/childwindows.h"

// The book detail, issued books and book history windows.

namespace {

// Collects a combo box's item texts in index order so a whole list can be compared in one
// QCOMPARE; an empty combo gives an empty list.
QStringList comboItems(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

// A Qt Test class: QTest runs init before and cleanup after every slot, and each _data slot
// supplies the rows that its same-named test reads with QFETCH.
class TestRepBooks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingState();
    void groupingRenamesTheSelection();
    void bookDetailPrints_data();
    void bookDetailPrints();
    void emptyChoiceIsRefused_data();
    void emptyChoiceIsRefused();
    void issuedBooksPrints_data();
    void issuedBooksPrints();
    void bookHistoryPrints_data();
    void bookHistoryPrints();
    void wrongFromDatePrintsNothing_data();
    void wrongFromDatePrintsNothing();

private:
    // Prints and checks what every book window has in common; the report
    // printed, or an empty one when nothing was.
    PrintedReport print(QWidget *w, const QStringList &steps);
    // Fails unless the report text holds every shown string in the given order and none of the
    // notShown strings; when PDF text exists it repeats both checks there.
    void checkText(const PrintedReport &p, const QStringList &shown, const QStringList &notShown);

    // Created in init and deleted in cleanup, so each test starts with no recorded messages; tests
    // compare its messages with the expected texts.
    TestHome *m_home = nullptr;
    // Captures each report the windows print; printed grows by one per print and last() returns
    // the newest.
    ReportRecorder *m_rec = nullptr;
};

void TestRepBooks::init()
{
    m_home = new TestHome;
    QVERIFY(m_home->isValid());
    // The name set here reaches every report as formula 0, libname = 'CITY LIBRARY', and as the
    // first header line the shown lists start with.
    globals().LibraryName = QStringLiteral("CITY LIBRARY");
    // Fills the authors, publishers, subjects, copies and loans that the expected rows below name.
    SeedLibrary();
    // Made after seeding and after m_home, which it is given.
    m_rec = new ReportRecorder(m_home);
}

void TestRepBooks::cleanup()
{
    // Deleted in the reverse of the order init created them in.
    delete m_rec;
    delete m_home;
}

PrintedReport TestRepBooks::print(QWidget *w, const QStringList &steps)
{
    // The count is taken first so that a print recording nothing is told apart from an older
    // report still returned by last().
    const qsizetype before = m_rec->printed.size();
    Apply(w, steps);
    Click(w, "CmdPrint");
    // Nothing new was recorded: a default PrintedReport comes back, whose empty file the refusal
    // test checks.
    if (m_rec->printed.size() == before)
        return {};
    return m_rec->last();
}

void TestRepBooks::checkText(const PrintedReport &p, const QStringList &shown, const QStringList &notShown)
{
    QString missing;
    // ContainsInOrder fills missing with the string it could not find next, and that string goes
    // into the failure message along with the whole text.
    QVERIFY2(ContainsInOrder(p.text, shown, &missing), qPrintable(missing + "  in  " + p.text));
    for (const QString &s : notShown)
        QVERIFY2(!p.text.contains(s), qPrintable(s + "  in  " + p.text));
    // No PDF text was extracted, so only the preview text is checked.
    if (p.pdfText.isEmpty())
        return;
    // The PDF's text: the same rows and totals (Devanagari is checked on the preview).
    QStringList latin;
    // Shown strings holding <HINDI> are dropped from the PDF order check, so that check runs over
    // the remaining strings only; notShown is checked in full.
    for (const QString &s : shown) {
        if (!s.contains(QLatin1String("<HINDI>")))
            latin << s;
    }
    QVERIFY2(ContainsInOrder(p.pdfText, latin, &missing), qPrintable(missing + "  in  " + p.pdfText));
    for (const QString &s : notShown)
        QVERIFY2(!p.pdfText.contains(s), qPrintable(s));
}

void TestRepBooks::openingState()
{
    // One row per window: its object name for createChildWindow, the expected title, and the sort
    // choices in combo order.
    const struct
    {
        const char *name;
        const char *caption;
        QStringList sort;
    } windows[] = {
        {"RepBookDtl", "Book Detail", {"Accession No.", "Book Title", "Author", "Publisher", "Subject"}},
        {"RepIssuedBook", "Issued Books", {"Accession No.", "Book Title", "Member Name", "Issue Date", "Due Date"}},
        {"RepBookHistory", "Book History", {"Member Name", "Issue Date", "Due Date", "Return Date"}},
    };
    for (const auto &win : windows) {
        // The unique_ptr deletes each window when the loop moves on; a null result fails with the
        // window's name.
        std::unique_ptr<QWidget> w(createChildWindow(QLatin1String(win.name)));
        QVERIFY2(w, win.name);
        QCOMPARE(w->windowTitle(), QLatin1String(win.caption));
        auto *sort = Control<QComboBox>(w.get(), "CmbSort");
        QCOMPARE(comboItems(sort), win.sort);
        // Every window opens on its first sort choice, with the sort button offering Ascending.
        QCOMPARE(sort->currentIndex(), 0);
        QCOMPARE(Control<QPushButton>(w.get(), "CmdSort")->text(), QStringLiteral("&Ascending"));
        QVERIFY(Control<QPushButton>(w.get(), "CmdPrint"));
        QVERIFY(Control<QPushButton>(w.get(), "CmdExit"));
    }

    RepBookDtl dtl;
    // The four options belong to separate groups, so all four are checked together as the
    // defaults.
    for (const char *o : {"OptAuth", "OptAll", "OptBoth", "OptFull"})
        QVERIFY2(Control<QRadioButton>(&dtl, o)->isChecked(), o);
    QCOMPARE(Control<QRadioButton>(&dtl, "OptAll")->text(), QStringLiteral("All Authors"));
    QCOMPARE(Control<QRadioButton>(&dtl, "OptSelected")->text(), QStringLiteral("Seleted Author"));
    QCOMPARE(Control<QRadioButton>(&dtl, "OptFull")->text(), QStringLiteral("All"));
    QCOMPARE(Control<QRadioButton>(&dtl, "OptRange")->text(), QStringLiteral("Purchased Between Dates"));
    auto *selected = Control<QComboBox>(&dtl, "CmbSelected");
    // The author combo is already filled but stays disabled until OptSelected is chosen.
    QCOMPARE(comboItems(selected), (QStringList{"O'HENRY", "PREMCHAND", "R K NARAYAN"}));
    QVERIFY(!selected->isEnabled());
    Control<QRadioButton>(&dtl, "OptSelected")->setChecked(true);
    QVERIFY(selected->isEnabled());
    // While OptFull is checked, both date pickers show today and are disabled.
    for (const char *d : {"DtpFdt", "DtpTdt"}) {
        QCOMPARE(Control<QDateEdit>(&dtl, d)->date(), QDate::currentDate());
        QVERIFY(!Control<QDateEdit>(&dtl, d)->isEnabled());
    }

    RepBookHistory history;
    QCOMPARE(Control<QRadioButton>(&history, "OptAll")->text(), QStringLiteral("All Books"));
    QCOMPARE(Control<QRadioButton>(&history, "OptSelected")->text(), QStringLiteral("Selected Accession No"));
    QVERIFY(Control<QRadioButton>(&history, "OptFull")->isChecked());
    auto *accession = Control<QComboBox>(&history, "CmbAccession");
    QCOMPARE(comboItems(accession), (QStringList{"1001", "1002", "1003", "1004"}));
    QVERIFY(!accession->isEnabled());
    // Choosing the selected option enables the accession combo, and going back to OptAll disables
    // it again.
    Control<QRadioButton>(&history, "OptSelected")->setChecked(true);
    QVERIFY(accession->isEnabled());
    Control<QRadioButton>(&history, "OptAll")->setChecked(true);
    QVERIFY(!accession->isEnabled());
    // None of the opening steps may raise a message.
    QVERIFY(m_home->messages.isEmpty());
}

void TestRepBooks::groupingRenamesTheSelection()
{
    RepBookDtl w;
    auto *all = Control<QRadioButton>(&w, "OptAll");
    auto *selected = Control<QRadioButton>(&w, "OptSelected");
    auto *combo = Control<QComboBox>(&w, "CmbSelected");
    // Each grouping option, the captions it gives OptAll and OptSelected, and the names
    // CmbSelected then lists.
    const struct
    {
        const char *option;
        const char *all;
        const char *selected;
        QStringList names;
    } groupings[] = {
        {"OptPubl", "All Publishers", "Selected Publisher", {"PENGUIN", "RUPA"}},
        {"OptSub", "All Subject", "Selected Subject", {"FICTION", "HISTORY"}},
        {"OptAuth", "All Authors", "Selected Author", {"O'HENRY", "PREMCHAND", "R K NARAYAN"}},
    };
    // The author row comes last, so the loop also proves that the captions and the list are
    // rebuilt when the grouping returns to authors.
    for (const auto &g : groupings) {
        // Before each switch the window is put in the selected state with text in the combo, so
        // the checks below prove that the switch resets both.
        selected->setChecked(true);
        QVERIFY(combo->isEnabled());
        combo->setEditText(QStringLiteral("PREMCHAND"));
        Control<QRadioButton>(&w, g.option)->setChecked(true);
        QCOMPARE(all->text(), QLatin1String(g.all));
        QCOMPARE(selected->text(), QLatin1String(g.selected));
        QVERIFY(all->isChecked());
        // A grouping change drops back to OptAll, disables the combo, refills it with that
        // grouping's names and leaves no current text.
        QVERIFY(!combo->isEnabled());
        QCOMPARE(comboItems(combo), g.names);
        QCOMPARE(combo->currentText(), QString());
    }
}

void TestRepBooks::bookDetailPrints_data()
{
    // Columns: the steps to apply, then the expected file, title, selection formula, sort, formula
    // 1 (the period text), and the strings that must and must not appear.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QStringList>("shown"); // in this order
    QTest::addColumn<QStringList>("notShown");

    const QString authors = QStringLiteral("Author Wise Book Detail Report");
    // With no steps, the author grouping prints every book in ascending accession order;
    // PREMCHAND's Rs. 120.00 plus the Rs. 215.50 that PENGUIN's 1001 and 1002 total gives the
    // stock value of Rs. 335.50.
    QTest::newRow("defaults print every book")
        << QStringList{} << "authbook.rpt" << authors << "" << "+{book.accessionno}" << ""
        << QStringList{"CITY LIBRARY", authors, "Author : O'HENRY", "1002 THE GIFT OF THE MAGI", "Copies : 1",
                       "Author : PREMCHAND", "1003 <HINDI>", "1004 <HINDI>", "Copies : 2 Value : Rs. 120.00",
                       "Author : R K NARAYAN", "1001 MALGUDI DAYS", "Copies : 4", "Value of Stock : Rs. 335.50"}
        << QStringList{"Purchased From"};
    // The example: a picked author's Hindi titles.
    QTest::newRow("an author's Hindi titles")
        << QStringList{"opt:OptSelected", "combo:CmbSelected:RAO", "opt:OptHindi"} << "authbook.rpt" << authors
        << " {author.name} = 'RAO' and  {book.inenglish} = 0 " << "+{book.accessionno}" << ""
        << QStringList{"No books of RAO in Hindi."} << QStringList{};
    // An apostrophe in the picked name is doubled inside the quoted value, so O'HENRY becomes
    // 'O''HENRY'; OptEnglish adds inenglish = 1.
    QTest::newRow("an author with a quote in the name")
        << QStringList{"opt:OptSelected", "combo:CmbSelected:O'HENRY", "opt:OptEnglish"} << "authbook.rpt" << authors
        << " {author.name} = 'O''HENRY' and  {book.inenglish} = 1 " << "+{book.accessionno}" << ""
        << QStringList{"Author : O'HENRY", "1002 THE GIFT OF THE MAGI", "Copies : 1"}
        << QStringList{"MALGUDI", "PREMCHAND"};
    // Book Title followed by desc gives -{booktitle.name}: the leading + or - carries the
    // direction and the rest names the field.
    QTest::newRow("a publisher, by title, descending")
        << QStringList{"opt:OptPubl", "opt:OptSelected", "combo:CmbSelected:PENGUIN", "sort:Book Title", "desc"}
        << "publbook.rpt" << "Publisher Wise Book Detail Report" << " {publisher.name} = 'PENGUIN'"
        << "-{booktitle.name}" << ""
        << QStringList{"Publisher : PENGUIN", "1002 THE GIFT OF THE MAGI", "1001 MALGUDI DAYS",
                       "Copies : 2 Value : Rs. 215.50"}
        << QStringList{"RUPA"};
    // A period step adds purchasedate bounds to the selection and sets formula 1's From and To
    // text in dd/MM/yyyy; here both bounds are the same day, and the bound is inclusive on each
    // side.
    QTest::newRow("subjects, English titles bought in a period")
        << QStringList{"opt:OptSub", "opt:OptEnglish", "period:2004-05-01:2004-05-01", "sort:Author"} << "subbook.rpt"
        << "Subject Wise Book Detail Report"
        << " {book.inenglish} = 1  and  {book.purchasedate} >= date(2004,05,01) and {book.purchasedate} <= "
           "date(2004,05,01)"
        << "+{author.name}" << "period = 'From Date :01/05/2004    To Date :01/05/2004'"
        << QStringList{"Purchased From Date :01/05/2004 To Date :01/05/2004", "Subject : FICTION",
                       "1002 THE GIFT OF THE MAGI", "1001 MALGUDI DAYS", "Copies : 2"}
        << QStringList{"HISTORY"};
    // Picking HISTORY with OptHindi leaves the two Hindi copies; the row strings check the columns
    // of 1003's line in the order they print.
    QTest::newRow("a subject's Hindi titles")
        << QStringList{"opt:OptSub", "opt:OptSelected", "combo:CmbSelected:HISTORY", "opt:OptHindi", "sort:Subject",
                       "desc"}
        << "subbook.rpt" << "Subject Wise Book Detail Report"
        << " {subjects.subname} = 'HISTORY' and  {book.inenglish} = 0 " << "-{subjects.subname}" << ""
        << QStringList{"Subject : HISTORY", "1003 <HINDI> PREMCHAND RUPA", "Hindi 09/07/2004 A2 / 1",
                       "Outside Library 60.00", "1004", "Inside Library", "Copies : 2"}
        << QStringList{"FICTION"};
    // A From date after the To date still goes into the selection unchanged, and nothing can match
    // it, so this row expects a message.
    QTest::newRow("from after to selects nothing")
        << QStringList{"period:2005-12-31:2004-01-01", "sort:Publisher"} << "authbook.rpt" << authors
        << " {book.purchasedate} >= date(2005,12,31) and {book.purchasedate} <= date(2004,01,01)"
        << "+{publisher.name}" << "period = 'From Date :31/12/2005    To Date :01/01/2004'"
        << QStringList{"No books between 31/12/2005 and 01/01/2004."} << QStringList{};
}

void TestRepBooks::bookDetailPrints()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, selection);
    QFETCH(QString, sort);
    QFETCH(QString, period);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    // A fresh window for each row, so no choice carries over between rows.
    RepBookDtl w;
    const PrintedReport p = print(&w, steps);
    // When the shown list is a nothing-found message, only that message and an empty recorder are
    // checked; the row's file, title and formulas are not used.
    if (NothingFoundRow(shown)) {
        QCOMPARE(m_home->messageTexts(), shown);
        QCOMPARE(m_rec->printed.size(), 0);
        return;
    }
    // A report row must print without any message; the messages are joined into the failure text.
    QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join('\n')));
    QCOMPARE(p.file, file);
    QCOMPARE(p.title, title);
    QCOMPARE(p.selection, selection);
    QCOMPARE(p.sort, sort);
    QCOMPARE(p.formula0, QStringLiteral("libname = 'CITY LIBRARY'"));
    QCOMPARE(p.formula1, period);
    checkText(p, shown, notShown);
    // Emptied after printing.
    Report *r = Report::main();
    // Report::main() is shared by every window, so finding it empty shows that this window leaves
    // no formulas behind for the next report.
    QVERIFY(r->Formulas[0].isEmpty() && r->Formulas[1].isEmpty() && r->SelectionFormula.isEmpty());
}

void TestRepBooks::emptyChoiceIsRefused_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("message");
    // Each row picks the selected option but no value; the expected text is exactly what each
    // window shows, including the lower-case start of the accession message.
    QTest::newRow("author") << "RepBookDtl" << QStringList{"opt:OptSelected"} << "Select Author";
    QTest::newRow("publisher") << "RepBookDtl" << QStringList{"opt:OptPubl", "opt:OptSelected"} << "Select Publisher";
    QTest::newRow("subject") << "RepBookDtl" << QStringList{"opt:OptSub", "opt:OptSelected"} << "Select Subject";
    QTest::newRow("accession") << "RepBookHistory" << QStringList{"opt:OptSelected"} << "select Accession No.";
}

void TestRepBooks::emptyChoiceIsRefused()
{
    QFETCH(QString, window);
    QFETCH(QStringList, steps);
    QFETCH(QString, message);
    std::unique_ptr<QWidget> w(createChildWindow(window));
    // The window is shown and made active so that the focus check at the end can see where the
    // window puts the focus after its message.
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    const PrintedReport p = print(w.get(), steps);
    // print returned the default report, and the recorder holds none at all.
    QVERIFY(p.file.isEmpty());
    QVERIFY(m_rec->printed.isEmpty());
    QCOMPARE(m_home->messageTexts(), QStringList{message});
    // The refusal is an Ok-only message with no icon.
    QCOMPARE(m_home->messages.first().buttons, MsgButtons::Ok);
    QCOMPARE(m_home->messages.first().icon, MsgIcon::None);
    // After refusing, the focus is on the combo that still needs a value.
    QCOMPARE(QApplication::focusWidget(),
             w->findChild<QComboBox *>(window == "RepBookDtl" ? "CmbSelected" : "CmbAccession"));
}

void TestRepBooks::issuedBooksPrints_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("shown"); // in this order

    // The two copies now on loan, each as one printed line; every row must list exactly these, in
    // the order that row expects.
    const QString open1002 = QStringLiteral("1002 THE GIFT OF THE MAGI O'HENRY 101 ASHA RAO 020-1111 01/02/2005 08/02/2005");
    const QString open1003 = QStringLiteral("1003 <HINDI> PREMCHAND 102 BIMAL DAS 01/03/2005 08/03/2005");
    QTest::newRow("accession no.") << QStringList{} << "+{book.accessionno}" << QStringList{open1002, open1003};
    // English titles come first either way, then the Hindi ones in their own order.
    QTest::newRow("title descending") << QStringList{"sort:Book Title", "desc"} << "-{booktitle.name}"
                                      << QStringList{open1002, open1003};
    // Member name descending puts BIMAL DAS before ASHA RAO, and issue date descending puts the
    // later issue first.
    QTest::newRow("member name descending") << QStringList{"sort:Member Name", "desc"} << "-{libmember.name}"
                                            << QStringList{open1003, open1002};
    QTest::newRow("issue date descending") << QStringList{"sort:Issue Date", "desc"} << "-{bookissue.issuedt}"
                                           << QStringList{open1003, open1002};
    // Due date ascending puts 1002, which is due first, before 1003.
    QTest::newRow("due date") << QStringList{"sort:Due Date"} << "+{bookissue.duedt}"
                              << QStringList{open1002, open1003};
}

void TestRepBooks::issuedBooksPrints()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, sort);
    QFETCH(QStringList, shown);

    RepIssuedBook w;
    const PrintedReport p = print(&w, steps);
    QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join('\n')));
    QCOMPARE(p.file, QStringLiteral("bookissue.rpt"));
    QCOMPARE(p.title, QStringLiteral("Issued Books Report"));
    // None of these rows has a selection formula; the open-loan filter does not appear in it.
    QCOMPARE(p.selection, QString());
    QCOMPARE(p.sort, sort);
    // Exactly the copies with an open loan: 1001 went out twice and came back.
    checkText(p, QStringList{"CITY LIBRARY", "Issued Books Report"} + shown + QStringList{"Books Issued : 2"},
              {"1001", "1004", "CHARU"});
    // This window leaves formula 0 as it set it.
    QCOMPARE(Report::main()->Formulas[0], QStringLiteral("libname = 'CITY LIBRARY'"));
}

void TestRepBooks::bookHistoryPrints_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QStringList>("shown"); // in this order
    QTest::addColumn<QStringList>("notShown");

    // With the defaults, all loans are grouped by copy and sorted by member name; each loan line
    // ends in its late fee, so 1001's fees of 2 and 3 give Late Fee : Rs. 5. Copy 1004 has no
    // loans and does not appear.
    QTest::newRow("defaults: every loan")
        << QStringList{} << "" << "+{libmember.name}" << ""
        << QStringList{"Book Issue Return History", "Acc. No. 1001 MALGUDI DAYS",
                       "101 ASHA RAO 03/01/2005 10/01/2005 12/01/2005 2",
                       "103 CHARU SEN 01/04/2005 11/04/2005 14/04/2005 3", "Loans : 2 Late Fee : Rs. 5",
                       "Acc. No. 1002 THE GIFT OF THE MAGI", "Acc. No. 1003 <HINDI>", "102 BIMAL DAS",
                       "Loans : 4 Late Fees : Rs. 5"}
        << QStringList{"1004", "From Date"};
    // Picking 1001 selects on the accession number, written without quotes; desc puts CHARU SEN
    // before ASHA RAO.
    QTest::newRow("one copy, member name descending")
        << QStringList{"opt:OptSelected", "combo:CmbAccession:1001", "desc"} << " {book.accessionno} = 1001"
        << "-{libmember.name}" << ""
        << QStringList{"Acc. No. 1001 MALGUDI DAYS", "103 CHARU SEN", "101 ASHA RAO", "Loans : 2"}
        << QStringList{"BIMAL", "1002"};
    // "Return Date" sorts by accession number.
    QTest::newRow("return date sorts by accession no.")
        << QStringList{"sort:Return Date", "desc"} << "" << "-{book.accessionno}" << ""
        << QStringList{"Acc. No. 1001", "ASHA RAO", "CHARU SEN", "Loans : 4"} << QStringList{};
    // The bounds apply to the issue date, written upper-case in this window's selection; ASHA's
    // loan of 1001, issued 03/01/2005 and returned 12/01/2005, falls before the start and is
    // absent.
    QTest::newRow("issue date in a period")
        << QStringList{"sort:Issue Date", "desc", "period:2005-02-01:2005-12-31"}
        << " {BOOKISSUE.ISSUEDT} >= date(2005,02,01) and {BOOKISSUE.ISSUEDT} <= date(2005,12,31)"
        << "-{bookissue.issuedt}" << "period = 'From Date :01/02/2005    To Date :31/12/2005'"
        << QStringList{"From Date :01/02/2005 To Date :31/12/2005", "Acc. No. 1001", "103 CHARU SEN",
                       "Acc. No. 1002", "101 ASHA RAO 01/02/2005 08/02/2005", "Acc. No. 1003", "Loans : 3"}
        << QStringList{"12/01/2005"};
    // Copy and period join with and; of 1001's two loans, only CHARU's, issued in April, lies
    // inside March to April.
    QTest::newRow("a copy in a period, due date")
        << QStringList{"opt:OptSelected", "combo:CmbAccession:1001", "sort:Due Date",
                       "period:2005-03-01:2005-04-30"}
        << " {book.accessionno} = 1001 and  {BOOKISSUE.ISSUEDT} >= date(2005,03,01) and {BOOKISSUE.ISSUEDT} <= "
           "date(2005,04,30)"
        << "+{bookissue.duedt}" << "period = 'From Date :01/03/2005    To Date :30/04/2005'"
        << QStringList{"103 CHARU SEN", "Loans : 1"} << QStringList{"ASHA"};
    // Whatever is typed into the box stays one value: one no copy has.
    QTest::newRow("typed text is a value")
        << QStringList{"opt:OptSelected", "combo:CmbAccession:1001 or 1=1"} << QString()
        << "+{libmember.name}" << "" << QStringList{"No loans of book 1001 or 1=1."} << QStringList{};
    // Bounds in the wrong order reach the selection as they were typed and match nothing, so a
    // message is expected.
    QTest::newRow("from after to selects nothing")
        << QStringList{"period:2005-04-01:2005-01-01"}
        << " {BOOKISSUE.ISSUEDT} >= date(2005,04,01) and {BOOKISSUE.ISSUEDT} <= date(2005,01,01)"
        << "+{libmember.name}" << "period = 'From Date :01/04/2005    To Date :01/01/2005'"
        << QStringList{"No loans between 01/04/2005 and 01/01/2005."} << QStringList{};
}

void TestRepBooks::bookHistoryPrints()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, selection);
    QFETCH(QString, sort);
    QFETCH(QString, period);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    // A fresh window for each row, so no choice carries over between rows.
    RepBookHistory w;
    const PrintedReport p = print(&w, steps);
    if (NothingFoundRow(shown)) {
        QCOMPARE(m_home->messageTexts(), shown);
        QCOMPARE(m_rec->printed.size(), 0);
        return;
    }
    QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join('\n')));
    QCOMPARE(p.file, QStringLiteral("booklog.rpt"));
    QCOMPARE(p.title, QStringLiteral("Book Issue Return History"));
    QCOMPARE(p.selection, selection);
    QCOMPARE(p.sort, sort);
    QCOMPARE(p.formula0, QStringLiteral("libname = 'CITY LIBRARY'"));
    QCOMPARE(p.formula1, period);
    checkText(p, shown, notShown);
    // As in the detail window, the shared report object is left with no formulas and no selection
    // after printing.
    Report *r = Report::main();
    QVERIFY(r->Formulas[0].isEmpty() && r->Formulas[1].isEmpty() && r->SelectionFormula.isEmpty());
}

// A From Date that is no date prints nothing, whether Print is clicked or
// pressed by Alt+P; the corrected dates are the ones printed.
void TestRepBooks::wrongFromDatePrintsNothing_data()
{
    // Each window is run with both ways of pressing Print.
    QTest::addColumn<QString>("window");
    QTest::addColumn<Press>("press");
    QTest::newRow("RepBookDtl, mouse") << "RepBookDtl" << Press::Mouse;
    QTest::newRow("RepBookDtl, access key") << "RepBookDtl" << Press::AccessKey;
    QTest::newRow("RepBookHistory, mouse") << "RepBookHistory" << Press::Mouse;
    QTest::newRow("RepBookHistory, access key") << "RepBookHistory" << Press::AccessKey;
}

void TestRepBooks::wrongFromDatePrintsNothing()
{
    QFETCH(QString, window);
    QFETCH(Press, press);
    std::unique_ptr<QWidget> w(createChildWindow(window));
    QVERIFY(w);
    // The whole sequence lives in the fixture helper, which is given the window, the press mode,
    // the message recorder and the report recorder.
    WrongFromDateThenCorrected(w.get(), press, m_home, m_rec);
}

// QTEST_MAIN supplies main() with the application object, and the .moc include gives this
// .cpp-declared class its meta-object.
QTEST_MAIN(TestRepBooks)
#include "tst_repbooks.moc"
