/*
 * Builds the main window: a side bar beside an MDI area that holds one frame per task-window
 * class, and a menu tree whose items carry the class name they open. Every request to open a
 * window passes through showChild, which checks rights, then either brings an open frame forward
 * or creates, places and registers a new one. Rights work only by hiding menu actions;
 * updateWindowRights turns the set of hidden menu paths into the forbidden-window list and the
 * side bar's rights. applyMenuRights must run before applyPermission, which reads the rights rows
 * that applyMenuRights stores. The window also backs up and restores the library file. As an
 * application-wide event filter it routes Alt keys to child buttons, closes frames whose content
 * closed itself and drives the side bar's auto-hide.
 */
#include "shell/mdimain.h"

#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "shell/frmhelp.h"
#include "shell/frmabout.h"
#include "shell/frmbkground.h"
#include "widgets/accesskeys.h"
#include "widgets/message.h"
#include "widgets/routines.h"
#include "shell/sidebar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTimer>

namespace {

// The one live main window, returned by instance(); the destructor clears it only while it still
// points at that window.
MDIMain *g_main = nullptr;

// Menu items that a user's rights rows may hide.
const char *const kRightsItems[] = {
    "mnufile", "MnuLibDtl", "mnuvendor", "MnuBackup", "MnuRestore", "mnuImportAccess", "mnubookmaster", "mnuauthor", "mnupublisher", "mnutitle",
    "mnusub", "mnumembers", "mnumem", "mnucardreturn", "mnuMemberCards", "mnubook", "mnupurchase", "mnubookdetail",
    "mnutransaction", "mnuOverdue", "mnuLabels", "mnureport", "mnumem1", "mnumemDtl", "mnumemlogdtl", "mnubookpurchase", "mnubk",
    "mnuissbk", "mnubklogdtl", "mnulostbook", "mnupublrep", "mnuauthrep", "mnusubrep", "mnuvendrep",
    "mnuvendordtl", "mnuvendmail", "mnupurchdtl", "MnuCollection", "MnuToday", "mnutool", "mnucreateuser", "mnuaddlib",
};

// 100 twips from the left edge shows the hidden side bar.
constexpr int kAutoHideMargin = TwipsToPixels(100);

} // namespace

