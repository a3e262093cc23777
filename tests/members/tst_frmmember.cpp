/*
 * Drives the member details window through Qt Test: its idle, add and query modes, the checks made
 * on save, the collection list, photos, browsing, loan history and delete. Each test builds a
 * TestHome and checks it is valid, seeds rows with addMember or Db::exec, then works the window
 * through named child widgets. It compares the widgets, the stored rows read back with memberValue
 * and countRows, and the messages TestHome records. MemberWindow swaps the file dialog for a
 * handler that returns a set path and counts calls. Order matters: Add or Query must come before
 * fields are enabled, and Enter in an id or name box starts a lookup.
 */
#include "members/frmmember.h"
#include "members/listviewmodel.h"
#include "members/memberfixture.h"
#include "shell/childwindows.h"
#include "data/globals.h"
#include "shell/mdimain.h"
#include "widgets/routines.h"
#include "support/operatorkeys.h"
#include "support/operator.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

namespace {

// The member window with the file dialog replaced by a chosen path.
class MemberWindow : public FrmMember
{
public:
    // Path the swapped-in file dialog returns. It is read at each photo click, so a test may
    // change it between clicks.
    QString photoToChoose;
    // Counts how often the window asked for a file, so a test can tell an ignored photo click from
    // one that opened the dialog.
    int dialogs = 0;

    // Finds a child by object name with findChild, which gives null for a wrong name or type.
    // frame() and list() dereference the result at once, and most callers do the same.
    template <class T>
    T *get(const char *name) const
    {
        return findChild<T *>(QLatin1String(name));
    }
    QLineEdit *edit(const char *name) const { return get<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return get<QPushButton>(name); }
    // The title of group box Frame1 carries the browse position ("1 of 2"), the query prompt, or
    // nothing when idle. Several tests compare it to tell which mode the window is in.
    QString frame() const { return get<QGroupBox>("Frame1")->title(); }
    // Returns the model behind a tree view, so tests read cell text and colour as the view would
    // show them.
    QAbstractItemModel *list(const char *name) const { return get<QTreeView>(name)->model(); }

    // The handler is installed before any test can click the photo. The lambda captures this, so
    // it must not outlive the window.
    MemberWindow()
    {
        setFileDialogHandler([this](const FileDialogRequest &) {
            ++dialogs;
            return photoToChoose;
        });
    }
    // Resets the handler with an empty function, so no later file request reaches this window
    // after it is destroyed.
    ~MemberWindow() override { setFileDialogHandler({}); }
};

// Display text of one cell. An index outside the model is invalid and gives an empty string, so a
// missing row compares as "".
QString cell(QAbstractItemModel *m, int row, int col)
{
    return m->index(row, col).data().toString();
}

// True only for a foreground of exactly pure red. A cell with no ForegroundRole gives an invalid
// QColor, which never equals red.
bool isRed(QAbstractItemModel *m, int row, int col)
{
    return m->index(row, col).data(Qt::ForegroundRole).value<QColor>() == QColor(255, 0, 0);
}

// Sends Return to this edit directly, whatever holds focus. Return is what starts the lookups in
// the id, name and city boxes.
void enter(QLineEdit *e)
{
    QTest::keyClick(e, Qt::Key_Return);
}

// Query, the member id typed, Enter: the member shown.
void callUp(MemberWindow &w, const QString &id)
{
    // Query must come first, because the id box is disabled while the window is idle.
    ClickButton(w.button("cmdquery"));
    // setText sends no key events, so the lookup starts only with the Return that follows.
    w.edit("txtMemid")->setText(id);
    enter(w.edit("txtMemid"));
}

// Every line of a list as its texts, with "*" after a cell drawn in red.
QList<QStringList> lines(QAbstractItemModel *m)
{
    // Example: a day-total row whose label and amount are red gives {"", "", "Collection of the
    // day*", "", "250*"}. One comparison then checks text and colour together.
    QList<QStringList> out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < m->columnCount(); ++c)
            line << cell(m, r, c) + (isRed(m, r, c) ? QStringLiteral("*") : QString());
        out << line;
    }
    return out;
}

} // namespace

// Each private slot is one test case run by QTEST_MAIN. A slot ending in _data fills the table of
// rows for the slot of the same name.
class TestFrmMember : public QObject
{
    Q_OBJECT

private:
    // Opens the window, shown and active so that focus moves as for a user.
    bool open(MemberWindow &w)
    {
        w.show();
        // Focus checks need an active window, because an inactive window does not move focus as a
        // user's clicks would.
        QApplication::setActiveWindow(&w);
        // Returns false if activation times out, so callers stop at QVERIFY instead of testing
        // focus that never arrived.
        return QTest::qWaitForWindowActive(&w);
    }

private slots:
    void openingState();
    void addProposesNextId_data();
    void addProposesNextId();
    void saveChecks_data();
    void saveChecks();
    void saveNewMember();
    void cardsIssuedCopiedToAvailableOnLeaving();
    void collectionListAfterSave();
    void collectionDayAfterChange_data();
    void collectionDayAfterChange();
    void photoOfMemberBeingEdited();
    void photoChosenWhileAdding();
    void photoThatIsNoPicture();
    void fieldSearchByCityOnly();
    void nextAndPreviousStopAtTheEnds();
    void idSearchOfEveryMemberAsksFirst();
    void idSearchOfMissingMember();
    void duplicateCheckWhileAdding();
    void historyShowsOpenLoansInRed();
    void saveKeepsCountersMovedElsewhere();
    void deleteAsksFirst();
    void deleteRefusedWhileMemberHoldsBooks();
    void queryModeColours();
    void openOnMemberFromAnotherWindow();
    void opensInMainWindowAndExits();
    void duplicateKeepsSaveDisabledUntilAdd();
    void saveKeepsNullDatesAndUnknownTitle();
    void idTakenMeanwhileProposesTheNext();
    void refusedCommitLeavesMemberOnScreen();
    void saveRefusesADateThenTakesTheCorrectedOne_data();
    void saveRefusesADateThenTakesTheCorrectedOne();
    void idleFormShowsNoDateOfBirth();
    void keysTypedElsewhereLeaveTheMemberShown();
};

// Checks the state the constructor leaves, without showing the window: the first tab is current,
// entry boxes are disabled, only Add and Query are usable, and Exit means leave.
void TestFrmMember::openingState()
{
    TestHome home;
    QVERIFY(home.isValid());
    MemberWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Member Details"));
    QCOMPARE(w.get<QTabWidget>("SSTab1")->currentIndex(), 0);
    QCOMPARE(w.get<QTabWidget>("SSTab1")->tabText(2), QStringLiteral("Membership Detail"));
    // QVERIFY2 prints the widget name, so a failure names the box that is still enabled.
    for (const char *name : {"txtMemid", "txtname", "txtremark", "txtDeposit", "txtcardissue"})
        QVERIFY2(!w.edit(name)->isEnabled(), name);
    QVERIFY(w.button("cmdadd")->isEnabled());
    QVERIFY(w.button("cmdquery")->isEnabled());
    QVERIFY(!w.button("cmdsave")->isEnabled());
    QVERIFY(!w.button("CmdIssueBook")->isEnabled());
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Exit"));
    // Both date boxes show day first. Every TypeDate call below types day/month/year to match.
    QCOMPARE(w.get<QDateEdit>("MemDt")->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(w.get<QDateEdit>("dtpDOB")->displayFormat(), QStringLiteral("dd/MM/yyyy"));
}

// The proposed id is one more than the largest stored id compared as a number. With 999 and 1000
// stored, text order would rank 999 highest and propose 1000, which is already taken. The expected
// 1001 shows numeric order. With no members the first id is 101.
void TestFrmMember::addProposesNextId_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("next");
    QTest::newRow("first member") << QStringList{} << "101";
    QTest::newRow("after 250") << QStringList{"101", "250"} << "251";
    // Listed with the larger id first, to show the proposal does not follow insertion order.
    QTest::newRow("after 999") << QStringList{"999", "101"} << "1000";
    QTest::newRow("after 1000") << QStringList{"999", "1000"} << "1001";
}

