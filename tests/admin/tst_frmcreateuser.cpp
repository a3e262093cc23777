/*
 * Checks the Software Users window (FrmCreateUser) against a temporary home: creating users and
 * writing their rights, updating rights, changing a password, deleting users, and the rule that
 * some ADMIN must always be able to open Software Users. Form collects the window's controls by
 * object name. The helpers in the anonymous namespaces read and write the users and userdtl tables
 * directly to set up and verify state. The static hook FrmCreateUser::afterChecks runs between the
 * window's checks and its writes. Together with a second connection on the same file, it plays
 * another desk changing the data meanwhile. Messages are recorded by TestHome and answered through
 * home.answer.
 */
#include "admin/frmcreateuser.h"
#include "admin/userrights.h"
#include "data/database.h"
#include "data/passwords.h"
#include "shell/childwindows.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "widgets/routines.h"
#include "support/libraries.h"
#include "support/testhome.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

class TestFrmCreateUser : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every slot. It empties the static hook, whose lambdas capture a finished slot's
    // locals, and disposes any main window that a login or the menu created.
    void cleanup();
    void opening();
    void typing();
    void createWritesUserAndRights();
    void createWithNothingChecked();
    void existingUser_data();
    void existingUser();
    void passwordMismatch_data();
    void passwordMismatch();
    void missingNameOrStatus();
    void rightsAreAllOrNothing();
    void pickingUserShowsRights();
    void changePassword();
    void changeUnknownUser();
    void deleteUser_data();
    void deleteUser();
    void createdUserLogsIn_data();
    void createdUserLogsIn();
    void openedFromToolsMenu();
    void neverWithoutAdmin_data();
    void neverWithoutAdmin();
    void adminGuardHoldsAgainstAnotherDesk_data();
    void adminGuardHoldsAgainstAnotherDesk();
    void sameUserCreatedAtAnotherDesk();
    void pickingUserShowsStatus();
    void passwordWithOuterBlanksRefused_data();
    void passwordWithOuterBlanksRefused();
};

namespace {

// Members are initialised in declaration order, so w must stay first: every findChild below runs
// on a window that is already built.
struct Form
{
    FrmCreateUser w;
    QComboBox *user = w.findChild<QComboBox *>(QStringLiteral("CmbUser"));
    QLineEdit *password = w.findChild<QLineEdit *>(QStringLiteral("TxtPassword"));
    QLineEdit *confirm = w.findChild<QLineEdit *>(QStringLiteral("TxtConfirm"));
    QComboBox *status = w.findChild<QComboBox *>(QStringLiteral("CmbStatus"));
    QTreeWidget *menu = w.findChild<QTreeWidget *>(QStringLiteral("lvwMenu"));
    QPushButton *create = w.findChild<QPushButton *>(QStringLiteral("CmdOk"));
    QPushButton *change = w.findChild<QPushButton *>(QStringLiteral("CmdChange"));
    QPushButton *remove = w.findChild<QPushButton *>(QStringLiteral("CmdDelete"));

