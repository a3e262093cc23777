/*
 * Copies a library out of an old Access file into a new database file and reports what happened.
 * ImportAccessLibrary builds the new file under a ".part" name, makes the tables inside one
 * transaction and runs an Importer. The Importer copies the tables in kTables order, checking and
 * converting each row and recording refused rows in the summary instead of stopping; then it fills
 * the library's own details and lists rows that break the library rules. The file is renamed into
 * place only after a commit; on any failure, the part file and any copied photographs are removed.
 * The other functions read an Access file's library name and list the libraries a registry file
 * names.
 */
#include "data/accessimport.h"

#include "data/passwords.h"

#include "data/database.h"
#include "data/libraryrules.h"
#include "data/recordset.h"
#include "data/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Every Db call of the import names this connection, from Db::create until Db::close.
const QString kConnection = QStringLiteral("accessimport");

// In the order of their references: what a row names is there before it.
struct TableRule
{
    const char *name;
    const char *key;      // a column whose values must differ, or null
    const char *copyOf;   // a column naming a copy that must exist, or null
};
// The order matters: a bookissue or booklost row is checked against m_copies, which only rows
// written to book fill, so book must come first.
const TableRule kTables[] = {
    {"bookstatus", "statusid", nullptr},
    {"subjects", "subid", nullptr},
    {"author", "authorid", nullptr},
    {"publisher", "publisherid", nullptr},
    {"booktitle", "titleid", nullptr},
    {"almirah", "almirahno", nullptr},
    {"vendors", "libname", nullptr},
    {"book", "accessionno", nullptr},
    {"libmember", "memberid", nullptr},
    {"cardsissued", nullptr, nullptr},
    {"cardsreturned", nullptr, nullptr},
    {"bookissue", nullptr, "accessionno"},
    {"booklost", nullptr, "accessionno"},
    {"advancedbooking", "bookingid", nullptr},
    {"libdtl", nullptr, nullptr},
    {"users", "user", nullptr},
    {"userdtl", nullptr, nullptr},
};

// Applied only to the column list of the insert; key and rule names are compared unquoted.
QString quoted(const QString &column)
{
    // "user" is a word of the server's SQL; every engine takes it quoted.
    return column == QLatin1String("user") ? QStringLiteral("\"user\"") : column;
}

// The form in which keys are compared. A whole Double becomes integer text, so 12.0 and "12"
// match. Anything else is trimmed and lowercased, so " AB " and "ab" count as the same key.
QString keyText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double && v.toDouble() == std::floor(v.toDouble()))
        return QString::number(v.toLongLong());
    return v.toString().trimmed().toLower();
}

// A row named for the summary by its first few values.
QString rowText(const QStringList &columns, const QVariantList &row)
{
    QStringList parts;
    // At most four values, each text cut to 40 characters, with dates shown as dd/MM/yyyy and Null
    // spelled out.
    for (int c = 0; c < columns.size() && c < row.size() && parts.size() < 4; ++c) {
        const QVariant &v = row.at(c);
        parts << QStringLiteral("%1=%2").arg(columns.at(c),
                                             v.isNull() ? QStringLiteral("Null")
                                             : v.typeId() == QMetaType::QDateTime
                                                 ? v.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"))
                                                 : v.toString().left(40));
    }
    return parts.join(QStringLiteral(", "));
}

