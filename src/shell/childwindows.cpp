#include "shell/childwindows.h"

#include <QMap>
#include <QWidget>

namespace {
QMap<QString, ChildWindowFactory> &factories()
{
    static QMap<QString, ChildWindowFactory> f;
    return f;
}
} // namespace

bool registerChildWindow(const QString &className, ChildWindowFactory factory)
{
    factories().insert(className, std::move(factory));
    return true;
}

bool isChildWindowRegistered(const QString &className)
{
    return factories().contains(className);
}

QWidget *createChildWindow(const QString &className)
{
    const auto it = factories().constFind(className);
    if (it == factories().constEnd())
        return nullptr;
    QWidget *w = (*it)();
    if (w && w->objectName().isEmpty())
        w->setObjectName(className);
    return w;
}

QStringList registeredChildWindows()
{
    return factories().keys();
}

void CloseChildWindow(QWidget *window)
{
    if (!window)
        return;
    QWidget *frame = window->parentWidget();
    if (frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        window->close();
}
