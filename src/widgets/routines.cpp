/*
 * Shared helpers for window controls: filling and reading combo boxes, copying a record into
 * controls, clearing and enabling a window's inputs, and keyboard handling. Combo lookups and
 * completion use a binary search over the item texts, with MiddleIndex choosing the midpoint. That
 * search assumes the items are in QString::compare order, as the statement that filled them
 * delivers them. Window-wide helpers walk every descendant widget and use inputKind to pick the
 * real inputs, skipping the line edits that belong inside combo boxes and date pickers.
 * InstallUpperCaseKeys adds one event filter that rewrites key presses as upper case before the
 * controls see them.
 */
#include "widgets/routines.h"

#include "widgets/combolistmodel.h"
#include "data/database.h"
#include "widgets/hinditext.h"
#include "widgets/message.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// The value EscapeValue works on: the text of text-like controls, the date of a date edit, and an
// invalid QVariant for anything else.
QVariant controlValue(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *d = qobject_cast<const QDateEdit *>(w))
        return d->date();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return t->toPlainText();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    return {};
}

// Text and combo boxes of a window, leaving out the line edits that belong to
// combo boxes and date pickers.
enum class InputKind { None, Text, EditableCombo, ListCombo };

InputKind inputKind(QWidget *w)
{
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->isEditable() ? InputKind::EditableCombo : InputKind::ListCombo;
    if (qobject_cast<QLineEdit *>(w)) {
        QWidget *p = w->parentWidget();
        // A QDateEdit is a QAbstractSpinBox, so its inner line edit is left to the date edit, just
        // as a combo's editor is left to the combo.
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            return InputKind::None;
        return InputKind::Text;
    }
    if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
        return InputKind::Text;
    return InputKind::None;
}

void clearText(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->clear();
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->clear();
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->clear();
}

// Touches only text boxes and combo boxes; labels, buttons and date edits keep their state.
void setInputsEnabled(QWidget *window, bool enabled)
{
    if (!window)
        return;
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (inputKind(w) != InputKind::None)
            w->setEnabled(enabled);
    }
}

} // namespace
// The midpoint of lo and hi. An even sum gives exactly half; with an odd sum it takes whichever of
// the two middle indexes is even. For 0 and 3 that is 2, for 0 and 1 it is 0, and for 2 and 5 it
// is 4. The result always lies within lo and hi, so a binary search still narrows each round.
int MiddleIndex(int lo, int hi)
{
    const int s = lo + hi;
    // Rounds down for negative sums too: -3 gives -2, where plain division would give -1.
    const int down = s >= 0 ? s / 2 : -((-s + 1) / 2);
    if (s % 2 == 0)
        return down;
    return (down % 2 == 0) ? down : down + 1;
}
QString EscapeValue(const QWidget *control)
{
    return EscapeValue(controlValue(control));
}
// Field 0 gives each item's text, and with withIds field 1 gives its data as an int. A failed read
// still empties the list, and the result reports the failure.
static bool fillComboFrom(QComboBox *combo, const QString &statement, const QVariantList &values, bool withIds)
{
    // A failed read has been shown; the list stays empty and the caller ends.
    const Recordset rs = OpenRecordset(statement, values);
    QStringList texts;
    QVariantList data;
    texts.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r) {
        texts << displayText(rs.valueAt(r, 0));
        if (withIds)
            data << QVariant(int(rs.valueAt(r, 1).toLongLong()));
    }
    // An editable combo keeps what the operator had typed across the refill.
    const QString kept = combo->isEditable() ? combo->currentText() : QString();
    ComboListModel::install(combo)->reset(std::move(texts), std::move(data));
    // No item is current (the model's reset made the first one so), so the
    // Down key reaches the first item.
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(kept);
    return !rs.failed();
}

bool FillCombo(QComboBox *combo, const QString &statement, const QVariantList &values)
{
    return fillComboFrom(combo, statement, values, false);
}

bool FillComboWithIds(QComboBox *combo, const QString &statement, const QVariantList &values)
{
    return fillComboFrom(combo, statement, values, true);
}

// Field k goes to controls[k]. The first field without a control is reported and ends the copy,
// leaving earlier fields already shown. A Null or empty value clears line edits, plain text edits
// and combos, but leaves labels and date edits as they were.
void RecordToControls(const Recordset &rs, const QList<QWidget *> &controls)
{
    for (int k = 0; k < rs.fieldCount(); ++k) {
        if (k >= controls.size() || !controls.at(k)) {
            ShowMessage(QStringLiteral("Error : ") + QStringLiteral("No control for field %1").arg(rs.fieldName(k)));
            return;
        }
        QWidget *w = controls.at(k);
        const QVariant v = rs.value(k);
        const QString text = displayText(v).trimmed();
        const bool has = !v.isNull() && !displayText(v).isEmpty();
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(has ? text : QString());
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (has) {
                if (c->isEditable()) {
                    c->setEditText(text);
                } else {
                    // MatchFixedString matches case-insensitively; a text that is not in the list
                    // leaves no item current (-1).
                    c->setCurrentIndex(c->findText(text, Qt::MatchFixedString));
                }
            } else if (c->isEditable()) {
                c->setEditText(QString());
            } else {
                c->setCurrentIndex(-1);
            }
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            if (has)
                l->setText(text);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            p->setPlainText(has ? text : QString());
        } else if (auto *d = qobject_cast<QDateEdit *>(w)) {
            // Only a value that really is a date moves the date edit.
            if (has && v.typeId() == QMetaType::QDate)
                d->setDate(v.toDate());
        }
    }
}

