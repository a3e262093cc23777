/*
 * Drives the purchase report window through its test fixtures and checks both the form and what
 * each print hands to the report recorder. Each test function gets a new TestHome seeded with a
 * known library, and a ReportRecorder that collects the printed reports (file, title, selection,
 * formulas, text and PDF text) beside the messages the home shows. Data rows describe user steps
 * as strings that Apply plays on the window. The print button is then clicked and the recorded
 * report is compared field by field. The menu tests open each report window from the main MDI
 * window and close it again.
 */
#include "repfixture.h"
#include "reports/reppurchase.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"

#include "data/database.h"

// The purchase report window.

class TestRepPurchase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingState();
    void printsWhatIsChosen_data();
    void printsWhatIsChosen();
    void nothingPickedAsksFirst();
    void manyVendorsPicked();
    void menuItemsOpenTheirWindows_data();
    void menuItemsOpenTheirWindows();
    void wrongFromDatePrintsNothing_data();
    void wrongFromDatePrintsNothing();

private:
    // Both pointers are rebuilt for each test function by init and deleted by cleanup, so no test
    // sees another test's messages or printed reports.
    TestHome *m_home = nullptr;
    ReportRecorder *m_rec = nullptr;
};

void TestRepPurchase::init()
{
    m_home = new TestHome;
    QVERIFY(m_home->isValid());
    // The name set here is what printsWhatIsChosen expects in formula0 and in the printed heading.
    globals().LibraryName = QStringLiteral("CITY LIBRARY");
    SeedLibrary();
    m_rec = new ReportRecorder(m_home);
}

void TestRepPurchase::cleanup()
{
    // Deleted in the reverse order of creation, since the recorder was built on m_home.
    delete m_rec;
    delete m_home;
}