void TestFrmMember::addProposesNextId()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, next);
    TestHome home;
    QVERIFY(home.isValid());
    // Each seed is checked, so a failed insert stops the row before the window opens.
    for (const QString &id : ids)
        QVERIFY(addMember({id, "M" + id}));
    MemberWindow w;
    // The window is opened and made active because the last check reads the focus widget.
    QVERIFY(open(w));
    ClickButton(w.button("cmdadd"));
    QCOMPARE(w.edit("txtMemid")->text(), next);
    // The proposed id is shown but locked, so the operator cannot type over it.
    QVERIFY(!w.edit("txtMemid")->isEnabled());
    // Add fills default city, state and title, which a saved member then keeps unless changed.
    QCOMPARE(w.edit("TxtCity")->text(), QStringLiteral("JAIPUR"));
    QCOMPARE(w.edit("TxtState")->text(), QStringLiteral("RAJASTHAN"));
    QCOMPARE(w.get<QComboBox>("CmbTitle")->currentText(), QStringLiteral("MR."));
    // While adding, the exit button reads Cancel. opensInMainWindowAndExits relies on this
    // two-step use of the same button.
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Cancel"));
    QVERIFY(w.button("cmdsave")->isEnabled());
    QVERIFY(!w.button("cmdadd")->isEnabled());
    QVERIFY(!w.button("cmdquery")->isEnabled());
    QVERIFY(w.edit("txtname")->isEnabled());
    // Focus goes to the name box, the first field the operator must fill.
    QCOMPARE(QApplication::focusWidget(), w.edit("txtname"));
}

// Each row gives the name, cards and deposit typed, and the single message and focus expected.
// Checks run name, then cards, then deposit, so a row with several bad fields reports only the
// first. For example, "name checked first" has an empty name, no cards and deposit -1, and expects
// only the name message.
void TestFrmMember::saveChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cards");
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no name") << "" << "2" << "100" << "Enter Member Name" << "txtname";
    // Spaces alone count as no name, so the name is trimmed before the check.
    QTest::newRow("blank name") << "   " << "2" << "100" << "Enter Member Name" << "txtname";
    QTest::newRow("name checked first") << "" << "" << "-1" << "Enter Member Name" << "txtname";
    QTest::newRow("no cards") << "SHARMA" << "" << "100" << "Enter No. of Cards Issued" << "txtcardissue";
    // Zero and negative counts are refused: at least one card must be issued.
    QTest::newRow("zero cards") << "SHARMA" << "0" << "100" << "Enter No. of Cards Issued" << "txtcardissue";
    QTest::newRow("cards no number") << "SHARMA" << "ABC" << "100" << "Enter No. of Cards Issued" << "txtcardissue";
    QTest::newRow("negative cards") << "SHARMA" << "-2" << "100" << "Enter No. of Cards Issued" << "txtcardissue";
    // A bad deposit goes unreported while the cards are also bad, which confirms the order of the
    // checks.
    QTest::newRow("cards before deposit") << "SHARMA" << "0" << "-5" << "Enter No. of Cards Issued"
                                          << "txtcardissue";
    QTest::newRow("negative deposit") << "SHARMA" << "2" << "-5" << "enter valid deposit" << "txtDeposit";
    // Cards and deposits are whole numbers as typed, within sane bounds.
    QTest::newRow("part of a card") << "SHARMA" << "1.5" << "100" << "Enter No. of Cards Issued" << "txtcardissue";
    QTest::newRow("cards with letters") << "SHARMA" << "2X" << "100" << "Enter No. of Cards Issued"
                                        << "txtcardissue";
    // 101 cards is refused, so the upper bound on cards lies below that.
    QTest::newRow("too many cards") << "SHARMA" << "101" << "100" << "Enter No. of Cards Issued" << "txtcardissue";
    QTest::newRow("deposit with letters") << "SHARMA" << "2" << "12abc" << "enter valid deposit" << "txtDeposit";
    // A grouping comma is refused rather than read as 1500.
    QTest::newRow("deposit grouped") << "SHARMA" << "2" << "1,500" << "enter valid deposit" << "txtDeposit";
    QTest::newRow("deposit exponent") << "SHARMA" << "2" << "1e5" << "enter valid deposit" << "txtDeposit";
    // A fractional amount is refused even though 150.50 would convert exactly to paise.
    QTest::newRow("deposit in paise") << "SHARMA" << "2" << "150.50" << "enter valid deposit" << "txtDeposit";
    // The largest deposit accepted lies below 10000001.
    QTest::newRow("deposit beyond bound") << "SHARMA" << "2" << "10000001" << "enter valid deposit" << "txtDeposit";
}

void TestFrmMember::saveChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, cards);
    QFETCH(QString, deposit);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestHome home;
    QVERIFY(home.isValid());
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdadd"));
    w.edit("txtname")->setText(name);
    w.edit("txtcardissue")->setText(cards);
    w.edit("txtDeposit")->setText(deposit);
    // Save is clicked with invalid input; the checks below confirm it stopped before writing
    // anything.
    ClickButton(w.button("cmdsave"));

    // Compared against a one-element list, so any second message after the first would fail the
    // row.
    QCOMPARE(home.messageTexts(), QStringList{message});
    QCOMPARE(home.messages.first().title, QStringLiteral("Quillmere"));
    // A plain OK box, not a question, so the answer given does not change the outcome.
    QCOMPARE(home.messages.first().buttons, MsgButtons::Ok);
    // Focus is moved to the field at fault so the operator can correct it at once.
    QCOMPARE(QApplication::focusWidget(), w.edit(qPrintable(focus)));
    // No member row was written by the refused save.
    QCOMPARE(countRows("libmember"), 0);
    // Still adding, with what was typed.
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Cancel"));
    // The typed text is kept and the window stays in add mode, so the operator does not retype.
    QCOMPARE(w.edit("txtname")->text(), name);
}

