/*
 * Reads the name and member id of every library member, sorted by name, narrowed to a city and a
 * state when either is given, for a pick list.
 */
#include "widgets/memberpicklist.h"

#include "data/statements.h"

Recordset MembersByPlace(const QString &city, const QString &state, QString *error)
{
    QString criterion;
    QVariantList values;
    if (!city.isEmpty()) {
        criterion += QStringLiteral(" where city = '?'");
        values << city;
    }
    if (!state.isEmpty()) {
        // The state joins with " and " only when a city already opened the clause: with no city
        // and state "X" the criterion is " where state = '?'" and values holds only "X".
        criterion += criterion.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ");
        criterion += QStringLiteral("state = '?'");
        values << state;
    }
    return OpenRecordset(QStringLiteral("select name,memberid from libmember") + criterion
                             + QStringLiteral(" order by name"),
                         values, error);
}
