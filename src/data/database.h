#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>

class Recordset;

// Where each named data source points. Mirrors a system data source:
// "library" is re-pointed at every switch of database.
class DataSourceRegistry
{
public:
    static DataSourceRegistry &instance();

    // False when no file exists at the path; the old entry then stays.
    bool registerDataSource(const QString &name, const QString &path);
    QString path(const QString &name) const;
    void clear();

private:
    QHash<QString, QString> m_paths;
};

bool RegisterDataSource(const QString &name, const QString &path);

// Credentials handed to the connection layer. SQLite ignores them, but they
// are settings rather than text in code.
struct DataSourceCredentials
{
    QString user;
    QString password;
};
DataSourceCredentials dataSourceCredentials();

// Outcome of one statement on the engine.
struct DbResult
{
    bool ok = true;
    QString error;
    qint64 rowsAffected = 0;
    QVariant lastInsertId;
};

namespace Db {

inline constexpr const char *LibraryConnection = "library";

// Opens (or reopens) the named connection on an existing database file of
// ours and registers the Jet-compatible SQL functions on it. A missing file,
// one that is no database, or a database without our tables is refused with
// the reason in *error. A server address (see isServerAddress) opens the
// library on its server.
bool open(const QString &connectionName, const QString &filePath, QString *error = nullptr);
// Whether a library's place is a PostgreSQL server ("postgresql://..."),
// not a file.
bool isServerAddress(const QString &place);
// The library's server from quillmere.ini: [datasource] engine=postgresql
// with host, port, dbname and user; empty for the embedded file.
QString serverAddressFromSettings();
// A server address as it may be kept (in the registry): without the password
// it carries, which goes to *password.
QString withoutPassword(const QString &address, QString *password = nullptr);
// The same, with the password kept in memory for connections to the address
// in this run only.
QString keepServerPassword(const QString &address);
// Opens a connection on a new, empty database file (it must not exist yet).
bool create(const QString &connectionName, const QString &filePath, QString *error = nullptr);

// How long a statement waits for another desk's lock before it fails.
void setBusyTimeout(int milliseconds);
int busyTimeout();
// How long one statement of a report may run before it is stopped (a minute
// unless set), and what the report is told then.
void setReportTimeLimit(int milliseconds);
int reportTimeLimit();
QString reportTooLongText();
void close(const QString &connectionName);
bool isOpen(const QString &connectionName = QLatin1String(LibraryConnection));
// The file the connection is open on (empty when it is not open).
QString filePath(const QString &connectionName = QLatin1String(LibraryConnection));
// A connection on a PostgreSQL database, for a library several desks share:
// `conninfo` is a libpq connection string or a postgresql:// URI. The same
// routines then run the same statements there.
bool openServer(const QString &connectionName, const QString &conninfo, QString *error = nullptr);
// A connection on an existing file that refuses every write, with the SQL
// functions and none of the checks or settings of open(): for reading a
// file as it is.
bool openReadOnly(const QString &connectionName, const QString &filePath, QString *error = nullptr);

// The kind of network file system the file lies on ("nfs", "cifs"...), or
// an empty text for a local disk. Such a file keeps the rollback journal:
// the write-ahead log needs memory shared on one machine.
QString networkFileSystemOf(const QString &filePath);
// Tests stand in for a network file system through this; an empty probe
// puts networkFileSystemOf back.
using FileSystemProbe = std::function<QString(const QString &filePath)>;
void setFileSystemProbe(FileSystemProbe probe);
// "wal" or "delete" as the engine reports it for the connection.
QString journalMode(const QString &connectionName = QLatin1String(LibraryConnection));
// Writes the pages committed to the write-ahead log into the file itself,
// as far as no desk still reads them; before a backup and at exit.
bool checkpoint(const QString &connectionName = QLatin1String(LibraryConnection), QString *error = nullptr);

// Runs a statement whose '?' are plain positional parameters.
DbResult exec(const QString &sql, const QVariantList &binds = {},
              const QString &connectionName = QLatin1String(LibraryConnection));

// Reads a whole result into a detached record set. Errors leave the set empty
// and are reported through *error.
Recordset query(const QString &sql, const QVariantList &binds = {},
                const QString &connectionName = QLatin1String(LibraryConnection),
                QString *error = nullptr);

// The first column of every row as whole numbers (Null as 0), for a long
// list of keys read without a record per row. False with *error when the
// engine refuses.
bool queryKeys(const QString &sql, const QVariantList &binds, QVector<qint64> *keys,
               const QString &connectionName = QLatin1String(LibraryConnection), QString *error = nullptr);

// One value of a row as the engine holds it: no copy is made, texts stay
// the engine's UTF-8 bytes. Valid only during the reader's call.
struct Value
{
    enum Type : quint8 { Null, Integer, Real, Text, Blob };
    Type type = Null;
    qint64 integer = 0;
    double real = 0;
    const char *bytes = nullptr; // Text and Blob
    int size = 0;
    QString text() const { return QString::fromUtf8(bytes, size); }
};

// Reads a result row by row without keeping it: each row's values go to
// the reader as the engine steps to them. For results of a million rows,
// where building variants and strings for every cell costs more than the
// read itself. The reader returns false to stop early, which is no error.
// False with *error when the engine fails, part-way through too.
using RowReader = std::function<bool(const Value *values, int count)>;
bool forEachRow(const QString &sql, const QVariantList &binds, const RowReader &reader,
                const QString &connectionName = QLatin1String(LibraryConnection), QString *error = nullptr);

// First column of the first row, or an invalid QVariant. A Null and a failed
// read look alike: *ok tells them apart and *error says why it failed.
QVariant scalar(const QString &sql, const QVariantList &binds = {},
                const QString &connectionName = QLatin1String(LibraryConnection),
                bool *ok = nullptr, QString *error = nullptr);

// The tables of an open database and the columns of one, in lower case.
bool tableNames(const QString &connectionName, QStringList *names, QString *error = nullptr);
bool columnNames(const QString &connectionName, const QString &table, QStringList *names, QString *error = nullptr);
// Readies an empty database for a library's tables, inside the caller's
// transaction (on a server: its text type and the SQL functions).
bool prepareLibrary(const QString &connectionName, QString *error = nullptr);
// A user's stored password hash (compared without regard to case); *found
// false when there is no such user. On a secured server it is read through
// the library's own function, never by a report.
bool passwordHash(const QString &user, QString *hash, bool *found, QString *error = nullptr,
                  const QString &connectionName = QLatin1String(LibraryConnection));
// A library on a server secured by the server's own privileges: see
// DbEngine::secureLibrary. Run by the library's owner.
bool secureLibrary(const QString &connectionName, const QStringList &deskUsers, QString *error = nullptr);
// After rows were written with their ids given, new rows get ids after the
// largest one.
bool continueIds(const QString &connectionName, const QString &table, const QString &column,
                 QString *error = nullptr);
// The version of this program's schema that the database file carries
// (0 for files made before files carried one). False in *ok with *error
// when it cannot be read.
int schemaVersion(const QString &connectionName, bool *ok = nullptr, QString *error = nullptr);
bool setSchemaVersion(const QString &connectionName, int version, QString *error = nullptr);

// A one-argument text function for statements (Null gives Null), registered
// on every connection opened afterwards; layers above the data layer hand
// theirs in at start-up, e.g. hindikey(name) to order Hindi titles.
using TextFunction = std::function<QString(const QString &)>;
bool registerTextFunction(const QString &name, TextFunction function);
// The function registered under name; empty when none was.
TextFunction textFunction(const QString &name);

// Converts a value read from SQLite into what callers expect: ISO date text
// in a date column becomes a QDate.
QVariant fromStorage(const QString &columnName, const QVariant &value);
// Converts a value before binding: dates travel as ISO text.
QVariant toStorage(const QVariant &value);

} // namespace Db

