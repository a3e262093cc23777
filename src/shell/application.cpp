#include "shell/application.h"

#include "shell/apphome.h"
#include "shell/message.h"

#include <QApplication>

int RunQuillmere(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));

    QString error;
    if (!PrepareHome(ResolveHome(QApplication::arguments()), &error)) {
        ShowMessage(error, kAppTitle, MsgButtons::Ok, MsgIcon::Critical);
        return 1;
    }
    return 0;
}
