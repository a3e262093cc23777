/*
 * Qt Test suite driving the MDI main window: menu captions and shortcuts, menu and side-bar items
 * hidden by user rights, side-bar groups and buttons, opening, reuse and placement of child
 * windows, access-key clashes, exit confirmation, side-bar auto-hide and a report preview. Most
 * tests build a TestHome, add library CITY through its window, log in through the login form and
 * then work on MDIMain::instance(); the rest construct an MDIMain of their own without logging in.
 * Message boxes pass through the TestHome, which records them in messages and takes their reply
 * from answer. The main window is disposed of after every test, so each test starts with no desk
 * left over from the last.
 */
#include "members/memberfixture.h"
#include "shell/childwindows.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "widgets/accesskeys.h"
#include "widgets/routines.h"
#include "shell/sidebar.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/testhome.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTabWidget>
#include <QTreeView>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Every private slot except cleanup and the _data slots is run as a test function; each _data slot
// feeds rows to the test of the same base name.
class TestMdiMain : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function and after every data row of a data-driven
    // one.
    void cleanup();
    void menuTree_data();
    void menuTree();
    void rightsHideMenuItems();
    void rightsNamesAreTheListed_data();
    void rightsNamesAreTheListed();
    void loginOpensToday();
    void childWindowsOpenOnceAndComeToFront();
    void sideBarGroups();
    void sideBarOffersOnlyWindowsThatExist();
    void childWindowsOpenInsideTheArea();
    void resizingReopensBooksGroup();
    void childButtonsWinAccessKeys();
    void accessKeysAreUniqueInEveryWindow();
    void fieldLabelsWinAccessKeys();
    void unboundAltKeysTypeNothing();
    void cardWindowTakesMemberIdFirst();
    void exitConfirmation();
    void opensWithinTheScreen();
    void autoHide();
    void listReportOpensPreviewInside();

private:
    // Logs into library CITY as the given user with an empty password and returns the main window
    // with no child window open, or null when login fails.
    MDIMain *loginAs(TestHome &home, const QString &user);
    // A library CITY added and logged into, its main window shown.
    MDIMain *shownMainWindow(TestHome &home);
};

void TestMdiMain::cleanup()
{
    // Tests that log in reach the window through MDIMain::instance(); disposing of it here keeps
    // one test's desk and menus out of the next.
    DisposeMainWindow();
}

MDIMain *TestMdiMain::loginAs(TestHome &home, const QString &user)
{
    Q_UNUSED(home);
    // The unique_ptr owns the login form, so the form is deleted on the failing return as well as
    // on the normal one.
    const std::unique_ptr<FrmLogin> login(FillLogin(QStringLiteral("CITY"), user, QString()));
    // A failed login returns null, which each caller turns into a failure through QVERIFY(main).
    if (!PressLogin(login.get()))
        return nullptr;
    // Login greets the user with the Today window; these tests start from
    // an empty desk, as after closing it.
    MDIMain *main = MDIMain::instance();
    // childWindow gives null when no Today window is open, and the close is then skipped.
    if (QWidget *today = main->childWindow(QStringLiteral("FrmToday")))
        CloseChildWindow(today);
    return main;
}

MDIMain *TestMdiMain::shownMainWindow(TestHome &home)
{
    // An empty string from AddLibraryThroughWindow means the library could not be added; on
    // success the string is what rightsHideMenuItems passes to ExecOnFile as the library's file.
    if (AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty())
        return nullptr;
    MDIMain *main = loginAs(home, QStringLiteral("A"));
    if (!main)
        return nullptr;
    main->show();
    // Null also when the window is never exposed within the wait, so a caller's single
    // QVERIFY(main) covers adding, login and showing.
    return QTest::qWaitForWindowExposed(main) ? main : nullptr;
}