    // Matches the label in column 0 exactly and returns nullptr when none matches. check
    // dereferences the result, so a misspelled label crashes rather than failing the check.
    QTreeWidgetItem *item(const QString &text) const
    {
        const auto found = menu->findItems(text, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Clicks as the user does: the window's check rules follow.
    void check(const QString &text, bool on = true)
    {
        item(text)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // Only top-level items are read. The result holds their column-1 menu names in list order,
    // which is the order the expected lists use.
    QStringList checkedMenus() const
    {
        QStringList out;
        for (int i = 0; i < menu->topLevelItemCount(); ++i) {
            if (menu->topLevelItem(i)->checkState(0) == Qt::Checked)
                out << menu->topLevelItem(i)->text(1);
        }
        return out;
    }
    // An empty state makes findText return -1, and setCurrentIndex(-1) then clears the status.
    // That is how the missing-status case is built.
    void fill(const QString &name, const QString &pass, const QString &again, const QString &state)
    {
        user->setEditText(name);
        password->setText(pass);
        confirm->setText(again);
        status->setCurrentIndex(status->findText(state));
    }
    // setCurrentIndex does not emit activated, which only user interaction raises, so it is
    // emitted here to run the window's load-on-pick exactly as a mouse pick would.
    void pick(const QString &name)
    {
        const int i = user->findText(name);
        QVERIFY(i >= 0);
        user->setCurrentIndex(i);
        emit user->activated(i);
    }
    // A cleared form has empty name and password boxes and no status chosen (index -1).
    bool cleared() const
    {
        return user->currentText().isEmpty() && password->text().isEmpty() && confirm->text().isEmpty()
            && status->currentIndex() == -1;
    }
};

// The rights rows of a user: menu name -> show.
QMap<QString, bool> rightsOf(const QString &user)
{
    QMap<QString, bool> out;
    // A row whose stored name differs in letters from the one asked for adds an extra "wrong
    // case:" key. Any comparison of rights.size() with RightsItems().size() then fails if the
    // window did not store the name as typed.
    const Recordset rs = OpenRecordset(QStringLiteral("select \"user\",menu,show from userdtl where \"user\" = '?'"), {user});
    for (int r = 0; r < rs.recordCount(); ++r) {
        if (rs.valueAt(r, 0).toString() != user) // stored exactly as typed
            out.insert(QStringLiteral("wrong case: ") + rs.valueAt(r, 0).toString(), false);
        out.insert(rs.valueAt(r, 1).toString(), rs.valueAt(r, 2).toBool());
    }
    return out;
}

// The table name is joined into the SQL, so it is only ever given constant names.
int rowCount(const QString &table)
{
    return Db::scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

// Binds with a bare ?, unlike the quoted '?' form that OpenRecordset and ExecuteStatement take.
QString storedPassword(const QString &user)
{
    return Db::scalar(QStringLiteral("select password from users where \"user\" = ?"), {user}).toString();
}

// Stores the hash as the window does, so VerifyPassword works on these rows. No userdtl rows are
// written for the user.
bool addUser(const QString &user, const QString &password, const QString &permission)
{
    return ExecuteStatement(QStringLiteral("insert into users (\"user\",password,permission) values ('?','?','?')"),
                            {user, HashPassword(password), permission});
}

// An ADMIN with no rights rows, who sees every menu item: the library keeps
// an ADMIN who can open Software Users whatever the test does to others.
bool addAdmin()
{
    return addUser(QStringLiteral("CHIEF"), QStringLiteral("X"), QStringLiteral("ADMIN"));
}

// Another desk's connection on the same library file.
bool otherDesk(const QString &sql, const QVariantList &binds = {})
{
    // A separate named connection on the library's own file. It returns false when either the open
    // or the statement fails, and is closed before returning either way.
    const QString conn = QStringLiteral("other-desk");
    if (!Db::open(conn, Db::filePath()))
        return false;
    const bool ok = Db::exec(sql, binds, conn).ok;
    Db::close(conn);
    return ok;
}

QString permissionOf(const QString &user)
{
    // For a user who does not exist, the invalid QVariant converts to an empty string.
    // neverWithoutAdmin relies on that when it records the "before" state of a user still to be
    // created.
    return Db::scalar(QStringLiteral("select permission from users where \"user\" = ?"), {user}).toString();
}

// The exact refusal text. Slots look for it among all recorded messages.
const QString kNoAdminLeft = QStringLiteral("The library must keep an ADMIN who can open Software Users.\n"
                                            "Give another user status ADMIN and the Software Users right first.");

} // namespace

void TestFrmCreateUser::cleanup()
{
    FrmCreateUser::afterChecks = {};
    DisposeMainWindow();
}

// The two users added out of alphabetical order come back sorted. Nothing is picked, no status is
// chosen, and Change stays disabled until a user is picked. The tree lists RightsItems in order:
// label in column 0, menu name in column 1, every item unchecked.
void TestFrmCreateUser::opening()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    QVERIFY(addUser(QStringLiteral("SITA"), QStringLiteral("A"), QStringLiteral("USER")));
    QVERIFY(addUser(QStringLiteral("AMAR"), QStringLiteral("B"), QStringLiteral("ADMIN")));
    Form f;
    QCOMPARE(f.w.windowTitle(), QStringLiteral("Software Users"));
    QCOMPARE(f.user->count(), 2);
    QCOMPARE(f.user->itemText(0), QStringLiteral("AMAR"));
    QCOMPARE(f.user->itemText(1), QStringLiteral("SITA"));
    QVERIFY(f.user->currentText().isEmpty());
    QCOMPARE(f.status->count(), 2);
    QCOMPARE(f.status->currentIndex(), -1);
    QVERIFY(!f.change->isEnabled());
    QCOMPARE(f.create->text(), QStringLiteral("&Create"));
    QCOMPARE(f.create->toolTip(), QStringLiteral("Create User"));
    QCOMPARE(f.change->text(), QStringLiteral("Change &Password"));
    QCOMPARE(f.menu->headerItem()->text(0), QStringLiteral("Menu Option"));
    QCOMPARE(f.menu->topLevelItemCount(), RightsItems().size());
    for (int i = 0; i < RightsItems().size(); ++i) {
        QCOMPARE(f.menu->topLevelItem(i)->text(0), RightsItems().at(i).text);
        QCOMPARE(f.menu->topLevelItem(i)->text(1), RightsItems().at(i).menu);
        QCOMPARE(f.menu->topLevelItem(i)->checkState(0), Qt::Unchecked);
    }
    QVERIFY(home.messages.isEmpty());
}

// Blanks are dropped from a typed user name: "ra m s" becomes "rams". Typing " x" with the cursor
// at 2 gives "raxms" and leaves the cursor at 3, after the inserted letter. setEditText strips
// blanks too. The name box keeps lower case, while both password boxes turn letters into capitals.
void TestFrmCreateUser::typing()
{
    TestHome home;
    Form f;
    f.w.show();
    QTest::keyClicks(f.user->lineEdit(), QStringLiteral("ra m s"));
    QCOMPARE(f.user->currentText(), QStringLiteral("rams"));
    f.user->lineEdit()->setCursorPosition(2);
    QTest::keyClicks(f.user->lineEdit(), QStringLiteral(" x"));
    QCOMPARE(f.user->currentText(), QStringLiteral("raxms"));
    QCOMPARE(f.user->lineEdit()->cursorPosition(), 3);
    f.user->setEditText(QStringLiteral("a b"));
    QCOMPARE(f.user->currentText(), QStringLiteral("ab"));
    QTest::keyClicks(f.password, QStringLiteral("se1cret"));
    QTest::keyClicks(f.confirm, QStringLiteral("aB"));
    QCOMPARE(f.password->text(), QStringLiteral("SE1CRET"));
    QCOMPARE(f.confirm->text(), QStringLiteral("AB"));
}

// The quote in the name must survive: the users row holds O'NEIL, while the rights rows keep the
// name as typed, O'Neil. Two clicks yield five shown menus, so the window's check rules checked
// three more items.
void TestFrmCreateUser::createWritesUserAndRights()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    QVERIFY(addAdmin());
    Form f;
    f.fill(QStringLiteral("O'Neil"), QStringLiteral("SECRET"), QStringLiteral("SECRET"), QStringLiteral("USER"));
    f.check(QStringLiteral("........Member History"));
    f.check(QStringLiteral("....Vendors"));
    f.create->click();
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(home.messages.first().text, QStringLiteral("User Created"));
    QCOMPARE(home.messages.first().title, QStringLiteral("Confirmed"));
    QCOMPARE(home.messages.first().icon, MsgIcon::Information);
    QVERIFY(f.cleared());

    const Recordset users = OpenRecordset(QStringLiteral("select * from users where \"user\" <> 'CHIEF'"));
    QCOMPARE(users.recordCount(), 1);
    QCOMPARE(users.valueAt(0, users.fieldIndex(QStringLiteral("user"))).toString(), QStringLiteral("O'NEIL"));
    QCOMPARE(users.text(QStringLiteral("permission")), QStringLiteral("USER"));
    const QString stored = users.text(QStringLiteral("password"));
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(!stored.contains(QStringLiteral("SECRET")));
    // The lowercase password verifies against a hash made from capitals, so the stored password
    // matches regardless of letter case.
    QVERIFY(VerifyPassword(stored, QStringLiteral("secret")));

    const QMap<QString, bool> rights = rightsOf(QStringLiteral("O'Neil"));
    QCOMPARE(rights.size(), RightsItems().size());
    // Every item gets a row for the new user, shown or not, and no other userdtl rows exist.
    QCOMPARE(rowCount(QStringLiteral("userdtl")), RightsItems().size());
    QStringList shown;
    for (auto it = rights.cbegin(); it != rights.cend(); ++it) {
        if (it.value())
            shown << it.key();
    }
    shown.sort();
    QCOMPARE(shown, (QStringList{"MnuVendor", "mnufile", "mnumem1", "mnumemlogdtl", "mnureport"}));
}

void TestFrmCreateUser::createWithNothingChecked()
{
    TestHome home;
    QVERIFY(addAdmin());
    Form f;
    // An empty password with an empty confirmation passes the check.
    f.fill(QStringLiteral("ram"), QString(), QString(), QStringLiteral("ADMIN"));
    f.create->click();
    // With nothing checked, every row is written with show false. The empty password verifies,
    // while "x" does not.
    QCOMPARE(home.messageTexts(), QStringList{"User Created"});
    const QMap<QString, bool> rights = rightsOf(QStringLiteral("ram"));
    QCOMPARE(rights.size(), RightsItems().size());
    QCOMPARE(rights.values().count(false), RightsItems().size());
    QVERIFY(VerifyPassword(storedPassword(QStringLiteral("RAM")), QString()));
    QVERIFY(!VerifyPassword(storedPassword(QStringLiteral("RAM")), QStringLiteral("x")));
}

void TestFrmCreateUser::existingUser_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes rewrites the rights") << true;
    QTest::newRow("no writes nothing") << false;
}

// A second Create with the same name in other letters hits the existing user and asks to update.
// Either answer clears the form and leaves the password and status as first saved. userdtl stays
// at one row per item, so Yes replaces the rows rather than adding to them.
void TestFrmCreateUser::existingUser()
{
    QFETCH(bool, yes);
    TestHome home;
    QVERIFY(addAdmin());
    Form f;
    f.fill(QStringLiteral("RAM"), QStringLiteral("ONE"), QStringLiteral("ONE"), QStringLiteral("USER"));
    f.check(QStringLiteral("....Titles"));
    f.create->click();
    const QString password = storedPassword(QStringLiteral("RAM"));
    home.clearMessages();
    home.answer = [yes](const MessageRecord &m) {
        return m.buttons == MsgButtons::YesNo ? (yes ? MsgAnswer::Yes : MsgAnswer::No) : MsgAnswer::Ok;
    };

    // The same name in other letters, another password and status.
    f.fill(QStringLiteral("Ram"), QStringLiteral("TWO"), QStringLiteral("TWO"), QStringLiteral("ADMIN"));
    f.check(QStringLiteral("....Titles"), false);
    f.check(QStringLiteral("....Purchase"));
    f.create->click();
    QVERIFY(home.messages.size() >= 1);
    QCOMPARE(home.messages.first().text, QStringLiteral("User already exists. Update Details?"));
    QCOMPARE(home.messages.first().title, QStringLiteral("Update"));
    QCOMPARE(home.messages.first().icon, MsgIcon::Question);
    QVERIFY(f.cleared());
    QCOMPARE(rowCount(QStringLiteral("users")), 2);
    QCOMPARE(rowCount(QStringLiteral("userdtl")), RightsItems().size());
    // Password and status are never changed here.
    QCOMPARE(storedPassword(QStringLiteral("RAM")), password);
    QCOMPARE(Db::scalar(QStringLiteral("select permission from users where \"user\" = 'RAM'")).toString(),
             QStringLiteral("USER"));
    // The rows are looked up under the name they were stored with: after Yes they were rewritten
    // under the newly typed "Ram", and after No they remain under "RAM" from the first Create.
    const QMap<QString, bool> rights = rightsOf(yes ? QStringLiteral("Ram") : QStringLiteral("RAM"));
    if (yes) {
        QCOMPARE(home.messageTexts().mid(1), QStringList{"Details Updated. Rights will take effect from next login"});
        QCOMPARE(home.messages.at(1).title, QStringLiteral("Confirmed"));
        QVERIFY(rights.value(QStringLiteral("mnupurchase")));
        QVERIFY(!rights.value(QStringLiteral("MnuTitle")));
    } else {
        QCOMPARE(home.messages.size(), 1);
        QVERIFY(!rights.value(QStringLiteral("mnupurchase")));
        QVERIFY(rights.value(QStringLiteral("MnuTitle")));
    }
}

void TestFrmCreateUser::passwordMismatch_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<MsgIcon>("icon");
    QTest::newRow("create") << "CmdOk" << MsgIcon::Information;
    QTest::newRow("change") << "CmdChange" << MsgIcon::Critical;
}

