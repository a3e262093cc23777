/*
 * Drives widgets in tests as a user does: focus comes by Tab when the next tab stop is the field
 * and by a mouse click otherwise. Keys go to the focused widget, or to the active window when
 * nothing has focus. Buttons, boxes and menu items are checked for being shown and enabled before
 * use. Each bool function reports a refusal through qWarning and returns false, so tests can chain
 * steps with &&. Scan and TypeByHand send key events stamped from a shared clock that only grows,
 * so the gaps between keys tell a fast burst from a person's pace.
 */
#include "support/operator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// Names a widget in warnings: its object name, its class name when it has none, or "(none)" for
// null.
QString nameOf(const QObject *o)
{
    if (!o)
        return QStringLiteral("(none)");
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// Always returns false, so a check can end with "|| refuse(...)" or "return refuse(...)".
bool refuse(const QString &why)
{
    qWarning("%s", qPrintable(why));
    return false;
}

// What Tab moves within: the window, or the MDI child window around w.
QWidget *tabScope(QWidget *w)
{
    while (w && !w->isWindow() && w->windowType() != Qt::SubWindow)
        w = w->parentWidget();
    return w;
}

// Follows the focus proxy chain to its end; a widget without a proxy is returned as it is.
QWidget *deepestProxy(QWidget *w)
{
    while (w && w->focusProxy())
        w = w->focusProxy();
    return w;
}

// Whether the focus is on the field or inside it (a combo box's edit line).
bool focusIn(QWidget *field)
{
    QWidget *f = QApplication::focusWidget();
    return f && (f == field || field->isAncestorOf(f) || deepestProxy(field) == f);
}

// A stop counts only when its last proxy is enabled and takes Tab focus, and the widget itself is
// enabled, visible and inside the same scope. A widget that lies inside its own proxy is skipped.
bool takesTab(QWidget *w, QWidget *scope)
{
    QWidget *proxy = deepestProxy(w);
    return proxy->isEnabled() && (proxy->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled()
        && w->isVisibleTo(scope->window()) && w->isVisible() && scope->isAncestorOf(w)
        && !(w != proxy && proxy->isAncestorOf(w));
}

// The field Tab would move to from the focused one.
QWidget *nextTabStop()
{
    QWidget *from = QApplication::focusWidget();
    if (!from)
        return nullptr;
    QWidget *scope = tabScope(from);
    if (!scope)
        return nullptr;
    // Walks the focus chain once around, back to the starting widget. A stop whose proxy is the
    // focused widget is skipped, since that is where the focus already is.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (takesTab(w, scope) && deepestProxy(w) != from)
            return w;
    }
    return nullptr;
}

QWidget *focusTarget()
{
    // Null when neither a focused widget nor an active window exists; then PressKey sends nothing.
    if (QWidget *f = QApplication::focusWidget())
        return f;
    return QApplication::activeWindow();
}

} // namespace

bool ShowActive(QWidget *window)
{
    if (!window)
        return refuse(QStringLiteral("no window to show"));
    QWidget *top = window->window();
    // An active window is left alone, so it gets no second show or activation.
    if (top->isActiveWindow())
        return true;
    top->show();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    return QTest::qWaitForWindowActive(top);
}

bool FocusField(QWidget *field)
{
    if (!field)
        return refuse(QStringLiteral("no field to focus"));
    if (!ShowActive(field))
        return refuse(QStringLiteral("the window of %1 does not become active").arg(nameOf(field)));
    if (!field->isVisible() || !field->isEnabled())
        return refuse(QStringLiteral("%1 cannot take the focus: %2").arg(nameOf(field),
                                                                         field->isVisible() ? "disabled" : "hidden"));
    // Attempts run in order: focus already there, one Tab, then a click.
    if (focusIn(field))
        return true;
    // Tab is tried only when one step forward reaches the field or something inside it.
    if (QWidget *next = nextTabStop(); next && (next == field || field->isAncestorOf(next))) {
        PressTab();
        if (focusIn(field))
            return true;
    }
    QWidget *target = field;
    // An editable combo is clicked on its edit line and an item view on its viewport, where clicks
    // reach the content.
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->isEditable())
        target = combo->lineEdit();
    else if (auto *view = qobject_cast<QAbstractItemView *>(field))
        target = view->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->view()->isVisible())
        QTest::keyClick(combo->view(), Qt::Key_Escape); // the click opened the list; the focus stays
    if (!focusIn(field))
        return refuse(QStringLiteral("neither Tab nor a click puts the focus on %1 (it is on %2)")
                          .arg(nameOf(field), nameOf(QApplication::focusWidget())));
    return true;
}

