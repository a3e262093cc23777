/*
 * Wraps Db::exec and Db::scalar in small helpers that insert members, books, loans and bookings,
 * and that read back the single values the circulation tests assert on. addBook first finds or
 * adds the title, author and publisher rows it refers to, taking the largest existing id plus one
 * for a new row, so a test can add books against empty master tables. Each writer reports only a
 * bool, and each reader returns the first column of its query.
 */
#pragma once

// Members, books and loans for the circulation tests, written straight into
// the tables so that each test starts from the state it needs.

#include "data/database.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace fixture {

inline bool exec(const QString &sql, const QVariantList &binds = {})
{
    // Only the ok flag of the result is kept; any error detail is dropped.
    return Db::exec(sql, binds).ok;
}

struct Member
{
    QString id;
    QString name;
    // The defaults describe a member with two cards, both free.
    int cardsIssued = 2;
    int cardsAvailable = 2;
    int cardsReturned = 0;
    int cardsLost = 0;
    QString phone = QStringLiteral("2223");
};

inline bool addMember(const Member &m)
{
    // Every member is written with a deposit of 100, whatever else the struct holds.
    return exec(QStringLiteral("insert into libmember (memberid,name,cardsissued,cardsavailable,cardsreturned,"
                               "cardslost,phone,deposit) values (?,?,?,?,?,?,?,100)"),
                {m.id, m.name, m.cardsIssued, m.cardsAvailable, m.cardsReturned, m.cardsLost, m.phone});
}

// The id of a name in a master table, added when missing.
inline int nameId(const QString &table, const QString &idColumn, const QString &name)
{
    // Returns the existing id when a row with that name exists; the table and column names go into
    // the SQL text, while the name is bound.
    const QVariant id = Db::scalar(QStringLiteral("select %1 from %2 where name = ?").arg(idColumn, table), {name});
    if (id.isValid())
        return id.toInt();
    // coalesce makes the first id in an empty table 1.
    const int next = Db::scalar(QStringLiteral("select coalesce(max(%1),0)+1 from %2").arg(idColumn, table)).toInt();
    exec(QStringLiteral("insert into %1 (%2,name) values (?,?)").arg(table, idColumn), {next, name});
    return next;
}

struct Book
{
    qlonglong accession = 0;
    QString title = QStringLiteral("GODAN");
    bool english = true;
    QString status = QStringLiteral("I");
    QString author = QStringLiteral("PREMCHAND");
    QString publisher = QStringLiteral("RUPA");
    QString subject = QStringLiteral("FICTION");
};

inline bool addBook(const Book &b)
{
    // A title is matched on name and language together, so the same name in both languages gives
    // two title rows.
    const QVariant title = Db::scalar(QStringLiteral("select titleid from booktitle where name = ? and inenglish = ?"),
                                      {b.title, b.english});
    // An invalid result reads as 0 here and is replaced by a new id below.
    int titleId = title.toInt();
    if (!title.isValid()) {
        titleId = Db::scalar(QStringLiteral("select coalesce(max(titleid),0)+1 from booktitle")).toInt();
        exec(QStringLiteral("insert into booktitle (titleid,name,inenglish) values (?,?,?)"), {titleId, b.title, b.english});
    }
    // The language flag is written to both the title row and the copy.
    return exec(QStringLiteral("insert into book (accessionno,titleid,authorid,publisherid,subject,inenglish,statusid)"
                               " values (?,?,?,?,?,?,?)"),
                {b.accession, titleId, nameId(QStringLiteral("author"), QStringLiteral("authorid"), b.author),
                 nameId(QStringLiteral("publisher"), QStringLiteral("publisherid"), b.publisher), b.subject,
                 b.english, b.status});
}

// A loan; open while returned is invalid.
inline bool addLoan(qlonglong accession, const QString &member, const QDate &issued, const QDate &due,
                    const QDate &returned = QDate(), int fee = 0)
{
    // Dates are stored as ISO text; an open loan gets null for both returnDt and latefee and
    // ignores fee, which is what openLoans counts.
    return exec(QStringLiteral("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt,returnDt,latefee)"
                               " values (?,?,?,?,?,?)"),
                {accession, member, issued.toString(Qt::ISODate), due.toString(Qt::ISODate),
                 returned.isValid() ? QVariant(returned.toString(Qt::ISODate)) : QVariant(),
                 returned.isValid() ? QVariant(fee) : QVariant()});
}

inline bool addBooking(int id, const QString &member, const QString &title, const QString &author = {},
                       const QString &publisher = {}, const QString &subject = {})
{
    // Every booking gets the same fixed booking date.
    return exec(QStringLiteral("insert into advancedbooking (bookingid,bookingdate,memberid,title,author,publisher,"
                               "subject) values (?,?,?,?,?,?,?)"),
                {id, QDate(2024, 1, 2).toString(Qt::ISODate), member, title, author, publisher, subject});
}

inline QVariant value(const QString &sql, const QVariantList &binds = {})
{
    return Db::scalar(sql, binds);
}

inline int cardsFree(const QString &member)
{
    // A member with no row reads as 0 free cards, because an invalid QVariant converts to 0.
    return value(QStringLiteral("select cardsavailable from libmember where memberid = ?"), {member}).toInt();
}

inline QString status(qlonglong accession)
{
    // A copy with no row gives an empty string.
    return value(QStringLiteral("select statusid from book where accessionno = ?"), {accession}).toString();
}

inline int openLoans(qlonglong accession)
{
    // Counts only open loans, those with a null return date, as addLoan writes them when returned
    // is invalid.
    return value(QStringLiteral("select count(*) from bookissue where accessionno = ? and returndt is null"),
                 {accession}).toInt();
}

inline int loans()
{
    // Counts every loan, open or returned.
    return value(QStringLiteral("select count(*) from bookissue")).toInt();
}

} // namespace fixture
