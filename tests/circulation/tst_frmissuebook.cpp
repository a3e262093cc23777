/*
 * Drives the book transactions window as an operator or a barcode scanner would, and checks both
 * its widgets and the library rows behind them. Each test builds a fresh library through TestHome
 * and the fixture helpers, then opens a Desk wrapping one FrmIssueBook. It types, scans, clicks or
 * presses access keys, then compares labels, grids, lists, status lines, message boxes and rows in
 * bookissue, book, libmember and receipt. The window's day comes from g_today through
 * SetTodaySource, set in init and cleared in cleanup, so a test can move the day mid-run. Some
 * tests open a second database connection to act as another desk, or host the window in MDIMain to
 * check hand-overs from other windows.
 */
#include "circulation/circulationfixture.h"
#include "circulation/frmissuebook.h"
#include "data/clock.h"
#include "support/libraryrules.h"
#include "data/statements.h"
#include "hindi/devlys.h"
#include "members/frmmember.h"
#include "members/frmmemdtl.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "shell/sidebar.h"
#include "support/operatorkeys.h"
#include "support/operator.h"
#include "support/testhome.h"
#include "widgets/flexgrid.h"
#include "widgets/hinditext.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QCheckBox>
#include <QtTest>

using namespace fixture;

namespace {

// The desk's day: the window asks the clock, and the tests set it, so none
// depends on the day it runs or on passing midnight.
const QDate kToday(2026, 3, 14);
// Read by the function init hands to SetTodaySource, so assigning it inside a test moves the
// window's day at once; init puts it back to kToday so one test's change of day never reaches the
// next.
QDate g_today = kToday;

// Stands in for the book detail window, remembering the copies it was
// asked to show.
class BookDetailStandIn : public QWidget
{
    Q_OBJECT
public:
    // Static so the test can read it without holding the instance that the main window creates
    // through the registered factory; init empties it before each test.
    static inline QList<qlonglong> shown;
    // Q_INVOKABLE so that code holding only a QWidget can call it by name through Qt's meta-object
    // system; each call appends, so a copy shown twice would appear twice in shown.
    Q_INVOKABLE void showBook(qlonglong accession) { shown << accession; }
};

// The window under test, shown and active so that focus moves as for an
// operator, with its controls found by name.
struct Desk
{
    // Held by value, so the window is destroyed when the test's Desk goes out of scope;
    // issueOnScan opens a second Desk to check that a setting does not carry over.
    FrmIssueBook w;

    bool open()
    {
        w.show();
        QApplication::setActiveWindow(&w);
        // Returns whether the window became active; tests check it because the hasFocus checks
        // made later would fail in an inactive window.
        return QTest::qWaitForWindowActive(&w);
    }
    template <class T>
    T *get(const char *name) const
    {
        // Searches all descendants by object name; when none matches, the warning names the
        // control so a failing run says which one could not be found.
        T *c = w.findChild<T *>(QLatin1String(name));
        if (!c)
            qWarning("no control %s", name);
        return c;
    }
    QLineEdit *edit(const char *name) const { return get<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return get<QPushButton>(name); }
    // Reads the label's text at the moment of the call, so comparisons made after an action see
    // the window's latest state.
    QString label(const char *name) const { return get<QLabel>(name)->text(); }
    FlexGrid *grid() const { return get<FlexGrid>("MSFMember"); }
    QAbstractItemModel *list(const char *name) const { return get<QTreeView>(name)->model(); }

    // Returns TypeInto's result so enter can skip pressing Enter when the text could not be typed
    // into the box.
    bool type(const char *name, const QString &text) { return TypeInto(edit(name), text); }
    void enter(const char *name, const QString &text)
    {
        if (type(name, text))
            PressEnter();
    }
    // Leaves a box for the issue date, as an operator tabbing on.
    void leave() { get<QDateEdit>("DTPIssue")->setFocus(Qt::TabFocusReason); }
    void clickGridRow(int row)
    {
        FlexGrid *g = grid();
        // The grid's textMatrix counts its heading as row 0 while the model starts at the first
        // loan, so grid row 1 is model row 0 and clickGridRow(1) clicks the first loan listed.
        const QModelIndex i = g->model()->index(row - 1, 0);
        // Clicks the centre of the cell's visual rectangle in the viewport as a mouse would, so
        // the window receives a real click rather than a programmatic current index.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    }
};

QString cell(QAbstractItemModel *m, int row, int col)
{
    // Returns the display text of one cell, converted to a string; tests compare it against the
    // dd/MM/yyyy text and plain numbers the window shows.
    return m->index(row, col).data().toString();
}

bool isRed(QAbstractItemModel *m, int row, int col)
{
    // The colour is compared exactly against pure red; a row with any other foreground, or none
    // set, does not count as red.
    return m->index(row, col).data(Qt::ForegroundRole).value<QColor>() == QColor(255, 0, 0);
}

QString dmy(const QDate &d)
{
    // Two-digit day and month with a four-digit year, the form the window's date boxes show and
    // the one TypeDate is given; for example the seventh of a month prints its day as 07.
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Member 101 (two free cards), 102 (none free), copies 1 GODAN (English),
// 2 a Hindi title, 3 lost, 4 issued to 102, 12 in the library.
bool standardDesk()
{
    // The && chain stops at the first fixture call that fails, so the single QVERIFY around
    // standardDesk fails before a half-built library is used. Copy 4's loan runs from three days
    // before kToday to four after, so it is open and not yet late.
    return addMember({"101", "ARORA", 2, 2}) && addMember({"102", "BAJAJ", 1, 0})
           && addBook({1, "GODAN"}) && addBook({2, "xksnku", false, "I", "izsepan"}) && addBook({3, "GABAN", true, "L"})
           && addBook({4, "NIRMALA", true, "O"}) && addBook({12, "KARMABHUMI"})
           && addLoan(4, "102", kToday.addDays(-3), kToday.addDays(4));
}

} // namespace

// Each private slot is one Qt Test function; those with a _data twin run once per row added there
// and read that row's columns with QFETCH.
class TestFrmIssueBook : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. It turns the legacy font mode off so
    // titles are compared as Unicode, empties the book-detail record, and points the window's
    // clock at g_today.
    void init()
    {
        setHindiLegacyFontMode(false);
        BookDetailStandIn::shown.clear();
        g_today = kToday;
        SetTodaySource([] { return g_today; });
    }
    // Clears the source set in init so code running after the test no longer reads g_today.
    void cleanup() { SetTodaySource({}); }

