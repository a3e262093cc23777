/*
 * Tests the card-transactions window: issuing, returning and recording lost cards for a library
 * member. Each test builds a TestHome, stops if it is not valid, inserts members with the
 * fixture's addMember, opens a CardWindow and drives its widgets by object name with QTest key and
 * mouse events. It then checks the message boxes and status lines, the libmember counters (read
 * back through counters), the rows in cardsissued, cardsreturned and receipt, and the list.
 * Several tests change the database behind the window, directly or through a second connection, to
 * check that the window reads the member again before writing and writes nothing when a step
 * fails.
 */
#include "members/frmcardret.h"
#include "members/memberfixture.h"
#include "support/libraryrules.h"
#include "data/statements.h"
#include "widgets/routines.h"
#include "support/operatorkeys.h"
#include "support/operator.h"
#include "support/testhome.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

#include "../reports/pdftext.h"

#include <memory>

namespace {

// Test subclass of the form. It finds child widgets by object name and overrides openMemberDetail,
// so a click in the list records the id instead of opening another window.
class CardWindow : public Frmcardret
{
public:
    // Ids passed to openMemberDetail, in call order. Only clickOnListLooksUpMember reads it.
    QStringList detailsOpened;

    // findChild returns null when no child of that type and name exists, and callers dereference
    // the result without a check. The names must therefore match the form's object names exactly,
    // including their mixed case such as "TxtCardIssued" against "txtcardreturn".
    QLineEdit *edit(const char *name) const { return findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *button(const char *name) const { return findChild<QPushButton *>(QLatin1String(name)); }
    QRadioButton *option(const char *name) const { return findChild<QRadioButton *>(QLatin1String(name)); }
    // The member list is the model behind the tree view "Lvwreturn". The window fills it when it
    // is built, so tests can read it before any look-up.
    QAbstractItemModel *list() const { return findChild<QTreeView *>(QStringLiteral("Lvwreturn"))->model(); }

    // The row of the list for a member, as texts.
    QStringList row(const QString &id) const
    {
        // Scans every row and matches column 0 (the member id) as text. Every column's display
        // text is returned in model order: id, name, issued, returned, lost, occupied, available,
        // deposit and refund.
        QAbstractItemModel *m = list();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, 0).data().toString() == id) {
                QStringList out;
                for (int c = 0; c < m->columnCount(); ++c)
                    out << m->index(r, c).data().toString();
                return out;
            }
        }
        // An empty list means the member has no line. issueForMemberRegisteredSinceListedAddsLine
        // relies on this for a member added after the list was filled.
        return {};
    }

    // Setting the text alone does not look the member up, as operationBeforeLookUpRefused shows.
    // The Return key sent to the id box is what starts the look-up.
    void lookUp(const QString &id)
    {
        QLineEdit *box = edit("txtmemberid");
        box->setText(id);
        QTest::keyClick(box, Qt::Key_Return);
    }

protected:
    // Records the id and shows nothing, so a click in the list can be checked without a second
    // window.
    void openMemberDetail(const QString &memberId) override { detailsOpened << memberId; }
};

// Snapshot of one member's libmember figures. The fields have no initialisers, so a Counters is
// only meaningful as returned by counters().
struct Counters
{
    int issued, available, returned, lost;
    double deposit, refund;
};

// Runs six separate scalar queries on the default connection, one per column. The figures are
// therefore read after any change made through that connection, including updates the tests make
// behind the window.
Counters counters(const QString &id)
{
    return {memberValue(id, "cardsissued").toInt(),   memberValue(id, "cardsavailable").toInt(),
            memberValue(id, "cardsreturned").toInt(), memberValue(id, "cardslost").toInt(),
            memberValue(id, "deposit").toDouble(),    memberValue(id, "refund").toDouble()};
}

} // namespace

// Each private slot is one test case. A slot ending in _data supplies the rows for the slot of the
// same name, and QFETCH reads the current row.
class TestFrmcardret : public QObject
{
    Q_OBJECT

private:
    // Shows the window, makes it the active window and waits until it really is active. Key
    // clicks, access keys and focus checks need an active window, so every test that types checks
    // this result with QVERIFY.
    bool open(CardWindow &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        return QTest::qWaitForWindowActive(&w);
    }

private slots:
    void openingState();
    void listShowsEveryColumnAtOpening();
    void listShowsOccupiedCards();
    void refundProposal_data();
    void refundProposal();
    void returnMoreThanAvailableWhileTyping();
    void refundAboveDepositHeldRefused();
    void cardsReturnedOneByOnePayBackTheDeposit();
    void lostMoreThanAvailableWhileTyping();
    void buttonsRefuseMoreThanAvailable_data();
    void buttonsRefuseMoreThanAvailable();
    void returnMovesCountersAndWritesRow();
    void issueMovesCountersAndWritesRow();
    void issueForMemberRegisteredSinceListedAddsLine();
    void lostMovesCounters();
    void memberIdOfLettersRefused();
    void operationBeforeLookUpRefused_data();
    void operationBeforeLookUpRefused();
    void lookUpOfMissingMember();
    void failedTransactionWritesNothing_data();
    void failedTransactionWritesNothing();
    void countersReadAgainBeforeChecking();
    void memberChangedBetweenCheckAndWrite_data();
    void memberChangedBetweenCheckAndWrite();
    void memberIdTypedOverTheMemberLookedUp_data();
    void memberIdTypedOverTheMemberLookedUp();
    void clickOnListLooksUpMember();
    void optionsEnableTheirFields();
    void cancelForgetsMember();
    void cardCountsAreWholeNumbers_data();
    void cardCountsAreWholeNumbers();
    void doneTransactionEmptiesTheCounts_data();
    void doneTransactionEmptiesTheCounts();
    void refusedCommitShowsNothingDone();
    void issueRefusesADateThenTakesTheCorrectedOne_data();
    void issueRefusesADateThenTakesTheCorrectedOne();
    void issueTakesWholeCardsAndDeposit_data();
    void issueTakesWholeCardsAndDeposit();
};