// Checks the defaults: vendor-wise detail of the full history for all vendors, with the date
// pickers off until Between Dates is chosen.
void TestRepPurchase::openingState()
{
    std::unique_ptr<QWidget> w(createChildWindow(QStringLiteral("RepPurchase")));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Purchase Report"));
    // Each radio button by object name, with its caption and whether it starts checked; in each
    // pair only the first is on.
    const struct
    {
        const char *name;
        const char *caption;
        bool checked;
    } options[] = {
        {"OptVendor", "Vendor Wise", true},         {"OptDate", "Date Wise", false},
        {"OptDetail", "Details With Summary", true}, {"OptSummary", "Summary Only", false},
        {"OptFull", "Full History", true},           {"OptRange", "Between Dates", false},
        {"OptAll", "All Vendors", true},             {"OptSelected", "Selected Vendors", false},
    };
    for (const auto &o : options) {
        auto *b = Control<QRadioButton>(w.get(), o.name);
        QVERIFY2(b, o.name);
        QCOMPARE(b->text(), QLatin1String(o.caption));
        QCOMPARE(b->isChecked(), o.checked);
    }
    // The vendor list starts with the two seeded vendors, and the quote in a name is shown as
    // typed.
    QCOMPARE(ListColumn(w.get(), 0), (QStringList{"BOOK HOUSE", "D'SOUZA BOOKS"}));
    QCOMPARE(Control<QTreeView>(w.get(), "LvwName")->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Name"));
    // The window has no sort combo, which is why printsWhatIsChosen expects an empty sort.
    QVERIFY(!Control<QComboBox>(w.get(), "CmbSort"));
    QVERIFY(!Control<QDateEdit>(w.get(), "DtpFdt")->isEnabled());
    Control<QRadioButton>(w.get(), "OptRange")->setChecked(true);
    QVERIFY(Control<QDateEdit>(w.get(), "DtpTdt")->isEnabled());
    // Clicking a vendor name switches to Selected Vendors by itself.
    Apply(w.get(), {"click:D'SOUZA BOOKS"});
    QVERIFY(Control<QRadioButton>(w.get(), "OptSelected")->isChecked());
}

void TestRepPurchase::printsWhatIsChosen_data()
{
    // Each row gives the steps Apply plays, the expected report file, title, selection and period
    // formula, the texts that must appear in order, and the texts that must not appear anywhere.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QStringList>("shown"); // in this order
    QTest::addColumn<QStringList>("notShown");

    // The defaults print every copy. The first BOOK HOUSE heading has 2 copies for 155.00 (95.00 +
    // 60.00), the second has 1 for 60.00, and D'SOUZA BOOKS has 1 for 120.50, giving 4 copies and
    // 335.50. A full history prints no From Date line and passes an empty selection and period.
    QTest::newRow("defaults: every purchase")
        << QStringList{} << "vnbookpurdtl.rpt" << "Vendor Wise Purchase Detail report" << "" << ""
        << QStringList{"CITY LIBRARY", "Vendor Wise Purchase Detail report", "Vendor : BOOK HOUSE",
                       "01/05/2004 B1 1001 MALGUDI DAYS R K NARAYAN 95.00", "09/07/2004 B7 1003 <HINDI> PREMCHAND 60.00",
                       "Copies : 2 Amount : Rs. 155.00", "Vendor : BOOK HOUSE", "15/01/2005 B9 1004",
                       "Copies : 1 Amount : Rs. 60.00", "Vendor : D'SOUZA BOOKS", "1002 THE GIFT OF THE MAGI O'HENRY 120.50",
                       "Copies Bought : 4", "Total Amount : Rs. 335.50"}
        << QStringList{"From Date"};
    // The example, with a vendor whose name has a quote in it; the copy whose
    // vendor text has a blank after it is not that vendor's.
    QTest::newRow("two vendors picked")
        << QStringList{"check:BOOK HOUSE", "check:D'SOUZA BOOKS"} << "vnbookpurdtl.rpt"
        << "Vendor Wise Purchase Detail report" << "( {book.vendor} = 'BOOK HOUSE' or  {book.vendor} = 'D''SOUZA BOOKS')"
        << "" << QStringList{"Vendor : BOOK HOUSE", "1001", "1003", "Vendor : D'SOUZA BOOKS", "1002", "Copies Bought : 3"}
        << QStringList{"1004"};
    // Summary rows carry copies, first and last purchase dates and amount per vendor group, with
    // no book titles and no Vendor : headings.
    QTest::newRow("vendor summary")
        << QStringList{"opt:OptSummary"} << "vnbookpursum.rpt" << "Vendor Wise Purchase Summary Report" << "" << ""
        << QStringList{"Vendor Copies First Bought Last Bought Amount", "BOOK HOUSE 2 01/05/2004 09/07/2004 155.00",
                       "BOOK HOUSE 1 15/01/2005 15/01/2005 60.00", "D'SOUZA BOOKS 1 01/05/2004 01/05/2004 120.50",
                       "Copies Bought : 4", "Total Amount : Rs. 335.50"}
        << QStringList{"MALGUDI", "Vendor :"};
    // Only copies bought from 01/07/2004 on are kept: 1003 and 1004 at 60.00 each give 2 copies
    // and 120.00. 1001 and the D'SOUZA BOOKS copy, both bought 01/05/2004, drop out. The period
    // formula has four blanks before To Date, but the printed text is matched with one.
    QTest::newRow("dates in a period")
        << QStringList{"opt:OptDate", "period:2004-07-01:2005-12-31"} << "dtbookpurdtl.rpt"
        << "Date Wise Purchase Detail Report"
        << " {BOOK.purchasedate} >= date(2004,07,01) and {BOOK.purchasedate} <= date(2005,12,31)"
        << "period = 'From Date :01/07/2004    To Date :31/12/2005'"
        << QStringList{"From Date :01/07/2004 To Date :31/12/2005", "Purchase Date : 09/07/2004", "BOOK HOUSE B7 1003",
                       "Copies : 1 Amount : Rs. 60.00", "Purchase Date : 15/01/2005", "BOOK HOUSE B9 1004",
                       "Copies Bought : 2", "Total Amount : Rs. 120.00"}
        << QStringList{"1001", "D'SOUZA"};
    // Vendor and period together: the vendor part stays in parentheses and is joined to the dates
    // by and. That leaves 95.00 + 60.00 = 155.00 over 2 copies, without the 2005 purchase.
    QTest::newRow("date summary of a vendor in a period")
        << QStringList{"opt:OptDate", "opt:OptSummary", "check:BOOK HOUSE", "period:2004-01-01:2004-12-31"}
        << "dtbookpursum.rpt" << "Date Wise Purchase Summary Report"
        << "( {book.vendor} = 'BOOK HOUSE') and  {BOOK.purchasedate} >= date(2004,01,01) and {BOOK.purchasedate} <= "
           "date(2004,12,31)"
        << "period = 'From Date :01/01/2004    To Date :31/12/2004'"
        << QStringList{"Purchase Date Copies Amount", "01/05/2004 1 95.00", "09/07/2004 1 60.00", "Copies Bought : 2",
                       "Total Amount : Rs. 155.00"}
        << QStringList{"15/01/2005", "MALGUDI"};
    // A From date after the To date is passed through unchanged and finds nothing, so only the
    // message is expected and nothing is printed. The selection and period columns are not
    // compared for this row.
    QTest::newRow("from after to selects nothing")
        << QStringList{"period:2005-12-31:2004-01-01"} << "vnbookpurdtl.rpt" << "Vendor Wise Purchase Detail report"
        << " {BOOK.purchasedate} >= date(2005,12,31) and {BOOK.purchasedate} <= date(2004,01,01)"
        << "period = 'From Date :31/12/2005    To Date :01/01/2004'"
        << QStringList{"No purchases between 31/12/2005 and 01/01/2004."} << QStringList{};
}

void TestRepPurchase::printsWhatIsChosen()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, selection);
    QFETCH(QString, period);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    RepPurchase w;
    Apply(&w, steps);
    Click(&w, "CmdPrint");
    // For a row that NothingFoundRow accepts, the expected list is the message text itself, and no
    // report may be printed.
    if (NothingFoundRow(shown)) {
        QCOMPARE(m_home->messageTexts(), shown);
        QCOMPARE(m_rec->printed.size(), 0);
        return;
    }
    // Any message on a normal print fails the row, and exactly one report must be recorded.
    QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join('\n')));
    QCOMPARE(m_rec->printed.size(), 1);
    const PrintedReport p = m_rec->last();
    QCOMPARE(p.file, file);
    QCOMPARE(p.title, title);
    QCOMPARE(p.selection, selection);
    QCOMPARE(p.sort, QString());
    QCOMPARE(p.formula0, QStringLiteral("libname = 'CITY LIBRARY'"));
    QCOMPARE(p.formula1, period);
    QString missing;
    QVERIFY2(ContainsInOrder(p.text, shown, &missing), qPrintable(missing + "  in  " + p.text));
    for (const QString &s : notShown)
        QVERIFY2(!p.text.contains(s), qPrintable(s + "  in  " + p.text));
    // PDF text is compared only when the recorder produced some, and entries with the <HINDI>
    // marker are left out of that comparison.
    if (!p.pdfText.isEmpty()) {
        QStringList latin;
        for (const QString &s : shown) {
            if (!s.contains(QLatin1String("<HINDI>")))
                latin << s;
        }
        QVERIFY2(ContainsInOrder(p.pdfText, latin, &missing), qPrintable(missing + "  in  " + p.pdfText));
        for (const QString &s : notShown)
            QVERIFY2(!p.pdfText.contains(s), qPrintable(s));
    }
    // After printing, the shared main report must hold no formulas and no selection, so the next
    // report printed starts empty.
    Report *r = Report::main();
    QVERIFY(r->Formulas[0].isEmpty() && r->Formulas[1].isEmpty() && r->SelectionFormula.isEmpty());
}

