#include "data/schema.h"

#include "data/clock.h"
#include "data/database.h"
#include "data/recordset.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace Schema {

namespace {

// Text columns compare without regard to case, as the statements expect.
// Dates are ISO text so they sort and compare as dates.
const char *const kTables[] = {
    "create table company ("
    " serialno integer primary key autoincrement,"
    " companyname text collate nocase unique,"
    " databasepath text collate nocase,"
    " show boolean not null default 0,"
    " defaultcompany boolean not null default 0,"
    " lastuser text collate nocase)",

    "create table subjects (Subid integer primary key, subname text collate nocase)",
    "create table author (authorid integer primary key, name text collate nocase)",
    "create table publisher (publisherid integer primary key, name text collate nocase)",
    // sortkey: a Hindi title's place in Devanagari order, kept by the
    // program, since a server cannot run the conversion that makes it.
    "create table booktitle (titleid integer primary key, name text collate nocase,"
    " inenglish boolean not null default 1, sortkey text)",
    "create table almirah (almirahno text collate nocase primary key, lasttagno integer not null default 0)",

    "create table book ("
    " accessionno integer primary key,"
    " titleid integer, publisherid integer, authorid integer,"
    " subject text collate nocase, edition text collate nocase, price real,"
    " inenglish boolean not null default 1,"
    " vendor text collate nocase, purchasedate date, billno text collate nocase,"
    " almirahno text collate nocase, tagno integer,"
    " statusid text collate nocase not null default 'I')",

    "create table bookstatus (statusid text collate nocase primary key, status text collate nocase)",

    "create table vendors ("
    " libname text collate nocase unique, add1 text collate nocase, add2 text collate nocase,"
    " city text collate nocase, state text collate nocase, phone text collate nocase,"
    " contactperson text collate nocase, logopath text)",

    "create table libmember ("
    " memberid text collate nocase primary key, type text collate nocase,"
    " name text collate nocase, title text collate nocase,"
    " address text collate nocase, city text collate nocase, state text collate nocase,"
    " phone text collate nocase, dob date, IssueDt date, months integer,"
    " deposit real not null default 0, refund real not null default 0,"
    " cardsissued integer not null default 0, cardsavailable integer not null default 0,"
    " cardsreturned integer not null default 0, cardslost integer not null default 0,"
    " remarks text collate nocase, photopath text)",

    "create table cardsissued (memberid text collate nocase, cardsissued integer,"
    " issuedt date, deposit real)",
    "create table cardsreturned (memberid text collate nocase, cardsreturned integer,"
    " returndt date, refund real)",

    "create table bookissue (Accessionno integer, MemberId text collate nocase,"
    " Issuedt date, Duedt date, returnDt date, latefee integer)",
    "create table booklost (accessionno integer, lostdate date)",
    "create table advancedbooking (bookingid integer primary key, bookingdate date,"
    " memberid text collate nocase, title text collate nocase, publisher text collate nocase,"
    " author text collate nocase, subject text collate nocase, returndate date)",

    "create table libdtl (libname text collate nocase, add1 text collate nocase,"
    " add2 text collate nocase, city text collate nocase, state text collate nocase,"
    " phone text collate nocase, contactperson text collate nocase, logopath text)",
    "create table users (user text collate nocase unique, password text,"
    " permission text collate nocase)",
    "create table userdtl (user text collate nocase, menu text collate nocase, show boolean)",

    // The library's loan rules (one row; none: the defaults), its holiday
    // calendar, and the dates reminder letters were sent for each loan.
    "create table loanrules (loandays integer not null default 7, feeperday integer not null default 1,"
    " gracedays integer not null default 0, feecap integer not null default 0,"
    " closeddayscount boolean not null default 1, closedweekdays text)",
    "create table holiday (holidaydate date primary key, name text collate nocase)",
    "create table reminder (accessionno integer, memberid text collate nocase, issuedt date, remindedon date)",

    // One row for every rupee taken or paid back at the desk, written in the
    // payment's own transaction; amounts in paise so sums are exact. Numbers
    // come from the counter, so they run without gaps.
    "create table receipt (receiptno integer primary key, receiptdt date, receipttime text,"
    " operator text collate nocase, memberid text collate nocase, kind text collate nocase,"
    " paise integer not null default 0, accessionno integer, loanissuedt date, cancels integer,"
    " remarks text collate nocase)",
    "create table receiptcounter (lastno integer not null default 0)",
    // How often each title was lent in each year, kept with every issue, so
    // the most lent titles are read without counting every loan.
    "create table titleloans (titleid integer, loanyear integer, loans integer not null default 0)",
    // The day each copy's spine label was last printed.
    "create table booklabel (accessionno integer, printeddt date)",
};

// Tables a library of an older version may lack: made when it is opened.
const char *const kLaterTables[] = {"loanrules", "holiday", "reminder", "receipt", "receiptcounter", "titleloans", "booklabel"};

const char *const kIndexes[] = {
    "create index book_title on book(titleid)",
    "create index book_status on book(statusid)",
    "create index book_vendor on book(vendor)",
    "create index book_subject on book(subject)",
    // Find and Update searches by author and by publisher.
    "create index book_author on book(authorid)",
    "create index book_publisher on book(publisherid)",
    "create index bookissue_accession on bookissue(Accessionno, returnDt)",
    // A member's open loans and whole history; returnDt second serves both.
    "create index bookissue_member on bookissue(MemberId, returnDt)",
    // Loans of a period (the history reports' "between dates").
    "create index bookissue_issuedt on bookissue(Issuedt)",
    // Books back on a day (the Today window, the day's returns).
    "create index bookissue_returndt on bookissue(returnDt)",
    // No copy can have two open loans, whatever two desks do at once.
    "create unique index bookissue_open_copy on bookissue(Accessionno) where returnDt is null",
    "create index advancedbooking_title on advancedbooking(title)",
    // The member list of the book transactions window, in name order.
    "create index libmember_name on libmember(name, memberid)",
    "create index booklost_accession on booklost(accessionno)",
    "create index advancedbooking_member on advancedbooking(memberid)",
    "create index cardsissued_member on cardsissued(memberid)",
    "create index cardsreturned_member on cardsreturned(memberid)",
    "create index userdtl_user on userdtl(user)",
    "create index subjects_name on subjects(subname)",
    "create index author_name on author(name)",
    "create index publisher_name on publisher(name)",
    "create index booktitle_name on booktitle(name, inenglish)",
    "create index reminder_loan on reminder(accessionno, memberid)",
    "create index receipt_day on receipt(receiptdt)",
    "create index receipt_member on receipt(memberid)",
    "create unique index titleloans_key on titleloans(titleid, loanyear)",
    "create index booklabel_accession on booklabel(accessionno)",
};

const char *const kRows[] = {
    "insert into bookstatus (statusid, status) values ('I', 'Inside Library')",
    "insert into bookstatus (statusid, status) values ('O', 'Outside Library')",
    "insert into bookstatus (statusid, status) values ('L', 'Lost')",
    "insert into receiptcounter (lastno) values (0)",
};

} // namespace

