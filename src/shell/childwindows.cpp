/*
 * Keeps four process-wide registries: window factories by class name, main-window extensions,
 * data-home file steps and the names of windows the user may not open. Each lives in a
 * function-local static, so a registration run from another file's namespace-scope initializer
 * finds it built, whatever order the files start in. createChildWindow checks the forbidden list
 * first, then the factory map, and names a new widget after its class when the factory left it
 * unnamed.
 */
#include "shell/childwindows.h"

#include <QList>
#include <QMap>
#include <QWidget>

namespace {
// Built on first call, which is what lets QUILLMERE_CHILD_WINDOW register before main() runs.
QMap<QString, ChildWindowFactory> &factories()
{
    static QMap<QString, ChildWindowFactory> f;
    return f;
}

QList<MainWindowExtension> &extensions()
{
    static QList<MainWindowExtension> e;
    return e;
}

QStringList &forbiddenWindows()
{
    static QStringList f;
    return f;
}

QList<HomeFilesStep> &homeFilesSteps()
{
    static QList<HomeFilesStep> s;
    return s;
}
} // namespace

bool registerChildWindow(const QString &className, ChildWindowFactory factory)
{
    // A second registration under the same name replaces the first factory.
    factories().insert(className, std::move(factory));
    return true;
}

bool isChildWindowRegistered(const QString &className)
{
    return factories().contains(className);
}

void setForbiddenChildWindows(const QStringList &classNames)
{
    forbiddenWindows() = classNames;
}

bool isChildWindowAllowed(const QString &className)
{
    // Forbidden names match in any case, while the factory lookup below is case-sensitive:
    // forbidding "frmhelp" blocks FrmHelp.
    return !forbiddenWindows().contains(className, Qt::CaseInsensitive);
}

QWidget *createChildWindow(const QString &className)
{
    if (!isChildWindowAllowed(className))
        return nullptr;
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

bool registerMainWindowExtension(MainWindowExtension extension)
{
    extensions().append(std::move(extension));
    return true;
}

void applyMainWindowExtensions(MDIMain *main)
{
    // Extensions run in the order they were registered.
    for (const MainWindowExtension &e : std::as_const(extensions()))
        e(main);
}

bool registerHomeFilesStep(HomeFilesStep step)
{
    homeFilesSteps().append(std::move(step));
    return true;
}

bool installHomeFiles(QString *error)
{
    bool ok = true;
    for (const HomeFilesStep &step : std::as_const(homeFilesSteps())) {
        QString e;
        // Every step runs even after one fails; only the first failure's message reaches the
        // caller.
        if (!step(&e)) {
            ok = false;
            if (error && error->isEmpty())
                *error = e;
        }
    }
    return ok;
}