// Checks the window before any member is looked up. It is never shown, so only states set at
// construction are tested.
void TestFrmcardret::openingState()
{
    TestHome home;
    QVERIFY(home.isValid());
    CardWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Card Transactions"));
    for (const char *name : {"txtmemberid", "txtmemid", "txtcardreturn", "txtrefund", "txtcardlost", "txtremark"})
        QVERIFY2(w.edit(name)->isEnabled(), name);
    // The issue fields start disabled; ticking ChkIssue enables them, as optionsEnableTheirFields
    // shows.
    QVERIFY(!w.edit("TxtCardIssued")->isEnabled());
    QVERIFY(!w.edit("txtDeposit")->isEnabled());
    QVERIFY(!w.button("Cmdlost")->isEnabled());
    // Both date boxes default to today and show dates as dd/MM/yyyy, the form that TypeDate and
    // the date message later use.
    QCOMPARE(w.findChild<QDateEdit *>("DTPreturn")->date(), QDate::currentDate());
    QCOMPARE(w.findChild<QDateEdit *>("DTPlost")->date(), QDate::currentDate());
    QCOMPARE(w.findChild<QDateEdit *>("DTPreturn")->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    // Before a look-up the last button reads "E&xit". A look-up turns it into "&Cancel", as
    // returnMovesCountersAndWritesRow and cancelForgetsMember check.
    QCOMPARE(w.button("Cmdexit")->text(), QStringLiteral("E&xit"));
}

void TestFrmcardret::listShowsEveryColumnAtOpening()
{
    TestHome home;
    QVERIFY(home.isValid());
    // The initialisers fill, in order, id, name, issue date, deposit and cards issued.
    // cardsAvailable stays -1, so addMember writes as many available as issued.
    QVERIFY(addMember({"101", "SHREYA CHAUHAN", QDate(2004, 6, 1), 12500, 4}));
    QVERIFY(addMember({"102", "AARAV FERNANDES", QDate(2004, 6, 1), 300, 3}));
    CardWindow w;
    QVERIFY(open(w));
    auto *list = w.findChild<QTreeView *>(QStringLiteral("Lvwreturn"));
    // Deposit and Refund are read without scrolling.
    QTRY_COMPARE(list->horizontalScrollBar()->maximum(), 0);
    // Section 8 is the refund column, the last one. Its right edge, measured by its size hint,
    // must fit inside the viewport width.
    QVERIFY(list->header()->sectionViewportPosition(8) + list->header()->sectionSizeHint(8)
            <= list->viewport()->width());
}

void TestFrmcardret::listShowsOccupiedCards()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Five issued, one available. The refund and the returned and lost counts are set below, so
    // the occupied figure is derived rather than stored.
    MemberRow m{"101", "ARORA", QDate(2004, 6, 1), 500, 5, 1};
    m.cardsReturned = 1;
    m.cardsLost = 1;
    m.refund = 100;
    QVERIFY(addMember(m));
    CardWindow w;
    // Header 5 is the derived column. Its value for this member is traced in the comment below.
    QCOMPARE(w.list()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Occupied"));
    // 5 issued - (1 available + 1 returned + 1 lost) = 2 held by books.
    QCOMPARE(w.row("101"), (QStringList{"101", "ARORA", "5", "1", "1", "2", "1", "500", "100"}));
}

// In refundProposal the deposit is always 200. Sharing it over 2 cards proposes 100.00 for one
// card; over 3 cards, 66.666… shows as 66.67 for one and 133.33 for two.
void TestFrmcardret::refundProposal_data()
{
    QTest::addColumn<int>("issued");
    QTest::addColumn<QString>("returned");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("2 cards") << 2 << "1" << "100.00";
    QTest::newRow("3 cards") << 3 << "1" << "66.67";
    QTest::newRow("3 cards, two back") << 3 << "2" << "133.33";
}

// The proposal appears in txtrefund while the count is typed, before any button is pressed. No
// message may be raised along the way.
void TestFrmcardret::refundProposal()
{
    QFETCH(int, issued);
    QFETCH(QString, returned);
    QFETCH(QString, proposal);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, issued}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option("ChkReturn"), true);
    // keyClicks types one character at a time, so the proposal follows the text changes of the
    // count box.
    QTest::keyClicks(w.edit("txtcardreturn"), returned);
    QCOMPARE(w.edit("txtrefund")->text(), proposal);
    QVERIFY(home.messages.isEmpty());
}

// No more goes back than the member paid in: a refund above the deposit
// held is refused naming what is held, and nothing is written.
void TestFrmcardret::refundAboveDepositHeldRefused()
{
    TestHome home;
    QVERIFY(home.isValid());
    // A deposit of 100150 on 3 cards: 100150 / 3 = 33383.333…, which is proposed as 33383.33.
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 100150, 3}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option("ChkReturn"), true);
    QTest::keyClicks(w.edit("txtcardreturn"), QStringLiteral("1"));
    QCOMPARE(w.edit("txtrefund")->text(), QStringLiteral("33383.33"));
    // The operator overrides the proposal with more than the deposit held.
    QVERIFY(TypeInto(w.edit("txtrefund"), QStringLiteral("999999")));
    ClickButton(w.button("CmdReturn"));
    // The held deposit is shown with Indian digit grouping (1,00,150.00). Focus goes back to the
    // refund box so it can be corrected.
    QCOMPARE(home.messageTexts(), QStringList{"The refund cannot be more than the deposit held, Rs. 1,00,150.00"});
    QVERIFY(w.edit("txtrefund")->hasFocus());
    // Neither the member's counters nor the cardsreturned or receipt tables change.
    QCOMPARE(counters("101").returned, 0);
    QCOMPARE(counters("101").refund, 0.0);
    QCOMPARE(countRows("cardsreturned"), 0);
    QCOMPARE(countRows("receipt"), 0);
    // Paise beyond two places are no amount either.
    home.clearMessages();
    // An amount with three decimal places is refused with a different message from the one above
    // the deposit.
    QVERIFY(TypeInto(w.edit("txtrefund"), QStringLiteral("10.555")));
    ClickButton(w.button("CmdReturn"));
    QCOMPARE(home.messageTexts(), QStringList{"enter valid refund"});
    QCOMPARE(countRows("cardsreturned"), 0);
}

