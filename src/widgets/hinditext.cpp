/*
 * Turns Hindi text between the stored legacy encoding and what the controls show, and builds the
 * controls on top of that. Whether the legacy font is used is decided once and shared by every
 * function here, so text is either shown raw or converted with Devlys. HindiLineEdit keeps
 * m_legacy as the stored truth. Edits reach it through onTextChanged, and phonetic letters through
 * phoneticKey and composePhonetic. Every path ends in applyLegacy, which puts the shown form back
 * into the box under the m_updating guard. The grid, label and combo helpers convert only for
 * display and keep the stored legacy values alongside.
 */
#include "widgets/hinditext.h"

#include "data/globals.h"
#include "hindi/devlys.h"
#include "hindi/phonetic.h"
#include "widgets/flexgrid.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <algorithm>

namespace {

// Stays -1 only until the first query; after detection or setHindiLegacyFontMode() it is 0 or 1
// for the rest of the run.
int g_legacyFontMode = -1; // -1: not detected yet

// Dynamic property under which showHindiComboItems() leaves the stored items for
// hindiComboLegacyText() to read back.
const char *const kComboLegacyItems = "hindiLegacyItems";

// Longest start of the stored text that shows as exactly `shown`; -1 when
// none does.
int legacyPrefixLength(const QString &legacy, const QString &shown)
{
    // Tries the longest start first, so when several lengths show the same text, the longest is
    // taken; each try converts a whole start again, so the cost grows with the square of the
    // length.
    for (int k = int(legacy.size()); k >= 0; --k) {
        if (hindiDisplayText(legacy.left(k)) == shown)
            return k;
    }
    return -1;
}

// Shortest end of the stored text, starting at `from` or later, that shows
// as exactly `shown`; returns where it starts, or -1.
int legacySuffixStart(const QString &legacy, const QString &shown, int from)
{
    // Scans from the end toward `from`, so the first match is the shortest end; the lower bound
    // keeps the end from overlapping a start already matched up to `from`.
    for (int j = int(legacy.size()); j >= from; --j) {
        if (hindiDisplayText(legacy.mid(j)) == shown)
            return j;
    }
    return -1;
}

bool isPunctuationOnly(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        // Only ASCII punctuation counts; an empty text gives true, as all_of does on an empty
        // range.
        return c.unicode() < 128 && c.isPunct();
    });
}

bool containsDevanagari(const QString &text)
{
    // U+0900 to U+097F is the Unicode Devanagari block.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; });
}

} // namespace

bool hindiLegacyFontMode()
{
    // The installed fonts are consulted only on the first call; later font installs are not seen.
    if (g_legacyFontMode < 0) {
        g_legacyFontMode = QFontDatabase::families().contains(kLegacyHindiFontFamily, Qt::CaseInsensitive)
            ? 1 : 0;
    }
    return g_legacyFontMode == 1;
}

void setHindiLegacyFontMode(bool legacyFont)
{
    g_legacyFontMode = legacyFont ? 1 : 0;
}

QFont hindiFont()
{
    QFont font = QGuiApplication::font();
    // Only the family changes, so the application's point size and style carry over.
    if (hindiLegacyFontMode()) {
        font.setFamilies({kLegacyHindiFontFamily});
        return font;
    }
    // Static: the search runs once per process; when no font lists Devanagari the family is empty
    // and the default font is left for fallback.
    static const QString family = [] {
        const QString noto = QStringLiteral("Noto Sans Devanagari");
        if (QFontDatabase::families().contains(noto, Qt::CaseInsensitive))
            return noto;
        return QFontDatabase::families(QFontDatabase::Devanagari).value(0);
    }();
    if (!family.isEmpty())
        font.setFamilies({family});
    return font;
}

QString hindiDisplayText(const QString &legacy)
{
    return hindiLegacyFontMode() ? legacy : Devlys::toUnicode(legacy);
}

QString hindiLegacyText(const QString &display)
{
    // Only Devanagari is converted, so raw legacy characters survive either way.
    return Devlys::toLegacy(display);
}

QString hindiReadableText(const QString &legacy)
{
    return Devlys::toUnicode(legacy);
}

// ---------------------------------------------------------------------------