// Change is forced on because it stays disabled until a user is picked. A mismatch is refused the
// same way by both buttons, with a different icon each. The confirmation is selected for retyping,
// and neither the password nor the rights change.
void TestFrmCreateUser::passwordMismatch()
{
    QFETCH(QString, button);
    QFETCH(MsgIcon, icon);
    TestHome home;
    QVERIFY(addUser(QStringLiteral("RAM"), QStringLiteral("OLD"), QStringLiteral("USER")));
    const QString before = storedPassword(QStringLiteral("RAM"));
    Form f;
    f.fill(QStringLiteral("RAM"), QStringLiteral("NEW"), QStringLiteral("NEW1"), QStringLiteral("ADMIN"));
    f.w.findChild<QPushButton *>(button)->setEnabled(true);
    f.w.findChild<QPushButton *>(button)->click();
    QCOMPARE(home.messageTexts(), QStringList{"Please check the password!"});
    QCOMPARE(home.messages.first().title, QStringLiteral("Invalid Data"));
    QCOMPARE(home.messages.first().icon, icon);
    QCOMPARE(f.confirm->selectedText(), QStringLiteral("NEW1"));
    QCOMPARE(f.user->currentText(), QStringLiteral("RAM"));
    QCOMPARE(storedPassword(QStringLiteral("RAM")), before);
    QCOMPARE(rowCount(QStringLiteral("userdtl")), 0);
}