// Three cards on Rs 200 handed back one at a time: each refund is whole
// paise, the last takes what is left, and the refunds equal their receipts.
void TestFrmcardret::cardsReturnedOneByOnePayBackTheDeposit()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 3}));
    CardWindow w;
    QVERIFY(open(w));
    // The three proposals add up to the whole deposit: 66.67 + 66.67 + 66.66 = 200.00.
    const QStringList proposals{"66.67", "66.67", "66.66"};
    for (const QString &proposal : proposals) {
        home.clearMessages();
        // The member is looked up afresh in each round, because a completed transaction empties
        // the count and a second click does nothing (doneTransactionEmptiesTheCounts).
        w.lookUp("101");
        SetTicked(w.option("ChkReturn"), true);
        QTest::keyClicks(w.edit("txtcardreturn"), QStringLiteral("1"));
        QCOMPARE(w.edit("txtrefund")->text(), proposal);
        ClickButton(w.button("CmdReturn"));
        // This comparison holds from the second round on only because clearMessages at the top of
        // the loop also empties statusLines.
        QCOMPARE(home.statusLines, QStringList{"return done"});
    }
    QCOMPARE(counters("101").returned, 3);
    // Compared in whole paise, because the sum of three binary doubles such as 66.67 need not
    // equal 200.0 exactly.
    QCOMPARE(qRound64(counters("101").refund * 100), 20000);
    // Refund receipts hold money out as negative paise, so the three together sum to -20000.
    QCOMPARE(Db::scalar("select sum(paise) from receipt where kind = 'REFUND'").toLongLong(), -20000);
    const QStringList refunds{"66.67", "66.67", "66.66"};
    // Sorting by refund descending lines the rows up with the refunds list below: 66.67, 66.67,
    // 66.66.
    const Recordset rows = OpenRecordset(QStringLiteral("select refund from cardsreturned order by refund desc"));
    for (int r = 0; r < rows.recordCount(); ++r)
        QCOMPARE(QString::number(rows.valueAt(r, 0).toDouble(), 'f', 10), QString::number(refunds.at(r).toDouble(), 'f', 10));
    // BrokenLibraryRules is expected to return nothing. Any entries are joined into the failure
    // text.
    const QStringList broken = BrokenLibraryRules();
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1String("; "))));
}

void TestFrmcardret::returnMoreThanAvailableWhileTyping()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Three issued but only one available, so a return of two must be refused.
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 3, 1}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option("ChkReturn"), true);
    // The refusal comes while typing. The box is reset to "0" and left selected, so the next key
    // replaces it, and the refund proposal falls to 0.00.
    QTest::keyClicks(w.edit("txtcardreturn"), QStringLiteral("2"));
    QCOMPARE(home.messageTexts(), QStringList{"Cards returned cannot be greater than available"});
    QCOMPARE(w.edit("txtcardreturn")->text(), QStringLiteral("0"));
    QCOMPARE(w.edit("txtcardreturn")->selectedText(), QStringLiteral("0"));
    QCOMPARE(w.edit("txtrefund")->text(), QStringLiteral("0.00"));
}

void TestFrmcardret::lostMoreThanAvailableWhileTyping()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 3, 1}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option("ChkLost"), true);
    // "1" fits the one available card and raises no message. The next "0" makes the box read "10",
    // which does not.
    QTest::keyClicks(w.edit("txtcardlost"), QStringLiteral("1"));
    QVERIFY(home.messages.isEmpty());
    QTest::keyClicks(w.edit("txtcardlost"), QStringLiteral("0"));
    QCOMPARE(home.messageTexts(), QStringList{"Cards lost cannot be greater than available"});
    QCOMPARE(w.edit("txtcardlost")->text(), QStringLiteral("0"));
}

// Both messages name 1 as the maximum. That is the available count set by the update in the test,
// not the 3 available when the count was typed.
void TestFrmcardret::buttonsRefuseMoreThanAvailable_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("return") << "txtcardreturn" << "CmdReturn" << "Maximum cards can be returned are 1";
    QTest::newRow("lost") << "txtcardlost" << "Cmdlost" << "Maximum cards can be lost are 1";
}

void TestFrmcardret::buttonsRefuseMoreThanAvailable()
{
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(QString, message);
    TestHome home;
    QVERIFY(home.isValid());
    // Three issued and three available, so typing 2 raises no message.
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 300, 3, 3}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    QTest::keyClicks(w.edit(qPrintable(field)), QStringLiteral("2"));
    QVERIFY(home.messages.isEmpty());
    // Two books go out elsewhere: one card is free now.
    QVERIFY(Db::exec("update libmember set cardsavailable = 1 where memberid = '101'").ok);
    // No option is ticked in this test, and Cmdlost starts disabled. It is enabled by hand so the
    // lost row reaches the button's check.
    w.button("Cmdlost")->setEnabled(true);
    ClickButton(w.button(qPrintable(button)));
    // The refusal may come as a message box or as a status line. Concatenating both lets either
    // satisfy the check.
    QCOMPARE(home.messageTexts() + home.statusLines, QStringList{message});
    const Counters c = counters("101");
    QCOMPARE(c.available, 1);
    QCOMPARE(c.returned, 0);
    QCOMPARE(c.lost, 0);
    QCOMPARE(countRows("cardsreturned"), 0);
}