HindiLineEdit::HindiLineEdit(QWidget *parent) : QLineEdit(parent)
{
    // The button is created before setInputMode() below, which sets its text and places it.
    setFont(hindiFont());
    m_modeButton = new QToolButton(this);
    m_modeButton->setObjectName(QStringLiteral("hindiInputMode"));
    m_modeButton->setAutoRaise(true);
    m_modeButton->setFocusPolicy(Qt::NoFocus);
    m_modeButton->setCursor(Qt::ArrowCursor);
    // The button's own font: "अ" must show even where the box uses the legacy font.
    m_modeButton->setFont(QGuiApplication::font());
    connect(m_modeButton, &QToolButton::clicked, this, [this] {
        setInputMode(m_mode == InputMode::Phonetic ? InputMode::LegacyKeys : InputMode::Phonetic, true);
    });
    connect(this, &QLineEdit::textChanged, this, &HindiLineEdit::onTextChanged);
    // Not remembered: the stored choice is read in showEvent(), once the window and field have
    // their names.
    setInputMode(InputMode::LegacyKeys);
}

void HindiLineEdit::setLegacyText(const QString &legacy)
{
    // Clears the phonetic word so the next letter starts a new one instead of rewriting part of
    // the new text.
    m_composing = false;
    applyLegacy(legacy, -1);
}

void HindiLineEdit::setInputMode(InputMode mode, bool remember)
{
    // Taken before the assignment so inputModeChanged fires only on a real change, while the
    // button, tooltip and settings are refreshed on every call.
    const bool changed = mode != m_mode;
    m_mode = mode;
    m_composing = false;
    const bool phonetic = mode == InputMode::Phonetic;
    m_modeButton->setText(phonetic ? QStringLiteral("Ph") : QStringLiteral("\u0905"));
    m_modeButton->setToolTip((phonetic ? QStringLiteral("Phonetic typing (Ctrl+Space: legacy keys)")
                                       : QStringLiteral("Legacy keys (Ctrl+Space: phonetic typing)"))
                             + phoneticSchemeHtml());
    placeModeButton();
    if (remember) {
        // Marks the mode as loaded so a later first showEvent() does not replace this explicit
        // choice with the stored one.
        m_modeLoaded = true;
        const QString value = phonetic ? QStringLiteral("phonetic") : QStringLiteral("legacy");
        const QString file = HomeSettingsFile();
        if (!file.isEmpty()) {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(settingsKey(false), value);
            // A field without an objectName has no key of its own, so only the user's last choice
            // is written.
            if (!settingsKey(true).isEmpty())
                settings.setValue(settingsKey(true), value);
        }
    }
    if (changed)
        emit inputModeChanged(mode);
}

QString HindiLineEdit::settingsKey(bool ofField) const
{
    // User names may hold characters QSettings reads as separators.
    const QString user = QString::fromLatin1(QUrl::toPercentEncoding(globals().UserName));
    const QString base = QStringLiteral("HindiInput/") + (user.isEmpty() ? QStringLiteral("-") : user);
    if (!ofField)
        return base + QStringLiteral("/last");
    if (objectName().isEmpty())
        return QString();
    // window() is the box itself when it has no parent, and then the window part is empty; e.g.
    // user "a b", window "Issue", field "title" gives "HindiInput/a%20b/Issue.title".
    const QString windowName = window() && window() != this ? window()->objectName() : QString();
    return base + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(windowName + QLatin1Char('.') + objectName()));
}

QString HindiLineEdit::phoneticSchemeHtml()
{
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">"
                                  "<tr><th align=\"left\">Type</th><th align=\"left\">Gives</th><th></th></tr>");
    // Every cell is HTML-escaped, so scheme text such as "<" cannot break the table.
    for (const Phonetic::SchemeRow &row : Phonetic::schemeTable()) {
        html += QStringLiteral("<tr><td><tt>%1</tt></td><td>%2</td><td>%3</td></tr>")
                    .arg(row.latin.toHtmlEscaped(), row.devanagari.toHtmlEscaped(), row.note.toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}

void HindiLineEdit::placeModeButton()
{
    // The button fills the height less 2 px above and below, is at least as wide as its hint, and
    // sits 2 px from the right; the right text margin keeps typed text out from under it.
    const int h = std::max(0, height() - 4);
    const int w = std::max(m_modeButton->sizeHint().width(), h);
    m_modeButton->setGeometry(width() - w - 2, 2, w, h);
    m_modeButton->setVisible(!isReadOnly());
    setTextMargins(0, 0, isReadOnly() ? 0 : w + 2, 0);
}

void HindiLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeModeButton();
}

void HindiLineEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // Read-only hides the button and drops its margin; the null check covers a change arriving
    // before the constructor has made the button.
    if (event->type() == QEvent::ReadOnlyChange && m_modeButton)
        placeModeButton();
}