    void openingState();
    void memberLookupOnEnter_data();
    void memberLookupOnEnter();
    void memberLookupOnLeaving();
    void missingMember_data();
    void missingMember();
    void memberList();
    void bookLookup_data();
    void bookLookup();
    void hindiTitleShownAsDevanagari();
    void issueWritesOneLoanAndKeepsTheMember();
    void issueRecheckedFromTheDatabase_data();
    void issueRecheckedFromTheDatabase();
    void issueWhoseWriteFailsShowsNothingDone();
    void issueOnTheDayOfTheClick_data();
    void issueOnTheDayOfTheClick();
    void issueRefusesDates_data();
    void issueRefusesDates();
    void cancelResets();
    void returnAndLateFee_data();
    void returnAndLateFee();
    void returnNeedsASelectedLoan();
    void returnByScanningTheBook_data();
    void returnByScanningTheBook();
    void issueOnScan_data();
    void issueOnScan();
    void scanWithNobodyAtTheDeskOffersTheReturn();
    void returnOfABookReturnedAtAnotherDesk();
    void accessionTypedOverTheBookShown_data();
    void accessionTypedOverTheBookShown();
    void memberIdTypedOverTheMemberShown();
    void returnTellsWhoBookedTheBook();
    void memberHistory();
    void bookHistory_data();
    void bookHistory();
    void historyListsEmptyOnEveryKey();
    void historiesOpenTheDetailWindows();
    void openedFromMenuSideBarAndOtherWindows();
    void memberHandedOverWhileAnotherIsLoaded();
    void bookHandedOverBeforeTheMember();
    void memberLabelOpensMemberWindow();
    void scanScripts_data();
    void scanScripts();
    void returnAfterAnIssueNeedsAPick();
};

void TestFrmIssueBook::openingState()
{
    TestHome home;
    // TestHome records the message boxes and status lines the window produces; isValid is checked
    // before any fixture call writes to the library.
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QCOMPARE(d.w.windowTitle(), QStringLiteral("Book Transactions"));
    QCOMPARE(d.label("lblHeading"), QStringLiteral("BOOK TRANSACTIONS"));
    auto *tabs = d.get<QTabWidget>("SSTab1");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Issue/Return"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Book Issue Detail (Member wise)"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Book Issue Detail (Book wise)"));
    QCOMPARE(d.get<QDateEdit>("DTPIssue")->date(), kToday);
    // With no date typed, the due date is seven days after the issue date.
    QCOMPARE(d.get<QDateEdit>("DTPDue")->date(), kToday.addDays(7));
    // Only the three boxes an operator starts from are open: the member id on tab 0 and the keys
    // of the two history tabs.
    for (const char *name : {"TxtMemberId", "txtmemid", "txtaccno"})
        QVERIFY2(d.edit(name)->isEnabled(), name);
    for (const char *name : {"TxtAccession", "TxtMemberName", "TxtPhone", "txtTitle", "txtAuthor", "TxtMem"})
        QVERIFY2(!d.edit(name)->isEnabled(), name);
    QCOMPARE(d.edit("TxtAccession")->toolTip(), QStringLiteral("Enter Accession No of book to issue"));
    QCOMPARE(d.button("CmdExit")->text(), QStringLiteral("&Exit"));
    QVERIFY(!d.button("cmdIssueBook")->isEnabled());
    QVERIFY(!d.button("cmdreturn")->isEnabled());
    // Ten rows are the heading plus nine empty loan rows, present even before any member is
    // loaded.
    QCOMPARE(d.grid()->rows(), 10);
    QCOMPARE(d.grid()->textMatrix(0, 1), QStringLiteral("Accession No"));
    QCOMPARE(d.grid()->textMatrix(0, 3), QStringLiteral("Due Date"));
    QVERIFY(!d.get<QFrame>("FrameMem")->isVisible());
    QAbstractItemModel *members = d.list("lvwMember");
    // The tester watches the member list's model for the rest of the test and fails it if the
    // model breaks Qt's model rules.
    QAbstractItemModelTester tester(members);
    // Two rows, the two members standardDesk adds, so the list is filled at opening without any
    // lookup.
    QCOMPARE(members->rowCount(), 2);
    QCOMPARE(cell(members, 0, 0), QStringLiteral("ARORA"));
    QCOMPARE(cell(members, 0, 1), QStringLiteral("101"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmIssueBook::memberLookupOnEnter_data()
{
    QTest::addColumn<int>("issued");
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("returned");
    QTest::addColumn<int>("lost");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("canIssue");
    // lblavail is expected to show 2 in both rows, matching the two open loans added in the test,
    // whatever the issued column holds.
    QTest::newRow("5 issued, 2 free, 1 returned") << 5 << 2 << 1 << 0 << "2" << true;
    QTest::newRow("no free card") << 2 << 0 << 0 << 0 << "2" << false;
}

void TestFrmIssueBook::memberLookupOnEnter()
{
    QFETCH(int, issued);
    QFETCH(int, available);
    QFETCH(int, returned);
    QFETCH(int, lost);
    QFETCH(QString, out);
    QFETCH(bool, canIssue);
    TestHome home;
    QVERIFY(home.isValid());
    // The fields in order give the issued, available, returned and lost counts and a phone number,
    // as the data columns name them.
    QVERIFY(addMember({"105", "KAPOOR", issued, available, returned, lost, "5551"}));
    QVERIFY(addBook({1, "GODAN", true, "O"}) && addBook({2, "GABAN", true, "O"}) && addBook({3, "NIRMALA"}));
    // Two open loans and one with a return date: the grid must list only the first two, while the
    // history on tab 1 lists all three.
    QVERIFY(addLoan(1, "105", QDate(2024, 3, 1), QDate(2024, 3, 8)));
    QVERIFY(addLoan(2, "105", QDate(2024, 3, 2), QDate(2024, 3, 9)));
    QVERIFY(addLoan(3, "105", QDate(2024, 1, 2), QDate(2024, 1, 9), QDate(2024, 1, 5)));
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "105");
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(d.label("lblFree"), QString::number(available));
    QCOMPARE(d.label("lblavail"), out);
    QCOMPARE(d.edit("TxtMemberName")->text(), QStringLiteral("KAPOOR"));
    QCOMPARE(d.edit("TxtPhone")->text(), QStringLiteral("5551"));
    // Only the open loans, at least nine rows.
    QCOMPARE(d.grid()->rows(), 10);
    QCOMPARE(d.grid()->textMatrix(1, 1), QStringLiteral("1"));
    QCOMPARE(d.grid()->textMatrix(1, 2), QStringLiteral("01/03/2024"));
    QCOMPARE(d.grid()->textMatrix(1, 3), QStringLiteral("08/03/2024"));
    QCOMPARE(d.grid()->textMatrix(2, 1), QStringLiteral("2"));
    QCOMPARE(d.grid()->textMatrix(3, 1), QString());
    // Once a member is loaded the id box closes and Exit turns into Cancel, the button that sends
    // the member away.
    QVERIFY(!d.edit("TxtMemberId")->isEnabled());
    QCOMPARE(d.button("CmdExit")->text(), QStringLiteral("&Cancel"));
    QVERIFY(d.button("cmdreturn")->isEnabled());
    // Open, with the cursor, for a book handed back even with no free card.
    QVERIFY(d.edit("TxtAccession")->isEnabled());
    QVERIFY(d.edit("TxtAccession")->hasFocus());
    // Issuing needs both a member and a looked-up book; no book has been entered yet, so the
    // button stays off in both rows.
    QVERIFY(!d.button("cmdIssueBook")->isEnabled());
    Q_UNUSED(canIssue);
    // Tab goes from box to box the operator types in, past the shown texts.
    const QStringList order = TabOrder(&d.w);
    QVERIFY(order.contains(QStringLiteral("DTPIssue")));
    for (const char *shown : {"TxtMemberName", "TxtPhone", "txtTitle", "txtAuthor", "txtPublisher", "txtSubject"})
        QVERIFY2(!order.contains(QLatin1String(shown)), shown);
    // The member's history follows on tab 1.
    QCOMPARE(d.edit("txtmemid")->text(), QStringLiteral("105"));
    // Three rows: the returned loan counts in the history even though the grid leaves it out.
    QCOMPARE(d.list("lvwissue")->rowCount(), 3);
}

void TestFrmIssueBook::memberLookupOnLeaving()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.type("TxtMemberId", "101");
    // While no member is loaded the hint asks for a member id.
    QCOMPARE(d.label("Frame1"), QStringLiteral("Type Memberid and press Enter or show list by clicking on button in front of"));
    // Going to the member list button is not leaving the box.
    d.button("CmdHelp")->setFocus(Qt::TabFocusReason);
    // Still empty, showing that no lookup ran when focus went to CmdHelp.
    QCOMPARE(d.label("lblFree"), QString());
    QVERIFY(!d.label("Frame1").isEmpty());
    d.edit("TxtMemberId")->setFocus();
    // Focus moving to the issue date box is a real leave, so the lookup runs and lblFree shows the
    // member's two free cards, while the hint moves on to the accession.
    d.leave();
    QCOMPARE(d.label("lblFree"), QStringLiteral("2"));
    QCOMPARE(d.label("Frame1"), QStringLiteral("Type Accession No. and press Enter"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmIssueBook::missingMember_data()
{
    QTest::addColumn<bool>("onEnter");
    QTest::newRow("Enter") << true;
    QTest::newRow("leaving") << false;
}

void TestFrmIssueBook::missingMember()
{
    QFETCH(bool, onEnter);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    // Both ways of finishing the id must give the same result, told in the status line rather than
    // a message box.
    if (onEnter) {
        d.enter("TxtMemberId", "999");
    } else {
        d.type("TxtMemberId", "999");
        d.leave();
    }
    // Told in the status line: no box waits for OK before the next scan.
    QVERIFY(home.messages.isEmpty());
    // The status text keeps a space on each side; LblStatus is checked by its start only, as it
    // may carry more.
    QCOMPARE(home.statusLines, QStringList{" NO MEMBER EXISTS "});
    QVERIFY(d.label("LblStatus").startsWith(QStringLiteral("NO MEMBER EXISTS")));
    QVERIFY(d.edit("TxtMemberId")->isEnabled());
    QVERIFY(!d.edit("TxtAccession")->isEnabled());
    QCOMPARE(d.button("CmdExit")->text(), QStringLiteral("&Exit"));
    // A blank id left behind is no lookup.
    home.clearMessages();
    // Whitespace only counts as blank, so leaving the box with it runs no lookup and produces
    // neither a message nor a status line.
    d.type("TxtMemberId", "  ");
    d.leave();
    QVERIFY(home.messages.isEmpty());
    QVERIFY(home.statusLines.isEmpty());
}

void TestFrmIssueBook::memberList()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    // A third member whose name shares its first letters with 101's lets the search be narrowed
    // step by step.
    QVERIFY(addMember({"103", "ARYA"}));
    Desk d;
    QVERIFY(d.open());
    auto *frame = d.get<QFrame>("FrameMem");
    ClickButton(d.button("CmdHelp"));
    QVERIFY(frame->isVisible());
    QVERIFY(d.edit("TxtMem")->hasFocus());
    // Typing in the search box moves the cursor into the list and picks the first matching name,
    // 101's before 103's.
    QTest::keyClicks(d.edit("TxtMem"), "ar");
    auto *list = d.get<QTreeView>("lvwMember");
    QVERIFY(list->hasFocus());
    QCOMPARE(cell(list->model(), list->currentIndex().row(), 0), QStringLiteral("ARORA"));
    // Typing on in the list narrows the search.
    QTest::keyClick(list, Qt::Key_Y);
    QCOMPARE(d.edit("TxtMem")->text(), QStringLiteral("ARY"));
    QCOMPARE(cell(list->model(), list->currentIndex().row(), 1), QStringLiteral("103"));
    // Return on the list closes the frame, fills the id box and loads the member as a lookup
    // would; 103 was added with no counts given, and lblFree shows 2.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!frame->isVisible());
    QCOMPARE(d.edit("TxtMemberId")->text(), QStringLiteral("103"));
    QCOMPARE(d.edit("TxtMemberName")->text(), QStringLiteral("ARYA"));
    QCOMPARE(d.label("lblFree"), QStringLiteral("2"));
    QVERIFY(d.edit("TxtMem")->text().isEmpty());
    QVERIFY(home.messages.isEmpty());
    // The button hides the list again.
    ClickButton(d.button("CmdHelp"));
    ClickButton(d.button("CmdHelp"));
    QVERIFY(!frame->isVisible());
}

void TestFrmIssueBook::bookLookup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("onEnter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("canIssue");
    // Leading zeros are ignored: 0012 finds copy 12, whether the typing ends with Enter or by
    // leaving the box.
    QTest::newRow("0012 on leaving") << "0012" << false << "" << "KARMABHUMI" << true;
    QTest::newRow("0012 on Enter") << "0012" << true << "" << "KARMABHUMI" << true;
    QTest::newRow("no such copy") << "99" << true << "Invalid Accession No" << "" << false;
    // Letters make the accession invalid however they are mixed with digits.
    QTest::newRow("letters on Enter") << "1X" << true << "Invalid Accession No" << "" << false;
    QTest::newRow("letters on leaving") << "X" << false << "Invalid Accession No" << "" << false;
    QTest::newRow("lost copy") << "3" << true << "Book Lost" << "" << false;
    // On Enter a copy out offers its return (returnByScanningTheBook).
    QTest::newRow("issued copy, on leaving") << "4" << false << "Book is already Issued" << "" << false;
}

void TestFrmIssueBook::bookLookup()
{
    QFETCH(QString, typed);
    QFETCH(bool, onEnter);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(bool, canIssue);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    // A copy looked up before leaves nothing behind.
    d.enter("TxtAccession", "1");
    QCOMPARE(d.edit("txtTitle")->text(), QStringLiteral("GODAN"));
    if (onEnter) {
        d.enter("TxtAccession", typed);
    } else {
        d.type("TxtAccession", typed);
        d.leave();
    }
    QVERIFY(home.messages.isEmpty());
    // An empty message column means no status line at all; otherwise there is exactly one line
    // with that text.
    QCOMPARE(home.statusLines, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(d.edit("txtTitle")->text(), title);
    QCOMPARE(d.button("cmdIssueBook")->isEnabled(), canIssue);
    if (canIssue) {
        QCOMPARE(d.edit("txtAuthor")->text(), QStringLiteral("PREMCHAND"));
        QCOMPARE(d.edit("txtPublisher")->text(), QStringLiteral("RUPA"));
        QCOMPARE(d.edit("txtSubject")->text(), QStringLiteral("FICTION"));
        QCOMPARE(d.edit("txtAuthor")->toolTip(), QStringLiteral("PREMCHAND"));
        QVERIFY(d.edit("txtTitle")->isEnabled() && d.edit("txtTitle")->isReadOnly());
        QCOMPARE(d.edit("txtTitle")->font().family(), QStringLiteral("verdana"));
        // Two sizes are expected for the same English title: 10 point after Enter and 8 after
        // leaving the box.
        QCOMPARE(d.edit("txtTitle")->font().pointSize(), onEnter ? 10 : 8);
    }
    // Emptying the box empties the book and turns issuing off.
    d.type("TxtAccession", "5");
    QTest::keyClick(d.edit("TxtAccession"), Qt::Key_Backspace);
    QVERIFY(!d.button("cmdIssueBook")->isEnabled());
    QVERIFY(d.edit("txtTitle")->text().isEmpty());
}

void TestFrmIssueBook::hindiTitleShownAsDevanagari()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    d.enter("TxtAccession", "2");
    QLineEdit *title = d.edit("txtTitle");
    // The stored title is converted with Devlys::toUnicode for display, so text and tooltip must
    // both equal that conversion and differ from the stored characters.
    QCOMPARE(title->text(), Devlys::toUnicode("xksnku"));
    QVERIFY(title->text() != QStringLiteral("xksnku"));
    QCOMPARE(title->toolTip(), Devlys::toUnicode("xksnku"));
    QCOMPARE(title->font().family(), hindiFont().family());
    // Hindi titles take the Hindi font at 11 point, unlike the 10 or 8 point of English titles.
    QCOMPARE(title->font().pointSize(), 11);
    QVERIFY(d.button("cmdIssueBook")->isEnabled());
    // Where the legacy font is installed the stored characters show in it.
    setHindiLegacyFontMode(true);
    // Looked up again with the mode switched, the same copy shows the stored characters unchanged,
    // at 12 point in the legacy family.
    d.type("TxtAccession", "2");
    d.leave();
    QCOMPARE(title->text(), QStringLiteral("xksnku"));
    QCOMPARE(title->font().family(), kLegacyHindiFontFamily);
    QCOMPARE(title->font().pointSize(), 12);
    QVERIFY(home.messages.isEmpty());
}

void TestFrmIssueBook::issueWritesOneLoanAndKeepsTheMember()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    d.enter("TxtAccession", "1");
    // A due date ten days out replaces the default seven, so the check below shows that the typed
    // due date is the one written.
    QVERIFY(TypeDate(d.get<QDateEdit>("DTPDue"), dmy(kToday.addDays(10))));
    QTest::mouseClick(d.button("cmdIssueBook"), Qt::LeftButton);
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"ISSUE DONE"});
    // Two loans in all: copy 4's open loan from standardDesk plus this one.
    QCOMPARE(loans(), 2);
    QCOMPARE(openLoans(1), 1);
    QCOMPARE(value("select Issuedt from bookissue where accessionno = 1").toDate(), kToday);
    QCOMPARE(value("select Duedt from bookissue where accessionno = 1").toDate(), kToday.addDays(10));
    // Issuing takes one free card, so 2 becomes 1, and the copy's status goes to O.
    QCOMPARE(cardsFree("101"), 1);
    QCOMPARE(status(1), QStringLiteral("O"));

    // The member stays for the next book: panel refreshed, book emptied,
    // the accession box ready for the scanner.
    QCOMPARE(d.edit("TxtMemberId")->text(), QStringLiteral("101"));
    QCOMPARE(d.label("lblFree"), QStringLiteral("1"));
    QCOMPARE(d.label("lblavail"), QStringLiteral("1"));
    QCOMPARE(d.grid()->textMatrix(1, 1), QStringLiteral("1"));
    QCOMPARE(d.grid()->textMatrix(1, 3), dmy(kToday.addDays(10)));
    QVERIFY(d.edit("TxtAccession")->text().isEmpty());
    QVERIFY(d.edit("txtTitle")->text().isEmpty());
    QVERIFY(d.edit("TxtAccession")->hasFocus());
    QVERIFY(!d.button("cmdIssueBook")->isEnabled());
    QCOMPARE(d.button("CmdExit")->text(), QStringLiteral("&Cancel"));

    // The second book takes the last card; the box stays open for returns.
    home.clearMessages();
    // Typed with keyClicks and Return rather than enter, as a scanner sends keys to whatever box
    // already holds the cursor.
    QTest::keyClicks(d.edit("TxtAccession"), "12");
    QTest::keyClick(d.edit("TxtAccession"), Qt::Key_Return);
    ClickButton(d.button("cmdIssueBook"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"ISSUE DONE"});
    // The second issue leaves 0 free cards; lblFree shows 0, yet the accession box stays open so
    // returns can still be scanned.
    QCOMPARE(cardsFree("101"), 0);
    QCOMPARE(d.label("lblFree"), QStringLiteral("0"));
    QVERIFY(d.edit("TxtAccession")->isEnabled());
    QVERIFY(!d.button("cmdIssueBook")->isEnabled());
    QCOMPARE(d.grid()->textMatrix(2, 1), QStringLiteral("12"));
}

void TestFrmIssueBook::issueRecheckedFromTheDatabase_data()
{
    QTest::addColumn<QString>("otherDesk"); // what another desk does after the lookups
    QTest::addColumn<QString>("accession"); // the box's text when the button is pressed
    QTest::addColumn<QString>("message");
    // Each row makes one change the window cannot have seen, then presses Issue; the window must
    // read the database again and refuse with the row's message.
    QTest::newRow("copy issued elsewhere")
        << "insert into bookissue (accessionno,memberid,issuedt,duedt) values (1,'102','2024-03-01','2024-03-08');"
           "update book set statusid = 'O' where accessionno = 1"
        << "1" << "Book is already Issued";
    QTest::newRow("copy marked lost") << "update book set statusid = 'L' where accessionno = 1" << "1" << "Book Lost";
    QTest::newRow("last cards used elsewhere") << "update libmember set cardsavailable = 0 where memberid = '101'"
                                               << "1" << "cards not available";
    QTest::newRow("member deleted") << "delete from libmember where memberid = '101'" << "1" << " NO MEMBER EXISTS ";
    // No other desk here: the empty script splits into nothing, and only the box's text changes,
    // after copy 1 was looked up, to a copy that does not exist.
    QTest::newRow("accession changed after the lookup") << "" << "99999" << "Invalid Accession No";
}

void TestFrmIssueBook::issueRecheckedFromTheDatabase()
{
    QFETCH(QString, otherDesk);
    QFETCH(QString, accession);
    QFETCH(QString, message);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    d.enter("TxtAccession", "1");
    QVERIFY(d.button("cmdIssueBook")->isEnabled());
    // The other desk works on the same file through a connection of its own.
    QVERIFY(Db::open("other-desk", Db::filePath()));
    // SkipEmptyParts drops the empty pieces a split leaves, so an empty or semicolon-ended script
    // runs no blank statement.
    for (const QString &sql : otherDesk.split(';', Qt::SkipEmptyParts))
        QVERIFY(Db::exec(sql, {}, "other-desk").ok);
    Db::close("other-desk");
    // The snapshots are taken after the other desk's change, so the comparisons below show that
    // the refused issue itself wrote nothing.
    const int loansBefore = loans();
    const QString statusBefore = status(1);
    const QVariant cardsBefore = value("select cardsavailable from libmember where memberid = '101'");
    d.edit("TxtAccession")->setText(accession);
    ClickButton(d.button("cmdIssueBook"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{message});
    QCOMPARE(loans(), loansBefore);
    QCOMPARE(status(1), statusBefore);
    QCOMPARE(value("select cardsavailable from libmember where memberid = '101'"), cardsBefore);
    // At most one open loan of copy 1: the other desk's in the first row, none otherwise, and
    // never a second one from this desk.
    QVERIFY(openLoans(1) <= 1);
    QVERIFY(!d.button("cmdIssueBook")->isEnabled());
}

void TestFrmIssueBook::issueWhoseWriteFailsShowsNothingDone()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    // As set up here, writing the book's status fails with the text "status locked", which the
    // expected message box carries after "Error :".
    QVERIFY(RefuseWrites("status_locked", "update of statusid", "book", {}, "status locked"));
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    d.enter("TxtAccession", "1");
    ClickButton(d.button("cmdIssueBook"));
    QCOMPARE(home.messageTexts(), QStringList{"Error :status locked"});
    // None of the issue's writes remain even though only the book update fails: one loan, two free
    // cards and status I, as before the click.
    QCOMPARE(loans(), 1);
    QCOMPARE(cardsFree("101"), 2);
    QCOMPARE(status(1), QStringLiteral("I"));
    // The operator still has the book in front of them to try again.
    QCOMPARE(d.edit("TxtAccession")->text(), QStringLiteral("1"));
    QCOMPARE(d.edit("txtTitle")->text(), QStringLiteral("GODAN"));
}

// A desk opened before midnight and used after it: the dates the window
// offered follow the clock, the dates the operator typed are kept, and the
// fields show what was written.
void TestFrmIssueBook::issueOnTheDayOfTheClick_data()
{
    QTest::addColumn<QString>("issueTyped");
    QTest::addColumn<QString>("dueTyped");
    QTest::addColumn<QDate>("issued");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<Press>("press");
    // next is the day after the clock moves on, which the test sets just before the button is
    // pressed.
    const QDate next = kToday.addDays(1);
    QTest::newRow("dates left alone, mouse") << "" << "" << next << next.addDays(7) << Press::Mouse;
    QTest::newRow("dates left alone, access key") << "" << "" << next << next.addDays(7) << Press::AccessKey;
    // With the issue date typed two days back, the due date follows it by seven days, so kToday -
    // 2 gives kToday + 5.
    QTest::newRow("issue date typed: due a week after it")
        << dmy(kToday.addDays(-2)) << "" << kToday.addDays(-2) << kToday.addDays(5) << Press::Mouse;
    QTest::newRow("due date typed") << "" << dmy(kToday.addDays(10)) << next << kToday.addDays(10) << Press::AccessKey;
    QTest::newRow("both typed") << dmy(kToday.addDays(-1)) << dmy(kToday.addDays(3)) << kToday.addDays(-1)
                                << kToday.addDays(3) << Press::Mouse;
}

void TestFrmIssueBook::issueOnTheDayOfTheClick()
{
    QFETCH(QString, issueTyped);
    QFETCH(QString, dueTyped);
    QFETCH(QDate, issued);
    QFETCH(QDate, due);
    QFETCH(Press, press);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    d.enter("TxtAccession", "1");
    auto *issue = d.get<QDateEdit>("DTPIssue");
    auto *dueField = d.get<QDateEdit>("DTPDue");
    if (!issueTyped.isEmpty())
        QVERIFY(TypeDate(issue, issueTyped));
    if (!dueTyped.isEmpty())
        QVERIFY(TypeDate(dueField, dueTyped));
    // The day changes between the typing and the click, so offered dates must follow the clock
    // while typed ones stay.
    g_today = kToday.addDays(1);
    QVERIFY(PressButton(d.button("cmdIssueBook"), press));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"ISSUE DONE"});
    QCOMPARE(value("select Issuedt from bookissue where accessionno = 1").toDate(), issued);
    QCOMPARE(value("select Duedt from bookissue where accessionno = 1").toDate(), due);
    QCOMPARE(issue->date(), issued);
    QCOMPARE(dueField->date(), due);
    // DateText reads the box's shown text, which must match the written date in dd/MM/yyyy, not
    // only the QDateEdit's value.
    QCOMPARE(DateText(issue), dmy(issued));
    QCOMPARE(DateText(dueField), dmy(due));
}