// A date column's value: a Jet date, or text typed as a date. Invalid
// QVariant (not null) when it is no date.
QVariant asDate(const QVariant &v, bool *ok)
{
    *ok = true;
    // Null or blank text gives a typed empty date with ok still true, so the row is kept.
    if (v.isNull())
        return QVariant(QMetaType(QMetaType::QDate));
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().date().isValid())
        return v.toDateTime().date();
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return QVariant(QMetaType(QMetaType::QDate));
    // Tried in this order and day first, so "3/7/2001" reads as 3 July 2001.
    for (const QString &format : {QStringLiteral("d/M/yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("d-M-yyyy")}) {
        const QDate d = QDate::fromString(text, format);
        if (d.isValid())
            return d;
    }
    *ok = false;
    return {};
}

// The member's photograph, looked up by its file name in the folder the
// old PC's pictures were copied to, and copied into the data home.
QString copyPicture(const QString &stored, const QString &memberId, const AccessImportRequest &request,
                    QStringList *notes, QStringList *copied)
{
    QString name = stored.trimmed();
    // Keeps what follows the last backslash or slash, so "C:\pics\M12.jpg" gives "M12.jpg". A
    // value ending in a separator leaves the stored text unchanged.
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    if (name.isEmpty())
        return stored;
    const QDir from(request.picturesFrom);
    QString found;
    // The file name is matched without regard to case, and the first match is taken.
    for (const QString &f : from.entryList(QDir::Files)) {
        if (f.compare(name, Qt::CaseInsensitive) == 0) {
            found = from.filePath(f);
            break;
        }
    }
    if (found.isEmpty()) {
        *notes << QStringLiteral("member %1: the photograph %2 is not in %3")
                      .arg(memberId, name, QDir::toNativeSeparators(request.picturesFrom));
        return stored;
    }
    QDir().mkpath(request.picturesTo);
    // A name of its own in pictures/, never one that is there already.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    // Characters other than letters, digits, dot, underscore and hyphen become "_", so "my
    // photo.jpg" becomes "my_photo.jpg". A leading dot gets "_" in front.
    QString safe = QFileInfo(found).fileName().replace(unsafe, QStringLiteral("_"));
    if (safe.startsWith(QLatin1Char('.')))
        safe.prepend(QLatin1Char('_'));
    QString target = QDir(request.picturesTo).filePath(safe);
    // When the name is taken, it tries "2-my_photo.jpg", then "3-my_photo.jpg", and so on until
    // one is free.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QDir(request.picturesTo).filePath(QStringLiteral("%1-%2").arg(n).arg(safe));
    if (!QFile::copy(found, target)) {
        *notes << QStringLiteral("member %1: the photograph %2 could not be copied").arg(memberId, name);
        return stored;
    }
    // Kept so that a failed import can delete it. The returned path replaces the stored value in
    // the row.
    copied->append(target);
    *notes << QStringLiteral("member %1: photograph %2 copied").arg(memberId, name);
    return target;
}

// Holds references to the caller's source, request and progress, so these must outlive run().
// m_copies carries the accession numbers written to book over to the loan tables that follow it.
class Importer
{
public:
    Importer(const AccessSource &source, const AccessImportRequest &request, AccessImportSummary *summary,
             const AccessImportProgress &progress)
        : m_source(source), m_request(request), m_summary(summary), m_progress(progress)
    {
    }

    // Stops at the first table that fails or is cancelled. The library details and the rule check
    // run only after every table has been copied.
    bool run()
    {
        for (const TableRule &rule : kTables) {
            if (!copyTable(rule))
                return false;
        }
        return finish() && check();
    }

private:
    bool fail(const QString &why)
    {
        m_summary->error = why;
        return false;
    }

    bool copyTable(const TableRule &rule)
    {
        const QString table = QString::fromLatin1(rule.name);
        const QString from = FindAccessTable(m_source, table);
        // A table the file lacks is left empty and noted. bookstatus is not noted, because the
        // program's own status rows are there already.
        if (from.isEmpty()) {
            if (table != QLatin1String("bookstatus"))
                m_summary->missingTables << table;
            return true;
        }
        QStringList ours;
        QString error;
        if (!Db::columnNames(kConnection, table, &ours, &error))
            return fail(error);
        const QList<AccessColumn> theirs = m_source.columns(from);
        // Each column of the file to one of ours, by name without regard to case.
        QList<int> target;
        QStringList names;
        for (const AccessColumn &c : theirs) {
            // A column maps only when its lowercased name equals one of ours exactly. Unmatched
            // columns are listed as skipped.
            const int at = ours.indexOf(c.name.toLower());
            target << at;
            names << c.name;
            if (at < 0)
                m_summary->skippedColumns << QStringLiteral("%1.%2").arg(from, c.name);
        }
        // Card returns were written without naming their columns: member,
        // cards, date, refund, whatever the columns were called.
        if (table == QLatin1String("cardsreturned") && !target.contains(ours.indexOf(QStringLiteral("memberid")))) {
            static const QStringList order{"memberid", "cardsreturned", "returndt", "refund"};
            for (int c = 0; c < target.size() && c < order.size(); ++c) {
                target[c] = ours.indexOf(order.at(c));
                m_summary->skippedColumns.removeAll(QStringLiteral("%1.%2").arg(from, names.at(c)));
            }
        }
        QStringList columns;
        QList<int> positions;
        for (int c = 0; c < target.size(); ++c) {
            // Only mapped columns are used. When two file columns map to the same column, the
            // first wins. positions keeps each used column's index in the file's row.
            if (target.at(c) >= 0 && !columns.contains(ours.at(target.at(c)))) {
                columns << ours.at(target.at(c));
                positions << c;
            }
        }
        AccessImportSummary::Table counts{from, 0, 0};
        if (columns.isEmpty()) {
            m_summary->tables << counts;
            return true;
        }
        // Indexes into columns. -1 means the column did not map, which turns its check off.
        const int keyAt = rule.key ? columns.indexOf(QString::fromLatin1(rule.key)) : -1;
        const int copyAt = rule.copyOf ? columns.indexOf(QString::fromLatin1(rule.copyOf)) : -1;
        const int photoAt = table == QLatin1String("libmember") ? columns.indexOf(QStringLiteral("photopath")) : -1;
        const int memberAt = columns.indexOf(QStringLiteral("memberid"));
        const int passwordAt = table == QLatin1String("users") ? columns.indexOf(QStringLiteral("password")) : -1;
        QSet<QString> keys;
        // The program's own status rows stay; codes it lacks are added.
        if (table == QLatin1String("bookstatus")) {
            // The status codes already present count as keys, so the file's rows with the same
            // codes are passed over.
            const Recordset own = Db::query(QStringLiteral("select statusid from bookstatus"), {}, kConnection, &error);
            if (own.failed())
                return fail(error);
            for (int r = 0; r < own.recordCount(); ++r)
                keys.insert(keyText(own.valueAt(r, 0)));
        }
        const qint64 total = m_source.rowCount(from);
        QString stop;
        const bool read = m_source.readRows(
            from,
            [&](const QVariantList &row) {
                ++counts.read;
                // Progress is reported on rows 1, 201, 401 and so on. A false answer cancels the
                // whole import.
                if (m_progress && counts.read % 200 == 1 && !m_progress(from, counts.read, total)) {
                    m_summary->cancelled = true;
                    return false;
                }
                QVariantList values;
                QStringList shown;
                for (int i = 0; i < positions.size(); ++i) {
                    values << row.value(positions.at(i));
                    shown << columns.at(i);
                }
                // Records the row and returns true, so reading goes on to the next row.
                auto refuse = [&](const QString &reason) {
                    m_summary->refused.append({from, rowText(shown, values), reason});
                    return true;
                };
                for (int i = 0; i < columns.size(); ++i) {
                    QVariant &v = values[i];
                    // Date columns become dates or refuse the row. Other date-times are stored as
                    // ISO text.
                    if (Schema::isDateColumn(columns.at(i))) {
                        bool ok = true;
                        const QVariant date = asDate(v, &ok);
                        if (!ok)
                            return refuse(QStringLiteral("%1 is no date: %2").arg(columns.at(i), v.toString()));
                        v = date;
                    } else if (v.typeId() == QMetaType::QDateTime) {
                        v = v.toDateTime().toString(Qt::ISODate);
                    }
                }
                if (keyAt >= 0) {
                    const QString key = keyText(values.at(keyAt));
                    // Passed over silently: counted neither as written nor as refused.
                    if (table == QLatin1String("bookstatus") && keys.contains(key))
                        return true; // one of the program's own codes
                    // A Null or blank key refuses the row, and so does a key already written, by
                    // the comparison form of keyText.
                    if (values.at(keyAt).isNull() || key.isEmpty())
                        return refuse(QStringLiteral("no %1").arg(columns.at(keyAt)));
                    if (keys.contains(key))
                        return refuse(QStringLiteral("duplicate %1 %2").arg(columns.at(keyAt), values.at(keyAt).toString()));
                }
                // The accession must belong to a book row written earlier in this import, not
                // merely appear in the file.
                if (copyAt >= 0 && !m_copies.contains(values.at(copyAt).toLongLong()))
                    return refuse(QStringLiteral("accession %1 is not in the book table").arg(values.at(copyAt).toString()));
                // Runs only when a pictures folder was given and the row names a photograph.
                if (photoAt >= 0 && !m_request.picturesFrom.isEmpty() && !values.at(photoAt).toString().trimmed().isEmpty())
                    values[photoAt] = copyPicture(values.at(photoAt).toString(),
                                                  memberAt >= 0 ? values.at(memberAt).toString() : QString(), m_request,
                                                  &m_summary->pictures, &m_copiedPictures);
                // The old program kept passwords in the clear; none is
                // written so, in the library or any copy of it.
                if (passwordAt >= 0 && !values.at(passwordAt).toString().isEmpty()
                    && !IsPasswordHash(values.at(passwordAt).toString())) {
                    // A value that is already a hash is left as it is. An empty hash refuses the
                    // row rather than storing the plain text.
                    const QString hash = HashPassword(values.at(passwordAt).toString());
                    if (hash.isEmpty())
                        return refuse(QStringLiteral("the password could not be encoded"));
                    values[passwordAt] = hash;
                }
                // A Null is left out, so the column takes its default (a
                // count 0, a status 'I') as the program's own inserts do.
                QStringList named, marks;
                QVariantList bound;
                for (int i = 0; i < columns.size(); ++i) {
                    if (values.at(i).isNull())
                        continue;
                    named << quoted(columns.at(i));
                    marks << QStringLiteral("?");
                    bound << values.at(i);
                }
                if (named.isEmpty())
                    return refuse(QStringLiteral("no values"));
                // The table name comes from kTables and the column names from the schema; the
                // values are bound.
                const DbResult w = Db::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                                                .arg(table, named.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                            bound, kConnection);
                // A failed insert refuses only this row, with the engine's message as the reason.
                if (!w.ok)
                    return refuse(w.error);
                // Only a row written counts as there for the rows after it.
                if (keyAt >= 0) {
                    // The key is counted only after the insert succeeds, so a refused row does not
                    // block a later row with the same key.
                    keys.insert(keyText(values.at(keyAt)));
                    if (table == QLatin1String("book"))
                        m_copies.insert(values.at(keyAt).toLongLong());
                }
                ++counts.written;
                return true;
            },
            &stop);
        // The counts are recorded even for a cancelled or unfinished table.
        m_summary->tables << counts;
        if (m_summary->cancelled)
            return false;
        // A table that stops early without a cancel ends the import, with the reader's message or
        // a general one.
        if (!read)
            return fail(stop.isEmpty() ? QStringLiteral("The table %1 could not be read to its end.").arg(from) : stop);
        return true;
    }

    // What a library of this program keeps besides the copied rows.
    bool finish()
    {
        QString error;
        const Recordset dtl = Db::query(QStringLiteral("select count(*) from libdtl"), {}, kConnection, &error);
        if (dtl.failed())
            return fail(error);
        // With no libdtl row, one is inserted; otherwise every row gets the requested library
        // name.
        DbResult r = Db::exec(dtl.valueAt(0, 0).toLongLong() == 0 ? QStringLiteral("insert into libdtl (libname) values (?)")
                                                                  : QStringLiteral("update libdtl set libname = ?"),
                              {m_request.libraryName}, kConnection);
        // The company table is emptied and gets one row only when a serial was given.
        if (r.ok)
            r = Db::exec(QStringLiteral("delete from company"), {}, kConnection);
        if (r.ok && m_request.serial.isValid())
            r = Db::exec(QStringLiteral("insert into company (serialno,companyname,databasepath,show) values (?,?,?,?)"),
                         {m_request.serial, m_request.libraryName, m_request.folder, true}, kConnection);
        if (!r.ok)
            return fail(r.error);
        // These steps stop at the first that fails, and its error becomes the summary's error.
        if (!Schema::fillMissingKeys(kConnection, &error) || !Schema::countTitleLoans(kConnection, &error)
            || !Schema::enterOpeningDeposits(kConnection, &error) || !Schema::continueIds(kConnection, &error))
            return fail(error);
        return true;
    }

    // Rows that break the rules every library keeps are listed, none is
    // changed. The receipts ledger begins with the import, so its rules
    // do not reach back into the file's history.
    bool check()
    {
        // Rules marked as ledger rules are passed over. Each row a rule's query returns is listed
        // as "rule name: first value".
        for (const LibraryRule &rule : LibraryRules()) {
            if (rule.ledger)
                continue;
            QString error;
            const Recordset rs = Db::query(QString::fromLatin1(rule.query), {}, kConnection, &error);
            if (rs.failed())
                return fail(error);
            for (int r = 0; r < rs.recordCount(); ++r)
                m_summary->disagreements << QStringLiteral("%1: %2").arg(QString::fromLatin1(rule.name),
                                                                         rs.valueAt(r, 0).toString());
        }
        return true;
    }

    const AccessSource &m_source;
    const AccessImportRequest &m_request;
    AccessImportSummary *m_summary;
    const AccessImportProgress &m_progress;
    QSet<qlonglong> m_copies;
    QStringList m_copiedPictures;

public:
    // Removed again when the import is not kept.
    const QStringList &copiedPictures() const { return m_copiedPictures; }
};

} // namespace