// The match ignores case, so a rights row reading "MNUAUTHOR" or "mnuAuthor" finds "mnuauthor". A
// name not in the list, such as "MnuLoanRules", is never hidden by a rights row.
bool IsRightsMenuItem(const QString &name)
{
    for (const char *item : kRightsItems) {
        if (name.compare(QLatin1String(item), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

MDIMain::MDIMain(QWidget *parent) : QMainWindow(parent)
{
    g_main = this;
    setObjectName(QStringLiteral("MDIMain"));
    setWindowTitle(QStringLiteral("Quillmere"));
    setWindowIcon(QIcon(QuillmerePicture(64)));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_sideBar = new SideBar(central);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    // A maximised report preview must not make every window opened after it maximised.
    m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    m_mdi->setBackground(QColor(0xf2, 0xee, 0xe3));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_sideBar);
    layout->addWidget(m_mdi, 1);
    setCentralWidget(central);

    // The background lives inside the viewport and is lowered so that frames paint above it; its
    // geometry follows the viewport through resizeEvent and through the viewport's Resize events
    // in eventFilter.
    m_background = new FrmBkGround(m_mdi->viewport());
    m_background->lower();
    // Mouse tracking makes MouseMove arrive without a button held, which the auto-hide check in
    // eventFilter needs.
    m_mdi->viewport()->installEventFilter(this);
    m_mdi->viewport()->setMouseTracking(true);
    m_background->setMouseTracking(true);
    m_background->installEventFilter(this);

    connect(m_sideBar, &SideBar::itemChosen, this, [this](const QString &target) {
        if (target == QLatin1String("exit"))
            exitApplication();
        else
            showChild(target);
    });
    // With auto-hide ticked, the bar disappears at once and returns only through updateAutoHide.
    // setChecked on the action emits toggled, not triggered, so the hide-bar item's own handler
    // does not run again and the two handlers never loop.
    connect(m_sideBar->autoHideBox(), &QCheckBox::toggled, this, [this](bool on) {
        m_sideBar->setVisible(!on);
        if (QAction *a = menuAction(QStringLiteral("MnuHideBar")))
            a->setChecked(on);
    });

    buildMenus();
    // Never wider or taller than the screen it opens on (1024x768 desks).
    QSize size(1100, 720);
    // Each side is bounded separately: an available area of 1024x728 gives 1024x720.
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size());
    resize(size);

    applyMainWindowExtensions(this);
    // Alt+letter belongs to the buttons of the window being worked in before
    // the menu bar: "&Return" must not open the "&Report" menu.
    qApp->installEventFilter(this);
}

// Hosts a widget without recording it under a class name: showChild will not find it again, no
// rights check is made and no event filter is installed on it.
void MDIMain::hostWidget(QWidget *widget)
{
    QMdiSubWindow *sub = m_mdi->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (widget->windowState() & Qt::WindowMaximized)
        sub->showMaximized();
    else
        sub->show();
}

MDIMain::~MDIMain()
{
    // Only the window held in g_main clears the shared forbidden-window list, so destroying an
    // older window leaves the current one's rights in force.
    if (g_main == this) {
        g_main = nullptr;
        // The rights were the logged-in user's; they go with the window.
        setForbiddenChildWindows({});
    }
}

MDIMain *MDIMain::instance()
{
    return g_main;
}

// Each menu and item gets the object name that menuAction, the rights rows and isAvailable look
// up. m_parentOf links each item and submenu to its parent menu's action so that isReachable can
// walk up the tree; top-level menus get no entry, and that ends the walk.
void MDIMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    auto menu = [&](QMenu *parentMenu, const char *name, const QString &caption) {
        QMenu *m = parentMenu ? parentMenu->addMenu(caption) : bar->addMenu(caption);
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        m->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
        if (parentMenu)
            m_parentOf.insert(m->menuAction(), parentMenu->menuAction());
        return m;
    };
    auto item = [&](QMenu *m, const char *name, const QString &caption, char key, const QString &target) {
        QAction *a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        m_parentOf.insert(a, m->menuAction());
        // The key is an upper-case letter whose character code equals Qt's key code, so 'A' gives
        // Ctrl+A; 0 means no shortcut.
        if (key)
            a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(key)));
        // targetOf, isAvailable and updateWindowRights read this property. Items with an empty
        // target, such as Back Up or the list reports, are wired by the caller and stay outside
        // the window rights.
        if (!target.isEmpty()) {
            a->setProperty("childWindow", target);
            connect(a, &QAction::triggered, this, [this, target] {
                if (target == QLatin1String("exit"))
                    exitApplication();
                else
                    showChild(target);
            });
        }
        return a;
    };

    QMenu *file = menu(nullptr, "mnuFile", QStringLiteral("&File"));
    item(file, "MnuLibDtl", QStringLiteral("Library Detail"), 0, QStringLiteral("FrmLibDtl"));
    item(file, "MnuVendor", QStringLiteral("Vendors"), 0, QStringLiteral("FrmVendor"));
    QAction *backup = item(file, "MnuBackup", QStringLiteral("Back Up Library\u2026"), 0, {});
    connect(backup, &QAction::triggered, this, &MDIMain::backupLibrary);
    QAction *restore = item(file, "MnuRestore", QStringLiteral("Restore Library\u2026"), 0, {});
    connect(restore, &QAction::triggered, this, &MDIMain::restoreLibrary);
    item(file, "mnuImportAccess", QStringLiteral("Import from Access\u2026"), 0, QStringLiteral("FrmImportAccess"));
    file->addSeparator()->setObjectName(QStringLiteral("MnuSep1"));
    item(file, "mnuext", QStringLiteral("E&xit Application"), 'X', QStringLiteral("exit"));

    QMenu *masters = menu(nullptr, "MnuBookMaster", QStringLiteral("B&ook Masters"));
    item(masters, "mnuAuthor", QStringLiteral("&Authors"), 'A', QStringLiteral("FrmAuthor"));
    item(masters, "mnuPublisher", QStringLiteral("&Publishers"), 'P', QStringLiteral("FrmPublisher"));
    item(masters, "MnuTitle", QStringLiteral("&Titles"), 'T', QStringLiteral("FrmTitle"));
    item(masters, "MnuSub", QStringLiteral("Subjects"), 'S', QStringLiteral("FrmSubject"));

    QMenu *members = menu(nullptr, "MnuMembers", QStringLiteral("&Members"));
    item(members, "MnuMem", QStringLiteral("&Member Details"), 'M', QStringLiteral("FrmMember"));
    item(members, "mnucardreturn", QStringLiteral("Card Transactions"), 'R', QStringLiteral("Frmcardret"));
    item(members, "mnuMemberCards", QStringLiteral("Print Member &Cards\u2026"), 0, QStringLiteral("FrmMemberCards"));

    QMenu *book = menu(nullptr, "MnuBook", QStringLiteral("&Book"));
    item(book, "mnupurchase", QStringLiteral("P&urchase"), 'U', QStringLiteral("FrmBookPurchase"));
    item(book, "mnubookdetail", QStringLiteral("Find and Update"), 'D', QStringLiteral("FrmQuery"));
    item(book, "mnutransaction", QStringLiteral("Transactions"), 'I', QStringLiteral("FrmIssueBook"));
    item(book, "mnuOverdue", QStringLiteral("&Overdue Books"), 0, QStringLiteral("FrmOverdue"));
    item(book, "mnuLabels", QStringLiteral("Print &Labels\u2026"), 0, QStringLiteral("FrmLabels"));

    QMenu *report = menu(nullptr, "mnureport", QStringLiteral("&Report"));
    QMenu *memberReports = menu(report, "mnumem1", QStringLiteral("Member Reports"));
    item(memberReports, "MnuMemDtl", QStringLiteral("Member Details"), 0, QStringLiteral("RepMember"));
    item(memberReports, "mnumemlogdtl", QStringLiteral("Member History"), 0, QStringLiteral("RepMemberHistory"));
    QMenu *bookReports = menu(report, "MnuBookPurchase", QStringLiteral("Book Reports"));
    item(bookReports, "mnubk", QStringLiteral("Book Details"), 0, QStringLiteral("RepBookDtl"));
    item(bookReports, "mnuissbk", QStringLiteral("Issued Books"), 0, QStringLiteral("RepIssuedBook"));
    item(bookReports, "mnubklogdtl", QStringLiteral("Book History"), 0, QStringLiteral("RepBookHistory"));
    // List reports have no window; they stay disabled until setListReportRunner supplies code that
    // runs them by action name.
    m_listReportActions << item(bookReports, "mnulostbook", QStringLiteral("Lost Book Detail"), 0, {});
    m_listReportActions << item(report, "MnuPublRep", QStringLiteral("Publishers' List"), 0, {});
    m_listReportActions << item(report, "MnuAuthRep", QStringLiteral("Authors' List"), 0, {});
    m_listReportActions << item(report, "MnuSubRep", QStringLiteral("Subjects' List"), 0, {});
    QMenu *vendorReports = menu(report, "MnuVendRep", QStringLiteral("Vendor Reports"));
    m_listReportActions << item(vendorReports, "MnuVendorDtl", QStringLiteral("Vendor Detail"), 0, {});
    m_listReportActions << item(vendorReports, "MnuVendMail", QStringLiteral("Vendor Labels"), 0, {});
    item(vendorReports, "MnuPurchDtl", QStringLiteral("Purchase Report"), 0, QStringLiteral("RepPurchase"));
    item(report, "MnuCollection", QStringLiteral("Day's &Collection"), 0, QStringLiteral("RepCollection"));

    QMenu *tools = menu(nullptr, "MnuTool", QStringLiteral("&Tools"));
    item(tools, "MnuCreateUser", QStringLiteral("Software Users"), 0, QStringLiteral("FrmCreateUser"));
    item(tools, "MnuAddLib", QStringLiteral("Add New Library"), 0, QStringLiteral("FrmAddLib"));
    item(tools, "MnuMoveLib", QStringLiteral("Move Library to Server\u2026"), 0, QStringLiteral("FrmMoveLibrary"));
    item(tools, "MnuLoanRules", QStringLiteral("Loan Rules\u2026"), 0, QStringLiteral("FrmLoanRules"));
    QAction *hideBar = item(tools, "MnuHideBar", QStringLiteral("Hide Tool Bar"), 0, {});
    hideBar->setCheckable(true);
    connect(hideBar, &QAction::triggered, this, [this](bool checked) {
        m_sideBar->autoHideBox()->setChecked(checked);
    });

    m_windowMenu = menu(nullptr, "MnuWindow", QStringLiteral("&Windows"));
    // Kept by the main window: the menu's window list is made anew each time.
    m_todayAction = new QAction(QStringLiteral("&Today"), this);
    m_todayAction->setObjectName(QStringLiteral("MnuToday"));
    m_todayAction->setProperty("childWindow", QStringLiteral("FrmToday"));
    m_parentOf.insert(m_todayAction, m_windowMenu->menuAction());
    connect(m_todayAction, &QAction::triggered, this, [this] { showChild(QStringLiteral("FrmToday")); });
    m_windowMenu->addAction(m_todayAction);
    // The window list is rebuilt each time just before the menu opens.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MDIMain::fillWindowMenu);

    QMenu *help = menu(nullptr, "MnuHelp", QStringLiteral("&Help"));
    QAction *guide = item(help, "mnuUserGuide", QStringLiteral("User &Guide"), 0, {});
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    guide->setShortcutContext(Qt::ApplicationShortcut);
    connect(guide, &QAction::triggered, this, &MDIMain::showGuide);
    QAction *about = item(help, "MnuAbout", QStringLiteral("About"), 0, {});
    connect(about, &QAction::triggered, this, [this] {
        frmAbout dialog(this);
        dialog.exec();
    });

    // Items whose windows this program does not have yet stay in the tree, disabled.
    const auto actions = findChildren<QAction *>();
    // findChildren searches recursively and so reaches every submenu's actions. Actions added
    // later, such as the window-list entries, never pass through isAvailable.
    for (QAction *a : actions)
        a->setEnabled(isAvailable(a));
}