// Dates that cannot be are refused with a message; nothing is written and
// the operator is taken to the field. Corrected, the typed dates are issued.
void TestFrmIssueBook::issueRefusesDates_data()
{
    QTest::addColumn<QString>("issueTyped");
    QTest::addColumn<QString>("dueTyped");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    QTest::addColumn<Press>("press");
    // Tomorrow as issue date is refused; today is the latest allowed.
    QTest::newRow("issue date after today")
        << dmy(kToday.addDays(1)) << "" << "The issue date cannot be after today." << "DTPIssue" << Press::Mouse;
    QTest::newRow("due date before the issue date") << "" << dmy(kToday.addDays(-1))
                                                    << "The due date cannot be before the issue date." << "DTPDue"
                                                    << Press::AccessKey;
    // The thirtieth of February does not exist, so the text is quoted back with the expected
    // format; the 31st of April in the next row is likewise no date.
    QTest::newRow("no date") << "" << "30/02/2026" << "\"30/02/2026\" is not a date. Type it as dd/mm/yyyy."
                             << "DTPDue" << Press::Mouse;
    QTest::newRow("no date, access key") << "31/04/2026" << ""
                                         << "\"31/04/2026\" is not a date. Type it as dd/mm/yyyy." << "DTPIssue"
                                         << Press::AccessKey;
}

