/*
 * Manages the library's software users: creating a user with a hashed password, a status and one
 * rights row per menu item, updating an existing user's rights, changing a password and status,
 * and deleting users. The rights list is built from RightsItems with a hidden column holding each
 * item's menu name, and checking an item reruns the check rules over the whole list, with
 * m_applyingRules keeping the handler from acting on its own changes. Each write runs inside a
 * DbTransaction. Where a change could take away the last ADMIN who can open Software Users, a
 * count is checked first (keepsAnAdmin) and again inside the transaction after the writes
 * (guardAdminLeft) before the commit. The static afterChecks hook runs between the checks and the
 * transaction.
 */
#include "admin/frmcreateuser.h"

#include "admin/userrights.h"
#include "data/database.h"
#include "data/passwords.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "widgets/controls.h"
#include "widgets/routines.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmCreateUser)

namespace {

const QString kInvalidData = QStringLiteral("Invalid Data");
const QString kConfirmed = QStringLiteral("Confirmed");
const QString kUnknownUser = QStringLiteral("User does not exists");
// The hidden second column of lvwMenu holds each item's menu name, which is what the rights rows
// store and what lookups compare case-insensitively.
constexpr int kMenuColumn = 1;

// Only the plain space is removed: "A B C" gives "ABC", while tabs and other blanks stay.
QString withoutSpaces(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

void showReadError(const QString &error)
{
    ShowMessage(QStringLiteral("Error :") + error);
}

const QString kNoAdminLeft = QStringLiteral(
    "The library must keep an ADMIN who can open Software Users.\n"
    "Give another user status ADMIN and the Software Users right first.");

// ADMINs who can open Software Users: no rights row hides Tools or the item
// from them.
const QString kReachableAdmins = QStringLiteral(
    "select count(*) from users u where ucase(u.permission) = 'ADMIN'"
    " and not exists (select 1 from userdtl d where d.\"user\" = u.\"user\""
    " and ucase(d.menu) in ('MNUTOOL', 'MNUCREATEUSER') and d.show = ?)");

// Reachable ADMINs besides `user`, or -1 after a failed read (shown).
int reachableAdminsBesides(const QString &user)
{
    // Extends the shared query with a condition that leaves this user out. The first bind is false
    // for d.show, so an ADMIN counts only when no rights row hides MNUTOOL or MNUCREATEUSER from
    // them. The name is compared upper-cased.
    const Recordset rs = OpenRecordset(kReachableAdmins + QStringLiteral(" and ucase(u.\"user\") <> '?'"),
                                       {false, user.toUpper()});
    // An empty result counts as zero, which callers treat as a refusal, just as they do a real
    // zero.
    return rs.failed() ? -1 : rs.isEmpty() ? 0 : rs.valueAt(0, 0).toInt();
}

// Whether the user's stored rights let them open Software Users.
bool storedRightsReach(const QString &user, bool *ok)
{
    // Counts the rows that hide Tools or Software Users from the user, whose name is compared as
    // stored rather than upper-cased. The user reaches the window only when that count is zero.
    const Recordset rs = OpenRecordset(QStringLiteral("select count(*) from userdtl where \"user\" = '?'"
                                                      " and ucase(menu) in ('MNUTOOL', 'MNUCREATEUSER') and show = ?"),
                                       {user, false});
    *ok = !rs.failed();
    // False means either hidden or a failed read, so callers must look at *ok first. An empty
    // result also gives false.
    return *ok && !rs.isEmpty() && rs.valueAt(0, 0).toInt() == 0;
}

bool hasOuterBlanks(const QString &text)
{
    // " abc" and "abc " give true, "a b" and "" give false.
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

} // namespace

// When set, this is called after every check has passed and just before the transaction starts, in
// AssignRights, Create and Change Password. Empty by default, so nothing runs.
std::function<void()> FrmCreateUser::afterChecks;

FrmCreateUser::FrmCreateUser(QWidget *parent) : QWidget(parent)
{
    // setupUi has to come first, because the fill and the connections below use the controls it
    // creates. The edit text is then cleared so the window opens with no user named.
    setupUi();
    FillCombo(CmbUser, QStringLiteral("select \"user\" from users order by \"user\""));
    CmbUser->setEditText(QString());
    FillList();

    // Connected only after the fill and the clearing, so those steps never reach the handlers.
    connect(CmbUser, &QComboBox::editTextChanged, this, &FrmCreateUser::onCmbUserTextChanged);
    connect(CmbUser, &QComboBox::activated, this, &FrmCreateUser::onCmbUserActivated);
    connect(lvwMenu, &QTreeWidget::itemChanged, this, &FrmCreateUser::onLvwMenuItemChanged);
    connect(CmdOk, &QPushButton::clicked, this, &FrmCreateUser::onCmdOkClicked);
    connect(CmdChange, &QPushButton::clicked, this, &FrmCreateUser::onCmdChangeClicked);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmCreateUser::onCmdDeleteClicked);
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

void FrmCreateUser::setupUi()
{
    setObjectName(QStringLiteral("FrmCreateUser"));
    setWindowTitle(QStringLiteral("Software Users"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("SOFTWARE USERS")));

    auto *body = new QHBoxLayout;
    auto *fields = new QWidget(this);
    auto *form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    CmbUser = new QComboBox(fields);
    CmbUser->setObjectName(QStringLiteral("CmbUser"));
    CmbUser->setEditable(true);
    CmbUser->setInsertPolicy(QComboBox::NoInsert);
    CmbUser->setCompleter(nullptr); // the name stays as typed
    // Only the password boxes turn typed letters into capitals; the user name
    // is kept as typed for the rights rows.
    auto *passwords = new QWidget(fields);
    auto *passwordForm = new QFormLayout(passwords);
    passwordForm->setContentsMargins(0, 0, 0, 0);
    TxtPassword = MakeLineEdit(passwords, "TxtPassword");
    TxtConfirm = MakeLineEdit(passwords, "TxtConfirm");
    for (QLineEdit *e : {TxtPassword, TxtConfirm}) {
        e->setEchoMode(QLineEdit::Password);
        // The filter selects a password box's whole text each time it gains focus (see
        // eventFilter).
        e->installEventFilter(this);
    }
    passwordForm->addRow(QStringLiteral("Password"), TxtPassword);
    passwordForm->addRow(QStringLiteral("Confirm"), TxtConfirm);
    InstallUpperCaseKeys(passwords);
    CmbStatus = new QComboBox(fields);
    CmbStatus->setObjectName(QStringLiteral("CmbStatus"));
    CmbStatus->addItems({QStringLiteral("ADMIN"), QStringLiteral("USER")});
    // No status chosen: Create and Change Password both refuse with "Select Status" until one is
    // picked.
    CmbStatus->setCurrentIndex(-1);
    form->addRow(QStringLiteral("User Name"), CmbUser);
    form->addRow(passwords);
    form->addRow(QStringLiteral("Status"), CmbStatus);
    body->addWidget(fields, 0, Qt::AlignTop);

    lvwMenu = new QTreeWidget(this);
    lvwMenu->setObjectName(QStringLiteral("lvwMenu"));
    lvwMenu->setColumnCount(2);
    lvwMenu->setHeaderLabels({QStringLiteral("Menu Option"), QStringLiteral("Menu")});
    lvwMenu->setColumnHidden(kMenuColumn, true);
    lvwMenu->setRootIsDecorated(false);
    lvwMenu->setUniformRowHeights(true);
    lvwMenu->setMinimumSize(TwipsToPixels(3600), TwipsToPixels(4800));
    body->addWidget(lvwMenu, 1);
    layout->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CmdOk = MakeButton(this, "CmdOk", QStringLiteral("&Create"));
    CmdOk->setToolTip(QStringLiteral("Create User"));
    CmdChange = MakeButton(this, "CmdChange", QStringLiteral("Change &Password"));
    CmdChange->setToolTip(QStringLiteral("Change Password"));
    // Enabled once a user is picked from the list (onCmbUserActivated).
    CmdChange->setEnabled(false);
    CmdDelete = MakeButton(this, "CmdDelete", QStringLiteral("&Delete User"));
    CmdDelete->setToolTip(QStringLiteral("Delete User"));
    CmdExit = MakeButton(this, "CmdExit", QStringLiteral("E&xit"));
    for (QPushButton *b : {CmdOk, CmdChange, CmdDelete, CmdExit})
        buttons->addWidget(b);
    layout->addLayout(buttons);
}

void FrmCreateUser::FillList()
{
    // Set while the items are built, so any itemChanged signal the fill emits does not run the
    // check rules.
    m_applyingRules = true;
    lvwMenu->clear();
    QList<QTreeWidgetItem *> items;
    for (const RightsItem &r : RightsItems()) {
        // Column 0 shows the text with its check box, and the hidden column holds the menu name
        // that writeRights stores.
        auto *item = new QTreeWidgetItem(QStringList{r.text, r.menu});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        items << item;
    }
    lvwMenu->addTopLevelItems(items);
    m_applyingRules = false;
}

void FrmCreateUser::onCmbUserTextChanged(const QString &text)
{
    // With no space there is nothing to strip. setEditText below emits editTextChanged again, but
    // the new text has no spaces, so that second call returns here.
    if (!text.contains(QLatin1Char(' ')))
        return;
    QLineEdit *edit = CmbUser->lineEdit();
    const int cursor = edit->cursorPosition();
    // The cursor moves back by the spaces before it. For example, with text "ab cd" and the cursor
    // at 3 (after "ab "), one space precedes it, so the text becomes "abcd" and the cursor 2,
    // still right after "ab".
    const int spacesBefore = int(text.left(cursor).count(QLatin1Char(' ')));
    CmbUser->setEditText(withoutSpaces(text));
    edit->setCursorPosition(cursor - spacesBefore);
}

void FrmCreateUser::onCmbUserActivated(int)
{
    CmdChange->setEnabled(true);
    const Recordset user = OpenRecordset(QStringLiteral("select permission from users where ucase(\"user\") = '?'"),
                                         {CmbUser->currentText().toUpper()});
    if (user.failed()) {
        showReadError(user.error());
        return;
    }
    // The status is the stored permission, trimmed and upper-cased. An unknown user, or a
    // permission not in the combo, leaves the combo at -1 through findText.
    CmbStatus->setCurrentIndex(
        user.isEmpty() ? -1 : CmbStatus->findText(user.text(QStringLiteral("permission")).trimmed().toUpper()));
    const Recordset rs = OpenRecordset(QStringLiteral("select * from userdtl where \"user\" = '?'"),
                                       {CmbUser->currentText()});
    if (rs.failed()) {
        showReadError(rs.error());
        return;
    }
    // The field indices are looked up once, outside the row loop.
    const int menuField = rs.fieldIndex(QStringLiteral("menu"));
    const int showField = rs.fieldIndex(QStringLiteral("show"));
    // Only items with a stored row are set; items without one keep the state they had before.
    m_applyingRules = true;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString menu = displayText(rs.valueAt(r, menuField));
        for (int i = 0; i < lvwMenu->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = lvwMenu->topLevelItem(i);
            // Menu names match case-insensitively. If several rows name the same menu, the last
            // one read wins.
            if (item->text(kMenuColumn).compare(menu, Qt::CaseInsensitive) == 0)
                item->setCheckState(0, rs.valueAt(r, showField).toBool() ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_applyingRules = false;
}

void FrmCreateUser::onLvwMenuItemChanged(QTreeWidgetItem *item, int column)
{
    // Only changes to column 0 count, and changes made while the flag is set (the fill, stored
    // rights, the rules' own changes) are skipped.
    if (m_applyingRules || column != 0)
        return;
    const int n = lvwMenu->topLevelItemCount();
    QVector<int> levels(n);
    QVector<bool> checked(n);
    for (int i = 0; i < n; ++i) {
        // Each item's level comes from its displayed text. ApplyCheckRules takes every level and
        // state plus the index of the changed item and returns the new state of every item.
        levels[i] = CountLevel(lvwMenu->topLevelItem(i)->text(0));
        checked[i] = lvwMenu->topLevelItem(i)->checkState(0) == Qt::Checked;
    }
    const QVector<bool> after = ApplyCheckRules(levels, checked, lvwMenu->indexOfTopLevelItem(item));
    m_applyingRules = true;
    // Only the items whose state differs are written, under the flag, so each setCheckState does
    // not rerun the rules.
    for (int i = 0; i < n; ++i) {
        if (after.at(i) != checked.at(i))
            lvwMenu->topLevelItem(i)->setCheckState(0, after.at(i) ? Qt::Checked : Qt::Unchecked);
    }
    m_applyingRules = false;
}

bool FrmCreateUser::writeRights()
{
    // Replaces the user's rights: the old rows are deleted, then one row is inserted per item,
    // with show true for a checked item. A failed statement returns false at once, leaving the
    // earlier statements to the caller's transaction. The name is used as typed, not upper-cased.
    const QString user = CmbUser->currentText();
    if (!ExecuteStatement(QStringLiteral("delete from userdtl where \"user\" = '?'"), {user}))
        return false;
    for (int i = 0; i < lvwMenu->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvwMenu->topLevelItem(i);
        if (!ExecuteStatement(QStringLiteral("insert into userdtl (\"user\",menu,show) values ('?','?',?)"),
                              {user, item->text(kMenuColumn), item->checkState(0) == Qt::Checked}))
            return false;
    }
    return true;
}

namespace {

// False, having said why, when the engine could not start the transaction.
bool begun(const DbTransaction &transaction)
{
    if (transaction.isActive())
        return true;
    ShowMessage(transaction.error(), QStringLiteral("Error"), MsgButtons::Ok, MsgIcon::Critical);
    return false;
}

// A refused commit has been shown by the transaction itself.
bool commitOrSay(DbTransaction &transaction)
{
    return transaction.commit();
}

} // namespace

bool FrmCreateUser::rightsReachUsers() const
{
    // True only when both MnuTool and MnuCreateUser are checked in the list. If either item is
    // absent, its flag stays false.
    bool tool = false;
    bool users = false;
    for (int i = 0; i < lvwMenu->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvwMenu->topLevelItem(i);
        const bool checked = item->checkState(0) == Qt::Checked;
        if (item->text(kMenuColumn).compare(QLatin1String("MnuTool"), Qt::CaseInsensitive) == 0)
            tool = checked;
        if (item->text(kMenuColumn).compare(QLatin1String("MnuCreateUser"), Qt::CaseInsensitive) == 0)
            users = checked;
    }
    return tool && users;
}

bool FrmCreateUser::keepsAnAdmin(bool userStaysAdminWithRight)
{
    // A user who stays ADMIN with the right needs no other ADMIN. Otherwise at least one other
    // reachable ADMIN must already exist. A failed read (-1) refuses with no further message here.
    if (userStaysAdminWithRight)
        return true;
    const int others = reachableAdminsBesides(CmbUser->currentText());
    if (others < 0)
        return false;
    if (others == 0) {
        refuseNoAdminLeft();
        return false;
    }
    return true;
}

bool FrmCreateUser::guardAdminLeft(DbTransaction &transaction)
{
    // Checked again inside the writing transaction: another desk may have
    // changed or deleted the other ADMIN since the window's own check.
    const Recordset rs = OpenRecordset(kReachableAdmins, {false});
    if (rs.failed()) {
        transaction.rollback();
        return false;
    }
    if (rs.isEmpty() || rs.valueAt(0, 0).toInt() == 0) {
        transaction.rollback();
        refuseNoAdminLeft();
        return false;
    }
    return true;
}

void FrmCreateUser::refuseNoAdminLeft()
{
    ShowMessage(kNoAdminLeft, kInvalidData, MsgButtons::Ok, MsgIcon::Critical, this);
    // Focus goes to the status, since changing it is how the operator keeps an ADMIN.
    CmbStatus->setFocus();
}

bool FrmCreateUser::AssignRights()
{
    // The user's status as stored: Update Details never changes it.
    const Recordset rs = OpenRecordset(QStringLiteral("select permission from users where ucase(\"user\") = '?'"),
                                       {CmbUser->currentText().toUpper()});
    if (rs.failed()) {
        showReadError(rs.error());
        return false;
    }
    // The stored permission is compared trimmed and case-insensitively.
    const bool admin = !rs.isEmpty()
        && rs.text(QStringLiteral("permission")).trimmed().compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0;
    // The stored status is paired with the rights as checked in the list, because those are the
    // rights this update writes.
    if (!keepsAnAdmin(admin && rightsReachUsers()))
        return false;
    if (afterChecks)
        afterChecks();
    // Half a set of rights would show every menu item the missing rows leave out.
    DbTransaction transaction;
    // The order is: begin, rewrite the rights, recheck the ADMINs. Any false stops before the
    // commit.
    if (!begun(transaction) || !writeRights() || !guardAdminLeft(transaction))
        return false;
    return transaction.commit();
}

int FrmCreateUser::countUsers()
{
    const Recordset rs = OpenRecordset(QStringLiteral("select count(*) from users where ucase(\"user\") = '?'"),
                                       {CmbUser->currentText().toUpper()});
    if (rs.failed()) {
        showReadError(rs.error());
        return -1;
    }
    // Names are matched upper-cased, so "alice" and "ALICE" count as one user.
    return rs.isEmpty() ? 0 : rs.valueAt(0, 0).toInt();
}

// iconOnMismatch is used for both refusals: Information from Create, Critical from Change
// Password.
bool FrmCreateUser::passwordsMatch(MsgIcon iconOnMismatch)
{
    // The login trims what is typed: a password with blanks around it could
    // never be given.
    if (hasOuterBlanks(TxtPassword->text())) {
        ShowMessage(QStringLiteral("A password cannot begin or end with a blank."), kInvalidData, MsgButtons::Ok,
                    iconOnMismatch, this);
        TxtPassword->setFocus();
        TxtPassword->selectAll();
        return false;
    }
    // An exact comparison of the two boxes, which share the upper-case key handling.
    if (TxtConfirm->text() == TxtPassword->text())
        return true;
    ShowMessage(QStringLiteral("Please check the password!"), kInvalidData, MsgButtons::Ok, iconOnMismatch, this);
    TxtConfirm->setFocus();
    TxtConfirm->selectAll();
    return false;
}

void FrmCreateUser::clearFields()
{
    CmbUser->setEditText(QString());
    TxtPassword->clear();
    TxtConfirm->clear();
    CmbStatus->setCurrentIndex(-1);
    CmdExit->setFocus();
}

void FrmCreateUser::onCmdOkClicked()
{
    // The checks run in this order: password, name, existing user (where Update Details writes
    // rights only and ignores the password and status), status, ADMIN rule, hashing.
    if (!passwordsMatch(MsgIcon::Information))
        return;
    // A nameless user would log in with blank boxes, and one without a status
    // would get the Tools menu as if made ADMIN.
    if (CmbUser->currentText().isEmpty()) {
        ShowMessage(QStringLiteral("Enter User Name"), kInvalidData, MsgButtons::Ok, MsgIcon::Information, this);
        CmbUser->setFocus();
        return;
    }
    const int count = countUsers();
    if (count < 0)
        return;
    // Yes followed by a successful update, or No, clears the fields. A failed AssignRights returns
    // and keeps them.
    if (count > 0) {
        if (ShowMessage(QStringLiteral("User already exists. Update Details?"), QStringLiteral("Update"),
                        MsgButtons::YesNo, MsgIcon::Question, this) == MsgAnswer::Yes) {
            if (!AssignRights())
                return;
            ShowMessage(QStringLiteral("Details Updated. Rights will take effect from next login"), kConfirmed,
                        MsgButtons::Ok, MsgIcon::Information, this);
        }
        clearFields();
        return;
    }
    if (CmbStatus->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Select Status"), kInvalidData, MsgButtons::Ok, MsgIcon::Information, this);
        CmbStatus->setFocus();
        return;
    }
    // The new user is not yet in users, so for anyone but a reachable ADMIN, another reachable
    // ADMIN must already exist.
    if (!keepsAnAdmin(CmbStatus->currentText() == QLatin1String("ADMIN") && rightsReachUsers()))
        return;
    // The password is upper-cased before hashing. An empty hash means encoding failed, and nothing
    // is written.
    const QString hash = HashPassword(TxtPassword->text().toUpper());
    if (hash.isEmpty()) {
        ShowMessage(QStringLiteral("The password could not be encoded."), QStringLiteral("Error"), MsgButtons::Ok,
                    MsgIcon::Critical, this);
        return;
    }
    if (afterChecks)
        afterChecks();
    // The user and the rights rows come together or not at all: a user
    // without rows would see every menu item.
    DbTransaction transaction;
    if (!begun(transaction))
        return;
    // The same name may have been created at another desk since it was
    // looked up: the insert stands aside rather than fail on the name.
    const QString name = CmbUser->currentText().toUpper();
    qint64 inserted = 0;
    // The name is bound twice, once for the insert and once for the not-exists check. inserted
    // receives the number of rows the statement affected.
    if (!ExecuteStatement(QStringLiteral("insert into users (\"user\",password,permission) select '?','?','?'"
                                         " where not exists (select 1 from users where \"user\" = '?')"),
                          {name, hash, CmbStatus->currentText(), name}, &inserted))
        return;
    if (inserted == 0) {
        transaction.rollback();
        ShowMessage(QStringLiteral("User %1 was created at another desk meanwhile. Press Create again to update its details.")
                        .arg(name),
                    kInvalidData, MsgButtons::Ok, MsgIcon::Information, this);
        return;
    }
    // The rights rows go into the same transaction as the user, and the ADMIN recheck sees both.
    if (!writeRights() || !guardAdminLeft(transaction) || !commitOrSay(transaction))
        return;
    ShowMessage(QStringLiteral("User Created"), kConfirmed, MsgButtons::Ok, MsgIcon::Information, this);
    clearFields();
}

void FrmCreateUser::onCmdChangeClicked()
{
    if (!passwordsMatch(MsgIcon::Critical))
        return;
    const int count = countUsers();
    if (count < 0)
        return;
    if (count == 0) {
        ShowMessage(kUnknownUser, kInvalidData, MsgButtons::Ok, MsgIcon::Critical, this);
        CmbUser->setFocus();
        return;
    }
    if (CmbStatus->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Select Status"), kInvalidData, MsgButtons::Ok, MsgIcon::Information, this);
        CmbStatus->setFocus();
        return;
    }
    bool read = false;
    // Change Password writes only the password and status, so the user's stored rights decide
    // reachability, not the list's check boxes.
    const bool reaches = storedRightsReach(CmbUser->currentText(), &read);
    if (!read)
        return;
    if (!keepsAnAdmin(CmbStatus->currentText() == QLatin1String("ADMIN") && reaches))
        return;
    const QString hash = HashPassword(TxtPassword->text().toUpper());
    if (hash.isEmpty()) {
        ShowMessage(QStringLiteral("The password could not be encoded."), QStringLiteral("Error"), MsgButtons::Ok,
                    MsgIcon::Critical, this);
        return;
    }
    if (afterChecks)
        afterChecks();
    DbTransaction transaction;
    if (!begun(transaction))
        return;
    qint64 changed = 0;
    // changed receives the number of matched rows; the name is compared upper-cased.
    if (!ExecuteStatement(QStringLiteral("update users set password='?',permission='?' where ucase(\"user\") = '?'"),
                          {hash, CmbStatus->currentText(), CmbUser->currentText().toUpper()}, &changed))
        return;
    if (changed == 0) {
        // Deleted at another desk since the count.
        transaction.rollback();
        ShowMessage(kUnknownUser, kInvalidData, MsgButtons::Ok, MsgIcon::Critical, this);
        CmbUser->setFocus();
        return;
    }
    if (!guardAdminLeft(transaction) || !commitOrSay(transaction))
        return;
    ShowMessage(QStringLiteral("Password Changed"), kConfirmed, MsgButtons::Ok, MsgIcon::Information, this);
    clearFields();
}

void FrmCreateUser::onCmdDeleteClicked()
{
    const QString user = CmbUser->currentText();
    const Recordset rs = OpenRecordset(QStringLiteral("select \"user\",permission from users where ucase(\"user\") = '?'"),
                                       {user.toUpper()});
    if (rs.failed()) {
        showReadError(rs.error());
        return;
    }
    if (user.isEmpty() || rs.isEmpty()) {
        ShowMessage(kUnknownUser, kInvalidData, MsgButtons::Ok, MsgIcon::Critical, this);
        CmbUser->setFocus();
        return;
    }
    const MDIMain *main = MDIMain::instance();
    // The logged-in user is compared case-insensitively. Without a main window, this check is
    // skipped.
    if (main && main->userName().compare(user, Qt::CaseInsensitive) == 0) {
        ShowMessage(QStringLiteral("You cannot delete the user who is logged in."), kInvalidData, MsgButtons::Ok,
                    MsgIcon::Critical, this);
        return;
    }
    const bool admin = rs.text(QStringLiteral("permission")).compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0;
    // One read gives the total number of users (column 0) and of ADMINs (column 1). For example,
    // with 3 users and 1 ADMIN, deleting that ADMIN is refused, while deleting a USER goes ahead.
    const Recordset counts = OpenRecordset(QStringLiteral("select count(*),"
                                                          " sum(case when ucase(permission) = 'ADMIN' then 1 else 0 end)"
                                                          " from users"));
    if (counts.failed()) {
        showReadError(counts.error());
        return;
    }
    const auto refuseLast = [this, admin] {
        ShowMessage(admin ? QStringLiteral("The last ADMIN user cannot be deleted.")
                          : QStringLiteral("The last user cannot be deleted."),
                    kInvalidData, MsgButtons::Ok, MsgIcon::Critical, this);
    };
    if (counts.valueAt(0, 0).toInt() <= 1 || (admin && counts.valueAt(0, 1).toInt() <= 1)) {
        refuseLast();
        return;
    }
    // The other ADMINs must include one who can open Software Users.
    if (admin) {
        const int others = reachableAdminsBesides(user);
        if (others < 0)
            return;
        if (others == 0) {
            refuseLast();
            return;
        }
    }
    // The confirmation names the user as stored, in its stored case.
    const QString stored = rs.text(QStringLiteral("user"));
    if (!AskYesNo(QStringLiteral("Delete user %1?").arg(stored), QStringLiteral("Delete Confirmation"), this))
        return;

    DbTransaction transaction;
    if (!begun(transaction))
        return;
    // The rights rows go first, matched on the name as typed.
    if (!ExecuteStatement(QStringLiteral("delete from userdtl where \"user\" = '?'"), {user}))
        return;
    // The guard keeps at least one ADMIN and at least one user, so the library
    // never falls open to anyone, even when two desks delete at once.
    qint64 deleted = 0;
    // The guarded delete removes nothing when this would leave no user, or no ADMIN. It also
    // removes nothing when the user is already gone. A permission that is null or not ADMIN needs
    // no other ADMIN.
    if (!ExecuteStatement(QStringLiteral("delete from users where ucase(\"user\") = '?'"
                                         " and (select count(*) from users) > 1"
                                         " and (ucase(permission) <> 'ADMIN' or permission is null"
                                         " or (select count(*) from users where ucase(permission) = 'ADMIN') > 1)"),
                          {user.toUpper()}, &deleted))
        return;
    // Nothing was deleted: the rights deletion is rolled back too, and the refusal is shown as for
    // the last user.
    if (deleted == 0) {
        transaction.rollback();
        refuseLast();
        return;
    }
    // The reachable-ADMIN recheck matters only when an ADMIN was deleted.
    if ((admin && !guardAdminLeft(transaction)) || !commitOrSay(transaction))
        return;
    ShowMessage(QStringLiteral("User Deleted"), kConfirmed, MsgButtons::Ok, MsgIcon::Information, this);
    // The list is refilled so the deleted name no longer appears.
    FillCombo(CmbUser, QStringLiteral("select \"user\" from users order by \"user\""));
    clearFields();
}

bool FrmCreateUser::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // The selection is deferred to the event loop so it happens after the focus change has been
    // fully handled. The event is passed on to the base filter, not consumed.
    if (edit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    return QWidget::eventFilter(watched, event);
}
