/*
 * Due dates and late fees are passed on to LoanRules. The other helpers need no library: a
 * member's count of books out, the accession number read from the accession box, and whether a
 * returned copy matches a booking.
 */
#include "circulation/circulationrules.h"

#include "data/statements.h"

#include <cmath>

QDate DueDate(const QDate &issued, const LoanRules &rules)
{
    return rules.dueDate(issued);
}

int LateFee(const QDate &due, const QDate &returned, const LoanRules &rules)
{
    return rules.lateFee(due, returned);
}

qint64 BooksOut(qint64 cardsIssued, qint64 cardsAvailable, qint64 cardsReturned, qint64 cardsLost)
{
    // Example: 10 cards issued, 6 free, 2 returned and 1 lost gives 10 - (6 + 2 + 1) = 1 book out.
    return cardsIssued - (cardsAvailable + cardsReturned + cardsLost);
}

std::optional<qlonglong> AccessionFromText(const QString &text, AccessionEntry how)
{
    const QString s = text.trimmed();
    // On leaving the box, the text's numeric value is floored. What a text with no digits gives is
    // NumericValue's own rule.
    if (how == AccessionEntry::Leaving)
        return qlonglong(std::floor(NumericValue(s)));
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    // toLongLong accepts a leading sign, so signed texts are refused here. "-5" and "+5" give no
    // value; " 0012 " gives 12.
    if (!ok || s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return n;
}

bool BookingSatisfied(const BookNames &booking, const BookNames &copy)
{
    const std::pair<const QString &, const QString &> criteria[] = {
        {booking.title, copy.title},
        {booking.author, copy.author},
        {booking.publisher, copy.publisher},
        {booking.subject, copy.subject},
    };
    // named stays false while every booking criterion is blank. So a booking naming nothing
    // matches no copy, and a criterion is skipped only when it is blank after trimming.
    bool named = false;
    for (const auto &[wanted, has] : criteria) {
        if (wanted.trimmed().isEmpty())
            continue;
        if (wanted != has)
            return false;
        named = true;
    }
    return named;
}
