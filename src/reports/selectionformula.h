#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

// The small formula language the report windows speak to the report engine:
//
//   selection  {table.field} = 'text'      text in single quotes, '' for a quote
//              {table.field} >= 12         numbers, true, false
//              {table.field} <= date(2005,3,12)
//              comparisons =, <>, <, >, <=, >=; joined by and / or; not;
//              parentheses. The empty text selects every record.
//   sort field +{table.field} ascending, -{table.field} descending, empty: none
//   formula    name = 'value' gives the report's formula field {@name} a value
//
// A selection becomes an SQL condition written with the program's markers
// ('?' text, ? number or boolean, #?# date) and a list of values: nothing of
// the formula's text ever enters the statement except the field expressions
// that the report definition itself declares.

// The SQL expression a report declares for a {table.field} name.
struct ReportFieldRef
{
    QString expression;
};

// Looks a field name up ("table.field", any case); false when the report
// does not have it.
using ReportFieldResolver = std::function<bool(const QString &name, ReportFieldRef *field)>;

struct SelectionSql
{
    QString condition;   // empty: every record
    QVariantList values; // one per marker, in order
    QString error;       // non-empty when the formula is refused
    bool ok() const { return error.isEmpty(); }
};

SelectionSql SelectionToSql(const QString &formula, const ReportFieldResolver &resolve);

struct SortTerm
{
    QString field; // "table.field" as written, without braces
    bool descending = false;
};

// False with *error set for a text that is not a sort field; an empty (or
// blank) text gives false with an empty error: no sort.
bool ParseSortField(const QString &text, SortTerm *term, QString *error);

struct FormulaValue
{
    QString name;  // as written; formula names ignore case
    QString value;
};

// Reads "name = 'value'". The value runs from the first quote after the
// equals sign to the last quote of the text, so a name with an undoubled
// quote in it (O'NEIL) still reads whole; a doubled quote stands for one.
// False with *error for a text that is not of that form; an empty text gives
// false with an empty error.
bool ParseFormulaSetting(const QString &text, FormulaValue *formula, QString *error);

// A value written as a formula text constant: in single quotes with every
// quote doubled, so a member id or a city name cannot end the constant early.
QString FormulaQuote(const QString &value);

// date(yyyy,mm,dd) for a formula.
class QDate;
QString FormulaDate(const QDate &date);