// Submenus, separators and unnamed actions stay enabled, and so do the fixed names handled by code
// here. List reports depend on a runner. Every other item is enabled only when its target class is
// registered, so "MnuMoveLib" stays greyed out until FrmMoveLibrary is. The fixed list compares
// names case-sensitively.
bool MDIMain::isAvailable(QAction *action) const
{
    if (action->menu() || action->isSeparator() || action->objectName().isEmpty())
        return true;
    static const QStringList always{"mnuext", "MnuHideBar", "MnuAbout", "mnuUserGuide", "MnuBackup", "MnuRestore"};
    if (always.contains(action->objectName()))
        return true;
    if (m_listReportActions.contains(action))
        return bool(m_listReportRunner);
    const QString target = targetOf(action);
    return !target.isEmpty() && isChildWindowRegistered(target);
}

QString MDIMain::targetOf(QAction *action) const
{
    return action->property("childWindow").toString();
}

// This may be called again: the old triggered connections to this window are removed first, so one
// click runs a report once. An empty runner disables the actions, and the lambda checks again
// because calling an empty std::function throws. The runner receives the action's name, such as
// "MnuAuthRep".
void MDIMain::setListReportRunner(std::function<void(const QString &)> runner)
{
    m_listReportRunner = std::move(runner);
    for (QAction *a : std::as_const(m_listReportActions)) {
        a->setEnabled(bool(m_listReportRunner));
        disconnect(a, &QAction::triggered, this, nullptr);
        connect(a, &QAction::triggered, this, [this, a] {
            if (m_listReportRunner)
                m_listReportRunner(a->objectName());
        });
    }
}

