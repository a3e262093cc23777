#include "shell/application.h"

#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "shell/frmlogin.h"
#include "shell/frmsplash.h"
#include "widgets/message.h"

#include <QApplication>

int RunQuillmere(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral("0.1"));

    QString error;
    if (!PrepareHome(ResolveHome(QApplication::arguments()), &error)) {
        ShowMessage(error, kAppTitle, MsgButtons::Ok, MsgIcon::Critical);
        return 1;
    }
    // Report files the home lacks come from the program's own copies.
    if (!installHomeFiles(&error))
        ShowMessage(error, kAppTitle, MsgButtons::Ok, MsgIcon::Information);

    auto *splash = new frmSplash;
    QObject::connect(splash, &frmSplash::finished, [] {
        auto *login = new FrmLogin;
        login->show();
    });
    splash->show();
    return app.exec();
}
