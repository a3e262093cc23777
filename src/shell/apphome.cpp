/*
 * Decides where the program keeps its data and what the command line asks it to do.
 * ParseCommandLine turns the arguments into a CommandLine, and ResolveHome parses them again to
 * pick the data home from --home, then QUILLMERE_HOME, then the per-user default. PrepareHome
 * creates that home, sets the shared AppFolder and makes a registry file when none exists.
 * ListServerLibrary finds the registry through that AppFolder, so it must run after PrepareHome.
 * LaunchSampleLibrary restarts the program through a launcher held in a function-local static that
 * tests can replace.
 */
#include "shell/apphome.h"

#include "data/database.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "data/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QStandardPaths>

QString DefaultHome()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .absoluteFilePath(QStringLiteral("quillmere"));
}

namespace {
// The launcher is a function-local static, built on first use; while it is an empty std::function,
// LaunchSampleLibrary starts a real process.
ProgramLauncher &launcher()
{
    static ProgramLauncher l;
    return l;
}
} // namespace

void setProgramLauncher(ProgramLauncher l)
{
    // Moving in an empty launcher sends LaunchSampleLibrary back to QProcess.
    launcher() = std::move(l);
}

bool LaunchSampleLibrary(const QString &home)
{
    const QString program = QCoreApplication::applicationFilePath();
    // The new process gets the same home and --demo, so it resolves the same data home and
    // prepares its demo folder there; home /data gives "--home /data --demo".
    const QStringList arguments{QStringLiteral("--home"), home, QStringLiteral("--demo")};
    if (launcher())
        return launcher()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

QString ProposedLibraryFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An unknown documents location, or one that is not an existing folder, falls back to the
    // user's home folder.
    if (docs.isEmpty() || !QFileInfo(docs).isDir())
        return QDir::homePath();
    return QDir(docs).absolutePath();
}

namespace {

// The default home as the help (and the manual page made from it) shows it:
// under ~ rather than the home of whoever ran it.
QString shownHome()
{
    const QString home = QDir::toNativeSeparators(DefaultHome());
    const QString mine = QDir::toNativeSeparators(QDir::homePath());
    // Both paths use native separators so the prefix test works on every platform, and the
    // separator is part of the prefix so /home/ann does not match /home/anna. With home /home/u
    // and a default of /home/u/.local/share/quillmere the help shows ~/.local/share/quillmere.
    return home.startsWith(mine + QDir::separator()) ? QStringLiteral("~") + home.mid(mine.size()) : home;
}

} // namespace

// The order of the checks is the precedence: parse errors, stray arguments, help, version, the
// --import/--into pairing, --server-setup, a lone --desk-user, --import, then the options of a
// normal run. So --help wins over everything except a parse error, and --server-setup ignores
// --home, --demo and --server.
CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quillmere runs a lending library."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Keeps the data (libmain.mdb, reports, pictures) in DIR "
                                                 "instead of %1.").arg(shownHome()),
                                  QStringLiteral("DIR"));
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Opens a sample library (made on first use in the data home's "
                                                 "\"demo\" folder) to try the program on."));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("Lists the library kept in the PostgreSQL database URL "
                                                   "(postgresql://user@host/database) for the login."),
                                    QStringLiteral("URL"));
    const QCommandLineOption importFrom(QStringLiteral("import"),
                                        QStringLiteral("Imports the library kept in the Access file FILE.mdb into a "
                                                       "new library file (with --into), prints what was refused and "
                                                       "ends."),
                                        QStringLiteral("FILE.mdb"));
    const QCommandLineOption importInto(QStringLiteral("into"),
                                        QStringLiteral("The new library file an --import writes; it must not exist."),
                                        QStringLiteral("NEW-FILE"));
    const QCommandLineOption serverSetup(
        QStringLiteral("server-setup"),
        QStringLiteral("Gives the library kept in the PostgreSQL database URL roles of its own: desks that cannot read "
                       "password hashes, reports that read the report tables only. Run as the library's owner, a "
                       "server user allowed to create roles; then ends."),
        QStringLiteral("URL"));
    const QCommandLineOption deskUser(QStringLiteral("desk-user"),
                                      QStringLiteral("With --server-setup: a server user who works at the desks (may "
                                                     "be given more than once)."),
                                      QStringLiteral("NAME"));
    parser.addOption(home);
    parser.addOption(demo);
    parser.addOption(serverSetup);
    parser.addOption(deskUser);
    parser.addOption(server);
    parser.addOption(importFrom);
    parser.addOption(importInto);

    CommandLine out;
    if (!parser.parse(arguments)) {
        out.action = CommandLine::Error;
        out.message = parser.errorText() + QStringLiteral("\nTry --help.");
        return out;
    }
    if (!parser.positionalArguments().isEmpty()) {
        out.action = CommandLine::Error;
        // A server address typed without --server may hold a password.
        out.message = QStringLiteral("Unexpected argument: %1\nTry --help.")
                          .arg(Db::withoutPassword(parser.positionalArguments().first()));
        return out;
    }
    if (parser.isSet(help)) {
        out.action = CommandLine::ShowHelp;
        // The placeholder Qt uses for the program name is replaced so the help names the program
        // as quillmere.
        out.message = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("quillmere"));
        return out;
    }
    if (parser.isSet(version)) {
        out.action = CommandLine::ShowVersion;
        out.message = QStringLiteral("Quillmere %1").arg(QCoreApplication::applicationVersion());
        return out;
    }
    // The two flags differ when exactly one of them was given.
    if (parser.isSet(importFrom) != parser.isSet(importInto)) {
        out.action = CommandLine::Error;
        out.message = QStringLiteral("--import and --into go together.\nTry --help.");
        return out;
    }
    if (parser.isSet(serverSetup)) {
        out.action = CommandLine::ServerSetup;
        out.serverSetup = parser.value(serverSetup).trimmed();
        // The desk users are taken even when the address is refused below; an Error outcome does
        // not use them.
        out.deskUsers = parser.values(deskUser);
        if (!Db::isServerAddress(out.serverSetup)) {
            out.action = CommandLine::Error;
            out.message = QStringLiteral("--server-setup takes a postgresql://user@host/database address.\nTry --help.");
        }
        return out;
    }
    if (parser.isSet(deskUser)) {
        out.action = CommandLine::Error;
        out.message = QStringLiteral("--desk-user goes with --server-setup.\nTry --help.");
        return out;
    }
    if (parser.isSet(importFrom)) {
        out.action = CommandLine::Import;
        // A relative path is made absolute against the current working directory, so a relative
        // FILE.mdb is read from the folder the command was run in.
        out.importFrom = QDir(parser.value(importFrom)).absolutePath();
        out.importInto = QDir(parser.value(importInto)).absolutePath();
        return out;
    }
    if (parser.isSet(home))
        out.home = QDir(parser.value(home)).absolutePath();
    out.demo = parser.isSet(demo);
    // The home and demo fields are already filled when a bad --server address turns the outcome
    // into an Error.
    if (parser.isSet(server)) {
        out.server = parser.value(server).trimmed();
        if (!Db::isServerAddress(out.server)) {
            out.action = CommandLine::Error;
            out.message = QStringLiteral("--server takes a postgresql://user@host/database address.\nTry --help.");
        }
    }
    return out;
}

