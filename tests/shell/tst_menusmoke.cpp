/*
 * Drives the main window end to end through its real widgets. Each test gets a fresh library and
 * two users from init, then logs in by typing into the login window. From there it works menu
 * items, shortcuts, side-bar pictures and side-bar labels. The admin tests check that every menu
 * action is visible, enabled and reachable, and that triggering each one opens its window, dialog
 * or report. The clerk tests check that the userdtl rows written by writeRights decide exactly
 * which windows open by any route, including buttons inside other windows, and the last test
 * checks that list views fit a 1024-wide main window without sideways scrolling.
 */
#include "admin/userrights.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/passwords.h"
#include "data/statements.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "shell/sidebar.h"
#include "support/libraries.h"
#include "support/testhome.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Every door of the main window, worked as the operator works it: log in
// through the login window, then each menu item, shortcut and side-bar item.
class TestMenuSmoke : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void adminReachesEveryItem();
    void adminOpensEveryItem();
    void restrictedUserOpensExactlyTheAllowed_data();
    void restrictedUserOpensExactlyTheAllowed();
    void windowButtonsMeetTheSameRight();
    void everyWindowShowsItsListsWholeOnASmallScreen();

private:
    // Created in init and deleted in cleanup. It records every message shown during a test, and
    // its answer callback replies to those messages.
    TestHome *m_home = nullptr;
    // Holds the name returned by AddLibraryThroughWindow. init only checks that it is non-empty;
    // the tests log in by typing CITY.
    QString m_library;
};

namespace {

// Items that may be hidden or disabled for an ADMIN, each with its reason.
// Reviewed: keep it short.
const QStringList kExceptions{
};

// What the clerk may open: the member window, book transactions and the
// library detail; everything else is unchecked in the rights list.
const QStringList kClerkRights{"mnufile", "MnuLibDtl", "MnuMembers", "MnuMem", "MnuBook", "mnutransaction"};

// The password is stored through HashPassword, so login succeeds only if the typed password hashes
// to the same value. Returns false when the insert fails.
bool addUser(const QString &user, const QString &password, const QString &permission)
{
    return Db::exec(QStringLiteral("insert into users (\"user\",password,permission) values (?,?,?)"),
                    {user, HashPassword(password), permission})
        .ok;
}

// Writes one userdtl row for each item of RightsItems, with show true only for names in shown, so
// every right gets an explicit row. Stops at the first failed insert and returns false.
bool writeRights(const QString &user, const QStringList &shown)
{
    for (const RightsItem &item : RightsItems()) {
        if (!Db::exec(QStringLiteral("insert into userdtl (\"user\",menu,show) values (?,?,?)"),
                      {user, item.menu, shown.contains(item.menu)})
                 .ok)
            return false;
    }
    return true;
}

// Types into the login window as the operator does and presses Enter.
MDIMain *logIn(const QString &library, const QString &user, const QString &password)
{
    auto *login = new FrmLogin;
    login->show();
    // Keystrokes go to the focus widget, so the window must be active before typing. If it never
    // becomes active, nullptr is returned.
    if (!QTest::qWaitForWindowActive(login))
        return nullptr;
    auto *lib = login->findChild<QComboBox *>(QStringLiteral("CmbLib"));
    lib->setFocus();
    // Selecting the combo's text first makes the typed library name replace whatever is
    // preselected instead of being appended to it.
    lib->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), library);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto *name = login->findChild<QLineEdit *>(QStringLiteral("txtUserName"));
    // Tab must move focus from the library combo straight to the user name box. Any other tab
    // order ends the login here with nullptr.
    if (QApplication::focusWidget() != name)
        return nullptr;
    name->selectAll();
    QTest::keyClicks(name, user);
    QTest::keyClick(name, Qt::Key_Tab);
    // The password goes to whatever widget Tab reached after the user name, so this step relies on
    // the same tab order.
    QTest::keyClicks(QApplication::focusWidget(), password);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // After Enter, success is judged only by MDIMain::instance() existing. The login window is
    // deleted only when no main window came up.
    MDIMain *main = MDIMain::instance();
    if (!main)
        delete login;
    return main;
}

