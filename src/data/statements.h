#pragma once

#include "data/database.h"
#include "data/recordset.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

// A statement written with the program's markers, turned into plain
// positional parameters:
//   '?'  the value as text (an absent value is the empty text)
//   ?    the value as a number, boolean or NULL (an absent value is NULL)
//   #?#  the value as a date
// Values never enter the statement text.
struct BoundStatement
{
    QString sql;
    QVariantList binds;
    QString error; // non-empty when a value cannot go where its marker is
};

// An absent value in a value list; distinct from the empty text.
inline QVariant Absent() { return QVariant(); }

BoundStatement BindMarkers(const QString &statement, const QVariantList &values);

// Runs a statement on the shared connection. An engine error is shown as
// "Error :" + its description and false is returned; callers may go on.
bool ExecuteStatement(const QString &statement, const QVariantList &values = {});
// The same, telling how many rows the statement changed: a guarded update
// ("... where statusid='I'") that changed none lost a race to another desk.
bool ExecuteStatement(const QString &statement, const QVariantList &values, qint64 *rowsAffected);

// Reads a whole result on the shared connection, with the same markers.
// On an engine error the set is failed(): the error is shown as "Error :" +
// its description, unless the caller asks for it through *error and reports
// it itself. Either way the caller ends its operation on a failed set.
Recordset OpenRecordset(const QString &statement, const QVariantList &values = {},
                        QString *error = nullptr);

// Reads a result row by row on the shared connection, with the same markers,
// without keeping it: each row's values go to the reader as the engine steps
// to them (see Db::forEachRow); the reader returns false to stop early. An
// engine error is handled as OpenRecordset does (shown, or handed back
// through *error) and gives false.
bool ReadRecords(const QString &statement, const QVariantList &values, const Db::RowReader &reader,
                 QString *error = nullptr);

// Text of a value for use inside a criterion of Recordset::find/setFilter:
// quotes are doubled so the value stays one text.
QString EscapeValue(const QVariant &value);

// Text of a value as the program shows it: True/False, dd/mm/yyyy, plain numbers.
QString ValueText(const QVariant &value);

// The number formed by the leading digits of a text (optional sign and
// decimal point); an empty or non-numeric text counts as 0.
double NumericValue(const QString &text);

// A date as it is stored (ISO, perhaps with a time after it) or as people
// type it (dd/mm/yyyy, d/m/yyyy); invalid when it is neither.
QDate DateValue(const QString &text);

// Where the statement routines report an engine error ("Error :" + text).
// The data layer shows nothing itself; the message routine installs itself here.
using DataErrorReporter = std::function<void(const QString &text)>;
void setDataErrorReporter(DataErrorReporter reporter);
void ReportDataError(const QString &text);
// While a transaction holds the write lock, errors are kept and told once it
// has ended: a message box waiting for the operator must not keep every
// other desk waiting too. Calls nest.
void HoldDataErrors();
void ReleaseDataErrors();