void ClearControls(QWidget *window)
{
    if (!window)
        return;
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        switch (inputKind(w)) {
        case InputKind::Text:
            clearText(w);
            break;
        case InputKind::EditableCombo:
            static_cast<QComboBox *>(w)->setEditText(QString());
            break;
        case InputKind::ListCombo:
            static_cast<QComboBox *>(w)->setCurrentIndex(-1);
            break;
        case InputKind::None:
            break;
        }
    }
}

void EnableControls(QWidget *window)
{
    setInputsEnabled(window, true);
}

void DisableControls(QWidget *window)
{
    setInputsEnabled(window, false);
}

// Finds the current text among the items by binary search, so it relies on items sorted
// case-sensitively by UTF-16 code. Returns -1 when the text is absent or the list is empty.
int ComboIndexOf(const QComboBox *combo)
{
    const QString text = combo->currentText();
    int lo = 0, hi = combo->count() - 1;
    while (lo <= hi) {
        const int mid = MiddleIndex(lo, hi);
        const QString item = combo->itemText(mid);
        const int c = item.compare(text, Qt::CaseSensitive);
        if (c > 0)
            hi = mid - 1;
        else if (c < 0)
            lo = mid + 1;
        else
            return mid;
    }
    return -1;
}

// Completes the typed text to an item that begins with it, found by binary search, and selects the
// added tail so that the next keystroke replaces it. With "RA" typed and "RAO" found, the text
// becomes "RAO" with "O" selected; the next call recovers "RA" from the selection start.
void AutoCompleteCombo(QComboBox *combo)
{
    if (!combo->isEditable())
        return;
    QString t = combo->currentText();
    if (QLineEdit *e = combo->lineEdit()) {
        // A Hindi word typed phonetically is completed once it is composed:
        // replacing its text now would cut the word being spelt in two.
        if (auto *hindi = qobject_cast<HindiLineEdit *>(e); hindi && hindi->isComposing())
            return;
        // What was typed is the text up to a completed tail still selected.
        // Text after the cursor that is no such tail means the operator is
        // editing inside the name, which completion leaves alone.
        if (e->hasSelectedText()) {
            if (e->selectionEnd() != int(t.size()))
                return;
            t = t.left(e->selectionStart());
        } else if (e->cursorPosition() != int(t.size())) {
            return;
        }
    }
    const int n = int(t.size());
    int lo = 0, hi = combo->count() - 1;
    while (lo <= hi) {
        const int mid = MiddleIndex(lo, hi);
        const QString item = combo->itemText(mid);
        // Only the first n characters of each item are compared, so any item starting with the
        // typed text counts as equal, not necessarily the first such item in the list.
        const int c = item.left(n).compare(t, Qt::CaseSensitive);
        if (c > 0) {
            hi = mid - 1;
        } else if (c < 0) {
            lo = mid + 1;
        } else {
            combo->setEditText(item);
            if (QLineEdit *e = combo->lineEdit())
                e->setSelection(n, int(item.size()) - n);
            return;
        }
    }
}

bool KeyTypesText(const QKeyEvent *event)
{
    // Shift is allowed, so capitals and shifted symbols still count as typing.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    // Backspace, Delete, Return, Tab and Escape carry control characters.
    return !text.isEmpty() && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
}

// Codes outside one UTF-16 unit pass through unchanged; 0x61 ('a') gives 0x41.
int UpperCaseKey(int code)
{
    if (code < 0 || code > 0xFFFF)
        return code;
    return QChar(char16_t(code)).toUpper().unicode();
}

namespace {

// Swallows each key press whose text changes when upper-cased and delivers a copy with the
// upper-case text in its place, keeping the key code, modifiers, repeat flag and count.
class UpperCaseFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString text = ke->text();
        if (text.isEmpty())
            return false;
        QString upper;
        upper.reserve(text.size());
        for (QChar ch : text)
            upper += QChar(char16_t(UpperCaseKey(ch.unicode())));
        // The copy passes through this same filter, and this test lets it through, so the event is
        // rewritten only once.
        if (upper == text)
            return false;
        QKeyEvent replaced(ke->type(), ke->key(), ke->modifiers(), upper, ke->isAutoRepeat(), ke->count());
        // The desk tells a scanner from a person by the keys' times.
        replaced.setTimestamp(ke->timestamp());
        QApplication::sendEvent(watched, &replaced);
        return true;
    }
};

} // namespace

void InstallUpperCaseKeys(QWidget *window)
{
    if (!window)
        return;
    // One filter, parented to the window, serves all its controls and is deleted with it. Only
    // controls that exist at this call get it, including a combo's own line edit, which
    // findChildren also returns.
    auto *filter = new UpperCaseFilter(window);
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w))
            w->installEventFilter(filter);
    }
}