// Menu items under the bar, in menu order, with the sub-menus' items.
QList<QAction *> menuItems(QMenu *menu)
{
    // Recurses depth first, and a sub-menu's own action comes just before its items, so the list
    // follows on-screen order. Separators are skipped.
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            out << a;
            out << menuItems(a->menu());
        } else {
            out << a;
        }
    }
    return out;
}

// Top-level bar actions are included along with everything under them. Tests that want only leaf
// items must filter out actions that have a menu.
QList<QAction *> allItems(MDIMain *main)
{
    QList<QAction *> out;
    for (QAction *a : main->menuBar()->actions()) {
        out << a;
        if (a->menu())
            out << menuItems(a->menu());
    }
    return out;
}

// Called before and after a trigger to see whether an item opened something new in the MDI area.
int openWindows(MDIMain *main)
{
    return int(main->mdiArea()->subWindowList().size());
}

// The picture and the label of each side-bar item that opens a window.
struct SideItem
{
    QToolButton *picture;
    QLabel *label;
    QString target;
};

// Pairs each side-bar picture's object name with the window it opens. These are the same names an
// action's childWindow property holds, which lets the tests match side-bar items to menu items.
const QList<QPair<const char *, const char *>> kSideItems{
    {"ImgQuery", "FrmQuery"},     {"ImgIssue", "FrmIssueBook"}, {"ImgPurchase", "FrmBookPurchase"},
    {"ImgCards", "Frmcardret"},   {"ImgMember", "FrmMember"},   {"ImgVendor", "FrmVendor"},
    {"ImgSub", "FrmSubject"},     {"ImgTitle", "FrmTitle"},     {"ImgPubl", "FrmPublisher"},
    {"ImgAuthor", "FrmAuthor"},   {"Image1", "FrmLibDtl"},
};

} // namespace

// Gives each test a new home and library, an ADMIN named BOSS and a USER named CLERK holding the
// kClerkRights rows. Messages raised during setup are cleared so each test sees only its own.
void TestMenuSmoke::init()
{
    m_home = new TestHome;
    QVERIFY(m_home->isValid());
    m_library = AddLibraryThroughWindow(*m_home, QStringLiteral("CITY"));
    QVERIFY(!m_library.isEmpty());
    QVERIFY(addUser(QStringLiteral("BOSS"), QStringLiteral("KEY"), QStringLiteral("ADMIN")));
    QVERIFY(addUser(QStringLiteral("CLERK"), QStringLiteral("PEN"), QStringLiteral("USER")));
    QVERIFY(writeRights(QStringLiteral("CLERK"), kClerkRights));
    m_home->clearMessages();
}

void TestMenuSmoke::cleanup()
{
    // The handler is reset first because the lambda set in adminOpensEveryItem captures that
    // test's locals by reference.
    setFileDialogHandler({});
    // Disposing of the main window lets the next test's logIn start without an existing
    // MDIMain::instance().
    DisposeMainWindow();
    delete m_home;
    m_home = nullptr;
}

void TestMenuSmoke::adminReachesEveryItem()
{
    // The names are typed in lower case while init stored BOSS and KEY, so this passes only if the
    // login window accepts lower-case typing for those names.
    MDIMain *main = logIn(QStringLiteral("CITY"), QStringLiteral("boss"), QStringLiteral("key"));
    QVERIFY(main);
    const QList<QAction *> items = allItems(main);
    QVERIFY(!items.isEmpty());
    for (QAction *a : items) {
        if (kExceptions.contains(a->objectName()))
            continue;
        // The action's object name is the failure text, so a failing run names the item.
        QVERIFY2(a->isVisible() && a->isEnabled() && main->isReachable(a), qPrintable(a->objectName()));
    }
    for (const auto &[picture, target] : kSideItems) {
        auto *button = main->sideBar()->findChild<QToolButton *>(QLatin1String(picture));
        // isHidden is used rather than isVisible because the main window is never shown in this
        // test. isHidden reports only an explicit hide.
        QVERIFY2(button && !button->isHidden() && button->isEnabled(), picture);
    }
    // Logging in as ADMIN and looking over the items must raise no message box at all.
    QVERIFY(m_home->messages.isEmpty());
}

