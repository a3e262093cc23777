#pragma once

#include "data/accesssource.h"

#include <QDateTime>
#include <QHash>

// A library as an Access file holds it, with values shaped as the libmdb
// reader gives them (Long as qlonglong, Yes/No as bool, Currency as its
// decimal text, Date/Time as QDateTime), and the faults an old file has.
class FixtureAccessFile : public AccessSource
{
public:
    struct Table
    {
        QList<AccessColumn> columns;
        QList<QVariantList> rows;
    };
    QHash<QString, Table> data;
    QStringList order;

    void add(const QString &name, const QList<AccessColumn> &columns, const QList<QVariantList> &rows)
    {
        data.insert(name, {columns, rows});
        order << name;
    }

    QStringList tables() const override { return order; }
    QList<AccessColumn> columns(const QString &table) const override { return data.value(table).columns; }
    qint64 rowCount(const QString &table) const override { return data.value(table).rows.size(); }
    bool readRows(const QString &table, const RowReader &reader, QString *) const override
    {
        for (const QVariantList &row : data.value(table).rows) {
            if (!reader(row))
                return false;
        }
        return true;
    }
};

namespace accessfixture {

inline AccessColumn text(const char *name) { return {QString::fromLatin1(name), JetType::Text, QStringLiteral("Text (50)")}; }
inline AccessColumn number(const char *name) { return {QString::fromLatin1(name), JetType::Long, QStringLiteral("Long Integer")}; }
inline AccessColumn money(const char *name) { return {QString::fromLatin1(name), JetType::Currency, QStringLiteral("Currency")}; }
inline AccessColumn yesNo(const char *name) { return {QString::fromLatin1(name), JetType::Boolean, QStringLiteral("Yes/No")}; }
inline AccessColumn date(const char *name) { return {QString::fromLatin1(name), JetType::DateTime, QStringLiteral("Date/Time")}; }
inline QVariant at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }
inline QVariant id(qlonglong n) { return n; }
inline QVariant null() { return QVariant(); }

