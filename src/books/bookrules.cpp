/*
 * Builds the SQL for the book list and the book search, and turns status texts, status codes and
 * typed numbers into what the find and detail windows show. The list columns and the join of book
 * with its title, author, publisher and status tables are kept once, in kBookListColumns and
 * kBookListTables. Every statement shares them, so search rows come out in the same field order as
 * BookListStatement's. Search values are collected in the same order as their markers appear in
 * the where clause, and the caller binds them in that order.
 */
#include "books/bookrules.h"

#include "data/statements.h"

#include <cmath>

namespace {

const QString kBookListColumns = QStringLiteral(
    "bk.accessionno,bt.name as title,a.name as author,p.name as publisher,bk.subject,bk.edition,"
    "bk.price,bk.almirahno,bk.tagno,case when bk.inenglish then 'english' else 'hindi' end as medium,bs.status");
const QString kBookListTables = QStringLiteral(
    " from book as bk,booktitle as bt,author as a,publisher as p,bookstatus as bs"
    " where bk.titleid = bt.titleid and bk.authorid = a.authorid and bk.publisherid = p.publisherid"
    " and bk.statusid = bs.statusid");

} // namespace

QString BookListStatement(bool oneBook)
{
    QString sql = QStringLiteral("select ") + kBookListColumns + kBookListTables;
    // With oneBook the caller binds one value, the accession number. The condition goes before the
    // order by because SQL needs the where part first.
    if (oneBook)
        sql += QStringLiteral(" and bk.accessionno = ?");
    sql += QStringLiteral(" order by bk.accessionno");
    return sql;
}

bool BookCriteria::isEmpty() const
{
    // titleHindi is not weighed, so a Hindi flag with every text empty still counts as no
    // criteria.
    return title.isEmpty() && author.isEmpty() && publisher.isEmpty() && subject.isEmpty() && status.isEmpty();
}


BookSearch BookSearchStatements(const BookCriteria &c)
{
    // Names are looked up in their own tables first, so the book table is
    // searched by id (through its indexes where it has them).
    QString where;
    BookSearch s;
    // Appends a condition and its value together, so each marker in where lines up with the value
    // at the same place in s.values. An empty value adds neither.
    auto add = [&](const QString &value, const char *condition) {
        if (value.isEmpty())
            return;
        where += QLatin1String(condition);
        s.values << value;
    };
    // A title is looked for within its language. English names compare as
    // the column does (without regard to case); legacy Hindi text changes
    // letter with case, so it must match exactly: name || '' is no longer
    // the column and compares by character.
    if (!c.title.isEmpty()) {
        if (c.titleHindi) {
            where += QLatin1String(" and bk.titleid in (select titleid from booktitle where name = ?"
                                   " and inenglish = ? and name || '' = ?)");
            // Three markers get three values in order: the title for the plain compare, false for
            // inenglish, then the title again for the exact compare.
            s.values << c.title << false << c.title;
        } else {
            where += QLatin1String(" and bk.titleid in (select titleid from booktitle where name = ? and inenglish = ?)");
            s.values << c.title << true;
        }
    }
    add(c.author, " and bk.authorid in (select authorid from author where name = ?)");
    add(c.publisher, " and bk.publisherid in (select publisherid from publisher where name = ?)");
    add(c.subject, " and bk.subject = ?");
    add(c.status, " and bk.statusid in (select statusid from bookstatus where status = ?)");
    // Example: author "X" alone gives values [X]. keys then has one marker and rows has three, the
    // last two being the range the caller binds after the values.
    s.keys = QStringLiteral("select bk.accessionno") + kBookListTables + where + QStringLiteral(" order by bk.accessionno");
    s.rows = QStringLiteral("select ") + kBookListColumns + kBookListTables + where
        + QStringLiteral(" and bk.accessionno between ? and ? order by bk.accessionno");
    return s;
}

BookState StateOfStatusText(const QString &statusText)
{
    // The text is trimmed and lowered first, so " Inside Library " gives Inside. Any other text
    // gives Other.
    const QString s = statusText.trimmed().toLower();
    if (s == QLatin1String("inside library"))
        return BookState::Inside;
    if (s == QLatin1String("outside library"))
        return BookState::Issued;
    if (s == QLatin1String("lost"))
        return BookState::Lost;
    return BookState::Other;
}

QString DetailStatusText(const QString &statusId)
{
    // Trimmed and upper-cased, so " i " gives "Inside Library".
    const QString id = statusId.trimmed().toUpper();
    if (id == QLatin1String("I"))
        return QStringLiteral("Inside Library");
    if (id == QLatin1String("O"))
        return QStringLiteral("Book is Issued");
    if (id == QLatin1String("L"))
        return QStringLiteral("Book is Lost");
    return QString();
}

bool OldAlmirahStepsBack(std::optional<qint64> oldLastTag, qint64 storedTag)
{
    // Example: last tag 7 with stored tag 7 gives true. Stored tag 5, a stored tag of 0, or no
    // last tag gives false.
    return oldLastTag && *oldLastTag == storedTag && storedTag > 0;
}

std::optional<qint64> AccessionNumber(const QString &text)
{
    return AccessionNumberOf(text);
}

QString BookingNumberMessage(qint64 bookingNo)
{
    return QStringLiteral("Booking Number is :") + QString::number(bookingNo);
}
