#pragma once

#include <QMainWindow>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>

class QAction;
class QCheckBox;
class QMdiArea;
class QMdiSubWindow;
class QKeyEvent;
class QMenu;
class FrmBkGround;
class SideBar;

// The main window: menus, the side bar, the background window and the
// child windows of every task, opened by class name.
class MDIMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit MDIMain(QWidget *parent = nullptr);
    ~MDIMain() override;

    // The one main window of the run (null before it exists).
    static MDIMain *instance();

    // Opens the task window registered under the class name, or brings the
    // open one to the front. Returns the window, or null when it does not
    // exist yet in this program.
    QWidget *showChild(const QString &className);
    // The open task window of that class, if any.
    QWidget *childWindow(const QString &className) const;

    QMdiArea *mdiArea() const { return m_mdi; }
    QAction *menuAction(const QString &name) const; // by objectName, ignoring case

    void setLibraryCaption(const QString &libraryName);
    // False when the rights could not be read (*error, when given, says why;
    // otherwise the error has been shown).
    bool applyMenuRights(const QString &userName, QString *error = nullptr);
    // The user name given at login, whose rights were applied (empty before).
    QString userName() const { return m_userName; }
    void setToolsVisible(bool visible);
    // Opens the user guide at the part about the active window.
    void showGuide();
    // The login's permission: "USER" loses the Tools menu, and Back Up and
    // Restore unless the user's rights rows show them.
    void applyPermission(const QString &permission);
    // True when the item and every menu above it are shown to the user.
    bool isReachable(QAction *action) const;

    // File > Back Up Library / Restore Library, after the file is chosen.
    // Each shows its outcome; true when it was done.
    bool backupLibraryTo(const QString &path);
    bool restoreLibraryFrom(const QString &path);
    QString defaultBackupName() const;

    // Exit confirmation; true when the user chose to leave.
    bool confirmExit();

    FrmBkGround *background() const { return m_background; }
    SideBar *sideBar() const { return m_sideBar; }
    bool firstActivationDone() const { return m_activated; }

    // Shows a widget as a child window of the MDI area (report previews).
    void hostWidget(QWidget *widget);

    // The list reports run at once from their menu items; the report
    // module hands in the function that runs one by menu item name.
    void setListReportRunner(std::function<void(const QString &menuItem)> runner);

    // Auto hide of the side bar, for a pointer x pixels from the left edge.
    void updateAutoHide(int xFromLeftEdge);

signals:
    void childOpened(const QString &className, QWidget *window);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void firstActivation();
    void exitApplication();
    void backupLibrary();
    void restoreLibrary();
    void fillWindowMenu();
    void openFirstLibraryWindow();
    void placeChild(QMdiSubWindow *sub);
    void keepInFront(QMdiSubWindow *sub);
    bool childButtonTakesKey(QObject *target, QKeyEvent *key);
    // The task window an Alt+letter press inside it belongs to, or nullptr.
    QWidget *altKeyWindow(QObject *target, const QKeyEvent *key) const;
    bool isAvailable(QAction *action) const;
    QString targetOf(QAction *action) const;
    void updateWindowRights();

    QMdiArea *m_mdi = nullptr;
    SideBar *m_sideBar = nullptr;
    FrmBkGround *m_background = nullptr;
    QAction *m_todayAction = nullptr;
    QMenu *m_windowMenu = nullptr;
    QHash<QString, QPointer<QMdiSubWindow>> m_children;
    bool m_activated = false;
    bool m_exiting = false;
    QString m_userName;
    QList<QAction *> m_listReportActions;
    QHash<QAction *, QAction *> m_parentOf; // item -> the menu it is in
    QSet<QString> m_rightsRows;             // items the user's rights rows name (lower case)
    std::function<void(const QString &)> m_listReportRunner;
};

// True for the menu item names that rights rows may hide (ignoring case).
bool IsRightsMenuItem(const QString &name);