// Typed with key clicks so the window sees the same events as from a keyboard. The test then reads
// back how each column was stored and how the window resets.
void TestFrmMember::saveNewMember()
{
    TestHome home;
    QVERIFY(home.isValid());
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdadd"));
    // Leading and trailing spaces plus lower case: the stored name is expected trimmed and
    // upper-cased.
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("  ravi sharma "));
    // The phone is stored exactly as typed, spaces included, unlike name, address and remark.
    QTest::keyClicks(w.edit("TxtPhone"), QStringLiteral(" 0141-2223 "));
    QTest::keyClicks(w.edit("TxtAdd"), QStringLiteral("12, m.i. road "));
    QTest::keyClicks(w.edit("TxtDuration"), QStringLiteral("12"));
    QTest::keyClicks(w.edit("txtremark"), QStringLiteral("student"));
    QTest::keyClicks(w.edit("txtDeposit"), QStringLiteral("120"));
    QTest::keyClicks(w.edit("txtcardissue"), QStringLiteral("3"));
    w.get<QComboBox>("CmbTitle")->setCurrentText(QStringLiteral("DR."));
    QVERIFY(TypeDate(w.get<QDateEdit>("MemDt"), QStringLiteral("30/07/2004")));
    // The month is typed as one digit and is still read day first.
    QVERIFY(TypeDate(w.get<QDateEdit>("dtpDOB"), QStringLiteral("15/1/1980"), false));
    // The save is triggered through its access key rather than a click, which must behave the
    // same.
    QVERIFY(PressButton(w.button("cmdsave"), Press::AccessKey));

    // On failure, prints every recorded message joined with '|'.
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));
    QCOMPARE(countRows("libmember"), 1);
    const QString id = QStringLiteral("101");
    QCOMPARE(memberValue(id, "name").toString(), QStringLiteral("RAVI SHARMA"));
    QCOMPARE(memberValue(id, "phone").toString(), QStringLiteral(" 0141-2223 "));
    QCOMPARE(memberValue(id, "address").toString(), QStringLiteral("12, M.I. ROAD"));
    QCOMPARE(memberValue(id, "city").toString(), QStringLiteral("JAIPUR"));
    QCOMPARE(memberValue(id, "state").toString(), QStringLiteral("RAJASTHAN"));
    QCOMPARE(memberValue(id, "title").toString(), QStringLiteral("DR."));
    QCOMPARE(memberValue(id, "remarks").toString(), QStringLiteral("STUDENT"));
    QCOMPARE(memberValue(id, "deposit").toDouble(), 120.0);
    QCOMPARE(memberValue(id, "cardsissued").toInt(), 3);
    // Cards available starts equal to cards issued. Returned, lost and refund start at zero.
    QCOMPARE(memberValue(id, "cardsavailable").toInt(), 3);
    QCOMPARE(memberValue(id, "cardsreturned").toInt(), 0);
    QCOMPARE(memberValue(id, "cardslost").toInt(), 0);
    QCOMPARE(memberValue(id, "refund").toDouble(), 0.0);
    QCOMPARE(memberValue(id, "months").toInt(), 12);
    // Dates are stored as year-month-day text.
    QCOMPARE(memberValue(id, "issuedt").toString(), QStringLiteral("2004-07-30"));
    QCOMPARE(memberValue(id, "dob").toString(), QStringLiteral("1980-01-15"));
    // With no photo chosen, photopath is null rather than an empty string.
    QVERIFY(memberValue(id, "photopath").isNull());
    // The deposit taken is the library's first receipt.
    const Recordset receipt = OpenRecordset(QStringLiteral("select receiptno,memberid,kind,paise from receipt"));
    // Only one receipt exists, so its number is the first in the series.
    QCOMPARE(receipt.recordCount(), 1);
    QCOMPARE(receipt.value(0).toLongLong(), 1);
    QCOMPARE(receipt.text(1), id);
    QCOMPARE(receipt.text(2), QStringLiteral("DEPOSIT"));
    // A deposit of 120 is stored as 12000 paise, that is in hundredths, so the receipt holds no
    // fractions.
    QCOMPARE(receipt.value(3).toLongLong(), 12000);
    // The save says what it did, with the new member's id.
    QCOMPARE(w.get<QLabel>("LblStatus")->text(), QStringLiteral("Member 101 saved."));

    // Back to idle.
    QCOMPARE(w.edit("txtname")->text(), QString());
    // After a save the form clears and locks its boxes, and the buttons return to the opening
    // state.
    QVERIFY(!w.edit("txtname")->isEnabled());
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Exit"));
    QVERIFY(w.button("cmdadd")->isEnabled());
    QVERIFY(w.button("cmdquery")->isEnabled());
    QVERIFY(!w.button("cmdsave")->isEnabled());

    // The next one follows.
    ClickButton(w.button("cmdadd"));
    // The next proposal is 102 because 101 is now stored.
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("102"));
}

// Cards available is filled from cards issued when the issued box loses focus, not on each key.
void TestFrmMember::cardsIssuedCopiedToAvailableOnLeaving()
{
    TestHome home;
    QVERIFY(home.isValid());
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdadd"));
    QLineEdit *issued = w.edit("txtcardissue");
    issued->setFocus();
    QTest::keyClicks(issued, QStringLiteral("3"));
    // Still empty while focus stays in the issued box.
    QCOMPARE(w.edit("txtcardavail")->text(), QString());
    w.edit("txtDeposit")->setFocus();
    // Moving focus away copies the value.
    QCOMPARE(w.edit("txtcardavail")->text(), QStringLiteral("3"));

    issued->setFocus();
    issued->selectAll();
    // With "2x" typed, the copy shows 2. The test does not check what the issued box itself kept.
    QTest::keyClicks(issued, QStringLiteral("2x"));
    QTest::keyClick(issued, Qt::Key_Tab);
    // Confirms Tab really left the box, since the copy happens only on leaving.
    QVERIFY(!issued->hasFocus());
    QCOMPARE(w.edit("txtcardavail")->text(), QStringLiteral("2"));
}

// Members are grouped by membership date. A red "Collection of the day" row follows each day, and
// a red grand total ends the list.
void TestFrmMember::collectionListAfterSave()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QDate day1(2004, 6, 1), day2(2004, 6, 2);
    QVERIFY(addMember({"101", "ARORA", day1, 100, 2}));
    QVERIFY(addMember({"102", "BANSAL", day1, 150, 1}));
    MemberWindow w;
    QVERIFY(open(w));
    QAbstractItemModel *list = w.list("lvwMember");
    // Two members on one day give four rows: two members, one day total and the grand total.
    QCOMPARE(list->rowCount(), 4);
    QCOMPARE(list->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Member Name"));
    // The grand-total label keeps a trailing space, and comparisons must include it.
    QCOMPARE(cell(list, 3, 2), QStringLiteral("Total Collection "));
    // 100 + 150 = 250.
    QCOMPARE(cell(list, 3, 4), QStringLiteral("250"));

    ClickButton(w.button("cmdadd"));
    w.edit("txtname")->setText(QStringLiteral("CHAUHAN"));
    w.edit("txtcardissue")->setText(QStringLiteral("1"));
    w.edit("txtDeposit")->setText(QStringLiteral("75"));
    QVERIFY(TypeDate(w.get<QDateEdit>("MemDt"), QStringLiteral("02/06/2004")));
    QVERIFY(PressButton(w.button("cmdsave"), Press::Mouse));
    QVERIFY(home.messages.isEmpty());

    // A member saved on a second day gets a new group and total before the grand total. The grand
    // total becomes 250 + 75 = 325.
    const QList<QStringList> expected{
        {"01/06/2004", "101", "ARORA", "2", "100"},
        {"01/06/2004", "102", "BANSAL", "1", "150"},
        {"", "", "Collection of the day", "", "250"},
        {"02/06/2004", "103", "CHAUHAN", "1", "75"},
        {"", "", "Collection of the day", "", "75"},
        {"", "", "Total Collection ", "", "325"},
    };
    QCOMPARE(list->rowCount(), int(expected.size()));
    for (int r = 0; r < expected.size(); ++r) {
        for (int c = 0; c < 5; ++c)
            QCOMPARE(cell(list, r, c), expected.at(r).at(c));
    }
    // In total rows the name and amount columns are red, but the date column is not.
    for (int r : {2, 4, 5}) {
        QVERIFY(isRed(list, r, 2));
        QVERIFY(isRed(list, r, 4));
        QVERIFY(!isRed(list, r, 0));
    }
    // Member rows are not red.
    QVERIFY(!isRed(list, 0, 4));
}

