#include "data/sqliteengine.h"

#include "data/engine.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "data/statements.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#endif
#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cmath>
#include <map>
#include <memory>
#include <vector>

// The embedded engine: a library file read and written through libsqlite3,
// with the Jet-compatible SQL functions, kept prepared statements, the wait
// for another desk's lock and the file's durability settings.

namespace {

QString formatDate(const QDate &d, const QString &fmt)
{
    QString out;
    const QString f = fmt.toLower();
    int i = 0;
    auto run = [&](QChar c) {
        int j = i;
        while (j < f.size() && f.at(j) == c)
            ++j;
        return j - i;
    };
    while (i < f.size()) {
        const QChar c = f.at(i);
        const int n = (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) ? run(c) : 0;
        if (c == QLatin1Char('d') && n) {
            out += n >= 2 ? QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) : QString::number(d.day());
        } else if (c == QLatin1Char('m') && n) {
            out += n >= 2 ? QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) : QString::number(d.month());
        } else if (c == QLatin1Char('y') && n) {
            out += n >= 3 ? QString::number(d.year())
                          : QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
        } else {
            out += fmt.at(i);
            ++i;
            continue;
        }
        i += n;
    }
    return out;
}

QString argText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void sqlFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString value = argText(argv[0]);
    const QString fmt = argc > 1 ? argText(argv[1]) : QString();
    const QDate d = sqlite3_value_type(argv[0]) == SQLITE_TEXT ? DateValue(value) : QDate();
    resultText(ctx, d.isValid() && !fmt.isEmpty() ? formatDate(d, fmt) : value);
}

void sqlUcase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        resultText(ctx, argText(argv[0]).toUpper());
}

void sqlLcase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        resultText(ctx, argText(argv[0]).toLower());
}

void sqlIif(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, sqlite3_value_int64(argv[0]) != 0 ? argv[1] : argv[2]);
}

// val(x): the number formed by the leading digits of a text; 0 when none.
void sqlVal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    default: {
        const double d = NumericValue(argText(argv[0]));
        if (d == std::floor(d) && std::fabs(d) < 9.0e15)
            sqlite3_result_int64(ctx, qint64(d));
        else
            sqlite3_result_double(ctx, d);
    }
    }
}

// cint(x): a whole number, halves going to the even one; a text that is
// not a number is an error, as the Jet engine has it.
void sqlCint(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d = 0;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    case SQLITE_FLOAT:
        d = sqlite3_value_double(argv[0]);
        break;
    default: {
        bool ok = false;
        d = argText(argv[0]).trimmed().toDouble(&ok);
        if (!ok) {
            sqlite3_result_error(ctx, "Type mismatch in cint", -1);
            return;
        }
    }
    }
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) {
        sqlite3_result_error(ctx, "Overflow in cint", -1);
        return;
    }
    sqlite3_result_int64(ctx, qint64(std::nearbyint(d)));
}

// ---------------------------------------------------------------------------
// Waiting on another desk's lock: the engine retries for a few seconds and
// says so through the busy hook, so the operator sees a busy cursor.

int g_busyTimeoutMs = 5000;
bool g_busyShown = false;
DataBusyHook &busyHook()
{
    return Db::busyHookOfEngines();
}

int busyHandler(void *, int attempt)
{
    constexpr int kStepMs = 20;
    if (attempt == 0 && !g_busyShown) {
        g_busyShown = true;
        if (busyHook())
            busyHook()(true);
    }
    if (attempt * kStepMs >= g_busyTimeoutMs)
        return 0;
    sqlite3_sleep(kStepMs);
    return 1;
}

// Ends the busy sign once the statement that waited is done.
struct BusyEnd
{
    ~BusyEnd()
    {
        if (g_busyShown) {
            g_busyShown = false;
            if (busyHook())
                busyHook()(false);
        }
    }
};

// The engine's text for an error. A file deleted or moved away while open
// refuses writes as "readonly"; the operator is told what befell the file.
QString withFileFate(QString text, sqlite3 *handle)
{
    if (handle && sqlite3_extended_errcode(handle) == SQLITE_READONLY_DBMOVED)
        text += QStringLiteral(" (the database file was moved or deleted after it was opened)");
    return text;
}

QString engineErrorText(sqlite3 *handle)
{
    if (sqlite3_errcode(handle) == SQLITE_INTERRUPT)
        return Db::reportTooLongText();
    return withFileFate(QString::fromUtf8(sqlite3_errmsg(handle)), handle);
}