// Returns true only when the new library exists at request.target. The summary is reset first and
// describes the outcome either way.
bool ImportAccessLibrary(const AccessSource &source, const AccessImportRequest &request, AccessImportSummary *summary,
                         const AccessImportProgress &progress)
{
    *summary = AccessImportSummary();
    // An existing file is never overwritten.
    if (QFileInfo::exists(request.target)) {
        summary->error = QStringLiteral("%1 exists already; an import writes a new file only.")
                             .arg(QDir::toNativeSeparators(request.target));
        return false;
    }
    // A file with neither a book nor a libmember table is refused before anything is written.
    if (FindAccessTable(source, QStringLiteral("book")).isEmpty()
        && FindAccessTable(source, QStringLiteral("libmember")).isEmpty()) {
        summary->error = QStringLiteral("The file holds no library: it has neither a book nor a libmember table.");
        return false;
    }
    // The work goes into target.part, so the target name appears only once the library is
    // complete. A leftover part file from before is removed first.
    const QString part = request.target + QStringLiteral(".part");
    QFile::remove(part);
    QString error;
    if (!Db::create(kConnection, part, &error)) {
        summary->error = error;
        QFile::remove(part);
        return false;
    }
    bool ok = false;
    {
        // Table creation, the copy and the details all share one transaction, so a failure leaves
        // no half-written rows behind.
        DbTransaction tx(kConnection);
        if (!tx.isActive()) {
            summary->error = tx.error();
        } else if (!Schema::makeTables(kConnection, true, &error)
                   || !Db::setSchemaVersion(kConnection, Schema::currentVersion(), &error)) {
            summary->error = error;
        } else {
            Importer importer(source, request, summary, progress);
            if (importer.run()) {
                ok = tx.commit();
                if (!ok)
                    summary->error = tx.error();
            }
            // On failure, the photographs copied for this import are deleted as well.
            if (!ok) {
                tx.rollback();
                for (const QString &picture : importer.copiedPictures())
                    QFile::remove(picture);
            }
        }
        // Covers failures before the Importer ran, such as a failed makeTables.
        if (!ok && tx.isActive())
            tx.rollback();
    }
    // Closed before the rename, so the file is no longer held open.
    Db::close(kConnection);
    if (ok && !QFile::rename(part, request.target)) {
        summary->error = QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(request.target));
        ok = false;
    }
    // Removes the part file and its -wal, -shm and -journal side files.
    if (!ok) {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-wal"));
        QFile::remove(part + QStringLiteral("-shm"));
        QFile::remove(part + QStringLiteral("-journal"));
    }
    return ok;
}