// Entries are numbered from 1 with an ampersand, which gives the first nine windows the keys 1 to
// 9, and the active window is checked. clear deletes the entries this menu owns but not
// m_todayAction, which belongs to the main window and is added back first.
void MDIMain::fillWindowMenu()
{
    m_windowMenu->clear();
    m_windowMenu->addAction(m_todayAction);
    m_windowMenu->addSeparator();
    const auto subs = m_mdi->subWindowList();
    int n = 0;
    for (QMdiSubWindow *sub : subs) {
        ++n;
        QAction *a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] { m_mdi->setActiveSubWindow(sub); });
    }
    if (subs.isEmpty())
        m_windowMenu->addAction(QStringLiteral("(no open windows)"))->setEnabled(false);
}

// The match ignores case and returns the first one in findChildren order, or nullptr; so "mnutool"
// finds "MnuTool".
QAction *MDIMain::menuAction(const QString &name) const
{
    const auto actions = findChildren<QAction *>();
    for (QAction *a : actions) {
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    }
    return nullptr;
}

QWidget *MDIMain::showChild(const QString &className)
{
    // Every way into a window comes here: menu, shortcut, side bar and the
    // windows' own buttons all meet the same right.
    if (!isChildWindowAllowed(className)) {
        ShowMessage(QStringLiteral("You do not have the right to open this window."), kAppTitle, MsgButtons::Ok,
                    MsgIcon::Information, this);
        return nullptr;
    }
    // There is one instance per class name: an open window is restored if minimised, brought
    // forward and returned.
    if (QWidget *w = childWindow(className)) {
        QMdiSubWindow *sub = m_children.value(className);
        if (sub->isMinimized())
            sub->showNormal();
        m_mdi->setActiveSubWindow(sub);
        sub->raise();
        w->activateWindow();
        keepInFront(sub);
        return w;
    }
    QWidget *w = createChildWindow(className);
    if (!w)
        return nullptr;
    QMdiSubWindow *sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(w->windowIcon().isNull() ? windowIcon() : w->windowIcon());
    // This replaces the entry of any closed frame. The event filter on the content lets a window
    // that closes itself take its frame along.
    m_children.insert(className, sub);
    w->installEventFilter(this);
    placeChild(sub);
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
    keepInFront(sub);
    emit childOpened(className, w);
    return w;
}

void MDIMain::keepInFront(QMdiSubWindow *sub)
{
    // A window opened from another (Member Detail from a click in the card
    // list) stays in front when the opener's click or look-up ends with the
    // focus back in the opener.
    QTimer::singleShot(0, sub, [this, guarded = QPointer<QMdiSubWindow>(sub)] {
        // The zero-delay call runs once the current event is fully handled. Its context is the
        // frame, so the call is dropped if the frame is deleted first; the QPointer and isVisible
        // checks skip a gone or hidden frame.
        if (guarded && guarded->isVisible() && m_mdi->activeSubWindow() != guarded) {
            m_mdi->setActiveSubWindow(guarded);
            guarded->raise();
        }
    });
}

