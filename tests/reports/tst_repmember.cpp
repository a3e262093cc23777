/*
 * Tests the member details window and the member history window against the seeded library, whose
 * name contains an apostrophe that formula 0 must double. For each test, init builds a TestHome,
 * seeds the tables and attaches a ReportRecorder, and cleanup deletes both. A test applies step
 * strings to a window, clicks CmdPrint and compares the recorded PrintedReport. Members are picked
 * with check marks in the LvwName list or narrowed with the city and state combos, and checked
 * members become an OR of member ids in the selection formula. The history window also takes
 * issue-date bounds and empties the shared Report after printing, while the details window leaves
 * its selection in place.
 */
#include "repfixture.h"
#include "reports/repmember.h"
#include "reports/repmemberhistory.h"
#include "shell/childwindows.h"

// The member report window and the member history window.

class TestRepMember : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingState();
    void printsWhatIsChosen_data();
    void printsWhatIsChosen();
    void nothingPickedAsksFirst_data();
    void nothingPickedAsksFirst();
    void cityAndStateNarrowTheList();
    void cityAndStateListsInOrderWithoutBlanks();
    void findMemberChecksIt();
    void historyPrints_data();
    void historyPrints();
    void historyEmptiesItsSettings();
    void wrongFromDatePrintsNothing_data();
    void wrongFromDatePrintsNothing();

private:
    // Created in init and deleted in cleanup; it records the messages shown and supplies the
    // answers given to questions.
    TestHome *m_home = nullptr;
    // Captures each printed report; last() returns the newest.
    ReportRecorder *m_rec = nullptr;
};

void TestRepMember::init()
{
    m_home = new TestHome;
    QVERIFY(m_home->isValid());
    // The apostrophe is doubled in formula 0, as libname = 'ST. MARY''S LIBRARY'.
    globals().LibraryName = QStringLiteral("ST. MARY'S LIBRARY");
    SeedLibrary();
    m_rec = new ReportRecorder(m_home);
}

void TestRepMember::cleanup()
{
    delete m_rec;
    delete m_home;
}

