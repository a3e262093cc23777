#include "shell/mdimain.h"

#include "shell/childwindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
MDIMain *g_main = nullptr;
}

MDIMain::MDIMain(QWidget *parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    g_main = this;
    setCentralWidget(m_mdi);
}

MDIMain::~MDIMain()
{
    if (g_main == this)
        g_main = nullptr;
}

MDIMain *MDIMain::instance()
{
    return g_main;
}

QWidget *MDIMain::showChild(const QString &className)
{
    if (QWidget *w = findChild(className)) {
        m_mdi->setActiveSubWindow(m_children.value(className));
        return w;
    }
    QWidget *w = createChildWindow(className);
    if (!w)
        return nullptr;
    QMdiSubWindow *sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    m_children.insert(className, sub);
    sub->show();
    emit childOpened(className, w);
    return w;
}

QWidget *MDIMain::findChild(const QString &className) const
{
    const QPointer<QMdiSubWindow> sub = m_children.value(className);
    return sub ? sub->widget() : nullptr;
}

QAction *MDIMain::menuAction(const QString &) const { return nullptr; }
void MDIMain::setLibraryCaption(const QString &libraryName)
{
    setWindowTitle(QStringLiteral("Quillmere (") + libraryName + QLatin1Char(')'));
}
void MDIMain::applyMenuRights(const QString &) {}
void MDIMain::setToolsVisible(bool) {}
bool MDIMain::confirmExit() { return false; }
void MDIMain::showEvent(QShowEvent *e) { QMainWindow::showEvent(e); }
void MDIMain::closeEvent(QCloseEvent *e) { QMainWindow::closeEvent(e); }
void MDIMain::resizeEvent(QResizeEvent *e) { QMainWindow::resizeEvent(e); }
bool MDIMain::eventFilter(QObject *o, QEvent *e) { return QMainWindow::eventFilter(o, e); }
void MDIMain::buildMenus() {}
void MDIMain::firstActivation() {}
void MDIMain::exitApplication() {}