void TestMenuSmoke::adminOpensEveryItem()
{
    MDIMain *main = logIn(QStringLiteral("CITY"), QStringLiteral("boss"), QStringLiteral("key"));
    QVERIFY(main);
    // One member row exists when Back Up copies the database. After Restore reads that copy back,
    // the member count must still be 1.
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('M1', 'RAM')")).ok);

    // The file dialogs of Back Up and Restore are answered here.
    const QString copy = m_home->file(QStringLiteral("copies/city.mdb"));
    QStringList dialogs;
    // Back Up and Restore both get the same path, so Restore reads back the copy Back Up just
    // wrote. Each caption is kept to check which dialog asked.
    setFileDialogHandler([&](const FileDialogRequest &r) {
        dialogs << r.caption;
        return copy;
    });
    // Exit is asked and answered No; Restore is answered Yes.
    m_home->answer = [](const MessageRecord &m) {
        // Only Yes/No questions are told apart, by title. Exit is answered No so the main window
        // stays up for the remaining items, and any other question, such as Restore's, is answered
        // Yes.
        if (m.buttons == MsgButtons::YesNo)
            return m.title.startsWith(QLatin1String("Exit")) ? MsgAnswer::No : MsgAnswer::Yes;
        return MsgAnswer::Ok;
    };

    // Leaves are the actions without a sub-menu. Triggering a menu-bearing action would open no
    // window.
    QList<QAction *> leaves;
    for (QAction *a : allItems(main)) {
        if (!a->menu() && !kExceptions.contains(a->objectName()))
            leaves << a;
    }
    // Restore closes every window: it goes last.
    QAction *restore = main->menuAction(QStringLiteral("MnuRestore"));
    // removeOne followed by append moves Restore to the end while keeping every other item in menu
    // order.
    leaves.removeOne(restore);
    leaves.append(restore);
    for (QAction *a : leaves) {
        const QString name = a->objectName();
        // childWindow names the window an action opens; the value exit marks the Exit item, which
        // opens none.
        const QString target = a->property("childWindow").toString();
        const int windowsBefore = openWindows(main);
        // The message count taken before the trigger indexes the first message this item raises,
        // which is read back for Exit.
        const int messagesBefore = int(m_home->messages.size());
        QString modal;
        if (name == QLatin1String("MnuAbout")) {
            // The About box is modal, so trigger does not return until it closes. A zero-delay
            // timer runs inside the modal loop, records the dialog's name and closes it.
            QTimer::singleShot(0, this, [&modal] {
                if (QWidget *w = QApplication::activeModalWidget()) {
                    modal = w->objectName();
                    w->close();
                }
            });
        }
        a->trigger();
        if (!target.isEmpty() && target != QLatin1String("exit")) {
            QVERIFY2(main->childWindow(target), qPrintable(name));
        } else if (name == QLatin1String("mnuext")) {
            QCOMPARE(m_home->messages.at(messagesBefore).title, QStringLiteral("Exit Confirmation "));
        } else if (name == QLatin1String("MnuBackup")) {
            QCOMPARE(dialogs.last(), QStringLiteral("Back Up Library"));
            // This proves that the written copy really is a library database, not only that the
            // dialog was answered.
            QVERIFY(IsLibraryDatabase(copy));
        } else if (name == QLatin1String("MnuRestore")) {
            QCOMPARE(dialogs.last(), QStringLiteral("Restore Library"));
            // All message texts are joined with | in the failure text, so an unexpected message
            // shows up in the output.
            QVERIFY2(m_home->messageTexts().last().startsWith(QStringLiteral("Library restored from")),
                     qPrintable(m_home->messageTexts().join('|')));
            QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember")).toInt(), 1);
        } else if (name == QLatin1String("MnuHideBar")) {
            // Hide Bar toggles. The second trigger shows the bar again so the remaining items find
            // it visible.
            QVERIFY(main->sideBar()->isHidden());
            a->trigger();
            QVERIFY(!main->sideBar()->isHidden());
        } else if (name == QLatin1String("MnuAbout")) {
            QCOMPARE(modal, QStringLiteral("frmAbout"));
        } else {
            // The list reports open their preview in the main window.
            QTRY_VERIFY2(openWindows(main) > windowsBefore, qPrintable(name));
        }
    }
    // Exactly two file dialogs appear across all items: one from Back Up and one from Restore.
    QCOMPARE(dialogs.size(), 2);
}