void TestFrmcardret::returnMovesCountersAndWritesRow()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Three issued and two available leaves one card held by a book.
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 300, 3, 2})); // one book out
    CardWindow w;
    QVERIFY(open(w));
    const QStringList before = w.row("101");
    w.lookUp("101");
    QVERIFY(w.button("CmdReturn")->isEnabled());
    // The caption change shows that a member is now looked up.
    QCOMPARE(w.button("Cmdexit")->text(), QStringLiteral("&Cancel"));
    SetTicked(w.option("ChkReturn"), true);
    QTest::keyClicks(w.edit("txtcardreturn"), QStringLiteral("2"));
    // 300 × 2 / 3 = 200.00 is the proposal for returning two of three cards.
    QCOMPARE(w.edit("txtrefund")->text(), QStringLiteral("200.00"));
    // The refund may be changed before the return.
    w.edit("txtrefund")->setText(QStringLiteral("180"));
    ClickButton(w.button("CmdReturn"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"return done"});

    const Counters c = counters("101");
    // Available falls from 2 to 0 and returned rises from 0 to 2. Issued and deposit are
    // unchanged; the money paid back is kept in refund, not taken off the deposit.
    QCOMPARE(c.available, 0);
    QCOMPARE(c.returned, 2);
    QCOMPARE(c.issued, 3);
    QCOMPARE(c.refund, 180.0);
    QCOMPARE(c.deposit, 300.0);
    const Recordset row = OpenRecordset(QStringLiteral("select memberid,cardsreturned,returndt,refund from cardsreturned"));
    QCOMPARE(row.recordCount(), 1);
    QCOMPARE(row.text(0), QStringLiteral("101"));
    QCOMPARE(row.value(1).toInt(), 2);
    QCOMPARE(row.value(2).toDate(), QDate::currentDate());
    QCOMPARE(row.value(3).toDouble(), 180.0);
    // The refund paid is one receipt, money out, offered to the member.
    const Recordset receipt = OpenRecordset(QStringLiteral("select receiptno,memberid,kind,paise from receipt"));
    QCOMPARE(receipt.recordCount(), 1);
    QCOMPARE(receipt.text(1), QStringLiteral("101"));
    QCOMPARE(receipt.text(2), QStringLiteral("REFUND"));
    // -18000 paise is the 180.00 refund as money out.
    QCOMPARE(receipt.value(3).toLongLong(), -18000);
    auto *print = w.findChild<QPushButton *>(QStringLiteral("cmdReceipt"));
    QVERIFY(print && print->isVisible());
    // The slip's text is checked only where a PDF-to-text tool is present; elsewhere only the
    // button is checked.
    if (HavePdfToText()) {
        const QString slip = home.file(QStringLiteral("slip.pdf"));
        // The file dialog handler answers with the slip path, so no dialog waits for input. It is
        // cleared straight after the click.
        setFileDialogHandler([slip](const FileDialogRequest &) { return slip; });
        QVERIFY(ClickButton(print));
        setFileDialogHandler({});
        const QString text = PdfText(slip).simplified();
        for (const QString &part : {QStringLiteral("Receipt No. %1").arg(receipt.value(0).toLongLong()),
                                    QStringLiteral("101 MR. ARORA"), QStringLiteral("Refund of deposit"),
                                    QStringLiteral("Rs. -180.00"), QStringLiteral("Minus Rupees One Hundred Eighty only")})
            QVERIFY2(text.contains(part), qPrintable(part + " in: " + text));
    }

    // The list is read again: Occupied stays, Available and Returned move.
    const QStringList after = w.row("101");
    // Occupied is unchanged: 3 − (2 available + 0 returned + 0 lost) = 1 before, and 3 − (0 + 2 +
    // 0) = 1 after.
    QCOMPARE(after.at(5), before.at(5));
    QCOMPARE(after.at(6), QStringLiteral("0"));
    QCOMPARE(after.at(3), QStringLiteral("2"));
    QCOMPARE(after.at(8), QStringLiteral("180"));
}

void TestFrmcardret::issueMovesCountersAndWritesRow()
{
    TestHome home;
    QVERIFY(home.isValid());
    // One issued, none available, deposit 100.
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 100, 1, 0}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option("ChkIssue"), true);
    QTest::keyClicks(w.edit("TxtCardIssued"), QStringLiteral("2"));
    QTest::keyClicks(w.edit("txtDeposit"), QStringLiteral("150"));
    // The date typed in DTPreturn becomes the issue date, as the issuedt check below shows.
    QVERIFY(TypeDate(w.findChild<QDateEdit *>("DTPreturn"), QStringLiteral("15/08/2004")));
    QVERIFY(PressButton(w.button("CmdIssue"), Press::Mouse));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"Issue done"});

    const Counters c = counters("101");
    // Issued goes from 1 to 1 + 2 = 3, available from 0 to 0 + 2 = 2, and deposit from 100 to 100
    // + 150 = 250.
    QCOMPARE(c.issued, 3);
    QCOMPARE(c.available, 2);
    QCOMPARE(c.deposit, 250.0);
    const Recordset row = OpenRecordset(QStringLiteral("select memberid,cardsissued,issuedt,deposit from cardsissued"));
    QCOMPARE(row.recordCount(), 1);
    QCOMPARE(row.text(0), QStringLiteral("101"));
    QCOMPARE(row.value(1).toInt(), 2);
    // The date typed as 15/08/2004 is stored as 15 August 2004.
    QCOMPARE(row.value(2).toDate(), QDate(2004, 8, 15));
    QCOMPARE(row.value(3).toDouble(), 150.0);
    QCOMPARE(w.row("101").at(2), QStringLiteral("3"));
    QCOMPARE(w.row("101").at(7), QStringLiteral("250"));
    const Recordset receipt = OpenRecordset(QStringLiteral("select memberid,kind,paise from receipt"));
    QCOMPARE(receipt.recordCount(), 1);
    // Column 1 of this query is kind. A card issue is money in, so the receipt holds +15000 paise
    // for the 150 deposit.
    QCOMPARE(receipt.text(1), QStringLiteral("CARD"));
    QCOMPARE(receipt.value(2).toLongLong(), 15000);
}

// The list redraws only the member changed; a member registered after the
// window filled its list still gets a line, in id order, the others intact.
void TestFrmcardret::issueForMemberRegisteredSinceListedAddsLine()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 100, 1, 0}));
    CardWindow w;
    QVERIFY(open(w));
    // Row 101 is read before the issue so it can be compared afterwards.
    const QStringList first = w.row("101");
    // Member 102 is added after the window filled its list, so it has no line until a transaction
    // touches it.
    QVERIFY(addMember({"102", "BAJAJ", QDate(2004, 6, 2), 100, 1, 0}));
    QVERIFY(w.row("102").isEmpty());
    w.lookUp("102");
    SetTicked(w.option("ChkIssue"), true);
    QTest::keyClicks(w.edit("TxtCardIssued"), QStringLiteral("1"));
    QTest::keyClicks(w.edit("txtDeposit"), QStringLiteral("50"));
    ClickButton(w.button("CmdIssue"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"Issue done"});
    // The new line sits at index 1, after 101, in id order.
    QCOMPARE(w.list()->rowCount(), 2);
    QCOMPARE(w.list()->index(1, 0).data().toString(), QStringLiteral("102"));
    // Issued rises from 1 to 1 + 1 = 2 and deposit from 100 to 100 + 50 = 150.
    QCOMPARE(w.row("102").at(2), QStringLiteral("2"));
    QCOMPARE(w.row("102").at(7), QStringLiteral("150"));
    QCOMPARE(w.row("101"), first);
}

void TestFrmcardret::lostMovesCounters()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option("ChkLost"), true);
    QTest::keyClicks(w.edit("txtcardlost"), QStringLiteral("1"));
    ClickButton(w.button("Cmdlost"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"Lost card entry done"});
    const Counters c = counters("101");
    // A lost card moves only libmember: lost rises by one, available drops from 2 to 1, and no
    // transaction row is written.
    QCOMPARE(c.lost, 1);
    QCOMPARE(c.available, 1);
    QCOMPARE(c.issued, 2);
    QCOMPARE(countRows("cardsreturned"), 0);
    QCOMPARE(countRows("cardsissued"), 0);
    // Column 4 of the list is the lost count.
    QCOMPARE(w.row("101").at(4), QStringLiteral("1"));
}