void TestRepMember::openingState()
{
    for (const char *name : {"RepMember", "RepMemberHistory"}) {
        std::unique_ptr<QWidget> w(createChildWindow(QLatin1String(name)));
        QVERIFY2(w, name);
        // The two windows share most controls; history decides which of the differing checks
        // apply.
        const bool history = qstrcmp(name, "RepMemberHistory") == 0;
        QCOMPARE(w->windowTitle(), history ? QStringLiteral("Member History") : QStringLiteral("Member Details"));
        QVERIFY(Control<QRadioButton>(w.get(), "OptAll")->isChecked());
        QCOMPARE(Control<QRadioButton>(w.get(), "OptAll")->text(), QStringLiteral("All Members"));
        QCOMPARE(Control<QRadioButton>(w.get(), "OptSelected")->text(), QStringLiteral("Selected Members"));
        QCOMPARE(Control<QPushButton>(w.get(), "CmdSort")->text(), QStringLiteral("&Ascending"));
        QCOMPARE(Control<QPushButton>(w.get(), "CmdPrint")->text(), QStringLiteral("&Print"));
        QCOMPARE(Control<QPushButton>(w.get(), "CmdExit")->text(), QStringLiteral("E&xit"));
        // Every member by name, the id beside it, nothing checked.
        QCOMPARE(ListColumn(w.get(), 0), (QStringList{"ASHA RAO", "BIMAL DAS", "CHARU SEN"}));
        QCOMPARE(ListColumn(w.get(), 1), (QStringList{"101", "102", "103"}));
        auto *list = Control<QTreeView>(w.get(), "LvwName")->model();
        QCOMPARE(list->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(list->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Member Id"));
        // Only the first row's mark is read, and it starts unchecked.
        QCOMPARE(list->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        auto *sort = Control<QComboBox>(w.get(), "CmbSort");
        QStringList items;
        for (int i = 0; i < sort->count(); ++i)
            items << sort->itemText(i);
        if (history) {
            QCOMPARE(items, (QStringList{"Book Title", "Issue Date", "Due Date"}));
            QVERIFY(Control<QRadioButton>(w.get(), "OptFull")->isChecked());
            QCOMPARE(Control<QRadioButton>(w.get(), "OptRange")->text(), QStringLiteral("Between Dates"));
            for (const char *d : {"DtpFdt", "DtpTdt"}) {
                QCOMPARE(Control<QDateEdit>(w.get(), d)->date(), QDate::currentDate());
                QVERIFY(!Control<QDateEdit>(w.get(), d)->isEnabled());
            }
            // Choosing Between Dates enables both pickers.
            Control<QRadioButton>(w.get(), "OptRange")->setChecked(true);
            QVERIFY(Control<QDateEdit>(w.get(), "DtpFdt")->isEnabled());
            QVERIFY(Control<QDateEdit>(w.get(), "DtpTdt")->isEnabled());
        } else {
            QCOMPARE(items, (QStringList{"Name", "City", "State"}));
            for (const char *c : {"CmbCity", "CmbState", "CmbName"}) {
                // Each filter combo starts on ALL, which is also its first item.
                QCOMPARE(Control<QComboBox>(w.get(), c)->currentText(), QStringLiteral("ALL"));
                QCOMPARE(Control<QComboBox>(w.get(), c)->itemText(0), QStringLiteral("ALL"));
            }
            QCOMPARE(Control<QComboBox>(w.get(), "CmbCity")->count(), 3); // ALL, PUNE, ST. JOHN'S
            QVERIFY(Control<QRadioButton>(w.get(), "OptRpt")->isChecked());
            QCOMPARE(Control<QRadioButton>(w.get(), "RptLabel")->text(), QStringLiteral("Mailing Labels"));
        }
        // Each click of CmdSort flips its caption between Ascending and Descending.
        Click(w.get(), "CmdSort");
        QCOMPARE(Control<QPushButton>(w.get(), "CmdSort")->text(), QStringLiteral("&Descending"));
        Click(w.get(), "CmdSort");
        QCOMPARE(Control<QPushButton>(w.get(), "CmdSort")->text(), QStringLiteral("&Ascending"));
    }
    QVERIFY(m_home->messages.isEmpty());
}

void TestRepMember::printsWhatIsChosen_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("shown"); // in this order
    QTest::addColumn<QStringList>("notShown");

    // With the defaults, all three members print sorted by name, followed by the member count and
    // the deposits total.
    QTest::newRow("defaults print every member")
        << QStringList{} << "member.rpt" << "" << "+{libmember.name}"
        << QStringList{"ST. MARY'S LIBRARY", "Member Detail Report", "101 MS. ASHA RAO", "102 MR. BIMAL DAS",
                       "103 DR. CHARU SEN", "Members : 3", "Deposits Held : Rs. 400.00"}
        << QStringList{};
    // A city adds an equality on libmember.city; BIMAL DAS lives elsewhere.
    QTest::newRow("a city") << QStringList{"combo:CmbCity:PUNE"} << "member.rpt" << " {libmember.city} = 'PUNE'"
                            << "+{libmember.name}" << QStringList{"ASHA RAO", "CHARU SEN", "Members : 2"}
                            << QStringList{"BIMAL"};
    // City and state join with and.
    QTest::newRow("a city and a state")
        << QStringList{"combo:CmbCity:PUNE", "combo:CmbState:GOA"} << "member.rpt"
        << " {libmember.city} = 'PUNE' and  {libmember.state} = 'GOA'" << "+{libmember.name}"
        << QStringList{"CHARU SEN", "Members : 1"} << QStringList{"ASHA", "BIMAL"};
    // The apostrophe in ST. JOHN'S is doubled inside the quoted value.
    QTest::newRow("a city with a quote in its name")
        << QStringList{"combo:CmbCity:ST. JOHN'S"} << "member.rpt" << " {libmember.city} = 'ST. JOHN''S'"
        << "+{libmember.name}" << QStringList{"BIMAL DAS", "ST. JOHN'S", "Members : 1"} << QStringList{"ASHA"};
    // Checked members become one OR term per id, with the ids quoted as strings.
    QTest::newRow("two members picked")
        << QStringList{"check:101", "check:103"} << "member.rpt"
        << "( {libmember.memberid} = '101' or  {libmember.memberid} = '103')" << "+{libmember.name}"
        << QStringList{"ASHA RAO", "CHARU SEN", "Members : 2"} << QStringList{"BIMAL"};
    // The city goes back to ALL before checking, since a city choice refills the list with only
    // that city's members. The selection then holds the ids alone, in id order, even though 102
    // was checked first.
    QTest::newRow("picked members ignore the city")
        << QStringList{"combo:CmbCity:ST. JOHN'S", "opt:OptAll", "combo:CmbCity:ALL", "check:102", "check:101"}
        << "member.rpt" << "( {libmember.memberid} = '101' or  {libmember.memberid} = '102')" << "+{libmember.name}"
        << QStringList{"ASHA RAO", "BIMAL DAS"} << QStringList{"CHARU"};
    // State descending puts WEST BENGAL's member first, then MAHARASHTRA's, then GOA's.
    QTest::newRow("state descending") << QStringList{"sort:State", "desc"} << "member.rpt" << "" << "-{libmember.state}"
                                      << QStringList{"BIMAL DAS", "ASHA RAO", "CHARU SEN"} << QStringList{};
    // City ascending lists PUNE's two members before ST. JOHN'S.
    QTest::newRow("city") << QStringList{"sort:City"} << "member.rpt" << "" << "+{libmember.city}"
                          << QStringList{"ASHA RAO", "CHARU SEN", "BIMAL DAS"} << QStringList{};
    // RptLabel switches to labels.rpt, titled Mailing Labels, which prints the address lines.
    QTest::newRow("labels of a state")
        << QStringList{"opt:RptLabel", "combo:CmbState:WEST BENGAL"} << "labels.rpt"
        << " {libmember.state} = 'WEST BENGAL'" << "+{libmember.name}"
        << QStringList{"Mailing Labels", "MR. BIMAL DAS", "9 PARK ST", "ST. JOHN'S", "WEST BENGAL"}
        << QStringList{"ASHA", "CHARU"};
}

void TestRepMember::printsWhatIsChosen()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, file);
    QFETCH(QString, selection);
    QFETCH(QString, sort);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    RepMember w;
    // Every row here finds members, so exactly one report must be recorded.
    Apply(&w, steps);
    Click(&w, "CmdPrint");
    QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join('\n')));
    QCOMPARE(m_rec->printed.size(), 1);
    const PrintedReport p = m_rec->last();
    QCOMPARE(p.file, file);
    // The title follows the file: member.rpt is the detail report, and any other file is the
    // labels.
    QCOMPARE(p.title, file == "member.rpt" ? QStringLiteral("Member Detail Report") : QStringLiteral("Mailing Labels"));
    QCOMPARE(p.selection, selection);
    QCOMPARE(p.sort, sort);
    QCOMPARE(p.formula0, QStringLiteral("libname = 'ST. MARY''S LIBRARY'"));
    QString missing;
    QVERIFY2(ContainsInOrder(p.text, shown, &missing), qPrintable(missing + "  in  " + p.text));
    for (const QString &s : notShown)
        QVERIFY2(!p.text.contains(s), qPrintable(s));
    // When PDF text exists, every shown string is checked there too; none of these rows holds
    // <HINDI>.
    if (!p.pdfText.isEmpty()) {
        QVERIFY2(ContainsInOrder(p.pdfText, shown, &missing), qPrintable(missing + "  in  " + p.pdfText));
        for (const QString &s : notShown)
            QVERIFY2(!p.pdfText.contains(s), qPrintable(s));
    }
    // The member report window leaves its settings as they were.
    QCOMPARE(Report::main()->SelectionFormula, selection);
}