// Each row gives an action's object name, its caption with & before the access letter, and its
// shortcut in portable text; an empty shortcut means the action has none. For example, the row
// "exit" expects mnuext captioned "E&xit Application" on Ctrl+X.
void TestMdiMain::menuTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("file") << "mnuFile" << "&File" << "";
    QTest::newRow("exit") << "mnuext" << "E&xit Application" << "Ctrl+X";
    QTest::newRow("authors") << "mnuAuthor" << "&Authors" << "Ctrl+A";
    QTest::newRow("publishers") << "mnuPublisher" << "&Publishers" << "Ctrl+P";
    QTest::newRow("titles") << "MnuTitle" << "&Titles" << "Ctrl+T";
    QTest::newRow("subjects") << "MnuSub" << "Subjects" << "Ctrl+S";
    QTest::newRow("member details") << "MnuMem" << "&Member Details" << "Ctrl+M";
    QTest::newRow("card transactions") << "mnucardreturn" << "Card Transactions" << "Ctrl+R";
    QTest::newRow("purchase") << "mnupurchase" << "P&urchase" << "Ctrl+U";
    QTest::newRow("find") << "mnubookdetail" << "Find and Update" << "Ctrl+D";
    QTest::newRow("transactions") << "mnutransaction" << "Transactions" << "Ctrl+I";
    QTest::newRow("lost books") << "mnulostbook" << "Lost Book Detail" << "";
    QTest::newRow("vendor labels") << "MnuVendMail" << "Vendor Labels" << "";
    QTest::newRow("tools") << "MnuTool" << "&Tools" << "";
    QTest::newRow("hide bar") << "MnuHideBar" << "Hide Tool Bar" << "";
    QTest::newRow("windows") << "MnuWindow" << "&Windows" << "";
    QTest::newRow("about") << "MnuAbout" << "About" << "";
}

void TestMdiMain::menuTree()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    MDIMain *main = loginAs(home, QStringLiteral("A"));
    QVERIFY(main);
    QAction *a = main->menuAction(name);
    QVERIFY(a);
    // menuAction finds the action by name, and comparing objectName checks that the returned
    // action carries exactly the listed spelling.
    QCOMPARE(a->objectName(), name);
    QCOMPARE(a->text(), caption);
    // QKeySequence::toString gives the portable form such as "Ctrl+X", and an empty sequence gives
    // an empty string, which matches the rows without a shortcut.
    QCOMPARE(a->shortcut().toString(), shortcut);
    // A caption is no proof: the shortcut, pressed in the main window, must
    // set the item off (the exit question is answered No).
    if (shortcut.isEmpty())
        return;
    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    // The spy starts at zero; a count of exactly one shows the key press reached this action once,
    // not zero times and not twice.
    QSignalSpy triggered(a, &QAction::triggered);
    // A QAction shortcut works by default only while its window is active, so the main window must
    // be shown and activated before the keys are sent.
    QVERIFY(ShowActive(main));
    QTest::keySequence(main, QKeySequence(shortcut));
    QCOMPARE(triggered.count(), 1);
}

