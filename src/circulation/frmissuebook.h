#pragma once

#include "circulation/deskrules.h"
#include "data/recordset.h"

#include <QDate>
#include <QWidget>

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeView;
class RecordListModel;

// Book transactions: lending books to a member and taking them back (tab 0),
// and the lending history by member (tab 1) and by book (tab 2).
//
// What a scan or a typed number means is decided by DeskRules; the window
// reads the library for it, shows the state and does the step it is given.
// Other windows hand a member or a book over by putting its id into
// TxtMemberId or TxtAccession and sending the box a Return key press; that
// works whatever state the window is in.
class FrmIssueBook : public QWidget
{
    Q_OBJECT
public:
    explicit FrmIssueBook(QWidget *parent = nullptr);

    // The member whose loans the window shows; empty when none is loaded.
    QString loadedMember() const { return m_memberId; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void resetMemberPanel();

    // A scan or a number typed, and what the desk does with it.
    void entered(DeskBox box);
    void left(DeskBox box);
    bool readFacts(const QString &text, DeskBox box, DeskFacts *facts);
    void perform(const DeskOutcome &outcome, DeskBox box, const DeskFacts &facts);
    void refuse(const QString &message, QLineEdit *field, bool refocus = true);
    Keying keying(DeskBox box) const;
    void noteKey(DeskBox box, QEvent *event);

    // Member
    bool loadMember(const QString &id, bool refresh = false);
    void showOpenLoans(const Recordset &loans);
    void onCmdHelpClicked();
    void onTxtMemKeyReleased();
    void searchMemberList();
    void chooseListedMember();
    void onLabel4Clicked();

    // Book
    bool showBook(qlonglong accession, bool leaving = false);
    void clearBookFields();
    void onCmdIssueBookClicked();
    void issueBook(qlonglong accession);

    // Return
    void onMSFMemberClicked();
    void chooseLoanRow(int row);
    void askReturn(qlonglong accession, const QString &borrower, const QDate &due, const QString &alsoMember);
    void answerReturnQuestion(const DeskOutcome &question);
    void onCmdreturnClicked();
    void returnCopy(qlonglong accession, const QString &borrower);

    void onCmdExitClicked();

    // Histories
    void showMemberHistory();
    void showBookHistory();
    void onLvwissueClicked();
    void onLvwbooklogClicked();

    bool readRules();
    void showDates();
    void setHint(const QString &hint);
    void focusAccession();
    void focusMemberId();

    // Tab 0
    QTabWidget *SSTab1 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *TxtMemberId = nullptr;
    QPushButton *CmdHelp = nullptr;
    QLineEdit *TxtMemberName = nullptr;
    QLineEdit *TxtPhone = nullptr;
    QLabel *lblFree = nullptr;
    QLabel *lblavail = nullptr;
    QLabel *lblFee = nullptr;
    FlexGrid *MSFMember = nullptr;
    QLineEdit *TxtAccession = nullptr;
    QLineEdit *txtTitle = nullptr;
    QLineEdit *txtAuthor = nullptr;
    QLineEdit *txtPublisher = nullptr;
    QLineEdit *txtSubject = nullptr;
    QDateEdit *DTPIssue = nullptr;
    QDateEdit *DTPDue = nullptr;
    QCheckBox *chkIssueOnScan = nullptr;
    QLabel *lblIssueOnScan = nullptr;
    QPushButton *cmdIssueBook = nullptr;
    QPushButton *cmdreturn = nullptr;
    QPushButton *CmdExit = nullptr;
    QLabel *Frame1 = nullptr;
    QFrame *FrameMem = nullptr;
    QLineEdit *TxtMem = nullptr;
    QTreeView *lvwMember = nullptr;
    RecordListModel *m_memberList = nullptr;

    // Tabs 1 and 2
    QLineEdit *txtmemid = nullptr;
    QTreeView *lvwissue = nullptr;
    RecordListModel *m_memberHistory = nullptr;
    QLineEdit *txtaccno = nullptr;
    QTreeView *lvwbooklog = nullptr;
    RecordListModel *m_bookHistory = nullptr;

    DeskRules m_desk;
    // Mirrors of the desk's member and its free cards, for the window's
    // own checks.
    QString m_memberId;
    qint64 m_cardsFree = 0;
    // The copy chosen in the grid of open loans, and its due date
    // (invalid when no loan row is chosen).
    qlonglong m_selectedAccession = 0;
    QDate m_selectedDue;
    // The accession text last looked up, so that leaving the box after Enter
    // does not look it up twice.
    QString m_bookLookedUp;
    bool m_busy = false;
    bool m_showingDates = false;

    // The keys that made the text of a box: a scanner sends them in one
    // burst, a person with gaps.
    struct KeyBurst
    {
        int keys = 0;
        ulong last = 0;
        bool slow = false;
    };
    KeyBurst m_keys[2];
};
