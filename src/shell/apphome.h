#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// The data home: where libmain.mdb, the report files and pictures/ live.
// Chosen by --home DIR, else QUILLMERE_HOME, else DefaultHome().
QString ResolveHome(const QStringList &arguments);

// One visible per-user folder, e.g. ~/.local/share/quillmere.
QString DefaultHome();

// Where a new library's file is proposed: the user's documents folder, where
// people look for their files (the data home is hidden on most systems).
QString ProposedLibraryFolder();

// What the command line asks for. Unknown options are an error, so a typo
// never starts the program on the wrong data.
struct CommandLine
{
    enum Action { Run, ShowHelp, ShowVersion, Import, ServerSetup, Error };
    Action action = Run;
    QString home;    // --home DIR, made absolute; empty when not given
    bool demo = false; // --demo: work on a sample library in the home's "demo" folder
    QString server;    // --server URL: a library on a PostgreSQL server
    QString importFrom; // --import FILE.mdb: an Access library file to bring in
    QString importInto; // --into NEW-FILE: the library file it becomes
    QString serverSetup;    // --server-setup URL: a server library to give its roles
    QStringList deskUsers;  // --desk-user NAME: server users who work at the desks
    QString message; // help or version text, or the error
};
CommandLine ParseCommandLine(const QStringList &arguments);

// Starts the program anew on the sample library of the same data home (the
// first-run screen's "Try with a sample library"); false when it could not
// be started. Tests put a launcher of their own in place.
using ProgramLauncher = std::function<bool(const QString &program, const QStringList &arguments)>;
bool LaunchSampleLibrary(const QString &home);
void setProgramLauncher(ProgramLauncher launcher);

// Creates the home and its pictures folder, and a fresh libmain.mdb when it
// is missing; sets AppFolder. False with the reason when it cannot.
bool PrepareHome(const QString &home, QString *error = nullptr);

// The folder of the sample library that --demo opens, under the data home.
QString DemoHome(const QString &home);

inline const QString kRegistryFileName = QStringLiteral("libmain.mdb");

// Lists a library kept on a server in the home's registry, so the login
// offers it (under the name its library details give); nothing when it is
// listed already. The address is kept without its password. False with the
// reason when the server or the library cannot be read.
bool ListServerLibrary(const QString &address, QString *listedName, QString *error = nullptr);