void TestFrmCreateUser::missingNameOrStatus()
{
    TestHome home;
    Form f;
    f.fill(QString(), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("ADMIN"));
    f.create->click();
    f.fill(QStringLiteral("RAM"), QStringLiteral("A"), QStringLiteral("A"), QString());
    f.create->click();
    // The name is checked before the status. Each Create stops at its first failure and writes
    // nothing.
    QCOMPARE(home.messageTexts(), (QStringList{"Enter User Name", "Select Status"}));
    QCOMPARE(rowCount(QStringLiteral("users")), 0);
    QCOMPARE(rowCount(QStringLiteral("userdtl")), 0);
}

void TestFrmCreateUser::rightsAreAllOrNothing()
{
    TestHome home;
    QVERIFY(addAdmin());
    Form f;
    f.fill(QStringLiteral("RAM"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("USER"));
    f.check(QStringLiteral("....Authors"));
    f.create->click();
    QCOMPARE(home.messageTexts(), QStringList{"User Created"});
    home.clearMessages();
    // The engine refuses one row late in the list.
    QVERIFY(RefuseWrites("refuse", "insert", "userdtl", "new.menu = 'MnuTool'", "refused"));

    // The user exists, so Create goes the update way. The blank password and status do not stop
    // it, which shows the update needs neither.
    f.fill(QStringLiteral("RAM"), QString(), QString(), QString());
    f.check(QStringLiteral("....Authors"), false);
    f.check(QStringLiteral("....Subjects"));
    f.create->click(); // answered Yes: update the details
    // Two messages: the update question, then the engine's error.
    QCOMPARE(home.messages.size(), 2);
    QVERIFY(home.messages.at(1).text.startsWith(QStringLiteral("Error :")));
    QVERIFY(home.messages.at(1).text.contains(QStringLiteral("refused")));
    // The old rights stand whole, and nothing says they were updated.
    QCOMPARE(rightsOf(QStringLiteral("RAM")).size(), RightsItems().size());
    QVERIFY(rightsOf(QStringLiteral("RAM")).value(QStringLiteral("mnuAuthor")));
    QVERIFY(!rightsOf(QStringLiteral("RAM")).value(QStringLiteral("MnuSub")));
    // On a failed write the form keeps what was typed.
    QCOMPARE(f.user->currentText(), QStringLiteral("RAM"));

    // A new user whose rights cannot be written is not created either.
    home.clearMessages();
    f.fill(QStringLiteral("SITA"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("USER"));
    f.create->click();
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.contains(QStringLiteral("refused")));
    // Only the admin and the first user remain in users, so the new user's row was undone together
    // with its refused rights.
    QCOMPARE(rowCount(QStringLiteral("users")), 2);
    QCOMPARE(rowCount(QStringLiteral("userdtl")), RightsItems().size());
}

// Vendors is checked before the pick, and the stored row for it says hidden, so the pick unchecks
// it. The rights were written under "ram" yet load for "RAM", so loading matches the name
// regardless of case. The MnuNothing row has no item and changes nothing.
void TestFrmCreateUser::pickingUserShowsRights()
{
    TestHome home;
    QVERIFY(addAdmin());
    {
        Form f;
        f.fill(QStringLiteral("ram"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("USER"));
        f.check(QStringLiteral("........Book History"));
        f.create->click();
    }
    // A rights row for an item the list lacks is passed over.
    QVERIFY(ExecuteStatement(QStringLiteral("insert into userdtl (\"user\",menu,show) values ('?','?',?)"),
                             {"ram", "MnuNothing", true}));
    Form f;
    f.check(QStringLiteral("....Vendors"));
    f.pick(QStringLiteral("RAM"));
    QVERIFY(f.change->isEnabled());
    QCOMPARE(f.checkedMenus(), (QStringList{"mnureport", "MnuBookPurchase", "mnubklogdtl"}));

    // Items without a row keep their state.
    QVERIFY(ExecuteStatement(QStringLiteral("delete from userdtl where menu = 'mnufile' or menu = 'MnuVendor'")));
    Form g;
    g.check(QStringLiteral("....Vendors"));
    g.pick(QStringLiteral("RAM"));
    // With the mnufile and MnuVendor rows deleted, those two items keep the state they had before
    // the pick. That is checked for Vendors, and for mnufile as the check rules left it.
    QCOMPARE(g.checkedMenus(), (QStringList{"mnufile", "MnuVendor", "mnureport", "MnuBookPurchase", "mnubklogdtl"}));
    // The only message is "User Created" from the first block.
    QVERIFY(home.messages.size() == 1);
}

// Change saves the new password and the new status, clears the form and leaves Change enabled. The
// single rights row is left alone.
void TestFrmCreateUser::changePassword()
{
    TestHome home;
    QVERIFY(addUser(QStringLiteral("RAM"), QStringLiteral("OLD"), QStringLiteral("USER")));
    QVERIFY(ExecuteStatement(QStringLiteral("insert into userdtl (\"user\",menu,show) values ('?','?',?)"),
                             {"ram", "MnuTitle", false}));
    Form f;
    f.pick(QStringLiteral("RAM"));
    f.password->setText(QStringLiteral("NEW"));
    f.confirm->setText(QStringLiteral("NEW"));
    f.status->setCurrentIndex(f.status->findText(QStringLiteral("ADMIN")));
    f.check(QStringLiteral("....Titles"));
    f.change->click();
    QCOMPARE(home.messageTexts(), QStringList{"Password Changed"});
    QCOMPARE(home.messages.first().title, QStringLiteral("Confirmed"));
    QVERIFY(f.cleared());
    QVERIFY(f.change->isEnabled());
    const QString stored = storedPassword(QStringLiteral("RAM"));
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(VerifyPassword(stored, QStringLiteral("new")));
    QVERIFY(!VerifyPassword(stored, QStringLiteral("old")));
    QCOMPARE(Db::scalar(QStringLiteral("select permission from users")).toString(), QStringLiteral("ADMIN"));
    // The rights are not rewritten by a change of password.
    QCOMPARE(rowCount(QStringLiteral("userdtl")), 1);
}

// Picking enables Change, then the name is overwritten. Change looks up the typed name, refuses
// it, and keeps it in the box, while the picked user's password is unchanged.
void TestFrmCreateUser::changeUnknownUser()
{
    TestHome home;
    QVERIFY(addUser(QStringLiteral("RAM"), QStringLiteral("OLD"), QStringLiteral("USER")));
    Form f;
    f.pick(QStringLiteral("RAM"));
    f.fill(QStringLiteral("SHYAM"), QStringLiteral("NEW"), QStringLiteral("NEW"), QStringLiteral("USER"));
    f.change->click();
    QCOMPARE(home.messageTexts(), QStringList{"User does not exists"});
    QCOMPARE(home.messages.first().title, QStringLiteral("Invalid Data"));
    QCOMPARE(home.messages.first().icon, MsgIcon::Critical);
    QVERIFY(VerifyPassword(storedPassword(QStringLiteral("RAM")), QStringLiteral("OLD")));
    QCOMPARE(f.user->currentText(), QStringLiteral("SHYAM"));
}

// loggedIn is handed to applyMenuRights as the current user; empty means none. Targets match
// stored names regardless of case, as "o'neil" and "Sita" show.
void TestFrmCreateUser::deleteUser_data()
{
    QTest::addColumn<QStringList>("admins");   // users made ADMIN
    QTest::addColumn<QStringList>("others");   // users made USER
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QString>("refusal");      // empty when the user goes
    QTest::newRow("a user") << QStringList{"AMAR"} << QStringList{"O'NEIL"} << "amar" << "o'neil" << true << "";
    QTest::newRow("one of two admins") << QStringList{"AMAR", "SITA"} << QStringList{} << "" << "Sita" << true << "";
    QTest::newRow("answered no") << QStringList{"AMAR"} << QStringList{"RAM"} << "" << "RAM" << false << "";
    QTest::newRow("last admin") << QStringList{"AMAR"} << QStringList{"RAM"} << "ram" << "AMAR" << true
                                << "The last ADMIN user cannot be deleted.";
    QTest::newRow("last user") << QStringList{} << QStringList{"RAM"} << "" << "RAM" << true
                               << "The last user cannot be deleted.";
    QTest::newRow("logged in") << QStringList{"AMAR", "SITA"} << QStringList{} << "sita" << "SITA" << true
                               << "You cannot delete the user who is logged in.";
    QTest::newRow("unknown") << QStringList{"AMAR"} << QStringList{} << "" << "NOBODY" << true << "User does not exists";
}

void TestFrmCreateUser::deleteUser()
{
    QFETCH(QStringList, admins);
    QFETCH(QStringList, others);
    QFETCH(QString, loggedIn);
    QFETCH(QString, target);
    QFETCH(bool, answerYes);
    QFETCH(QString, refusal);
    TestHome home;
    for (const QString &u : admins)
        QVERIFY(addUser(u, QStringLiteral("P"), QStringLiteral("ADMIN")));
    for (const QString &u : others)
        QVERIFY(addUser(u, QStringLiteral("P"), QStringLiteral("USER")));
    // Each user gets one rights row under the lowercase name, so users and userdtl start with
    // equal counts. A deletion must remove the row whatever its stored letters.
    for (const QString &u : admins + others) {
        QVERIFY(ExecuteStatement(QStringLiteral("insert into userdtl (\"user\",menu,show) values ('?','?',?)"),
                                 {u.toLower(), "MnuTitle", false}));
    }
    // The main window carries the logged-in user that the window checks before deleting.
    MDIMain main;
    main.applyMenuRights(loggedIn);
    home.answer = [answerYes](const MessageRecord &m) {
        return m.buttons == MsgButtons::YesNo ? (answerYes ? MsgAnswer::Yes : MsgAnswer::No) : MsgAnswer::Ok;
    };
    const int users = rowCount(QStringLiteral("users"));
    Form f;
    f.user->setEditText(target);
    f.remove->click();
    // A user is gone only when there is no refusal and the answer is Yes. In both of those cases
    // the first message is the confirmation question.
    const bool gone = refusal.isEmpty() && answerYes;
    if (!refusal.isEmpty()) {
        QCOMPARE(home.messageTexts(), QStringList{refusal});
        QCOMPARE(home.messages.first().icon, MsgIcon::Critical);
    } else {
        QCOMPARE(home.messages.first().title, QStringLiteral("Delete Confirmation"));
        QCOMPARE(home.messages.first().buttons, MsgButtons::YesNo);
        QCOMPARE(home.messageTexts().mid(1), answerYes ? QStringList{"User Deleted"} : QStringList{});
    }
    QCOMPARE(rowCount(QStringLiteral("users")), gone ? users - 1 : users);
    QCOMPARE(rowCount(QStringLiteral("userdtl")), gone ? users - 1 : users);
    // Counted regardless of case. The expected count is 1 only when the target's capitals are
    // among the created names, so NOBODY expects 0.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from users where ucase(\"user\") = ?"), {target.toUpper()}).toInt(),
             gone ? 0 : (admins + others).contains(target.toUpper()) ? 1 : 0);
    if (gone) {
        QCOMPARE(f.user->findText(target.toUpper()), -1);
        QCOMPARE(f.user->count(), users - 1);
    }
}

void TestFrmCreateUser::createdUserLogsIn_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("status");
    QTest::newRow("reports and tools") << QStringList{"........Member History", "....Vendors", "....Software Users"}
                                       << "ADMIN";
    QTest::newRow("nothing") << QStringList{} << "ADMIN";
    QTest::newRow("desk clerk") << QStringList{"....Transactions", "....Member Details", "....Card Transactions"}
                                << "USER";
}