void TestFrmMember::collectionDayAfterChange_data()
{
    // What the operator does to one member, and the list that follows: only
    // the days touched are read again, and the list must still be what a
    // full read gives.
    QTest::addColumn<QString>("member"); // empty: a new member
    QTest::addColumn<QDate>("day");      // the membership date saved
    QTest::addColumn<QString>("deposit");
    // True deletes the member instead of saving a change.
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QList<QStringList>>("expected");
    const QDate day1(2004, 6, 1), day2(2004, 6, 2), day3(2004, 6, 3), day0(2004, 5, 31);
    // Totals of days the row does not touch, shared by the rows where that day stays as seeded:
    // 100 + 150 = 250, and 75.
    const QStringList day1Total{"", "", "Collection of the day*", "", "250*"};
    const QStringList day2Total{"", "", "Collection of the day*", "", "75*"};
    // A new member on the first day takes id 104, the next after 103. The day total becomes 100 +
    // 150 + 40 = 290 and the grand total 290 + 75 = 365.
    QTest::newRow("new member on a listed day")
        << QString() << day1 << "40" << false
        << QList<QStringList>{{"01/06/2004", "101", "ARORA", "2", "100"},
                              {"01/06/2004", "102", "BANSAL", "1", "150"},
                              {"01/06/2004", "104", "DUA", "1", "40"},
                              {"", "", "Collection of the day*", "", "290*"},
                              {"02/06/2004", "103", "CHAUHAN", "1", "75"},
                              day2Total,
                              {"", "", "Total Collection *", "", "365*"}};
    // A day earlier than all listed days gets its group placed first, with a 40 total. The grand
    // total is again 365.
    QTest::newRow("new member on a new first day")
        << QString() << day0 << "40" << false
        << QList<QStringList>{{"31/05/2004", "104", "DUA", "1", "40"},
                              {"", "", "Collection of the day*", "", "40*"},
                              {"01/06/2004", "101", "ARORA", "2", "100"},
                              {"01/06/2004", "102", "BANSAL", "1", "150"},
                              day1Total,
                              {"02/06/2004", "103", "CHAUHAN", "1", "75"},
                              day2Total,
                              {"", "", "Total Collection *", "", "365*"}};
    // A deposit raised from 150 to 200 gives a day total of 300 and a grand total of 375.
    // Membership stays on the same day.
    QTest::newRow("deposit changed within its day")
        << "102" << day1 << "200" << false
        << QList<QStringList>{{"01/06/2004", "101", "ARORA", "2", "100"},
                              {"01/06/2004", "102", "BANSAL", "1", "200"},
                              {"", "", "Collection of the day*", "", "300*"},
                              {"02/06/2004", "103", "CHAUHAN", "1", "75"},
                              day2Total,
                              {"", "", "Total Collection *", "", "375*"}};
    // Moving a member to a later day leaves 150 on the first day and appends a new group before
    // the grand total. The sum stays 325.
    QTest::newRow("moved to a new last day")
        << "101" << day3 << "100" << false
        << QList<QStringList>{{"01/06/2004", "102", "BANSAL", "1", "150"},
                              {"", "", "Collection of the day*", "", "150*"},
                              {"02/06/2004", "103", "CHAUHAN", "1", "75"},
                              day2Total,
                              {"03/06/2004", "101", "ARORA", "2", "100"},
                              {"", "", "Collection of the day*", "", "100*"},
                              {"", "", "Total Collection *", "", "325*"}};
    // Moving the only member of the second day to the first removes the second day's group
    // completely. The first day becomes 100 + 150 + 75 = 325.
    QTest::newRow("moved to a listed day, emptying its own")
        << "103" << day1 << "75" << false
        << QList<QStringList>{{"01/06/2004", "101", "ARORA", "2", "100"},
                              {"01/06/2004", "102", "BANSAL", "1", "150"},
                              {"01/06/2004", "103", "CHAUHAN", "1", "75"},
                              {"", "", "Collection of the day*", "", "325*"},
                              {"", "", "Total Collection *", "", "325*"}};
    // Deleting the second day's only member removes that day's rows and total, leaving a grand
    // total of 250.
    QTest::newRow("last member of a day deleted")
        << "103" << day2 << "75" << true
        << QList<QStringList>{{"01/06/2004", "101", "ARORA", "2", "100"},
                              {"01/06/2004", "102", "BANSAL", "1", "150"},
                              day1Total,
                              {"", "", "Total Collection *", "", "250*"}};
}

void TestFrmMember::collectionDayAfterChange()
{
    QFETCH(QString, member);
    QFETCH(QDate, day);
    QFETCH(QString, deposit);
    QFETCH(bool, remove);
    QFETCH(QList<QStringList>, expected);
    TestHome home;
    QVERIFY(home.isValid());
    const QDate day1(2004, 6, 1), day2(2004, 6, 2);
    // Seeds three members over two days, which every row of the table starts from.
    QVERIFY(addMember({"101", "ARORA", day1, 100, 2}));
    QVERIFY(addMember({"102", "BANSAL", day1, 150, 1}));
    QVERIFY(addMember({"103", "CHAUHAN", day2, 75, 1}));
    MemberWindow w;
    QVERIFY(open(w));
    // Checks that the list model's change signals stay consistent while it is updated in place,
    // failing the test through QtTest.
    QAbstractItemModelTester tester(w.list("lvwMember"), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // An empty member means a new one is added with id 104; otherwise the given member is called
    // up in query mode.
    if (member.isEmpty()) {
        ClickButton(w.button("cmdadd"));
        w.edit("txtname")->setText(QStringLiteral("DUA"));
        w.edit("txtcardissue")->setText(QStringLiteral("1"));
    } else {
        ClickButton(w.button("cmdquery"));
        w.edit("txtMemid")->setText(member);
        enter(w.edit("txtMemid"));
        // Guards that the lookup found the member before it is edited.
        QCOMPARE(w.edit("txtMemid")->text(), member);
    }
    if (remove) {
        // No answer is set, so the confirmation is taken as yes, as deleteAsksFirst also shows.
        ClickButton(w.button("CmdDel"));
    } else {
        w.edit("txtDeposit")->setText(deposit);
        QVERIFY(TypeDate(w.get<QDateEdit>("MemDt"), day.toString(QStringLiteral("dd/MM/yyyy"))));
        QVERIFY(PressButton(w.button("cmdsave"), Press::Mouse));
    }
    // A delete records exactly its confirmation question; a save records nothing.
    QVERIFY2(home.messages.size() == (remove ? 1 : 0), qPrintable(home.messageTexts().join(QLatin1Char('|'))));
    QCOMPARE(lines(w.list("lvwMember")), expected);
    // A window built from scratch reads the whole list. Matching lines prove the partial update
    // agrees with a full read.
    MemberWindow fresh;
    QCOMPARE(lines(fresh.list("lvwMember")), expected);
}

void TestFrmMember::photoOfMemberBeingEdited()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"105", "KAPOOR"}));
    const QString source = home.file("camera/IMG_0001.png");
    QVERIFY(QDir().mkpath(home.file("camera")));
    // A small solid image, so one pixel tells which version of the file was copied.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(source));

    MemberWindow w;
    QVERIFY(open(w));
    w.photoToChoose = source;
    QLabel *photo = w.get<QLabel>("ImgPhoto");
    // Nothing is being edited: the click is ignored.
    QTest::mouseClick(photo, Qt::LeftButton);
    // No dialog was opened while idle.
    QCOMPARE(w.dialogs, 0);

    callUp(w, QStringLiteral("105"));
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("KAPOOR"));
    QTest::mouseClick(photo, Qt::LeftButton);
    // The click opened the dialog once, now that a member is shown.
    QCOMPARE(w.dialogs, 1);
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));

    // The copy is named after the member id and keeps the source's extension. photopath stores
    // this full path.
    const QString copy = globals().AppFolder + QStringLiteral("pictures/105.png");
    QCOMPARE(memberValue("105", "photopath").toString(), copy);
    QVERIFY(QFileInfo::exists(copy));
    // The pixel colour proves the file was copied, not just recorded.
    QCOMPARE(QImage(copy).pixelColor(0, 0), QColor(Qt::blue));
    // The label now shows the picture.
    QVERIFY(!photo->pixmap().isNull());

    // Choosing again overwrites the copy.
    picture.fill(Qt::red);
    QVERIFY(picture.save(source));
    QTest::mouseClick(photo, Qt::LeftButton);
    // Same destination path, now holding the red image.
    QCOMPARE(QImage(copy).pixelColor(0, 0), QColor(Qt::red));

    // Shown again when the member is found again.
    ClickButton(w.button("cmdexit"));
    // Cancel clears the picture along with the fields.
    QVERIFY(photo->pixmap().isNull());
    callUp(w, QStringLiteral("105"));
    // Calling the member up again reloads the picture from the stored path.
    QVERIFY(!photo->pixmap().isNull());
}