// Text functions that layers above hand in (a sort key for Hindi titles).
// A map keeps each function where the connections found it.
std::map<QString, Db::TextFunction> &textFunctions()
{
    static std::map<QString, Db::TextFunction> functions;
    return functions;
}

void sqlTextFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *fn = static_cast<const Db::TextFunction *>(sqlite3_user_data(ctx));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        resultText(ctx, (*fn)(argText(argv[0])));
}

// ---------------------------------------------------------------------------
// Statements run straight on the engine. The driver's own path builds a
// result object, a field record and a cache of every row for each statement,
// which costs a desk action several times what the engine takes; here a
// prepared statement is kept per connection and text, rows are read cell by
// cell into the record set, and the driver is used only for transactions.

struct Prepared
{
    sqlite3_stmt *stmt = nullptr;
    bool inUse = false;
    quint64 lastUsed = 0;
    // The result's column names and which hold dates, as last read; the
    // engine prepares a statement again when a table changes, and the
    // re-prepare count says when to read them again.
    QStringList names;
    QVector<bool> dates;
    int columnsAt = -1;
};

// One open connection as the statement routines know it.
struct LiveConnection
{
    sqlite3 *handle = nullptr;
    QString path;
    QHash<QString, Prepared *> statements;
    quint64 uses = 0;
};

constexpr int kKeptStatements = 64;

void finalizeAll(LiveConnection &c)
{
    for (Prepared *p : std::as_const(c.statements)) {
        sqlite3_finalize(p->stmt);
        delete p;
    }
    c.statements.clear();
}

// The statement for a text on a connection, prepared once and kept: reset
// and its values cleared when given back. A statement still running (the
// same text asked for while it steps) gets a fresh one of its own.
class StatementLease
{
public:
    StatementLease(LiveConnection &c, const QString &sql, QString *error)
    {
        if (Prepared *kept = c.statements.value(sql); kept && !kept->inUse) {
            m_prepared = kept;
            kept->inUse = true;
            kept->lastUsed = ++c.uses;
            return;
        }
        const QByteArray text = sql.toUtf8();
        const char *tail = nullptr;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(c.handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail)
            != SQLITE_OK) {
            *error = engineErrorText(c.handle);
            sqlite3_finalize(stmt);
            return;
        }
        if (!stmt) {
            *error = QStringLiteral("No statement to execute");
            return;
        }
        if (tail && !QByteArray(tail).trimmed().isEmpty()) {
            *error = QStringLiteral("Unable to execute multiple statements at a time");
            sqlite3_finalize(stmt);
            return;
        }
        m_prepared = new Prepared;
        m_prepared->stmt = stmt;
        m_prepared->inUse = true;
        m_prepared->lastUsed = ++c.uses;
        if (c.statements.contains(sql)) {
            m_owned = true; // the kept one is busy further up
            return;
        }
        if (c.statements.size() >= kKeptStatements) {
            // The least recently used one not running makes room.
            auto oldest = c.statements.end();
            for (auto it = c.statements.begin(); it != c.statements.end(); ++it) {
                if (!it.value()->inUse && (oldest == c.statements.end() || it.value()->lastUsed < oldest.value()->lastUsed))
                    oldest = it;
            }
            if (oldest != c.statements.end()) {
                sqlite3_finalize(oldest.value()->stmt);
                delete oldest.value();
                c.statements.erase(oldest);
            }
        }
        c.statements.insert(sql, m_prepared);
    }
    ~StatementLease()
    {
        if (!m_prepared)
            return;
        if (m_owned) {
            sqlite3_finalize(m_prepared->stmt);
            delete m_prepared;
            return;
        }
        sqlite3_reset(m_prepared->stmt);
        sqlite3_clear_bindings(m_prepared->stmt);
        m_prepared->inUse = false;
    }
    StatementLease(const StatementLease &) = delete;
    StatementLease &operator=(const StatementLease &) = delete;

    sqlite3_stmt *stmt() const { return m_prepared ? m_prepared->stmt : nullptr; }
    Prepared *prepared() const { return m_prepared; }

private:
    Prepared *m_prepared = nullptr;
    bool m_owned = false;
};

// A Null as the driver takes it: no value, or a null text, date or blob.
bool isNullValue(const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(v.constData())->isNull();
    default:
        return false;
    }
}

