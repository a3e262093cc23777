#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL cluster of the test's own, made in a temporary folder and
// listening only on a socket there; stopped when the object goes. Needs
// Debian's postgresql package; as root the server runs as postgres.
class PgCluster
{
public:
    PgCluster() = default;
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // False with *why when the server programs are missing or it did not start.
    bool start(QString *why);
    // Stops the server at once, dropping every connection, and starts it
    // again, as a server restarted under the desks.
    bool restart(QString *why);
    // Whether the server's programs are installed at all.
    static bool installed();
    // Why a test that starts a cluster of its own does not run here: in the
    // suite's server pass (it ran in the first), or without the server's
    // programs; empty when it runs.
    static QString skipReason();

    // A connection string for a database of the cluster (as superuser).
    QString conninfo(const QString &database = QStringLiteral("postgres")) const;
    // The same as a postgresql:// address, as a library's place is kept.
    QString address(const QString &database) const;
    // A new, empty database; false with *why.
    // `options` follow the name in the statement (a locale, a template).
    bool createDatabase(const QString &name, QString *why, const QString &options = QString());
    // A new database holding an empty library (its tables and status rows),
    // with the library's name in its details when one is given.
    bool createLibrary(const QString &name, QString *why, const QString &libraryName = QString());

private:
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_data;
    bool m_started = false;
};