void TestFrmIssueBook::issueRefusesDates()
{
    QFETCH(QString, issueTyped);
    QFETCH(QString, dueTyped);
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(Press, press);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    d.enter("TxtAccession", "1");
    // Typed, and the button pressed without leaving the field first.
    if (!issueTyped.isEmpty())
        QVERIFY(TypeDate(d.get<QDateEdit>("DTPIssue"), issueTyped, false));
    if (!dueTyped.isEmpty())
        QVERIFY(TypeDate(d.get<QDateEdit>("DTPDue"), dueTyped, false));
    QVERIFY(PressButton(d.button("cmdIssueBook"), press));
    QCOMPARE(home.messageTexts(), QStringList{message});
    // Nothing is written: the one loan is still copy 4's, copy 1 has none open, and cards and
    // status are unchanged.
    QCOMPARE(loans(), 1);
    QCOMPARE(openLoans(1), 0);
    QCOMPARE(cardsFree("101"), 2);
    QCOMPARE(status(1), QStringLiteral("I"));
    // The refused field receives focus so the operator can correct it in place.
    auto *wrong = d.w.findChild<QDateEdit *>(field);
    QVERIFY(wrong->hasFocus());

    // The operator corrects the field and issues again.
    home.clearMessages();
    // One day before kToday for the issue date, nine after for the due date: both valid, so the
    // second press must issue with the corrected value.
    const QDate corrected = field == QLatin1String("DTPIssue") ? kToday.addDays(-1) : kToday.addDays(9);
    // Ctrl+A selects the whole date text so the keys typed next replace it.
    QTest::keyClick(wrong, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(wrong, dmy(corrected));
    QVERIFY(PressButton(d.button("cmdIssueBook"), press));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"ISSUE DONE"});
    QCOMPARE(openLoans(1), 1);
    // Picks the column that matches the corrected field, so each row checks the value it changed.
    const QString column = field == QLatin1String("DTPIssue") ? "Issuedt" : "Duedt";
    QCOMPARE(value("select " + column + " from bookissue where accessionno = 1").toDate(), corrected);
}

void TestFrmIssueBook::cancelResets()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "102");
    QCOMPARE(d.grid()->textMatrix(1, 1), QStringLiteral("4"));
    // The member list is open when Cancel is pressed, to check that Cancel also hides it.
    ClickButton(d.button("CmdHelp"));
    // The first press is Cancel: the window stays and every member field is reset.
    ClickButton(d.button("CmdExit"));
    QVERIFY(d.w.isVisible());
    QCOMPARE(d.label("lblFree"), QString());
    QCOMPARE(d.label("lblavail"), QString());
    QCOMPARE(d.grid()->rows(), 10);
    QCOMPARE(d.grid()->textMatrix(1, 1), QString());
    QVERIFY(d.edit("TxtMemberId")->isEnabled());
    QVERIFY(d.edit("TxtMemberId")->text().isEmpty());
    QVERIFY(d.edit("TxtMemberId")->hasFocus());
    for (const char *name : {"TxtAccession", "TxtMemberName", "TxtPhone", "txtTitle"})
        QVERIFY2(!d.edit(name)->isEnabled(), name);
    QVERIFY(!d.button("cmdreturn")->isEnabled());
    QVERIFY(!d.get<QFrame>("FrameMem")->isVisible());
    QCOMPARE(d.button("CmdExit")->text(), QStringLiteral("&Exit"));
    // The second press, now Exit, closes the window.
    ClickButton(d.button("CmdExit"));
    QVERIFY(!d.w.isVisible());
    QVERIFY(home.messages.isEmpty());
}

void TestFrmIssueBook::returnAndLateFee_data()
{
    QTest::addColumn<int>("dueInDays");
    QTest::addColumn<int>("fee");
    QTest::newRow("before the due date") << 2 << 0;
    QTest::newRow("on the due date") << 0 << 0;
    // One rupee per day late: due yesterday costs 1 and ten days late costs 10, with no fee on or
    // before the due date.
    QTest::newRow("due yesterday") << -1 << 1;
    QTest::newRow("ten days late") << -10 << 10;
}

void TestFrmIssueBook::returnAndLateFee()
{
    QFETCH(int, dueInDays);
    QFETCH(int, fee);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", 3, 1}));
    QVERIFY(addBook({1, "GODAN", true, "O"}) && addBook({2, "GABAN", true, "O"}));
    const QDate due = kToday.addDays(dueInDays);
    // An older, closed loan of the same copy with its own fee of 4, so the return must touch only
    // the open loan; the queries below tell the two apart by issue date.
    QVERIFY(addLoan(1, "101", QDate(2023, 1, 1), QDate(2023, 1, 8), QDate(2023, 1, 12), 4));
    // The member holds two open loans due the same day; three issued with one free becomes two
    // free after one return.
    QVERIFY(addLoan(1, "101", due.addDays(-7), due));
    QVERIFY(addLoan(2, "101", due.addDays(-7), due));
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    QCOMPARE(d.grid()->textMatrix(1, 1), QStringLiteral("1"));
    d.clickGridRow(1);
    QVERIFY(d.button("cmdreturn")->isEnabled());
    QVERIFY(!d.button("cmdIssueBook")->isEnabled());
    ClickButton(d.button("cmdreturn"));
    // A fee is named once, before it is taken; its receipt is told after.
    QStringList expected;
    if (fee > 0)
        expected << QStringLiteral("Return 1 \u2014 %1 day%2 late, fee Rs %3?").arg(fee).arg(fee == 1 ? "" : "s").arg(fee);
    QCOMPARE(home.messageTexts(), expected);
    QCOMPARE(home.statusLines,
             QStringList{fee > 0 ? QStringLiteral("Return Done, fee Rs %1, receipt 1").arg(fee) : QStringLiteral("Return Done")});
    // The loan is selected by its issue date, seven days before due, so that the older loan of the
    // same copy is not read.
    QCOMPARE(value("select latefee from bookissue where accessionno = 1 and issuedt = ?",
                   {due.addDays(-7).toString(Qt::ISODate)}).toInt(), fee);
    QCOMPARE(value("select returndt from bookissue where accessionno = 1 and issuedt = ?",
                   {due.addDays(-7).toString(Qt::ISODate)}).toDate(), kToday);
    // A fee taken is one receipt of the loan; no fee, no receipt.
    QCOMPARE(value("select count(*) from receipt").toInt(), fee > 0 ? 1 : 0);
    if (fee > 0) {
        // Receipts store paise, so a fee of Rs 10 is stored as 1000.
        QCOMPARE(value("select paise from receipt where kind = 'LATEFEE' and memberid = '101' and accessionno = 1"
                       " and loanissuedt = ?", {due.addDays(-7)}).toLongLong(), qint64(fee) * 100);
        QVERIFY(d.button("cmdReceipt")->isVisible());
    }
    // The earlier loan of the copy and the other open loan are untouched.
    QCOMPARE(value("select returndt from bookissue where issuedt = '2023-01-01'").toDate(), QDate(2023, 1, 12));
    QCOMPARE(value("select latefee from bookissue where issuedt = '2023-01-01'").toInt(), 4);
    QCOMPARE(openLoans(2), 1);
    QCOMPARE(cardsFree("101"), 2);
    QCOMPARE(status(1), QStringLiteral("I"));
    QCOMPARE(status(2), QStringLiteral("O"));
    // The member stays shown without the returned book.
    QCOMPARE(d.label("lblFree"), QStringLiteral("2"));
    QCOMPARE(d.grid()->textMatrix(1, 1), QStringLiteral("2"));
    QCOMPARE(d.grid()->textMatrix(2, 1), QString());
    // No loan is picked after the return, so a second press cannot return anything by accident.
    QCOMPARE(d.grid()->currentRowNumber(), 0);
    // The member stays at the desk with the cursor where the next book is
    // scanned; Cancel sends them away.
    QCOMPARE(d.button("CmdExit")->text(), QStringLiteral("&Cancel"));
    QVERIFY(d.edit("TxtAccession")->hasFocus());
    QCOMPARE(d.edit("TxtMemberId")->text(), QStringLiteral("101"));
    // Tab 1 shows the return with its date and fee, no longer in red.
    QAbstractItemModel *history = d.list("lvwissue");
    // Three history rows: the old loan, the loan just returned and copy 2's open loan; the
    // returned one is found by its accession and today's return date.
    QCOMPARE(history->rowCount(), 3);
    int row = -1;
    for (int r = 0; r < history->rowCount(); ++r) {
        if (cell(history, r, 0) == "1" && cell(history, r, 3) == dmy(kToday))
            row = r;
    }
    QVERIFY(row >= 0);
    QCOMPARE(cell(history, row, 4), QString::number(fee));
    QVERIFY(!isRed(history, row, 0));
    // Pressing again without choosing a book changes nothing.
    home.clearMessages();
    ClickButton(d.button("cmdreturn"));
    QCOMPARE(home.messageTexts(), QStringList{"Select the issued book to return"});
    QCOMPARE(openLoans(2), 1);
}