// A photo chosen before the first save is copied under the proposed id, with the .jpg extension of
// its source. The save then records that path.
void TestFrmMember::photoChosenWhileAdding()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString source = home.file("face.jpg");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // Saved explicitly as JPG so the extension and the content agree.
    QVERIFY(picture.save(source, "JPG"));

    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdadd"));
    w.photoToChoose = source;
    QTest::mouseClick(w.get<QLabel>("ImgPhoto"), Qt::LeftButton);
    const QString copy = globals().AppFolder + QStringLiteral("pictures/101.jpg");
    // The copy exists before the member row does.
    QVERIFY(QFileInfo::exists(copy));
    w.edit("txtname")->setText(QStringLiteral("NEW MEMBER"));
    w.edit("txtcardissue")->setText(QStringLiteral("1"));
    ClickButton(w.button("cmdsave"));
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));
    QCOMPARE(memberValue("101", "photopath").toString(), copy);
}

// A file with a picture extension but text content is refused with a message. No copy is made and
// the stored path stays null.
void TestFrmMember::photoThatIsNoPicture()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"105", "KAPOOR"}));
    const QString source = home.file("notes.jpg");
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    MemberWindow w;
    QVERIFY(open(w));
    callUp(w, QStringLiteral("105"));
    w.photoToChoose = source;
    QTest::mouseClick(w.get<QLabel>("ImgPhoto"), Qt::LeftButton);
    QCOMPARE(home.messageTexts(), QStringList{"Not a valid picture file, try again"});
    QVERIFY(memberValue("105", "photopath").isNull());
    // Checked under the name a successful copy would have taken.
    QVERIFY(!QFileInfo::exists(globals().AppFolder + QStringLiteral("pictures/105.jpg")));
}

// Only the city box is filled and no question about all records is asked. Two members come back,
// and the first shown is 102.
void TestFrmMember::fieldSearchByCityOnly()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCityMembers());

    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdquery"));
    QTest::keyClicks(w.edit("TxtCity"), QStringLiteral("jai"));
    enter(w.edit("TxtCity"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("AGARWAL"));
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("102"));
    QCOMPARE(w.frame(), QStringLiteral("1 of 2"));
    QVERIFY(w.button("CmdNext")->isEnabled());
    QVERIFY(w.button("CmdDel")->isEnabled());
    // A found member can be saved or deleted, and its id is locked.
    QVERIFY(w.button("cmdsave")->isEnabled());
    QVERIFY(!w.edit("txtMemid")->isEnabled());
    ClickButton(w.button("CmdNext"));
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("ZUTSHI"));
    QCOMPARE(w.frame(), QStringLiteral("2 of 2"));
}

// Seeded as 1000, 101, 999, but browsing runs 101, 999, 1000: numeric order. Text order would put
// 1000 first.
void TestFrmMember::nextAndPreviousStopAtTheEnds()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"1000", "CHOPRA"}) && addMember({"101", "ARORA"}) && addMember({"999", "BAJAJ"}));
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdquery"));
    // An empty id asks about all records. The answer is left at default, which shows them all.
    enter(w.edit("txtMemid"));
    QCOMPARE(w.frame(), QStringLiteral("1 of 3"));
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("101"));

    QPushButton *next = w.button("CmdNext");
    QPushButton *prev = w.button("CmdPrev");
    QVERIFY(next->isEnabled() && prev->isEnabled());
    // Prev on the first member stays there, with no wrap-around.
    ClickButton(prev);
    QCOMPARE(w.frame(), QStringLiteral("1 of 3"));
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("101"));

    ClickButton(next);
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("999"));
    ClickButton(next);
    QCOMPARE(w.frame(), QStringLiteral("3 of 3"));
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("1000"));
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("CHOPRA"));
    // Next on the last member stays there.
    ClickButton(next);
    QCOMPARE(w.frame(), QStringLiteral("3 of 3"));
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("1000"));

    ClickButton(prev);
    QCOMPARE(w.frame(), QStringLiteral("2 of 3"));
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("BAJAJ"));
    // The history tab's id box follows the member shown.
    QCOMPARE(w.edit("txtMemberId")->text(), QStringLiteral("999"));
}

// An empty id in query mode asks before listing everyone. No leaves the query prompt and editable
// boxes unchanged; the default answer lists all members.
void TestFrmMember::idSearchOfEveryMemberAsksFirst()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}) && addMember({"102", "BAJAJ"}));
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdquery"));
    const QString prompt = w.frame();
    QCOMPARE(prompt, QStringLiteral("Provide values in boxes with yellow color and press Enter"));

    // Every question is answered No until the answer is reset.
    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    enter(w.edit("txtMemid"));
    QCOMPARE(home.messageTexts(), QStringList{"Do you want to see all records"});
    QCOMPARE(home.messages.first().buttons, MsgButtons::YesNo);
    // The question carries no icon, unlike the delete confirmation.
    QCOMPARE(home.messages.first().icon, MsgIcon::None);
    QCOMPARE(w.frame(), prompt);
    QCOMPARE(w.edit("txtname")->text(), QString());
    QVERIFY(w.edit("txtMemid")->isEnabled());

    // Resetting the answer restores the default, which accepts.
    home.answer = {};
    home.clearMessages();
    enter(w.edit("txtMemid"));
    QCOMPARE(home.messageTexts(), QStringList{"Do you want to see all records"});
    QCOMPARE(w.frame(), QStringLiteral("1 of 2"));
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("ARORA"));
}

// An unknown id shows a message padded with spaces, then returns to the idle state with the form
// and frame cleared.
void TestFrmMember::idSearchOfMissingMember()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}));
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdquery"));
    QTest::keyClicks(w.edit("txtMemid"), QStringLiteral("555"));
    enter(w.edit("txtMemid"));
    QCOMPARE(home.messageTexts(), QStringList{" NO RECORD EXISTS "});
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Exit"));
    QVERIFY(w.button("cmdadd")->isEnabled());
    QVERIFY(w.button("cmdquery")->isEnabled());
    QVERIFY(!w.button("cmdsave")->isEnabled());
    QVERIFY(!w.edit("txtMemid")->isEnabled());
    QCOMPARE(w.edit("txtMemid")->text(), QString());
    QCOMPARE(w.frame(), QString());
}

// A name is checked against stored members when Enter is pressed in the name box. A new name is
// only upper-cased, and Save stays enabled.
void TestFrmMember::duplicateCheckWhileAdding()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "RAKESH SHARMA"}));
    MemberWindow w;
    QVERIFY(open(w));

    ClickButton(w.button("cmdadd"));
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("verma"));
    enter(w.edit("txtname"));
    QVERIFY(home.messages.isEmpty());
    QVERIFY(w.button("cmdsave")->isEnabled());
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("VERMA"));

    w.edit("txtname")->clear();
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("sharma"));
    enter(w.edit("txtname"));
    // "sharma" is reported as existing against a stored two-word name, so a match does not require
    // the whole name.
    QCOMPARE(home.messageTexts(), QStringList{"Record Already Exists"});
    // After a duplicate the form is emptied, including the proposed id, and Save is disabled.
    QVERIFY(!w.button("cmdsave")->isEnabled());
    QCOMPARE(w.edit("txtname")->text(), QString());
    QCOMPARE(w.edit("txtMemid")->text(), QString());
    QCOMPARE(w.edit("TxtCity")->text(), QString());
    // Still only the seeded member.
    QCOMPARE(countRows("libmember"), 1);
}