void TestRepMember::nothingPickedAsksFirst_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("yes");
    QTest::newRow("details, yes") << false << true;
    QTest::newRow("details, no") << false << false;
    QTest::newRow("history, yes") << true << true;
    QTest::newRow("history, no") << true << false;
}

void TestRepMember::nothingPickedAsksFirst()
{
    QFETCH(bool, history);
    QFETCH(bool, yes);
    // The question is answered Yes or No as the row says.
    m_home->answer = [yes](const MessageRecord &) { return yes ? MsgAnswer::Yes : MsgAnswer::No; };
    // Both windows are built directly, and the casts give the two branches one type.
    std::unique_ptr<QWidget> w(history ? static_cast<QWidget *>(new RepMemberHistory)
                                       : static_cast<QWidget *>(new RepMember));
    // Picked and unpicked again: "Selected Members" with nothing checked.
    Apply(w.get(), {"check:102"});
    // Checking a member switches to OptSelected by itself.
    QVERIFY(Control<QRadioButton>(w.get(), "OptSelected")->isChecked());
    // Unchecking through the model leaves OptSelected on with no member checked, which is the case
    // under test.
    QVERIFY(Control<QTreeView>(w.get(), "LvwName")
                ->model()
                ->setData(Control<QTreeView>(w.get(), "LvwName")->model()->index(1, 0), Qt::Unchecked,
                          Qt::CheckStateRole));
    Click(w.get(), "CmdPrint");
    QCOMPARE(m_home->messages.size(), 1);
    const MessageRecord &m = m_home->messages.first();
    // The two windows' questions differ only in the trailing question mark.
    QCOMPARE(m.text, history ? QStringLiteral("No Member Selected. Do You Want to See All Members")
                             : QStringLiteral("No Member Selected. Do You Want to See All Members?"));
    QCOMPARE(m.title, kAppTitle);
    QCOMPARE(m.buttons, MsgButtons::YesNo);
    QCOMPARE(m.icon, MsgIcon::Question);
    // No prints nothing; Yes prints with an empty selection.
    if (!yes) {
        QVERIFY(m_rec->printed.isEmpty());
        return;
    }
    QCOMPARE(m_rec->printed.size(), 1);
    QCOMPARE(m_rec->last().selection, QString());
    // Loans : 4 and Members : 3 are the full counts, so every loan or every member was printed.
    QVERIFY(m_rec->last().text.contains(history ? QStringLiteral("Loans : 4") : QStringLiteral("Members : 3")));
}