// Everything is typed through keys. "ram lal" is stored as ramlal, and both password boxes turn
// their text into capitals, so "Open Sesame" and "open sesame" match. After login, each menu
// action must be visible exactly when its item was checked. The one exception is MnuTool, which
// stays hidden for a USER.
void TestFrmCreateUser::createdUserLogsIn()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, status);
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    QVERIFY(addAdmin());
    QStringList shown;
    {
        Form f;
        f.w.show();
        QTest::keyClicks(f.user->lineEdit(), QStringLiteral("ram lal"));
        QTest::keyClicks(f.password, QStringLiteral("Open Sesame"));
        QTest::keyClicks(f.confirm, QStringLiteral("open sesame"));
        f.status->setCurrentIndex(f.status->findText(status));
        for (const QString &c : clicks)
            f.check(c);
        shown = f.checkedMenus();
        f.create->click();
        QCOMPARE(home.messageTexts(), QStringList{"User Created"});
    }

    auto loginAs = [](const QString &user, const QString &password) {
        FrmLogin login;
        // The login form lives on the stack. Delete-on-close is switched off so that a successful
        // login closing it does not delete it a second time.
        login.setAttribute(Qt::WA_DeleteOnClose, false);
        login.findChild<QComboBox *>(QStringLiteral("CmbLib"))->setEditText(QStringLiteral("CITY"));
        login.findChild<QLineEdit *>(QStringLiteral("txtUserName"))->setText(user);
        login.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(password);
        const bool ok = login.login();
        return std::make_pair(ok, login.frameCaption());
    };
    QCOMPARE(loginAs(QStringLiteral("ramlal"), QStringLiteral("open sesam")),
             std::make_pair(false, QStringLiteral("Password is not correct")));
    // A failed login creates no main window.
    QVERIFY(!MDIMain::instance());
    QVERIFY(loginAs(QStringLiteral("ramlal"), QStringLiteral("open sesame")).first);
    MDIMain *main = MDIMain::instance();
    QVERIFY(main);
    QCOMPARE(main->userName(), QStringLiteral("ramlal"));
    for (const RightsItem &item : RightsItems()) {
        QAction *a = main->menuAction(item.menu);
        QVERIFY2(a, qPrintable(item.menu));
        const bool expected = item.menu == QLatin1String("MnuTool") && status == QLatin1String("USER")
            ? false
            : shown.contains(item.menu);
        QVERIFY2(a->isVisible() == expected, qPrintable(item.menu));
    }
    QVERIFY(home.messages.size() == 1);
}

