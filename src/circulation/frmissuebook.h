#pragma once

#include "data/loanrules.h"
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

    // Member
    enum class Trigger { Enter, Leaving, Refresh };
    bool lookUpMember(Trigger how);
    bool offerReturnOfScannedCopy(const QString &text);
    void showOpenLoans(const Recordset &loans);
    void onCmdHelpClicked();
    void onTxtMemKeyReleased();
    void searchMemberList();
    void chooseListedMember();
    void onLabel4Clicked();

    // Book
    void lookUpBook(Trigger how);
    void clearBookFields();
    void onCmdIssueBookClicked();

    // Return
    void onMSFMemberClicked();
    void chooseLoanRow(int row);
    bool offerReturnOf(qlonglong accession);
    void onCmdreturnClicked();

    void onCmdExitClicked();

    // Histories
    void showMemberHistory();
    void showBookHistory();
    void onLvwissueClicked();
    void onLvwbooklogClicked();

    bool followClock();
    bool readRules(LoanRules *rules);
    void setHint(const QString &hint);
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

    // The member loaded by the last lookup and the free cards read then.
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
    // The issue and due dates the window last offered; a date that differs
    // was set by the operator.
    QDate m_offeredIssue;
    QDate m_offeredDue;
};
