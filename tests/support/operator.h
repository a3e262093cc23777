#pragma once

// Working a window the way its operator does: fields get the focus by Tab or
// by a click, text goes in key by key into the focused field, buttons are
// clicked with the mouse or pressed with their access key, menu items are
// used only when they can be seen and are enabled. Each returns false (with
// a warning saying why) where a person would be stuck too.

#include <QString>
#include <QStringList>

class QAbstractButton;
class QComboBox;
class QWidget;

// Shows the window and waits until it is the active one, so that focus and
// access keys reach it.
bool ShowActive(QWidget *window);

// Gives the field the focus: Tab when it is the next stop after the focused
// field, a mouse click otherwise. False when it is hidden or disabled.
bool FocusField(QWidget *field);

// Focuses the field, selects what it holds and types the text over it, key
// by key. An empty text clears the field with Delete.
bool TypeInto(QWidget *field, const QString &text);
bool TypeInto(QWidget *window, const char *name, const QString &text);

// Keys into whatever has the focus now.
void PressKey(int key, int modifiers = 0);
void PressTab();
void PressEnter();

// A barcode scanner: the code's characters in one burst a few milliseconds
// apart, then Enter, into whatever has the focus.
void Scan(const QString &code);
// The same typed by a person, a key every quarter of a second by the keys'
// own times (nothing waits), then Enter.
void TypeByHand(const QString &text);

// Alt and the letter, as for a button captioned "&Save".
void PressAccessKey(QWidget *window, char letter);

// A mouse click on the button; false when it is missing, hidden or disabled.
bool ClickButton(QAbstractButton *button);
bool ClickButton(QWidget *window, const char *name);

// Checks or clears a check box or option button by clicking it.
bool SetTicked(QAbstractButton *box, bool ticked);

// Chooses the entry of a combo box that reads the text (case ignored): the
// box gets the focus and the arrow keys move to the entry. An editable box
// whose list lacks the text gets it typed.
bool ChooseInCombo(QComboBox *combo, const QString &text);

// Triggers the menu item of the given name, only when it and every menu
// above it are visible and enabled.
bool TriggerMenu(QWidget *mainWindow, const QString &name);

// The names of the fields Tab visits from the focused one, in order, until
// a field comes round again.
QStringList TabOrder(QWidget *window);
