#pragma once

#include "data/loanrules.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// Rules of lending and taking back books, kept free of windows.

// The due date offered for an issue and the fee of a return, by the
// library's rules; with none set, a week's loan and one rupee for each
// calendar day after the due date. An invalid date gives no fee.
QDate DueDate(const QDate &issued, const LoanRules &rules = {});
int LateFee(const QDate &due, const QDate &returned, const LoanRules &rules = {});

// Books a member has out: cards ever issued less those free, handed back or lost.
qint64 BooksOut(qint64 cardsIssued, qint64 cardsAvailable, qint64 cardsReturned, qint64 cardsLost);

// The accession number in the accession box. On Enter the text must be a
// whole number as typed (blanks aside; 0012 is 12); on leaving the box its
// leading digits count and a text without any gives 0. No value when an
// Enter text is no whole number.
enum class AccessionEntry { Enter, Leaving };
std::optional<qlonglong> AccessionFromText(const QString &text, AccessionEntry how);

// The names a booking asks for and a copy carries; an empty booking value
// stands for any.
struct BookNames
{
    QString title;
    QString author;
    QString publisher;
    QString subject;
};

// True when the returned copy satisfies the booking: every criterion the
// booking names equals the copy's value exactly (case counts). A booking
// naming nothing is not satisfied by every copy: it asks for no book.
bool BookingSatisfied(const BookNames &booking, const BookNames &copy);