// Members 101 (two cards, one book out) and 102 (one card, counters that
// disagree); copies 1-4 in almirahs A and B, 3 a Hindi title in legacy
// text, 4 lost, 2 marked out with no open loan; a loan of copy 99 that is
// not in the book table; book 1 twice; a loan with a date that is no date;
// a booking; an ADMIN whose password is in the clear.
inline FixtureAccessFile *library()
{
    auto *f = new FixtureAccessFile;
    f->add(QStringLiteral("Subjects"), {number("Subid"), text("subname")},
           {{id(1), QStringLiteral("FICTION")}, {id(2), QStringLiteral("HISTORY")}});
    f->add(QStringLiteral("Author"), {number("authorid"), text("name")},
           {{id(1), QStringLiteral("PREMCHAND")}, {id(2), QStringLiteral("TAGORE")}});
    f->add(QStringLiteral("Publisher"), {number("publisherid"), text("name")}, {{id(1), QStringLiteral("RUPA")}});
    f->add(QStringLiteral("BookTitle"), {number("titleid"), text("name"), yesNo("inenglish")},
           {{id(1), QStringLiteral("GODAN"), true},
            {id(2), QStringLiteral("GITANJALI"), true},
            {id(3), QStringLiteral("xksnku"), false}});
    f->add(QStringLiteral("almirah"), {text("almirahno"), number("lasttagno")},
           {{QStringLiteral("A"), id(2)}, {QStringLiteral("B"), id(2)}});
    f->add(QStringLiteral("Vendors"), {text("libname"), text("city")}, {{QStringLiteral("BOOK HOUSE"), QStringLiteral("AJMER")}});
    const QList<AccessColumn> book{number("accessionno"), number("titleid"), number("publisherid"), number("authorid"),
                                   text("subject"), text("edition"), money("price"), yesNo("inenglish"),
                                   text("vendor"), date("purchasedate"), text("billno"), text("almirahno"),
                                   number("tagno"), text("statusid"), text("shelfcolour")};
    auto copy = [](qlonglong acc, qlonglong title, bool english, const char *almirah, qlonglong tag, const char *status) {
        return QVariantList{id(acc), id(title), id(1), id(1), QStringLiteral("FICTION"), QStringLiteral("1"),
                            QStringLiteral("250.5"), english, QStringLiteral("BOOK HOUSE"), at(2020, 4, 1),
                            QStringLiteral("B7"), QString::fromLatin1(almirah), id(tag), QString::fromLatin1(status),
                            QStringLiteral("RED")};
    };
    f->add(QStringLiteral("Book"), book,
           {copy(1, 1, true, "A", 1, "O"), copy(2, 2, true, "A", 2, "O"), copy(3, 3, false, "B", 1, "I"),
            copy(4, 1, true, "B", 2, "L"), copy(1, 2, true, "A", 3, "I")});
    f->add(QStringLiteral("BookStatus"), {text("statusid"), text("status")},
           {{QStringLiteral("I"), QStringLiteral("Inside Library")},
            {QStringLiteral("O"), QStringLiteral("Outside Library")},
            {QStringLiteral("L"), QStringLiteral("Lost")}});
    const QList<AccessColumn> member{text("memberid"), text("name"), text("title"), text("city"), date("IssueDt"),
                                     number("months"), money("deposit"), money("refund"), number("cardsissued"),
                                     number("cardsavailable"), number("cardsreturned"), number("cardslost"),
                                     text("photopath")};
    f->add(QStringLiteral("LibMember"), member,
           {{QStringLiteral("101"), QStringLiteral("ASHA"), QStringLiteral("MS."), QStringLiteral("AJMER"),
             at(2019, 1, 5), id(12), QStringLiteral("200"), QStringLiteral("0"), id(2), id(1), id(0), id(0),
             QStringLiteral("C:\\LIBRARY\\PICTURES\\ASHA.JPG")},
            {QStringLiteral("102"), QStringLiteral("RAVI"), QStringLiteral("MR."), QStringLiteral("JAIPUR"),
             at(2019, 2, 5), id(12), QStringLiteral("100"), QStringLiteral("0"), id(1), id(3), id(0), id(0), null()}});
    f->add(QStringLiteral("CardsIssued"), {text("memberid"), number("cardsissued"), date("issuedt"), money("deposit")},
           {{QStringLiteral("101"), id(2), at(2019, 1, 5), QStringLiteral("200")},
            {QStringLiteral("102"), id(1), at(2019, 2, 5), QStringLiteral("100")}});
    // Card returns were written without naming their columns.
    f->add(QStringLiteral("CardsReturned"), {text("Field1"), number("Field2"), date("Field3"), money("Field4")}, {});
    f->add(QStringLiteral("BookIssue"),
           {number("Accessionno"), text("MemberId"), date("Issuedt"), date("Duedt"), date("returnDt"), number("latefee")},
           {{id(1), QStringLiteral("101"), at(2026, 12, 1), at(2026, 12, 8), null(), null()},
            {id(3), QStringLiteral("102"), at(2026, 11, 1), at(2026, 11, 8), at(2026, 11, 10), id(2)},
            {id(99), QStringLiteral("102"), at(2026, 11, 1), at(2026, 11, 8), null(), null()},
            {id(3), QStringLiteral("101"), QStringLiteral("31/02/2026"), at(2026, 3, 10), at(2026, 3, 9), id(0)}});
    f->add(QStringLiteral("BookLost"), {number("accessionno"), date("lostdate")}, {{id(4), at(2025, 6, 1)}});
    f->add(QStringLiteral("AdvancedBooking"),
           {number("bookingid"), date("bookingdate"), text("memberid"), text("title"), text("publisher"), text("author"),
            text("subject"), date("returndate")},
           {{id(1), at(2026, 12, 2), QStringLiteral("102"), QStringLiteral("GODAN"), QString(), QString(), QString(),
             null()}});
    f->add(QStringLiteral("libdtl"), {text("libname"), text("city")},
           {{QStringLiteral("GANDHI VACHNALAY"), QStringLiteral("AJMER")}});
    f->add(QStringLiteral("users"), {text("user"), text("password"), text("permission")},
           {{QStringLiteral("RAM"), QStringLiteral("SITA"), QStringLiteral("ADMIN")}});
    f->add(QStringLiteral("userdtl"), {text("user"), text("menu"), yesNo("show")}, {});
    return f;
}

} // namespace accessfixture