void TestFrmIssueBook::issueOnScan_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("issue on scan") << true;
    QTest::newRow("the Issue button, as before") << false;
}

// A scanner types the number and Enter: with "Issue on scan" the book goes
// out as the Issue button would send it, with its checks and its message.
void TestFrmIssueBook::issueOnScan()
{
    QFETCH(bool, on);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    // Off by default, with its notice hidden.
    QVERIFY(!d.get<QCheckBox>("chkIssueOnScan")->isChecked());
    QVERIFY(!d.get<QLabel>("lblIssueOnScan")->isVisible());
    // Sized as the main window's child is, with room to spare.
    d.w.setFixedSize(d.w.size() + QSize(0, 100));
    // Posted layout requests are flushed so positions are read after layout has run.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint buttonsBefore = d.button("cmdIssueBook")->mapTo(&d.w, QPoint(0, 0));
    if (on)
        QVERIFY(SetTicked(d.get<QCheckBox>("chkIssueOnScan"), true));
    // Said while it is on, and nothing moves for it.
    QCOMPARE(d.get<QLabel>("lblIssueOnScan")->isVisible(), on);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(d.button("cmdIssueBook")->mapTo(&d.w, QPoint(0, 0)), buttonsBefore);
    d.enter("TxtMemberId", "101");
    d.enter("TxtAccession", "12");
    if (on) {
        // QTRY_COMPARE spins the event loop until the status is O or the timeout passes, so the
        // issue may complete after the key press returns.
        QTRY_COMPARE(status(12), QStringLiteral("O"));
        QCOMPARE(home.statusLines, QStringList{"ISSUE DONE"});
        // The status line had its room from the start: nothing moved.
        QVERIFY(d.label("LblStatus").startsWith(QStringLiteral("ISSUE DONE")));
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(d.button("cmdIssueBook")->mapTo(&d.w, QPoint(0, 0)), buttonsBefore);
        QCOMPARE(cardsFree("101"), 1);
        QCOMPARE(openLoans(12), 1);
    } else {
        // With the option off, processing pending events must still leave copy 12 unissued,
        // waiting for the button.
        QCoreApplication::processEvents();
        QCOMPARE(status(12), QStringLiteral("I"));
        QVERIFY(d.button("cmdIssueBook")->isEnabled());
    }
    // A lost copy scanned is refused, issued or not.
    home.clearMessages();
    // A lost copy is refused whether or not issue on scan is on, with Book Lost in the status
    // line.
    d.enter("TxtAccession", "3");
    // ...the box that refused it shows so, for a moment.
    auto *box = d.w.findChild<QLineEdit *>(QStringLiteral("TxtAccession"));
    // The refused property and the Base colour mark the box; the QTRY_VERIFY below waits for both
    // to clear without any further input.
    QVERIFY(box->property("refused").toBool());
    QCOMPARE(box->palette().color(QPalette::Base), QColor(0xff, 0xc8, 0xc8));
    QCoreApplication::processEvents();
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"Book Lost"});
    QCOMPARE(status(3), QStringLiteral("L"));
    QTRY_VERIFY(!box->property("refused").toBool());
    QVERIFY(box->palette().color(QPalette::Base) != QColor(0xff, 0xc8, 0xc8));
    // The next desk opened, by this user or the next, starts with it off.
    Desk again;
    QVERIFY(again.open());
    QVERIFY(!again.get<QCheckBox>("chkIssueOnScan")->isChecked());
    again.enter("TxtMemberId", "101");
    again.enter("TxtAccession", "1");
    QCOMPARE(status(1), QStringLiteral("I"));
}

// With nobody at the desk, a book that is out is scanned: its number is no
// member, so its borrower is looked up and its return offered.
void TestFrmIssueBook::scanWithNobodyAtTheDeskOffersTheReturn()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    // The scanner types into the member id box, where the cursor waits.
    d.enter("TxtMemberId", "4");
    // Copy 4 is no member id but is out to 102, so the return is offered. The counts show it was
    // taken: no open loan of 4, 102's free cards going from 0 to 1, and 102 in the id box.
    QTRY_COMPARE(status(4), QStringLiteral("I"));
    QCOMPARE(home.messageTexts(), QStringList{"Return 4 \u2014 not late, no fee?"});
    QCOMPARE(d.edit("TxtMemberId")->text(), QStringLiteral("102"));
    QCOMPARE(openLoans(4), 0);
    QCOMPARE(cardsFree("102"), 1);
}

void TestFrmIssueBook::returnByScanningTheBook_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("returned") << true;
    QTest::newRow("kept") << false;
}

// A member with no free card hands a late book back: scanning it offers the
// return with its fee, and the loan row shows red before.
void TestFrmIssueBook::returnByScanningTheBook()
{
    QFETCH(bool, yes);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", 2, 0}));
    QVERIFY(addBook({1, "GODAN", true, "O"}) && addBook({2, "GABAN", true, "O"}));
    QVERIFY(addLoan(1, "101", kToday.addDays(-10), kToday.addDays(-3)));
    QVERIFY(addLoan(2, "101", kToday.addDays(-2), kToday.addDays(5)));
    // Every yes/no question gets the row's answer; any other box gets Ok.
    home.answer = [yes](const MessageRecord &m) {
        return m.buttons == MsgButtons::YesNo ? (yes ? MsgAnswer::Yes : MsgAnswer::No) : MsgAnswer::Ok;
    };
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    // Model row 0 is the first loan, three days late, so it is red; the second, due in five days,
    // is not.
    QVERIFY(isRed(d.grid()->model(), 0, 1));
    QVERIFY(!isRed(d.grid()->model(), 1, 1));
    QVERIFY(d.edit("TxtAccession")->isEnabled());
    // Sized as the main window's child is, with room to spare: what appears
    // must fit in.
    d.w.setFixedSize(d.w.size() + QSize(0, 100));
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint boxBefore = d.edit("TxtAccession")->mapTo(&d.w, QPoint(0, 0));
    d.enter("TxtAccession", "1");
    // Due three days ago at one rupee a day, so Rs 3.
    QCOMPARE(home.messageTexts().value(0), QStringLiteral("Return 1 \u2014 3 days late, fee Rs 3?"));
    QCOMPARE(home.messages.first().buttons, MsgButtons::YesNo);
    if (yes) {
        QTRY_COMPARE(openLoans(1), 0);
        QCOMPARE(value("select latefee from bookissue where accessionno = 1").toInt(), 3);
        QCOMPARE(status(1), QStringLiteral("I"));
        // Returning frees a card, so 0 becomes 1.
        QCOMPARE(cardsFree("101"), 1);
        // One question, then the receipt in the status line: no box after.
        QCOMPARE(home.messages.size(), 1);
        QCOMPARE(home.statusLines, QStringList{"Return Done, fee Rs 3, receipt 1"});
        // Ready for the next scan, where it was: the receipt's button took
        // the room kept beside the status line.
        QVERIFY(d.edit("TxtAccession")->text().isEmpty());
        QVERIFY(d.edit("TxtAccession")->hasFocus());
        QVERIFY(d.button("cmdReceipt")->isVisible());
        QCOMPARE(d.button("cmdReceipt")->text(), QStringLiteral("Print Receipt 1..."));
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The accession box is still where it was before the receipt button appeared.
        QCOMPARE(d.edit("TxtAccession")->mapTo(&d.w, QPoint(0, 0)), boxBefore);
    } else {
        // The loan stays open and only the single question was shown.
        QCoreApplication::processEvents();
        QCOMPARE(openLoans(1), 1);
        QCOMPARE(status(1), QStringLiteral("O"));
        QCOMPARE(home.messages.size(), 1);
    }
    QCOMPARE(openLoans(2), 1);
}

void TestFrmIssueBook::returnNeedsASelectedLoan()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "102");
    ClickButton(d.button("cmdreturn"));
    QCOMPARE(home.messageTexts(), QStringList{"Select the issued book to return"});
    // An empty row is no book either.
    d.clickGridRow(5);
    QVERIFY(!d.button("cmdreturn")->isEnabled());
    QCOMPARE(openLoans(4), 1);
    QCOMPARE(cardsFree("102"), 0);
}

void TestFrmIssueBook::returnOfABookReturnedAtAnotherDesk()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "102");
    d.clickGridRow(1);
    QVERIFY(Db::open("other-desk", Db::filePath()));
    // The other connection closes 102's loan of copy 4 and frees its card, as another desk's
    // return would.
    QVERIFY(Db::exec("update bookissue set returndt = ?, latefee = 0 where accessionno = 4", {kToday.toString(Qt::ISODate)},
                     "other-desk").ok);
    QVERIFY(Db::exec("update libmember set cardsavailable = 1 where memberid = '102'", {}, "other-desk").ok);
    QVERIFY(Db::exec("update book set statusid = 'I' where accessionno = 4", {}, "other-desk").ok);
    Db::close("other-desk");
    // The window finds the loan already closed: it reports in the status line, frees no second
    // card (1, not 2) and refreshes the panel.
    ClickButton(d.button("cmdreturn"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"Book 4 has already been returned"});
    QCOMPARE(cardsFree("102"), 1);
    QCOMPARE(status(4), QStringLiteral("I"));
    QCOMPARE(d.label("lblFree"), QStringLiteral("1"));
    QCOMPARE(d.grid()->textMatrix(1, 1), QString());
}

void TestFrmIssueBook::accessionTypedOverTheBookShown_data()
{
    QTest::addColumn<bool>("byAccessKey");
    QTest::newRow("access key") << true;
    QTest::newRow("mouse") << false;
}

void TestFrmIssueBook::accessionTypedOverTheBookShown()
{
    QFETCH(bool, byAccessKey);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    d.enter("TxtAccession", "1");
    QCOMPARE(d.edit("txtTitle")->text(), QStringLiteral("GODAN"));
    // Another copy's number typed over it, without Enter: GODAN is no longer
    // the book at the desk, and the copy typed has not been looked up.
    QVERIFY(TypeInto(d.edit("TxtAccession"), QStringLiteral("12")));
    if (byAccessKey)
        PressAccessKey(&d.w, 'I');
    else
        QTest::mouseClick(d.button("cmdIssueBook"), Qt::LeftButton);
    QCOMPARE(loans(), 1);
    QCOMPARE(status(1), QStringLiteral("I"));
    QCOMPARE(status(12), QStringLiteral("I"));
    QCOMPARE(cardsFree("101"), 2);
    QVERIFY(d.edit("txtTitle")->text().isEmpty());
    // Looked up, the copy typed is the one shown and the one issued.
    d.enter("TxtAccession", QStringLiteral("12"));
    QCOMPARE(d.edit("txtTitle")->text(), QStringLiteral("KARMABHUMI"));
    home.clearMessages();
    PressAccessKey(&d.w, 'I');
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"ISSUE DONE"});
    QCOMPARE(openLoans(12), 1);
    QCOMPARE(status(1), QStringLiteral("I"));
    QCOMPARE(cardsFree("101"), 1);
}