void HindiLineEdit::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // Runs once per box: on the first show, or never if setInputMode(..., true) came first.
    if (m_modeLoaded)
        return;
    // Read once shown, when the window and the field have their names.
    m_modeLoaded = true;
    const QString file = HomeSettingsFile();
    if (file.isEmpty()) {
        setInputMode(InputMode::LegacyKeys);
        return;
    }
    const QSettings settings(file, QSettings::IniFormat);
    const QString fieldKey = settingsKey(true);
    // The field's own choice wins over the user's last; any value other than "phonetic", including
    // none at all, means legacy keys.
    QString value = fieldKey.isEmpty() ? QString() : settings.value(fieldKey).toString();
    if (value.isEmpty())
        value = settings.value(settingsKey(false)).toString();
    setInputMode(value == QLatin1String("phonetic") ? InputMode::Phonetic : InputMode::LegacyKeys);
}

bool HindiLineEdit::composingAtCursor() const
{
    // The word is still open only if nothing moved since the last letter: same text, same cursor
    // and no selection, so a click or an edit elsewhere ends it.
    return m_composing && !hasSelectedText() && text() == m_composeShown && cursorPosition() == m_composeCursor;
}

void HindiLineEdit::composePhonetic()
{
    // The whole Latin word is converted afresh (Latin to Devanagari to legacy) and replaces its
    // old span; m_wordLength is updated only after the old span has been cut out.
    const QString word = Devlys::inputToLegacy(Phonetic::toDevanagari(m_phoneticWord));
    const QString legacy = m_legacy.left(m_wordStart) + word + m_legacy.mid(m_wordStart + m_wordLength);
    m_wordLength = int(word.size());
    // The cursor goes to the shown length of everything up to the word's end, which can differ
    // from the legacy length.
    applyLegacy(legacy, int(hindiDisplayText(legacy.left(m_wordStart + m_wordLength)).size()));
    m_composing = true;
    // Snapshot of the box after this letter, which composingAtCursor() compares against.
    m_composeShown = text();
    m_composeCursor = cursorPosition();
}

// Latin letters typed phonetically: the word at the cursor grows by the
// key and is converted again as a whole, so "pr" becomes प्र and "hindii"
// हिंदी as the operator types. A blank ends the word; Backspace takes back
// the last Latin key of the word being typed.
bool HindiLineEdit::phoneticKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        // Not consumed here, so Backspace falls through to keyPressEvent's own handling.
        if (!composingAtCursor() || m_phoneticWord.isEmpty())
            return false;
        m_phoneticWord.chop(1);
        composePhonetic();
        return true;
    }
    const QString typed = event->text();
    // Only one printable ASCII character (0x21 to 0x7E) without Ctrl, Alt or Meta extends the
    // word; a blank (0x20) or any other key ends it and is handled normally.
    if (typed.size() != 1 || typed.at(0).unicode() <= 0x20 || typed.at(0).unicode() >= 0x7F
        || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        m_composing = false;
        return false;
    }
    if (!composingAtCursor()) {
        // del() fires textChanged, so m_legacy already lacks the selection when the word's start
        // is looked up.
        if (hasSelectedText())
            del();
        // The word's start in the stored text is where a stored start shows exactly what lies left
        // of the cursor; if none does, the key is typed as a legacy key.
        const int start = legacyPrefixLength(m_legacy, text().left(cursorPosition()));
        if (start < 0)
            return false;
        m_wordStart = start;
        m_wordLength = 0;
        m_phoneticWord.clear();
    }
    m_phoneticWord += typed;
    composePhonetic();
    return true;
}