void TestFrmcardret::memberIdOfLettersRefused()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}));
    CardWindow w;
    QVERIFY(open(w));
    w.edit("txtmemberid")->setText(QStringLiteral("ABC"));
    // The issue is attempted without ticking ChkIssue. The id is refused before any other check,
    // and its text is selected in the focused box for retyping.
    ClickButton(w.button("CmdIssue"));
    QCOMPARE(home.messageTexts(), QStringList{"Enter Valid Member ID"});
    QCOMPARE(QApplication::focusWidget(), w.edit("txtmemberid"));
    QCOMPARE(w.edit("txtmemberid")->selectedText(), QStringLiteral("ABC"));
    QCOMPARE(countRows("cardsissued"), 0);
}

void TestFrmcardret::operationBeforeLookUpRefused_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::newRow("issue") << "ChkIssue" << "TxtCardIssued" << "CmdIssue";
    QTest::newRow("return") << "ChkReturn" << "txtcardreturn" << "CmdReturn";
    QTest::newRow("lost") << "ChkLost" << "txtcardlost" << "Cmdlost";
}

void TestFrmcardret::operationBeforeLookUpRefused()
{
    QFETCH(QString, option);
    QFETCH(QString, field);
    QFETCH(QString, button);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    // The window is never shown and the id box is never left, so no look-up runs.
    CardWindow w;
    // Not shown: the id box is never left, so no look-up runs.
    SetTicked(w.option(qPrintable(option)), true);
    w.edit(qPrintable(field))->setText(QStringLiteral("1"));
    w.edit("txtmemberid")->setText(QStringLiteral("101"));
    ClickButton(w.button(qPrintable(button)));
    // Member 101 exists, yet the message is the one for an unknown id, because the operation works
    // only on a member that has been looked up.
    QCOMPARE(home.messageTexts(), QStringList{"MemberID does not exist"});
    const Counters c = counters("101");
    QCOMPARE(c.issued, 2);
    QCOMPARE(c.available, 2);
    QCOMPARE(c.lost, 0);
    QCOMPARE(countRows("cardsissued"), 0);
    QCOMPARE(countRows("cardsreturned"), 0);
}

void TestFrmcardret::lookUpOfMissingMember()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA"}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("555");
    QCOMPARE(home.messageTexts(), QStringList{"MemberID does not exist"});
    // The missing-member message offers only an Ok button.
    QCOMPARE(home.messages.first().buttons, MsgButtons::Ok);

    // An issue for it writes nothing at all.
    home.clearMessages();
    // An issue attempted after a failed look-up is refused with the same message.
    SetTicked(w.option("ChkIssue"), true);
    w.edit("TxtCardIssued")->setText(QStringLiteral("1"));
    w.edit("txtDeposit")->setText(QStringLiteral("100"));
    ClickButton(w.button("CmdIssue"));
    QCOMPARE(home.messageTexts(), QStringList{"MemberID does not exist"});
    QCOMPARE(countRows("cardsissued"), 0);
}

// Each row drops the table written by the second statement of a transaction. The receipt rows
// check that a payment and its receipt are written together or not at all.
void TestFrmcardret::failedTransactionWritesNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("button");
    QTest::newRow("issue") << "cardsissued" << "ChkIssue" << "CmdIssue";
    QTest::newRow("return") << "cardsreturned" << "ChkReturn" << "CmdReturn";
    // A payment whose receipt cannot be written is not made either.
    QTest::newRow("issue's receipt") << "receipt" << "ChkIssue" << "CmdIssue";
    QTest::newRow("return's receipt") << "receipt" << "ChkReturn" << "CmdReturn";
}

void TestFrmcardret::failedTransactionWritesNothing()
{
    QFETCH(QString, table);
    QFETCH(QString, option);
    QFETCH(QString, button);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option(qPrintable(option)), true);
    // All three count boxes and the deposit are filled, so each row needs only its own option and
    // button.
    w.edit("TxtCardIssued")->setText(QStringLiteral("1"));
    w.edit("txtDeposit")->setText(QStringLiteral("100"));
    w.edit("txtcardreturn")->setText(QStringLiteral("1"));
    QCOMPARE(home.messages.size(), 0);

    // The second statement of the pair fails: its table is gone.
    QVERIFY(Db::exec("drop table " + table).ok);
    ClickButton(w.button(qPrintable(button)));
    QCOMPARE(home.messages.size(), 1);
    // The failure is reported once, as a message starting "Error :".
    QVERIFY2(home.messages.first().text.startsWith(QStringLiteral("Error :")), qPrintable(home.messages.first().text));
    const Counters c = counters("101");
    // The counters, deposit and refund are as before the click. receiptcounter's lastno stays 0,
    // so no receipt number was used up.
    QCOMPARE(c.issued, 2);
    QCOMPARE(c.available, 2);
    QCOMPARE(c.returned, 0);
    QCOMPARE(c.deposit, 200.0);
    QCOMPARE(c.refund, 0.0);
    QCOMPARE(Db::scalar(QStringLiteral("select lastno from receiptcounter")).toInt(), 0);
}

void TestFrmcardret::countersReadAgainBeforeChecking()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option("ChkReturn"), true);
    // Two cards returned with two available raises no message while typing.
    QTest::keyClicks(w.edit("txtcardreturn"), QStringLiteral("2"));
    QVERIFY(home.messages.isEmpty());
    // A book goes out in the meantime.
    QVERIFY(Db::exec("update libmember set cardsavailable = 1 where memberid = '101'").ok);
    ClickButton(w.button("CmdReturn"));
    // The message names 1, so the counters were read again at the click rather than taken from the
    // look-up.
    QCOMPARE(home.messageTexts(), QStringList{"Maximum cards can be returned are 1"});
    QCOMPARE(counters("101").available, 1);
}

void TestFrmcardret::memberChangedBetweenCheckAndWrite_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("otherDesk");
    QTest::addColumn<QString>("message");
    // The return and lost rows lend every card out from the other desk. The issue row removes the
    // member instead.
    const QString lend = QStringLiteral("update libmember set cardsavailable = 0 where memberid = '101'");
    QTest::newRow("return") << "ChkReturn" << "txtcardreturn" << "CmdReturn" << lend
                            << "Maximum cards can be returned are 0";
    QTest::newRow("lost") << "ChkLost" << "txtcardlost" << "Cmdlost" << lend << "Maximum cards can be lost are 0";
    QTest::newRow("issue to a member removed") << "ChkIssue" << "TxtCardIssued" << "CmdIssue"
                                               << "delete from libmember where memberid = '101'"
                                               << "MemberID does not exist";
}

