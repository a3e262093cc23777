#pragma once

#include <QChar>
#include <QMultiMap>
#include <QString>

class QKeyEvent;
class QWidget;

// The Alt+letter keys of a task window's own controls: buttons (push, check,
// radio, tool) and labels with a buddy, among those the operator can see.
// Inside a window they come before the menu bar: "&Title" must not open Tools.

// The letter a control's caption marks with '&' (upper case), or a null QChar.
QChar AccessKeyOf(const QString &caption);

// Every visible control of window that carries an access key, by letter, with
// its objectName; two values under one letter are a clash.
QMultiMap<QChar, QString> AccessKeysOf(QWidget *window);

// Acts on the control of window that key (an Alt+letter press) names: clicks
// the button or puts the focus in the label's buddy. False when none does.
bool ActivateAccessKey(QWidget *window, const QKeyEvent *key);
