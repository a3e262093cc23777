#pragma once

#include "data/statements.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QComboBox;
class QKeyEvent;
class QObject;
class QWidget;

// Text of a control's value for a criterion, quotes doubled (see EscapeValue).
QString EscapeValue(const QWidget *control);

// Both return false after an engine error, which they have shown ("Error :"
// + description); the list is then empty and the caller ends its operation.
bool FillCombo(QComboBox *combo, const QString &statement, const QVariantList &values = {});
bool FillComboWithIds(QComboBox *combo, const QString &statement, const QVariantList &values = {});

// Copies field k of the current record into control k. Stops with a message
// when there are fewer controls than fields.
void RecordToControls(const Recordset &rs, const QList<QWidget *> &controls);

void ClearControls(QWidget *window);
void EnableControls(QWidget *window);
void DisableControls(QWidget *window);

int ComboIndexOf(const QComboBox *combo);
// Completes the typed part of the combo's text (the text up to a completed
// tail still selected) from its sorted list; does nothing while the cursor
// is inside the text or a Hindi word is being composed.
void AutoCompleteCombo(QComboBox *combo);
// Whether a key typed text (a letter, digit, blank or sign): the keys whose
// release completes a name. Backspace, Delete, Return, Tab, Escape, arrows
// and shortcuts type none.
bool KeyTypesText(const QKeyEvent *event);

int UpperCaseKey(int code);

// Makes every letter typed into the window's text and combo boxes a capital.
void InstallUpperCaseKeys(QWidget *window);

// 1440 twips an inch, 96 pixels an inch.
constexpr int TwipsToPixels(int twips) { return twips / 15; }

// Half-to-even middle of lo and hi, the bisection step of the combo look-ups.
int MiddleIndex(int lo, int hi);
