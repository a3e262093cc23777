/*
 * Builds the text pieces a report selection window hands to the report: selection conditions in
 * the formula language that SelectionToSql reads, the period and library-name formula settings,
 * and sort settings. AppendCondition joins conditions in the order they are added. FormulaQuote
 * and FormulaDate write each value so it reads back as a single constant.
 */
#include "reports/reportselection.h"

#include "data/globals.h"
#include "reports/selectionformula.h"

#include <QDate>

void AppendCondition(QString *selection, const QString &condition)
{
    if (!selection->isEmpty())
        *selection += QStringLiteral(" and ");
    *selection += condition;
}

QString PickListFormula(const QString &field, const QStringList &values)
{
    if (values.isEmpty())
        return {};
    QString s = QStringLiteral("(");
    for (const QString &v : values) {
        // Any text beyond the opening parenthesis means a comparison is already in, so every value
        // after the first gets " or " in front of it.
        if (s != QLatin1String("("))
            s += QStringLiteral(" or ");
        s += QStringLiteral(" %1 = %2").arg(field, FormulaQuote(v));
    }
    return s + QLatin1Char(')');
}

QString PeriodFormula(const QString &field, const QDate &from, const QDate &to)
{
    return QStringLiteral(" %1 >= %2 and %1 <= %3").arg(field, FormulaDate(from), FormulaDate(to));
}

QString PeriodSetting(const QDate &from, const QDate &to)
{
    const QString f = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("period = 'From Date :%1    To Date :%2'").arg(from.toString(f), to.toString(f));
}

QString LibraryNameSetting()
{
    return QStringLiteral("libname = ") + FormulaQuote(globals().LibraryName);
}

QString SortFieldFor(const SortFieldTable &table, const QString &choice)
{
    // The choice is lower-cased, so the caption "Due Date" matches the pair text "due date". An
    // empty table gives an empty field rather than reading past the end.
    const QString key = choice.toLower();
    for (const auto &[text, field] : table) {
        if (text == key)
            return field;
    }
    return table.isEmpty() ? QString() : table.last().second;
}

QString SortSetting(bool ascending, const QString &field)
{
    return (ascending ? QStringLiteral("+") : QStringLiteral("-")) + field;
}

SortFieldTable LoanSortFields()
{
    return {{QStringLiteral("member name"), QStringLiteral("{libmember.name}")},
            {QStringLiteral("issue date"), QStringLiteral("{bookissue.issuedt}")},
            {QStringLiteral("due date"), QStringLiteral("{bookissue.duedt}")},
            {QStringLiteral("book title"), QStringLiteral("{booktitle.name}")},
            {QString(), QStringLiteral("{book.accessionno}")}};
}