void TestRepMember::cityAndStateNarrowTheList()
{
    RepMember w;
    Apply(&w, {"check:102"});
    // Choosing PUNE after checking 102 refills the list with PUNE's members, 101 and 103, and none
    // of them is checked.
    Apply(&w, {"combo:CmbCity:PUNE"});
    // Refilled: only the city's members, and the check marks are gone.
    QCOMPARE(ListColumn(&w, 1), (QStringList{"101", "103"}));
    auto *list = Control<QTreeView>(&w, "LvwName")->model();
    QCOMPARE(list->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // City and state both apply: PUNE and GOA leave only 103.
    Apply(&w, {"combo:CmbState:GOA"});
    QCOMPARE(ListColumn(&w, 1), (QStringList{"103"}));
    // Clearing the city keeps the GOA filter, so 103 stays alone; clearing both brings all three
    // back.
    Apply(&w, {"combo:CmbCity:ALL"});
    QCOMPARE(ListColumn(&w, 1), (QStringList{"103"}));
    Apply(&w, {"combo:CmbState:ALL"});
    QCOMPARE(ListColumn(&w, 1), (QStringList{"101", "102", "103"}));
    // A city with a quote in it is a value like any other.
    Apply(&w, {"combo:CmbCity:ST. JOHN'S"});
    QCOMPARE(ListColumn(&w, 0), (QStringList{"BIMAL DAS"}));
    QVERIFY(m_home->messages.isEmpty());
}

void TestRepMember::cityAndStateListsInOrderWithoutBlanks()
{
    // Member 104 has a null city and a blank state, and 105 brings new values. The combos list
    // distinct values sorted after ALL, and leave out 104's blanks.
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid,name,city,state) values ('104','DEV',null,'  ')")).ok);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid,name,city,state) values ('105','ELA','AGRA','ASSAM')")).ok);
    std::unique_ptr<QWidget> w(createChildWindow(QStringLiteral("RepMember")));
    QVERIFY(w);
    auto items = [&w](const char *name) {
        QStringList out;
        auto *combo = Control<QComboBox>(w.get(), name);
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    };
    QCOMPARE(items("CmbCity"), (QStringList{"ALL", "AGRA", "PUNE", "ST. JOHN'S"}));
    QCOMPARE(items("CmbState"), (QStringList{"ALL", "ASSAM", "GOA", "MAHARASHTRA", "WEST BENGAL"}));
}