namespace {

bool s_openedLedger = false;

// Version 1: the first file that carried its version.
// Version 2: Hindi titles carry their sort key.
// Version 3: loan rules, holidays, reminders and the receipts ledger.
// Version 4: refunds in whole paise; a cancelled late fee is off its loan.
constexpr int kCurrentVersion = 4;

struct ColumnDef
{
    QString name;
    QString definition; // as written after the name
};

// The columns of each table, in the order of its statement.
const QList<QPair<QString, QList<ColumnDef>>> &tableColumns()
{
    static const QList<QPair<QString, QList<ColumnDef>>> tables = [] {
        QList<QPair<QString, QList<ColumnDef>>> out;
        static const QRegularExpression head(QStringLiteral("^create table (\\w+) \\((.*)\\)$"));
        for (const char *stmt : kTables) {
            const QRegularExpressionMatch m = head.match(QString::fromLatin1(stmt));
            QList<ColumnDef> columns;
            for (const QString &part : m.captured(2).split(QLatin1Char(','))) {
                const QString def = part.trimmed();
                const qsizetype blank = def.indexOf(QLatin1Char(' '));
                columns.append({def.left(blank), blank < 0 ? QString() : def.mid(blank + 1)});
            }
            out.append({m.captured(1), columns});
        }
        return out;
    }();
    return tables;
}

} // namespace

