#pragma once

#include "shell/recordset.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QComboBox;
class QObject;
class QWidget;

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

// Reads a whole result on the shared connection, with the same markers.
// On an engine error the set is empty and *error (when given) says why.
Recordset OpenRecordset(const QString &statement, const QVariantList &values = {},
                        QString *error = nullptr);

// Text of a value for use inside a criterion of Recordset::find/setFilter:
// quotes are doubled so the value stays one text.
QString EscapeValue(const QVariant &value);
QString EscapeValue(const QWidget *control);

// Text of a value as the program shows it: True/False, dd/mm/yyyy, plain numbers.
QString ValueText(const QVariant &value);

// The number formed by the leading digits of a text (optional sign and
// decimal point); an empty or non-numeric text counts as 0.
double NumericValue(const QString &text);

void FillCombo(QComboBox *combo, const QString &statement, const QVariantList &values = {});
void FillComboWithIds(QComboBox *combo, const QString &statement, const QVariantList &values = {});

// Copies field k of the current record into control k. Stops with a message
// when there are fewer controls than fields.
void RecordToControls(const Recordset &rs, const QList<QWidget *> &controls);

void ClearControls(QWidget *window);
void EnableControls(QWidget *window);
void DisableControls(QWidget *window);

int ComboIndexOf(const QComboBox *combo);
void AutoCompleteCombo(QComboBox *combo);

int UpperCaseKey(int code);

// Makes every letter typed into the window's text and combo boxes a capital.
void InstallUpperCaseKeys(QWidget *window);

// 1440 twips an inch, 96 pixels an inch.
constexpr int TwipsToPixels(int twips) { return twips / 15; }

// Half-to-even middle of lo and hi, the bisection step of the combo look-ups.
int MiddleIndex(int lo, int hi);