void TestFrmcardret::memberChangedBetweenCheckAndWrite()
{
    QFETCH(QString, option);
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(QString, otherDesk);
    QFETCH(QString, message);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option(qPrintable(option)), true);
    // "2" is typed in whichever count box the row uses. The deposit is set too, for the issue row,
    // and Cmdlost is enabled by hand because it starts disabled.
    w.edit(qPrintable(field))->setText(QStringLiteral("2"));
    w.edit("txtDeposit")->setText(QStringLiteral("100"));
    w.button("Cmdlost")->setEnabled(true);
    // Another desk is saving this member while this one checks it; once this
    // desk's write waits, the other changes the member and lets go.
    const QString other = QStringLiteral("otherdesk");
    // A second connection named "otherdesk" is opened on the same library.
    QVERIFY(Db::open(other, home.libraryPlace()));
    // Inside its open transaction, a no-op update takes the write lock on the member. This desk's
    // write must then wait for it.
    auto hold = std::make_unique<DbTransaction>(other);
    QVERIFY(hold->isActive());
    QVERIFY(Db::exec(QStringLiteral("update libmember set cardsavailable = cardsavailable where memberid = '101'"), {},
                     other)
                .ok);
    bool lent = false;
    // When the window first reports that it is waiting, the other desk applies its change and
    // commits, which releases the lock. lent keeps this from running twice.
    setDataBusyHook([&](bool busy) {
        if (busy && !lent)
            lent = Db::exec(otherDesk, {}, other).ok && hold->commit();
    });
    ClickButton(w.button(qPrintable(button)));
    // The hook is cleared before the transaction object and its connection are destroyed.
    setDataBusyHook({});
    hold.reset();
    Db::close(other);
    // lent being true proves the window waited on the lock and the other change landed first.
    QVERIFY(lent);
    // The message reflects the other desk's change, so the member is checked again once the write
    // can proceed, and nothing is written.
    QCOMPARE(home.messageTexts() + home.statusLines, QStringList{message});
    const Counters c = counters("101");
    QCOMPARE(c.available, 0);
    QCOMPARE(c.returned, 0);
    QCOMPARE(c.lost, 0);
    QCOMPARE(countRows("cardsreturned"), 0);
    QCOMPARE(countRows("cardsissued"), 0);
}

void TestFrmcardret::memberIdTypedOverTheMemberLookedUp_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("field");
    // I, R and L are the access keys of the Issue, Return and Lost buttons.
    QTest::addColumn<char>("accessKey");
    QTest::newRow("issue") << "ChkIssue" << "TxtCardIssued" << 'I';
    QTest::newRow("return") << "ChkReturn" << "txtcardreturn" << 'R';
    QTest::newRow("lost") << "ChkLost" << "txtcardlost" << 'L';
}

void TestFrmcardret::memberIdTypedOverTheMemberLookedUp()
{
    QFETCH(QString, option);
    QFETCH(QString, field);
    QFETCH(char, accessKey);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    QVERIFY(addMember({"102", "BAJAJ", QDate(2004, 6, 1), 300, 3}));
    CardWindow w;
    QVERIFY(open(w));
    // Typing 101 and pressing Enter looks the member up, as in lookUp.
    QVERIFY(TypeInto(w.edit("txtmemberid"), QStringLiteral("101")));
    PressEnter();
    QVERIFY(SetTicked(w.option(qPrintable(option)), true));
    QVERIFY(TypeInto(w.edit(qPrintable(field)), QStringLiteral("1")));
    // Only the issue row has an enabled deposit box.
    if (w.edit("txtDeposit")->isEnabled())
        QVERIFY(TypeInto(w.edit("txtDeposit"), QStringLiteral("100")));
    // Another id typed over 101 and not looked up: the operation has no
    // member to work on.
    QVERIFY(TypeInto(w.edit("txtmemberid"), QStringLiteral("102")));
    // The access key presses the button without the id box's look-up running for 102.
    PressAccessKey(&w, accessKey);
    QCOMPARE(home.messageTexts(), QStringList{"MemberID does not exist"});
    // Both members keep their counters, deposits and refunds.
    for (const QString id : {"101", "102"}) {
        const Counters c = counters(id);
        QCOMPARE(c.issued, id == QLatin1String("101") ? 2 : 3);
        QCOMPARE(c.available, c.issued);
        QCOMPARE(c.returned + c.lost, 0);
        QCOMPARE(c.deposit, id == QLatin1String("101") ? 200.0 : 300.0);
        QCOMPARE(c.refund, 0.0);
    }
    QCOMPARE(countRows("cardsissued"), 0);
    QCOMPARE(countRows("cardsreturned"), 0);
}