void TestFrmIssueBook::memberIdTypedOverTheMemberShown()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    // 102 has copies 4 and 6 out, 101 has copy 5.
    QVERIFY(addBook({5, "GABAN", true, "O"}) && addLoan(5, "101", kToday.addDays(-1), kToday.addDays(6)));
    QVERIFY(addBook({6, "SEVASADAN", true, "O"}) && addLoan(6, "102", kToday.addDays(-1), kToday.addDays(6)));
    // 101 holds copy 5 with one card free, and 102's issued count becomes two for copies 4 and 6.
    QVERIFY(exec("update libmember set cardsavailable = 1 where memberid = '101'"));
    QVERIFY(exec("update libmember set cardsissued = 2 where memberid = '102'"));
    Desk d;
    QVERIFY(d.open());
    // While a member is at the desk the id box is closed to typing.
    d.enter("TxtMemberId", "102");
    QVERIFY(!d.edit("TxtMemberId")->isEnabled());
    d.clickGridRow(1);
    // Alt+R returns the picked loan, copy 4.
    PressAccessKey(&d.w, 'R');
    QCOMPARE(openLoans(4), 0);
    // After a return the member stays at the desk with the other loan
    // listed, the id box still closed and the cursor where the next book is
    // scanned.
    QVERIFY(!d.edit("TxtMemberId")->isEnabled());
    QVERIFY(d.edit("TxtAccession")->hasFocus());
    QCOMPARE(d.grid()->textMatrix(1, 1), QStringLiteral("6"));
    d.clickGridRow(1);
    QVERIFY(d.button("cmdreturn")->isEnabled());
    // Cancel sends the member away; nothing of theirs is returned after.
    PressAccessKey(&d.w, 'C');
    // Alt+C cancels: the id box opens, Return turns off, and copy 6 stays out although it was
    // picked before.
    QVERIFY(d.edit("TxtMemberId")->isEnabled());
    QVERIFY(!d.button("cmdreturn")->isEnabled());
    QCOMPARE(openLoans(6), 1);
    QCOMPARE(openLoans(5), 1);
    // 102 got one card back, from copy 4 only, and 101 is untouched.
    QCOMPARE(cardsFree("102"), 1);
    QCOMPARE(cardsFree("101"), 1);
    // Looked up, 101's own loan is listed and is the one returned.
    d.enter("TxtMemberId", QStringLiteral("101"));
    QCOMPARE(d.edit("TxtMemberName")->text(), QStringLiteral("ARORA"));
    QCOMPARE(d.grid()->textMatrix(1, 1), QStringLiteral("5"));
    d.clickGridRow(1);
    PressAccessKey(&d.w, 'R');
    QCOMPARE(openLoans(5), 0);
    QCOMPARE(openLoans(6), 1);
    QCOMPARE(cardsFree("101"), 2);
    QCOMPARE(cardsFree("102"), 1);
}

void TestFrmIssueBook::returnTellsWhoBookedTheBook()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    QVERIFY(addMember({"103", "CHOPRA"}));
    // Two bookings match the copy returned and one does not, as the return dates checked below
    // show: bookings 1 and 3 are marked, booking 2 is left open.
    QVERIFY(addBooking(1, "103", "NIRMALA"));
    QVERIFY(addBooking(2, "101", "GODAN"));
    QVERIFY(addBooking(3, "101", "", "PREMCHAND"));
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "102");
    d.clickGridRow(1);
    // The return of copy 4 names the members of the matching bookings in the status line.
    ClickButton(d.button("cmdreturn"));
    // Told in the status line, not in a box the next scan would close.
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines,
             QStringList{"Return Done \u2014 keep it aside: booked in advance by member id 103, 101"});
    QVERIFY(!value("select returndate from advancedbooking where bookingid = 1").isNull());
    QVERIFY(value("select returndate from advancedbooking where bookingid = 2").isNull());
    QVERIFY(!value("select returndate from advancedbooking where bookingid = 3").isNull());
}

void TestFrmIssueBook::memberHistory()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}));
    QVERIFY(addBook({1, "GODAN"}) && addBook({2, "GABAN", true, "O"}) && addBook({3, "NIRMALA"}));
    QVERIFY(addLoan(1, "101", QDate(2024, 1, 2), QDate(2024, 1, 9), QDate(2024, 1, 12), 3));
    QVERIFY(addLoan(2, "101", QDate(2024, 2, 2), QDate(2024, 2, 9)));
    QVERIFY(addLoan(3, "101", QDate(2024, 3, 2), QDate(2024, 3, 9), QDate(2024, 3, 5), 0));
    Desk d;
    QVERIFY(d.open());
    // Switching to tab 1 puts the cursor in its member id box.
    d.get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    QVERIFY(d.edit("txtmemid")->hasFocus());
    d.enter("txtmemid", "101");
    QAbstractItemModel *m = d.list("lvwissue");
    QAbstractItemModelTester tester(m);
    // All three loans are listed, returned or not, in issue-date order.
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Return Date"));
    QCOMPARE(cell(m, 0, 0), QStringLiteral("1"));
    QCOMPARE(cell(m, 0, 1), QStringLiteral("02/01/2024"));
    QCOMPARE(cell(m, 0, 2), QStringLiteral("09/01/2024"));
    QCOMPARE(cell(m, 0, 3), QStringLiteral("12/01/2024"));
    QCOMPARE(cell(m, 0, 4), QStringLiteral("3"));
    QCOMPARE(cell(m, 1, 3), QString());
    for (int col = 0; col < 5; ++col) {
        QVERIFY(!isRed(m, 0, col));
        // Only the open loan, row 1, is red, across all five columns.
        QVERIFY(isRed(m, 1, col));
        QVERIFY(!isRed(m, 2, col));
    }
    d.enter("txtmemid", "999");
    // On this tab an unknown member is told in a message box, and the list is emptied.
    QCOMPARE(home.messageTexts(), QStringList{" NO MEMBER EXISTS "});
    QCOMPARE(m->rowCount(), 0);
}

void TestFrmIssueBook::bookHistory_data()
{
    QTest::addColumn<QString>("accession");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    // Copy 1 was lent to 101 and then to 102, whose loan is still open.
    QTest::newRow("lent twice") << "1" << "" << 2;
    QTest::newRow("never lent") << "2" << "The book has not been issued till now " << 0;
    QTest::newRow("no such copy") << "77" << "Accession Number does not exist" << 0;
    QTest::newRow("not a number") << "A1" << "Accession Number does not exist" << 0;
}

void TestFrmIssueBook::bookHistory()
{
    QFETCH(QString, accession);
    QFETCH(QString, message);
    QFETCH(int, rows);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}) && addMember({"102", "BAJAJ"}));
    QVERIFY(addBook({1, "GODAN", true, "O"}) && addBook({2, "GABAN"}));
    QVERIFY(addLoan(1, "101", QDate(2024, 1, 2), QDate(2024, 1, 9), QDate(2024, 1, 12), 3));
    QVERIFY(addLoan(1, "102", QDate(2024, 2, 2), QDate(2024, 2, 9)));
    Desk d;
    QVERIFY(d.open());
    d.get<QTabWidget>("SSTab1")->setCurrentIndex(2);
    d.enter("txtaccno", accession);
    QCOMPARE(home.messageTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    QAbstractItemModel *m = d.list("lvwbooklog");
    QCOMPARE(m->rowCount(), rows);
    if (rows) {
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("MemberId"));
        QCOMPARE(cell(m, 0, 0), QStringLiteral("101"));
        QCOMPARE(cell(m, 0, 4), QStringLiteral("3"));
        QVERIFY(!isRed(m, 0, 0));
        QCOMPARE(cell(m, 1, 0), QStringLiteral("102"));
        // The open loan's row shows red; column 2 is the one checked.
        QVERIFY(isRed(m, 1, 2));
    }
}

void TestFrmIssueBook::historyListsEmptyOnEveryKey()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    d.enter("txtmemid", "102");
    QCOMPARE(d.list("lvwissue")->rowCount(), 1);
    // Any key in the key box, even End, which changes no text, empties the list until Enter looks
    // it up again.
    QTest::keyClick(d.edit("txtmemid"), Qt::Key_End);
    QCOMPARE(d.list("lvwissue")->rowCount(), 0);
    QTest::keyClick(d.edit("txtmemid"), Qt::Key_Return);
    QCOMPARE(d.list("lvwissue")->rowCount(), 1);
    d.edit("txtmemid")->clear();
    QCOMPARE(d.list("lvwissue")->rowCount(), 0);

    d.get<QTabWidget>("SSTab1")->setCurrentIndex(2);
    d.enter("txtaccno", "4");
    QCOMPARE(d.list("lvwbooklog")->rowCount(), 1);
    // Tab 2 behaves the same: typing a digit empties the book log.
    QTest::keyClick(d.edit("txtaccno"), Qt::Key_5);
    QCOMPARE(d.list("lvwbooklog")->rowCount(), 0);
    QVERIFY(home.messages.isEmpty());
}

