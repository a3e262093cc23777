#pragma once

#include "support/operator.h"
#include "widgets/accesskeys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

// A date typed as the operator types it: Tab into the field (which selects
// all of it), the keys, and Tab on to the next field unless told to stay.
// The window must be shown and active. False when the field did not take
// the focus.
inline bool TypeDate(QAbstractSpinBox *field, const QString &keys, bool tabOn = true)
{
    if (!field)
        return false;
    field->setFocus(Qt::TabFocusReason);
    if (!field->hasFocus())
        return false;
    QTest::keyClicks(field, keys);
    if (tabOn)
        QTest::keyClick(field, Qt::Key_Tab);
    return true;
}

// The text a date field shows.
inline QString DateText(const QAbstractSpinBox *field)
{
    const QLineEdit *edit = field->findChild<QLineEdit *>();
    return edit ? edit->text() : QString();
}

// How the operator presses a button.
enum class Press { Mouse, AccessKey };
Q_DECLARE_METATYPE(Press)

// Presses the button with the mouse, or with Alt and the letter its caption
// marks with "&" from wherever the focus is, and waits for the click (an
// access key animates the press first). False when no click came.
inline bool PressButton(QAbstractButton *button, Press how)
{
    if (!button)
        return false;
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    if (how == Press::Mouse) {
        if (!ClickButton(button))
            return false;
    } else {
        const QChar letter = AccessKeyOf(button->text());
        if (letter.isNull())
            return false;
        PressAccessKey(button->window(), char(letter.unicode()));
    }
    return !clicked.isEmpty() || clicked.wait();
}
