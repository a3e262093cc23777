#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Task windows register a factory under their class name; the main window
// opens them by that name. A window file registers itself with
// QUILLMERE_CHILD_WINDOW(FrmSubject) at namespace scope in its .cpp.
using ChildWindowFactory = std::function<QWidget *()>;

bool registerChildWindow(const QString &className, ChildWindowFactory factory);
bool isChildWindowRegistered(const QString &className);
QWidget *createChildWindow(const QString &className);
QStringList registeredChildWindows();

#define QUILLMERE_CHILD_WINDOW(Class) \
    static const bool Class##_childWindowRegistered = \
        registerChildWindow(QStringLiteral(#Class), [] { return static_cast<QWidget *>(new Class); });

// Closes a task window: its MDI frame when it has one, else the window itself.
void CloseChildWindow(QWidget *window);