void TestRepPurchase::nothingPickedAsksFirst()
{
    // The No pass runs first, so the cumulative printed count can go 0 then 1; after the loop,
    // last() is the report printed on Yes.
    for (const bool yes : {false, true}) {
        m_home->clearMessages();
        // Answers the question box with Yes or No, depending on the pass.
        m_home->answer = [yes](const MessageRecord &) { return yes ? MsgAnswer::Yes : MsgAnswer::No; };
        RepPurchase w;
        Apply(&w, {"opt:OptSelected"});
        Click(&w, "CmdPrint");
        QCOMPARE(m_home->messageTexts(), QStringList{"No Member Selected. Do You Want to See All Members?"});
        QCOMPARE(m_home->messages.first().icon, MsgIcon::Question);
        QCOMPARE(m_home->messages.first().buttons, MsgButtons::YesNo);
        QCOMPARE(m_rec->printed.size(), yes ? 1 : 0);
    }
    // Yes prints every vendor without a selection, so all 4 copies appear.
    QCOMPARE(m_rec->last().selection, QString());
    QVERIFY(m_rec->last().text.contains(QLatin1String("Copies Bought : 4")));
}

// A thousand vendors picked by hand still print.
void TestRepPurchase::manyVendorsPicked()
{
    {
        DbTransaction tx;
        // Adds 1000 vendors, VENDOR 0000 to VENDOR 0999 (padded to four digits), in one
        // transaction.
        for (int i = 0; i < 1000; ++i)
            QVERIFY(ExecuteStatement(QStringLiteral("insert into vendors (libname) values ('?')"),
                                     {QStringLiteral("VENDOR %1").arg(i, 4, 10, QLatin1Char('0'))}));
        QVERIFY(tx.commit());
    }
    RepPurchase w;
    auto *list = Control<QTreeView>(&w, "LvwName")->model();
    // 1002 rows: the two seeded vendors plus the 1000 new ones.
    QCOMPARE(list->rowCount(), 1002);
    for (int r = 0; r < list->rowCount(); ++r)
        list->setData(list->index(r, 0), Qt::Checked, Qt::CheckStateRole);
    Click(&w, "CmdPrint");
    // Exactly one outcome is allowed: a printed report or a message.
    QCOMPARE(m_rec->printed.size() + m_home->messages.size(), 1);
    if (!m_rec->printed.isEmpty()) {
        // 1002 picked names give a selection of 1002 terms joined by 1001 ors.
        QCOMPARE(m_rec->last().selection.count(QLatin1String(" or ")), 1001);
    }
    QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join('\n')));
    // With every vendor picked the total is still 3 copies, not 4; as in the two-vendors row, copy
    // 1004 is left out.
    QVERIFY(!m_rec->printed.isEmpty() && m_rec->last().text.contains(QLatin1String("Copies Bought : 3")));
}