bool HindiLineEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override for plain F1 keeps an application shortcut from taking it, so
        // keyPressEvent() receives it.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void HindiLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ControlModifier) {
        setInputMode(m_mode == InputMode::Phonetic ? InputMode::LegacyKeys : InputMode::Phonetic, true);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        QToolTip::showText(mapToGlobal(QPoint(0, height())), phoneticSchemeHtml(), this);
        event->accept();
        return;
    }
    // Keys the phonetic path declines go on as ordinary keys below.
    if (m_mode == InputMode::Phonetic && !isReadOnly()) {
        if (phoneticKey(event)) {
            event->accept();
            return;
        }
    }
    const QString typed = event->text();
    if (!typed.isEmpty()) {
        // Remembers the kind of keyboard from the last letter: Devanagari sets it, an ASCII letter
        // clears it, and digits or punctuation leave it unchanged.
        if (containsDevanagari(typed))
            m_unicodeKeys = true;
        else if (typed.at(0).unicode() < 128 && typed.at(0).isLetter())
            m_unicodeKeys = false;
    }
    // Backspace at the end takes back the last key typed, as on the legacy
    // keyboard, rather than one Unicode character of the shown text.
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier && !hasSelectedText()
        && m_mode == InputMode::LegacyKeys && cursorPosition() == text().size() && text() == m_shown && !m_legacy.isEmpty() && !isReadOnly()) {
        // Drops one stored character, which may show as several Unicode characters or as none; the
        // cursor goes back to the end.
        applyLegacy(m_legacy.chopped(1), -1);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void HindiLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Tells onTextChanged() that this change is Unicode input, even when the commit holds no
    // Devanagari.
    m_inputMethod = true;
    QLineEdit::inputMethodEvent(event);
    m_inputMethod = false;
}

void HindiLineEdit::onTextChanged(const QString &display)
{
    // m_updating ignores applyLegacy()'s own setText; unchanged text has nothing to read.
    if (m_updating || display == m_shown)
        return;
    m_composing = false;
    // Keep the stored characters of what the edit left alone, and read what
    // it put in: Latin keys as they are, Devanagari converted.
    const QString old = m_shown;
    const int oldLen = int(old.size());
    const int newLen = int(display.size());
    // p is the shared start and s the shared end, which never overlaps p. E.g. old "abcd" and new
    // "abXcd" give p 2 and s 2, so insertedEnd is 3 and the insertion is "X".
    int p = 0;
    while (p < oldLen && p < newLen && old.at(p) == display.at(p))
        ++p;
    int s = 0;
    while (s < oldLen - p && s < newLen - p && old.at(oldLen - 1 - s) == display.at(newLen - 1 - s))
        ++s;
    const int insertedEnd = newLen - s;

    // Unicode input arrives a character at a time: ि after its consonant, र्
    // before the cluster it crowns. Reading each piece alone would store them
    // in the wrong order, so the whole word around the change is read again
    // from what the box shows, punctuation included.
    const QString inserted = display.mid(p, insertedEnd - p);
    // Only when the box shows converted text; in legacy-font mode what is shown is already the
    // stored text.
    const bool unicodeInput = !hindiLegacyFontMode() && !inserted.isEmpty()
        && (m_inputMethod || containsDevanagari(inserted) || (m_unicodeKeys && isPunctuationOnly(inserted)));
    int from = p;
    int to = insertedEnd;
    // Widens the change to the whole space-delimited word around it, so its signs are reordered
    // together.
    if (unicodeInput) {
        while (from > 0 && display.at(from - 1) != QLatin1Char(' '))
            --from;
        while (to < newLen && display.at(to) != QLatin1Char(' '))
            ++to;
    }

    const QString shownPrefix = display.left(from);
    const QString shownSuffix = display.mid(to);
    QString prefix;
    QString suffix;
    // Keeps the original stored characters around the change when a stored start and a
    // non-overlapping stored end show exactly as the untouched parts; otherwise both are rebuilt
    // from what is shown.
    const int k = legacyPrefixLength(m_legacy, shownPrefix);
    const int j = k >= 0 ? legacySuffixStart(m_legacy, shownSuffix, k) : -1;
    if (k >= 0 && j >= 0) {
        prefix = m_legacy.left(k);
        suffix = m_legacy.mid(j);
    } else {
        prefix = hindiLegacyText(shownPrefix);
        suffix = hindiLegacyText(shownSuffix);
    }
    const QString changed = display.mid(from, to - from);
    // Unicode input is reordered word-wise by inputToLegacy; other text goes through
    // hindiLegacyText, where Latin legacy keys pass unchanged.
    const QString middle = unicodeInput ? Devlys::inputToLegacy(changed) : hindiLegacyText(changed);
    const QString legacy = prefix + middle + suffix;

    // The cursor stays just after what was put in.
    const QString shown = hindiDisplayText(legacy);
    const QString shownTail = hindiDisplayText(suffix);
    int cursor;
    // If converting back shows the box unchanged, the cursor stays after the insertion; otherwise
    // it goes before the shown untouched tail, or, if that tail no longer ends the text, after the
    // shown prefix and middle.
    if (shown == display)
        cursor = insertedEnd;
    else if (shown.endsWith(shownTail))
        cursor = int(shown.size() - shownTail.size());
    else
        cursor = int(hindiDisplayText(prefix + middle).size());
    applyLegacy(legacy, cursor);
}