// Told true when a statement starts waiting on another desk's lock and false
// when it is done; the widgets layer shows a busy cursor meanwhile.
using DataBusyHook = std::function<void(bool busy)>;
void setDataBusyHook(DataBusyHook hook);

// Groups several statements into one unit: rolled back unless commit() is
// called before the guard goes out of scope. A commit the engine refuses is
// rolled back and shown ("Error :" + description); commit() then returns
// false and the connection is usable again.
//
// A transaction that writes takes the write lock when it begins, before it
// reads anything: another desk's lock is then waited out (the busy timeout)
// instead of the first write inside being refused at once, and no desk
// decides on rows that another is about to change. Each engine says so in
// its own way. Keep such a transaction short: no question or message box
// while it is open.
class DbTransaction
{
public:
    enum Kind { Writes, ReadsOnly };

    explicit DbTransaction(const QString &connectionName = QLatin1String(Db::LibraryConnection), Kind kind = Writes);
    explicit DbTransaction(Kind kind) : DbTransaction(QLatin1String(Db::LibraryConnection), kind) {}
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    bool isActive() const { return m_active; }
    // True when the transaction began; otherwise false, the engine's reason
    // told as "Error :" + description (another desk kept its lock too long).
    bool begun() const;
    // Why the transaction could not begin or commit, in the engine's words.
    QString error() const { return m_error; }
    bool commit();
    void rollback();

private:
    void releaseErrors();

    QString m_connection;
    QString m_error;
    bool m_active = false;
    bool m_holdsErrors = false;
};

// While it lives, statements prepared on the connection may read the named
// tables and nothing else: no other table, no writes, no attach, no pragma.
// The engine refuses the rest when the statement is prepared ("not
// authorized", "access to users.password is prohibited"). For statements
// that come from files the program did not write (report files).
class DbReadOnlyScope
{
public:
    DbReadOnlyScope(const QStringList &readableTables,
                    const QString &connectionName = QLatin1String(Db::LibraryConnection));
    ~DbReadOnlyScope();
    DbReadOnlyScope(const DbReadOnlyScope &) = delete;
    DbReadOnlyScope &operator=(const DbReadOnlyScope &) = delete;

private:
    QString m_connection;
    QStringList m_tables; // lower case
};

// What holds a lock on the database file, in words ("another program
// (process 4242) holds an exclusive write lock on it"); empty when no other
// program holds one.
QString DescribeFileLock(const QString &filePath);

// Points "library" at DbFolder + DbFileName and replaces the shared
// connection by one on that file. Returns false when it could not be opened.
bool OpenLibraryDatabase(QString *error = nullptr);
