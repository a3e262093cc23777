#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// Rules of lending and taking back books, kept free of windows.

// A loan runs for a week: the due date offered is the issue date + 7 days.
inline constexpr int kLoanDays = 7;
QDate DueDate(const QDate &issued);

// One rupee for each calendar day the book comes back after its due date;
// nothing on or before it. An invalid date gives no fee.
int LateFee(const QDate &due, const QDate &returned);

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
