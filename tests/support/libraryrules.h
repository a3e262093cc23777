#pragma once

// The rules a library's rows keep whatever desks did to it, checked after
// desks were killed mid-write and after many desks worked at once.

#include "data/database.h"
#include "data/libraryrules.h"
#include "data/recordset.h"

#include <QList>
#include <QPair>
#include <QStringList>

// The first column of a query's rows on a connection, as texts; a failed
// read is one line saying so, which no rule's empty answer matches.
inline QStringList FirstColumn(const QString &connection, const QString &sql)
{
    QStringList out;
    const Recordset rs = Db::query(sql, {}, connection);
    if (rs.failed())
        return {QStringLiteral("query failed: ") + rs.error() + QStringLiteral(" in ") + sql};
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.valueAt(r, 0).toString();
    return out;
}

// Each query lists the rows that break one rule: the program's own rules.
inline const QList<QPair<const char *, const char *>> kLibraryRules = [] {
    QList<QPair<const char *, const char *>> rules;
    for (const LibraryRule &r : LibraryRules())
        rules.append(qMakePair(r.name, r.query));
    return rules;
}();

// The rules the rows on a connection break, a line each ("rule: first row"
// or the read's failure); empty when every rule holds.
inline QStringList BrokenLibraryRules(const QString &connection = QLatin1String(Db::LibraryConnection))
{
    QStringList out;
    for (const LibraryRule &rule : LibraryRules()) {
        const QStringList rows = FirstColumn(connection, QString::fromLatin1(rule.query));
        if (!rows.isEmpty())
            out << QStringLiteral("%1: %2").arg(QLatin1String(rule.name), rows.first());
    }
    return out;
}