QString ResolveHome(const QStringList &arguments)
{
    // Only the home field is used. Any outcome that returns early (parse errors, help, version,
    // import, server setup) leaves it empty, so the variable or the default decides.
    const CommandLine line = ParseCommandLine(arguments);
    if (!line.home.isEmpty())
        return line.home;
    const QString env = qEnvironmentVariable("QUILLMERE_HOME");
    // An unset or empty variable is skipped; a relative value is made absolute against the working
    // directory.
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return DefaultHome();
}

QString DemoHome(const QString &home)
{
    return QDir(home).absoluteFilePath(QStringLiteral("demo"));
}

bool PrepareHome(const QString &home, QString *error)
{
    QDir dir(home);
    // mkpath creates missing parent folders and also succeeds when the folder already exists, so
    // running again on an existing home does no harm.
    if (!dir.mkpath(QStringLiteral(".")) || !dir.mkpath(QStringLiteral("pictures"))) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(home));
        return false;
    }
    // The trailing separator lets callers append a file name directly, as ListServerLibrary does
    // with the registry file name.
    globals().AppFolder = withTrailingSeparator(dir.absolutePath());
    const QString registry = dir.absoluteFilePath(kRegistryFileName);
    // An existing registry is left untouched; only a missing one is created, and the result of
    // creating it is the result of this call.
    if (!QFileInfo::exists(registry))
        return Schema::createTemplate(registry, error);
    return true;
}

bool ListServerLibrary(const QString &address, QString *listedName, QString *error)
{
    // The registry stores and compares the address in the form keepServerPassword returns, so a
    // later run finds the same row instead of adding another.
    const QString kept = Db::keepServerPassword(address);
    const QString probe = QStringLiteral("server-probe");
    if (!Db::open(probe, kept, error))
        return false;
    bool ok = false;
    QString name = Db::scalar(QStringLiteral("select libname from libdtl"), {}, probe, &ok, error).toString().trimmed();
    // The probe connection is closed before ok is checked, so a failed query does not leave it
    // open.
    Db::close(probe);
    if (!ok)
        return false;
    if (name.isEmpty())
        name = QStringLiteral("Server Library");
    const QString registry = QStringLiteral("server-registry");
    if (!Db::open(registry, globals().AppFolder + kRegistryFileName, error))
        return false;
    const Recordset rows = Db::query(QStringLiteral("select companyname, databasepath from company"), {}, registry, error);
    // When the registry query fails, done stays false: the loop and the insert are skipped, and
    // the call returns false.
    bool done = !rows.failed();
    QStringList names;
    for (int r = 0; done && r < rows.recordCount(); ++r) {
        // An exact match on the stored address means the library is already listed; its existing
        // name is returned and nothing is inserted.
        if (rows.valueAt(r, 1).toString() == kept) {
            *listedName = rows.valueAt(r, 0).toString();
            Db::close(registry);
            return true;
        }
        // Names are collected in lower case so the clash test below ignores case.
        names << rows.valueAt(r, 0).toString().toLower();
    }
    // A file library of the same name keeps its name; this one says where it is.
    QString listed = name;
    // With name Town and listed names "town" and "town (server)", n=1 tries "Town (server)", which
    // is taken, and n=2 gives "Town (server 2)".
    for (int n = 1; names.contains(listed.toLower()); ++n)
        listed = n == 1 ? QStringLiteral("%1 (server)").arg(name) : QStringLiteral("%1 (server %2)").arg(name).arg(n);
    if (done) {
        const DbResult r = Db::exec(QStringLiteral("insert into company (companyname, databasepath, show) values (?, ?, ?)"),
                                    {listed, kept, true}, registry);
        done = r.ok;
        if (!r.ok && error)
            *error = r.error;
    }
    Db::close(registry);
    // *listedName is written only when the row was found or inserted.
    if (done)
        *listedName = listed;
    return done;
}