namespace {

// A receipt the library writes of itself (an opening balance, a rounding),
// inside the caller's transaction, numbered from the library's counter.
bool writeOwnReceipt(const QString &connection, const QVariant &memberId, const QString &kind, qint64 paise,
                     const QString &remarks, QString *error)
{
    const Recordset number = Db::query(QStringLiteral("update receiptcounter set lastno = lastno + 1 returning lastno"),
                                       {}, connection, error);
    if (number.failed() || number.isEmpty()) {
        if (error && !number.failed())
            *error = QStringLiteral("the receipt counter is missing");
        return false;
    }
    const DbResult w = Db::exec(QStringLiteral("insert into receipt (receiptno,receiptdt,receipttime,operator,"
                                               "memberid,kind,paise,remarks) values (?,?,?,?,?,?,?,?)"),
                                {number.valueAt(0, 0), Today(), QStringLiteral("00:00:00"), QString(), memberId, kind,
                                 paise, remarks},
                                connection);
    if (!w.ok && error)
        *error = w.error;
    return w.ok;
}

} // namespace

bool enterOpeningDeposits(const QString &connection, QString *error, bool *entered)
{
    const Recordset members = Db::query(QStringLiteral("select memberid, coalesce(deposit,0) - coalesce(refund,0)"
                                                       " from libmember order by memberid"),
                                        {}, connection, error);
    if (members.failed())
        return false;
    for (int r = 0; r < members.recordCount(); ++r) {
        const qint64 paise = qRound64(members.valueAt(r, 1).toDouble() * 100);
        if (paise == 0)
            continue;
        if (!writeOwnReceipt(connection, members.valueAt(r, 0), QStringLiteral("OPENING"), paise,
                             QStringLiteral("deposit held when receipts began"), error))
            return false;
        if (entered)
            *entered = true;
    }
    return true;
}

bool mendMoney(const QString &connection, QString *error)
{
    auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Money once kept with fractions of a paisa is rounded to the paisa
    // (refunds to what their receipts hold).
    for (const char *sql : {"update cardsreturned set refund = round(refund * 100) / 100"
                            " where abs(refund * 100 - round(refund * 100)) > 0.001",
                            "update libmember set refund = round(refund * 100) / 100"
                            " where abs(refund * 100 - round(refund * 100)) > 0.001",
                            "update libmember set deposit = round(deposit * 100) / 100"
                            " where abs(deposit * 100 - round(deposit * 100)) > 0.001"}) {
        const DbResult w = Db::exec(QString::fromLatin1(sql), {}, connection);
        if (!w.ok)
            return failed(w.error);
    }
    // Only what rounding moved is put right: at most a paisa a refund row.
    // Larger differences (refunds from before receipts were kept, a library
    // brought in from elsewhere) are history, not rounding, and stay.
    const Recordset members = Db::query(
        QStringLiteral("select m.memberid, (select sum(c.refund) from cardsreturned c where c.memberid = m.memberid),"
                       " (select count(*) from cardsreturned c where c.memberid = m.memberid),"
                       " (select sum(p.paise) from receipt p where p.kind = 'REFUND' and p.memberid = m.memberid),"
                       " (select count(*) from receipt p where p.kind = 'REFUND' and p.memberid = m.memberid),"
                       " m.refund from libmember m where exists (select 1 from cardsreturned c where c.memberid = m.memberid)"),
        {}, connection, error);
    if (members.failed())
        return false;
    for (int r = 0; r < members.recordCount(); ++r) {
        const QVariant id = members.valueAt(r, 0);
        const double refunds = members.valueAt(r, 1).toDouble();
        const qint64 rows = members.valueAt(r, 2).toLongLong();
        const qint64 kept = qRound64(members.valueAt(r, 5).toDouble() * 100);
        if (kept != qRound64(refunds * 100) && std::abs(kept - qRound64(refunds * 100)) <= rows) {
            const DbResult w = Db::exec(QStringLiteral("update libmember set refund = ? where memberid = ?"),
                                        {refunds, id}, connection);
            if (!w.ok)
                return failed(w.error);
        }
        const qint64 receiptRows = members.valueAt(r, 4).toLongLong();
        const qint64 difference = qRound64(refunds * 100) + members.valueAt(r, 3).toLongLong();
        if (receiptRows == 0 || difference == 0 || std::abs(difference) > receiptRows)
            continue;
        if (!writeOwnReceipt(connection, id, QStringLiteral("REFUND"), -difference,
                             QStringLiteral("refunds rounded to whole paise"), error))
            return false;
    }
    // A late fee whose receipt was cancelled is owed no more.
    const DbResult fees = Db::exec(
        QStringLiteral("update bookissue set latefee = 0 where latefee <> 0 and exists (select 1 from receipt r"
                       " where r.kind = 'LATEFEE' and r.accessionno = bookissue.accessionno"
                       " and r.memberid = bookissue.memberid and r.loanissuedt = bookissue.issuedt"
                       " and exists (select 1 from receipt c where c.cancels = r.receiptno))"
                       " and not exists (select 1 from receipt r where r.kind = 'LATEFEE'"
                       " and r.accessionno = bookissue.accessionno and r.memberid = bookissue.memberid"
                       " and r.loanissuedt = bookissue.issuedt"
                       " and not exists (select 1 from receipt c where c.cancels = r.receiptno))"),
        {}, connection);
    return fees.ok || failed(fees.error);
}