void TestMdiMain::rightsHideMenuItems()
{
    TestHome home;
    const QString file = AddLibraryThroughWindow(home, QStringLiteral("CITY"));
    const QString insert = QStringLiteral("insert into userdtl (user,menu,show) values (?,?,?)");
    // In userdtl a show value of 0 hides the named menu item for that user.
    QVERIFY(ExecOnFile(file, insert, {"RAM", "MnuLibDtl", 0}));
    // The name here differs in case from the action "mnuAuthor", which the test still expects
    // hidden, so rights are matched on names regardless of case.
    QVERIFY(ExecOnFile(file, insert, {"RAM", "mnuAUTHOR", 0}));
    // A show value of 1 keeps the item visible.
    QVERIFY(ExecOnFile(file, insert, {"RAM", "mnuPublisher", 1}));
    // A NULL show value must also leave the item visible.
    QVERIFY(ExecOnFile(file, insert, {"RAM", "MnuTitle", QVariant()}));
    // A row naming no menu item must neither stop the login nor hide anything.
    QVERIFY(ExecOnFile(file, insert, {"RAM", "nosuchmenu", 0}));
    // Exit is not among the items the rights list can switch, so this row is expected to be
    // ignored and the item stays visible.
    QVERIFY(ExecOnFile(file, insert, {"RAM", "mnuext", 0}));
    // A row for another user must not touch RAM's menu: MnuSub is expected to stay visible.
    QVERIFY(ExecOnFile(file, insert, {"SITA", "MnuSub", 0}));
    QVERIFY(ExecOnFile(file, insert, {"RAM", "mnureport", 0}));

    // Logging in as RAM applies only RAM's rows.
    MDIMain *main = loginAs(home, QStringLiteral("RAM"));
    QVERIFY(main);
    QVERIFY(!main->menuAction(QStringLiteral("MnuLibDtl"))->isVisible());
    QVERIFY(!main->menuAction(QStringLiteral("mnuAuthor"))->isVisible());
    QVERIFY(!main->menuAction(QStringLiteral("mnureport"))->isVisible());
    QVERIFY(main->menuAction(QStringLiteral("mnuPublisher"))->isVisible());
    QVERIFY(main->menuAction(QStringLiteral("MnuTitle"))->isVisible());
    QVERIFY(main->menuAction(QStringLiteral("MnuSub"))->isVisible());
    QVERIFY(main->menuAction(QStringLiteral("mnuext"))->isVisible());
    // The side bar follows the rights: the items of windows the user may
    // not open are hidden, the others stay.
    QVERIFY(main->findChild<QToolButton *>(QStringLiteral("ImgAuthor"))->isHidden());
    QVERIFY(main->findChild<QLabel *>(QStringLiteral("Label1"))->isHidden());
    QVERIFY(!main->findChild<QToolButton *>(QStringLiteral("ImgPubl"))->isHidden());
    QVERIFY(!main->findChild<QToolButton *>(QStringLiteral("ImgSub"))->isHidden());
}

// Rows pair a menu name with whether the rights list knows it; names in any case count, while
// Exit, About, Windows and Hide Tool Bar are never listed.
void TestMdiMain::rightsNamesAreTheListed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("first") << "MNUFILE" << true;
    QTest::newRow("mixed case") << "MnuMemDtl" << true;
    QTest::newRow("last") << "mnuAddLib" << true;
    QTest::newRow("exit cannot be hidden") << "mnuext" << false;
    QTest::newRow("about cannot be hidden") << "MnuAbout" << false;
    QTest::newRow("windows cannot be hidden") << "MnuWindow" << false;
    QTest::newRow("hide bar cannot be hidden") << "MnuHideBar" << false;
}

void TestMdiMain::rightsNamesAreTheListed()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    // IsRightsMenuItem is a free function, so this check needs no library, login or window.
    QCOMPARE(IsRightsMenuItem(name), listed);
}

void TestMdiMain::loginOpensToday()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    const std::unique_ptr<FrmLogin> login(FillLogin(QStringLiteral("CITY"), QStringLiteral("A"), QString()));
    QVERIFY(PressLogin(login.get()));
    MDIMain *main = MDIMain::instance();
    QVERIFY(main);
    // Login itself, without loginAs, opens the Today window as the only child window and raises no
    // message box.
    QVERIFY(main->childWindow(QStringLiteral("FrmToday")));
    QCOMPARE(main->mdiArea()->subWindowList().size(), 1);
    QVERIFY(home.messages.isEmpty());
}

void TestMdiMain::childWindowsOpenOnceAndComeToFront()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    MDIMain *main = loginAs(home, QStringLiteral("A"));
    QVERIFY(main);
    // An unknown name opens nothing and gives null.
    QVERIFY(!main->showChild(QStringLiteral("NoSuchWindow")));
    QWidget *first = main->showChild(QStringLiteral("FrmLibDtl"));
    QVERIFY(first);
    QWidget *second = main->showChild(QStringLiteral("FrmAddLib"));
    QVERIFY(second);
    QCOMPARE(main->mdiArea()->subWindowList().size(), 2);
    // Asking again for an open window returns the same widget and adds no frame; the count stays
    // at 2 and that window becomes the active one.
    QCOMPARE(main->showChild(QStringLiteral("FrmLibDtl")), first);
    QCOMPARE(main->mdiArea()->subWindowList().size(), 2);
    QCOMPARE(main->mdiArea()->activeSubWindow()->widget(), first);

    // Closing a window from its own button closes its frame too.
    CloseChildWindow(first);
    // The frame goes away through queued events, so QTRY_COMPARE polls for up to five seconds
    // instead of checking once.
    QTRY_COMPARE(main->mdiArea()->subWindowList().size(), 1);
    QVERIFY(!main->childWindow(QStringLiteral("FrmLibDtl")));
    // Once its window is closed, the menu item that opens it must be usable again.
    QVERIFY(main->menuAction(QStringLiteral("MnuLibDtl"))->isEnabled());
    // So does a window that simply closes itself.
    second->close();
    QTRY_COMPARE(main->mdiArea()->subWindowList().size(), 0);
}

