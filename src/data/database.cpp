#include "data/database.h"

#include "data/globals.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "data/statements.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Data sources

DataSourceRegistry &DataSourceRegistry::instance()
{
    static DataSourceRegistry r;
    return r;
}

bool DataSourceRegistry::registerDataSource(const QString &name, const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    m_paths.insert(name.toLower(), QFileInfo(path).absoluteFilePath());
    return true;
}

QString DataSourceRegistry::path(const QString &name) const
{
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

namespace {

QDate parseDate(const QString &raw)
{
    const QString s = raw.trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("d/M/yyyy"));
    return d;
}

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
    const QDate d = sqlite3_value_type(argv[0]) == SQLITE_TEXT ? parseDate(value) : QDate();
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
    static DataBusyHook h;
    return h;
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

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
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

} // namespace

namespace Db {

bool registerFunctions(const QSqlDatabase &db)
{
    sqlite3 *h = sqliteHandle(db);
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

bool registerTextFunction(const QString &name, TextFunction function)
{
    textFunctions()[name] = std::move(function);
    return true;
}

namespace {

constexpr int kCacheKiB = 64 * 1024;

bool openConnection(const QString &connectionName, const QString &filePath, QString *error)
{
    close(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(filePath);
    const DataSourceCredentials cred = dataSourceCredentials();
    db.setUserName(cred.user);
    db.setPassword(cred.password);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return false;
    }
    // Durability: the engine's rollback journal (never switched to WAL) with
    // synchronous FULL, so a committed issue or return is on the disk before
    // the desk is told it is done.
    QSqlQuery durability(db);
    if (!durability.exec(QStringLiteral("pragma synchronous = full"))) {
        // A text file or another program's file fails here, the first read.
        if (error)
            *error = QStringLiteral("%1 is not a Quillmere database: %2")
                         .arg(QDir::toNativeSeparators(filePath), durability.lastError().text());
        durability = QSqlQuery();
        db = QSqlDatabase();
        close(connectionName);
        return false;
    }
    // A page cache worth the data: reports and lists read a large library
    // whole, and the engine's default (2 MB) re-reads its pages from the
    // file again and again. Memory is taken only as pages are read.
    if (!durability.exec(QStringLiteral("pragma cache_size = -%1").arg(kCacheKiB))) {
        if (error)
            *error = durability.lastError().text();
        durability = QSqlQuery();
        db = QSqlDatabase();
        close(connectionName);
        return false;
    }
    durability = QSqlQuery();
    if (!registerFunctions(db)) {
        if (error)
            *error = QStringLiteral("could not register the SQL functions");
        db = QSqlDatabase();
        close(connectionName);
        return false;
    }
    sqlite3_busy_handler(sqliteHandle(db), busyHandler, nullptr);
    return true;
}

// SQLite opens any file lazily; read the schema now so that a text file, an
// empty file or a database of another program is refused at the door.
bool isOurDatabase(const QString &connectionName, const QString &filePath, QString *error)
{
    const QString file = QDir::toNativeSeparators(filePath);
    const Recordset tables = query(QStringLiteral("select lower(name) from sqlite_master where type = 'table'"),
                                   {}, connectionName);
    if (tables.failed()) {
        if (error)
            *error = QStringLiteral("%1 is not a Quillmere database: %2").arg(file, tables.error());
        return false;
    }
    QStringList present;
    for (int r = 0; r < tables.recordCount(); ++r)
        present << tables.valueAt(r, 0).toString();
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
    return true;
}

} // namespace

bool open(const QString &connectionName, const QString &filePath, QString *error)
{
    if (!QFileInfo(filePath).isFile()) {
        close(connectionName);
        if (error)
            *error = QStringLiteral("The database file %1 does not exist.").arg(QDir::toNativeSeparators(filePath));
        return false;
    }
    if (!openConnection(connectionName, filePath, error))
        return false;
    if (!isOurDatabase(connectionName, filePath, error)) {
        close(connectionName);
        return false;
    }
    return true;
}

bool create(const QString &connectionName, const QString &filePath, QString *error)
{
    if (QFileInfo::exists(filePath)) {
        if (error)
            *error = QStringLiteral("%1 already exists").arg(QDir::toNativeSeparators(filePath));
        return false;
    }
    return openConnection(connectionName, filePath, error);
}

} // namespace Db

void setDataBusyHook(DataBusyHook hook)
{
    busyHook() = std::move(hook);
}

namespace Db {

void setBusyTimeout(int milliseconds)
{
    g_busyTimeoutMs = milliseconds;
}

int busyTimeout()
{
    return g_busyTimeoutMs;
}

void close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase connection(const QString &connectionName)
{
    return QSqlDatabase::database(connectionName, false);
}

bool isOpen(const QString &connectionName)
{
    return QSqlDatabase::contains(connectionName) && connection(connectionName).isOpen();
}

QVariant toStorage(const QVariant &value)
{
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

namespace {

// "yyyy-mm-dd..." read without building substrings: every date cell of a
// large read passes here.
QVariant isoDate(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return value;
    auto digits = [&s](int from, int count, int *out) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            const ushort c = s.at(i).unicode();
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + (c - '0');
        }
        *out = n;
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!digits(0, 4, &y) || !digits(5, 2, &m) || !digits(8, 2, &d))
        return value;
    const QDate date(y, m, d);
    return date.isValid() ? QVariant(date) : value;
}

bool prepareAndBind(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error)
{
    if (!q.prepare(sql)) {
        *error = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
        return false;
    }
    for (const QVariant &v : binds)
        q.addBindValue(toStorage(v));
    return true;
}

QString errorText(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

} // namespace

DbResult exec(const QString &sql, const QVariantList &binds, const QString &connectionName)
{
    DbResult r;
    if (!isOpen(connectionName)) {
        r.ok = false;
        r.error = QStringLiteral("The database is not open");
        return r;
    }
    const BusyEnd busyEnd;
    QSqlQuery q(connection(connectionName));
    if (!prepareAndBind(q, sql, binds, &r.error) || !q.exec()) {
        if (r.error.isEmpty())
            r.error = errorText(q);
        r.ok = false;
        return r;
    }
    r.rowsAffected = q.numRowsAffected();
    r.lastInsertId = q.lastInsertId();
    return r;
}

Recordset query(const QString &sql, const QVariantList &binds, const QString &connectionName, QString *error)
{
    QString err;
    if (!isOpen(connectionName)) {
        if (error)
            *error = QStringLiteral("The database is not open");
        return Recordset::failure(QStringLiteral("The database is not open"));
    }
    const BusyEnd busyEnd;
    QSqlQuery q(connection(connectionName));
    q.setForwardOnly(true);
    if (!prepareAndBind(q, sql, binds, &err) || !q.exec()) {
        if (err.isEmpty())
            err = errorText(q);
        if (error)
            *error = err;
        return Recordset::failure(err);
    }
    const QSqlRecord rec = q.record();
    QStringList names;
    const int n = rec.count();
    QVector<bool> dateColumn(n);
    for (int i = 0; i < n; ++i) {
        names << rec.fieldName(i);
        dateColumn[i] = Schema::isDateColumn(rec.fieldName(i));
    }
    QList<Recordset::Row> rows;
    while (q.next()) {
        Recordset::Row row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                row.append(QVariant());
            else if (dateColumn[i])
                row.append(isoDate(v));
            else
                row.append(v);
        }
        rows.append(std::move(row));
    }
    // next() also ends with false when the engine fails part-way through.
    if (q.lastError().isValid()) {
        err = errorText(q);
        if (error)
            *error = err;
        return Recordset::failure(err);
    }
    if (error)
        error->clear();
    return Recordset(names, std::move(rows));
}

namespace {

// Binds as the driver does, after toStorage(): texts as UTF-16, whole
// numbers as integers, the rest as reals; an invalid variant is Null.
int bindValue(sqlite3_stmt *st, int index, const QVariant &value)
{
    const QVariant v = toStorage(value);
    if (v.isNull())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: case QMetaType::ULongLong: case QMetaType::ULong:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString s = v.toString();
        return sqlite3_bind_text16(st, index, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

bool forEachRow(const QString &sql, const QVariantList &binds, const RowReader &reader, const QString &connectionName,
                QString *error)
{
    auto failWith = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    if (!isOpen(connectionName))
        return failWith(QStringLiteral("The database is not open"));
    sqlite3 *h = sqliteHandle(connection(connectionName));
    if (!h)
        return failWith(QStringLiteral("The database is not open"));
    const BusyEnd busyEnd;
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        return failWith(QString::fromUtf8(sqlite3_errmsg(h)));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(st, sqlite3_finalize);
    if (sqlite3_bind_parameter_count(st) != binds.size())
        return failWith(QStringLiteral("Parameter count mismatch"));
    for (int i = 0; i < binds.size(); ++i) {
        if (bindValue(st, i + 1, binds.at(i)) != SQLITE_OK)
            return failWith(QString::fromUtf8(sqlite3_errmsg(h)));
    }
    const int n = sqlite3_column_count(st);
    std::vector<Value> values(size_t(qMax(n, 1)));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            Value &v = values[size_t(i)];
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                v.type = Value::Integer;
                v.integer = sqlite3_column_int64(st, i);
                break;
            case SQLITE_FLOAT:
                v.type = Value::Real;
                v.real = sqlite3_column_double(st, i);
                break;
            case SQLITE_TEXT:
                v.type = Value::Text;
                v.bytes = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                v.size = sqlite3_column_bytes(st, i);
                break;
            case SQLITE_BLOB:
                v.type = Value::Blob;
                v.bytes = static_cast<const char *>(sqlite3_column_blob(st, i));
                v.size = sqlite3_column_bytes(st, i);
                break;
            default:
                v.type = Value::Null;
                break;
            }
        }
        if (!reader(values.data(), n))
            return true;
    }
    if (rc != SQLITE_DONE)
        return failWith(QString::fromUtf8(sqlite3_errmsg(h)));
    if (error)
        error->clear();
    return true;
}

QVariant scalar(const QString &sql, const QVariantList &binds, const QString &connectionName, bool *ok,
               QString *error)
{
    QString err;
    const Recordset rs = query(sql, binds, connectionName, &err);
    if (ok)
        *ok = !rs.failed();
    if (error)
        *error = err;
    return rs.isEmpty() ? QVariant() : rs.valueAt(0, 0);
}

} // namespace Db

