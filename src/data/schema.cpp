#include "data/schema.h"

#include "data/database.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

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
    "create table booktitle (titleid integer primary key, name text collate nocase,"
    " inenglish boolean not null default 1)",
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
};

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
};

const char *const kRows[] = {
    "insert into bookstatus (statusid, status) values ('I', 'Inside Library')",
    "insert into bookstatus (statusid, status) values ('O', 'Outside Library')",
    "insert into bookstatus (statusid, status) values ('L', 'Lost')",
};

} // namespace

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

bool createTemplate(const QString &path, QString *error)
{
    if (QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("%1 already exists").arg(path);
        return false;
    }
    const QString conn = QStringLiteral("schema-template");
    bool ok = Db::create(conn, path, error);
    if (ok) {
        DbTransaction tx(conn);
        for (const QString &stmt : templateStatements()) {
            const DbResult r = Db::exec(stmt, {}, conn);
            if (!r.ok) {
                if (error)
                    *error = r.error;
                ok = false;
                break;
            }
        }
        if (ok)
            ok = tx.commit();
    }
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

QStringList tableNames()
{
    QStringList names;
    static const QRegularExpression re(QStringLiteral("^create table (\\w+)"));
    for (const char *stmt : kTables)
        names << re.match(QString::fromLatin1(stmt)).captured(1);
    return names;
}

} // namespace Schema
