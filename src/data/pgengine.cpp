#include "data/pgengine.h"

#include "data/engine.h"
#include "data/schema.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

#include <cstdlib>
#include <functional>
#include <poll.h>
#include <memory>
#include <unordered_map>
#include <vector>

// The server engine: statements go to PostgreSQL through libpq with their
// values as parameters, results come back as text and are read by their
// column types.

namespace {

// Type numbers of the server's built-in types that results are read by.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184;

using Result = std::unique_ptr<PGresult, void (*)(PGresult *)>;

Result wrap(PGresult *r)
{
    return Result(r, PQclear);
}

// The program's statements mark values with '?'; the server numbers them
// ($1, $2...). Marks inside quoted texts and names stay as they are.
QByteArray numberedMarkers(const QString &sql)
{
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int n = 0;
    char quote = 0;
    for (const char c : in) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + QByteArray::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// The values as the server reads them: texts in the result format, typed
// where the server cannot tell from the statement (booleans, dates).
struct Parameters
{
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    std::vector<Oid> types;

    explicit Parameters(const QVariantList &binds)
    {
        texts.reserve(size_t(binds.size()));
        for (const QVariant &v : binds) {
            Oid type = 0;
            QByteArray text;
            bool null = v.isNull();
            switch (v.typeId()) {
            case QMetaType::Bool:
                type = kBool;
                text = v.toBool() ? "true" : "false";
                break;
            case QMetaType::QDate:
                type = kDate;
                text = v.toDate().toString(Qt::ISODate).toLatin1();
                null = null || !v.toDate().isValid();
                break;
            case QMetaType::QDateTime:
                type = kTimestamp;
                text = v.toDateTime().toString(Qt::ISODate).toLatin1();
                break;
            case QMetaType::Double:
                text = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            default:
                text = v.toString().toUtf8();
                break;
            }
            texts.push_back(text);
            types.push_back(type);
            values.push_back(nullptr);
            if (null)
                texts.back().clear();
            values.back() = null ? nullptr : texts.back().constData();
        }
    }
    int count() const { return int(values.size()); }
};

QVariant cellValue(const PGresult *r, int row, int column)
{
    if (PQgetisnull(r, row, column))
        return {};
    const char *text = PQgetvalue(r, row, column);
    switch (PQftype(r, column)) {
    case kBool:
        return text[0] == 't';
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return qlonglong(std::strtoll(text, nullptr, 10));
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return std::strtod(text, nullptr);
    case kDate:
        return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
    case kTimestamp:
    case kTimestampTz:
        return QDateTime::fromString(QString::fromLatin1(text).replace(QLatin1Char(' '), QLatin1Char('T')),
                                     Qt::ISODate);
    default:
        return QString::fromUtf8(text, PQgetlength(r, row, column));
    }
}

// The schema's statements are written for the embedded file; the server
// gets the same tables in its own types: texts that compare without regard
// to case as citext, reals as double precision, integer keys as identity
// columns that still take a given id, and the "user" column quoted.
QString serverSchemaStatement(const QString &sql)
{
    static const QRegularExpression schemaStatement(QStringLiteral("^\\s*(create\\s+(table|(unique\\s+)?index)|alter\\s+table)\\s"),
                                                     QRegularExpression::CaseInsensitiveOption);
    if (!schemaStatement.match(sql).hasMatch())
        return sql;
    struct Rule
    {
        QRegularExpression from;
        QString to;
    };
    static const Rule rules[] = {
        {QRegularExpression(QStringLiteral("\\binteger primary key( autoincrement)?"),
                            QRegularExpression::CaseInsensitiveOption),
         // 64 bits, as the embedded file's keys: the windows refuse ids past
         // their own limit in the same words on both engines.
         QStringLiteral("bigint generated by default as identity primary key")},
        // Byte order after case is set aside, as the file's NOCASE has it,
        // whatever collation the database was made with.
        {QRegularExpression(QStringLiteral("\\btext collate nocase\\b"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("citext collate \"C\"")},
        {QRegularExpression(QStringLiteral("\\bboolean((?: not null)?) default 0\\b"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("boolean\\1 default false")},
        {QRegularExpression(QStringLiteral("\\bboolean((?: not null)?) default 1\\b"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("boolean\\1 default true")},
        {QRegularExpression(QStringLiteral("\\breal\\b"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("double precision")},
        {QRegularExpression(QStringLiteral("(?<![\"\\w])user(?![\"\\w])"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\"user\"")},
    };
    QString out = sql;
    for (const Rule &r : rules)
        out.replace(r.from, r.to);
    return out;
}

// What a library's statements expect of the engine beyond standard SQL,
// made once in each library database: texts without case, and the Jet
// functions in a schema of their own on the search path.
const char *const kLibraryFunctions[] = {
    "create extension if not exists citext",
    "create schema if not exists quillmere",
    // A Hindi title's place in Devanagari order is the key the program
    // stored with it; bytes, so the server's own text order plays no part.
    // The body names a table made after it.
    "set check_function_bodies = off",
    "create or replace function quillmere.hindikey(text) returns bytea language sql stable as"
    " $$select convert_to(coalesce((select b.sortkey from booktitle b where b.name = $1::citext"
    " and b.name::text = $1 and not b.inenglish limit 1), $1), 'UTF8')$$",
    "set check_function_bodies = on",
    "create or replace function quillmere.ucase(text) returns text language sql immutable as 'select upper($1)'",
    "create or replace function quillmere.lcase(text) returns text language sql immutable as 'select lower($1)'",
    "create or replace function quillmere.iif(boolean, anyelement, anyelement) returns anyelement"
    " language sql immutable as 'select case when $1 then $2 else $3 end'",
    // Quoted texts have no type of their own yet: they are texts here.
    "create or replace function quillmere.iif(boolean, text, text) returns text"
    " language sql immutable as 'select case when $1 then $2 else $3 end'",
    // The number the leading digits of a text make; 0 when none.
    "create or replace function quillmere.val(text) returns double precision language sql immutable as"
    " $$select coalesce(nullif(substring(ltrim($1) from '^[-+]?[0-9]*\\.?[0-9]+'), '')::double precision,"
    " case when $1 is null then null else 0 end)$$",
    "create or replace function quillmere.val(double precision) returns double precision language sql immutable"
    " as 'select $1'",
    // Halves go to the even number, as the Jet engine has it.
    "create or replace function quillmere.cint(double precision) returns bigint language sql immutable as"
    " $$select case when abs($1 - trunc($1)) = 0.5 then (2 * round($1 / 2))::bigint else round($1)::bigint end$$",
    "create or replace function quillmere.cint(text) returns bigint language sql immutable as"
    " 'select quillmere.cint(trim($1)::double precision)'",
    // SQLite's date functions as report fields use them: days between
    // dates, today as 'now' (the server's day).
    "create or replace function quillmere.date(text, text) returns date language sql stable as"
    " $$select case when lower($1) = 'now' then current_date else $1::date end$$",
    "create or replace function quillmere.date(date) returns date language sql immutable as 'select $1'",
    "create or replace function quillmere.julianday(date) returns double precision language sql immutable as"
    " 'select extract(julian from $1)::double precision'",
    // Jet's format(date, pattern) for the day/month/year patterns; a text
    // is read as a date first (day before month).
    "create or replace function quillmere.format(date, text) returns text language sql stable as"
    " 'select to_char($1, upper($2))'",
    "create or replace function quillmere.format(text, text) returns text language sql stable as"
    " 'select to_char($1::date, upper($2))'",
    // max(a, b) of two values, as SQLite reads max with two arguments.
    "create or replace function quillmere.max(anyelement, anyelement) returns anyelement language sql immutable as"
    " 'select greatest($1, $2)'",
};

// How long a desk waits for what should take a moment: a connection, a
// write's statement, a transaction left open by a desk that froze. A wait
// beyond them is told, and holds no other desk up.
constexpr int kConnectSeconds = 10;
constexpr int kWriteStatementSeconds = 30;
constexpr int kIdleInWriteSeconds = 60;

const QString kConnectionLostInTransaction = QStringLiteral(
    "The connection to the server was lost: nothing of this action was saved. Please repeat it.");

class PgEngine final : public DbEngine
{
public:
    explicit PgEngine(PGconn *conn) : m_conn(conn) {}
    ~PgEngine() override { PQfinish(m_conn); }

    // What every session of a desk needs, at its start and after a
    // reconnect: the program's dates, UTF-8, the library's functions.
    bool setUpSession(QString *error)
    {
        PQsetClientEncoding(m_conn, "UTF8");
        // The server's notices ("index already exists, skipping") are no
        // errors and nothing for the desk.
        PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
        for (const QString &sql :
             {QStringLiteral("set datestyle = 'ISO, DMY'"),
              // The library's functions (made with its tables) are found by name.
              QStringLiteral("select set_config('search_path', current_setting('search_path') || ', quillmere', false)")}) {
            const Result r = wrap(PQexec(m_conn, sql.toUtf8().constData()));
            const ExecStatusType status = PQresultStatus(r.get());
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                if (error)
                    *error = errorOf(r.get());
                return false;
            }
        }
        return true;
    }

    QString filePath() const override
    {
        // Where the library is, without the password; an address another
        // connection can open. A socket folder goes in the host parameter.
        const QString host = QString::fromUtf8(PQhost(m_conn));
        if (host.startsWith(QLatin1Char('/')))
            return QStringLiteral("postgresql://%1@:%2/%3?host=%4")
                .arg(QString::fromUtf8(PQuser(m_conn)), QString::fromUtf8(PQport(m_conn)),
                     QString::fromUtf8(PQdb(m_conn)), QString::fromLatin1(QUrl::toPercentEncoding(host)));
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(QString::fromUtf8(PQuser(m_conn)), host, QString::fromUtf8(PQport(m_conn)),
                 QString::fromUtf8(PQdb(m_conn)));
    }

    DbResult exec(const QString &sql, const QVariantList &binds) override
    {
        DbResult out;
        const QString word = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
        const bool ends = word == QLatin1String("commit") || word == QLatin1String("rollback") || word == QLatin1String("end");
        // A transaction the lost connection took with it is over: there is
        // nothing to roll back, and nothing was committed.
        if ((PQstatus(m_conn) != CONNECTION_OK || m_lost) && m_open && ends) {
            m_open = false;
            out.ok = word == QLatin1String("rollback");
            out.error = out.ok ? QString() : kConnectionLostInTransaction;
            return out;
        }
        if (QString lost; !connected(&lost)) {
            out.ok = false;
            out.error = lost;
            return out;
        }
        const bool commits = word == QLatin1String("commit") || word == QLatin1String("end");
        if (ends && !commits)
            m_open = false;
        if (const QString refused = refusedRead(sql, binds); !refused.isEmpty()) {
            out.ok = false;
            out.error = refused;
            return out;
        }
        Result r = run(sql, binds);
        ExecStatusType status = PQresultStatus(r.get());
        if (commits) {
            // A commit the connection was lost under may have been applied:
            // the desk is told to look before it repeats anything.
            const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
            if (failed) {
                out.ok = false;
                out.error = errorOf(r.get());
                if (m_lost)
                    out.error = QStringLiteral("The connection to the server was lost while this action was being"
                                               " saved, so it is not known whether it was saved. Look before"
                                               " repeating it.");
            }
            m_open = false;
            if (failed)
                return out;
        } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            out.error = errorOf(r.get());
            // The first statement after the server came back finds the old
            // connection gone: one that cannot have written is sent again.
            if (!retryOnNewConnection(word)) {
                out.ok = false;
                return out;
            }
            r = run(sql, binds);
            status = PQresultStatus(r.get());
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                out.ok = false;
                out.error = errorOf(r.get());
                return out;
            }
            out.error.clear();
        }
        if (word == QLatin1String("begin") || word == QLatin1String("start"))
            m_open = true;
        out.rowsAffected = std::strtoll(PQcmdTuples(r.get()), nullptr, 10);
        return out;
    }

    Recordset query(const QString &sql, const QVariantList &binds, QString *error) override
    {
        if (QString lost; !connected(&lost)) {
            if (error)
                *error = lost;
            return Recordset::failure(lost);
        }
        if (const QString refused = refusedRead(sql, binds); !refused.isEmpty()) {
            if (error)
                *error = refused;
            return Recordset::failure(refused);
        }
        Result r = run(sql, binds);
        ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            QString e = errorOf(r.get());
            if (retryOnNewConnection(sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower())) {
                r = run(sql, binds);
                status = PQresultStatus(r.get());
                e = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK ? QString() : errorOf(r.get());
            }
            if (!e.isEmpty()) {
                if (error)
                    *error = e;
                return Recordset::failure(e);
            }
        }
        const int columns = PQnfields(r.get());
        const int rows = PQntuples(r.get());
        QStringList names;
        for (int c = 0; c < columns; ++c)
            names << QString::fromUtf8(PQfname(r.get(), c));
        QList<Recordset::Row> data;
        data.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            Recordset::Row values(columns);
            for (int c = 0; c < columns; ++c)
                values[c] = cellValue(r.get(), row, c);
            data.append(std::move(values));
        }
        if (error)
            error->clear();
        return Recordset(std::move(names), std::move(data));
    }

    bool queryKeys(const QString &sql, const QVariantList &binds, QVector<qint64> *keys, QString *error) override
    {
        const Recordset rs = query(sql, binds, error);
        if (rs.failed())
            return false;
        keys->reserve(rs.recordCount());
        for (int r = 0; r < rs.recordCount(); ++r)
            keys->append(rs.valueAt(r, 0).toLongLong());
        return true;
    }

    // Row by row as the server sends them (single-row mode): a million-row
    // report never holds its result whole.
    bool forEachRow(const QString &sql, const QVariantList &binds, const Db::RowReader &reader,
                    QString *error) override
    {
        if (QString lost; !connected(&lost)) {
            if (error)
                *error = lost;
            return false;
        }
        if (const QString refused = refusedRead(sql, binds); !refused.isEmpty()) {
            if (error)
                *error = refused;
            return false;
        }
        const Parameters p(binds);
        const QByteArray text = numberedMarkers(sql);
        if (!PQsendQueryParams(m_conn, text.constData(), p.count(), p.types.data(), p.values.data(), nullptr,
                               nullptr, 0)
            || !PQsetSingleRowMode(m_conn)) {
            if (error)
                *error = connectionError();
            drain();
            return false;
        }
        bool reading = true;
        QString failure;
        std::vector<Db::Value> values;
        std::vector<QByteArray> numbers;
        while (PGresult *raw = PQgetResult(m_conn)) {
            const Result r = wrap(raw);
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_SINGLE_TUPLE && reading) {
                const int n = PQnfields(r.get());
                values.assign(size_t(qMax(n, 1)), Db::Value{});
                for (int c = 0; c < n; ++c) {
                    Db::Value &v = values[size_t(c)];
                    if (PQgetisnull(r.get(), 0, c))
                        continue;
                    const char *cell = PQgetvalue(r.get(), 0, c);
                    switch (PQftype(r.get(), c)) {
                    case kBool:
                        v.type = Db::Value::Integer;
                        v.integer = cell[0] == 't';
                        break;
                    case kInt2:
                    case kInt4:
                    case kInt8:
                    case kOid:
                        v.type = Db::Value::Integer;
                        v.integer = std::strtoll(cell, nullptr, 10);
                        break;
                    case kFloat4:
                    case kFloat8:
                    case kNumeric:
                        v.type = Db::Value::Real;
                        v.real = std::strtod(cell, nullptr);
                        break;
                    default:
                        v.type = Db::Value::Text;
                        v.bytes = cell;
                        v.size = PQgetlength(r.get(), 0, c);
                        break;
                    }
                }
                // The reader sees the row while its result is alive.
                if (!reader(values.data(), n)) {
                    reading = false;
                    PQrequestCancel(m_conn);
                }
            } else if (status == PGRES_FATAL_ERROR && reading) {
                failure = errorOf(r.get());
            }
        }
        if (!failure.isEmpty()) {
            if (error)
                *error = failure;
            return false;
        }
        if (error)
            error->clear();
        return true;
    }

    DbResult begin(bool writes) override
    {
        // A transaction that only reads sees one moment of the library,
        // as a reader of the embedded file does.
        DbResult r = exec(writes ? QStringLiteral("begin") : QStringLiteral("begin isolation level repeatable read"), {});
        if (!r.ok || !writes)
            return r;
        // No lock of the whole library: each statement locks the rows it
        // changes, and its guard (the copy still in, the card still free)
        // is read again once another desk's hold on them ends. A desk waits
        // for a row as long as it waits for the file's lock, then is told.
        r = exec(QStringLiteral("select set_config('lock_timeout', ?, true), set_config('statement_timeout', ?, true),"
                                " set_config('idle_in_transaction_session_timeout', ?, true)"),
                 {QString::number(Db::busyTimeout()), QString::number(kWriteStatementSeconds * 1000),
                  QString::number(kIdleInWriteSeconds * 1000)});
        if (!r.ok)
            exec(QStringLiteral("rollback"), {});
        return r;
    }
    bool inTransaction() const override
    {
        return PQstatus(m_conn) == CONNECTION_OK && !m_lost ? PQtransactionStatus(m_conn) != PQTRANS_IDLE : m_open;
    }
    void limitReads(const QStringList *tables) override
    {
        m_readable.reset();
        if (!tables) {
            // The report's one transaction ends, and with it whatever its
            // statements set (a search path, a date style, a role): the
            // session starts afresh with the desk's own settings.
            if (m_open)
                exec(QStringLiteral("rollback"), {});
            if (PQstatus(m_conn) == CONNECTION_OK && !m_lost && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
                PQclear(PQexec(m_conn, "discard all"));
                m_kept.clear();
                QString ignored;
                setUpSession(&ignored);
            }
            return;
        }
        // The server's own guards: the statements run in one read-only
        // transaction, as the library's report role where it has one (it
        // reads the report tables only, and no function hands it a
        // password); each statement's plan names the tables it would read.
        if (exec(QStringLiteral("begin transaction read only"), {}).ok) {
            const Recordset role = query(QStringLiteral("select quote_ident(r.rolname) from pg_catalog.pg_roles r"
                                                        " where r.rolname = current_database() || '_report'"
                                                        " and pg_has_role(current_user, r.oid, 'member')"),
                                         {}, nullptr);
            if (!role.failed() && !role.isEmpty())
                exec(QStringLiteral("set local role %1").arg(role.valueAt(0, 0).toString()), {});
            exec(QStringLiteral("select set_config('statement_timeout', ?, true)"), {QString::number(Db::reportTimeLimit())});
        }
        m_readable = std::make_unique<QSet<QString>>();
        for (const QString &t : *tables)
            m_readable->insert(t.toLower());
    }
    bool checkpoint(QString *) override { return true; } // the server keeps its own log
    QString journalMode() override { return QStringLiteral("server"); }
    int schemaVersion(bool *ok, QString *error) override
    {
        QString e;
        const Recordset rs = query(QStringLiteral("select coalesce(max(version), 0) from schemaversion"), {}, &e);
        if (ok)
            *ok = !rs.failed();
        if (error)
            *error = e;
        return rs.isEmpty() ? 0 : rs.valueAt(0, 0).toInt();
    }
    bool setSchemaVersion(int version, QString *error) override
    {
        for (const QString &sql : {QStringLiteral("create table if not exists schemaversion (version integer)"),
                                   QStringLiteral("delete from schemaversion")}) {
            const DbResult r = exec(sql, {});
            if (!r.ok) {
                if (error)
                    *error = r.error;
                return false;
            }
        }
        const DbResult r = exec(QStringLiteral("insert into schemaversion (version) values (?)"), {version});
        if (!r.ok && error)
            *error = r.error;
        return r.ok;
    }
    QString whyNotOpened(const QString &engineText) override { return engineText; }
    bool tableNames(QStringList *names, QString *error) override
    {
        // From the catalogue, which lists every table whatever the user may
        // do with it: a table the user may not read is told as such, not as
        // missing.
        // A table granted by its columns (users, without the hash) is readable.
        const Recordset rs = query(QStringLiteral("select lower(c.relname), has_table_privilege(c.oid, 'select')"
                                                  " or has_any_column_privilege(c.oid, 'select'),"
                                                  " current_user from pg_catalog.pg_class c"
                                                  " join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
                                                  " where n.nspname = current_schema() and c.relkind in ('r', 'p')"
                                                  " order by 1"),
                                   {}, error);
        if (rs.failed())
            return false;
        QStringList unreadable;
        for (int r = 0; r < rs.recordCount(); ++r) {
            names->append(rs.valueAt(r, 0).toString());
            if (!rs.valueAt(r, 1).toBool() && Schema::tableNames().contains(rs.valueAt(r, 0).toString()))
                unreadable << rs.valueAt(r, 0).toString();
        }
        const QString user = rs.isEmpty() ? QString::fromUtf8(PQuser(m_conn)) : rs.valueAt(0, 2).toString();
        if (!unreadable.isEmpty()) {
            if (error)
                *error = QStringLiteral("user %1 may not read table%2 %3 of this library; the library's owner must grant"
                                        " it on the server")
                             .arg(user, unreadable.size() > 1 ? QStringLiteral("s") : QString(),
                                  unreadable.join(QStringLiteral(", ")));
            return false;
        }
        // The library's own functions (ucase, iif...) live in a schema the
        // user must be allowed to use.
        const Recordset functions = query(QStringLiteral("select has_schema_privilege(n.oid, 'usage')"
                                                         " from pg_catalog.pg_namespace n where n.nspname = 'quillmere'"),
                                          {}, error);
        if (functions.failed())
            return false;
        if (!functions.isEmpty() && !functions.valueAt(0, 0).toBool()) {
            if (error)
                *error = QStringLiteral("user %1 may not use the library's functions (schema quillmere); the library's"
                                        " owner must grant it on the server")
                             .arg(user);
            return false;
        }
        return true;
    }
    bool columnNames(const QString &table, QStringList *names, QString *error) override
    {
        // From the catalogue: a user granted some columns only still sees
        // every column there (information_schema would hide the others).
        return firstColumn(QStringLiteral("select lower(a.attname) from pg_catalog.pg_attribute a"
                                          " join pg_catalog.pg_class c on c.oid = a.attrelid"
                                          " join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
                                          " where n.nspname = current_schema() and lower(c.relname) = ?"
                                          " and c.relkind in ('r', 'p') and a.attnum > 0 and not a.attisdropped"
                                          " order by a.attnum"),
                           {table.toLower()}, names, error);
    }
    bool prepareLibrary(QString *error) override
    {
        for (const char *const sql : kLibraryFunctions) {
            const DbResult r = exec(QString::fromLatin1(sql), {});
            if (!r.ok) {
                if (error)
                    *error = r.error;
                return false;
            }
        }
        // Texts of a library made before they kept the file's order follow
        // the database's collation: they are given the byte order.
        const Recordset texts = query(QStringLiteral("select table_name, column_name from information_schema.columns"
                                                     " where table_schema = current_schema() and udt_name = 'citext'"
                                                     " and coalesce(collation_name, '') <> 'C'"),
                                      {}, error);
        if (texts.failed())
            return false;
        for (int row = 0; row < texts.recordCount(); ++row) {
            // Names from the server's own catalogue, quoted as names.
            auto name = [](const QVariant &v) { return QLatin1Char('"') + v.toString().replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); };
            const DbResult r = exec(QStringLiteral("alter table %1 alter column %2 type citext collate \"C\"")
                                        .arg(name(texts.valueAt(row, 0)), name(texts.valueAt(row, 1))),
                                    {});
            if (!r.ok) {
                if (error)
                    *error = r.error;
                return false;
            }
        }
        return true;
    }
    void refreshStatistics() override
    {
        // A library copied in has no statistics until the server's own
        // analyze comes round; till then its plans read whole tables.
        exec(QStringLiteral("analyze"), {});
    }
    bool continueIds(const QString &table, const QString &column, QString *error) override
    {
        // Names checked against the schema: a name goes into the text.
        QStringList columns;
        if (!columnNames(table, &columns, error))
            return false;
        if (!columns.contains(column.toLower())) {
            if (error)
                *error = QStringLiteral("%1 has no column %2").arg(table, column);
            return false;
        }
        const QString t = table.toLower(), c = column.toLower();
        const DbResult r = exec(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'),"
                                               " coalesce((select max(%2) from %1), 0) + 1, false)")
                                    .arg(t, c),
                                {});
        if (!r.ok && error)
            *error = r.error;
        return r.ok;
    }

    bool passwordHash(const QString &user, QString *hash, bool *found, QString *error) override
    {
        // A secured library keeps the column from its desks: the hash comes
        // through the library's own function, which no report may call.
        bool secured = false;
        if (!hasLibraryFunction(QStringLiteral("user_password"), &secured, error))
            return false;
        if (!secured)
            return DbEngine::passwordHash(user, hash, found, error);
        const Recordset rs = query(QStringLiteral("select present, hash from quillmere.user_password(?)"), {user}, error);
        if (rs.failed())
            return false;
        *found = !rs.isEmpty() && rs.valueAt(0, 0).toBool();
        *hash = *found ? rs.valueAt(0, 1).toString() : QString();
        return true;
    }

    QString copySource(const QString &table) override
    {
        if (table.compare(QLatin1String("users"), Qt::CaseInsensitive) != 0)
            return table;
        bool secured = false;
        return hasLibraryFunction(QStringLiteral("users_for_copy"), &secured, nullptr) && secured
                   ? QStringLiteral("quillmere.users_for_copy()")
                   : table;
    }

    bool secureLibrary(const QStringList &deskUsers, QString *error) override
    {
        auto fail = [error](const QString &why) {
            if (error)
                *error = why;
            return false;
        };
        QString why;
        // Role names of this database, quoted by the server itself.
        const Recordset names = query(QStringLiteral("select quote_ident(current_database() || '_desk'),"
                                                     " quote_ident(current_database() || '_report'),"
                                                     " quote_ident(current_database()),"
                                                     " current_database() || '_desk', current_database() || '_report'"),
                                      {}, &why);
        if (names.failed())
            return fail(why);
        const QString desk = names.valueAt(0, 0).toString(), report = names.valueAt(0, 1).toString(),
                      database = names.valueAt(0, 2).toString();
        QStringList statements;
        const std::pair<QString, QString> roles[] = {{names.valueAt(0, 3).toString(), desk},
                                                     {names.valueAt(0, 4).toString(), report}};
        for (const auto &[name, quoted] : roles) {
            const Recordset exists = query(QStringLiteral("select count(*) from pg_catalog.pg_roles where rolname = ?"),
                                           {name}, &why);
            if (exists.failed())
                return fail(why);
            if (exists.valueAt(0, 0).toLongLong() == 0)
                statements << QStringLiteral("create role %1 nologin").arg(quoted);
        }
        // Columns of users but the hash; tables a report reads: all but the
        // users and their rights. Names from the server's catalogue.
        QStringList userColumns, reportTables;
        const Recordset columns = query(QStringLiteral("select quote_ident(attname) from pg_catalog.pg_attribute"
                                                       " where attrelid = 'users'::regclass and attnum > 0"
                                                       " and not attisdropped and attname <> 'password' order by attnum"),
                                        {}, &why);
        const Recordset tables = query(QStringLiteral("select quote_ident(c.relname) from pg_catalog.pg_class c"
                                                      " join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
                                                      " where n.nspname = current_schema() and c.relkind in ('r', 'p')"
                                                      " and c.relname not in ('users', 'userdtl', 'company') order by 1"),
                                       {}, &why);
        if (columns.failed() || tables.failed())
            return fail(why);
        for (int r = 0; r < columns.recordCount(); ++r)
            userColumns << columns.valueAt(r, 0).toString();
        for (int r = 0; r < tables.recordCount(); ++r)
            reportTables << tables.valueAt(r, 0).toString();
        statements
            << QStringLiteral("revoke all on database %1 from public").arg(database)
            << QStringLiteral("grant connect on database %1 to %2, %3").arg(database, desk, report)
            << QStringLiteral("revoke all on all tables in schema public from public")
            << QStringLiteral("grant usage on schema public, quillmere to %1, %2").arg(desk, report)
            << QStringLiteral("grant select, insert, update, delete on all tables in schema public to %1").arg(desk)
            << QStringLiteral("revoke select on users from %1").arg(desk)
            << QStringLiteral("grant select (%1) on users to %2").arg(userColumns.join(QStringLiteral(", ")), desk)
            << QStringLiteral("grant usage, select, update on all sequences in schema public to %1").arg(desk)
            << QStringLiteral("grant select on %1 to %2").arg(reportTables.join(QStringLiteral(", ")), report)
            << QStringLiteral("grant %1 to %2").arg(report, desk)
            // The hash for the login and the users for a backup, through
            // functions that run as the owner and refuse a read-only
            // transaction, the only kind a report runs in.
            << QStringLiteral("create or replace function quillmere.user_password(name text, out present boolean,"
                              " out hash text) language plpgsql stable security definer"
                              " set search_path = public, pg_temp as $$"
                              " begin"
                              " if current_setting('transaction_read_only') = 'on' then"
                              " raise exception 'passwords are not read in a read-only transaction'; end if;"
                              " select true, u.password into present, hash from users u where upper(u.\"user\") = upper(name)"
                              " limit 1;"
                              " present := coalesce(present, false);"
                              " end $$")
            << QStringLiteral("create or replace function quillmere.users_for_copy() returns setof users"
                              " language plpgsql stable security definer set search_path = public, pg_temp as $$"
                              " begin"
                              " if current_setting('transaction_read_only') = 'on' then"
                              " raise exception 'passwords are not read in a read-only transaction'; end if;"
                              " return query select * from users;"
                              " end $$")
            << QStringLiteral("revoke all on function quillmere.user_password(text), quillmere.users_for_copy()"
                              " from public")
            << QStringLiteral("grant execute on function quillmere.user_password(text), quillmere.users_for_copy()"
                              " to %1").arg(desk);
        for (const QString &user : deskUsers) {
            const Recordset quoted = query(QStringLiteral("select quote_ident(?)"), {user.trimmed()}, &why);
            if (quoted.failed())
                return fail(why);
            statements << QStringLiteral("grant %1 to %2").arg(desk, quoted.valueAt(0, 0).toString());
        }
        DbResult r = exec(QStringLiteral("begin"), {});
        for (int i = 0; r.ok && i < statements.size(); ++i)
            r = exec(statements.at(i), {});
        if (r.ok)
            r = exec(QStringLiteral("commit"), {});
        if (!r.ok) {
            exec(QStringLiteral("rollback"), {});
            if (r.error.contains(QLatin1String("permission denied to create role")))
                return fail(QStringLiteral("Making the library's roles needs a server user allowed to create roles"
                                           " (a superuser, or one with CREATEROLE): %1")
                                .arg(r.error));
            return fail(r.error);
        }
        return true;
    }

private:
    // Whether the library's schema has the function (a secured library
    // has); false when the catalogue cannot be read.
    bool hasLibraryFunction(const QString &name, bool *has, QString *error)
    {
        const Recordset rs = query(QStringLiteral("select count(*) from pg_catalog.pg_proc p join"
                                                  " pg_catalog.pg_namespace n on n.oid = p.pronamespace"
                                                  " where n.nspname = 'quillmere' and p.proname = ?"),
                                   {name}, error);
        if (rs.failed())
            return false;
        *has = rs.valueAt(0, 0).toLongLong() > 0;
        return true;
    }

    // The connection as the next statement needs it. One the server or the
    // network dropped is made again, between transactions only: a
    // transaction it cut short is told as lost and never carried on.
    bool connected(QString *error)
    {
        if (PQstatus(m_conn) == CONNECTION_OK && !m_lost)
            return true;
        if (m_open) {
            *error = kConnectionLostInTransaction;
            return false;
        }
        PQreset(m_conn);
        m_kept.clear();
        m_lost = false;
        if (PQstatus(m_conn) != CONNECTION_OK) {
            *error = QStringLiteral("The server cannot be reached: %1").arg(connectionError());
            return false;
        }
        return setUpSession(error);
    }

    // After a failure that lost the connection outside a transaction: true
    // when the statement (by its first word) cannot have written anything
    // and a new connection was made for it to be sent again.
    bool retryOnNewConnection(const QString &word)
    {
        static const QSet<QString> harmless{QStringLiteral("begin"), QStringLiteral("start"), QStringLiteral("select")};
        QString ignored;
        return m_lost && !m_open && harmless.contains(word) && connected(&ignored);
    }

    // Under a read limit: why the statement may not run (a table outside
    // the limit, by the server's plan of it); empty when it may.
    QString refusedRead(const QString &sql, const QVariantList &binds)
    {
        if (!m_readable)
            return {};
        const Result r = run(QStringLiteral("explain (format json) ") + sql, binds);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) < 1)
            return errorOf(r.get());
        QStringList read;
        std::function<void(const QJsonValue &)> walk = [&](const QJsonValue &v) {
            if (v.isArray()) {
                for (const QJsonValue &item : v.toArray())
                    walk(item);
            } else if (v.isObject()) {
                const QJsonObject o = v.toObject();
                if (o.contains(QLatin1String("Relation Name")))
                    read << o.value(QLatin1String("Relation Name")).toString();
                if (o.contains(QLatin1String("Function Name")))
                    read << o.value(QLatin1String("Function Name")).toString();
                for (auto it = o.begin(); it != o.end(); ++it)
                    walk(it.value());
            }
        };
        walk(QJsonDocument::fromJson(QByteArray(PQgetvalue(r.get(), 0, 0))).array());
        for (const QString &table : std::as_const(read)) {
            if (!m_readable->contains(table.toLower()))
                return QStringLiteral("access to %1 is prohibited").arg(table);
        }
        return {};
    }

    // The result of a statement sent: a statement that waits on another
    // desk's rows shows the wait through the busy hook once it is more
    // than a moment.
    Result collect(bool sent)
    {
        if (!sent)
            return wrap(nullptr);
        bool shown = false;
        pollfd waiting{PQsocket(m_conn), POLLIN, 0};
        while (PQisBusy(m_conn)) {
            if (::poll(&waiting, 1, shown ? -1 : 30) == 0 && !shown) {
                shown = true;
                if (Db::busyHookOfEngines())
                    Db::busyHookOfEngines()(true);
            }
            if (!PQconsumeInput(m_conn))
                break;
        }
        Result r = wrap(PQgetResult(m_conn));
        drain();
        if (shown && Db::busyHookOfEngines())
            Db::busyHookOfEngines()(false);
        return r;
    }

    Result run(const QString &sql, const QVariantList &binds)
    {
        const Parameters p(binds);
        // The desk's statements are kept prepared, as on the file: the
        // server plans each once instead of at every call. A kept one is
        // found by its text as given, before any work on it.
        QString key = sql;
        for (const Oid t : p.types)
            key += QChar(0) + QString::number(t);
        auto kept = m_kept.find(key);
        static const QRegularExpression keepable(QStringLiteral("^\\s*(select|insert|update|delete|with)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (PQtransactionStatus(m_conn) != PQTRANS_INERROR
            && (kept != m_kept.end() || keepable.match(sql).hasMatch())) {
            if (kept == m_kept.end()) {
                const QByteArray text = numberedMarkers(serverSchemaStatement(sql));
                if (m_kept.size() >= kKeptStatements) {
                    PQclear(PQexec(m_conn, "deallocate all"));
                    m_kept.clear();
                }
                const QByteArray name = "q" + QByteArray::number(++m_preparedCount);
                Result made = wrap(PQprepare(m_conn, name.constData(), text.constData(), p.count(), p.types.data()));
                // A statement the server cannot make fails as it would run.
                if (PQresultStatus(made.get()) != PGRES_COMMAND_OK)
                    return made;
                kept = m_kept.emplace(key, name).first;
            }
            Result r = collect(PQsendQueryPrepared(m_conn, kept->second.constData(), p.count(), p.values.data(),
                                                   nullptr, nullptr, 0));
            const char *state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            // A table changed under a kept statement: made afresh once, when
            // no transaction was cut short by it.
            if (state && qstrcmp(state, "0A000") == 0 && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
                PQclear(PQexec(m_conn, QByteArray("deallocate " + kept->second).constData()));
                m_kept.erase(kept);
                return run(sql, binds);
            }
            return r;
        }
        const QByteArray text = numberedMarkers(serverSchemaStatement(sql));
        return wrap(PQexecParams(m_conn, text.constData(), p.count(), p.types.data(), p.values.data(), nullptr,
                                 nullptr, 0));
    }

    QString errorOf(const PGresult *r)
    {
        // No answer from the server at all (libpq's own failure), or the
        // server's word that the connection is gone: the connection is
        // lost, whatever libpq's status says yet.
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (PQstatus(m_conn) != CONNECTION_OK || !state || qstrncmp(state, "08", 2) == 0 || qstrncmp(state, "57P0", 4) == 0)
            m_lost = true;
        if (m_lost)
            return m_open ? kConnectionLostInTransaction
                          : QStringLiteral("The connection to the server was lost; the next action connects again."
                                           " Please repeat it.");
        // Waits on other desks, told in the desk's words: what happened and
        // what to do.
        if (qstrcmp(state, "55P03") == 0)
            return QStringLiteral("Another desk is saving the same rows just now; nothing was saved. Please repeat it"
                                  " in a moment.");
        if (qstrcmp(state, "40P01") == 0 || qstrcmp(state, "40001") == 0)
            return QStringLiteral("Another desk was saving the same rows at the same moment; nothing was saved."
                                  " Please repeat it.");
        if (qstrcmp(state, "57014") == 0 && m_readable)
            return Db::reportTooLongText();
        if (qstrcmp(state, "57014") == 0)
            return QStringLiteral("The server took too long to answer, so the action was stopped; nothing was saved."
                                  " Please repeat it.");
        const char *message = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        return message ? QString::fromUtf8(message) : connectionError();
    }

    QString connectionError() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }

    void drain()
    {
        while (PGresult *r = PQgetResult(m_conn))
            PQclear(r);
    }

    static constexpr size_t kKeptStatements = 256;
    PGconn *m_conn;
    std::unordered_map<QString, QByteArray> m_kept; // statement and its types: the prepared name
    quint64 m_preparedCount = 0;
    bool m_open = false; // a transaction was begun and has not ended
    bool m_lost = false; // the connection failed; made again before the next statement
    std::unique_ptr<QSet<QString>> m_readable; // the read limit's tables, when one is set
};

} // namespace