// ---------------------------------------------------------------------------

DbTransaction::DbTransaction(const QString &connectionName) : m_connection(connectionName)
{
    if (Db::isOpen(m_connection))
        m_active = Db::connection(m_connection).transaction();
}

DbTransaction::~DbTransaction()
{
    if (m_active)
        rollback();
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    QSqlDatabase db = Db::connection(m_connection);
    bool committed = false;
    {
        const BusyEnd busyEnd;
        committed = db.commit();
    }
    if (committed) {
        m_active = false;
        return true;
    }
    // A refused COMMIT leaves the engine inside the transaction: undo it so
    // the connection is usable and nothing half-done stays behind.
    const QSqlError e = db.lastError();
    const QString why = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    rollback();
    ReportDataError(QStringLiteral("Error :") + why);
    return false;
}

void DbTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    const BusyEnd busyEnd;
    QSqlDatabase db = Db::connection(m_connection);
    if (!db.rollback()) {
        // The engine may already have ended the transaction itself.
        if (sqlite3 *h = sqliteHandle(db); h && !sqlite3_get_autocommit(h))
            Db::exec(QStringLiteral("rollback"), {}, m_connection);
    }
}

bool OpenLibraryDatabase(QString *error)
{
    AppGlobals &g = globals();
    const QString path = withTrailingSeparator(g.DbFolder) + g.DbFileName;
    if (!QFileInfo(path).isFile()) {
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
    return Db::open(QLatin1String(Db::LibraryConnection),
                    DataSourceRegistry::instance().path(QStringLiteral("library")), error);
}