void TestRepMember::findMemberChecksIt()
{
    RepMember w;
    // Choosing a name in CmbName makes its row current, checks it and switches to OptSelected,
    // while the other rows stay unchecked.
    Apply(&w, {"combo:CmbName:CHARU SEN"});
    QVERIFY(Control<QRadioButton>(&w, "OptSelected")->isChecked());
    auto *view = Control<QTreeView>(&w, "LvwName");
    QCOMPARE(view->currentIndex().row(), 2);
    QCOMPARE(view->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(view->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    Click(&w, "CmdPrint");
    // Only the found member's id is selected.
    QCOMPARE(m_rec->last().selection, QStringLiteral("( {libmember.memberid} = '103')"));
}

void TestRepMember::historyPrints_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QStringList>("shown"); // in this order
    QTest::addColumn<QStringList>("notShown");

    // With the defaults, loans are grouped by member and sorted by title, and each line ends in
    // its late fee: ASHA's fee of 2 is her total, and with CHARU's 3 the grand total is Rs. 5.
    QTest::newRow("defaults: every loan") << QStringList{} << "" << "+{booktitle.name}" << ""
        << QStringList{"Member History report (Issue-Return)", "Member Id : 101 ASHA RAO",
                       "1001 MALGUDI DAYS 03/01/2005 10/01/2005 12/01/2005 2",
                       "1002 THE GIFT OF THE MAGI 01/02/2005 08/02/2005", "Books : 2 Late Fee : Rs. 2",
                       "Member Id : 102 BIMAL DAS", "1003 <HINDI> 01/03/2005 08/03/2005", "Books : 1",
                       "Member Id : 103 CHARU SEN", "1001 MALGUDI DAYS 01/04/2005 11/04/2005 14/04/2005 3",
                       "Loans : 4 Late Fees : Rs. 5"}
        << QStringList{"From Date"};
    QTest::newRow("two members picked") << QStringList{"check:101", "check:103"}
        << "( {libmember.memberid} = '101' or  {libmember.memberid} = '103')" << "+{booktitle.name}" << ""
        << QStringList{"ASHA RAO", "CHARU SEN", "Loans : 3"} << QStringList{"BIMAL"};
    // A click on BIMAL DAS's row counts as a pick as well, and the selection still names 102 once;
    // Due Date with desc sorts -{bookissue.duedt}.
    QTest::newRow("clicking picks too") << QStringList{"click:BIMAL DAS", "check:102", "sort:Due Date", "desc"}
        << "( {libmember.memberid} = '102')" << "-{bookissue.duedt}" << ""
        << QStringList{"BIMAL DAS", "Loans : 1"} << QStringList{"ASHA"};
    // CHARU's April loan, returned 14/04/2005, lies outside January to March, so only three loans
    // print.
    QTest::newRow("a period") << QStringList{"period:2005-01-01:2005-03-31", "sort:Issue Date", "desc"}
        << " {BOOKISSUE.ISSUEDT} >= date(2005,01,01) and {BOOKISSUE.ISSUEDT} <= date(2005,03,31)"
        << "-{bookissue.issuedt}" << "period = 'From Date :01/01/2005    To Date :31/03/2005'"
        << QStringList{"From Date :01/01/2005 To Date :31/03/2005", "1002 THE GIFT OF THE MAGI", "1001 MALGUDI DAYS",
                       "Loans : 3"}
        << QStringList{"CHARU", "14/04/2005"};
    // Picks and period join with and; ASHA's loan issued in January falls before the start.
    QTest::newRow("picked members in a period")
        << QStringList{"check:103", "check:101", "period:2005-02-01:2005-12-31"}
        << "( {libmember.memberid} = '101' or  {libmember.memberid} = '103') and  {BOOKISSUE.ISSUEDT} >= "
           "date(2005,02,01) and {BOOKISSUE.ISSUEDT} <= date(2005,12,31)"
        << "+{booktitle.name}" << "period = 'From Date :01/02/2005    To Date :31/12/2005'"
        << QStringList{"1002 THE GIFT OF THE MAGI", "CHARU SEN", "Loans : 2"} << QStringList{"BIMAL", "12/01/2005"};
    // The nothing-found message names the single member's id, or the count of members when several
    // were chosen.
    QTest::newRow("a member with no loans in the period") << QStringList{"check:102", "period:2005-05-01:2005-06-30"}
        << QString() << QString() << QString() << QStringList{"No loans for member 102 between 01/05/2005 and 30/06/2005."}
        << QStringList{};
    QTest::newRow("members with no loans in the period")
        << QStringList{"check:101", "check:102", "period:2005-05-01:2005-06-30"} << QString() << QString() << QString()
        << QStringList{"No loans for the 2 members chosen between 01/05/2005 and 30/06/2005."} << QStringList{};
    // Bounds in the wrong order go into the selection as typed and match nothing, so a message is
    // expected.
    QTest::newRow("from after to selects nothing") << QStringList{"period:2005-12-31:2005-01-01"}
        << " {BOOKISSUE.ISSUEDT} >= date(2005,12,31) and {BOOKISSUE.ISSUEDT} <= date(2005,01,01)"
        << "+{booktitle.name}" << "period = 'From Date :31/12/2005    To Date :01/01/2005'"
        << QStringList{"No loans between 31/12/2005 and 01/01/2005."} << QStringList{};
}

void TestRepMember::historyPrints()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, selection);
    QFETCH(QString, sort);
    QFETCH(QString, period);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    RepMemberHistory w;
    Apply(&w, steps);
    Click(&w, "CmdPrint");
    // Message rows check only the messages and an empty recorder.
    if (NothingFoundRow(shown)) {
        QCOMPARE(m_home->messageTexts(), shown);
        QCOMPARE(m_rec->printed.size(), 0);
        return;
    }
    QVERIFY2(m_home->messages.isEmpty(), qPrintable(m_home->messageTexts().join('\n')));
    QCOMPARE(m_rec->printed.size(), 1);
    const PrintedReport p = m_rec->last();
    QCOMPARE(p.file, QStringLiteral("memberlog.rpt"));
    QCOMPARE(p.title, QStringLiteral("Member History report (Issue-Return)"));
    QCOMPARE(p.selection, selection);
    QCOMPARE(p.sort, sort);
    QCOMPARE(p.formula1, period);
    QCOMPARE(p.formula0, QStringLiteral("libname = 'ST. MARY''S LIBRARY'"));
    QString missing;
    QVERIFY2(ContainsInOrder(p.text, shown, &missing), qPrintable(missing + "  in  " + p.text));
    for (const QString &s : notShown)
        QVERIFY2(!p.text.contains(s), qPrintable(s));
    if (!p.pdfText.isEmpty()) {
        // Shown strings holding <HINDI> are left out of the PDF order check.
        QStringList latin;
        for (const QString &s : shown) {
            if (!s.contains(QLatin1String("<HINDI>")))
                latin << s;
        }
        QVERIFY2(ContainsInOrder(p.pdfText, latin, &missing), qPrintable(missing + "  in  " + p.pdfText));
    }
}

