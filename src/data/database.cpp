/*
 * Keeps the program's database connections and sends every data call to the engine open under a
 * connection name. DataSourceRegistry maps data source names, without regard to case, to file
 * paths or server addresses. open, create, openReadOnly and openServer put a SQLite or PostgreSQL
 * engine under a name in one shared map, replacing any engine already there, and close removes it.
 * The Db functions look up the engine by name and give the not-open error when there is none.
 * DbTransaction and DbReadOnlyScope hold an engine state for their own lifetime, and
 * OpenLibraryDatabase runs the whole opening of the shared library connection.
 */
#include "data/database.h"
#include "data/engine.h"
#include "data/pgengine.h"
#include "data/sqliteengine.h"

#include "data/backup.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "data/statements.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHash>
#include <QSettings>
#include <QUrl>
#include <QStringList>

#include <memory>
#include <vector>
#include <map>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Data sources

DataSourceRegistry &DataSourceRegistry::instance()
{
    // One registry for the whole program, made on first use.
    static DataSourceRegistry r;
    return r;
}

// Names are stored lower-cased, so lookups ignore case. A server address is stored as given. A
// file path must name an existing file and is stored absolute; otherwise the call returns false
// and the registry is left as it was. Registering a name again replaces the first entry.
bool DataSourceRegistry::registerDataSource(const QString &name, const QString &path)
{
    if (Db::isServerAddress(path)) {
        m_paths.insert(name.toLower(), path);
        return true;
    }
    if (!QFileInfo(path).isFile())
        return false;
    m_paths.insert(name.toLower(), QFileInfo(path).absoluteFilePath());
    return true;
}

QString DataSourceRegistry::path(const QString &name) const
{
    // Empty for a name never registered.
    return m_paths.value(name.toLower());
}

void DataSourceRegistry::clear()
{
    m_paths.clear();
}

bool RegisterDataSource(const QString &name, const QString &path)
{
    return DataSourceRegistry::instance().registerDataSource(name, path);
}

DataSourceCredentials dataSourceCredentials()
{
    // Starts from the defaults in the program's resource settings. quillmere.ini in the
    // application folder, when present, overrides user and password key by key, and a key it lacks
    // keeps its default.
    const QSettings defaults(QStringLiteral(":/config/datasource.ini"), QSettings::IniFormat);
    DataSourceCredentials c{defaults.value(QStringLiteral("datasource/user")).toString(),
                            defaults.value(QStringLiteral("datasource/password")).toString()};
    const QString local = globals().AppFolder + QStringLiteral("quillmere.ini");
    if (!globals().AppFolder.isEmpty() && QFileInfo::exists(local)) {
        const QSettings s(local, QSettings::IniFormat);
        c.user = s.value(QStringLiteral("datasource/user"), c.user).toString();
        c.password = s.value(QStringLiteral("datasource/password"), c.password).toString();
    }
    return c;
}

// ---------------------------------------------------------------------------
// SQL functions the statements expect from the Jet engine

// ---------------------------------------------------------------------------
// Connections: one engine each, by name.

namespace {

std::map<QString, std::unique_ptr<DbEngine>> &engines()
{
    // Each engine is owned here, so erasing or replacing an entry destroys that engine.
    static std::map<QString, std::unique_ptr<DbEngine>> open;
    return open;
}

bool openConnection(const QString &connectionName, const QString &filePath, bool creating, QString *error,
                    bool readOnly = false)
{
    // Any engine under the name is closed first, so a failed open leaves the name with no
    // connection at all, not the old one.
    Db::close(connectionName);
    std::unique_ptr<DbEngine> e = OpenSqliteEngine(filePath, creating, readOnly, error);
    if (!e)
        return false;
    engines()[connectionName] = std::move(e);
    return true;
}

// The error every Db call gives when no engine is open under the connection name.
const QString kNotOpen = QStringLiteral("The database is not open");

// Passwords given in a server address, by the address without them: kept
// for this run only, never written anywhere.
QHash<QString, QString> &sessionPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

// The [datasource] section of quillmere.ini when it names a server (engine=
// postgresql); empty otherwise.
QHash<QString, QString> serverSettings()
{
    const QString local = globals().AppFolder + QStringLiteral("quillmere.ini");
    if (globals().AppFolder.isEmpty() || !QFileInfo::exists(local))
        return {};
    const QSettings s(local, QSettings::IniFormat);
    if (s.value(QStringLiteral("datasource/engine")).toString().compare(QLatin1String("postgresql"),
                                                                        Qt::CaseInsensitive)
        != 0)
        return {};
    QHash<QString, QString> out;
    // Every key is present in the result, empty when the file lacks it.
    for (const char *key : {"host", "port", "dbname", "user", "password"})
        out.insert(QLatin1String(key), s.value(QStringLiteral("datasource/") + QLatin1String(key)).toString());
    return out;
}

// A server password set in quillmere.ini (never in the program, never
// logged); empty leaves it to libpq (PGPASSWORD, ~/.pgpass).
QString serverPassword()
{
    return serverSettings().value(QStringLiteral("password"));
}

} // namespace