// Binds values already in their stored form, each as the driver would.
bool bindValues(sqlite3 *db, sqlite3_stmt *stmt, const QVariantList &binds, QString *error)
{
    if (sqlite3_bind_parameter_count(stmt) != binds.size()) {
        *error = QStringLiteral("Parameter count mismatch");
        return false;
    }
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds.at(i);
        int rc = SQLITE_OK;
        if (isNullValue(v)) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, i + 1, v.toInt());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            default: {
                const QString text = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODateWithMs)
                                                                        : v.toString();
                rc = sqlite3_bind_text16(stmt, i + 1, text.utf16(), int(text.size() * sizeof(QChar)),
                                         SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            *error = engineErrorText(db);
            return false;
        }
    }
    return true;
}

// "yyyy-mm-dd..." as a date, read from the engine's bytes; invalid when the
// text is no such date.
QDate isoDateOf(const unsigned char *s, int size)
{
    if (!s || size < 10 || s[4] != '-' || s[7] != '-')
        return {};
    auto digits = [s](int from, int count, int *out) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            n = n * 10 + (s[i] - '0');
        }
        *out = n;
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!digits(0, 4, &y) || !digits(5, 2, &m) || !digits(8, 2, &d))
        return {};
    return QDate(y, m, d);
}

// Texts of one column that repeat from row to row (cities, states, titles,
// names of a family) are made once and shared: a long read then costs far
// fewer blocks to make and free. Only plain ASCII texts are kept, and a
// column whose texts hardly repeat (ids, phone numbers) stops being looked at.
class RepeatedTexts
{
public:
    QString text(const unsigned char *bytes, int size)
    {
        const char *chars = reinterpret_cast<const char *>(bytes);
        if (!m_useful || size > kLongest)
            return QString::fromUtf8(chars, size);
        quint32 hash = 2166136261u;
        for (int i = 0; i < size; ++i) {
            if (bytes[i] >= 0x80)
                return QString::fromUtf8(chars, size);
            hash = (hash ^ bytes[i]) * 16777619u;
        }
        QString &slot = m_slots[hash % kSlots];
        ++m_asked;
        if (slot.size() == size && slot == QLatin1StringView(chars, size)) {
            ++m_found;
        } else {
            slot = QString::fromLatin1(chars, size);
            if (m_asked == kTrial && m_found * 4 < m_asked)
                m_useful = false;
        }
        return slot;
    }

private:
    static constexpr int kSlots = 512;
    static constexpr int kLongest = 64;
    static constexpr int kTrial = 256;
    QString m_slots[kSlots];
    int m_asked = 0;
    int m_found = 0;
    bool m_useful = true;
};

// One cell as the driver gives it, except that a date column's ISO text
// comes as a QDate and a Null as an invalid QVariant.
QVariant cellValue(sqlite3_stmt *stmt, int column, bool dateColumn, RepeatedTexts *texts = nullptr)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB: {
        const char *b = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(b, sqlite3_column_bytes(stmt, column)));
    }
    default: {
        const unsigned char *t = sqlite3_column_text(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        if (dateColumn) {
            const QDate d = isoDateOf(t, size);
            if (d.isValid())
                return QVariant(d);
        }
        if (texts)
            return QVariant(texts->text(t, size));
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(t), size));
    }
    }
}

