#include "books/bookrules.h"

#include "data/statements.h"

#include <cmath>

QString BookListStatement(bool oneBook)
{
    QString sql = QStringLiteral(
        "select bk.accessionno,bt.name as title,a.name as author,p.name as publisher,bk.subject,bk.edition,"
        "bk.price,bk.almirahno,bk.tagno,case when bk.inenglish then 'english' else 'hindi' end as medium,"
        "bs.status from book as bk,booktitle as bt,author as a,publisher as p,bookstatus as bs"
        " where bk.titleid = bt.titleid and bk.authorid = a.authorid and bk.publisherid = p.publisherid"
        " and bk.statusid = bs.statusid");
    if (oneBook)
        sql += QStringLiteral(" and bk.accessionno = ?");
    sql += QStringLiteral(" order by bk.accessionno");
    return sql;
}

bool BookCriteria::isEmpty() const
{
    return title.isEmpty() && author.isEmpty() && publisher.isEmpty() && subject.isEmpty() && status.isEmpty();
}

namespace {

bool fieldEquals(const Recordset::Row &row, int field, const QString &wanted)
{
    if (wanted.isEmpty())
        return true;
    if (field >= row.size())
        return false;
    const QVariant &v = row.at(field);
    // A Null field equals no text, as in the engine.
    return !v.isNull() && v.toString().compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace

bool BookMatches(const Recordset::Row &row, const BookCriteria &c)
{
    return fieldEquals(row, BlTitle, c.title) && fieldEquals(row, BlAuthor, c.author)
        && fieldEquals(row, BlPublisher, c.publisher) && fieldEquals(row, BlSubject, c.subject)
        && fieldEquals(row, BlStatus, c.status);
}

Recordset FilterBooks(const Recordset &list, const BookCriteria &criteria)
{
    if (criteria.isEmpty())
        return list;
    QList<Recordset::Row> rows;
    for (int r = 0; r < list.recordCount(); ++r) {
        const Recordset::Row &row = list.rowAt(r);
        if (BookMatches(row, criteria))
            rows.append(row);
    }
    return Recordset(list.fieldNames(), std::move(rows));
}

BookState StateOfStatusText(const QString &statusText)
{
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
    return oldLastTag && *oldLastTag == storedTag && storedTag > 0;
}

std::optional<qint64> AccessionNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QString BookingNumberMessage(qint64 bookingNo)
{
    return QStringLiteral("Booking Number is :") + QString::number(bookingNo);
}
