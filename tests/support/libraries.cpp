#include "support/libraries.h"

#include "admin/frmaddlib.h"
#include "data/database.h"
#include "shell/mdimain.h"
#include "support/testhome.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

QString AddLibraryThroughWindow(TestHome &home, const QString &name, const QString &folder, bool show)
{
    FrmAddLib *window = new FrmAddLib;
    window->findChild<QLineEdit *>(QStringLiteral("TxtLibname"))->setText(name);
    window->findChild<QLineEdit *>(QStringLiteral("TxtDBPath"))->setText(folder.isEmpty() ? home.path() : folder);
    window->findChild<QCheckBox *>(QStringLiteral("ChkShow"))->setChecked(show);
    const bool added = window->addLibrary();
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
    const QString conn = QStringLiteral("test-file");
    if (!Db::open(conn, file))
        return false;
    const bool ok = Db::exec(sql, binds, conn).ok;
    Db::close(conn);
    return ok;
}

void DisposeMainWindow()
{
    delete MDIMain::instance();
}