void TestMdiMain::sideBarGroups()
{
    TestHome home;
    // Built directly without any login; only the TestHome is set up.
    MDIMain main;
    SideBar *bar = main.sideBar();
    // Group 1 is open at start. isVisibleTo(bar) judges visibility relative to the bar, so these
    // checks work while the window is never shown.
    QCOMPARE(bar->openGroup(), 1);
    QVERIFY(bar->findChild<QWidget *>(QStringLiteral("Frame1"))->isVisibleTo(bar));
    QVERIFY(!bar->findChild<QWidget *>(QStringLiteral("Frame0"))->isVisibleTo(bar));
    // Clicking Cmd2 opens group 2 and closes group 1: only one group's frame is visible at a time.
    bar->findChild<QAbstractButton *>(QStringLiteral("Cmd2"))->click();
    QCOMPARE(bar->openGroup(), 2);
    QVERIFY(bar->findChild<QWidget *>(QStringLiteral("Frame2"))->isVisibleTo(bar));
    QVERIFY(!bar->findChild<QWidget *>(QStringLiteral("Frame1"))->isVisibleTo(bar));
    QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("LblQuery"))->text(), QStringLiteral("Find & Update Book"));

    QSignalSpy chosen(bar, &SideBar::itemChosen);
    bar->findChild<QToolButton *>(QStringLiteral("ImgMember"))->click();
    // takeFirst removes the one emission, and its first argument is the name of the window the
    // button asks for.
    QCOMPARE(chosen.takeFirst().at(0).toString(), QStringLiteral("FrmMember"));
}

// A button that would open nothing is disabled, like its menu item.
void TestMdiMain::sideBarOffersOnlyWindowsThatExist()
{
    TestHome home;
    MDIMain main;
    // findChildren searches recursively, so buttons of every group are collected, hidden ones
    // included.
    const auto buttons = main.sideBar()->findChildren<QToolButton *>();
    QVERIFY(!buttons.isEmpty());
    QSignalSpy chosen(main.sideBar(), &SideBar::itemChosen);
    for (QToolButton *b : buttons) {
        // Cleared before each click, so the spy counts only what this button emits.
        chosen.clear();
        b->click();
        // click() on a disabled button does nothing, so a disabled button must emit nothing.
        if (!b->isEnabled()) {
            QVERIFY2(chosen.isEmpty(), qPrintable(b->objectName()));
            continue;
        }
        QCOMPARE(chosen.size(), 1);
        const QString target = chosen.first().at(0).toString();
        // "exit" is the only accepted target that is not a registered child window.
        QVERIFY2(target == QLatin1String("exit") || isChildWindowRegistered(target), qPrintable(target));
    }
}