bool registerFunctions(sqlite3 *h)
{
    if (!h)
        return false;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool ok = true;
    ok &= sqlite3_create_function_v2(h, "format", 2, flags, nullptr, sqlFormat, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(h, "format", 1, flags, nullptr, sqlFormat, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(h, "ucase", 1, flags, nullptr, sqlUcase, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(h, "lcase", 1, flags, nullptr, sqlLcase, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(h, "val", 1, flags, nullptr, sqlVal, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(h, "cint", 1, flags, nullptr, sqlCint, nullptr, nullptr, nullptr) == SQLITE_OK;
    // iif is built in from SQLite 3.32; older engines get ours.
    if (sqlite3_libversion_number() < 3032000)
        ok &= sqlite3_create_function_v2(h, "iif", 3, flags, nullptr, sqlIif, nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto &[name, function] : textFunctions()) {
        ok &= sqlite3_create_function_v2(h, name.toUtf8().constData(), 1, flags, &function, sqlTextFunction,
                                         nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    return ok;
}

constexpr int kCacheKiB = 64 * 1024;

// A file another program keeps locked is in use, not foreign: say so, and
// by what lock, rather than calling it no database of ours.
QString notOursOrInUse(const QString &filePath, const QString &engineText, sqlite3 *handle)
{
    const QString file = QDir::toNativeSeparators(filePath);
    const int code = handle ? (sqlite3_extended_errcode(handle) & 0xff) : SQLITE_OK;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        const QString holder = DescribeFileLock(filePath);
        return QStringLiteral("%1 is in use: %2.")
            .arg(file, holder.isEmpty() ? QStringLiteral("another program or desk keeps it locked") : holder);
    }
    return QStringLiteral("%1 is not a Quillmere database: %2").arg(file, engineText);
}

// The first column of a pragma's answer; the engine's result code.
int runPragma(sqlite3 *h, const char *sql, QString *answer = nullptr)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && answer)
            *answer = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        rc = sqlite3_extended_errcode(h);
    sqlite3_finalize(st);
    return rc;
}

Db::FileSystemProbe &fileSystemProbe()
{
    static Db::FileSystemProbe probe;
    return probe;
}

// Durability: a commit is on the disk before the desk is told it is done.
// On a local disk the write-ahead log with synchronous FULL does that with
// one sync per commit instead of the rollback journal's several; on a
// network file system the log's shared memory does not reach the other
// machines, so the file keeps the rollback journal.
bool applyDurability(sqlite3 *h, const QString &filePath, bool creating, QString *error)
{
    const QString file = QDir::toNativeSeparators(filePath);
    const QString remote = fileSystemProbe() ? fileSystemProbe()(filePath) : Db::networkFileSystemOf(filePath);
    QString mode;
    sqlite3_busy_handler(h, nullptr, nullptr); // the driver's own wait, too
    // An empty file given to be opened is left as it is (it is no library
    // and is refused); a new one gets its mode before its first table.
    const bool empty = !creating && QFileInfo(filePath).size() == 0;
    const int rc = empty ? SQLITE_OK
                         : runPragma(h, remote.isEmpty() ? "pragma journal_mode = wal" : "pragma journal_mode = delete",
                                     &mode);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_READONLY && (rc & 0xff) != SQLITE_BUSY) {
        // A text file or another program's file fails here, the first read.
        if (error)
            *error = notOursOrInUse(filePath, QString::fromUtf8(sqlite3_errmsg(h)), h);
        return false;
    }
    // A read-only file is opened as it is: a write is refused with the
    // engine's own words. A file another desk holds in the other mode stays
    // in that mode until every desk has closed it; so does one a desk is
    // writing just now (the engine waits for no lock at this point).
    if (rc != SQLITE_OK && (rc & 0xff) == SQLITE_BUSY) {
        sqlite3_busy_handler(h, busyHandler, nullptr);
        runPragma(h, "pragma journal_mode", &mode);
        if (mode.compare(QLatin1String(remote.isEmpty() ? "wal" : "delete"), Qt::CaseInsensitive) != 0)
            qWarning("%s: the journal mode stays %s while another desk has the file open", qPrintable(file),
                     qPrintable(mode));
    }
    if (!remote.isEmpty())
        qWarning("%s is on a network file system (%s): it keeps the rollback journal", qPrintable(file),
                 qPrintable(remote));
    // The mode is changed only when no desk stands in the way (no waiting
    // here); the first read after it may wait for a desk's write as usual.
    sqlite3_busy_handler(h, busyHandler, nullptr);
    if (runPragma(h, "pragma synchronous = full") != SQLITE_OK) {
        if (error)
            *error = notOursOrInUse(filePath, QString::fromUtf8(sqlite3_errmsg(h)), h);
        return false;
    }
    return true;
}

QVariantList storedValues(const QVariantList &binds)
{
    QVariantList out;
    out.reserve(binds.size());
    for (const QVariant &v : binds)
        out.append(Db::toStorage(v));
    return out;
}

// A write to a file deleted or moved away while open. The rollback journal
// refuses it itself; the write-ahead log would take it into a log no one
// will ever read again, and the desk would be told it was done.
bool refusedAsMoved(sqlite3 *h, sqlite3_stmt *stmt, QString *error)
{
    if (sqlite3_stmt_readonly(stmt))
        return false;
    int moved = 0;
    if (sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
        *error = QStringLiteral("attempt to write a readonly database (the database file was moved or deleted after it"
                                " was opened)");
        return true;
    }
    // The same for the write-ahead log: while the library is open in that
    // mode its log and shared-memory files stay beside it. A log deleted
    // meanwhile would take every later save into a file nobody reads again.
    const char *path = sqlite3_db_filename(h, "main");
    if (!path || !*path)
        return false;
    const QString file = QString::fromUtf8(path);
    if (!QFileInfo::exists(file + QStringLiteral("-shm")) || QFileInfo::exists(file + QStringLiteral("-wal")))
        return false;
    *error = QStringLiteral("the library's log file %1 was deleted while the library was open, so nothing more can be"
                            " saved; close the program and open the library again (saves since the log was deleted"
                            " are lost)")
                 .arg(QDir::toNativeSeparators(file + QStringLiteral("-wal")));
    return true;
}

// Names of a statement's columns as the driver gives them, and which of
// them hold dates.
void columnsOf(sqlite3_stmt *stmt, QStringList *names, QVector<bool> *dates)
{
    const int n = sqlite3_column_count(stmt);
    names->reserve(n);
    dates->resize(n);
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        name.remove(QLatin1Char('"'));
        (*dates)[i] = Schema::isDateColumn(name);
        names->append(std::move(name));
    }
}

// The functions a report's statements may call: SQLite's own for texts,
// numbers, dates and sums, and the library's. Any other (one that reads the
// engine's insides, makes huge values or loads code) is refused.
bool reportFunction(const char *name)
{
    static const QSet<QByteArray> allowed{
        "abs", "avg", "char", "coalesce", "concat", "concat_ws", "count", "date", "datetime", "glob", "group_concat",
        "hex", "ifnull", "iif", "instr", "julianday", "length", "like", "likely", "lower", "ltrim", "max", "min",
        "nullif", "printf", "quote", "replace", "round", "rtrim", "sign", "strftime", "substr", "substring", "sum",
        "time", "total", "trim", "typeof", "unicode", "unixepoch", "unlikely", "upper",
        // the library's own
        "format", "ucase", "lcase", "val", "cint", "hindikey"};
    return name && allowed.contains(QByteArray(name).toLower());
}

int readOnlyAuthorizer(void *data, int action, const char *table, const char *function, const char *, const char *)
{
    const auto *tables = static_cast<const QStringList *>(data);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return reportFunction(function) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_READ:
        return table && tables->contains(QString::fromUtf8(table).toLower()) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

int pastReportLimit(void *since)
{
    const auto *clock = static_cast<const QElapsedTimer *>(since);
    return clock->isValid() && clock->elapsed() > Db::reportTimeLimit() ? 1 : 0;
}

// A connection on one file.
class SqliteEngine final : public DbEngine
{
public:
    SqliteEngine(sqlite3 *handle, const QString &path) : m_live{handle, path, {}, {}} {}
    ~SqliteEngine() override
    {
        // The kept statements go first: the engine refuses to close a
        // connection that still has statements.
        finalizeAll(m_live);
        sqlite3_close_v2(m_live.handle);
    }

    sqlite3 *handle() const { return m_live.handle; }
    QString filePath() const override { return m_live.path; }
    DbResult exec(const QString &sql, const QVariantList &binds) override;
    Recordset query(const QString &sql, const QVariantList &binds, QString *error) override;
    bool queryKeys(const QString &sql, const QVariantList &binds, QVector<qint64> *keys, QString *error) override;
    bool forEachRow(const QString &sql, const QVariantList &binds, const Db::RowReader &reader,
                    QString *error) override;
    DbResult begin(bool writes) override
    {
        DbResult r = exec(writes ? QStringLiteral("begin immediate") : QStringLiteral("begin"), {});
        if (!r.ok || !writes)
            return r;
        // A library moved to a server takes no more work here: a desk that
        // opened it before the move learns where it went.
        const Recordset marked = query(QStringLiteral("select count(*) from sqlite_master where type = 'table'"
                                                      " and name = 'librarymoved'"),
                                       {}, nullptr);
        if (marked.failed() || marked.isEmpty() || marked.valueAt(0, 0).toLongLong() == 0)
            return r;
        const Recordset moved = query(QStringLiteral("select address from librarymoved"), {}, nullptr);
        if (!moved.failed() && !moved.isEmpty()) {
            exec(QStringLiteral("rollback"), {});
            r.ok = false;
            r.error = QStringLiteral("This library has moved to the server at %1; log in again to work on it there.")
                          .arg(moved.valueAt(0, 0).toString());
        }
        return r;
    }
    bool inTransaction() const override { return !sqlite3_get_autocommit(m_live.handle); }
    void limitReads(const QStringList *tables) override
    {
        if (tables)
            sqlite3_set_authorizer(m_live.handle, readOnlyAuthorizer, const_cast<QStringList *>(tables));
        else
            sqlite3_set_authorizer(m_live.handle, nullptr, nullptr);
        // A report's statement that runs past the time limit (a query
        // without end, an enormous join) is stopped from inside the engine,
        // between any two of its steps.
        if (tables) {
            m_limitedSince.start();
            sqlite3_progress_handler(m_live.handle, 10000, pastReportLimit, &m_limitedSince);
        } else {
            m_limitedSince.invalidate();
            sqlite3_progress_handler(m_live.handle, 0, nullptr, nullptr);
        }
    }
    bool checkpoint(QString *error) override
    {
        const BusyEnd busyEnd;
        // Passive: pages another desk is still reading stay in the log, and
        // the backup reads them from there.
        const int rc = sqlite3_wal_checkpoint_v2(m_live.handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        if (error)
            *error = engineErrorText(m_live.handle);
        return false;
    }
    QString journalMode() override
    {
        const Recordset rs = query(QStringLiteral("pragma journal_mode"), {}, nullptr);
        return rs.isEmpty() ? QString() : rs.valueAt(0, 0).toString().toLower();
    }
    int schemaVersion(bool *ok, QString *error) override
    {
        // The engine's own slot in the file header: copies carry it along.
        QString err;
        const Recordset rs = query(QStringLiteral("pragma user_version"), {}, &err);
        if (ok)
            *ok = !rs.failed();
        if (error)
            *error = err;
        return rs.isEmpty() ? 0 : rs.valueAt(0, 0).toInt();
    }
    bool setSchemaVersion(int version, QString *error) override
    {
        // A pragma takes no bound value; the number is ours, never typed text.
        const DbResult r = exec(QStringLiteral("pragma user_version = %1").arg(version), {});
        if (!r.ok && error)
            *error = r.error;
        return r.ok;
    }
    QString whyNotOpened(const QString &engineText) override
    {
        return notOursOrInUse(m_live.path, engineText, m_live.handle);
    }
    bool tableNames(QStringList *names, QString *error) override
    {
        return firstColumn(QStringLiteral("select lower(name) from sqlite_master where type = 'table'"), {}, names,
                           error);
    }
    bool columnNames(const QString &table, QStringList *names, QString *error) override
    {
        // A pragma names its table in the text: only known names get there.
        names->clear();
        QStringList tables;
        if (!tableNames(&tables, error))
            return false;
        if (!tables.contains(table.toLower()))
            return true;
        return firstColumn(QStringLiteral("select lower(name) from pragma_table_info(?)"), {table.toLower()}, names,
                           error);
    }
    bool prepareLibrary(QString *) override { return true; } // the functions come with every connection
    bool continueIds(const QString &, const QString &, QString *) override
    {
        return true; // a key column hands out the largest id + 1 by itself
    }

private:
    LiveConnection m_live;
    QElapsedTimer m_limitedSince; // running while a report's read limit is on
};

} // namespace

DbResult SqliteEngine::exec(const QString &sql, const QVariantList &binds)
{
    DbResult r;
    LiveConnection *live = &m_live;
    const BusyEnd busyEnd;
    const StatementLease lease(*live, sql, &r.error);
    sqlite3_stmt *stmt = lease.stmt();
    if (!stmt || !bindValues(live->handle, stmt, storedValues(binds), &r.error)
        || refusedAsMoved(live->handle, stmt, &r.error)) {
        r.ok = false;
        return r;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        r.ok = false;
        r.error = engineErrorText(live->handle);
        return r;
    }
    r.rowsAffected = sqlite3_changes64(live->handle);
    if (const qint64 id = sqlite3_last_insert_rowid(live->handle))
        r.lastInsertId = id;
    return r;
}

Recordset SqliteEngine::query(const QString &sql, const QVariantList &binds, QString *error)
{
    QString err;
    LiveConnection *live = &m_live;
    const BusyEnd busyEnd;
    const StatementLease lease(*live, sql, &err);
    sqlite3_stmt *stmt = lease.stmt();
    if (!stmt || !bindValues(live->handle, stmt, storedValues(binds), &err)
        || refusedAsMoved(live->handle, stmt, &err)) {
        if (error)
            *error = err;
        return Recordset::failure(err);
    }
    QList<Recordset::Row> rows;
    int rc = sqlite3_step(stmt);
    // Read after the first step: a statement prepared again for a changed
    // table may have other columns.
    Prepared *p = lease.prepared();
    if (const int at = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0); p->columnsAt != at) {
        p->names.clear();
        columnsOf(stmt, &p->names, &p->dates);
        p->columnsAt = at;
    }
    const QStringList &names = p->names;
    const QVector<bool> &dates = p->dates;
    const int n = int(names.size());
    std::vector<std::unique_ptr<RepeatedTexts>> texts(n);
    for (int row = 0; rc == SQLITE_ROW; rc = sqlite3_step(stmt), ++row) {
        // Only a long read is worth the shared texts.
        if (row == 64) {
            for (auto &t : texts)
                t = std::make_unique<RepeatedTexts>();
        }
        Recordset::Row values(n);
        QVariant *cell = values.data();
        for (int i = 0; i < n; ++i)
            cell[i] = cellValue(stmt, i, dates.at(i), texts[i].get());
        rows.append(std::move(values));
    }
    if (rc != SQLITE_DONE) {
        err = engineErrorText(live->handle);
        if (error)
            *error = err;
        return Recordset::failure(err);
    }
    if (error)
        error->clear();
    return Recordset(names, std::move(rows));
}

bool SqliteEngine::queryKeys(const QString &sql, const QVariantList &binds, QVector<qint64> *keys, QString *error)
{
    keys->clear();
    QString err;
    LiveConnection *live = &m_live;
    const BusyEnd busyEnd;
    const StatementLease lease(*live, sql, &err);
    sqlite3_stmt *stmt = lease.stmt();
    bool ok = stmt && bindValues(live->handle, stmt, storedValues(binds), &err);
    if (ok) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            keys->append(sqlite3_column_int64(stmt, 0));
        ok = rc == SQLITE_DONE;
        if (!ok) {
            err = engineErrorText(live->handle);
            keys->clear();
        }
    }
    if (error)
        *error = err;
    return ok;
}

bool SqliteEngine::forEachRow(const QString &sql, const QVariantList &binds, const Db::RowReader &reader,
                              QString *error)
{
    auto failWith = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    sqlite3 *h = m_live.handle;
    const BusyEnd busyEnd;
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, &tail) != SQLITE_OK)
        return failWith(engineErrorText(h));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(st, sqlite3_finalize);
    // Whatever follows a ';' would be dropped without a word: refuse it.
    if (!st || (tail && !QByteArray(tail).trimmed().isEmpty()))
        return failWith(st ? QStringLiteral("Unable to execute multiple statements at a time: %1")
                                 .arg(QString::fromUtf8(tail).trimmed())
                           : QStringLiteral("No statement to execute"));
    QString bindError;
    if (!bindValues(h, st, storedValues(binds), &bindError))
        return failWith(bindError);
    const int n = sqlite3_column_count(st);
    std::vector<Db::Value> values(size_t(qMax(n, 1)));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            Db::Value &v = values[size_t(i)];
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                v.type = Db::Value::Integer;
                v.integer = sqlite3_column_int64(st, i);
                break;
            case SQLITE_FLOAT:
                v.type = Db::Value::Real;
                v.real = sqlite3_column_double(st, i);
                break;
            case SQLITE_TEXT:
                v.type = Db::Value::Text;
                v.bytes = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                v.size = sqlite3_column_bytes(st, i);
                break;
            case SQLITE_BLOB:
                v.type = Db::Value::Blob;
                v.bytes = static_cast<const char *>(sqlite3_column_blob(st, i));
                v.size = sqlite3_column_bytes(st, i);
                break;
            default:
                v.type = Db::Value::Null;
                break;
            }
        }
        if (!reader(values.data(), n))
            return true;
    }
    if (rc != SQLITE_DONE)
        return failWith(engineErrorText(h));
    if (error)
        error->clear();
    return true;
}