void TestFrmcardret::clickOnListLooksUpMember()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    QVERIFY(addMember({"102", "BAJAJ", QDate(2004, 6, 1), 300, 3}));
    CardWindow w;
    QVERIFY(open(w));
    auto *view = w.findChild<QTreeView *>("Lvwreturn");
    // Column 1 of the second row is member 102's name. Clicking its centre selects the row.
    const QModelIndex second = view->model()->index(1, 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
    // The click copies the id into the box, looks the member up and asks for its detail once.
    QCOMPARE(w.edit("txtmemberid")->text(), QStringLiteral("102"));
    QCOMPARE(w.detailsOpened, QStringList{"102"});
    QVERIFY(w.button("CmdReturn")->isEnabled());
    SetTicked(w.option("ChkReturn"), true);
    QTest::keyClicks(w.edit("txtcardreturn"), QStringLiteral("1"));
    // Member 102 holds 300 on 3 cards, so one card proposes 300 / 3 = 100.00.
    QCOMPARE(w.edit("txtrefund")->text(), QStringLiteral("100.00"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmcardret::optionsEnableTheirFields()
{
    TestHome home;
    QVERIFY(home.isValid());
    CardWindow w;
    QVERIFY(open(w));
    // Text placed in the lost box before any option is ticked, to show that ticking Issue clears
    // it.
    w.edit("txtcardlost")->setText(QStringLiteral("1"));
    // No member is looked up; the options enable and disable fields on their own.
    SetTicked(w.option("ChkIssue"), true);
    QVERIFY(w.button("CmdIssue")->isEnabled());
    QVERIFY(!w.button("CmdReturn")->isEnabled());
    QVERIFY(!w.button("Cmdlost")->isEnabled());
    QVERIFY(w.edit("TxtCardIssued")->isEnabled());
    QVERIFY(w.edit("txtDeposit")->isEnabled());
    QVERIFY(!w.edit("txtcardlost")->isEnabled());
    QCOMPARE(w.edit("txtcardlost")->text(), QString());
    // Ticking an option moves focus to that option's count box.
    QCOMPARE(QApplication::focusWidget(), w.edit("TxtCardIssued"));

    SetTicked(w.option("ChkLost"), true);
    QVERIFY(w.button("Cmdlost")->isEnabled());
    QVERIFY(!w.button("CmdIssue")->isEnabled());
    QVERIFY(!w.edit("TxtCardIssued")->isEnabled());
    QVERIFY(w.edit("txtcardlost")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), w.edit("txtcardlost"));
}

void TestFrmcardret::cancelForgetsMember()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    // With a member looked up, this button acts as Cancel. The window stays open, the id is
    // cleared, Return is disabled and focus goes back to the id box.
    ClickButton(w.button("Cmdexit"));
    QCOMPARE(w.button("Cmdexit")->text(), QStringLiteral("E&xit"));
    QCOMPARE(w.edit("txtmemberid")->text(), QString());
    QVERIFY(!w.button("CmdReturn")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), w.edit("txtmemberid"));
    QVERIFY(w.isVisible());

    // No member is looked up any more: nothing to propose a refund from.
    w.edit("txtcardreturn")->setText(QStringLiteral("1"));
    // With no member looked up, a return count proposes no refund and raises no message.
    QCOMPARE(w.edit("txtrefund")->text(), QString());
    QVERIFY(home.messages.isEmpty());

    // After Cancel the same button is Exit again, and clicking it hides the window.
    ClickButton(w.button("Cmdexit"));
    QVERIFY(!w.isVisible());
}

void TestFrmcardret::cardCountsAreWholeNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("typed");
    QTest::newRow("return 1.5") << "txtcardreturn" << "CmdReturn" << "ChkReturn" << "1.5";
    QTest::newRow("lost 1.5") << "txtcardlost" << "Cmdlost" << "ChkLost" << "1.5";
    QTest::newRow("issue 1.5") << "TxtCardIssued" << "CmdIssue" << "ChkIssue" << "1.5";
    // "1," checks that a trailing comma is refused as well as a decimal point.
    QTest::newRow("return 1,") << "txtcardreturn" << "CmdReturn" << "ChkReturn" << "1,";
}

void TestFrmcardret::cardCountsAreWholeNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(QString, option);
    QFETCH(QString, typed);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option(qPrintable(option)), true);
    QTest::keyClicks(w.edit(qPrintable(field)), typed);
    // Refused while typing: no refund proposed for part of a card.
    if (field != QLatin1String("TxtCardIssued")) {
        QVERIFY(!home.messages.isEmpty());
        QCOMPARE(home.messages.first().text, QStringLiteral("Enter a whole number of cards"));
        // 150 would be 200 × 1.5 / 2, a refund for one and a half cards.
        QVERIFY(w.edit("txtrefund")->text() != QStringLiteral("150"));
        QVERIFY(!w.edit(qPrintable(field))->text().contains(QLatin1Char('.')));
    }
    // And at the button, whatever the box holds.
    home.clearMessages();
    // Blocking signals puts the text in place without the typing checks running, so the button's
    // own check is what refuses it.
    w.edit(qPrintable(field))->blockSignals(true);
    w.edit(qPrintable(field))->setText(typed);
    w.edit(qPrintable(field))->blockSignals(false);
    // Enabled by hand, since Cmdlost starts disabled.
    w.button(qPrintable(button))->setEnabled(true);
    ClickButton(w.button(qPrintable(button)));
    QCOMPARE(home.messageTexts(), QStringList{"Enter a whole number of cards"});
    const Counters c = counters("101");
    QCOMPARE(c.issued, 2);
    QCOMPARE(c.available, 2);
    QCOMPARE(c.returned, 0);
    QCOMPARE(c.lost, 0);
    QCOMPARE(countRows("cardsreturned") + countRows("cardsissued"), 0);
}

void TestFrmcardret::doneTransactionEmptiesTheCounts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("done");
    QTest::newRow("issue") << "TxtCardIssued" << "CmdIssue" << "ChkIssue" << "Issue done";
    QTest::newRow("return") << "txtcardreturn" << "CmdReturn" << "ChkReturn" << "return done";
    QTest::newRow("lost") << "txtcardlost" << "Cmdlost" << "ChkLost" << "Lost card entry done";
}

void TestFrmcardret::doneTransactionEmptiesTheCounts()
{
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(QString, option);
    QFETCH(QString, done);
    TestHome home;
    QVERIFY(home.isValid());
    // Four issued and all available, so one card can be issued, returned or lost.
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 400, 4}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option(qPrintable(option)), true);
    QTest::keyClicks(w.edit(qPrintable(field)), QStringLiteral("1"));
    // Enabled by hand so the lost row can use Cmdlost.
    w.button(qPrintable(button))->setEnabled(true);
    ClickButton(w.button(qPrintable(button)));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{done});
    // A completed transaction empties its count box.
    QVERIFY(w.edit(qPrintable(field))->text().isEmpty());
    const Counters once = counters("101");
    // A second click does not repeat the transaction.
    home.clearMessages();
    // The second click finds an empty count, so the transaction is not repeated. The counters are
    // compared with those read after the first click.
    ClickButton(w.button(qPrintable(button)));
    QVERIFY(!(home.messageTexts() + home.statusLines).contains(done));
    const Counters twice = counters("101");
    QCOMPARE(twice.issued, once.issued);
    QCOMPARE(twice.available, once.available);
    QCOMPARE(twice.returned, once.returned);
    QCOMPARE(twice.lost, once.lost);
}