QString PgAddressWithoutSecrets(const QString &address, QString *password)
{
    const QByteArray text = address.trimmed().toUtf8();
    char *failure = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.constData(), &failure);
    if (!options) {
        PQfreemem(failure);
        return address;
    }
    // What libpq itself reads as secrets, whatever form the address took.
    static const QSet<QByteArray> secrets{"password", "sslpassword"};
    QString found;
    bool any = false;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val || !secrets.contains(QByteArray(o->keyword)))
            continue;
        any = true;
        if (qstrcmp(o->keyword, "password") == 0)
            found = QString::fromUtf8(o->val);
    }
    PQconninfoFree(options);
    if (password)
        *password = found;
    if (!any)
        return address;
    const QUrl parsed(QString::fromUtf8(text), QUrl::StrictMode);
    if ((text.startsWith("postgresql://") || text.startsWith("postgres://")) && parsed.isValid()) {
        QUrl url = parsed;
        url.setPassword(QString());
        QUrlQuery query(url);
        for (const QByteArray &key : secrets)
            query.removeAllQueryItems(QString::fromLatin1(key));
        url.setQuery(query);
        return url.toString(QUrl::FullyEncoded);
    }
    // Rebuilt from what libpq read, the secret ones left out: an address
    // as parameters (postgresql://?host=...), or key=value pairs.
    const bool uri = text.startsWith("postgresql://") || text.startsWith("postgres://");
    options = PQconninfoParse(text.constData(), nullptr);
    QStringList kept;
    for (PQconninfoOption *o = options; o && o->keyword; ++o) {
        if (!o->val || secrets.contains(QByteArray(o->keyword)))
            continue;
        if (uri) {
            kept << QString::fromUtf8(QByteArray(o->keyword) + '=' + QByteArray(o->val).toPercentEncoding());
            continue;
        }
        QString value = QString::fromUtf8(o->val);
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        kept << QStringLiteral("%1='%2'").arg(QString::fromUtf8(o->keyword), value);
    }
    PQconninfoFree(options);
    return uri ? QStringLiteral("postgresql://?") + kept.join(QLatin1Char('&')) : kept.join(QLatin1Char(' '));
}

std::unique_ptr<DbEngine> OpenPgEngine(const QString &conninfo, const QString &password, QString *error)
{
    const QByteArray address = conninfo.toUtf8(), secret = password.toUtf8(),
                     connectTimeout = QByteArray::number(kConnectSeconds);
    // Given before the address, which is expanded last: what the address
    // says (a password, its own time limit) is what is used. Keepalives tell
    // a dead server or network from a slow one.
    const char *keywords[] = {"password", "connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "dbname", nullptr};
    const char *values[] = {secret.isEmpty() ? nullptr : secret.constData(), connectTimeout.constData(), "1", "30",
                            "10", "3", address.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        return nullptr;
    }
    auto engine = std::make_unique<PgEngine>(conn);
    if (!engine->setUpSession(error))
        return nullptr;
    return engine;
}