// New windows open near the top left, cascade, stay wholly inside the area,
// and a re-used one comes to the front over the others.
void TestMdiMain::childWindowsOpenInsideTheArea()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    MDIMain *main = loginAs(home, QStringLiteral("A"));
    QVERIFY(main);
    // A fixed size keeps the placement checks independent of the window's default size.
    main->resize(900, 600);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    // Sub-window frames are children of the viewport, so their geometry uses the same coordinates
    // as this rectangle.
    const QRect area = main->mdiArea()->viewport()->rect();
    QWidget *first = main->showChild(QStringLiteral("FrmLibDtl"));
    QWidget *second = main->showChild(QStringLiteral("FrmVendor"));
    QVERIFY(first && second);
    // A child widget's parent is its QMdiSubWindow; qobject_cast gives null for any other parent.
    auto frame = [](QWidget *w) { return qobject_cast<QMdiSubWindow *>(w->parentWidget()); };
    // The first window's frame must sit 200 twips from the left and the top.
    QCOMPARE(frame(first)->pos(), QPoint(TwipsToPixels(200), TwipsToPixels(200)));
    for (QWidget *w : {first, second}) {
        QVERIFY2(area.contains(frame(w)->geometry()), qPrintable(w->objectName()));
        // The frame must not be squeezed narrower than its contents ask for.
        QVERIFY(frame(w)->width() >= frame(w)->minimumSizeHint().width());
    }
    QVERIFY(frame(second)->pos() != frame(first)->pos());
    QCOMPARE(main->showChild(QStringLiteral("FrmLibDtl")), first);
    QCOMPARE(main->mdiArea()->activeSubWindow(), frame(first));
    // StackingOrder lists frames from bottom to top, so the last one is the topmost.
    const auto stack = main->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    QCOMPARE(stack.last(), frame(first));
}

void TestMdiMain::resizingReopensBooksGroup()
{
    TestHome home;
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // After group 2 is opened by hand, a resize must bring back group 1; resize events arrive
    // later for a shown window, hence the polling check.
    main.sideBar()->ShowDetail(2);
    main.resize(main.width() + 40, main.height() + 20);
    QTRY_COMPARE(main.sideBar()->openGroup(), 1);
}

// Alt+R in the card window presses its "&Return", not the "&Report" menu.
void TestMdiMain::childButtonsWinAccessKeys()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    MDIMain *main = loginAs(home, QStringLiteral("A"));
    QVERIFY(main);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QWidget *cards = main->showChild(QStringLiteral("Frmcardret"));
    QVERIFY(cards);
    auto *ret = cards->findChild<QAbstractButton *>(QStringLiteral("CmdReturn"));
    QVERIFY(ret && ret->isEnabled());
    QSignalSpy clicked(ret, &QAbstractButton::clicked);
    auto *memberId = cards->findChild<QLineEdit *>(QStringLiteral("txtmemberid"), Qt::FindChildrenRecursively);
    // When no member id field is found, the keys go to the window itself.
    QWidget *focus = memberId ? static_cast<QWidget *>(memberId) : cards;
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(clicked.size(), 1);
    // No open popup means the Alt+R press did not also drop down a menu from the bar.
    QVERIFY(!QApplication::activePopupWidget());
    home.clearMessages();
}

void TestMdiMain::accessKeysAreUniqueInEveryWindow()
{
    TestHome home;
    MDIMain *main = shownMainWindow(home);
    QVERIFY(main);
    // The names showChild accepts; any that still open nothing are skipped.
    const QStringList windows = registeredChildWindows();
    QVERIFY(!windows.isEmpty());
    for (const QString &name : windows) {
        QWidget *w = main->showChild(name);
        if (!w)
            continue;
        // Each page of a tab strip is a state of its own.
        QList<QTabWidget *> tabs = w->findChildren<QTabWidget *>();
        // The first state, with no tab, is the window as opened; one state follows for each page
        // of each tab widget. A window with one three-page tab widget is checked in four states.
        QList<std::pair<QTabWidget *, int>> states{{nullptr, -1}};
        for (QTabWidget *t : tabs)
            for (int i = 0; i < t->count(); ++i)
                states.append({t, i});
        for (const auto &[tab, page] : states) {
            if (tab)
                tab->setCurrentIndex(page);
            // AccessKeysOf maps each access letter to the names of the widgets carrying it, so a
            // letter with more than one value is a clash.
            const QMultiMap<QChar, QString> keys = AccessKeysOf(w);
            for (const QChar c : keys.uniqueKeys()) {
                const QStringList owners = keys.values(c);
                QVERIFY2(owners.size() == 1, qPrintable(QStringLiteral("%1: Alt+%2 is carried by %3")
                                                            .arg(name, QString(c), owners.join(QStringLiteral(", ")))));
            }
        }
        // Each window is closed before the next opens, so only one window is on the desk at a
        // time.
        CloseChildWindow(w);
        home.clearMessages();
    }
}