void MDIMain::placeChild(QMdiSubWindow *sub)
{
    const QSize area = m_mdi->viewport()->size();
    // The frame takes its size hint, grown to the minimum hint but never larger than the viewport:
    // a 900x700 hint in an 800x600 viewport gives 800x600.
    const QSize size = sub->sizeHint().expandedTo(sub->minimumSizeHint()).boundedTo(area);
    sub->resize(size);
    // New windows open at 200, 200 twips, each further one a step down and to
    // the right of the last, and always wholly inside the area.
    const int step = TwipsToPixels(200);
    QPoint at(step, step);
    const auto subs = m_mdi->subWindowList();
    // Only other visible, non-maximised frames move the new frame on, by two steps on each axis
    // per frame. With two such frames the new one goes to (5*step, 5*step).
    int open = 0;
    for (QMdiSubWindow *other : subs) {
        if (other != sub && other->isVisible() && !other->isMaximized())
            ++open;
    }
    at += QPoint(open * step * 2, open * step * 2);
    // A frame that would stick out is pulled back to touch the far edge: an 800-wide area, a
    // 600-wide frame and x 260 give x 200.
    if (at.x() + size.width() > area.width())
        at.setX(qMax(0, area.width() - size.width()));
    if (at.y() + size.height() > area.height())
        at.setY(qMax(0, area.height() - size.height()));
    sub->move(at);
}

QWidget *MDIMain::childWindow(const QString &className) const
{
    // A closed frame lingers until its deferred deletion.
    const QPointer<QMdiSubWindow> sub = m_children.value(className);
    // A hidden frame counts as closed, so showChild makes a new window instead of returning one
    // that is about to be deleted.
    return sub && !sub->isHidden() ? sub->widget() : nullptr;
}

void MDIMain::setLibraryCaption(const QString &libraryName)
{
    setWindowTitle(QStringLiteral("Quillmere (") + libraryName + QLatin1Char(')'));
    m_background->refresh();
}

// Rows only ever hide items, so a second call does not show again what an earlier call hid. A row
// hides its item when its show field is present and false; a null show leaves the item visible.
// Every row's menu name, lower-cased, goes into m_rightsRows whatever its show value.
bool MDIMain::applyMenuRights(const QString &userName, QString *error)
{
    m_userName = userName;
    // Unread rights are no rights: the caller refuses the login.
    const Recordset rights = OpenRecordset(QStringLiteral("select * from userdtl where \"user\" = '?'"), {userName},
                                           error);
    if (rights.failed())
        return false;
    // The rows are cleared only after the query succeeded, so a failed read keeps the previous
    // rows.
    m_rightsRows.clear();
    for (int r = 0; r < rights.recordCount(); ++r) {
        const QVariant show = rights.valueAt(r, rights.fieldIndex(QStringLiteral("show")));
        if (show.isNull() || show.toBool())
            continue;
        // For example, a row with menu "mnuAuthor " and show false is trimmed, found in the rights
        // list and its action hidden; updateWindowRights then forbids FrmAuthor.
        const QString menu = displayText(rights.valueAt(r, rights.fieldIndex(QStringLiteral("menu")))).trimmed();
        if (!IsRightsMenuItem(menu))
            continue;
        if (QAction *a = menuAction(menu))
            a->setVisible(false);
    }
    for (int r = 0; r < rights.recordCount(); ++r)
        m_rightsRows.insert(displayText(rights.valueAt(r, rights.fieldIndex(QStringLiteral("menu")))).trimmed().toLower());
    updateWindowRights();
    return true;
}

// Any permission other than "user", in any letter case, keeps every item. A "user" loses the Tools
// menu and, through it, every window that only Tools opens.
void MDIMain::applyPermission(const QString &permission)
{
    if (permission.compare(QLatin1String("user"), Qt::CaseInsensitive) != 0)
        return;
    setToolsVisible(false);
    // Back Up, Restore and Import are for an ADMIN unless the user's rights
    // say otherwise: a restored copy without users would let anyone in.
    for (const char *name : {"MnuBackup", "MnuRestore", "mnuImportAccess"}) {
        // Any rights row naming the item keeps it, whatever its show value; a row with show false
        // has already hidden it in applyMenuRights.
        if (!m_rightsRows.contains(QString::fromLatin1(name).toLower()))
            menuAction(QString::fromLatin1(name))->setVisible(false);
    }
    updateWindowRights();
}

// F1: the guide, at the part about the window being worked in.
void MDIMain::showGuide()
{
    QString about;
    // The section is taken from the active window before FrmHelp opens, because opening FrmHelp
    // makes the help window the active one.
    if (QMdiSubWindow *active = m_mdi->activeSubWindow(); active && active->widget())
        about = active->widget()->objectName();
    const QString section = FrmHelp::sectionFor(about);
    if (auto *help = qobject_cast<FrmHelp *>(showChild(QStringLiteral("FrmHelp"))))
        help->showSection(section);
}

void MDIMain::setToolsVisible(bool visible)
{
    if (QAction *a = menuAction(QStringLiteral("MnuTool")))
        a->setVisible(visible);
    updateWindowRights();
}