// A cancel is reported in place of an error. The counts, refusals and other lists follow in either
// case, and the text ends with a newline.
QString AccessImportSummary::text() const
{
    QStringList out;
    if (cancelled)
        out << QStringLiteral("The import was cancelled; no library was written.");
    else if (!error.isEmpty())
        out << QStringLiteral("The import failed; no library was written: %1").arg(error);
    out << QStringLiteral("Rows read and written, by table:");
    for (const Table &t : tables)
        out << QStringLiteral("  %1: %2 read, %3 written").arg(t.name).arg(t.read).arg(t.written);
    if (!missingTables.isEmpty())
        out << QStringLiteral("Tables the file lacks (left empty): %1").arg(missingTables.join(QStringLiteral(", ")));
    if (!skippedColumns.isEmpty())
        out << QStringLiteral("Columns skipped (no place for them): %1").arg(skippedColumns.join(QStringLiteral(", ")));
    out << QStringLiteral("Rows refused: %1").arg(refused.size());
    for (const Refusal &r : refused)
        out << QStringLiteral("  %1 (%2): %3").arg(r.table, r.row, r.reason);
    out << QStringLiteral("Rows that break a library's rules (listed, not changed): %1").arg(disagreements.size());
    for (const QString &d : disagreements)
        out << QStringLiteral("  ") + d;
    if (!pictures.isEmpty()) {
        out << QStringLiteral("Photographs:");
        for (const QString &p : pictures)
            out << QStringLiteral("  ") + p;
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Reads only the first row: the callback returns false to stop. When several columns are named
// libname, the last one wins. The result is empty when there is no libdtl table, no libname column
// or no row.
QString AccessLibraryName(const AccessSource &source)
{
    const QString dtl = FindAccessTable(source, QStringLiteral("libdtl"));
    if (dtl.isEmpty())
        return {};
    int at = -1;
    const QList<AccessColumn> columns = source.columns(dtl);
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).name.compare(QLatin1String("libname"), Qt::CaseInsensitive) == 0)
            at = c;
    }
    QString name;
    if (at >= 0) {
        QString ignored;
        source.readRows(dtl, [&](const QVariantList &row) {
            name = row.value(at).toString().trimmed();
            return false;
        }, &ignored);
    }
    return name;
}

