/*
 * Runs a throwaway PostgreSQL server for a test. start picks the newest installed server programs,
 * makes a cluster with initdb in the object's temporary folder and starts it with pg_ctl,
 * listening only on a Unix socket in that same folder. conninfo and address point at that socket;
 * createDatabase and createLibrary connect through them as the postgres superuser over short-lived
 * connections of their own. restart and the destructor reuse the program and data paths that start
 * saved, and the destructor stops the server only once start has got it running.
 */
#include "support/pgcluster.h"

#include "data/database.h"
#include "data/schema.h"
#include "support/testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <unistd.h>

namespace {

// Runs a server program, as the postgres user when this is root (the
// server refuses to run as root).
bool runServerProgram(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // As root the program runs through runuser as postgres, so the cluster's files and the server
    // process belong to that user.
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program}
                    + arguments);
    else
        p.start(program, arguments);
    // Waits up to a minute; a program still running then counts as a failure, and whatever it
    // printed so far becomes the output.
    const bool ended = p.waitForFinished(60000);
    *output = QString::fromLocal8Bit(p.readAll());
    // Success needs the program to end in time, without a crash and with exit code 0. The output
    // is filled in every case, so a caller's *why carries the program's own messages.
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The version folders are sorted by name and walked from the last, so with folders 15 and 16 the
// 16 one is tried first; a folder without initdb, holding only client programs, is passed over.
QString serverBin()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    // Empty when no folder has initdb, which installed() and start both read as not installed.
    return {};
}

} // namespace

bool PgCluster::installed()
{
    return !serverBin().isEmpty();
}

QString PgCluster::skipReason()
{
    // Checked before the programs, so in the server pass this is the reason even where the
    // programs are missing.
    if (TestHome::onServer())
        return QStringLiteral("starts a server of its own in the first run");
    if (!installed())
        return QStringLiteral("PostgreSQL's server programs are not installed (Debian package postgresql)");
    return {};
}

bool PgCluster::start(QString *why)
{
    m_bin = serverBin();
    if (m_bin.isEmpty()) {
        *why = QStringLiteral("PostgreSQL's server programs are not installed (Debian package postgresql)");
        return false;
    }
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // The server's own user must reach its folder and socket.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther
                                            | QFileDevice::ExeOther);
    m_data = m_dir.filePath(QStringLiteral("data"));
    // initdb with trust authentication, so connections need no password, a superuser named
    // postgres, no syncing to disk, and UTF8 in the C locale.
    if (!runServerProgram(m_bin + QStringLiteral("/initdb"),
                          {QStringLiteral("-D"), m_data, QStringLiteral("-A"), QStringLiteral("trust"),
                           QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--no-sync"),
                           QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")},
                          why))
        return false;
    // -w waits until the server accepts connections. -k puts the socket in the temporary folder
    // and an empty listen_addresses turns TCP off, so no port can clash with another server.
    if (!runServerProgram(m_bin + QStringLiteral("/pg_ctl"),
                          {QStringLiteral("-D"), m_data, QStringLiteral("-w"), QStringLiteral("-l"),
                           m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                           QStringLiteral("-k %1 -c listen_addresses= -c fsync=off").arg(m_dir.path()),
                           QStringLiteral("start")},
                          why))
        return false;
    // Set only once the server is up, so after a failed start the destructor runs nothing.
    m_started = true;
    return true;
}

bool PgCluster::restart(QString *why)
{
    // Passes the same -o options as start, so after the restart the socket is again in the
    // temporary folder.
    return runServerProgram(m_bin + QStringLiteral("/pg_ctl"),
                            {QStringLiteral("-D"), m_data, QStringLiteral("-w"), QStringLiteral("-m"),
                             QStringLiteral("immediate"), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
                             QStringLiteral("-o"), QStringLiteral("-k %1 -c listen_addresses= -c fsync=off").arg(m_dir.path()),
                             QStringLiteral("restart")},
                            why);
}

PgCluster::~PgCluster()
{
    if (!m_started)
        return;
    QString out;
    // Any failure here is ignored, since nothing can be reported from a destructor.
    runServerProgram(m_bin + QStringLiteral("/pg_ctl"),
                     {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"),
                      QStringLiteral("stop")},
                     &out);
}

QString PgCluster::conninfo(const QString &database) const
{
    // A host that is a folder path is read by libpq as the folder of a Unix socket.
    return QStringLiteral("host=%1 dbname=%2 user=postgres").arg(m_dir.path(), database);
}

QString PgCluster::address(const QString &database) const
{
    // A socket folder goes in the host parameter of the address.
    return QStringLiteral("postgresql://postgres@/%1?host=%2")
        .arg(database, QString::fromLatin1(QUrl::toPercentEncoding(m_dir.path())));
}

bool PgCluster::createDatabase(const QString &name, QString *why, const QString &options)
{
    // A connection of its own to the postgres maintenance database; it is closed before the result
    // is looked at.
    const QString admin = QStringLiteral("pgcluster-admin");
    if (!Db::openServer(admin, conninfo(), why))
        return false;
    // The name is the test's own, never typed text.
    const DbResult r = Db::exec(QStringLiteral("create database \"%1\" %2").arg(name, options), {}, admin);
    Db::close(admin);
    if (!r.ok)
        *why = r.error;
    return r.ok;
}

bool PgCluster::createLibrary(const QString &name, QString *why, const QString &libraryName)
{
    // The database is made without options, then the schema is built over a separate connection to
    // it.
    if (!createDatabase(name, why))
        return false;
    const QString build = QStringLiteral("pgcluster-build");
    if (!Db::openServer(build, conninfo(name), why))
        return false;
    bool built = Schema::build(build, why);
    // The name row goes into libdtl only when the schema was built and a name was given.
    if (built && !libraryName.isEmpty()) {
        const DbResult r = Db::exec(QStringLiteral("insert into libdtl (libname) values (?)"), {libraryName}, build);
        built = r.ok;
        if (!r.ok)
            *why = r.error;
    }
    // Closed whether the build succeeded or not.
    Db::close(build);
    return built;
}