bool DbEngine::firstColumn(const QString &sql, const QVariantList &binds, QStringList *out, QString *error)
{
    // out is cleared first, so on failure it is left empty. Every row's first column is added as
    // text.
    out->clear();
    QString err;
    const Recordset rs = query(sql, binds, &err);
    if (rs.failed()) {
        if (error)
            *error = err;
        return false;
    }
    for (int r = 0; r < rs.recordCount(); ++r)
        out->append(rs.valueAt(r, 0).toString());
    return true;
}

bool DbEngine::passwordHash(const QString &user, QString *hash, bool *found, QString *error)
{
    // The user name matches without regard to case. found is false with an empty hash when no user
    // matches. The call returns false only when the query itself fails, and then hash and found
    // are left untouched.
    const Recordset rs = query(QStringLiteral("select password from users where ucase(\"user\") = ucase(?)"), {user}, error);
    if (rs.failed())
        return false;
    *found = !rs.isEmpty();
    *hash = *found ? rs.valueAt(0, 0).toString() : QString();
    return true;
}

namespace Db {

DbEngine *engine(const QString &connectionName)
{
    // Null when nothing is open under the name; every Db call below starts from this lookup.
    const auto it = engines().find(connectionName);
    return it == engines().end() ? nullptr : it->second.get();
}

namespace {

// SQLite opens any file lazily; read the schema now so that a text file, an
// empty file or a database of another program is refused at the door. A
// file of an older version is brought up to this one; then every table and
// column of the schema must be there.
bool isOurDatabase(const QString &connectionName, const QString &filePath, QString *error)
{
    const QString file = QDir::toNativeSeparators(filePath);
    QStringList present;
    QString unread;
    if (!tableNames(connectionName, &present, &unread)) {
        if (error)
            *error = engine(connectionName)->whyNotOpened(unread);
        return false;
    }
    // These tables are checked before the upgrade runs, so a file without them is refused before
    // Schema::upgrade touches it.
    static const char *const required[] = {"company", "libdtl", "users", "userdtl", "libmember", "book"};
    QStringList missing;
    for (const char *t : required) {
        if (!present.contains(QLatin1String(t)))
            missing << QLatin1String(t);
    }
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 is not a Quillmere database: the tables %2 are missing.")
                         .arg(file, missing.join(QStringLiteral(", ")));
        return false;
    }
    QString why;
    if (!Schema::upgrade(connectionName, &why)) {
        if (error)
            *error = QStringLiteral("%1 cannot be opened: %2").arg(file, why);
        return false;
    }
    // Checked after the upgrade, so a file of an older version is not refused for parts that only
    // the upgrade adds.
    if (!Schema::missingParts(connectionName, &missing, &why)) {
        if (error)
            *error = QStringLiteral("%1 is not a Quillmere database: %2").arg(file, why);
        return false;
    }
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 is not a whole Quillmere library: it lacks %2.")
                         .arg(file, missing.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

} // namespace

bool isServerAddress(const QString &place)
{
    return place.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || place.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString serverAddressFromSettings()
{
    const QHash<QString, QString> s = serverSettings();
    if (s.isEmpty())
        return {};
    // The password is not put in the address: it is given to the server
    // apart (see serverPassword), or libpq finds it in PGPASSWORD or
    // ~/.pgpass.
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    QString host = s.value(QStringLiteral("host"));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    // A socket folder cannot be a URL's host: libpq takes it as a parameter.
    if (host.startsWith(QLatin1Char('/')))
        url.setQuery(QStringLiteral("host=") + QString::fromLatin1(QUrl::toPercentEncoding(host)));
    else
        url.setHost(host);
    const int port = s.value(QStringLiteral("port")).toInt();
    if (port > 0)
        url.setPort(port);
    url.setUserName(s.value(QStringLiteral("user")));
    url.setPath(QLatin1Char('/') + s.value(QStringLiteral("dbname")));
    return url.toString(QUrl::FullyEncoded);
}

bool open(const QString &connectionName, const QString &filePath, QString *error)
{
    // A server address is connected and then checked like a file, while a file must exist first.
    // Whenever a check fails the connection is closed, so the name ends up either open on a proven
    // library or not open at all.
    if (isServerAddress(filePath)) {
        if (!openServer(connectionName, filePath, error))
            return false;
        if (!isOurDatabase(connectionName, filePath, error)) {
            close(connectionName);
            return false;
        }
        return true;
    }
    if (!QFileInfo(filePath).isFile()) {
        close(connectionName);
        if (error)
            *error = QStringLiteral("The database file %1 does not exist.").arg(QDir::toNativeSeparators(filePath));
        return false;
    }
    if (!openConnection(connectionName, filePath, false, error))
        return false;
    if (!isOurDatabase(connectionName, filePath, error)) {
        close(connectionName);
        return false;
    }
    return true;
}

bool create(const QString &connectionName, const QString &filePath, QString *error)
{
    // A path that exists is refused, so no file is ever overwritten; the new connection is not
    // checked against the schema.
    if (QFileInfo::exists(filePath)) {
        if (error)
            *error = QStringLiteral("%1 already exists").arg(QDir::toNativeSeparators(filePath));
        return false;
    }
    return openConnection(connectionName, filePath, true, error);
}

bool openReadOnly(const QString &connectionName, const QString &filePath, QString *error)
{
    // A read-only connection with no schema check and no upgrade; a missing file is refused before
    // any engine is made.
    if (!QFileInfo(filePath).isFile()) {
        if (error)
            *error = QStringLiteral("The database file %1 does not exist.").arg(QDir::toNativeSeparators(filePath));
        return false;
    }
    return openConnection(connectionName, filePath, false, error, true);
}

QString withoutPassword(const QString &address, QString *password)
{
    // A file path comes back unchanged. A server address comes back without its secrets, and its
    // password goes into password.
    if (!isServerAddress(address))
        return address;
    return PgAddressWithoutSecrets(address, password);
}

QString keepServerPassword(const QString &address)
{
    QString password;
    const QString kept = withoutPassword(address, &password);
    // The password is remembered under the stripped address, so openServer given that address
    // finds it again for the rest of the run.
    if (!password.isEmpty())
        sessionPasswords().insert(kept, password);
    return kept;
}

bool openServer(const QString &connectionName, const QString &conninfo, QString *error)
{
    close(connectionName);
    // A password kept from an address this run is used before the one in quillmere.ini; with
    // neither, the empty password leaves the choice to libpq.
    const QString remembered = sessionPasswords().value(conninfo);
    std::unique_ptr<DbEngine> e = OpenPgEngine(conninfo, remembered.isEmpty() ? serverPassword() : remembered, error);
    if (!e)
        return false;
    engines()[connectionName] = std::move(e);
    return true;
}

void close(const QString &connectionName)
{
    // Erasing a name that is not open does nothing.
    engines().erase(connectionName);
}

QString filePath(const QString &connectionName)
{
    const DbEngine *e = engine(connectionName);
    return e ? e->filePath() : QString();
}

bool isOpen(const QString &connectionName)
{
    return engine(connectionName);
}

QString journalMode(const QString &connectionName)
{
    DbEngine *e = engine(connectionName);
    return e ? e->journalMode() : QString();
}

bool checkpoint(const QString &connectionName, QString *error)
{
    DbEngine *e = engine(connectionName);
    // With nothing open there is nothing to checkpoint, so the call reports success.
    return !e || e->checkpoint(error);
}

QVariant toStorage(const QVariant &value)
{
    // Dates are stored as ISO text, and a date-time keeps only its date. A Bool becomes 1 or 0,
    // and every other value is stored as it is.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(Qt::ISODate);
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

QVariant fromStorage(const QString &columnName, const QVariant &value)
{
    if (value.isNull())
        return QVariant();
    // A QDate comes back only for text in a date column whose first ten characters read as an ISO
    // date; anything after them is dropped, and other text stays text.
    if (value.typeId() == QMetaType::QString && Schema::isDateColumn(columnName)) {
        const QString s = value.toString();
        if (s.size() >= 10 && s.at(4) == QLatin1Char('-')) {
            const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
            if (d.isValid())
                return d;
        }
    }
    return value;
}

DbResult exec(const QString &sql, const QVariantList &binds, const QString &connectionName)
{
    // This call and the ones below forward to the engine under the name, or fail with kNotOpen
    // when there is none.
    if (DbEngine *e = engine(connectionName))
        return e->exec(sql, binds);
    DbResult r;
    r.ok = false;
    r.error = kNotOpen;
    return r;
}

Recordset query(const QString &sql, const QVariantList &binds, const QString &connectionName, QString *error)
{
    if (DbEngine *e = engine(connectionName))
        return e->query(sql, binds, error);
    if (error)
        *error = kNotOpen;
    return Recordset::failure(kNotOpen);
}

bool queryKeys(const QString &sql, const QVariantList &binds, QVector<qint64> *keys, const QString &connectionName,
               QString *error)
{
    // keys is cleared even when nothing is open.
    keys->clear();
    if (DbEngine *e = engine(connectionName))
        return e->queryKeys(sql, binds, keys, error);
    if (error)
        *error = kNotOpen;
    return false;
}

bool forEachRow(const QString &sql, const QVariantList &binds, const RowReader &reader, const QString &connectionName,
                QString *error)
{
    if (DbEngine *e = engine(connectionName))
        return e->forEachRow(sql, binds, reader, error);
    if (error)
        *error = kNotOpen;
    return false;
}

QVariant scalar(const QString &sql, const QVariantList &binds, const QString &connectionName, bool *ok,
               QString *error)
{
    // Gives the first column of the first row, or a null value when the query fails or returns no
    // rows; ok tells those two cases apart.
    QString err;
    const Recordset rs = query(sql, binds, connectionName, &err);
    if (ok)
        *ok = !rs.failed();
    if (error)
        *error = err;
    return rs.isEmpty() ? QVariant() : rs.valueAt(0, 0);
}

bool tableNames(const QString &connectionName, QStringList *names, QString *error)
{
    names->clear();
    if (DbEngine *e = engine(connectionName))
        return e->tableNames(names, error);
    if (error)
        *error = kNotOpen;
    return false;
}

bool columnNames(const QString &connectionName, const QString &table, QStringList *names, QString *error)
{
    names->clear();
    if (DbEngine *e = engine(connectionName))
        return e->columnNames(table, names, error);
    if (error)
        *error = kNotOpen;
    return false;
}

bool prepareLibrary(const QString &connectionName, QString *error)
{
    if (DbEngine *e = engine(connectionName))
        return e->prepareLibrary(error);
    if (error)
        *error = kNotOpen;
    return false;
}

namespace {
// Milliseconds a report may run; the default is one minute.
int s_reportTimeLimit = 60000;
} // namespace

void setReportTimeLimit(int milliseconds)
{
    s_reportTimeLimit = milliseconds;
}

int reportTimeLimit()
{
    return s_reportTimeLimit;
}

QString reportTooLongText()
{
    // The limit is shown in seconds, so a limit of 1500 ms reads as 1.5.
    return QStringLiteral("The report ran longer than %1 seconds and was stopped: one of its statements asks too much of"
                          " the library (a query without end, an enormous join). Change the report file.")
        .arg(s_reportTimeLimit / 1000.0);
}

bool passwordHash(const QString &user, QString *hash, bool *found, QString *error, const QString &connectionName)
{
    if (DbEngine *e = engine(connectionName))
        return e->passwordHash(user, hash, found, error);
    if (error)
        *error = kNotOpen;
    return false;
}

bool secureLibrary(const QString &connectionName, const QStringList &deskUsers, QString *error)
{
    if (DbEngine *e = engine(connectionName))
        return e->secureLibrary(deskUsers, error);
    if (error)
        *error = kNotOpen;
    return false;
}

bool continueIds(const QString &connectionName, const QString &table, const QString &column, QString *error)
{
    if (DbEngine *e = engine(connectionName))
        return e->continueIds(table, column, error);
    if (error)
        *error = kNotOpen;
    return false;
}

int schemaVersion(const QString &connectionName, bool *ok, QString *error)
{
    // Returns 0 with ok false when nothing is open.
    if (DbEngine *e = engine(connectionName))
        return e->schemaVersion(ok, error);
    if (ok)
        *ok = false;
    if (error)
        *error = kNotOpen;
    return 0;
}

bool setSchemaVersion(const QString &connectionName, int version, QString *error)
{
    if (DbEngine *e = engine(connectionName))
        return e->setSchemaVersion(version, error);
    if (error)
        *error = kNotOpen;
    return false;
}

} // namespace Db

// ---------------------------------------------------------------------------

DbReadOnlyScope::DbReadOnlyScope(const QStringList &readableTables, const QString &connectionName)
    : m_connection(connectionName)
{
    // Table names are lower-cased, and the engine gets a pointer to this scope's own list, which
    // stays valid until the destructor takes it back.
    for (const QString &t : readableTables)
        m_tables << t.toLower();
    if (DbEngine *e = Db::engine(m_connection))
        e->limitReads(&m_tables);
}

DbReadOnlyScope::~DbReadOnlyScope()
{
    // The limit is lifted only if an engine is still open under the name.
    if (DbEngine *e = Db::engine(m_connection))
        e->limitReads(nullptr);
}

DbTransaction::DbTransaction(const QString &connectionName, Kind kind) : m_connection(connectionName)
{
    if (!Db::isOpen(m_connection)) {
        m_error = QStringLiteral("The database is not open");
        return;
    }
    // The transaction begins at once. Writes asks for a write transaction and, once it has
    // started, holds data errors until commit, rollback or the destructor release them.
    const DbResult r = Db::engine(m_connection)->begin(kind == Writes);
    m_active = r.ok;
    m_error = r.error;
    if (m_active && kind == Writes) {
        m_holdsErrors = true;
        HoldDataErrors();
    }
}

bool DbTransaction::begun() const
{
    // Reports why the transaction did not start, so a caller only has to test begun.
    if (!m_active)
        ReportDataError(QStringLiteral("Error :") + m_error);
    return m_active;
}

DbTransaction::~DbTransaction()
{
    // A transaction neither committed nor rolled back is undone when the object goes out of scope.
    if (m_active)
        rollback();
    releaseErrors();
}

void DbTransaction::releaseErrors()
{
    // Held errors are released at most once per hold.
    if (m_holdsErrors) {
        m_holdsErrors = false;
        ReleaseDataErrors();
    }
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    // m_active is cleared only after a successful commit, so a failed commit still reaches the
    // rollback below.
    const DbResult r = Db::exec(QStringLiteral("commit"), {}, m_connection);
    if (r.ok) {
        m_active = false;
        releaseErrors();
        return true;
    }
    const QString why = r.error;
    // A refused COMMIT leaves the engine inside the transaction: undo it so
    // the connection is usable and nothing half-done stays behind. The
    // commit's own error is the one told.
    m_error = why;
    rollback();
    ReportDataError(QStringLiteral("Error :") + why);
    return false;
}

void DbTransaction::rollback()
{
    if (!m_active)
        return;
    // Cleared first, so the transaction counts as ended even when the engine ended it already or
    // the rollback fails, and a second call does nothing.
    m_active = false;
    // The engine may already have ended the transaction itself (a full
    // disk, an I/O error): then there is nothing left to undo.
    if (DbEngine *e = Db::engine(m_connection); e && e->inTransaction())
        Db::exec(QStringLiteral("rollback"), {}, m_connection);
    releaseErrors();
}

bool OpenLibraryDatabase(QString *error)
{
    // The steps run in this order: mend a half-done restore, check that the file exists, prove it
    // on a throwaway connection, register it as the library data source, then open the shared
    // connection and add missing indexes and sort keys. A server address skips the file steps.
    AppGlobals &g = globals();
    const bool server = Db::isServerAddress(g.DbFolder);
    // For a server, DbFolder holds the address itself; for a file, the folder and DbFileName
    // together give the path.
    const QString path = server ? g.DbFolder : withTrailingSeparator(g.DbFolder) + g.DbFileName;
    // A restore stopped by a crash or a kill is settled before anyone reads the file.
    if (!server)
        MendInterruptedRestore(path);
    if (!server && !QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("The database file %1 does not exist.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Prove the file first, so that a file that is not ours leaves the data
    // source and the shared connection where they were.
    const QString probe = QStringLiteral("library-probe");
    const bool usable = Db::open(probe, path, error);
    Db::close(probe);
    if (!usable || !RegisterDataSource(QStringLiteral("library"), path))
        return false;
    // The path is read back from the registry, where a file path was stored absolute.
    if (!Db::open(QLatin1String(Db::LibraryConnection), DataSourceRegistry::instance().path(QStringLiteral("library")),
                  error))
        return false;
    Schema::addMissingIndexes(QLatin1String(Db::LibraryConnection));
    Schema::keepSortKeys(QLatin1String(Db::LibraryConnection));
    return true;
}
