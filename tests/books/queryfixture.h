/*
 * Header-only helpers that fill a test database with lookup rows and five books, and read single
 * values back. addCatalogue writes subjects, authors, publishers, titles and almirahs first, then
 * the books that point at them. bookValue, lastTag and countRows let tests check what a window
 * wrote.
 */
#pragma once

// A small catalogue for the find, detail and booking tests, written straight
// into the tables so each test starts from the state it needs.

#include "data/database.h"

#include <QString>
#include <QVariant>

// Hindi title "godaan" as typed on the legacy keyboard.
inline const QString kHindiTitle = QStringLiteral("xksnku");

struct BookRow
{
    qint64 accession;
    int title;     // 1 Hindi, 2 GITANJALI, 3 THE MOON
    int author;    // 1 PREMCHAND, 2 O'NEIL, 3 TAGORE
    int publisher; // 1 RUPA, 2 PENGUIN
    QString subject;
    QString almirah;
    int tag;
    QString status;
};

// Edition and price are fixed. inenglish is true for every title except 1, the one Hindi title.
inline bool addBook(const BookRow &b)
{
    return Db::exec(QStringLiteral("insert into book (accessionno,titleid,authorid,publisherid,subject,edition,price,"
                                   "inenglish,almirahno,tagno,statusid) values (?,?,?,?,?,'FIRST',250,?,?,?,?)"),
                    {b.accession, b.title, b.author, b.publisher, b.subject, b.title != 1, b.almirah, b.tag,
                     b.status})
        .ok;
}

inline bool addCatalogue()
{
    // The almirahs' last tag numbers, 12 and 4, match the highest tags given to their books below:
    // 101 in A and 103 in B.
    const char *const rows[] = {
        "insert into subjects (subid,subname) values (1,'HISTORY'),(2,'SCIENCE')",
        "insert into author (authorid,name) values (1,'PREMCHAND'),(2,'O''NEIL'),(3,'TAGORE')",
        "insert into publisher (publisherid,name) values (1,'RUPA'),(2,'PENGUIN')",
        "insert into booktitle (titleid,name,inenglish) values (1,'xksnku',false),(2,'GITANJALI',true),(3,'THE MOON',true)",
        "insert into almirah (almirahno,lasttagno) values ('A',12),('B',4)",
    };
    // Stops at the first failed statement and returns false.
    for (const char *sql : rows) {
        if (!Db::exec(QString::fromLatin1(sql)).ok)
            return false;
    }
    return addBook({101, 2, 3, 1, "HISTORY", "A", 12, "I"}) && addBook({102, 2, 2, 2, "SCIENCE", "A", 7, "O"})
        && addBook({103, 1, 1, 1, "HISTORY", "B", 4, "L"}) && addBook({104, 3, 3, 2, "SCIENCE", "A", 3, "L"})
        && addBook({105, 3, 3, 1, "SCIENCE", "B", 2, "I"});
}

inline QVariant bookValue(qint64 accession, const QString &column)
{
    // The column name is placed into the query text; only the accession number is bound.
    return Db::scalar(QStringLiteral("select %1 from book where accessionno = ?").arg(column), {accession});
}

inline QVariant lastTag(const QString &almirah)
{
    return Db::scalar(QStringLiteral("select lasttagno from almirah where almirahno = ?"), {almirah});
}

inline int countRows(const QString &table)
{
    return Db::scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
}
