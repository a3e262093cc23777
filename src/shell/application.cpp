/*
 * Starts the program and decides from its command line which of three paths to take: a console
 * task (server setup or Access import), printed help, version or error, or the windowed program.
 * Qt's own options are stripped first so the program's parser, which refuses unknown options, does
 * not reject them. The windowed path prepares the data home or the demo home, lists any server
 * library, installs missing report files, then shows the splash and, once it finishes, the login.
 * After the event loop ends it backs up the library file and closes the library connection.
 * Command-line errors exit with 2, failed tasks or an unready home with 1.
 */
#include "shell/application.h"

#include "data/accessimport.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "shell/frmlogin.h"
#include "shell/frmsplash.h"
#include "shell/samplelibrary.h"
#include "widgets/message.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

int printOutcome(const CommandLine &line)
{
    // Error outcomes go to standard error with code 2; help and version go to standard output with
    // code 0.
    if (line.action == CommandLine::Error) {
        std::fprintf(stderr, "%s\n", qPrintable(line.message));
        return 2;
    }
    std::fprintf(stdout, "%s\n", qPrintable(line.message));
    return 0;
}

// --import: no window, the summary on the standard output.
int serverSetupFromCommandLine(const CommandLine &line)
{
    // The connection uses the address with its password kept; every printed address goes through
    // withoutPassword.
    const QString address = Db::keepServerPassword(line.serverSetup);
    const QString connection = QStringLiteral("server-setup");
    QString error;
    QStringList tables;
    // The && chain stops at the first failure, so error holds that step's reason.
    bool done = Db::openServer(connection, address, &error) && Db::tableNames(connection, &tables, &error);
    if (done && !tables.contains(QLatin1String("libmember"))) {
        error = QStringLiteral("the database holds no library; move one there first");
        done = false;
    }
    done = done && Db::secureLibrary(connection, line.deskUsers, &error);
    // The connection is closed whether or not the roles were given.
    Db::close(connection);
    if (!done) {
        std::fprintf(stderr, "The library at %s was not given its roles: %s\n", qPrintable(Db::withoutPassword(address)),
                     qPrintable(error));
        return 1;
    }
    // With desk users a and b the line ends "desk role (a, b)."; with none, nothing is added.
    std::printf("The library at %s has its roles: desks log in as members of its desk role%s.\n",
                qPrintable(Db::withoutPassword(address)),
                line.deskUsers.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(line.deskUsers.join(QStringLiteral(", ")))));
    return 0;
}

int importFromCommandLine(const CommandLine &line)
{
    QString error;
    const auto source = OpenAccessFile(line.importFrom, &error);
    if (!source) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // A registry file is refused, because only a library file can be imported.
    if (IsAccessRegistry(*source)) {
        std::fprintf(stderr, "%s lists libraries; import one of its Library<n>.mdb files.\n",
                     qPrintable(line.importFrom));
        return 1;
    }
    QString name = AccessLibraryName(*source);
    if (name.isEmpty())
        name = QFileInfo(line.importFrom).completeBaseName();
    AccessImportSummary summary;
    const bool ok = ImportAccessLibrary(*source, {line.importInto, name, {}, {}, {}, {}}, &summary);
    // The summary is printed whether or not the import succeeded, to standard output on success
    // and to standard error otherwise.
    std::fprintf(ok ? stdout : stderr, "%s", qPrintable(summary.text()));
    return ok ? 0 : 1;
}

} // namespace

void BackUpAtExit()
{
    // Nothing is backed up when no library is open or the library folder is a server address.
    const AppGlobals &g = globals();
    // The server keeps its own copies of a library kept there.
    if (!Db::isOpen() || Db::isServerAddress(g.DbFolder))
        return;
    QString error;
    // Only a Failed result is reported; every other result of AutoBackup passes silently.
    if (AutoBackup(QLatin1String(Db::LibraryConnection), withTrailingSeparator(g.DbFolder) + g.DbFileName,
                   BackupFolder(g.AppFolder), 7, &error) == AutoBackupResult::Failed)
        ShowMessage(QStringLiteral("The backup at exit was not made: ") + error, kAppTitle, MsgButtons::Ok,
                    MsgIcon::Information);
}

