/*
 * Copies a library between two open connections. The target's tables are first checked to hold no
 * library and no other table, then a transaction is opened on the target and a snapshot on the
 * source, and the schema is built. Every table's rows are counted, then streamed into multi-row
 * inserts and recounted on the target. Ids are continued, the schema version is carried over and,
 * for a move, the source gets a librarymoved row. The target commits before the source.
 */
#include "data/librarycopy.h"

#include "data/engine.h"

#include "data/database.h"
#include "data/schema.h"

#include <QStringList>
#include <QVariantList>

namespace {

// A table of 450 rows goes in as three inserts of 200, 200 and 50.
constexpr int kRowsPerStatement = 200;

// Turns a source cell into a QVariant bound on the target. A null cell becomes an invalid
// QVariant, and blob bytes are copied into their own QByteArray.
QVariant copiedValue(const Db::Value &v)
{
    switch (v.type) {
    case Db::Value::Null:
        return {};
    case Db::Value::Integer:
        return qlonglong(v.integer);
    case Db::Value::Real:
        return v.real;
    case Db::Value::Text:
        return v.text();
    case Db::Value::Blob:
        return QByteArray(v.bytes, v.size);
    }
    return {};
}

} // namespace

bool CopyLibrary(const QString &from, const QString &to, const CopyProgress &progress, QString *error,
                 const QString &movedTo)
{
    // Every failure leaves through here, which only stores the message and returns false.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString why;
    QStringList present;
    // The target's existing tables decide below whether it may be written: libmember marks a
    // library, and any other table a database in use.
    if (!Db::tableNames(to, &present, &why))
        return fail(why);
    // Tables and their rows first, so that a half-made target is no library.
    DbTransaction tx(to);
    if (!tx.isActive())
        return fail(tx.error());
    if (present.contains(QLatin1String("libmember")))
        return fail(QStringLiteral("The target already holds a library; choose an empty database."));
    if (!present.isEmpty())
        return fail(QStringLiteral("The target database is not empty (it has the table %1).").arg(present.first()));
    // Every table is read as of one moment, whatever other desks write; a
    // move holds their writes off until the library is marked as moved.
    DbTransaction snapshot(from, movedTo.isEmpty() ? DbTransaction::ReadsOnly : DbTransaction::Writes);
    if (!snapshot.isActive())
        return fail(snapshot.error());
    // The tables are built inside the copy's transaction: a failed copy
    // leaves the target as empty as it was.
    if (!Schema::makeTables(to, false, &why))
        return fail(why);

    const QStringList tables = Schema::tableNames();
    QList<qint64> counts;
    qint64 total = 0;
    for (const QString &table : tables) {
        // Table names are the schema's own, never typed text.
        bool ok = false;
        // The counts are read inside the snapshot, so they describe the same rows forEachRow reads
        // afterwards.
        const qint64 n = Db::scalar(QStringLiteral("select count(*) from %1").arg(table), {}, from, &ok, &why)
                             .toLongLong();
        if (!ok)
            return fail(why);
        counts << n;
        total += n;
    }
    qint64 done = 0;
    for (int t = 0; t < tables.size(); ++t) {
        const QString &table = tables.at(t);
        QStringList columns;
        if (!Db::columnNames(from, table, &columns, &why))
            return fail(why);
        QStringList quoted;
        for (const QString &c : columns)
            quoted << QLatin1Char('"') + c + QLatin1Char('"');
        const QString head = QStringLiteral("insert into %1 (%2) values ").arg(table, quoted.join(QLatin1Char(',')));
        // For three columns oneRow is "(?,?,?)"; flush repeats it once per buffered row after
        // head.
        const QString oneRow = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
                               + QLatin1Char(')');
        QVariantList values;
        int rows = 0;
        QString writeError;
        auto flush = [&] {
            if (rows == 0)
                return true;
            // values holds rows times columns binds in row order, matching the markers.
            QStringList marks(rows, oneRow);
            const DbResult r = Db::exec(head + marks.join(QLatin1Char(',')), values, to);
            values.clear();
            rows = 0;
            if (!r.ok)
                writeError = QStringLiteral("%1: %2").arg(table, r.error);
            return r.ok;
        };
        bool stopped = false;
        DbEngine *source = Db::engine(from);
        const bool read = Db::forEachRow(
            QStringLiteral("select %1 from %2").arg(quoted.join(QLatin1Char(',')), source ? source->copySource(table) : table), {},
            [&](const Db::Value *cells, int count) {
                for (int i = 0; i < count; ++i)
                    values << copiedValue(cells[i]);
                // Only a full batch is written and reported inside the scan; the remainder is
                // written after it.
                if (++rows < kRowsPerStatement)
                    return true;
                if (!flush())
                    return false;
                done += kRowsPerStatement;
                if (progress && !progress(done, total)) {
                    stopped = true;
                    return false;
                }
                return true;
            },
            from, &why);
        if (!read)
            return fail(why);
        // Failures inside the callback are kept in writeError and stopped, apart from the reader's
        // own message.
        if (!writeError.isEmpty())
            return fail(writeError);
        if (stopped)
            return fail(QStringLiteral("The copy was stopped; the target is left as it was."));
        // The last partial batch counts toward done before it is written, so later progress
        // includes it.
        done += rows;
        if (!flush())
            return fail(writeError);
        bool ok = false;
        const qint64 copied = Db::scalar(QStringLiteral("select count(*) from %1").arg(table), {}, to, &ok, &why)
                                  .toLongLong();
        if (!ok)
            return fail(why);
        // Equal counts show, table by table, that the rows read and the rows written agree.
        if (copied != counts.at(t))
            return fail(QStringLiteral("%1: %2 rows read, %3 written.").arg(table).arg(counts.at(t)).arg(copied));
    }
    if (!Schema::continueIds(to, &why))
        return fail(why);
    bool ok = false;
    // The target is stamped with the source's schema version, read within the same snapshot.
    const int version = Db::schemaVersion(from, &ok, &why);
    if (!ok || !Db::setSchemaVersion(to, version, &why))
        return fail(why);
    if (progress)
        progress(total, total);
    if (!movedTo.isEmpty()) {
        // The marker is written on the source inside the snapshot transaction, so it appears only
        // when that transaction commits.
        for (const auto &[sql, binds] : {std::pair{QStringLiteral("create table if not exists librarymoved (address text)"),
                                                   QVariantList{}},
                                         std::pair{QStringLiteral("insert into librarymoved (address) values (?)"),
                                                   QVariantList{movedTo}}}) {
            const DbResult r = Db::exec(sql, binds, from);
            if (!r.ok)
                return fail(r.error);
        }
    }
    // The target commits first. If the source's commit then fails, the copy still stands on the
    // target, and the message says the file was not marked as moved.
    if (!tx.commit())
        return fail(tx.error());
    // The target holds the library now; the source says so from here on.
    if (!movedTo.isEmpty() && !snapshot.commit())
        return fail(QStringLiteral("The library was copied to the server, but its file could not be marked as moved: %1")
                        .arg(snapshot.error()));
    // Statistics are refreshed once after the bulk load, and only when the target's engine is
    // found.
    if (DbEngine *e = Db::engine(to))
        e->refreshStatistics();
    return true;
}
