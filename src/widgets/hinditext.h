#pragma once

#include <QFont>
#include <QLineEdit>
#include <QString>

class FlexGrid;
class QComboBox;
class QLabel;
class QToolButton;

// Hindi text is stored in the legacy "DevLys 010" font encoding (Latin and
// Latin-1 characters that font draws as Devanagari). The controls below keep
// exactly those stored characters while showing them readably:
//   - where a font named "DevLys 010" is installed, the raw characters are
//     shown in it, as they were typed;
//   - otherwise they are shown converted to Unicode Devanagari (Devlys) in a
//     Devanagari font (Noto Sans Devanagari when installed).

inline const QString kLegacyHindiFontFamily = QStringLiteral("DevLys 010");

// True when the raw legacy characters are shown in "DevLys 010". Detected
// once from the installed fonts; setHindiLegacyFontMode() overrides the
// detection (tests, or a setting).
bool hindiLegacyFontMode();
void setHindiLegacyFontMode(bool legacyFont);

// The font of Hindi controls: "DevLys 010" in legacy-font mode, otherwise
// Noto Sans Devanagari, another font with Devanagari glyphs, or the default
// font (whose fallback then finds the glyphs).
QFont hindiFont();

// What a Hindi control shows for stored text, and the stored text for what
// it shows (Latin characters are legacy keys and pass through unchanged;
// Unicode Devanagari is converted).
QString hindiDisplayText(const QString &legacy);
QString hindiLegacyText(const QString &display);

// Stored text as Unicode Devanagari whatever the mode: for places that use
// the system font, such as message boxes.
QString hindiReadableText(const QString &legacy);

// A text box for Hindi. legacyText() is always the legacy encoding; the box
// shows it as hindiDisplayText(). The operator may type either the Latin
// keys of the legacy keyboard layout (converted as they type, so they see
// Devanagari) or Unicode Devanagari through an input method. Unicode input
// (an input method's commits, or inserted text holding Devanagari) is read
// a whole word at a time, punctuation included (Devlys::inputToLegacy), so
// signs committed one by one land where the font draws them; legacy keys
// pass through as typed. Any text set with setText() is read the same way.
// Listen to legacyTextChanged():
// textChanged() also fires for the intermediate, unconverted text.
//
// A third way in is Latin phonetic typing (Phonetic::toDevanagari): the word
// being typed is converted live as each letter comes. A small button inside
// the box (objectName "hindiInputMode") shows the way in use, "अ" for legacy
// keys, "Ph" for phonetic, and switches it; so does Ctrl+Space. Legacy keys
// are the default. The choice is remembered for the logged-in user
// (globals().UserName) and this field (window and field objectNames), and a
// field with no choice of its own takes the user's last one. The scheme's
// table is the button's tooltip, and F1 in the box shows it.
class HindiLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum class InputMode { LegacyKeys, Phonetic };

    explicit HindiLineEdit(QWidget *parent = nullptr);

    QString legacyText() const { return m_legacy; }
    void setLegacyText(const QString &legacy);

    InputMode inputMode() const { return m_mode; }
    // True while a word typed phonetically is still being composed at the
    // cursor (the next letter changes it as a whole).
    bool isComposing() const { return composingAtCursor(); }
    // Switches the way in; remember = store it as the user's choice.
    void setInputMode(InputMode mode, bool remember = false);

    // The scheme table as rich text (the tooltip and F1).
    static QString phoneticSchemeHtml();

signals:
    void legacyTextChanged(const QString &legacy);
    void inputModeChanged(HindiLineEdit::InputMode mode);

protected:
    // F1 here is the phonetic scheme's tip, ahead of the program's guide.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onTextChanged(const QString &display);
    void applyLegacy(const QString &legacy, int displayCursor);
    bool phoneticKey(QKeyEvent *event);
    void composePhonetic();
    bool composingAtCursor() const;
    QString settingsKey(bool ofField) const;
    void placeModeButton();

    InputMode m_mode = InputMode::LegacyKeys;
    bool m_modeLoaded = false;
    QToolButton *m_modeButton = nullptr;
    // The Latin word being typed phonetically, where its legacy text starts
    // and how long it is, and what the box showed after the last letter.
    bool m_composing = false;
    QString m_phoneticWord;
    int m_wordStart = 0;
    int m_wordLength = 0;
    int m_composeCursor = -1;
    QString m_composeShown;

    QString m_legacy;
    QString m_shown; // hindiDisplayText(m_legacy), as last put into the box
    bool m_updating = false;
    bool m_inputMethod = false; // the change comes from an input method
    // The keyboard types Devanagari (a Unicode Hindi layout): its ASCII
    // punctuation is punctuation, not legacy keys.
    bool m_unicodeKeys = false;
};

// Shows column col of a grid (numbered as the windows count them: 1 is the
// first data column) as Hindi: cells converted for display and drawn in
// hindiFont(); the stored values, textMatrix() and valueMatrix() stay legacy.
void setHindiGridColumn(FlexGrid *grid, int col);

// The same for the rows whose medium cell (column mediumCol, numbered the
// same way) says Hindi: false, 0 or the word "hindi". Other rows show their
// text as it is, in the grid's font. For lists of English and Hindi titles.
void setHindiGridColumnByMedium(FlexGrid *grid, int col, int mediumCol);
bool isHindiMedium(const QVariant &medium);

// Sets the heading of a grid column from legacy text, shown as Unicode
// Devanagari (the heading row shares one font with the other headings).
void setHindiGridHeading(FlexGrid *grid, int col, const QString &legacyHeading);

// A label showing legacy text; the legacy text is kept in the property
// "legacyText".
void setHindiLabel(QLabel *label, const QString &legacyText);

// Converts the items a combo box holds (legacy text, as FillCombo put them)
// for display and sets hindiFont(). Call again after every refill.
// hindiComboLegacyText() gives the stored text of the combo's current text.
// Sorted look-ups (ComboIndexOf, AutoCompleteCombo) then work on the shown
// texts.
void showHindiComboItems(QComboBox *combo);
QString hindiComboLegacyText(const QComboBox *combo);