void KeepFreedMemory()
{
#if defined(__GLIBC__)
    // kKeep is 64 MiB, so glibc keeps up to 128 MiB of freed memory before trimming and pads heap
    // growth by 64 MiB. On other C libraries the call does nothing.
    constexpr int kKeep = 64 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, 2 * kKeep);
    mallopt(M_TOP_PAD, kKeep);
#endif
}

int RunQuillmere(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));

    // Help, version and a mistyped option need no display and must not
    // create a data folder; Qt's own options are left for QApplication.
    static const QStringList qtWithValue{"-platform", "-style", "-display", "-geometry", "-qwindowgeometry",
                                         "-stylesheet", "-session", "-plugin", "-name", "-title",
                                         "-qwindowtitle", "-qwindowicon", "-platformpluginpath", "-platformtheme"};
    static const QStringList qtAlone{"-reverse", "-widgetcount", "-sync", "-nograb", "-dograb"};
    QStringList raw;
    // Index 0, the program name, is always kept. A listed option that takes a value is dropped
    // together with the next argument: "prog -style fusion --help" becomes "prog --help".
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (i > 0 && qtWithValue.contains(a)) {
            ++i;
            continue;
        }
        if (i > 0 && qtAlone.contains(a))
            continue;
        raw << a;
    }
    const CommandLine early = ParseCommandLine(raw);
    // Console tasks get a QCoreApplication only, so they need no display.
    if (early.action == CommandLine::ServerSetup) {
        QCoreApplication app(argc, argv);
        return serverSetupFromCommandLine(early);
    }
    if (early.action == CommandLine::Import) {
        QCoreApplication app(argc, argv);
        return importFromCommandLine(early);
    }
    // Help, version and errors return here, before any QApplication or data folder exists.
    if (early.action != CommandLine::Run)
        return printOutcome(early);

    QApplication app(argc, argv);
    // Qt's own options (-platform ...) are gone from arguments() by now.
    const CommandLine line = ParseCommandLine(QApplication::arguments());
    if (line.action != CommandLine::Run)
        return printOutcome(line);

    QString error;
    const QString home = ResolveHome(QApplication::arguments());
    // The sample library lives apart, so trying it never touches real data.
    const bool ready = line.demo ? PrepareDemoHome(DemoHome(home), SampleSize::small(), &error)
                                 : PrepareHome(home, &error);
    if (!ready) {
        ShowMessage(error, kAppTitle, MsgButtons::Ok, MsgIcon::Critical);
        return 1;
    }
    // A library on a server (named on the command line or in quillmere.ini)
    // is listed for the login.
    const QString server = line.server.isEmpty() ? Db::serverAddressFromSettings() : line.server;
    // The demo never lists a server library. A failed listing is shown but does not stop the
    // start.
    if (!line.demo && !server.isEmpty()) {
        QString listed;
        if (!ListServerLibrary(server, &listed, &error))
            ShowMessage(QStringLiteral("The library on the server %1 cannot be opened.\n%2")
                            .arg(Db::withoutPassword(server), error),
                        kAppTitle, MsgButtons::Ok, MsgIcon::Critical);
    }
    // Report files the home lacks come from the program's own copies.
    if (!installHomeFiles(&error))
        ShowMessage(error, kAppTitle, MsgButtons::Ok, MsgIcon::Information);

    auto *splash = new frmSplash;
    // The login window is created only once the splash emits finished.
    QObject::connect(splash, &frmSplash::finished, [] {
        auto *login = new FrmLogin;
        login->show();
    });
    splash->show();
    const int code = app.exec();
    // The backup runs before the library connection is closed, because BackUpAtExit needs the
    // library still open.
    BackUpAtExit();
    // Closing writes the log into the file and removes it: the library is
    // one file again between runs.
    Db::close(QLatin1String(Db::LibraryConnection));
    return code;
}