void TestFrmcardret::refusedCommitShowsNothingDone()
{
    TestHome home;
    QVERIFY(home.isValid());
    // The test depends on the embedded database file's locking and journal, so it is skipped when
    // the library is on a server.
    if (TestHome::onServer())
        QSKIP("the embedded file's journal");
    // The journal object is kept for the whole test.
    const RollbackJournal journal;
    QVERIFY(journal.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 400, 4}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    SetTicked(w.option("ChkIssue"), true);
    QTest::keyClicks(w.edit("TxtCardIssued"), QStringLiteral("1"));
    // Another program reads the file and holds its lock past our wait.
    const int timeout = Db::busyTimeout();
    Db::setBusyTimeout(100);
    const QString desk = QStringLiteral("reader");
    // A second connection opens the library file directly.
    QVERIFY(Db::open(desk, home.file(QStringLiteral("libmain.mdb"))));
    // An open transaction that has read the member table holds a lock on the file until the
    // rollback below.
    QVERIFY(Db::exec(QStringLiteral("begin"), {}, desk).ok);
    QVERIFY(!Db::query(QStringLiteral("select count(*) from libmember"), {}, desk).failed());
    // The issue cannot commit while the reader holds its lock. It fails with a single "Error :"
    // message, and issued stays at 4.
    ClickButton(w.button("CmdIssue"));
    QVERIFY(Db::exec(QStringLiteral("rollback"), {}, desk).ok);
    Db::close(desk);
    Db::setBusyTimeout(timeout);
    QCOMPARE(home.messages.size(), 1);
    QVERIFY2(home.messages.first().text.startsWith(QStringLiteral("Error :")), qPrintable(home.messages.first().text));
    QCOMPARE(counters("101").issued, 4);
    QCOMPARE(countRows("cardsissued"), 0);
    // The connection is usable again: the same issue now goes through.
    home.clearMessages();
    // Once the reader rolls back, the same click succeeds with the "1" still in the count box, and
    // issued goes from 4 to 5.
    ClickButton(w.button("CmdIssue"));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"Issue done"});
    QCOMPARE(counters("101").issued, 5);
}

void TestFrmcardret::issueTakesWholeCardsAndDeposit_data()
{
    QTest::addColumn<QString>("cards");
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Each refused deposit sends focus to the deposit box. The "too many cards" row sends it to
    // the count box, because 150 is above the 100 allowed. An empty focus marks the one row that
    // succeeds.
    QTest::newRow("deposit grouped") << "1" << "1,500" << "enter valid deposit" << "txtDeposit";
    QTest::newRow("deposit with letters") << "1" << "12abc" << "enter valid deposit" << "txtDeposit";
    QTest::newRow("deposit exponent") << "1" << "1e5" << "enter valid deposit" << "txtDeposit";
    QTest::newRow("deposit negative") << "1" << "-50" << "enter valid deposit" << "txtDeposit";
    QTest::newRow("deposit beyond bound") << "1" << "99999999" << "enter valid deposit" << "txtDeposit";
    QTest::newRow("too many cards") << "150" << "100" << "No more than 100 cards at a time" << "TxtCardIssued";
    QTest::newRow("taken") << "2" << "150" << "Issue done" << "";
}

void TestFrmcardret::issueTakesWholeCardsAndDeposit()
{
    QFETCH(QString, cards);
    QFETCH(QString, deposit);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 100, 1, 0}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    // A real mouse click ticks the option here, rather than SetTicked.
    QTest::mouseClick(w.option("ChkIssue"), Qt::LeftButton);
    QTest::keyClicks(w.edit("TxtCardIssued"), cards);
    // The deposit box is focused explicitly before typing, since typing the count does not move
    // focus to it.
    w.edit("txtDeposit")->setFocus();
    QTest::keyClicks(w.edit("txtDeposit"), deposit);
    QTest::mouseClick(w.button("CmdIssue"), Qt::LeftButton);
    QCOMPARE(home.messageTexts() + home.statusLines, QStringList{message});
    const Counters c = counters("101");
    // The successful row: issued goes from 1 to 1 + 2 = 3 and deposit from 100 to 100 + 150 = 250.
    if (focus.isEmpty()) {
        QCOMPARE(c.issued, 1 + cards.toInt());
        QCOMPARE(c.deposit, 100 + deposit.toDouble());
        return;
    }
    // For a refused row, focus must be on the box named in the data, and nothing is written.
    QCOMPARE(QApplication::focusWidget(), w.edit(qPrintable(focus)));
    QCOMPARE(c.issued, 1);
    QCOMPARE(c.deposit, 100.0);
    QCOMPARE(countRows("cardsissued"), 0);
}

// A date that is no date stops the issue with nothing written; the date
// typed next is the one written, whether Issue is clicked or pressed by Alt+I.
void TestFrmcardret::issueRefusesADateThenTakesTheCorrectedOne_data()
{
    // Press selects how the Issue button is pressed: by a mouse click or by its access key.
    QTest::addColumn<Press>("press");
    QTest::newRow("mouse") << Press::Mouse;
    QTest::newRow("access key") << Press::AccessKey;
}

void TestFrmcardret::issueRefusesADateThenTakesTheCorrectedOne()
{
    QFETCH(Press, press);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 100, 1, 0}));
    CardWindow w;
    QVERIFY(open(w));
    w.lookUp("101");
    // Checks the option directly, without a click.
    w.option("ChkIssue")->setChecked(true);
    QTest::keyClicks(w.edit("TxtCardIssued"), QStringLiteral("2"));
    QTest::keyClicks(w.edit("txtDeposit"), QStringLiteral("150"));
    auto *date = w.findChild<QDateEdit *>("DTPreturn");
    // 31/09/2004 is no date, because September has 30 days.
    QVERIFY(TypeDate(date, QStringLiteral("31/09/2004"), false));
    QVERIFY(PressButton(w.button("CmdIssue"), press));
    // The message quotes the text as typed and gives the expected form.
    QCOMPARE(home.messageTexts(), QStringList{"\"31/09/2004\" is not a date. Type it as dd/mm/yyyy."});
    QCOMPARE(countRows("cardsissued"), 0);
    QCOMPARE(counters("101").issued, 1);
    // Focus returns to the date box so it can be corrected.
    QVERIFY(date->hasFocus());

    home.clearMessages();
    QTest::keyClicks(date, QStringLiteral("30/09/2004"));
    QVERIFY(PressButton(w.button("CmdIssue"), press));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(home.statusLines, QStringList{"Issue done"});
    // The corrected date is the one stored: 30 September 2004. Issued rises from 1 to 3.
    QCOMPARE(OpenRecordset(QStringLiteral("select issuedt from cardsissued")).value(0).toDate(), QDate(2004, 9, 30));
    QCOMPARE(counters("101").issued, 3);
}

// QTEST_MAIN provides main and runs every private slot. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestFrmcardret)
#include "tst_frmcardret.moc"
