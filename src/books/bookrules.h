#pragma once

// Almirah numbers and tags follow the purchase rules (AlmirahNoFromTyped, NextTagNo).
#include "books/purchaserules.h"

#include "data/recordset.h"

#include <QString>
#include <QVariant>

#include <optional>

// Rules of the find-and-update and book detail windows that need no widgets.

// Fields of the book list, in the order the list query gives them.
enum BookListField {
    BlAccessionNo, BlTitle, BlAuthor, BlPublisher, BlSubject, BlEdition, BlPrice,
    BlAlmirahNo, BlTagNo, BlMedium, BlStatus, BlFieldCount
};

// The book list with the names of title, author, publisher and status. A
// book whose title, author, publisher or status row is missing is left out.
// With an accession number: that book alone.
QString BookListStatement(bool oneBook);

// The criteria of a search; an empty text means any.
struct BookCriteria
{
    QString title;
    QString author;
    QString publisher;
    QString subject;
    QString status;
    bool titleHindi = false; // the title is a Hindi one (legacy text)

    bool isEmpty() const;
};

// The statements of a search over the book list, for a list read a page at
// a time: the accession numbers of the books that meet the criteria, and
// their rows by a range of accession numbers (two markers after the
// criteria's values). Every given criterion equals its field as the column
// compares (names without regard to case); a Null field equals nothing.
struct BookSearch
{
    QString keys;
    QString rows;
    QVariantList values;
};
BookSearch BookSearchStatements(const BookCriteria &criteria);

// A copy's circulation state as the find window reads its status text.
enum class BookState { Inside, Issued, Lost, Other };
BookState StateOfStatusText(const QString &statusText);

// The book detail window's status line for a status code ("I", "O", "L");
// empty for any other code.
QString DetailStatusText(const QString &statusId);


// A book leaving an almirah gives its tag back only when it held the last
// tag given out there.
bool OldAlmirahStepsBack(std::optional<qint64> oldLastTag, qint64 storedTag);

// The accession number typed into a text box: a whole number from 1 to the
// column's largest, or none when the text is not one.
std::optional<qint64> AccessionNumber(const QString &text);

// "Booking Number is :" with the number right after it.
QString BookingNumberMessage(qint64 bookingNo);