void TestMenuSmoke::restrictedUserOpensExactlyTheAllowed_data()
{
    // Each row names the route the same checks take: menu trigger, keyboard shortcut, side-bar
    // picture click or side-bar label click.
    QTest::addColumn<QString>("door");
    QTest::newRow("menu") << "menu";
    QTest::newRow("shortcut") << "shortcut";
    QTest::newRow("side bar picture") << "picture";
    QTest::newRow("side bar label") << "label";
}

void TestMenuSmoke::restrictedUserOpensExactlyTheAllowed()
{
    QFETCH(QString, door);
    MDIMain *main = logIn(QStringLiteral("CITY"), QStringLiteral("clerk"), QStringLiteral("pen"));
    QVERIFY(main);
    // The window is shown and made active because shortcuts and mouse clicks need a visible,
    // active window.
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main));

    // What the rights let the clerk open, read from the rights list.
    QStringList allowed;
    QStringList forbidden;
    for (QAction *a : allItems(main)) {
        const QString target = a->property("childWindow").toString();
        if (target.isEmpty() || target == QLatin1String("exit"))
            continue;
        (kClerkRights.contains(a->objectName()) ? allowed : forbidden) << target;
        // The menu shows exactly what the rights allow.
        QCOMPARE(main->isReachable(a), kClerkRights.contains(a->objectName()));
    }
    // The six rights names yield only these three windows, because the other names have no window
    // target among the items. The list is in menu order, so the comparison fixes that order too.
    QCOMPARE(allowed, (QStringList{"FrmLibDtl", "FrmMember", "FrmIssueBook"}));
    // Back Up and Restore are an ADMIN's unless the rights give them.
    QVERIFY(!main->isReachable(main->menuAction(QStringLiteral("MnuBackup"))));
    QVERIFY(!main->isReachable(main->menuAction(QStringLiteral("MnuRestore"))));
    QVERIFY(!main->isReachable(main->menuAction(QStringLiteral("MnuCreateUser"))));

    // Tries one route for one target. For menu and shortcut, every action with that target is
    // used, and the shortcut route skips actions that have no shortcut.
    auto open = [&](const QString &target) {
        if (door == QLatin1String("menu") || door == QLatin1String("shortcut")) {
            for (QAction *a : allItems(main)) {
                if (a->property("childWindow").toString() != target)
                    continue;
                if (door == QLatin1String("menu")) {
                    a->trigger();
                } else if (!a->shortcut().isEmpty()) {
                    // The main window is activated before each key sequence because shortcuts go
                    // to the active window.
                    main->activateWindow();
                    QTest::keySequence(main, a->shortcut());
                }
            }
            return;
        }
        for (const auto &[picture, t] : kSideItems) {
            if (QLatin1String(t) != target)
                continue;
            auto *button = main->sideBar()->findChild<QToolButton *>(QLatin1String(picture));
            // A forbidden item is not shown; clicked all the same, it opens nothing.
            QCOMPARE(button->isHidden(), !allowed.contains(target));
            if (door == QLatin1String("picture")) {
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                // The label is taken as the layout item right after the picture in the same parent
                // layout. The side bar must therefore keep each label directly after its picture.
                auto *label = qobject_cast<QLabel *>(button->parentWidget()->layout()->itemAt(
                    button->parentWidget()->layout()->indexOf(button) + 1)->widget());
                QVERIFY(label);
                QCOMPARE(label->isHidden(), !allowed.contains(target));
                QTest::mouseClick(label, Qt::LeftButton);
            }
        }
    };
    // Every way in, for every window: exactly the allowed ones open.
    QStringList opened;
    // Allowed targets are tried first and forbidden ones after. Each one counts as opened if
    // childWindow finds it once its route has been used.
    for (const QString &target : allowed + forbidden) {
        open(target);
        if (main->childWindow(target))
            opened << target;
    }
    QStringList reachable = allowed;
    if (door == QLatin1String("shortcut"))
        reachable.removeOne(QStringLiteral("FrmLibDtl")); // "Library Detail" has no shortcut
    // Sorting both lists compares them as sets of windows, whatever order the windows opened in.
    opened.sort();
    reachable.sort();
    QCOMPARE(opened, reachable);
}