// A returned loan shows its dates and late fee in normal colour. A loan with no return date is red
// in every column.
void TestFrmMember::historyShowsOpenLoansInRed()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}));
    QVERIFY(Db::exec("insert into booktitle (titleid,name,inenglish) values (1,'GODAN',true)").ok);
    QVERIFY(Db::exec("insert into booktitle (titleid,name,inenglish) values (2,'NIRMALA',true)").ok);
    QVERIFY(Db::exec("insert into book (accessionno,titleid,statusid) values (11,1,'I'), (12,2,'O')").ok);
    // Returned loan: return date set and a late fee of 2.
    QVERIFY(Db::exec("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt,returnDt,latefee)"
                     " values (11,'101','2004-06-01','2004-06-08','2004-06-10',2)")
                .ok);
    // No return date, so this loan is still open.
    QVERIFY(Db::exec("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt)"
                     " values (12,'101','2004-07-01','2004-07-08')")
                .ok);

    MemberWindow w;
    QVERIFY(open(w));
    callUp(w, QStringLiteral("101"));
    QAbstractItemModel *list = w.list("lvwissue");
    // One row for each issue of this member.
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Fine"));

    const QStringList returned{"11", "GODAN", "01/06/2004", "08/06/2004", "10/06/2004", "2"};
    // An open loan has an empty return date and an empty fine.
    const QStringList open{"12", "NIRMALA", "01/07/2004", "08/07/2004", "", ""};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(cell(list, 0, c), returned.at(c));
        QCOMPARE(cell(list, 1, c), open.at(c));
        QVERIFY(!isRed(list, 0, c));
        QVERIFY(isRed(list, 1, c));
    }

    // The history of another id, typed on its own tab.
    QLineEdit *id = w.edit("txtMemberId");
    id->clear();
    QTest::keyClicks(id, QStringLiteral("77"));
    // Typing without Enter already clears the list shown.
    QCOMPARE(list->rowCount(), 0);
    enter(id);
    // Enter with an unknown id reports it and leaves the list empty.
    QCOMPARE(home.messageTexts(), QStringList{" NO MEMBER EXISTS "});
    QCOMPARE(list->rowCount(), 0);
}

// Counters changed in the database after the member is shown are kept by a later save, which
// writes only the edited details.
void TestFrmMember::saveKeepsCountersMovedElsewhere()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    MemberWindow w;
    QVERIFY(open(w));
    callUp(w, QStringLiteral("101"));
    QCOMPARE(w.edit("txtcardavail")->text(), QStringLiteral("2"));

    // A book is issued and a card issued elsewhere while the member is shown.
    QVERIFY(Db::exec("update libmember set cardsavailable = cardsavailable - 1 where memberid = '101'").ok);
    // Available goes 2, then 1, then 2. Issued goes 2 to 3 and deposit 200 to 300. These are the
    // values the save must leave untouched.
    QVERIFY(Db::exec("update libmember set cardsissued = cardsissued + 1, cardsavailable = cardsavailable + 1,"
                     " deposit = deposit + 100 where memberid = '101'")
                .ok);

    w.edit("txtname")->setText(QStringLiteral("ARORA R."));
    w.edit("TxtPhone")->setText(QStringLiteral("2345"));
    ClickButton(w.button("cmdsave"));
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));
    QCOMPARE(memberValue("101", "name").toString(), QStringLiteral("ARORA R."));
    QCOMPARE(memberValue("101", "phone").toString(), QStringLiteral("2345"));
    QCOMPARE(memberValue("101", "cardsissued").toInt(), 3);
    QCOMPARE(memberValue("101", "cardsavailable").toInt(), 2);
    QCOMPARE(memberValue("101", "deposit").toDouble(), 300.0);
    // The window shows the counters as they are now and stays on the member.
    QCOMPARE(w.edit("txtcardissue")->text(), QStringLiteral("3"));
    QCOMPARE(w.edit("txtDeposit")->text(), QStringLiteral("300"));
    // The window stays on the member, as "1 of 1", in edit mode.
    QCOMPARE(w.frame(), QStringLiteral("1 of 1"));
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Cancel"));

    // A second save does not move them again.
    ClickButton(w.button("cmdsave"));
    QCOMPARE(memberValue("101", "cardsissued").toInt(), 3);
    QCOMPARE(memberValue("101", "cardsavailable").toInt(), 2);
    QCOMPARE(memberValue("101", "deposit").toDouble(), 300.0);
    // Saves that took no money wrote no receipt.
    QCOMPARE(Db::scalar("select count(*) from receipt").toInt(), 0);
}

// Delete asks a Yes/No question with a question icon. No keeps the member; the default answer
// removes only that member.
void TestFrmMember::deleteAsksFirst()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}) && addMember({"102", "BAJAJ"}));
    MemberWindow w;
    QVERIFY(open(w));
    callUp(w, QStringLiteral("101"));

    // Every question is answered No until the answer is reset.
    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    ClickButton(w.button("CmdDel"));
    QCOMPARE(home.messages.size(), 1);
    const MessageRecord &q = home.messages.first();
    QCOMPARE(q.text, QStringLiteral("Deleting member will remove all the entries of this member. Do you want to DELETE?"));
    QCOMPARE(q.title, QStringLiteral("Delete Confirmation"));
    QCOMPARE(q.buttons, MsgButtons::YesNo);
    QCOMPARE(q.icon, MsgIcon::Question);
    // Both members remain after No.
    QCOMPARE(countRows("libmember"), 2);
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("ARORA"));

    home.answer = {};
    // The default answer accepts, so this delete goes through.
    ClickButton(w.button("CmdDel"));
    QCOMPARE(countRows("libmember"), 1);
    // The other member is untouched.
    QVERIFY(!memberValue("102", "name").isNull());
    QCOMPARE(w.edit("txtname")->text(), QString());
    // With no member shown, Delete is disabled and the window is idle again.
    QVERIFY(!w.button("CmdDel")->isEnabled());
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Exit"));
    // The collection list no longer counts the deleted member.
    QCOMPARE(cell(w.list("lvwMember"), 0, 1), QStringLiteral("102"));
}

// Open loans are counted at the moment of the click, not when the member was called up. Delete is
// refused while any remain.
void TestFrmMember::deleteRefusedWhileMemberHoldsBooks()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}));
    MemberWindow w;
    QVERIFY(open(w));
    callUp(w, QStringLiteral("101"));
    // Issued at another desk after the member was shown.
    QVERIFY(Db::exec("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt) values (7,'101','2026-12-01','2026-12-08')").ok);

    // Two messages follow: the confirmation, answered yes by default, then the refusal.
    ClickButton(w.button("CmdDel"));
    QCOMPARE(countRows("libmember"), 1);
    QCOMPARE(home.messages.size(), 2);
    QCOMPARE(home.messages.last().text,
             QStringLiteral("Member 101 still holds 1 book(s). Return them before deleting the member."));
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("ARORA"));

    // Once the book is back, the member goes.
    QVERIFY(Db::exec("update bookissue set returnDt = '2026-12-05' where MemberId = '101'").ok);
    home.clearMessages();
    ClickButton(w.button("CmdDel"));
    QCOMPARE(countRows("libmember"), 0);
    // The deletion is reported on the status line that TestHome records.
    QCOMPARE(home.statusLines.value(0), QStringLiteral("Member 101 deleted."));
}

// Query mode paints the searchable boxes with the palette's ToolTipBase colour and enables them.
// Cancel restores the normal base colour, locks them and clears the frame.
void TestFrmMember::queryModeColours()
{
    TestHome home;
    QVERIFY(home.isValid());
    MemberWindow w;
    QVERIFY(open(w));
    QLineEdit *name = w.edit("txtname");
    // Captured before Query so the colour restored by Cancel can be compared.
    const QColor normal = name->palette().color(QPalette::Base);
    ClickButton(w.button("cmdquery"));
    for (const char *field : {"txtMemid", "txtname", "TxtPhone", "TxtCity", "TxtState", "TxtAdd"}) {
        QVERIFY2(w.edit(field)->isEnabled(), field);
        QCOMPARE(w.edit(field)->palette().color(QPalette::Base), w.palette().color(QPalette::ToolTipBase));
    }
    QVERIFY(!w.button("cmdadd")->isEnabled());
    QVERIFY(!w.button("cmdquery")->isEnabled());
    // Focus goes to the name box, not the id box.
    QCOMPARE(QApplication::focusWidget(), name);
    ClickButton(w.button("cmdexit"));
    QCOMPARE(name->palette().color(QPalette::Base), normal);
    QVERIFY(!name->isEnabled());
    QCOMPARE(w.frame(), QString());
}

