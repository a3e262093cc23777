#include "shell/application.h"

#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "shell/frmlogin.h"
#include "shell/frmsplash.h"
#include "widgets/message.h"

#include <QApplication>

#include <cstdio>

namespace {

int printOutcome(const CommandLine &line)
{
    if (line.action == CommandLine::Error) {
        std::fprintf(stderr, "%s\n", qPrintable(line.message));
        return 2;
    }
    std::fprintf(stdout, "%s\n", qPrintable(line.message));
    return 0;
}

} // namespace

int RunQuillmere(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral("0.1"));

    // Help and version need no display and must not create a data folder.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const CommandLine early = ParseCommandLine(raw);
    if (early.action == CommandLine::ShowHelp || early.action == CommandLine::ShowVersion)
        return printOutcome(early);

    QApplication app(argc, argv);
    // Qt's own options (-platform ...) are gone from arguments() by now.
    const CommandLine line = ParseCommandLine(QApplication::arguments());
    if (line.action != CommandLine::Run)
        return printOutcome(line);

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
