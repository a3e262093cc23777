#pragma once

#include "widgets/message.h"

#include <functional>

#include <QWidget>

class DbTransaction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Software users: creates the people who may log in, changes their password
// and status, deletes them, and decides which menu items each one sees.
class FrmCreateUser : public QWidget
{
    Q_OBJECT
public:
    explicit FrmCreateUser(QWidget *parent = nullptr);

    // Runs after the window's own checks and before it writes; tests let
    // another desk change the rows here to prove the statements' guard.
    static std::function<void()> afterChecks;

    // Fills the rights list with its items, unchecked.
    void FillList();
    // Replaces the rights rows of the user in the user box, all or nothing.
    bool AssignRights();

    void onCmdOkClicked();
    void onCmdChangeClicked();
    void onCmdDeleteClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void onCmbUserTextChanged(const QString &text);
    void onCmbUserActivated(int index);
    void onLvwMenuItemChanged(QTreeWidgetItem *item, int column);
    // Deletes and rewrites the rights rows; false after a failed statement.
    bool writeRights();
    // Users named like the user box (ignoring case), or -1 after a failed read.
    int countUsers();
    bool passwordsMatch(MsgIcon iconOnMismatch);
    // Whether the checked rights let the user open Software Users.
    bool rightsReachUsers() const;
    // False, having said why, when the change would leave no ADMIN who can
    // open Software Users; `userStaysAdminWithRight` tells whether the user
    // in the box will be one.
    bool keepsAnAdmin(bool userStaysAdminWithRight);
    // The same, read inside the writing transaction; rolls back when broken.
    bool guardAdminLeft(DbTransaction &transaction);
    void refuseNoAdminLeft();
    void clearFields();

    QComboBox *CmbUser = nullptr;
    QLineEdit *TxtPassword = nullptr;
    QLineEdit *TxtConfirm = nullptr;
    QComboBox *CmbStatus = nullptr;
    QTreeWidget *lvwMenu = nullptr;
    QPushButton *CmdOk = nullptr;
    QPushButton *CmdChange = nullptr;
    QPushButton *CmdDelete = nullptr;
    QPushButton *CmdExit = nullptr;

    bool m_applyingRules = false; // check changes made by the window itself
};