std::unique_ptr<DbEngine> OpenSqliteEngine(const QString &filePath, bool creating, bool readOnly, QString *error)
{
    sqlite3 *h = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (creating ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(filePath).constData(), &h, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        if (error)
            *error = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("out of memory");
        sqlite3_close_v2(h);
        return nullptr;
    }
    sqlite3_extended_result_codes(h, 1);
    auto engine = std::make_unique<SqliteEngine>(h, filePath);
    bool ok = readOnly || applyDurability(h, filePath, creating, error);
    if (readOnly)
        sqlite3_busy_handler(h, busyHandler, nullptr);
    // A page cache worth the data: reports and lists read a large library
    // whole, and the engine's default (2 MB) re-reads its pages from the
    // file again and again. Memory is taken only as pages are read.
    if (ok && runPragma(h, QStringLiteral("pragma cache_size = -%1").arg(kCacheKiB).toUtf8().constData()) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(h));
        ok = false;
    }
    if (ok && !registerFunctions(h)) {
        if (error)
            *error = QStringLiteral("could not register the SQL functions");
        ok = false;
    }
    return ok ? std::move(engine) : nullptr;
}

sqlite3 *SqliteHandle(const QString &connectionName)
{
    const auto *engine = dynamic_cast<const SqliteEngine *>(Db::engine(connectionName));
    return engine ? engine->handle() : nullptr;
}