namespace {

bool openLedger(const QString &connection, QString *error)
{
    bool entered = false;
    const bool ok = enterOpeningDeposits(connection, error, &entered);
    if (entered)
        s_openedLedger = true;
    return ok;
}

} // namespace

bool countTitleLoans(const QString &connection, QString *error)
{
    // Loans a day per title, gathered into years here: the same statement
    // on either engine.
    const Recordset days = Db::query(QStringLiteral("select b.titleid, i.Issuedt, count(*) from bookissue i"
                                                    " join book b on b.accessionno = i.Accessionno"
                                                    " where b.titleid is not null group by b.titleid, i.Issuedt"),
                                     {}, connection, error);
    if (days.failed())
        return false;
    QHash<QPair<qint64, int>, qint64> years;
    for (int r = 0; r < days.recordCount(); ++r) {
        const QDate day = days.valueAt(r, 1).toDate();
        if (day.isValid())
            years[{days.valueAt(r, 0).toLongLong(), day.year()}] += days.valueAt(r, 2).toLongLong();
    }
    const DbResult cleared = Db::exec(QStringLiteral("delete from titleloans"), {}, connection);
    if (!cleared.ok) {
        if (error)
            *error = cleared.error;
        return false;
    }
    for (auto it = years.cbegin(); it != years.cend(); ++it) {
        const DbResult w = Db::exec(QStringLiteral("insert into titleloans (titleid, loanyear, loans) values (?,?,?)"),
                                    {it.key().first, it.key().second, it.value()}, connection);
        if (!w.ok) {
            if (error)
                *error = w.error;
            return false;
        }
    }
    return true;
}

bool takeOpenedLedger()
{
    const bool opened = s_openedLedger;
    s_openedLedger = false;
    return opened;
}

int currentVersion()
{
    return kCurrentVersion;
}

bool missingParts(const QString &connection, QStringList *missing, QString *error)
{
    missing->clear();
    for (const auto &[table, columns] : tableColumns()) {
        QStringList names;
        if (!Db::columnNames(connection, table, &names, error))
            return false;
        if (names.isEmpty()) {
            missing->append(table);
            continue;
        }
        const QSet<QString> present(names.cbegin(), names.cend());
        for (const ColumnDef &c : columns) {
            if (!present.contains(c.name.toLower()))
                missing->append(table + QLatin1Char('.') + c.name);
        }
    }
    return true;
}

