#pragma once

// What a desk action wrote, told by the crash driver once the action is done
// and looked for in the library by the crash test after the kill and by the
// many-desks test at the end. Each proof names facts no later desk action
// undoes (a ledger row, a loan's return, a counter that only grows), so
// every proof of a run must hold at its end. Proofs name columns and values
// only, never an engine's own row numbers, so they hold on a file and on a
// server alike.

#include "data/database.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

struct DeskProof
{
    QString table;
    // Conditions ending in a comparison, each with its value: "memberid =", "cardslost >=".
    QList<QPair<QString, QVariant>> conditions;
    // Rows the proof needs: rows like it written before count too, so the
    // action's own row is the last of the rows matching when it was done.
    qint64 atLeast = 1;

    bool isEmpty() const { return table.isEmpty(); }

    // One line of tab-separated fields: the table and the rows it needs, then
    // condition and typed value in turn.
    QString text() const
    {
        QStringList fields{table + QLatin1Char('#') + QString::number(atLeast)};
        for (const auto &[condition, value] : conditions)
            fields << condition << typed(value);
        return fields.join(QLatin1Char('\t'));
    }

    static DeskProof fromText(const QString &line)
    {
        const QStringList fields = line.split(QLatin1Char('\t'));
        DeskProof p;
        const QString head = fields.value(0);
        p.table = head.section(QLatin1Char('#'), 0, 0);
        p.atLeast = head.contains(QLatin1Char('#')) ? head.section(QLatin1Char('#'), 1).toLongLong() : 1;
        for (int i = 1; i + 1 < fields.size(); i += 2)
            p.conditions.append({fields.at(i), untyped(fields.at(i + 1))});
        return p;
    }

    // Rows of the library that bear the proof out; -1 when the read failed.
    qint64 rowsFound(const QString &connection) const
    {
        QStringList where;
        QVariantList values;
        for (const auto &[condition, value] : conditions) {
            where << condition + QStringLiteral(" ?");
            values << value;
        }
        // Table and conditions come from the driver's own actions, never typed.
        bool ok = false;
        const QVariant n = Db::scalar(QStringLiteral("select count(*) from %1 where %2")
                                          .arg(table, where.join(QStringLiteral(" and "))),
                                      values, connection, &ok);
        return ok ? n.toLongLong() : -1;
    }

    bool holds(const QString &connection) const { return rowsFound(connection) >= atLeast; }

private:
    // Values keep their type across the line, so a server compares numbers
    // with numbers and dates with dates.
    static QString typed(const QVariant &v)
    {
        if (v.isNull())
            return QStringLiteral("n:");
        switch (v.typeId()) {
        case QMetaType::Bool:
            return QStringLiteral("b:") + (v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return QStringLiteral("i:") + QString::number(v.toLongLong());
        case QMetaType::Double:
            return QStringLiteral("r:") + QString::number(v.toDouble(), 'g', 17);
        case QMetaType::QDate:
            return QStringLiteral("d:") + v.toDate().toString(Qt::ISODate);
        default:
            return QStringLiteral("s:") + v.toString();
        }
    }

    static QVariant untyped(const QString &field)
    {
        const QString value = field.mid(2);
        if (field.startsWith(QLatin1String("n:")))
            return QVariant();
        if (field.startsWith(QLatin1String("b:")))
            return value == QLatin1String("1");
        if (field.startsWith(QLatin1String("i:")))
            return value.toLongLong();
        if (field.startsWith(QLatin1String("r:")))
            return value.toDouble();
        if (field.startsWith(QLatin1String("d:")))
            return QDate::fromString(value, Qt::ISODate);
        return value;
    }
};