void HindiLineEdit::applyLegacy(const QString &legacy, int displayCursor)
{
    // legacyTextChanged fires only when the stored text differs, though m_shown is refreshed every
    // time.
    const bool changed = legacy != m_legacy;
    m_legacy = legacy;
    m_shown = hindiDisplayText(legacy);
    if (text() != m_shown) {
        m_updating = true;
        setText(m_shown);
        m_updating = false;
    }
    const int end = int(m_shown.size());
    // -1 means the end; other positions are clamped to the shown text.
    setCursorPosition(displayCursor < 0 ? end : std::clamp(displayCursor, 0, end));
    if (changed)
        emit legacyTextChanged(m_legacy);
}

// ---------------------------------------------------------------------------

void setHindiGridColumn(FlexGrid *grid, int col)
{
    // col follows the windows' numbering, so model column col - 1; column 0, the fixed column, and
    // a null grid are ignored.
    if (!grid || col < 1)
        return;
    GridModel::TextTransform transform;
    // In legacy-font mode the transform stays empty and the raw characters are drawn in the legacy
    // font.
    if (!hindiLegacyFontMode())
        transform = &Devlys::toUnicode;
    grid->gridModel()->setColumnDisplay(col - 1, std::move(transform), hindiFont());
}

bool isHindiMedium(const QVariant &medium)
{
    // A string is trimmed and counts as Hindi for "hindi" or "false" in any case, or "0"; other
    // types count when valid and false. A missing cell is an invalid QVariant and counts as
    // English.
    if (medium.typeId() == QMetaType::QString)
        return medium.toString().trimmed().compare(QLatin1String("hindi"), Qt::CaseInsensitive) == 0
            || medium.toString().trimmed() == QLatin1String("0")
            || medium.toString().trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
    return medium.isValid() && !medium.toBool();
}

void setHindiGridColumnByMedium(FlexGrid *grid, int col, int mediumCol)
{
    if (!grid || col < 1 || mediumCol < 1)
        return;
    GridModel::TextTransform transform;
    if (!hindiLegacyFontMode())
        transform = &Devlys::toUnicode;
    // Captured by value as a model column index, matching col - 1 above.
    const int medium = mediumCol - 1;
    grid->gridModel()->setColumnDisplay(col - 1, std::move(transform), hindiFont(),
                                        [medium](const QVariantList &row) { return isHindiMedium(row.value(medium)); });
}

void setHindiGridHeading(FlexGrid *grid, int col, const QString &legacyHeading)
{
    if (!grid || col < 1)
        return;
    // Row 0 is the heading row; the heading is made readable Unicode whatever the mode.
    grid->setTextMatrix(0, col, hindiReadableText(legacyHeading));
}

void setHindiLabel(QLabel *label, const QString &legacyText)
{
    if (!label)
        return;
    label->setFont(hindiFont());
    label->setText(hindiDisplayText(legacyText));
    label->setProperty("legacyText", legacyText);
}

void showHindiComboItems(QComboBox *combo)
{
    if (!combo)
        return;
    combo->setFont(hindiFont());
    QStringList legacy;
    legacy.reserve(combo->count());
    // Taken before the items are rewritten, since rewriting them can change an editable combo's
    // text.
    const QString kept = combo->isEditable() ? combo->currentText() : QString();
    for (int i = 0; i < combo->count(); ++i)
        legacy << combo->itemText(i);
    // Stored even in legacy-font mode, so hindiComboLegacyText() reads the items the same way in
    // both modes.
    combo->setProperty(kComboLegacyItems, legacy);
    if (hindiLegacyFontMode())
        return;
    for (int i = 0; i < legacy.size(); ++i)
        combo->setItemText(i, Devlys::toUnicode(legacy.at(i)));
    if (combo->isEditable())
        combo->setEditText(legacy.contains(kept) ? Devlys::toUnicode(kept) : kept);
}

QString hindiComboLegacyText(const QComboBox *combo)
{
    if (!combo)
        return QString();
    const QString text = combo->currentText();
    const QStringList legacy = combo->property(kComboLegacyItems).toStringList();
    const int i = combo->currentIndex();
    // The stored item is returned only while the current text still equals that item's shown text;
    // edited or unmatched text is converted back from the display.
    if (i >= 0 && i < legacy.size() && combo->itemText(i) == text)
        return legacy.at(i);
    return hindiLegacyText(text);
}