bool TypeInto(QWidget *field, const QString &text)
{
    if (!FocusField(field))
        return false;
    QWidget *f = QApplication::focusWidget();
    // Whatever the field holds is selected first, so the typing replaces it.
    if (qobject_cast<QLineEdit *>(f) || qobject_cast<QComboBox *>(f) || qobject_cast<QPlainTextEdit *>(f)
        || qobject_cast<QTextEdit *>(f))
        QTest::keySequence(f, QKeySequence::SelectAll);
    // Empty text presses Delete on the selected contents, so TypeInto(field, "") empties the
    // field.
    if (text.isEmpty())
        QTest::keyClick(f, Qt::Key_Delete);
    else
        QTest::keyClicks(f, text);
    return true;
}

bool TypeInto(QWidget *window, const char *name, const QString &text)
{
    // The field is found by object name anywhere under the window. A null window or an unknown
    // name is a refusal.
    QWidget *field = window ? window->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    if (!field)
        return refuse(QStringLiteral("no field %1").arg(QLatin1String(name)));
    return TypeInto(field, text);
}

void PressKey(int key, int modifiers)
{
    if (QWidget *to = focusTarget())
        QTest::keyClick(to, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

namespace {

// The keys' own clock: each key event carries its time, as a keyboard's
// does, so a burst and a person's pace differ without anyone waiting.
ulong s_keyClock = 1000000;

void timedKeys(const QString &text, ulong gap)
{
    // QKeyEvent timestamps count milliseconds. Each burst starts 5000 ms after the last key of the
    // one before, so two bursts never read as one.
    s_keyClock += 5000;
    auto send = [](QEvent::Type type, int key, const QString &t) {
        QWidget *to = focusTarget();
        if (!to)
            return;
        QKeyEvent e(type, key, Qt::NoModifier, t);
        e.setTimestamp(s_keyClock);
        QApplication::sendEvent(to, &e);
    };
    for (const QChar c : text) {
        s_keyClock += gap;
        const char16_t u = c.toUpper().unicode();
        // Only digits, letters and minus get a key code; any other character is sent with key 0
        // and just its text. For "ab-1", the keys are A, B, Minus and 1, with texts a, b, - and 1.
        const int key = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ? int(u) : u == u'-' ? int(Qt::Key_Minus) : 0;
        send(QEvent::KeyPress, key, QString(c));
        send(QEvent::KeyRelease, key, QString(c));
    }
    // Every burst ends with Return, one gap after its last character.
    s_keyClock += gap;
    send(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
    send(QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"));
}

} // namespace

void Scan(const QString &code)
{
    // 8 ms between keys: a 10-character code spans 80 ms from its first key to its Return.
    timedKeys(code, 8);
}

void TypeByHand(const QString &text)
{
    // 250 ms between keys, so 10 characters span 2.5 s on the event clock, with no real waiting.
    timedKeys(text, 250);
}

void PressTab()
{
    PressKey(Qt::Key_Tab);
}

void PressEnter()
{
    PressKey(Qt::Key_Return);
}

void PressAccessKey(QWidget *window, char letter)
{
    ShowActive(window);
    // Only a to z are raised; digits and other characters pass as they are. A letter's Qt key code
    // equals its uppercase character code.
    const char upper = (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
    // A button pressed by its access key shows itself down for a moment and
    // clicks when it comes up again: the press is over once it is up.
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(upper)));
    QList<QPointer<QAbstractButton>> buttons;
    // The buttons answering the key are collected before the press and held by QPointer, since the
    // click may close and delete the window along with them.
    for (QAbstractButton *b : window->window()->findChildren<QAbstractButton *>()) {
        if (QKeySequence::mnemonic(b->text()) == pressed)
            buttons << b;
    }
    QWidget *to = focusTarget();
    if (!to)
        to = window;
    QTest::keyClick(to, Qt::Key(upper), Qt::AltModifier);
    // Waits for each pressed button that is still down to come up; a button that is deleted ends
    // its wait.
    for (const QPointer<QAbstractButton> &b : std::as_const(buttons)) {
        if (b && b->isDown())
            QTest::qWaitFor([&b] { return !b || !b->isDown(); });
    }
}

bool ClickButton(QAbstractButton *button)
{
    if (!button)
        return refuse(QStringLiteral("no button to click"));
    // A hidden window is shown and activated first; a window already shown is clicked as it is.
    if (!button->window()->isVisible() && !ShowActive(button))
        return refuse(QStringLiteral("the window of %1 does not show").arg(nameOf(button)));
    if (!button->isVisible() || !button->isEnabled())
        return refuse(QStringLiteral("%1 cannot be clicked: %2")
                          .arg(nameOf(button), button->isVisible() ? "disabled" : "hidden"));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return true;
}

bool ClickButton(QWidget *window, const char *name)
{
    auto *button = window ? window->findChild<QAbstractButton *>(QLatin1String(name)) : nullptr;
    if (!button)
        return refuse(QStringLiteral("no button %1").arg(QLatin1String(name)));
    return ClickButton(button);
}

bool SetTicked(QAbstractButton *box, bool ticked)
{
    if (!box)
        return refuse(QStringLiteral("no box to tick"));
    // A box already in the wanted state counts as done, so no click toggles it back.
    if (box->isChecked() == ticked)
        return true;
    if (!box->window()->isVisible() && !ShowActive(box))
        return refuse(QStringLiteral("the window of %1 does not show").arg(nameOf(box)));
    if (!box->isVisible() || !box->isEnabled())
        return refuse(QStringLiteral("%1 cannot be clicked: %2")
                          .arg(nameOf(box), box->isVisible() ? "disabled" : "hidden"));
    // On its little box, which is what takes the click (a stretched check
    // box is blank in its middle).
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const bool radio = qobject_cast<QRadioButton *>(box);
    const QRect indicator = box->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.isValid() ? indicator.center() : box->rect().center());
    // Checked after the click, so a box that ignores the click or is reset by its window counts as
    // refused.
    return box->isChecked() == ticked || refuse(QStringLiteral("%1 does not change").arg(nameOf(box)));
}

bool ChooseInCombo(QComboBox *combo, const QString &text)
{
    if (!combo)
        return refuse(QStringLiteral("no combo box"));
    // MatchFixedString compares without case, so "main" finds "Main".
    const int wanted = combo->findText(text, Qt::MatchFixedString);
    if (combo->isEditable()) {
        // Typed, as a person picks from a box that takes typing.
        return TypeInto(combo, wanted < 0 ? text : combo->itemText(wanted))
            && (combo->currentText().compare(text, Qt::CaseInsensitive) == 0
                || refuse(QStringLiteral("%1 shows %2, not %3").arg(nameOf(combo), combo->currentText(), text)));
    }
    if (wanted < 0)
        return refuse(QStringLiteral("%1 offers no %2").arg(nameOf(combo), text));
    if (!FocusField(combo))
        return false;
    // Picked from the opened list: one choice, as a person makes it (arrow
    // keys on the closed box would choose every entry on the way).
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    QAbstractItemView *list = combo->view();
    if (list->isVisible()) {
        // Moving in the open list chooses nothing yet; Enter takes the entry.
        for (int guard = combo->count() + 1; list->currentIndex().row() != wanted && guard > 0; --guard)
            QTest::keyClick(list, list->currentIndex().row() < wanted ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        // When the click opened no list, arrow keys step the closed box, with the same bound.
        for (int guard = combo->count() + 1; combo->currentIndex() != wanted && guard > 0; --guard)
            PressKey(combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    return combo->currentIndex() == wanted
        || refuse(QStringLiteral("%1 does not move to %2").arg(nameOf(combo), text));
}

bool TriggerMenu(QWidget *mainWindow, const QString &name)
{
    QAction *action = nullptr;
    // The first action with that object name under the main window is used.
    for (QAction *a : mainWindow->findChildren<QAction *>()) {
        if (a->objectName() == name) {
            action = a;
            break;
        }
    }
    if (!action)
        return refuse(QStringLiteral("no menu item %1").arg(name));
    // The item and every menu it hangs in must be there to be chosen.
    QList<QAction *> path{action};
    // Climbs from the item through the first QMenu among each action's associated objects. The
    // path ends up holding the item and every menu action above it, up to a top menu.
    for (QAction *a = action; a;) {
        QAction *up = nullptr;
        for (QObject *o : a->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(o)) {
                up = menu->menuAction();
                break;
            }
        }
        if (up)
            path << up;
        a = up;
    }
    for (QAction *a : std::as_const(path)) {
        if (!a->isVisible() || !a->isEnabled())
            return refuse(QStringLiteral("menu item %1 cannot be chosen: %2 is %3")
                              .arg(name, nameOf(a), a->isVisible() ? "disabled" : "hidden"));
    }
    // The action fires directly; no menu is opened on screen.
    action->trigger();
    return true;
}

QStringList TabOrder(QWidget *window)
{
    QStringList order;
    if (!ShowActive(window))
        return order;
    QList<QWidget *> seen;
    // At most 200 steps, so a chain that never returns to a listed widget still ends.
    for (int i = 0; i < 200; ++i) {
        QWidget *f = QApplication::focusWidget();
        // Tab also steps through the parts of a date box before leaving it.
        if (f && !seen.isEmpty() && seen.last() == f) {
            PressTab();
            continue;
        }
        // Stops when the focus returns to a listed widget or goes nowhere, so the list is one
        // round of the window's Tab order.
        if (!f || seen.contains(f))
            break;
        seen << f;
        // A date or combo box's own edit line stands for the box.
        QWidget *named = f;
        // Climbs past unnamed widgets and widgets named with "qt_" to the first other name, or to
        // the top widget.
        while (named->parentWidget() && (named->objectName().isEmpty() || named->objectName().startsWith("qt_")))
            named = named->parentWidget();
        order << nameOf(named);
        PressTab();
    }
    return order;
}
