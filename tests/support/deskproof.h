#pragma once

// What a desk action wrote, told by the crash driver once the action is done
// and looked for in the file by the crash test after the kill. Each proof
// names facts no later desk action undoes (a ledger row, a loan's return, a
// counter that only grows), so every proof of a run must hold at its end.

#include "data/database.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

struct DeskProof
{
    QString table;
    // Conditions ending in a comparison, each with its value: "memberid =", "cardslost >=".
    QList<QPair<QString, QString>> conditions;

    bool isEmpty() const { return table.isEmpty(); }

    // One line of tab-separated fields: the table, then condition and value in turn.
    QString text() const
    {
        QStringList fields{table};
        for (const auto &[condition, value] : conditions)
            fields << condition << value;
        return fields.join(QLatin1Char('\t'));
    }

    static DeskProof fromText(const QString &line)
    {
        const QStringList fields = line.split(QLatin1Char('\t'));
        DeskProof p;
        p.table = fields.value(0);
        for (int i = 1; i + 1 < fields.size(); i += 2)
            p.conditions.append({fields.at(i), fields.at(i + 1)});
        return p;
    }

    // Rows of the file that bear the proof out; -1 when the read failed.
    qint64 rowsFound(const QString &connection) const
    {
        QStringList where;
        QVariantList values;
        for (const auto &[condition, value] : conditions) {
            where << condition + QStringLiteral(" ?");
            values << (condition.endsWith(QLatin1String(" is")) ? QVariant() : QVariant(value));
        }
        // Table and conditions come from the driver's own actions, never typed.
        bool ok = false;
        const QVariant n = Db::scalar(QStringLiteral("select count(*) from %1 where %2")
                                          .arg(table, where.join(QStringLiteral(" and "))),
                                      values, connection, &ok);
        return ok ? n.toLongLong() : -1;
    }
};