// Walks from the item up through m_parentOf to a top-level menu, and one hidden link makes the
// item unreachable: Add New Library may be visible itself, yet with Tools hidden it is
// unreachable.
bool MDIMain::isReachable(QAction *action) const
{
    for (QAction *a = action; a; a = m_parentOf.value(a)) {
        if (!a->isVisible())
            return false;
    }
    return true;
}

void MDIMain::updateWindowRights()
{
    // A window is open to the user when a menu item they can reach opens it;
    // windows no menu item opens (the detail windows) follow the window that
    // opens them.
    QSet<QString> reachable;
    QSet<QString> governed;
    const auto actions = findChildren<QAction *>();
    for (QAction *a : actions) {
        const QString target = targetOf(a);
        // Items with no target, and the exit item, are tied to no window. A window that any one
        // visible path reaches stays allowed even when another item for it is hidden.
        if (target.isEmpty() || target == QLatin1String("exit"))
            continue;
        governed.insert(target);
        if (isReachable(a))
            reachable.insert(target);
    }
    // Only governed windows can be forbidden; windows that no menu item opens are never on this
    // list.
    setForbiddenChildWindows(QStringList((governed - reachable).values()));
    m_sideBar->applyRights();
}

// For example, "St. Mary's / Town" has each run of characters other than word characters, hyphens
// and spaces replaced by a space, and simplified collapses the spaces, giving "St Mary s Town",
// then a space, the date as yyyy-MM-dd and ".mdb". A blank library name falls back to the database
// file's base name.
QString MDIMain::defaultBackupName() const
{
    QString name = globals().LibraryName.trimmed();
    if (name.isEmpty())
        name = QFileInfo(globals().DbFileName).completeBaseName();
    // Names like "St. Mary's / Town" must still make one file name.
    static const QRegularExpression unsafe(QStringLiteral("[^\\w\\- ]+"));
    name = name.replace(unsafe, QStringLiteral(" ")).simplified();
    return name + QLatin1Char(' ') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".mdb");
}

// A library on a server is backed up into a library file; putting one
// back replaces what every desk works on, so it goes through an empty
// database, as a move does.
static bool restoreRefusedOnServer(QWidget *parent)
{
    // True means the restore must stop, and the message has already been shown; a library kept in
    // a file gives false.
    if (!Db::isServerAddress(globals().DbFolder))
        return false;
    ShowMessage(QStringLiteral("Library %1 is kept on a PostgreSQL server, where other desks may be working on it. "
                               "To put a backup back, log into the backup file as a library and move it to an "
                               "empty database with Tools, Move Library to Server.")
                    .arg(globals().LibraryName),
                kAppTitle, MsgButtons::Ok, MsgIcon::Information, parent);
    return true;
}

void MDIMain::backupLibrary()
{
    // This stops the action whenever rights or the permission have hidden Back Up or a menu above
    // it.
    if (!isReachable(menuAction(QStringLiteral("MnuBackup"))))
        return;
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Back Up Library"),
                                      QDir(ProposedLibraryFolder()).filePath(defaultBackupName()),
                                      QStringLiteral("Library files (*.mdb)")},
                                     this);
    if (!path.isEmpty())
        backupLibraryTo(path);
}

bool MDIMain::backupLibraryTo(const QString &path)
{
    const QString current = withTrailingSeparator(globals().DbFolder) + globals().DbFileName;
    // Comparing absolute paths refuses a backup written over the file the library is open from.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(current).absoluteFilePath()) {
        ShowMessage(QStringLiteral("Choose another file: this is the library in use."), kAppTitle, MsgButtons::Ok,
                    MsgIcon::Information, this);
        return false;
    }
    QString error;
    if (!BackupDatabase(QLatin1String(Db::LibraryConnection), path, &error)) {
        ShowMessage(QStringLiteral("The backup was not made: ") + error, kAppTitle, MsgButtons::Ok,
                    MsgIcon::Critical, this);
        return false;
    }
    ShowMessage(QStringLiteral("Library backed up to ") + QDir::toNativeSeparators(path), kAppTitle,
                MsgButtons::Ok, MsgIcon::Information, this);
    return true;
}

void MDIMain::restoreLibrary()
{
    // Refused when Restore is hidden for this user or when the library is on a server.
    if (!isReachable(menuAction(QStringLiteral("MnuRestore"))) || restoreRefusedOnServer(this))
        return;
    const QString path = AskFileName({FileDialogKind::Open, QStringLiteral("Restore Library"), ProposedLibraryFolder(),
                                      QStringLiteral("Library files (*.mdb);;All files (*)")},
                                     this);
    if (!path.isEmpty())
        restoreLibraryFrom(path);
}