// Revokes mnutransaction from the clerk and adds member 101. The member is then looked up in the
// member window and Issue Book is pressed; the button is enabled, yet the rights check must refuse
// with exactly one message and open no FrmIssueBook.
void TestMenuSmoke::windowButtonsMeetTheSameRight()
{
    // The clerk may look members up but not lend: the member window's
    // "Issue Book" must not open the book transactions window.
    QVERIFY(Db::exec(QStringLiteral("update userdtl set show = ? where \"user\" = 'CLERK' and menu = 'mnutransaction'"),
                     {false})
                .ok);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name, city, cardsissued, cardsavailable)"
                                    " values ('101', 'RAM', 'AJMER', 2, 2)"))
                .ok);
    MDIMain *main = logIn(QStringLiteral("CITY"), QStringLiteral("clerk"), QStringLiteral("pen"));
    QVERIFY(main);
    QVERIFY(QTest::qWaitForWindowActive(main));
    // The hidden issue picture confirms that the revoked right took effect before login.
    QVERIFY(main->sideBar()->findChild<QToolButton *>(QStringLiteral("ImgIssue"))->isHidden());
    // Messages from logging in are cleared so the comparison below sees only the refusal.
    m_home->clearMessages();
    main->menuAction(QStringLiteral("MnuMem"))->trigger();
    QWidget *member = main->childWindow(QStringLiteral("FrmMember"));
    QVERIFY(member);
    QTest::mouseClick(member->findChild<QPushButton *>(QStringLiteral("cmdquery")), Qt::LeftButton);
    auto *id = member->findChild<QLineEdit *>(QStringLiteral("txtMemid"));
    id->setFocus();
    QTest::keyClicks(id, QStringLiteral("101"));
    QTest::keyClick(id, Qt::Key_Return);
    auto *issue = member->findChild<QPushButton *>(QStringLiteral("CmdIssueBook"));
    QVERIFY(issue->isEnabled());
    QTest::mouseClick(issue, Qt::LeftButton);
    QCOMPARE(m_home->messageTexts(), QStringList{"You do not have the right to open this window."});
    QVERIFY(!main->childWindow(QStringLiteral("FrmIssueBook")));
}


// On a 1024 x 768 screen every window opens with its grids and lists showing
// all their columns: nothing to scroll sideways to read a row.
void TestMenuSmoke::everyWindowShowsItsListsWholeOnASmallScreen()
{
    MDIMain *main = logIn(QStringLiteral("CITY"), QStringLiteral("boss"), QStringLiteral("key"));
    QVERIFY(main);
    main->showNormal();
    // The height is 40 less than 768. The width is polled because the resize may reach the window
    // only after events are processed.
    main->resize(1024, 768 - 40);
    QTRY_COMPARE(main->width(), 1024);
    QStringList cut;
    for (const auto &[picture, target] : kSideItems) {
        Q_UNUSED(picture);
        QAction *item = nullptr;
        // If several actions share this target, the last one found is used.
        for (QAction *a : allItems(main)) {
            if (a->property("childWindow").toString() == QLatin1String(target))
                item = a;
        }
        QVERIFY2(item, target);
        item->trigger();
        QWidget *window = main->childWindow(QLatin1String(target));
        QVERIFY2(window, target);
        // Processing events lets layouts settle so scroll bar ranges are current before they are
        // read.
        QApplication::processEvents();
        for (QAbstractScrollArea *list : window->findChildren<QAbstractScrollArea *>()) {
            // Only visible item views are checked. A combo box's popup list, whose parent is the
            // combo, is left out.
            if (!qobject_cast<QAbstractItemView *>(list) || !list->isVisible() || qobject_cast<QComboBox *>(list->parent()))
                continue;
            // A maximum above zero means the content is wider than the viewport, so a row cannot
            // be read without scrolling.
            if (list->horizontalScrollBar()->maximum() > 0)
                cut << QStringLiteral("%1.%2").arg(QLatin1String(target), list->objectName());
        }
        // Closing every sub-window means each window is measured alone in the MDI area.
        main->mdiArea()->closeAllSubWindows();
    }
    // Every cut list is named as target.objectName in a single failure message.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestMenuSmoke)
#include "tst_menusmoke.moc"