void TestRepMember::historyEmptiesItsSettings()
{
    RepMemberHistory w;
    // 101 is checked and a January period chosen before the first print.
    Apply(&w, {"check:101", "period:2005-01-01:2005-01-31"});
    Click(&w, "CmdPrint");
    QCOMPARE(m_rec->printed.size(), 1);
    Report *r = Report::main();
    // After printing, the history window empties the shared report's formulas and selection;
    // action() and WindowState are asserted at the values shown.
    QVERIFY(r->Formulas[0].isEmpty());
    QVERIFY(r->Formulas[1].isEmpty());
    QVERIFY(r->SelectionFormula.isEmpty());
    QCOMPARE(r->action(), 1);
    QCOMPARE(r->WindowState, 2);
    // The pickers go with "Between Dates" only.
    Control<QRadioButton>(&w, "OptFull")->setChecked(true);
    // With OptFull chosen, the From picker is disabled again.
    QVERIFY(!Control<QDateEdit>(&w, "DtpFdt")->isEnabled());
    // A second print has no period formula, but the check mark from before still selects 101.
    Click(&w, "CmdPrint");
    QCOMPARE(m_rec->last().formula1, QString());
    QCOMPARE(m_rec->last().selection, QStringLiteral("( {libmember.memberid} = '101')"));
}

// A From Date that is no date prints nothing, whether Print is clicked or
// pressed by Alt+P; the corrected dates are the ones printed.
void TestRepMember::wrongFromDatePrintsNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Press>("press");
    // Only the history window is run, with both ways of pressing Print.
    QTest::newRow("RepMemberHistory, mouse") << "RepMemberHistory" << Press::Mouse;
    QTest::newRow("RepMemberHistory, access key") << "RepMemberHistory" << Press::AccessKey;
}

void TestRepMember::wrongFromDatePrintsNothing()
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
QTEST_MAIN(TestRepMember)
#include "tst_repmember.moc"