bool MDIMain::restoreLibraryFrom(const QString &path)
{
    // Steps run in a fixed order: check the file, confirm, prepare the copy, close the windows and
    // the connection, swap the files, reopen, and only then rotate the kept files and reread the
    // name. A failure after PrepareRestore removes the prepared file at RestoringPath(current),
    // and a failure after the connection closes tries to reopen a library before returning.
    auto refuse = [this](const QString &text) {
        ShowMessage(text, kAppTitle, MsgButtons::Ok, MsgIcon::Critical, this);
        return false;
    };
    const QString current = QFileInfo(withTrailingSeparator(globals().DbFolder) + globals().DbFileName).absoluteFilePath();
    if (QFileInfo(path).absoluteFilePath() == current)
        return refuse(QStringLiteral("This is the library in use; choose a backup copy."));
    QString error;
    LibraryFileInfo copy;
    if (!IsLibraryDatabase(path, &error, &copy))
        return refuse(QStringLiteral("The library was not restored: ") + error);

    // A copy of another library, or one that lets anyone in, is said plainly
    // before anything is replaced.
    QStringList warnings;
    const QString inUse = globals().LibraryName.trimmed();
    // With no library name in use, the name check is skipped; names are compared trimmed and
    // ignoring case.
    if (!inUse.isEmpty() && copy.libraryName.trimmed().compare(inUse, Qt::CaseInsensitive) != 0)
        warnings << QStringLiteral("The copy is of another library: \"%1\", not \"%2\".")
                        .arg(copy.libraryName.trimmed(), inUse);
    if (copy.users == 0)
        warnings << QStringLiteral("The copy has no software users: anyone could log in with any name.");

    const QString kept = KeptName(current, QStringLiteral("before-restore"));
    QString question = QStringLiteral("Replace the library in use by the copy in %1?\nThe current library is kept as %2.")
                           .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept));
    if (!warnings.isEmpty())
        question = warnings.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + question;
    if (!AskBeforeDestroying(question, QStringLiteral("Restore Confirmation"), this))
        return false;

    if (!PrepareRestore(path, current, &error))
        return refuse(QStringLiteral("The library was not restored: ") + error);
    // Windows hold rows of the library being replaced.
    m_mdi->closeAllSubWindows();
    // A window may refuse to close; nothing has been replaced yet, so only the prepared file is
    // removed.
    if (!m_mdi->subWindowList().isEmpty()) {
        QFile::remove(RestoringPath(current));
        return refuse(QStringLiteral("Close the open windows first, then restore the library."));
    }
    // The connection closes before any file is touched; each later failure path calls
    // OpenLibraryDatabase again.
    Db::close(QLatin1String(Db::LibraryConnection));
    // Neither file may leave a write-ahead log behind for the other's name.
    if (!MakeStandalone(current, &error) || !MakeStandalone(RestoringPath(current), &error)) {
        QFile::remove(RestoringPath(current));
        OpenLibraryDatabase();
        return refuse(QStringLiteral("The library was not restored: ") + error);
    }
    const bool replaced = ReplaceLibraryFile(current, kept, &error);
    if (!replaced)
        QFile::remove(RestoringPath(current));
    QString openError;
    if (!OpenLibraryDatabase(&openError) && replaced) {
        // The copy passed its checks but does not open: put the library back.
        QFile::remove(current);
        // The kept file goes back under the current name and the library is reopened; error takes
        // the open failure so that the message names it.
        QFile::rename(kept, current);
        OpenLibraryDatabase();
        error = openError;
    }
    // When the swap failed, the old file was reopened above and error keeps the swap's reason.
    if (!replaced || !openError.isEmpty())
        return refuse(QStringLiteral("The library was not restored") + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    // Each restore keeps the file it replaced; the seven newest stay.
    RotateKept(current, QStringLiteral("before-restore"), 7);
    // The copy may be of another library, so its name is read back into the globals and the title.
    // An empty or unreadable name leaves both as they were.
    const Recordset dtl = OpenRecordset(QStringLiteral("select libname from libdtl"));
    if (!dtl.failed() && !dtl.isEmpty() && !dtl.text(QStringLiteral("libname")).isEmpty()) {
        globals().LibraryName = dtl.text(QStringLiteral("libname"));
        setLibraryCaption(globals().LibraryName);
    }
    ShowMessage(QStringLiteral("Library restored from %1.\nThe previous file is kept as %2.")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept)),
                kAppTitle, MsgButtons::Ok, MsgIcon::Information, this);
    return true;
}

bool MDIMain::confirmExit()
{
    return ShowMessage(QStringLiteral("Do You Want to Exit From Application"), QStringLiteral("Exit Confirmation "),
                       MsgButtons::YesNo, MsgIcon::Question, this) == MsgAnswer::Yes;
}

void MDIMain::exitApplication()
{
    if (!confirmExit())
        return;
    m_exiting = true;
    QApplication::exit(0);
}