void TestFrmCreateUser::openedFromToolsMenu()
{
    TestHome home;
    // FrmCreateUser must be registered by name. Triggering MnuCreateUser then opens it as a child
    // that the main window finds under that name.
    QVERIFY(isChildWindowRegistered(QStringLiteral("FrmCreateUser")));
    MDIMain main;
    main.menuAction(QStringLiteral("MnuCreateUser"))->trigger();
    QVERIFY(qobject_cast<FrmCreateUser *>(main.childWindow(QStringLiteral("FrmCreateUser"))));
}

namespace {

// Types into the focused box as the operator does.
void typeInto(QWidget *box, const QString &text)
{
    box->setFocus();
    // Selecting everything first makes the typed text replace what is there instead of being added
    // to it.
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->selectAll();
    QTest::keyClicks(box, text);
}

// Picks a status from the drop-down by its first letter.
void chooseStatus(QComboBox *status, const QString &text)
{
    status->setFocus();
    QTest::keyClicks(status, text.left(1));
}

} // namespace

void TestFrmCreateUser::neverWithoutAdmin_data()
{
    QTest::addColumn<QString>("existing");  // users already there: name:permission, ...
    QTest::addColumn<QString>("hidden");    // of the first existing user, rights rows that hide an item
    QTest::addColumn<QString>("button");    // CmdOk or CmdChange
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<bool>("refused");
    // A row is refused when, after the action, no ADMIN could open Software Users. The last two
    // rows update the only admin through Create and either drop or keep that right.
    QTest::newRow("only admin becomes USER") << "AMAR:ADMIN" << "" << "CmdChange" << "amar" << "USER" << QStringList{}
                                             << true;
    QTest::newRow("only admin stays ADMIN") << "AMAR:ADMIN" << "" << "CmdChange" << "amar" << "ADMIN"
                                            << QStringList{} << false;
    QTest::newRow("admin becomes USER beside another") << "AMAR:ADMIN,SITA:ADMIN" << "" << "CmdChange" << "amar"
                                                       << "USER" << QStringList{} << false;
    QTest::newRow("other admin cannot open Software Users") << "SITA:ADMIN,AMAR:ADMIN" << "MnuCreateUser"
                                                            << "CmdChange" << "amar" << "USER" << QStringList{}
                                                            << true;
    QTest::newRow("first user as USER") << "" << "" << "CmdOk" << "ram" << "USER"
                                        << QStringList{"....Software Users"} << true;
    QTest::newRow("first user ADMIN without Software Users") << "" << "" << "CmdOk" << "ram" << "ADMIN"
                                                             << QStringList{"....Authors"} << true;
    QTest::newRow("first user ADMIN with Software Users") << "" << "" << "CmdOk" << "ram" << "ADMIN"
                                                          << QStringList{"....Software Users"} << false;
    QTest::newRow("update takes the last admin's right") << "AMAR:ADMIN" << "" << "CmdOk" << "amar" << "ADMIN"
                                                         << QStringList{"....Authors"} << true;
    QTest::newRow("update keeps the last admin's right") << "AMAR:ADMIN" << "" << "CmdOk" << "amar" << "ADMIN"
                                                         << QStringList{"....Software Users"} << false;
}