void TestFrmIssueBook::historiesOpenTheDetailWindows()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    // The name FrmBookDtl is registered to create a BookDetailStandIn, so the click below can be
    // checked through shown.
    registerChildWindow("FrmBookDtl", [] { return new BookDetailStandIn; });
    MDIMain main;
    main.show();
    auto *w = qobject_cast<FrmIssueBook *>(main.showChild("FrmIssueBook"));
    QVERIFY(w);
    w->findChild<QTabWidget *>("SSTab1")->setCurrentIndex(1);
    auto *memid = w->findChild<QLineEdit *>("txtmemid");
    memid->setText("102");
    QTest::keyClick(memid, Qt::Key_Return);
    auto *issues = w->findChild<QTreeView *>("lvwissue");
    // Clicking a loan's cell in column 2 shows that copy, 4, in the book detail window.
    QTest::mouseClick(issues->viewport(), Qt::LeftButton, {}, issues->visualRect(issues->model()->index(0, 2)).center());
    QCOMPARE(BookDetailStandIn::shown, QList<qlonglong>{4});
    QVERIFY(main.childWindow("FrmBookDtl"));

    w->findChild<QTabWidget *>("SSTab1")->setCurrentIndex(2);
    auto *accno = w->findChild<QLineEdit *>("txtaccno");
    accno->setText("4");
    QTest::keyClick(accno, Qt::Key_Return);
    auto *log = w->findChild<QTreeView *>("lvwbooklog");
    // Clicking column 1 of the book log opens the member detail window on the borrower, 102.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, log->visualRect(log->model()->index(0, 1)).center());
    auto *detail = qobject_cast<FrmMemDtl *>(main.childWindow("FrmMemDtl"));
    QVERIFY(detail);
    QCOMPARE(detail->findChild<QLabel *>("LblMemId")->text(), QStringLiteral("102"));
    QCOMPARE(detail->findChild<QLabel *>("LblName")->text(), QStringLiteral("BAJAJ"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmIssueBook::openedFromMenuSideBarAndOtherWindows()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    MDIMain main;
    main.show();
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QAction *item = main.menuAction("mnutransaction");
    QVERIFY(item->isEnabled());
    // The transaction menu item opens the window as a child of the main window.
    item->trigger();
    QVERIFY(qobject_cast<FrmIssueBook *>(main.childWindow("FrmIssueBook")));
    ClickButton(main.childWindow("FrmIssueBook")->findChild<QPushButton *>("CmdExit"));
    // QTRY waits for the closing to finish before the side bar opens the window again.
    QTRY_VERIFY(!main.childWindow("FrmIssueBook"));
    emit main.sideBar()->itemChosen("FrmIssueBook");
    QVERIFY(main.childWindow("FrmIssueBook"));

    // The member detail window hands its member over, looked up.
    auto *detail = qobject_cast<FrmMemDtl *>(main.showChild("FrmMemDtl"));
    QVERIFY(detail);
    // The member detail window is given member 101 by name through the meta-object, then its issue
    // button hands that member to this window.
    QVERIFY(QMetaObject::invokeMethod(detail, "showMember", Q_ARG(QString, "101")));
    ClickButton(detail->findChild<QPushButton *>("CmdIssue"));
    auto *issue = qobject_cast<FrmIssueBook *>(main.childWindow("FrmIssueBook"));
    QVERIFY(issue);
    // The issue window already open is reused, with 101 loaded and the cursor moving to the
    // accession box.
    QCOMPARE(issue->loadedMember(), QStringLiteral("101"));
    QCOMPARE(issue->findChild<QLabel *>("lblFree")->text(), QStringLiteral("2"));
    QTRY_VERIFY(issue->findChild<QLineEdit *>("TxtAccession")->hasFocus());

    // So does the member window.
    auto *member = qobject_cast<FrmMember *>(main.showChild("FrmMember"));
    QVERIFY(member);
    // The member window hands over 102 the same way, replacing 101 in the same issue window.
    member->openOnMember("102");
    QPushButton *issueButton = member->findChild<QPushButton *>("CmdIssueBook");
    QVERIFY(issueButton->isEnabled());
    ClickButton(issueButton);
    QCOMPARE(issue->loadedMember(), QStringLiteral("102"));
    QCOMPARE(issue->findChild<QLabel *>("lblFree")->text(), QStringLiteral("0"));
    QCOMPARE(issue->findChild<FlexGrid *>("MSFMember")->textMatrix(1, 1), QStringLiteral("4"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmIssueBook::memberHandedOverWhileAnotherIsLoaded()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    QLineEdit *box = d.edit("TxtMemberId");
    QVERIFY(!box->isEnabled());
    // As another window does it: text, then Return, into the disabled box.
    box->setText("102");
    // The box is disabled while 101 is loaded; the key event is sent straight to it, and the
    // hand-over is expected to load 102.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(box, &enter);
    QCOMPARE(d.w.loadedMember(), QStringLiteral("102"));
    QCOMPARE(d.edit("TxtMemberName")->text(), QStringLiteral("BAJAJ"));
    // An id that does not exist leaves the member at the desk.
    box->setText("999");
    QCoreApplication::sendEvent(box, &enter);
    QCOMPARE(home.statusLines, QStringList{" NO MEMBER EXISTS "});
    QCOMPARE(d.w.loadedMember(), QStringLiteral("102"));
    QCOMPARE(box->text(), QStringLiteral("102"));
}

void TestFrmIssueBook::bookHandedOverBeforeTheMember()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    Desk d;
    QVERIFY(d.open());
    QLineEdit *acc = d.edit("TxtAccession");
    // The accession is handed over first: the book is looked up and shown, but with no member
    // issuing stays off and the cursor goes to the member id.
    acc->setText("12");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(acc, &enter);
    QCOMPARE(d.edit("txtTitle")->text(), QStringLiteral("KARMABHUMI"));
    // No member yet: nothing to issue to.
    QVERIFY(!d.button("cmdIssueBook")->isEnabled());
    QVERIFY(d.edit("TxtMemberId")->hasFocus());
    d.enter("TxtMemberId", "101");
    QVERIFY(d.button("cmdIssueBook")->isEnabled());
    ClickButton(d.button("cmdIssueBook"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"ISSUE DONE"});
    QCOMPARE(status(12), QStringLiteral("O"));
    QCOMPARE(value("select memberid from bookissue where accessionno = 12").toString(), QStringLiteral("101"));
}

void TestFrmIssueBook::memberLabelOpensMemberWindow()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(standardDesk());
    MDIMain main;
    main.show();
    auto *w = qobject_cast<FrmIssueBook *>(main.showChild("FrmIssueBook"));
    QVERIFY(w);
    auto *label = w->findChild<QLabel *>("Label4");
    // With no id typed, clicking the label opens no member window.
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(!main.childWindow("FrmMember"));
    w->findChild<QLineEdit *>("TxtMemberId")->setText("102");
    // With an id in the box, the same click opens the member window on that member.
    QTest::mouseClick(label, Qt::LeftButton);
    QWidget *member = main.childWindow("FrmMember");
    QVERIFY(member);
    QCOMPARE(member->findChild<QLineEdit *>("txtMemid")->text(), QStringLiteral("102"));
    QCOMPARE(member->findChild<QLineEdit *>("txtname")->text(), QStringLiteral("BAJAJ"));
}

namespace {

// The scripts' library: member 101 holds 1002 (due in two days) and 1003
// (three days late) with one card free; 102 holds 1004 (a day late) and 205
// with none free; 205 is also a member id, with two cards free. 12 and 13
// are in the library, 3 is lost.
bool scriptDesk()
{
    return addMember({"101", "ARORA", 3, 1}) && addMember({"102", "BAJAJ", 2, 0}) && addMember({"205", "CHOPRA", 2, 2})
           && addBook({1002, "GODAN", true, "O"}) && addBook({1003, "GABAN", true, "O"})
           && addBook({1004, "NIRMALA", true, "O"}) && addBook({205, "SEVASADAN", true, "O"})
           && addBook({12, "KARMABHUMI"}) && addBook({13, "RANGBHOOMI"}) && addBook({3, "PRATIGYA", true, "L"})
           && exec(QStringLiteral("insert into booklost (accessionno, lostdate) values (3, ?)"), {kToday.addDays(-30)})
           && addLoan(1002, "101", kToday.addDays(-5), kToday.addDays(2))
           && addLoan(1003, "101", kToday.addDays(-10), kToday.addDays(-3))
           && addLoan(1004, "102", kToday.addDays(-8), kToday.addDays(-1))
           && addLoan(205, "102", kToday.addDays(-2), kToday.addDays(5));
}

// The open loans as "accession:member issued-due", in accession order.
QStringList openLoanRows()
{
    QStringList out;
    // Only loans with no return date, in numeric accession order, so 12 and 13 come before 205 and
    // 1002.
    const Recordset rs = Db::query(QStringLiteral("select accessionno, memberid, issuedt, duedt from bookissue"
                                                  " where returndt is null order by accessionno"));
    for (int r = 0; r < rs.recordCount(); ++r)
        out << QStringLiteral("%1:%2 %3-%4")
                   .arg(rs.valueAt(r, 0).toLongLong())
                   .arg(rs.valueAt(r, 1).toString(), rs.valueAt(r, 2).toDate().toString(QStringLiteral("dd/MM")),
                        rs.valueAt(r, 3).toDate().toString(QStringLiteral("dd/MM")));
    return out;
}

} // namespace

void TestFrmIssueBook::scanScripts_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("loans");     // open loans afterwards
    QTest::addColumn<QStringList>("questions"); // asked, in order
    QTest::addColumn<QString>("status");        // the last status line
    QTest::addColumn<QString>("atDesk");        // the member loaded afterwards

    // dmy(...).left(5) keeps the dd/MM part, matching openLoanRows; d and w are today and seven
    // days on, the dates of a loan issued today.
    const QString d = dmy(kToday).left(5);
    const QString w = dmy(kToday.addDays(7)).left(5);
    const QString l1002 = "1002:101 " + dmy(kToday.addDays(-5)).left(5) + "-" + dmy(kToday.addDays(2)).left(5);
    const QString l1003 = "1003:101 " + dmy(kToday.addDays(-10)).left(5) + "-" + dmy(kToday.addDays(-3)).left(5);
    const QString l1004 = "1004:102 " + dmy(kToday.addDays(-8)).left(5) + "-" + dmy(kToday.addDays(-1)).left(5);
    const QString l205 = "205:102 " + dmy(kToday.addDays(-2)).left(5) + "-" + dmy(kToday.addDays(5)).left(5);
    const QString q1002 = "Return 1002 \u2014 not late, no fee?";
    // 1003 is three days late at one rupee a day, hence Rs 3; 1002 is due in two days, so it has
    // no fee.
    const QString q1003 = "Return 1003 \u2014 3 days late, fee Rs 3?";

    // MBR- codes are member cards; the last return carried a fee, so the last status names Rs 3
    // and receipt 1.
    QTest::newRow("a member's two books back, one scan each")
        << QStringList{"scan MBR-101", "scan 1002", "yes", "scan 1003", "yes"} << QStringList{l205, l1004}
        << QStringList{q1002, q1003} << "Return Done, fee Rs 3, receipt 1" << "101";
    // A bare member number also loads the member; with 1002 returned last, the last status has no
    // fee.
    QTest::newRow("an old card, then the books")
        << QStringList{"scan 101", "scan 1003", "yes", "scan 1002", "yes"} << QStringList{l205, l1004}
        << QStringList{q1003, q1002} << "Return Done" << "101";
    // Each book scanned with no member loaded offers its return and loads its borrower, so 101 is
    // at the desk afterwards.
    QTest::newRow("books scanned with nobody at the desk")
        << QStringList{"scan 1003", "yes", "scan 1002", "yes"} << QStringList{l205, l1004} << QStringList{q1003, q1002}
        << "Return Done" << "101";
    QTest::newRow("a return declined changes nothing")
        << QStringList{"scan 101", "scan 1003", "no", "scan 1002", "yes"} << QStringList{l205, l1003, l1004}
        << QStringList{q1003, q1002} << "Return Done" << "101";
    // 205 is both a copy on loan to 102 and a member; scanned, it is taken as the book and its
    // borrower 102 is loaded.
    QTest::newRow("a number that is a book out and a member, scanned: the book")
        << QStringList{"scan 205", "yes"} << QStringList{l1002, l1003, l1004} << QStringList{"Return 205 \u2014 not late, no fee?"}
        << "Return Done" << "102";
    // Typed by hand, the same number is taken as the member id and nothing is asked.
    QTest::newRow("the same number typed by hand: the member")
        << QStringList{"type 205"} << QStringList{l205, l1002, l1003, l1004} << QStringList{} << "" << "205";
    // Declining the return of copy 205 loads member 205 instead.
    QTest::newRow("an old card whose number is a book out: No brings the member")
        << QStringList{"scan 205", "no"} << QStringList{l205, l1002, l1003, l1004}
        << QStringList{"Return 205 \u2014 not late, no fee?"} << "" << "205";
    QTest::newRow("no card free: said, not silent")
        << QStringList{"scan MBR-102", "scan 12"} << QStringList{l205, l1002, l1003, l1004} << QStringList{}
        << "cards not available" << "102";
    // 102 has no free card until the two returns free two; the issue on scan then lends 12 from
    // today to seven days on.
    QTest::newRow("no card free, books back by scan")
        << QStringList{"scan MBR-102", "scan 1004", "yes", "scan 205", "yes", "issue-on-scan", "scan 12"}
        << QStringList{"12:102 " + d + "-" + w, l1002, l1003} << QStringList{"Return 1004 \u2014 1 day late, fee Rs 1?", "Return 205 \u2014 not late, no fee?"}
        << "ISSUE DONE" << "102";
    // The book returned belongs to 102 while 101 is loaded: question and status name the borrower,
    // and 101 stays at the desk.
    QTest::newRow("another member's book scanned at the desk")
        << QStringList{"scan MBR-101", "scan 1004", "yes"} << QStringList{l205, l1002, l1003}
        << QStringList{"Return 1004 (member 102) \u2014 1 day late, fee Rs 1?"}
        << "Return Done (1004 from member 102), fee Rs 1, receipt 1" << "101";
    QTest::newRow("issue on scan") << QStringList{"issue-on-scan", "scan MBR-205", "scan 12", "scan 13"}
                                   << QStringList{"12:205 " + d + "-" + w, "13:205 " + d + "-" + w, l205, l1002, l1003, l1004}
                                   << QStringList{} << "ISSUE DONE" << "205";
    // Without issue on scan, scanning 13 replaces the lookup of 12, and the Issue press then lends
    // only 13.
    QTest::newRow("issue on scan off: the Issue button lends")
        << QStringList{"scan MBR-205", "scan 12", "scan 13", "issue"}
        << QStringList{"13:205 " + d + "-" + w, l205, l1002, l1003, l1004} << QStringList{} << "ISSUE DONE" << "205";
    // 4711 is neither a member nor a copy, so the status says no member; the next card loads 205
    // as usual.
    QTest::newRow("an unknown number, then a member")
        << QStringList{"scan 4711", "scan MBR-205"} << QStringList{l205, l1002, l1003, l1004} << QStringList{}
        << " NO MEMBER EXISTS " << "205";
    // The lost copy 3 is refused, and the scan after it is still handled as a return.
    QTest::newRow("a refused scan does not swallow the next")
        << QStringList{"scan MBR-101", "scan 3", "scan 1002", "yes"} << QStringList{l205, l1003, l1004}
        << QStringList{q1002} << "Return Done" << "101";
    QTest::newRow("another member's card over the one at the desk")
        << QStringList{"scan MBR-101", "scan MBR-205", "scan 12", "issue"}
        << QStringList{"12:205 " + d + "-" + w, l205, l1002, l1003, l1004} << QStringList{} << "ISSUE DONE" << "205";
    // The typed issue date is kept for 205's loan, due seven days after it, while the next
    // member's loan starts today again.
    QTest::newRow("a back-dated loan, then the next member from today")
        << QStringList{"issue-on-scan", "scan MBR-205", "issue-date 01/03/2026", "scan 12", "scan MBR-101", "scan 13"}
        << QStringList{"12:205 01/03-08/03", "13:101 " + d + "-" + w, l205, l1002, l1003, l1004} << QStringList{}
        << "ISSUE DONE" << "101";
    // Cancel between members also brings the issue date back to today for 101's loan.
    QTest::newRow("a back-dated loan, Cancel, the next member")
        << QStringList{"scan MBR-205", "issue-date 01/03/2026", "scan 12", "issue", "cancel", "scan MBR-101", "scan 13",
                       "issue"}
        << QStringList{"12:205 01/03-08/03", "13:101 " + d + "-" + w, l205, l1002, l1003, l1004} << QStringList{}
        << "ISSUE DONE" << "101";
}

