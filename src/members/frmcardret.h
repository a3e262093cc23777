#pragma once

#include "data/recordset.h"

#include <QWidget>

class ListViewModel;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeView;
class RecordListModel;

// Membership cards: more cards against a deposit, cards handed back with a
// refund, and cards reported lost.
class Frmcardret : public QWidget
{
    Q_OBJECT
public:
    explicit Frmcardret(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Shows the member detail window for a member picked from the list.
    virtual void openMemberDetail(const QString &memberId);

private:
    void setupUi();

    void onTxtmemberidReturnPressed();
    void onTxtmemidReturnPressed();
    void onOperationToggled(QRadioButton *option, bool checked);
    void onTxtcardreturnTextChanged(const QString &text);
    void onTxtcardlostTextChanged(const QString &text);
    void onCmdIssueClicked();
    void onCmdlostClicked();
    void onCmdReturnClicked();
    void onCmdexitClicked();
    void onLvwreturnClicked(const QModelIndex &index);

    void lookUpMember();
    void lookUpLostMember();
    void readMembers();
    void fillList();
    bool checkMember();
    void refreshMember();
    // A receipt in the open transaction; 0 after showing why not.
    qint64 writeReceipt(const QString &kind, const QString &member, qint64 paise);
    // The deposit the member has paid in and not had back, in paise.
    qint64 heldPaise() const;
    void transactionDone(const QString &message);

    QLabel *lblMemberName = nullptr;
    QString m_lookedUpId;
    QTabWidget *SSTab1 = nullptr;
    QLineEdit *txtmemberid = nullptr;
    QDateEdit *DTPreturn = nullptr;
    QGroupBox *fraOperation = nullptr;
    QRadioButton *ChkIssue = nullptr;
    QRadioButton *ChkReturn = nullptr;
    QRadioButton *ChkLost = nullptr;
    QLineEdit *TxtCardIssued = nullptr;
    QLineEdit *txtDeposit = nullptr;
    QLineEdit *txtcardreturn = nullptr;
    QLineEdit *txtrefund = nullptr;
    QLineEdit *txtcardlost = nullptr;
    QTreeView *Lvwreturn = nullptr;
    RecordListModel *m_list = nullptr;
    QPushButton *CmdIssue = nullptr;
    QPushButton *Cmdlost = nullptr;
    QPushButton *CmdReturn = nullptr;
    QPushButton *Cmdexit = nullptr;

    QLineEdit *txtmemid = nullptr;
    QDateEdit *DTPlost = nullptr;
    QLineEdit *txtremark = nullptr;
    QTreeView *Lvwlost = nullptr;
    ListViewModel *m_lostList = nullptr;

    // Every member, read for the list, and the member last looked up.
    Recordset m_members;
    Recordset m_member;
    bool m_lookingUp = false;
};
