/*
 * Finds the Alt+letter keys that '&' marks in the captions of a window's buttons and buddy labels.
 * AccessKeysOf lists them by letter so clashes can be spotted. ActivateAccessKey acts on a pressed
 * key, trying buttons before labels and taking the first match in findChildren order.
 */
#include "widgets/accesskeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

bool reachable(const QWidget *w)
{
    return w->isVisible() && w->isEnabled();
}

// Only A–Z and 0–9 count; Qt's codes for these keys equal their upper-case character codes, so the
// result compares directly with AccessKeyOf. Any other key gives a null QChar.
QChar pressedLetter(const QKeyEvent *key)
{
    const int k = key->key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return QChar(char16_t(k));
    return {};
}

} // namespace

QChar AccessKeyOf(const QString &caption)
{
    // The loop stops before the last character, so a trailing '&' marks nothing. "Find && &Update"
    // skips the escaped pair and returns 'U'; "&title" gives 'T'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return {};
}

QMultiMap<QChar, QString> AccessKeysOf(QWidget *window)
{
    QMultiMap<QChar, QString> keys;
    if (!window)
        return keys;
    const auto buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        const QChar c = AccessKeyOf(b->text());
        // Listing needs only visibility, while activation also needs the control enabled.
        if (!c.isNull() && b->isVisible())
            keys.insert(c, b->objectName());
    }
    const auto labels = window->findChildren<QLabel *>();
    for (QLabel *l : labels) {
        const QChar c = AccessKeyOf(l->text());
        if (!c.isNull() && l->buddy() && l->isVisible())
            keys.insert(c, l->objectName().isEmpty() ? l->buddy()->objectName() : l->objectName());
    }
    return keys;
}

bool ActivateAccessKey(QWidget *window, const QKeyEvent *key)
{
    if (!window)
        return false;
    const QChar letter = pressedLetter(key);
    if (letter.isNull())
        return false;
    const auto buttons = window->findChildren<QAbstractButton *>();
    // Buttons are tried before labels, so a button and a label sharing a letter resolve to the
    // button.
    for (QAbstractButton *b : buttons) {
        if (!reachable(b) || AccessKeyOf(b->text()) != letter)
            continue;
        b->setFocus(Qt::ShortcutFocusReason);
        b->animateClick();
        return true;
    }
    const auto labels = window->findChildren<QLabel *>();
    for (QLabel *l : labels) {
        QWidget *buddy = l->buddy();
        if (!buddy || !l->isVisible() || !reachable(buddy) || AccessKeyOf(l->text()) != letter)
            continue;
        buddy->setFocus(Qt::ShortcutFocusReason);
        // Selecting the whole text means typing replaces the field's contents.
        if (auto *edit = qobject_cast<QLineEdit *>(buddy))
            edit->selectAll();
        return true;
    }
    return false;
}