void TestFrmCreateUser::neverWithoutAdmin()
{
    QFETCH(QString, existing);
    QFETCH(QString, hidden);
    QFETCH(QString, button);
    QFETCH(QString, user);
    QFETCH(QString, status);
    QFETCH(QStringList, checks);
    QFETCH(bool, refused);
    TestHome home;
    QStringList names;
    // Parses the name:permission pairs. SkipEmptyParts turns "" into no users, which gives the
    // first-user rows.
    for (const QString &u : existing.split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = u.split(':');
        QVERIFY(addUser(parts.at(0), QStringLiteral("OLD"), parts.at(1)));
        names << parts.at(0);
    }
    // A show-false row for the first listed user hides one item. In the fourth row it hides
    // Software Users from the other admin, which leaves only the target able to open it.
    if (!hidden.isEmpty())
        QVERIFY(ExecuteStatement(QStringLiteral("insert into userdtl (\"user\",menu,show) values ('?','?',?)"),
                                 {names.first(), hidden, false}));
    const int users = rowCount(QStringLiteral("users"));
    const int rights = rowCount(QStringLiteral("userdtl"));
    const QString permissionBefore = permissionOf(user.toUpper());
    Form f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.w));
    // Change needs an existing user picked from the list, where names are stored in capitals.
    // Create takes the name typed.
    if (button == QLatin1String("CmdChange")) {
        f.pick(user.toUpper());
    } else {
        typeInto(f.user, user);
    }
    typeInto(f.password, QStringLiteral("new"));
    typeInto(f.confirm, QStringLiteral("new"));
    chooseStatus(f.status, status);
    QCOMPARE(f.status->currentText(), status);
    for (const QString &c : checks)
        f.check(c);
    QTest::mouseClick(f.w.findChild<QPushButton *>(button), Qt::LeftButton);
    // On refusal, neither table nor the target's permission may change; for a new user the
    // permission stays the empty "before" value.
    if (refused) {
        QVERIFY2(home.messageTexts().contains(kNoAdminLeft), qPrintable(home.messageTexts().join('|')));
        QCOMPARE(home.messages.last().icon, MsgIcon::Critical);
        QCOMPARE(rowCount(QStringLiteral("users")), users);
        QCOMPARE(rowCount(QStringLiteral("userdtl")), rights);
        QCOMPARE(permissionOf(user.toUpper()), permissionBefore);
    } else {
        QVERIFY2(!home.messageTexts().contains(kNoAdminLeft), qPrintable(home.messageTexts().join('|')));
        // The check passes if any row is ADMIN in any letters.
        QVERIFY(Db::scalar(QStringLiteral("select count(*) from users where ucase(permission) = 'ADMIN'")).toInt() > 0);
    }
}

void TestFrmCreateUser::adminGuardHoldsAgainstAnotherDesk_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("otherDesk"); // done between the window's check and its write
    QTest::newRow("status change, other admin demoted") << "change"
                                                        << "update users set permission = 'USER' where \"user\" = 'SITA'";
    QTest::newRow("status change, other admin deleted") << "change" << "delete from users where \"user\" = 'SITA'";
    QTest::newRow("rights update, other admin loses Tools")
        << "update" << "insert into userdtl (\"user\",menu,show) values ('SITA','MnuTool',false)";
    QTest::newRow("delete, other admin loses Software Users")
        << "delete" << "insert into userdtl (\"user\",menu,show) values ('SITA','MnuCreateUser',false)";
}