void TestRepPurchase::menuItemsOpenTheirWindows_data()
{
    // Each menu action name, in the case the main window uses, and the class name of the window it
    // opens.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::newRow("member details") << "MnuMemDtl" << "RepMember";
    QTest::newRow("member history") << "mnumemlogdtl" << "RepMemberHistory";
    QTest::newRow("book details") << "mnubk" << "RepBookDtl";
    QTest::newRow("issued books") << "mnuissbk" << "RepIssuedBook";
    QTest::newRow("book history") << "mnubklogdtl" << "RepBookHistory";
    QTest::newRow("purchase report") << "MnuPurchDtl" << "RepPurchase";
}

void TestRepPurchase::menuItemsOpenTheirWindows()
{
    QFETCH(QString, item);
    QFETCH(QString, window);
    MDIMain main;
    QAction *action = main.menuAction(item);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
    QWidget *w = main.childWindow(window);
    QVERIFY(w);
    // The class name must match, not only the lookup name.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), window);
    Click(w, "CmdExit");
    // Closing may finish after CmdExit returns, so QTRY_VERIFY waits for the window to leave the
    // main window.
    QTRY_VERIFY(!main.childWindow(window));
    QVERIFY(m_home->messages.isEmpty());
}

// A From Date that is no date prints nothing, whether Print is clicked or
// pressed by Alt+P; the corrected dates are the ones printed.
void TestRepPurchase::wrongFromDatePrintsNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Press>("press");
    // Both rows run on the purchase window; the checks themselves live in
    // WrongFromDateThenCorrected.
    QTest::newRow("RepPurchase, mouse") << "RepPurchase" << Press::Mouse;
    QTest::newRow("RepPurchase, access key") << "RepPurchase" << Press::AccessKey;
}

void TestRepPurchase::wrongFromDatePrintsNothing()
{
    QFETCH(QString, window);
    QFETCH(Press, press);
    std::unique_ptr<QWidget> w(createChildWindow(window));
    QVERIFY(w);
    WrongFromDateThenCorrected(w.get(), press, m_home, m_rec);
}

QTEST_MAIN(TestRepPurchase)
#include "tst_reppurchase.moc"