DataBusyHook &Db::busyHookOfEngines()
{
    static DataBusyHook h;
    return h;
}

void setDataBusyHook(DataBusyHook hook)
{
    busyHook() = std::move(hook);
}

namespace Db {

bool registerTextFunction(const QString &name, TextFunction function)
{
    textFunctions()[name] = std::move(function);
    return true;
}

TextFunction textFunction(const QString &name)
{
    const auto found = textFunctions().find(name);
    return found == textFunctions().end() ? TextFunction() : found->second;
}

void setBusyTimeout(int milliseconds)
{
    g_busyTimeoutMs = milliseconds;
}

int busyTimeout()
{
    return g_busyTimeoutMs;
}

QString networkFileSystemOf(const QString &filePath)
{
#if defined(Q_OS_LINUX)
    struct statfs fs {};
    const QString folder = QFileInfo(filePath).absolutePath();
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return {};
    // File systems whose files other machines share; FUSE carries sshfs
    // and most network drives.
    static const QList<QPair<qint64, const char *>> remote{
        {0x6969, "nfs"},         {0x517B, "smb"},         {qint64(0xFF534D42), "cifs"},
        {qint64(0xFE534D42), "smb2"}, {0x5346414F, "afs"}, {0x73757245, "coda"},
        {0x01021997, "9p"},      {0x00C36400, "ceph"},    {0x01161970, "gfs2"},
        {0x7461636F, "ocfs2"},   {0x0BD00BD0, "lustre"},  {0x65735546, "fuse"},
    };
    for (const auto &[type, name] : remote) {
        if (qint64(quint32(fs.f_type)) == type)
            return QLatin1String(name);
    }
#else
    Q_UNUSED(filePath)
#endif
    return {};
}

void setFileSystemProbe(FileSystemProbe probe)
{
    fileSystemProbe() = std::move(probe);
}

} // namespace Db

QString DescribeFileLock(const QString &filePath)
{
#if defined(Q_OS_UNIX)
    // The engine locks bytes at 1 GiB: one for a pending write, one for a
    // reserved write, and a range that readers share and a writer holds
    // whole while it writes.
    constexpr off_t kPending = 0x40000000;
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY);
    if (fd < 0)
        return {};
    auto holder = [fd](short type, off_t start, off_t length) -> pid_t {
        struct flock lock = {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = start;
        lock.l_len = length;
        if (::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
            return 0;
        return lock.l_pid;
    };
    QString text;
    if (const pid_t pid = holder(F_RDLCK, kPending + 2, 510))
        text = QStringLiteral("another program (process %1) holds an exclusive write lock on it").arg(pid);
    else if (const pid_t pid = holder(F_WRLCK, kPending, 1))
        text = QStringLiteral("another program (process %1) holds a pending write lock on it").arg(pid);
    else if (const pid_t pid = holder(F_WRLCK, kPending + 1, 1))
        text = QStringLiteral("another program (process %1) holds a reserved write lock on it").arg(pid);
    ::close(fd);
    return text;
#else
    Q_UNUSED(filePath);
    return {};
#endif
}
