#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class MDIMain;

// Task windows register a factory under their class name; the main window
// opens them by that name. A window file registers itself with
// QUILLMERE_CHILD_WINDOW(FrmSubject) at namespace scope in its .cpp.
using ChildWindowFactory = std::function<QWidget *()>;

bool registerChildWindow(const QString &className, ChildWindowFactory factory);
bool isChildWindowRegistered(const QString &className);
// Null for a window not registered or not allowed to the user.
QWidget *createChildWindow(const QString &className);

// The user's rights over task windows: the main window names, after login,
// the windows the user may not open; every way into a window asks here.
void setForbiddenChildWindows(const QStringList &classNames);
bool isChildWindowAllowed(const QString &className);
QStringList registeredChildWindows();

#define QUILLMERE_CHILD_WINDOW(Class) \
    static const bool Class##_childWindowRegistered = \
        registerChildWindow(QStringLiteral(#Class), [] { return static_cast<QWidget *>(new Class); });

// Closes a task window: its MDI frame when it has one, else the window itself.
void CloseChildWindow(QWidget *window);

// Services a task folder gives the main window (the report engine and its
// list reports): each is called once the main window has built its menus.
using MainWindowExtension = std::function<void(MDIMain *main)>;
bool registerMainWindowExtension(MainWindowExtension extension);
void applyMainWindowExtensions(MDIMain *main);

// Files a task folder keeps in the data home (report files), put there at
// start-up when missing. A step returns false with *error set when it fails.
using HomeFilesStep = std::function<bool(QString *error)>;
bool registerHomeFilesStep(HomeFilesStep step);
bool installHomeFiles(QString *error);