bool upgrade(const QString &connection, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    bool read = false;
    QString why;
    const int version = Db::schemaVersion(connection, &read, &why);
    if (!read)
        return fail(why);
    if (version > kCurrentVersion)
        return fail(QStringLiteral("it was made by a newer version of Quillmere (file version %1, this program %2)")
                        .arg(version)
                        .arg(kCurrentVersion));
    if (version == kCurrentVersion)
        return true;
    QStringList missing;
    if (!missingParts(connection, &missing, &why))
        return fail(why);
    // One transaction: a file is either upgraded whole or left as it was.
    DbResult r = Db::exec(QStringLiteral("begin"), {}, connection);
    if (!r.ok)
        return fail(r.error);
    auto undo = [&](const QString &why) {
        Db::exec(QStringLiteral("rollback"), {}, connection);
        s_openedLedger = false;
        return fail(why);
    };
    for (const char *later : kLaterTables) {
        const QString table = QString::fromLatin1(later);
        if (!missing.contains(table))
            continue;
        for (const char *stmt : kTables) {
            if (QString::fromLatin1(stmt).startsWith(QStringLiteral("create table %1 (").arg(table))) {
                r = Db::exec(QString::fromLatin1(stmt), {}, connection);
                if (!r.ok)
                    return undo(r.error);
            }
        }
    }
    // A library made before the ledger starts it from the deposits its
    // members hold now.
    if (missing.contains(QStringLiteral("receiptcounter"))
        && !Db::exec(QStringLiteral("insert into receiptcounter (lastno) values (0)"), {}, connection).ok)
        return undo(QStringLiteral("the receipt counter could not be made"));
    if (missing.contains(QStringLiteral("receipt")) && !openLedger(connection, &why))
        return undo(why);
    if (missing.contains(QStringLiteral("titleloans"))
        && (!Db::exec(QStringLiteral("create unique index titleloans_key on titleloans(titleid, loanyear)"), {},
                      connection).ok
            || !countTitleLoans(connection, &why)))
        return undo(why.isEmpty() ? QStringLiteral("the loans of each title could not be counted") : why);
    for (const auto &[table, columns] : tableColumns()) {
        for (const ColumnDef &c : columns) {
            if (!missing.contains(table + QLatin1Char('.') + c.name))
                continue;
            // Keys cannot be added to a table that has rows: such a file is
            // no library of ours and is refused by the schema check after.
            if (c.definition.contains(QLatin1String("primary key")) || c.definition.contains(QLatin1String("unique")))
                continue;
            r = Db::exec(QStringLiteral("alter table %1 add column %2 %3").arg(table, c.name, c.definition), {},
                         connection);
            if (!r.ok)
                return undo(r.error);
        }
    }
    if (version < 2 && !fillMissingKeys(connection, &why))
        return undo(why);
    if (version < 4 && !mendMoney(connection, &why))
        return undo(why);
    // A server's texts take the file's order (its functions made again too).
    if (version < 4 && !Db::prepareLibrary(connection, &why))
        return undo(why);
    if (!Db::setSchemaVersion(connection, kCurrentVersion, &why))
        return undo(why);
    r = Db::exec(QStringLiteral("commit"), {}, connection);
    if (!r.ok)
        return undo(r.error);
    return true;
}

QStringList templateStatements()
{
    QStringList out;
    for (const char *s : kTables)
        out << QString::fromLatin1(s);
    for (const char *s : kIndexes)
        out << QString::fromLatin1(s);
    for (const char *s : kRows)
        out << QString::fromLatin1(s);
    return out;
}

bool fillMissingKeys(const QString &connection, QString *error)
{
    const Db::TextFunction key = Db::textFunction(QStringLiteral("hindikey"));
    if (!key)
        return true;
    const Recordset titles = Db::query(QStringLiteral("select titleid, name from booktitle"
                                                      " where not inenglish and name is not null and sortkey is null"),
                                       {}, connection, error);
    if (titles.failed())
        return false;
    for (int r = 0; r < titles.recordCount(); ++r) {
        const DbResult w = Db::exec(QStringLiteral("update booktitle set sortkey = ? where titleid = ?"),
                                    {key(titles.valueAt(r, 1).toString()), titles.valueAt(r, 0)}, connection);
        if (!w.ok) {
            if (error)
                *error = w.error;
            return false;
        }
    }
    return true;
}