// A registry is told apart by having a company table but no libmember table.
bool IsAccessRegistry(const AccessSource &source)
{
    return !FindAccessTable(source, QStringLiteral("company")).isEmpty()
        && FindAccessTable(source, QStringLiteral("libmember")).isEmpty();
}

// Empty unless both companyname and serialno are found. Each row's file is LibraryN.mdb in the
// registry's folder, with N the serial as an integer, so serial 7 gives Library7.mdb. The file
// stays empty when no such file exists, and the last case-insensitive match wins.
QList<AccessListedLibrary> AccessRegistryLibraries(const AccessSource &registry, const QString &registryPath)
{
    QList<AccessListedLibrary> out;
    const QString company = FindAccessTable(registry, QStringLiteral("company"));
    int nameAt = -1, serialAt = -1;
    const QList<AccessColumn> columns = registry.columns(company);
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).name.compare(QLatin1String("companyname"), Qt::CaseInsensitive) == 0)
            nameAt = c;
        if (columns.at(c).name.compare(QLatin1String("serialno"), Qt::CaseInsensitive) == 0)
            serialAt = c;
    }
    if (nameAt < 0 || serialAt < 0)
        return out;
    const QDir beside = QFileInfo(registryPath).absoluteDir();
    const QStringList files = beside.entryList(QDir::Files);
    QString ignored;
    registry.readRows(company, [&](const QVariantList &row) {
        AccessListedLibrary l{row.value(nameAt).toString().trimmed(), row.value(serialAt), {}};
        const QString wanted = QStringLiteral("Library%1.mdb").arg(row.value(serialAt).toLongLong());
        for (const QString &f : files) {
            if (f.compare(wanted, Qt::CaseInsensitive) == 0)
                l.file = beside.filePath(f);
        }
        out << l;
        return true;
    }, &ignored);
    return out;
}