// Another window can open this one on a given id. It arrives browsing that one member, in edit
// mode with Save enabled.
void TestFrmMember::openOnMemberFromAnotherWindow()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}) && addMember({"102", "BAJAJ"}));
    MemberWindow w;
    QVERIFY(open(w));
    w.openOnMember(QStringLiteral("102"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("BAJAJ"));
    QCOMPARE(w.frame(), QStringLiteral("1 of 1"));
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Cancel"));
    QVERIFY(w.button("cmdsave")->isEnabled());
}

void TestFrmMember::opensInMainWindowAndExits()
{
    TestHome home;
    QVERIFY(home.isValid());
    // The member window and two others are registered by name for the main window to open.
    for (const char *name : {"FrmMember", "Frmcardret", "FrmMemDtl"})
        QVERIFY2(isChildWindowRegistered(QLatin1String(name)), name);
    MDIMain main;
    main.show();
    // Opens the child by its registered name; the cast below proves the right class was built.
    QWidget *w = main.showChild(QStringLiteral("FrmMember"));
    QVERIFY(qobject_cast<FrmMember *>(w));
    // QPointer becomes null once the window is destroyed, which shows that Exit really closed it.
    QPointer<QWidget> alive(w);
    // Cancel first empties the window; Exit then closes it.
    ClickButton(w->findChild<QPushButton *>("cmdadd"));
    QPushButton *exit = w->findChild<QPushButton *>("cmdexit");
    ClickButton(exit);
    QVERIFY(main.childWindow(QStringLiteral("FrmMember")));
    QCOMPARE(exit->text(), QStringLiteral("&Exit"));
    ClickButton(exit);
    // Polls, since the window may be destroyed only after the event loop runs.
    QTRY_VERIFY(!alive);
    QVERIFY(!main.childWindow(QStringLiteral("FrmMember")));
}

// After a duplicate clears the proposed id, no later name re-enables Save, and a forced save
// writes nothing. Only Cancel followed by Add proposes a fresh id.
void TestFrmMember::duplicateKeepsSaveDisabledUntilAdd()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "SHARMA"}));
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdadd"));
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("sharma"));
    enter(w.edit("txtname"));
    QCOMPARE(home.messageTexts(), QStringList{"Record Already Exists"});

    // A second, new name does not bring Save back: the id is gone.
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("gupta"));
    enter(w.edit("txtname"));
    QVERIFY(!w.button("cmdsave")->isEnabled());
    // Even a forced save writes no member without an id.
    w.button("cmdsave")->setEnabled(true);
    w.edit("txtcardissue")->setText(QStringLiteral("1"));
    ClickButton(w.button("cmdsave"));
    QCOMPARE(countRows("libmember"), 1);
    // No row with an empty member id was written.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember where memberid = ''")).toInt(), 0);

    // Cancel and Add start afresh.
    ClickButton(w.button("cmdexit"));
    ClickButton(w.button("cmdadd"));
    // 102, because the forced save stored nothing.
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("102"));
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("gupta"));
    enter(w.edit("txtname"));
    QVERIFY(w.button("cmdsave")->isEnabled());
}

// A member with no dates and a title outside the combo list keeps them when other fields are
// saved. A date set later is written on its own.
void TestFrmMember::saveKeepsNullDatesAndUnknownTitle()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"})); // has a date of birth and a membership date
    QVERIFY(addMember({"102", "BATRA"}));
    // Clears the second member's dates and sets a title the form does not offer by default.
    QVERIFY(Db::exec("update libmember set dob = null, issuedt = null, title = 'PROF.' where memberid = '102'").ok);
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdquery"));
    enter(w.edit("txtMemid")); // every member, after the question
    QCOMPARE(w.frame(), QStringLiteral("1 of 2"));
    ClickButton(w.button("CmdNext"));
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("102"));
    // The previous member's date of birth is not shown for this one.
    QCOMPARE(w.findChild<QDateEdit *>(QStringLiteral("dtpDOB"))->text().trimmed(), QString());
    w.edit("TxtPhone")->setText(QStringLiteral("555"));
    home.clearMessages();
    ClickButton(w.button("cmdsave"));
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));
    QCOMPARE(memberValue("102", "phone").toString(), QStringLiteral("555"));
    QVERIFY(memberValue("102", "dob").isNull());
    QVERIFY(memberValue("102", "issuedt").isNull());
    // The unlisted title is written back unchanged.
    QCOMPARE(memberValue("102", "title").toString(), QStringLiteral("PROF."));
    // A date chosen here is written.
    QVERIFY(TypeDate(w.findChild<QDateEdit *>(QStringLiteral("dtpDOB")), QStringLiteral("6/5/1980"), false));
    QVERIFY(PressButton(w.button("cmdsave"), Press::AccessKey));
    // Only the chosen date is written; the membership date stays null.
    QCOMPARE(memberValue("102", "dob").toString(), QStringLiteral("1980-05-06"));
    QVERIFY(memberValue("102", "issuedt").isNull());
    // The status text says "updated" for an existing member, "saved" for a new one.
    QCOMPARE(w.get<QLabel>("LblStatus")->text(), QStringLiteral("Member 102 updated."));

    // A new member added after browsing takes no date of birth from the last one.
    ClickButton(w.button("cmdexit"));
    ClickButton(w.button("cmdadd"));
    // Add leaves the date of birth blank instead of carrying it over.
    QCOMPARE(w.findChild<QDateEdit *>(QStringLiteral("dtpDOB"))->text().trimmed(), QString());
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("CHAWLA"));
    QTest::keyClicks(w.edit("txtcardissue"), QStringLiteral("1"));
    QTest::keyClicks(w.edit("txtDeposit"), QStringLiteral("100"));
    home.clearMessages();
    ClickButton(w.button("cmdsave"));
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));
    QCOMPARE(countRows("libmember"), 3);
    // A new member saved without a date of birth gets a null one.
    QVERIFY(memberValue("103", "dob").isNull());
}