void keepSortKeys(const QString &connection)
{
    // Titles written by another program (an import, a hand-made row) get
    // their key when the library opens; a library that cannot be written
    // keeps its order as it was.
    QString why;
    const bool any = Db::scalar(QStringLiteral("select count(*) from booktitle where not inenglish and name is not null"
                                               " and sortkey is null"),
                                {}, connection)
                         .toLongLong()
                     > 0;
    if (!any)
        return;
    const DbResult begun = Db::exec(QStringLiteral("begin"), {}, connection);
    if (begun.ok && fillMissingKeys(connection, &why) && Db::exec(QStringLiteral("commit"), {}, connection).ok)
        return;
    if (begun.ok)
        Db::exec(QStringLiteral("rollback"), {}, connection);
    qWarning("sort keys of Hindi titles: %s", qPrintable(why));
}

void addMissingIndexes(const QString &connection)
{
    // Libraries made before an index was added get it when they are opened;
    // an index already there costs only a look at the schema. An index that
    // cannot be built (a read-only file) leaves the library as fast as it was.
    static const QRegularExpression head(QStringLiteral("^create (unique )?index "));
    for (const char *s : kIndexes) {
        QString stmt = QString::fromLatin1(s);
        stmt.replace(head, QStringLiteral("create \\1index if not exists "));
        const DbResult r = Db::exec(stmt, {}, connection);
        if (!r.ok)
            qWarning("%s: %s", s, qPrintable(r.error));
    }
}

bool makeTables(const QString &connection, bool statusRows, QString *error)
{
    if (!Db::prepareLibrary(connection, error))
        return false;
    for (const QString &stmt : templateStatements()) {
        if (!statusRows && stmt.startsWith(QLatin1String("insert"), Qt::CaseInsensitive))
            continue;
        const DbResult r = Db::exec(stmt, {}, connection);
        if (!r.ok) {
            if (error)
                *error = r.error;
            return false;
        }
    }
    return true;
}

bool build(const QString &connection, QString *error)
{
    DbTransaction tx(connection);
    bool ok = makeTables(connection, true, error);
    if (ok)
        ok = Db::setSchemaVersion(connection, kCurrentVersion, error);
    if (ok)
        ok = tx.commit();
    return ok;
}

bool continueIds(const QString &connection, QString *error)
{
    static const QRegularExpression key(QStringLiteral("^create table (\\w+) \\(\\s*(\\w+) integer primary key"));
    for (const char *stmt : kTables) {
        const QRegularExpressionMatch m = key.match(QString::fromLatin1(stmt));
        if (m.hasMatch() && !Db::continueIds(connection, m.captured(1), m.captured(2), error))
            return false;
    }
    return true;
}

bool createTemplate(const QString &path, QString *error)
{
    if (QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("%1 already exists").arg(path);
        return false;
    }
    const QString conn = QStringLiteral("schema-template");
    bool ok = Db::create(conn, path, error) && build(conn, error);
    Db::close(conn);
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool isDateColumn(const QString &columnName)
{
    static const QSet<QString> dates = [] {
        QSet<QString> s;
        static const QRegularExpression re(QStringLiteral("(\\w+) date\\b"));
        for (const char *stmt : kTables) {
            auto it = re.globalMatch(QString::fromLatin1(stmt));
            while (it.hasNext())
                s.insert(it.next().captured(1).toLower());
        }
        return s;
    }();
    return dates.contains(columnName.toLower());
}

QStringList laterTableNames()
{
    QStringList out;
    for (const char *t : kLaterTables)
        out << QString::fromLatin1(t);
    return out;
}

QStringList tableNames()
{
    QStringList names;
    static const QRegularExpression re(QStringLiteral("^create table (\\w+)"));
    for (const char *stmt : kTables)
        names << re.match(QString::fromLatin1(stmt)).captured(1);
    return names;
}

} // namespace Schema
