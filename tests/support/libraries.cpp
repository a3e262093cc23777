/*
 * Helpers that drive the login and add-library windows the way a person does, through the operator
 * functions, and then read the results back from the database files. AddLibraryThroughWindow finds
 * the new library's file through libmain.mdb's company table. FillLogin and PressLogin split a
 * login in two, so a test can change the typed fields before pressing. LoggedIntoNewLibrary chains
 * them after DisposeMainWindow, so the main window it returns belongs to the new library.
 */
#include "support/libraries.h"

#include <memory>

#include "admin/frmaddlib.h"
#include "data/database.h"
#include "shell/mdimain.h"
#include "shell/frmlogin.h"
#include "support/operator.h"
#include "support/testhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

QString AddLibraryThroughWindow(TestHome &home, const QString &name, const QString &folder, bool show)
{
    FrmAddLib *window = new FrmAddLib;
    // Typed and pressed as a person does; the window closes once it has
    // added the library and stays open when it refuses.
    const bool filled = ShowActive(window) && TypeInto(window, "TxtLibname", name)
        && TypeInto(window, "TxtDBPath", folder.isEmpty() ? home.path() : folder)
        && SetTicked(window->findChild<QCheckBox *>(QStringLiteral("ChkShow")), show);
    if (filled)
        PressAccessKey(window, 'A');
    // The window closing is the only sign of success read here. A fill that failed skips the press
    // and counts as refused.
    const bool added = filled && !window->isVisible();
    delete window;
    if (!added)
        return {};
    const QString dir = folder.isEmpty() ? home.path() : folder;
    // The newest company row names the file.
    Db::open(QStringLiteral("probe"), home.file(QStringLiteral("libmain.mdb")));
    const QVariant max = Db::scalar(QStringLiteral("select max(serialno) from company"), {}, QStringLiteral("probe"));
    Db::close(QStringLiteral("probe"));
    return QDir(dir).filePath(QStringLiteral("Library%1.mdb").arg(max.toInt()));
}

bool ExecOnFile(const QString &file, const QString &sql, const QVariantList &binds)
{
    if (!QFileInfo::exists(file))
        return false;
    // A connection of its own, opened and closed around the one statement. A missing file returns
    // false before Db::open is asked to open it, and a failed open or statement also gives false.
    const QString conn = QStringLiteral("test-file");
    if (!Db::open(conn, file))
        return false;
    const bool ok = Db::exec(sql, binds, conn).ok;
    Db::close(conn);
    return ok;
}

FrmLogin *FillLogin(const QString &library, const QString &user, const QString &password)
{
    auto *login = new FrmLogin;
    // Kept alive after it closes, so PressLogin can still read isVisible and the caller deletes
    // it.
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *userName = login->findChild<QLineEdit *>(QStringLiteral("txtUserName"));
    // The window puts the focus on the user name once it is up.
    if (!ShowActive(login) || !QTest::qWaitFor([userName] { return userName->hasFocus(); })) {
        qWarning("the login window does not come up with the focus on the user name");
        return login;
    }
    auto *libraries = login->findChild<QComboBox *>(QStringLiteral("CmbLib"));
    // The library is typed only when the box is enabled and shows another name; a box already on
    // that library is left as it is.
    if (libraries->isEnabled() && libraries->currentText() != library)
        TypeInto(libraries, library);
    TypeInto(userName, user);
    TypeInto(login, "txtPassword", password);
    return login;
}

bool PressLogin(FrmLogin *login)
{
    // A login that works closes the window; a refused one leaves it open.
    auto *ok = login->findChild<QPushButton *>(QStringLiteral("cmdOK"));
    if (!ok->isEnabled())
        return false;
    ClickButton(ok);
    // Both must hold: a hidden login window with no main window instance still counts as refused.
    return !login->isVisible() && MDIMain::instance();
}

MDIMain *LoggedIntoNewLibrary(TestHome &home, const QString &name)
{
    if (AddLibraryThroughWindow(home, name).isEmpty())
        return nullptr;
    // Any main window left from an earlier login is deleted first. Otherwise PressLogin's check of
    // MDIMain::instance could pass on the old window.
    DisposeMainWindow();
    // The unique_ptr deletes the login window on every return path, the refused ones included.
    const std::unique_ptr<FrmLogin> login(FillLogin(name, QStringLiteral("A"), QString()));
    if (!PressLogin(login.get()))
        return nullptr;
    MDIMain *main = MDIMain::instance();
    main->show();
    return QTest::qWaitForWindowActive(main) ? main : nullptr;
}

void DisposeMainWindow()
{
    delete MDIMain::instance();
}