// If the proposed id is taken by another save first, the save reports the next free id without the
// raw database error. It moves the form to that id and keeps the entries; saving again stores the
// member under it.
void TestFrmMember::idTakenMeanwhileProposesTheNext()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}));
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdadd"));
    // 102 is proposed before the other save takes it.
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("102"));
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("verma"));
    enter(w.edit("txtname"));
    w.edit("txtcardissue")->setText(QStringLiteral("1"));
    // Another desk saves its new member as 102 first.
    QVERIFY(addMember({"102", "KAPOOR"}));
    ClickButton(w.button("cmdsave"));
    QCOMPARE(home.messages.size(), 1);
    QVERIFY2(home.messages.first().text.contains(QStringLiteral("103")), qPrintable(home.messages.first().text));
    QVERIFY(!home.messages.first().text.contains(QStringLiteral("UNIQUE")));
    // 103, the next after the 102 now stored.
    QCOMPARE(w.edit("txtMemid")->text(), QStringLiteral("103"));
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("VERMA")); // still on screen
    QCOMPARE(memberValue("102", "name").toString(), QStringLiteral("KAPOOR"));
    home.clearMessages();
    ClickButton(w.button("cmdsave"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(memberValue("103", "name").toString(), QStringLiteral("VERMA"));
}

// Another connection's open read transaction makes the commit fail. One "Error :" message is
// shown, nothing is written, and the form stays ready for another save.
void TestFrmMember::refusedCommitLeavesMemberOnScreen()
{
    TestHome home;
    QVERIFY(home.isValid());
    if (TestHome::onServer())
        QSKIP("the embedded file's journal");
    // Kept for the whole test; isValid must hold before the window opens.
    const RollbackJournal journal;
    QVERIFY(journal.isValid());
    MemberWindow w;
    QVERIFY(open(w));
    ClickButton(w.button("cmdadd"));
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("verma"));
    enter(w.edit("txtname"));
    w.edit("txtcardissue")->setText(QStringLiteral("1"));
    const int timeout = Db::busyTimeout();
    // A short busy wait keeps the refused save quick. The old value is restored once the reader
    // closes, so later tests keep the usual wait.
    Db::setBusyTimeout(100);
    const QString desk = QStringLiteral("reader");
    // A second connection to the same database file under its own name.
    QVERIFY(Db::open(desk, home.file(QStringLiteral("libmain.mdb"))));
    QVERIFY(Db::exec(QStringLiteral("begin"), {}, desk).ok);
    // A read inside the open transaction keeps it active while the window saves.
    QVERIFY(!Db::query(QStringLiteral("select count(*) from libmember"), {}, desk).failed());
    ClickButton(w.button("cmdsave"));
    // Rolled back only after the save has failed, so the lock was held throughout.
    QVERIFY(Db::exec(QStringLiteral("rollback"), {}, desk).ok);
    Db::close(desk);
    Db::setBusyTimeout(timeout);
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(QStringLiteral("Error :")));
    QCOMPARE(countRows("libmember"), 0);
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("VERMA"));
    QVERIFY(w.button("cmdsave")->isEnabled());
}

// A date that is no date, or a birth in the future, stops the save with
// nothing written; the date typed next is the one saved.
void TestFrmMember::saveRefusesADateThenTakesTheCorrectedOne_data()
{
    // Column is the stored field checked after the correction. Press chooses mouse or access key
    // for both Add and Save.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("column");
    QTest::addColumn<Press>("press");
    // A day that does not exist in its month.
    QTest::newRow("date of birth, mouse")
        << "dtpDOB" << "30/02/1980" << "\"30/02/1980\" is not a date. Type it as dd/mm/yyyy." << "dob"
        << Press::Mouse;
    // Tomorrow is computed at run time, so this row stays in the future whenever it runs.
    QTest::newRow("date of birth in the future, access key")
        << "dtpDOB" << QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"))
        << "The date cannot lie in the future." << "dob" << Press::AccessKey;
    // Another day that does not exist in its month, this time in the membership date.
    QTest::newRow("membership date, access key")
        << "MemDt" << "31/04/2004" << "\"31/04/2004\" is not a date. Type it as dd/mm/yyyy." << "issuedt"
        << Press::AccessKey;
}

void TestFrmMember::saveRefusesADateThenTakesTheCorrectedOne()
{
    QFETCH(QString, field);
    QFETCH(QString, wrong);
    QFETCH(QString, message);
    QFETCH(QString, column);
    QFETCH(Press, press);
    TestHome home;
    QVERIFY(home.isValid());
    MemberWindow w;
    QVERIFY(open(w));
    // Add is pressed the same way as Save in each row.
    QVERIFY(PressButton(w.button("cmdadd"), press));
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("RAVI"));
    QTest::keyClicks(w.edit("txtcardissue"), QStringLiteral("1"));
    auto *date = w.findChild<QDateEdit *>(field);
    QVERIFY(TypeDate(date, wrong, false));
    QVERIFY(PressButton(w.button("cmdsave"), press));
    QCOMPARE(home.messageTexts(), QStringList{message});
    QCOMPARE(countRows("libmember"), 0);
    // After the refusal, focus returns to the date box at fault.
    QVERIFY(date->hasFocus());

    home.clearMessages();
    // The correction is typed into the focused box with no further setup.
    QTest::keyClicks(date, QStringLiteral("10/10/1982"));
    QVERIFY(PressButton(w.button("cmdsave"), press));
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));
    // Stored as 101, the first id, because the refused save wrote nothing.
    QCOMPARE(memberValue("101", column).toString(), QStringLiteral("1982-10-10"));
}

// The form at rest shows nobody's date of birth: not after Cancel, not
// after a save.
void TestFrmMember::idleFormShowsNoDateOfBirth()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"})); // born 01/01/1970
    MemberWindow w;
    QVERIFY(open(w));
    auto *dob = w.findChild<QDateEdit *>(QStringLiteral("dtpDOB"));
    QVERIFY(PressButton(w.button("cmdquery"), Press::Mouse));
    QTest::keyClicks(w.edit("txtMemid"), QStringLiteral("101"));
    enter(w.edit("txtMemid"));
    // While browsing, the stored date of birth is shown.
    QCOMPARE(DateText(dob), QStringLiteral("01/01/1970"));
    QVERIFY(PressButton(w.button("cmdexit"), Press::AccessKey));
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Exit"));
    // Cancel returns to idle with the date box blank.
    QCOMPARE(DateText(dob).trimmed(), QString());

    QVERIFY(PressButton(w.button("cmdadd"), Press::Mouse));
    QTest::keyClicks(w.edit("txtname"), QStringLiteral("BATRA"));
    QTest::keyClicks(w.edit("txtcardissue"), QStringLiteral("1"));
    QVERIFY(TypeDate(dob, QStringLiteral("5/8/1975")));
    QVERIFY(PressButton(w.button("cmdsave"), Press::Mouse));
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));
    // 102, the next after the seeded member.
    QCOMPARE(memberValue("102", "dob").toString(), QStringLiteral("1975-08-05"));
    QCOMPARE(w.button("cmdexit")->text(), QStringLiteral("&Exit"));
    // A successful save also leaves the date box blank.
    QCOMPARE(DateText(dob).trimmed(), QString());
}

// Save and Delete act on the member shown, not on an id typed without Enter into the history tab's
// box.
void TestFrmMember::keysTypedElsewhereLeaveTheMemberShown()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}) && addMember({"102", "BAJAJ"}));
    MemberWindow w;
    QVERIFY(open(w));
    // These helpers take the window and a name or text instead of widget pointers.
    QVERIFY(ClickButton(&w, "cmdquery"));
    QVERIFY(TypeInto(w.edit("txtMemid"), QStringLiteral("101")));
    PressEnter();
    QCOMPARE(w.edit("txtname")->text(), QStringLiteral("ARORA"));
    // The member id of the member shown cannot be typed over.
    QVERIFY(!w.edit("txtMemid")->isEnabled());
    // Another id typed into the history tab without Enter changes nothing
    // of what Save and Delete work on.
    QTabBar *tabs = w.get<QTabWidget>("SSTab1")->tabBar();
    // Clicks the centre of the second tab, as a user would, to reach the history box.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // Typed but never confirmed with Enter.
    QVERIFY(TypeInto(w.edit("txtMemberId"), QStringLiteral("102")));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QVERIFY(TypeInto(w.edit("TxtCity"), QStringLiteral("AJMER")));
    // Saves by access key. Only the member shown gets the new city.
    PressAccessKey(&w, 'S');
    QCOMPARE(memberValue("101", "city").toString(), QStringLiteral("AJMER"));
    QCOMPARE(memberValue("102", "city").toString(), QStringLiteral("JAIPUR"));
    QCOMPARE(memberValue("102", "name").toString(), QStringLiteral("BAJAJ"));
    // Deletes by access key. The one message is the confirmation, answered yes by default, and
    // only the shown member goes.
    PressAccessKey(&w, 'D');
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(home.messages.first().title, QStringLiteral("Delete Confirmation"));
    QVERIFY(memberValue("101", "name").isNull());
    QCOMPARE(memberValue("102", "name").toString(), QStringLiteral("BAJAJ"));
}

// Builds the application object and runs each private slot in declaration order. The moc include
// follows because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestFrmMember)
#include "tst_frmmember.moc"