// Two admins exist, and the action on the first is fine until the other desk strips the second.
// otherDeskRan must equal 1 in every row, so exactly one of the two hooks fires per action. The
// window must then re-check, refuse with the no-admin message and write nothing. userdtl grows
// only by the other desk's own inserted row.
void TestFrmCreateUser::adminGuardHoldsAgainstAnotherDesk()
{
    QFETCH(QString, action);
    QFETCH(QString, otherDesk);
    TestHome home;
    QVERIFY(addUser(QStringLiteral("AMAR"), QStringLiteral("OLD"), QStringLiteral("ADMIN")));
    QVERIFY(addUser(QStringLiteral("SITA"), QStringLiteral("OLD"), QStringLiteral("ADMIN")));
    QVERIFY(addUser(QStringLiteral("RAM"), QStringLiteral("OLD"), QStringLiteral("USER")));
    const QString amarPassword = storedPassword(QStringLiteral("AMAR"));
    int otherDeskRan = 0;
    auto runOtherDesk = [&] {
        ++otherDeskRan;
        // The global scope is needed because the captured QString otherDesk hides the helper of
        // the same name.
        QVERIFY(::otherDesk(otherDesk));
    };
    // Delete asks before it writes: the other desk works while it asks.
    FrmCreateUser::afterChecks = runOtherDesk;
    home.answer = [&](const MessageRecord &m) {
        if (m.title == QLatin1String("Delete Confirmation"))
            runOtherDesk();
        return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    };
    Form f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.w));
    f.pick(QStringLiteral("AMAR"));
    const int rights = rowCount(QStringLiteral("userdtl"));
    if (action == QLatin1String("change")) {
        typeInto(f.password, QStringLiteral("new"));
        typeInto(f.confirm, QStringLiteral("new"));
        chooseStatus(f.status, QStringLiteral("USER"));
        QTest::mouseClick(f.change, Qt::LeftButton);
    } else if (action == QLatin1String("update")) {
        f.check(QStringLiteral("....Authors"));
        QTest::mouseClick(f.create, Qt::LeftButton);
    } else {
        QTest::mouseClick(f.remove, Qt::LeftButton);
    }
    QCOMPARE(otherDeskRan, 1);
    QVERIFY2(home.messageTexts().contains(kNoAdminLeft), qPrintable(home.messageTexts().join('|')));
    // Nothing of the refused action was written.
    QCOMPARE(permissionOf(QStringLiteral("AMAR")), QStringLiteral("ADMIN"));
    QCOMPARE(storedPassword(QStringLiteral("AMAR")), amarPassword);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from userdtl where \"user\" = 'AMAR'")).toInt(), 0);
    QCOMPARE(rowCount(QStringLiteral("userdtl")), rights + (otherDesk.startsWith(QLatin1String("insert")) ? 1 : 0));
}

// The hook inserts the same user on the default connection after the checks pass. The window must
// notice this at write time, leave the other desk's row as written, add no rights rows and keep
// the typed name. The second press then takes the ordinary "already exists" path.
void TestFrmCreateUser::sameUserCreatedAtAnotherDesk()
{
    TestHome home;
    QVERIFY(addAdmin());
    FrmCreateUser::afterChecks = [] {
        QVERIFY(Db::exec(QStringLiteral("insert into users (\"user\",password,permission) values ('RAM','x','USER')")).ok);
    };
    Form f;
    f.fill(QStringLiteral("ram"), QStringLiteral("ONE"), QStringLiteral("ONE"), QStringLiteral("ADMIN"));
    f.check(QStringLiteral("....Titles"));
    f.create->click();
    FrmCreateUser::afterChecks = {};
    QCOMPARE(home.messageTexts(),
             QStringList{"User RAM was created at another desk meanwhile. Press Create again to update its details."});
    // The other desk's user stands as it wrote it, with no rows of this one.
    QCOMPARE(permissionOf(QStringLiteral("RAM")), QStringLiteral("USER"));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from userdtl where \"user\" = 'RAM'")).toInt(), 0);
    // The form keeps what was typed, so a second press offers the update.
    QCOMPARE(f.user->currentText(), QStringLiteral("ram"));
    home.clearMessages();
    f.create->click();
    QCOMPARE(home.messageTexts().value(0), QStringLiteral("User already exists. Update Details?"));
}

void TestFrmCreateUser::pickingUserShowsStatus()
{
    TestHome home;
    QVERIFY(addUser(QStringLiteral("AMAR"), QStringLiteral("A"), QStringLiteral("ADMIN")));
    QVERIFY(addUser(QStringLiteral("RAM"), QStringLiteral("B"), QStringLiteral("USER")));
    Form f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.w));
    QCOMPARE(f.status->currentIndex(), -1);
    // The arrow keys in the user box pick a name, as the keyboard does.
    const QMap<QString, QString> statusOf{{"AMAR", "ADMIN"}, {"RAM", "USER"}};
    f.user->setFocus();
    // The starting entry depends on the combo, so the name the key lands on is read rather than
    // assumed. The status must follow it, and the opposite arrow must move to the other name.
    QTest::keyClick(f.user, Qt::Key_Down);
    const QString first = f.user->currentText();
    QVERIFY(statusOf.contains(first));
    QCOMPARE(f.status->currentText(), statusOf.value(first));
    QTest::keyClick(f.user, first == QLatin1String("RAM") ? Qt::Key_Up : Qt::Key_Down);
    QVERIFY(f.user->currentText() != first);
    QCOMPARE(f.status->currentText(), statusOf.value(f.user->currentText()));
}

void TestFrmCreateUser::passwordWithOuterBlanksRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("password");
    QTest::newRow("create, blank before") << "CmdOk" << " key";
    QTest::newRow("create, blank after") << "CmdOk" << "key ";
    QTest::newRow("change, blank after") << "CmdChange" << "key ";
}

// A blank at either end of the password is refused for both buttons before anything is written.
// Focus goes back to the password box, users still holds only CHIEF, and CHIEF's hash is
// unchanged.
void TestFrmCreateUser::passwordWithOuterBlanksRefused()
{
    QFETCH(QString, button);
    QFETCH(QString, password);
    TestHome home;
    QVERIFY(addAdmin());
    const QString before = storedPassword(QStringLiteral("CHIEF"));
    Form f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.w));
    if (button == QLatin1String("CmdChange"))
        f.pick(QStringLiteral("CHIEF"));
    else
        typeInto(f.user, QStringLiteral("ram"));
    typeInto(f.password, password);
    typeInto(f.confirm, password);
    chooseStatus(f.status, QStringLiteral("ADMIN"));
    QTest::mouseClick(f.w.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(home.messageTexts(), QStringList{"A password cannot begin or end with a blank."});
    QCOMPARE(f.w.focusWidget(), f.password);
    QCOMPARE(rowCount(QStringLiteral("users")), 1);
    QCOMPARE(storedPassword(QStringLiteral("CHIEF")), before);
}

// QTEST_MAIN supplies the application that the window tests need, and the .moc include compiles
// the meta-object code for this file's Q_OBJECT class.
QTEST_MAIN(TestFrmCreateUser)
#include "tst_frmcreateuser.moc"