void TestMdiMain::fieldLabelsWinAccessKeys()
{
    TestHome home;
    MDIMain *main = shownMainWindow(home);
    QVERIFY(main);
    QWidget *purchase = main->showChild(QStringLiteral("FrmBookPurchase"));
    QVERIFY(purchase);
    // Alt keys are handled in the active window, so the test waits until the purchase window is
    // active.
    QTRY_VERIFY(purchase->isActiveWindow());
    // Every label with a buddy puts the focus in its field, whatever the menu
    // bar has under the same letter (Tools, Report, Help).
    const auto labels = purchase->findChildren<QLabel *>();
    int tried = 0;
    for (QLabel *l : labels) {
        // AccessKeyOf gives a null character when the text has no access letter. Labels are
        // skipped when they have no letter, no buddy, are hidden, or their buddy is disabled and
        // cannot take focus.
        const QChar c = AccessKeyOf(l->text());
        if (c.isNull() || !l->buddy() || !l->isVisible() || !l->buddy()->isEnabled())
            continue;
        // Each press starts from wherever the focus is now, which after the first round is the
        // previous label's field.
        QWidget *start = purchase->focusWidget();
        QVERIFY(start);
        QTest::keyClick(start, Qt::Key(c.unicode()), Qt::AltModifier);
        // A buddy may be a composite widget, so focus on one of its children also counts.
        QTRY_VERIFY2(l->buddy()->hasFocus() || l->buddy()->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(l->text()));
        QVERIFY2(!QApplication::activePopupWidget(), qPrintable(l->text()));
        ++tried;
    }
    // Guards against passing when no label qualified for the check at all.
    QVERIFY(tried > 0);
}

void TestMdiMain::unboundAltKeysTypeNothing()
{
    TestHome home;
    MDIMain *main = shownMainWindow(home);
    QVERIFY(main);
    QWidget *purchase = main->showChild(QStringLiteral("FrmBookPurchase"));
    QVERIFY(purchase);
    auto *acc = purchase->findChild<QLineEdit *>(QStringLiteral("TxtAccNo"));
    QVERIFY(acc);
    QVERIFY(acc->isEnabled());
    acc->setFocus();
    QTRY_VERIFY(acc->hasFocus());
    const QString before = acc->text();
    const QMultiMap<QChar, QString> bound = AccessKeysOf(purchase);
    for (const char letter : {'J', 'Q', 'Z', 'C'}) {
        // Letters the window binds are skipped, because pressing them rightly does something.
        if (bound.contains(QChar(letter)))
            continue;
        QTest::keyClick(acc, Qt::Key(letter), Qt::AltModifier);
    }
    // Unbound Alt+letter presses must leave the field's text as it was.
    QCOMPARE(acc->text(), before);
}

