#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QDate;

// The pieces of report settings the selection windows put together. Every
// value placed into a formula goes in as a quoted constant (FormulaQuote),
// so a name with a quote in it stays one value.

// " and " between two conditions, as the windows join them: nothing before
// the first.
void AppendCondition(QString *selection, const QString &condition);

// "( {field} = 'v1' or  {field} = 'v2')": one comparison per picked value,
// in list order. Empty for no values.
QString PickListFormula(const QString &field, const QStringList &values);

// " {field} >= date(yyyy,mm,dd) and {field} <= date(yyyy,mm,dd)"
QString PeriodFormula(const QString &field, const QDate &from, const QDate &to);

// "period = 'From Date :dd/mm/yyyy    To Date :dd/mm/yyyy'" for formula 1.
QString PeriodSetting(const QDate &from, const QDate &to);

// "libname = '<library name>'" for formula 0.
QString LibraryNameSetting();

// A sort choice's field: the field paired with the lower-cased choice, or
// the last pair's field when none matches (its text is empty: "anything
// else"). Written "+{field}" ascending or "-{field}" descending.
using SortFieldTable = QList<std::pair<QString, QString>>;
QString SortFieldFor(const SortFieldTable &table, const QString &choice);
QString SortSetting(bool ascending, const QString &field);

// The issued books window and the book history window sort alike.
SortFieldTable LoanSortFields();
