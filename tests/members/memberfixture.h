#pragma once

// Rows for the member tests, written straight into the tables so that each
// test starts from the state it needs.

#include "data/database.h"

#include <QDate>
#include <QString>
#include <QVariant>

struct MemberRow
{
    QString id;
    QString name;
    QDate issued = QDate(2004, 6, 1);
    double deposit = 0;
    int cardsIssued = 1;
    int cardsAvailable = -1; // -1: as many as issued
    QString city = QStringLiteral("JAIPUR");
    QString state = QStringLiteral("RAJASTHAN");
    QString phone;
    QString address;
    int cardsReturned = 0;
    int cardsLost = 0;
    double refund = 0;
};

inline bool addMember(const MemberRow &m)
{
    const DbResult r = Db::exec(
        QStringLiteral("insert into libmember (memberid,name,title,issuedt,deposit,cardsissued,cardsavailable,city,"
                       "state,phone,address,cardsreturned,cardslost,refund,months,dob)"
                       " values (?,?,'MR.',?,?,?,?,?,?,?,?,?,?,?,12,'1970-01-01')"),
        {m.id, m.name, m.issued.toString(Qt::ISODate), m.deposit, m.cardsIssued,
         m.cardsAvailable < 0 ? m.cardsIssued : m.cardsAvailable, m.city, m.state, m.phone, m.address,
         m.cardsReturned, m.cardsLost, m.refund});
    return r.ok;
}

// Three members in JAIPUR, NEW JAIPUR and AJMER, for the searches by city.
inline bool addCityMembers()
{
    MemberRow a{"101", "ZUTSHI"};
    a.city = "JAIPUR";
    MemberRow b{"102", "AGARWAL"};
    b.city = "NEW JAIPUR";
    MemberRow c{"103", "MEHTA"};
    c.city = "AJMER";
    return addMember(a) && addMember(b) && addMember(c);
}

inline QVariant memberValue(const QString &id, const QString &column)
{
    return Db::scalar(QStringLiteral("select %1 from libmember where memberid = ?").arg(column), {id});
}

inline int countRows(const QString &table)
{
    return Db::scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
}