// An operator's keys and a scanner's codes one after another, answers given
// as the questions come; the rows after each step keep the library's rules,
// and no box waits for OK on the way.
void TestFrmIssueBook::scanScripts()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, loans);
    QFETCH(QStringList, questions);
    QFETCH(QString, status);
    QFETCH(QString, atDesk);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(scriptDesk());
    QStringList answers;
    QStringList asked;
    // Boxes without yes/no get Ok and are not recorded; each yes/no question is recorded in asked
    // and takes the next queued answer, or No when none is queued.
    home.answer = [&](const MessageRecord &m) {
        if (m.buttons != MsgButtons::YesNo)
            return MsgAnswer::Ok;
        asked << m.text;
        return !answers.isEmpty() && answers.takeFirst() == QLatin1String("yes") ? MsgAnswer::Yes : MsgAnswer::No;
    };
    Desk desk;
    QVERIFY(desk.open());
    QVERIFY(desk.edit("TxtMemberId")->hasFocus());
    for (int i = 0; i < script.size(); ++i) {
        const QString step = script.at(i);
        // Answers are not steps of their own; they were queued by the step before them.
        if (step == QLatin1String("yes") || step == QLatin1String("no"))
            continue;
        // The answers to this step's questions, given as they are asked.
        for (int j = i + 1; j < script.size() && (script.at(j) == QLatin1String("yes") || script.at(j) == QLatin1String("no")); ++j)
            answers << script.at(j);
        // arg is everything after the first space, for example "MBR-101" for "scan MBR-101"; a
        // step without a space gives an empty arg.
        const QString arg = step.section(QLatin1Char(' '), 1);
        if (step.startsWith(QLatin1String("scan ")))
            Scan(arg);
        else if (step.startsWith(QLatin1String("type ")))
            TypeByHand(arg);
        else if (step == QLatin1String("issue-on-scan"))
            QVERIFY(SetTicked(desk.get<QCheckBox>("chkIssueOnScan"), true));
        else if (step == QLatin1String("issue"))
            QVERIFY(PressButton(desk.button("cmdIssueBook"), Press::AccessKey));
        else if (step == QLatin1String("cancel"))
            QVERIFY(PressButton(desk.button("CmdExit"), Press::AccessKey));
        else if (step.startsWith(QLatin1String("issue-date "))) {
            QVERIFY(TypeDate(desk.get<QDateEdit>("DTPIssue"), arg));
            // Back to the box the scanner types into.
            QVERIFY(FocusField(desk.edit("TxtAccession")));
        } else
            QFAIL(qPrintable("unknown step " + step));
        // An answer left in the queue means the step asked fewer questions than the script
        // expects.
        QVERIFY2(answers.isEmpty(), qPrintable(step + ": a question was not asked"));
        // The library rules are checked after every step, so a rule broken in the middle of a
        // script fails at that step, not only at the end.
        const QStringList broken = BrokenLibraryRules();
        QVERIFY2(broken.isEmpty(), qPrintable(step + ": " + broken.join(QLatin1String("; "))));
    }
    QCOMPARE(openLoanRows(), loans);
    QCOMPARE(asked, questions);
    // value() at index -1 gives an empty string, so a script that wrote no status line compares
    // equal to an empty expected status.
    QCOMPARE(home.statusLines.value(home.statusLines.size() - 1), status);
    QCOMPARE(desk.w.loadedMember(), atDesk);
    // Every outcome was told in the status line; no box waited for OK.
    QCOMPARE(home.messageTexts(), asked);
    // The status line says it too, where the operator looks.
    if (!status.isEmpty())
        QVERIFY(desk.label("LblStatus").startsWith(status.trimmed()));
    // The cursor waits where the next scan belongs.
    QVERIFY((atDesk.isEmpty() ? desk.edit("TxtMemberId") : desk.edit("TxtAccession"))->hasFocus());
}

// A loan picked, then a book issued: the grid is filled anew, and Return
// Book takes back nothing the operator has not picked since.
void TestFrmIssueBook::returnAfterAnIssueNeedsAPick()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", 3, 2}) && addBook({1, "GODAN", true, "O"}) && addBook({12, "KARMABHUMI"}));
    QVERIFY(addLoan(1, "101", kToday.addDays(-3), kToday.addDays(4)));
    Desk d;
    QVERIFY(d.open());
    d.enter("TxtMemberId", "101");
    d.clickGridRow(1);
    // Picking the loan shows its fee line, which the issue afterwards must clear.
    QCOMPARE(d.label("lblFee"), QStringLiteral("Accession 1: no late fee"));
    d.enter("TxtAccession", "12");
    QVERIFY(PressButton(d.button("cmdIssueBook"), Press::AccessKey));
    QCOMPARE(status(12), QStringLiteral("O"));
    QVERIFY(d.label("lblFee").isEmpty());
    home.clearMessages();
    // Return may be on or off after the issue; if it is on, pressing it must still leave copy 1
    // out, since no loan was picked after the grid was refilled.
    if (d.button("cmdreturn")->isEnabled())
        QVERIFY(PressButton(d.button("cmdreturn"), Press::AccessKey));
    QCOMPARE(openLoans(1), 1);
    QCOMPARE(status(1), QStringLiteral("O"));
}

// QTEST_MAIN builds the application object the widgets need and runs every slot in declaration
// order; the moc include after it supplies the meta-objects of the Q_OBJECT classes declared in
// this file.
QTEST_MAIN(TestFrmIssueBook)
#include "tst_frmissuebook.moc"