void TestMdiMain::cardWindowTakesMemberIdFirst()
{
    TestHome home;
    MDIMain *main = shownMainWindow(home);
    QVERIFY(main);
    // The member is added after login, so it goes into the logged-in library's data.
    QVERIFY(addMember(MemberRow{QStringLiteral("401"), QStringLiteral("SHARMA")}));
    QAction *cards = main->menuAction(QStringLiteral("mnucardreturn"));
    QVERIFY(cards);
    cards->trigger();
    QTRY_VERIFY(QApplication::focusWidget());
    auto *id = main->findChild<QLineEdit *>(QStringLiteral("txtmemberid"));
    QVERIFY(id);
    QTRY_VERIFY(id->hasFocus());
    // Keys go to whatever has focus, which the check above has shown to be the member id field;
    // Return then looks the member up and fills in the name.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("401"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(id->text(), QStringLiteral("401"));
    auto *name = main->findChild<QLabel *>(QStringLiteral("lblMemberName"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("SHARMA"));

    // A click on the member in the list opens Member Detail in front.
    auto *list = main->findChild<QTreeView *>(QStringLiteral("Lvwreturn"));
    QVERIFY(list && list->model()->rowCount() > 0);
    // Column 1 of the first row; the click lands at its centre.
    const QRect row = list->visualRect(list->model()->index(0, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    auto *area = main->findChild<QMdiArea *>(QStringLiteral("MDIArea"));
    QTRY_VERIFY(area->activeSubWindow() && area->activeSubWindow()->widget()
                && QByteArray(area->activeSubWindow()->widget()->metaObject()->className()) == "FrmMemDtl");
    // The member window must still be in front after pending events have run, not only at the
    // moment the check above first passed.
    QCoreApplication::processEvents();
    QCOMPARE(QByteArray(area->activeSubWindow()->widget()->metaObject()->className()), QByteArray("FrmMemDtl"));
}

void TestMdiMain::opensWithinTheScreen()
{
    TestHome home;
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // availableGeometry leaves out the screen areas the desktop reserves. On failure the message
    // reads, for example, "1024x800 on 1366x728".
    const QRect screen = main.screen()->availableGeometry();
    QVERIFY2(main.width() <= screen.width() && main.height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(main.width()).arg(main.height())
                            .arg(screen.width()).arg(screen.height())));
}

void TestMdiMain::exitConfirmation()
{
    TestHome home;
    MDIMain main;
    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    // Answered No, confirmExit returns false after asking exactly one Yes/No question with a
    // question icon; text and title are compared exactly, trailing space included.
    QVERIFY(!main.confirmExit());
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(home.messages.first().text, QStringLiteral("Do You Want to Exit From Application"));
    QCOMPARE(home.messages.first().title, QStringLiteral("Exit Confirmation "));
    QCOMPARE(home.messages.first().buttons, MsgButtons::YesNo);
    QCOMPARE(home.messages.first().icon, MsgIcon::Question);
    // With answer cleared, the TestHome's own reply makes confirmExit return true.
    home.answer = {};
    QVERIFY(main.confirmExit());
}

void TestMdiMain::autoHide()
{
    TestHome home;
    MDIMain main;
    main.show();
    SideBar *bar = main.sideBar();
    QAction *hideBar = main.menuAction(QStringLiteral("MnuHideBar"));
    // Hide Tool Bar starts unchecked with the bar visible.
    QVERIFY(!hideBar->isChecked());
    QVERIFY(bar->isVisible());
    // Triggering the menu item checks the bar's auto-hide box and hides the bar.
    hideBar->trigger();
    QVERIFY(bar->autoHideBox()->isChecked());
    QVERIFY(!bar->isVisible());
    // The edge is TwipsToPixels(100): one pixel below it shows the bar, one pixel above hides it
    // again.
    main.updateAutoHide(TwipsToPixels(100) - 1);
    QVERIFY(bar->isVisible());
    main.updateAutoHide(TwipsToPixels(100) + 1);
    QVERIFY(!bar->isVisible());
    // Unchecking the box unchecks the menu item and brings the bar back; with auto-hide off, even
    // 500 leaves it visible.
    bar->autoHideBox()->setChecked(false);
    QVERIFY(!hideBar->isChecked());
    QVERIFY(bar->isVisible());
    main.updateAutoHide(500);
    QVERIFY(bar->isVisible());
}

void TestMdiMain::listReportOpensPreviewInside()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    MDIMain *main = loginAs(home, QStringLiteral("A"));
    QVERIFY(main);
    // One author row is added so the report has a row to list.
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "PREMCHAND"}));
    QAction *authors = main->menuAction(QStringLiteral("MnuAuthRep"));
    QVERIFY(authors->isEnabled());
    authors->trigger();
    // On failure all message texts are printed joined by "|".
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join(QLatin1Char('|'))));
    // loginAs closed the Today window, so the preview must be the only frame in the area.
    QTRY_COMPARE(main->mdiArea()->subWindowList().size(), 1);
    QMdiSubWindow *preview = main->mdiArea()->subWindowList().first();
    QCOMPARE(preview->windowTitle(), QStringLiteral("Authors' List"));
    QVERIFY(preview->isMaximized());
}

// QTEST_MAIN creates the application object and runs the test slots; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMdiMain)
#include "tst_mdimain.moc"