// The first activation is queued so that it runs after the window is shown; m_activated stops
// later shows, such as after minimising, from repeating it.
void MDIMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_activated)
        QTimer::singleShot(0, this, &MDIMain::firstActivation);
}

void MDIMain::firstActivation()
{
    // Two show events can queue two calls before the first runs; this flag lets only one through.
    if (m_activated)
        return;
    m_activated = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        if (screen->geometry().height() < TwipsToPixels(10000))
            showMaximized();
    }
    // The background is sized here as well, because the viewport has its real size only once the
    // window is shown.
    m_background->setGeometry(m_mdi->viewport()->rect());
    m_background->show();
    m_sideBar->ShowDetail(1);
    const Recordset companies = OpenRecordset(QStringLiteral("select * from company"));
    // The first-library window opens only when the company table was read and holds no rows; a
    // failed read opens nothing.
    if (!companies.failed() && companies.isEmpty())
        openFirstLibraryWindow();
}

void MDIMain::openFirstLibraryWindow()
{
    // FrmAddLib opens as an application-modal dialog outside the MDI area. It is not recorded in
    // m_children, passes no rights check and blocks every other window until it closes.
    QWidget *w = createChildWindow(QStringLiteral("FrmAddLib"));
    if (!w)
        return;
    w->setParent(this, Qt::Dialog);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    emit childOpened(QStringLiteral("FrmAddLib"), w);
}

void MDIMain::closeEvent(QCloseEvent *event)
{
    // The close is always accepted here; the exit question is asked only by exitApplication.
    event->accept();
    QMainWindow::closeEvent(event);
}

void MDIMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_background)
        m_background->setGeometry(m_mdi->viewport()->rect());
    if (m_sideBar)
        m_sideBar->ShowDetail(1);
}

bool MDIMain::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on the application, so it sees every object's events. When
    // ActivateAccessKey has acted in the active task window, accepting the override and filtering
    // the event keeps the same key from also reaching menu-bar shortcuts.
    if (event->type() == QEvent::ShortcutOverride && childButtonTakesKey(watched, static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    // An Alt+letter that no control, menu or shortcut took reaches the field
    // as a plain letter: it must do nothing, not type.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only printable text is swallowed, so Alt with an arrow or function key still passes.
        if (altKeyWindow(watched, key) && !key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    if (event->type() == QEvent::Close) {
        // A task window that closes itself takes its frame along.
        auto *w = qobject_cast<QWidget *>(watched);
        // Only the content widget of an MDI frame qualifies; a frame's own parent is the viewport,
        // so the frame itself is skipped.
        QPointer<QMdiSubWindow> sub = w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr;
        if (sub) {
            // The check waits until the close has been handled. The frame closes only if its
            // content ended up hidden in the same frame while the frame is shown and not
            // minimised, so a close the window ignored leaves both open.
            QTimer::singleShot(0, sub, [sub, w] {
                if (sub && sub->widget() == w && w->isHidden() && !sub->isHidden() && !sub->isMinimized())
                    sub->close();
            });
        }
    }
    if (watched == m_mdi->viewport() && event->type() == QEvent::Resize)
        m_background->setGeometry(m_mdi->viewport()->rect());
    if (event->type() == QEvent::MouseMove && m_sideBar->autoHideBox()->isChecked()) {
        auto *me = static_cast<QMouseEvent *>(event);
        // The move may come from any widget; it is measured from the central area's left edge.
        updateAutoHide(centralWidget()->mapFromGlobal(me->globalPosition().toPoint()).x());
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MDIMain::childButtonTakesKey(QObject *target, QKeyEvent *key)
{
    QWidget *window = altKeyWindow(target, key);
    return window && ActivateAccessKey(window, key);
}

// Alt with or without Shift qualifies, but Ctrl or Meta with it does not. The focus widget must
// lie inside the active MDI frame, and that frame's content widget is returned, so keys typed in
// the side bar are not routed.
QWidget *MDIMain::altKeyWindow(QObject *target, const QKeyEvent *key) const
{
    if (!(key->modifiers() & Qt::AltModifier) || (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return nullptr;
    QMdiSubWindow *sub = m_mdi->activeSubWindow();
    auto *focus = qobject_cast<QWidget *>(target);
    if (!sub || !sub->widget() || !focus || !sub->isAncestorOf(focus))
        return nullptr;
    return sub->widget();
}

// The strict comparisons leave one dead point: with a margin of m pixels, x below m shows the bar,
// x above m hides it and x equal to m changes nothing.
void MDIMain::updateAutoHide(int xFromLeftEdge)
{
    if (!m_sideBar->autoHideBox()->isChecked())
        return;
    if (xFromLeftEdge < kAutoHideMargin)
        m_sideBar->show();
    else if (xFromLeftEdge > kAutoHideMargin)
        m_sideBar->hide();
}
