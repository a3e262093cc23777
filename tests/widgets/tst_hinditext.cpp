/*
 * Qt Test suite that drives HindiLineEdit and the Hindi grid, label and combo helpers through real
 * key presses, input-method commits and direct setters, and compares each box's shown text with
 * its stored legacy text. Devlys::inputToLegacy and Devlys::toUnicode act as the reference
 * conversions: most checks require the stored text to equal what the displayed Devanagari converts
 * to, and to convert back to it. Two process-wide switches are shared between tests, the
 * legacy-font mode and the current user name, so init resets both before every test function. The
 * later tests cover phonetic input, switching input mode, and remembering the mode per user and
 * per field in a settings file under the data folder.
 */
#include "data/globals.h"
#include "hindi/devlys.h"
#include "hindi/phonetic.h"
#include "widgets/flexgrid.h"
#include "widgets/hinditext.h"
#include "widgets/routines.h"

#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestHindiText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void typedLegacyKeysShowDevanagari_data();
    void typedLegacyKeysShowDevanagari();
    void typedUnicodeIsStoredLegacy_data();
    void typedUnicodeIsStoredLegacy();
    void inputMethodCommitsOneCharacterAtATime_data();
    void inputMethodCommitsOneCharacterAtATime();
    void inputMethodInsideAWord();
    void inputMethodPunctuation_data();
    void inputMethodPunctuation();
    void typingInTheMiddleKeepsTheRest();
    void backspaceTakesBackTheLastKey();
    void setLegacyTextKeepsTheStoredCharacters_data();
    void setLegacyTextKeepsTheStoredCharacters();
    void clearEmptiesTheLegacyText();
    void legacyFontShowsRawCharacters();
    void gridColumnAndHeading();
    void hindiAndEnglishGridsLineUp();
    void gridColumnByMedium_data();
    void gridColumnByMedium();
    void labelAndCombo();

    void phoneticTitles_data();
    void phoneticTitles();
    void phoneticTypingInTheMiddle();
    void phoneticBackspaceTakesBackALatinKey();
    void phoneticPunctuationIsConverted();
    void phoneticInLegacyFontMode();
    void inputModeSwitchAndIndicator();
    void inputModeRememberedPerUser();
    void punctuationFromUnicodeLayout_data();
    void punctuationFromUnicodeLayout();
};

// Runs once before any test; it turns on Qt's standard-paths test mode so nothing the suite writes
// lands in the user's real locations.
void TestHindiText::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Runs before every test function, because several tests turn on legacy-font mode or set a user
// name and later tests expect Unicode display with no user.
void TestHindiText::init()
{
    setHindiLegacyFontMode(false);
    globals().UserName.clear();
}

// Leaves the same global state as init once the last test has run.
void TestHindiText::cleanupTestCase()
{
    setHindiLegacyFontMode(false);
    globals().UserName.clear();
}

// Each row pairs keys typed on the legacy layout with the Devanagari the box must show for them,
// including keys typed out of visual order.
void TestHindiText::typedLegacyKeysShowDevanagari_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("title: reph typed after its cluster") << u"'kh\"kZd"_s << u"शीर्षक"_s;
    QTest::newRow("book: short i typed first") << u"fdrkc"_s << u"किताब"_s;
    QTest::newRow("two words") << u"ubZ fdrkc"_s << u"नई किताब"_s;
    QTest::newRow("half forms") << u"iqLrd"_s << u"पुस्तक"_s;
}

// The stored text must be exactly the keys pressed, while the shown text is their conversion; the
// cursor ends after the shown text, so for the title row it sits at 6 (श ी र ् ष क) although 7
// keys were typed.
void TestHindiText::typedLegacyKeysShowDevanagari()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    HindiLineEdit edit;
    QSignalSpy changed(&edit, &HindiLineEdit::legacyTextChanged);
    QTest::keyClicks(&edit, keys);
    QCOMPARE(edit.legacyText(), keys);
    QCOMPARE(edit.text(), shown);
    QCOMPARE(edit.cursorPosition(), shown.size());
    // The last emission of legacyTextChanged must carry the whole stored string, not just the
    // final key.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toString(), keys);
}

void TestHindiText::typedUnicodeIsStoredLegacy_data()
{
    QTest::addColumn<QString>("unicode");
    QTest::addColumn<QString>("legacy");
    QTest::newRow("title") << u"शीर्षक"_s << u"'kh\"kZd"_s;
    QTest::newRow("book") << u"किताब"_s << u"fdrkc"_s;
}

// One input-method commit of a whole Devanagari word must be stored as the legacy spelling in the
// row and shown unchanged.
void TestHindiText::typedUnicodeIsStoredLegacy()
{
    QFETCH(QString, unicode);
    QFETCH(QString, legacy);
    HindiLineEdit edit;
    // What an input method hands over when the operator types Devanagari.
    QInputMethodEvent commit;
    commit.setCommitString(unicode);
    QCoreApplication::sendEvent(&edit, &commit);
    QCOMPARE(edit.legacyText(), legacy);
    QCOMPARE(edit.text(), unicode);
}

namespace {

// Sends a single QInputMethodEvent whose commit string is the given text, which is how an input
// method delivers finished characters to a widget.
void commit(QWidget *edit, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(edit, &event);
}

} // namespace

// Real titles as an input method hands them over: one character a commit.
// The short i comes after its consonant and the reph before its cluster;
// the stored text must be what the whole title converts to.
void TestHindiText::inputMethodCommitsOneCharacterAtATime_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("legacy");
    QTest::newRow("kitaab") << u"किताब"_s << u"fdrkc"_s;
    QTest::newRow("hindii") << u"हिंदी"_s << u"fganh"_s;
    QTest::newRow("nirmala") << u"निर्मला"_s << u"fueZyk"_s;
    QTest::newRow("karm") << u"कर्म"_s << u"deZ"_s;
    QTest::newRow("shirshak") << u"शीर्षक"_s << u"'kh\"kZd"_s;
    QTest::newRow("premchand") << u"प्रेमचंद"_s << QString();
    QTest::newRow("godaan") << u"गोदान"_s << QString();
    QTest::newRow("dharmaveer bharati") << u"धर्मवीर भारती"_s << QString();
    QTest::newRow("gunahon ka devta") << u"गुनाहों का देवता"_s << QString();
    QTest::newRow("maila aanchal") << u"मैला आँचल"_s << QString();
    QTest::newRow("raag darbaari") << u"राग दरबारी"_s << QString();
    QTest::newRow("chitralekha") << u"चित्रलेखा"_s << QString();
    QTest::newRow("shiksha vigyan") << u"शिक्षा विज्ञान"_s << QString();
    QTest::newRow("stree vimarsh") << u"स्त्री विमर्श"_s << QString();
    QTest::newRow("krishna kirtan") << u"कृष्ण कीर्तन"_s << QString();
    QTest::newRow("vishva darshan") << u"विश्व दर्शन"_s << QString();
    QTest::newRow("adhe adhure") << u"आधे-अधूरे"_s << u"vk/ks&v/kwjs"_s;
    QTest::newRow("novel in brackets") << u"गोदान (उपन्यास)"_s << QString();
}

// An empty legacy cell in the data only skips the fixed-spelling check; every row is still
// required to agree with whatever the whole title converts to.
void TestHindiText::inputMethodCommitsOneCharacterAtATime()
{
    QFETCH(QString, title);
    QFETCH(QString, legacy);
    const QString whole = Devlys::inputToLegacy(title);
    if (!legacy.isEmpty())
        QCOMPARE(whole, legacy);
    HindiLineEdit edit;
    // Commits one QChar at a time, so a two-unit sign such as र् arrives in two separate commits
    // and the box must rebuild the cluster each time.
    for (QChar c : title)
        commit(&edit, QString(c));
    QCOMPARE(edit.legacyText(), whole);
    QCOMPARE(edit.text(), title);
    QCOMPARE(edit.cursorPosition(), title.size());
    // The stored text must also convert back to the exact title, so no character is lost by
    // converting piece by piece.
    QCOMPARE(Devlys::toUnicode(edit.legacyText()), title);

    // The same title typed by legacy keys is stored the same, so a duplicate
    // is recognised whichever way it came in.
    if (std::all_of(whole.cbegin(), whole.cend(), [](QChar c) { return c.unicode() < 0x7F; })) {
        HindiLineEdit typed;
        QTest::keyClicks(&typed, whole);
        QCOMPARE(typed.legacyText(), edit.legacyText());
    }
}

// Checks that a commit inside existing text is converted together with the letters around it, not
// appended as a separate piece.
void TestHindiText::inputMethodInsideAWord()
{
    HindiLineEdit edit;
    edit.setLegacyText(u"ubZ drkc"_s); // नई कताब, a letter left out
    QCOMPARE(edit.text(), u"नई कताब"_s);
    // Position 4 counts न, ई, the blank and क; committing the one-unit sign ि there makes क into
    // कि and moves the cursor to 5.
    edit.setCursorPosition(4); // after क
    commit(&edit, u"ि"_s);
    QCOMPARE(edit.legacyText(), u"ubZ fdrkc"_s);
    QCOMPARE(edit.text(), u"नई किताब"_s);
    QCOMPARE(edit.cursorPosition(), 5);
    // The reph typed inside a word lands on the cluster after it.
    edit.setLegacyText(u"deZ dj.k"_s);
    // The shown text ends in ण, so size minus one places the cursor just before it.
    edit.setCursorPosition(int(edit.text().size()) - 1); // before ण
    // The two-unit reph is committed in one piece; the box shows it where it was typed and the
    // stored text is the conversion of the whole line.
    commit(&edit, u"र्"_s);
    QCOMPARE(edit.text(), u"कर्म करर्ण"_s);
    QCOMPARE(edit.legacyText(), Devlys::inputToLegacy(u"कर्म करर्ण"_s));
    QVERIFY(edit.legacyText().startsWith(u"deZ "_s)); // the other word keeps its characters
}

// Each row pairs Devanagari with ASCII punctuation as an input method commits it with the legacy
// characters that must be stored for it; Latin digits are stored as they are.
void TestHindiText::inputMethodPunctuation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("legacy");
    QTest::newRow("hyphen") << u"आधे-अधूरे"_s << u"vk/ks&v/kwjs"_s;
    QTest::newRow("brackets") << u"(उपन्यास)"_s << u"\u00BCmiU;kl\u00BD"_s;
    QTest::newRow("question") << u"क्या?"_s << u"D;k\\"_s;
    QTest::newRow("comma and full stop") << u"राम, श्याम."_s << u"jke] ';ke-"_s;
    QTest::newRow("danda") << u"कहानी।"_s << u"dgkuhA"_s;
    QTest::newRow("latin digits stay") << u"भाग 2"_s << u"Hkkx 2"_s;
}

// Checks the reference conversion both ways, then a whole-string commit, then one commit per
// character; all three must give the same stored text.
void TestHindiText::inputMethodPunctuation()
{
    QFETCH(QString, typed);
    QFETCH(QString, legacy);
    QCOMPARE(Devlys::inputToLegacy(typed), legacy);
    QCOMPARE(Devlys::toUnicode(legacy), typed);
    HindiLineEdit whole;
    commit(&whole, typed);
    QCOMPARE(whole.legacyText(), legacy);
    QCOMPARE(whole.text(), typed);
    HindiLineEdit perCharacter;
    for (QChar c : typed)
        commit(&perCharacter, QString(c));
    QCOMPARE(perCharacter.legacyText(), legacy);
    // Legacy keys are keys: "-" typed on the legacy layout is the full stop.
    HindiLineEdit keys;
    // The same "-" that an input method's hyphen is stored as in the first row here comes from a
    // key press, so it is kept as a legacy key and shown as the full stop.
    QTest::keyClicks(&keys, u"jke-"_s);
    QCOMPARE(keys.legacyText(), u"jke-"_s);
    QCOMPARE(keys.text(), u"राम."_s);
}

// Keys typed at the start of existing text are stored in front of the old legacy characters, which
// stay unchanged.
void TestHindiText::typingInTheMiddleKeepsTheRest()
{
    HindiLineEdit edit;
    edit.setLegacyText(u"'kh\"kZd"_s);
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, u"ubZ "_s);
    QCOMPARE(edit.legacyText(), u"ubZ 'kh\"kZd"_s);
    QCOMPARE(edit.text(), u"नई शीर्षक"_s);
    // "नई " is three units, so the cursor stops at 3 and not at the end of the line.
    QCOMPARE(edit.cursorPosition(), u"नई "_s.size()); // just after what was typed
}

// Each backspace removes one stored legacy key, not one displayed character.
void TestHindiText::backspaceTakesBackTheLastKey()
{
    HindiLineEdit edit;
    QTest::keyClicks(&edit, u"'kh\"kZd"_s);
    // Removing the last key d drops क, so the display goes from 6 units to 5.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.legacyText(), u"'kh\"kZ"_s);
    QCOMPARE(edit.text(), u"शीर्ष"_s);
    QTest::keyClick(&edit, Qt::Key_Backspace); // the reph goes, not the letter under it
    QCOMPARE(edit.legacyText(), u"'kh\"k"_s);
    QCOMPARE(edit.text(), u"शीष"_s);
}

// Each row is a legacy spelling that converting to Unicode and back would not reproduce, so only
// keeping the stored characters can pass.
void TestHindiText::setLegacyTextKeepsTheStoredCharacters_data()
{
    QTest::addColumn<QString>("legacy");
    // Spellings that the conversion back would write differently.
    QTest::newRow("pra as a combined glyph") << u"\u00E7se"_s;
    QTest::newRow("doubled reph") << u"deZZ"_s;
    QTest::newRow("e sign on both sides") << u"esas"_s;
    QTest::newRow("with a quote") << u"'kh\"kZd"_s;
}

// setLegacyText must store its argument unaltered, show its conversion and emit legacyTextChanged
// exactly once.
void TestHindiText::setLegacyTextKeepsTheStoredCharacters()
{
    QFETCH(QString, legacy);
    HindiLineEdit edit;
    QSignalSpy changed(&edit, &HindiLineEdit::legacyTextChanged);
    edit.setLegacyText(legacy);
    QCOMPARE(edit.legacyText(), legacy);
    QCOMPARE(edit.text(), Devlys::toUnicode(legacy));
    QCOMPARE(changed.size(), 1);
    // Adding at the end keeps what was there.
    QTest::keyClicks(&edit, u" d"_s);
    QCOMPARE(edit.legacyText(), legacy + u" d"_s);
}

// Checks that clear empties the stored text as well as the shown text.
void TestHindiText::clearEmptiesTheLegacyText()
{
    HindiLineEdit edit;
    edit.setLegacyText(u"fdrkc"_s);
    // The spy is attached after setLegacyText, so the single expected emission is the one from
    // clear.
    QSignalSpy changed(&edit, &HindiLineEdit::legacyTextChanged);
    edit.clear();
    QVERIFY(edit.legacyText().isEmpty());
    QCOMPARE(changed.size(), 1);
    ClearControls(&edit); // the shared routine clears it like any text box
    QVERIFY(edit.legacyText().isEmpty());
}

// In legacy-font mode the box uses the legacy font family and shows the stored characters
// themselves instead of converting them.
void TestHindiText::legacyFontShowsRawCharacters()
{
    setHindiLegacyFontMode(true);
    QCOMPARE(hindiFont().families().value(0), kLegacyHindiFontFamily);
    HindiLineEdit edit;
    QCOMPARE(edit.font().families().value(0), kLegacyHindiFontFamily);
    QTest::keyClicks(&edit, u"'kh\"kZd"_s);
    QCOMPARE(edit.text(), u"'kh\"kZd"_s);
    QCOMPARE(edit.legacyText(), u"'kh\"kZd"_s);
    // Devanagari from an input method is still stored legacy.
    QInputMethodEvent commit;
    commit.setCommitString(u" किताब"_s);
    QCoreApplication::sendEvent(&edit, &commit);
    QCOMPARE(edit.legacyText(), u"'kh\"kZd fdrkc"_s);
    QCOMPARE(edit.text(), edit.legacyText());
}

// A grid column marked as Hindi shows the conversion of its stored cells and heading, while
// textMatrix still returns the stored characters.
void TestHindiText::gridColumnAndHeading()
{
    FlexGrid grid;
    Class1::AddColumn(&grid, {u"'kh\"kZd"_s});
    Class1::FillGrid(&grid, Recordset({u"name"_s}, {{u"fdrkc"_s}, {u"iqLrd"_s}}));
    // setHindiGridColumn and setHindiGridHeading take column 1 for what the model reports at
    // column 0.
    setHindiGridColumn(&grid, 1);
    setHindiGridHeading(&grid, 1, u"'kh\"kZd"_s);
    GridModel *model = grid.gridModel();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"शीर्षक"_s);
    // The first data row is model row 0, which textMatrix reads as row 1, column 1.
    QCOMPARE(model->data(model->index(0, 0)).toString(), u"किताब"_s);
    QCOMPARE(model->data(model->index(1, 0)).toString(), u"पुस्तक"_s);
    QCOMPARE(model->data(model->index(0, 0), Qt::FontRole).value<QFont>().families(), hindiFont().families());
    // The windows read back the stored characters.
    QCOMPARE(grid.textMatrix(1, 1), u"fdrkc"_s);

    // A grid built after legacy-font mode is turned on shows raw stored text and uses the legacy
    // font family in FontRole.
    setHindiLegacyFontMode(true);
    FlexGrid raw;
    Class1::AddColumn(&raw, {u"'kh\"kZd"_s});
    Class1::FillGrid(&raw, Recordset({u"name"_s}, {{u"fdrkc"_s}}));
    setHindiGridColumn(&raw, 1);
    QCOMPARE(raw.gridModel()->data(raw.gridModel()->index(0, 0)).toString(), u"fdrkc"_s);
    QCOMPARE(raw.gridModel()->data(raw.gridModel()->index(0, 0), Qt::FontRole).value<QFont>().families().value(0),
             kLegacyHindiFontFamily);
}

// A Hindi list beside an English one: headings of the same height, rows of
// the same height with room for Devanagari, text centred in its cell.
void TestHindiText::hindiAndEnglishGridsLineUp()
{
    FlexGrid english;
    FlexGrid hindi;
    Class1::AddColumn(&english, {u"Book Title"_s});
    Class1::AddColumn(&hindi, {u"'kh\"kZd"_s});
    Class1::FillGrid(&english, Recordset({u"name"_s}, {{u"HISTORY"_s}}));
    Class1::FillGrid(&hindi, Recordset({u"name"_s}, {{u"fdrkc"_s}}));
    setHindiGridColumn(&hindi, 1);
    setHindiGridHeading(&hindi, 1, u"'kh\"kZd"_s);
    // Both grids are shown so that header and row sizes come from real layout; before show the
    // heights compared below would not be settled.
    english.show();
    hindi.show();
    QCOMPARE(hindi.horizontalHeader()->height(), english.horizontalHeader()->height());
    QCOMPARE(hindi.rowHeight(0), english.rowHeight(0));
    QCOMPARE(hindi.rowViewportPosition(0), english.rowViewportPosition(0));
    // Rows and headers must be at least as tall as one line in the Hindi font, so Devanagari marks
    // above and below the letters are not clipped.
    QVERIFY(hindi.rowHeight(0) >= QFontMetrics(hindiFont()).height());
    QVERIFY(hindi.horizontalHeader()->height() >= QFontMetrics(hindiFont()).height());
    const QModelIndex cell = hindi.gridModel()->index(0, 0);
    QCOMPARE(Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignVertical_Mask, Qt::AlignVCenter);
    QCOMPARE(hindi.horizontalHeader()->defaultAlignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
}

// The medium cell may be a word or a boolean flag; false means not in English and so Hindi, and an
// empty value counts as not Hindi.
void TestHindiText::gridColumnByMedium_data()
{
    QTest::addColumn<QVariant>("medium");
    QTest::addColumn<bool>("hindi");
    QTest::newRow("word hindi") << QVariant(u"hindi"_s) << true;
    QTest::newRow("word english") << QVariant(u"english"_s) << false;
    QTest::newRow("inenglish false") << QVariant(false) << true;
    QTest::newRow("inenglish true") << QVariant(true) << false;
    QTest::newRow("null") << QVariant() << false;
}

// A title column holds English and Hindi titles; only the Hindi rows are
// converted, and the stored text stays as it was.
void TestHindiText::gridColumnByMedium()
{
    QFETCH(QVariant, medium);
    QFETCH(bool, hindi);
    setHindiLegacyFontMode(false);
    FlexGrid grid;
    Class1::AddColumn(&grid, {u"Title"_s, u"Medium"_s});
    Class1::FillGrid(&grid, Recordset({u"title"_s, u"medium"_s}, {{u"fdrkc"_s, medium}}));
    setHindiGridColumnByMedium(&grid, 1, 2);
    GridModel *model = grid.gridModel();
    // Only rows whose medium marks them as Hindi are converted and get a FontRole value; other
    // rows show the stored text and return an invalid FontRole.
    QCOMPARE(model->data(model->index(0, 0)).toString(), hindi ? u"किताब"_s : u"fdrkc"_s);
    QCOMPARE(model->data(model->index(0, 0), Qt::FontRole).isValid(), hindi);
    QCOMPARE(grid.textMatrix(1, 1), u"fdrkc"_s);
}

// setHindiLabel shows the conversion and keeps the stored spelling in the label's "legacyText"
// property; the combo helpers convert item texts for display and map back to stored text.
void TestHindiText::labelAndCombo()
{
    QLabel label;
    setHindiLabel(&label, u"'kh\"kZd"_s);
    QCOMPARE(label.text(), u"शीर्षक"_s);
    QCOMPARE(label.property("legacyText").toString(), u"'kh\"kZd"_s);

    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({u"fdrkc"_s, u"iqLrd"_s});
    showHindiComboItems(&combo);
    QCOMPARE(combo.itemText(0), u"किताब"_s);
    QCOMPARE(combo.itemText(1), u"पुस्तक"_s);
    combo.setCurrentIndex(1);
    // For a picked item the stored text is returned as it was added, not reconverted from what is
    // shown.
    QCOMPARE(hindiComboLegacyText(&combo), u"iqLrd"_s);
    // Text typed into the editable combo matches no item, so hindiComboLegacyText converts it from
    // Devanagari.
    combo.setEditText(u"शीर्षक"_s); // typed, not picked
    QCOMPARE(hindiComboLegacyText(&combo), u"'kh\"kZd"_s);
}

// Real titles and authors typed phonetically, key by key: the box shows the
// Devanagari, and stores what that Devanagari converts to.
void TestHindiText::phoneticTitles_data()
{
    QTest::addColumn<QString>("latin");
    QTest::addColumn<QString>("devanagari");
    QTest::newRow("bhaarat") << u"bhaarat"_s << u"भारत"_s;
    QTest::newRow("kitaab") << u"kitaab"_s << u"किताब"_s;
    QTest::newRow("hindii") << u"hindii"_s << u"हिंदी"_s;
    QTest::newRow("premchand") << u"premchand"_s << u"प्रेमचंद"_s;
    QTest::newRow("premacha.nd") << u"premacha.nd"_s << u"प्रेमचंद"_s;
    QTest::newRow("godaan") << u"godaan"_s << u"गोदान"_s;
    QTest::newRow("nirmalaa") << u"nirmalaa"_s << u"निर्मला"_s;
    QTest::newRow("karmabhuumi") << u"karmabhuumi"_s << u"कर्मभूमि"_s;
    QTest::newRow("rangabhuumi") << u"rangabhuumi"_s << u"रंगभूमि"_s;
    QTest::newRow("maanasarovar") << u"maanasarovar"_s << u"मानसरोवर"_s;
    QTest::newRow("raamacharitamaanas") << u"raamacharitamaanas"_s << u"रामचरितमानस"_s;
    QTest::newRow("tulasiidaas") << u"tulasiidaas"_s << u"तुलसीदास"_s;
    QTest::newRow("kaamaayanii") << u"kaamaayanii"_s << u"कामायनी"_s;
    QTest::newRow("jayashankar prasaad") << u"jayashankar prasaad"_s << u"जयशंकर प्रसाद"_s;
    QTest::newRow("mahaadevii varmaa") << u"mahaadevii varmaa"_s << u"महादेवी वर्मा"_s;
    QTest::newRow("harivansharaay bachchan") << u"harivansharaay bachchan"_s << u"हरिवंशराय बच्चन"_s;
    QTest::newRow("madhushaalaa") << u"madhushaalaa"_s << u"मधुशाला"_s;
    QTest::newRow("mailaa aa.Nchal") << u"mailaa aa.Nchal"_s << u"मैला आँचल"_s;
    QTest::newRow("phaNiishvaranaath reNu") << u"phaNiishvaranaath reNu"_s << u"फणीश्वरनाथ रेणु"_s;
    QTest::newRow("kRShNaa sobatii") << u"kRShNaa sobatii"_s << u"कृष्णा सोबती"_s;
    QTest::newRow("chandrakaantaa") << u"chandrakaantaa"_s << u"चंद्रकांता"_s;
    QTest::newRow("devakiinandan khatrii") << u"devakiinandan khatrii"_s << u"देवकीनंदन खत्री"_s;
    QTest::newRow("muktibodh") << u"muktibodh"_s << u"मुक्तिबोध"_s;
    QTest::newRow("aGYeya") << u"aGYeya"_s << u"अज्ञेय"_s;
    QTest::newRow("panchatantra") << u"panchatantra"_s << u"पंचतंत्र"_s;
    QTest::newRow("bhagavadgiitaa") << u"bhagavadgiitaa"_s << u"भगवद्गीता"_s;
}

void TestHindiText::phoneticTitles()
{
    QFETCH(QString, latin);
    QFETCH(QString, devanagari);
    // The converter alone is checked first, so a failure here points at Phonetic rather than at
    // the box.
    QCOMPARE(Phonetic::toDevanagari(latin), devanagari);

    HindiLineEdit edit;
    edit.setInputMode(HindiLineEdit::InputMode::Phonetic);
    QSignalSpy changed(&edit, &HindiLineEdit::legacyTextChanged);
    QTest::keyClicks(&edit, latin);
    // In phonetic mode the stored text is the legacy conversion of the Devanagari shown, since no
    // legacy keys were pressed.
    const QString legacy = Devlys::inputToLegacy(devanagari);
    QCOMPARE(edit.text(), devanagari);
    QCOMPARE(edit.legacyText(), legacy);
    QCOMPARE(edit.cursorPosition(), devanagari.size());
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toString(), legacy);
    QCOMPARE(Devlys::toUnicode(legacy), devanagari);
}

// Phonetic typing at the cursor converts only the new Latin letters and leaves the existing words
// as they were.
void TestHindiText::phoneticTypingInTheMiddle()
{
    HindiLineEdit edit;
    edit.setLegacyText(u"fdrkc ?kj"_s); // किताब घर
    edit.setInputMode(HindiLineEdit::InputMode::Phonetic);
    // किताब takes five units (क ि त ा ब), so position 6 is just after the blank.
    edit.setCursorPosition(6); // after the blank
    QTest::keyClicks(&edit, u"nayaa "_s);
    QCOMPARE(edit.text(), u"किताब नया घर"_s);
    QCOMPARE(edit.legacyText(), Devlys::inputToLegacy(u"किताब नया घर"_s));
    // "नया " adds four units (न य ा and the blank), so the cursor ends at 6 + 4 = 10.
    QCOMPARE(edit.cursorPosition(), 10);

    // Moving the cursor ends the word: letters typed after it start a new one.
    edit.setLegacyText(u"fdrkc"_s);
    // After setLegacyText and a cursor move the earlier Latin letters are forgotten, so "pr"
    // starts a fresh word.
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, u"pr"_s);
    QCOMPARE(edit.text(), u"प्रकिताब"_s);
    // प्र is three units (प ् र), so the cursor stops at 3.
    QCOMPARE(edit.cursorPosition(), 3);
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, u"ii"_s);
    QCOMPARE(edit.text(), u"प्रकिताबई"_s);
}

// In phonetic mode backspace removes the last Latin letter and reconverts what remains of the
// word.
void TestHindiText::phoneticBackspaceTakesBackALatinKey()
{
    HindiLineEdit edit;
    edit.setInputMode(HindiLineEdit::InputMode::Phonetic);
    QTest::keyClicks(&edit, u"hindii"_s);
    QCOMPARE(edit.text(), u"हिंदी"_s);
    QTest::keyClick(&edit, Qt::Key_Backspace); // hindi
    QCOMPARE(edit.text(), u"हिंदि"_s);
    QTest::keyClick(&edit, Qt::Key_Backspace); // hind
    QTest::keyClick(&edit, Qt::Key_Backspace); // hin
    // "hin" ends in n with nothing after it, so it shows as full न; the next "dii" continues the
    // same word, gives हिंदी again and stores the same fganh as the phonetic hindii row.
    QCOMPARE(edit.text(), u"हिन"_s);
    QCOMPARE(edit.legacyText(), Devlys::inputToLegacy(u"हिन"_s));
    QTest::keyClicks(&edit, u"dii"_s);
    QCOMPARE(edit.text(), u"हिंदी"_s);
    QCOMPARE(edit.legacyText(), u"fganh"_s);
}

void TestHindiText::phoneticPunctuationIsConverted()
{
    // No legacy keys come from phonetic typing, so its punctuation is stored
    // as the glyphs the font draws for it.
    HindiLineEdit edit;
    // Hyphen, comma and question mark come from phonetic keys, so they are stored as the legacy
    // conversion of the punctuation shown.
    edit.setInputMode(HindiLineEdit::InputMode::Phonetic);
    QTest::keyClicks(&edit, u"aadhe-adhuure, kitaab?"_s);
    QCOMPARE(edit.text(), u"आधे-अधूरे, किताब?"_s);
    QCOMPARE(edit.legacyText(), Devlys::inputToLegacy(u"आधे-अधूरे, किताब?"_s));
    QCOMPARE(Devlys::toUnicode(edit.legacyText()), u"आधे-अधूरे, किताब?"_s);
}

// With legacy-font mode on, phonetic input still stores the converted legacy text, and the box
// shows that stored text.
void TestHindiText::phoneticInLegacyFontMode()
{
    setHindiLegacyFontMode(true);
    HindiLineEdit edit;
    edit.setInputMode(HindiLineEdit::InputMode::Phonetic);
    QTest::keyClicks(&edit, u"premchand kitaab"_s);
    const QString legacy = Devlys::inputToLegacy(u"प्रेमचंद किताब"_s);
    QCOMPARE(edit.legacyText(), legacy);
    QCOMPARE(edit.text(), legacy);
}

// The mode button is looked up by its object name "hindiInputMode"; its label and tooltip give the
// current mode and a phonetic example.
void TestHindiText::inputModeSwitchAndIndicator()
{
    HindiLineEdit edit;
    auto *button = edit.findChild<QToolButton *>(u"hindiInputMode"_s);
    QVERIFY(button);
    QCOMPARE(edit.inputMode(), HindiLineEdit::InputMode::LegacyKeys);
    QCOMPARE(button->text(), u"अ"_s);
    QVERIFY(button->toolTip().contains(u"premchand"_s));
    QVERIFY(button->toolTip().contains(u"प्रेमचंद"_s));

    // Legacy keys stay the default.
    QTest::keyClicks(&edit, u"fdrkc"_s);
    QCOMPARE(edit.text(), u"किताब"_s);

    QSignalSpy switched(&edit, &HindiLineEdit::inputModeChanged);
    // Ctrl+Space switches mode and must not add a blank to the text.
    QTest::keyClick(&edit, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(edit.inputMode(), HindiLineEdit::InputMode::Phonetic);
    QCOMPARE(button->text(), u"Ph"_s);
    QCOMPARE(switched.size(), 1);
    QCOMPARE(edit.text(), u"किताब"_s); // the switch types nothing
    // The leading blank typed in phonetic mode ends up between the words just as a legacy key
    // blank would.
    QTest::keyClicks(&edit, u" ghar"_s);
    QCOMPARE(edit.text(), u"किताब घर"_s);

    // Clicking the button switches back and emits inputModeChanged a second time.
    button->click();
    QCOMPARE(edit.inputMode(), HindiLineEdit::InputMode::LegacyKeys);
    QCOMPARE(button->text(), u"अ"_s);
    QCOMPARE(switched.size(), 2);

    // A read-only box hides the mode button.
    edit.setReadOnly(true);
    QVERIFY(button->isHidden());
}

// Modes are kept in a settings file under globals().AppFolder, so a temporary folder stands in for
// the data home and disappears after the test.
void TestHindiText::inputModeRememberedPerUser()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    globals().AppFolder = home.path();
    QWidget window;
    window.setObjectName(u"FrmBook"_s);
    // Each call makes a new box with the given object name, so the saved mode is read again from
    // settings.
    auto make = [&window](const QString &name) {
        auto *edit = new HindiLineEdit(&window);
        edit->setObjectName(name);
        edit->show();
        return edit;
    };
    window.show();

    globals().UserName = u"ASHA"_s;
    HindiLineEdit *title = make(u"txtTitle"_s);
    QCOMPARE(title->inputMode(), HindiLineEdit::InputMode::LegacyKeys);
    // Switching the title field to phonetic records it both for this field and as the user's last
    // choice.
    title->findChild<QToolButton *>(u"hindiInputMode"_s)->click();

    // The same field opened again for the same user comes up phonetic...
    QCOMPARE(make(u"txtTitle"_s)->inputMode(), HindiLineEdit::InputMode::Phonetic);
    // ...and so does a field with no choice of its own.
    QCOMPARE(make(u"txtAuthor"_s)->inputMode(), HindiLineEdit::InputMode::Phonetic);

    // Another user keeps the default.
    globals().UserName = u"RAVI"_s;
    // The saved choices belong to ASHA, so a field opened for RAVI starts in the default mode.
    QCOMPARE(make(u"txtTitle"_s)->inputMode(), HindiLineEdit::InputMode::LegacyKeys);

    // A field switched back keeps its own choice over the user's last one.
    globals().UserName = u"ASHA"_s;
    // txtAuthor had no choice of its own and so opens phonetic; Ctrl+Space now saves legacy keys
    // for it.
    HindiLineEdit *author = make(u"txtAuthor"_s);
    QTest::keyClick(author, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(author->inputMode(), HindiLineEdit::InputMode::LegacyKeys);
    // The title field opens phonetic and the click saves legacy keys; the next box then opens in
    // legacy keys and its click saves phonetic, making phonetic ASHA's last choice.
    make(u"txtTitle"_s)->findChild<QToolButton *>(u"hindiInputMode"_s)->click(); // phonetic -> legacy
    make(u"txtTitle"_s)->findChild<QToolButton *>(u"hindiInputMode"_s)->click(); // legacy -> phonetic
    // txtAuthor's own saved choice wins over the user's last one, which was phonetic.
    QCOMPARE(make(u"txtAuthor"_s)->inputMode(), HindiLineEdit::InputMode::LegacyKeys);
    QCOMPARE(make(u"txtTitle"_s)->inputMode(), HindiLineEdit::InputMode::Phonetic);
    // The settings file must exist in the data folder after these switches.
    QVERIFY(QFile::exists(home.filePath(u"quillmere.ini"_s)));

    // Another data home remembers nothing of this one.
    QTemporaryDir otherHome;
    QVERIFY(otherHome.isValid());
    globals().AppFolder = otherHome.path();
    // A new data folder holds no saved choices, so the field opens in the default mode; clearing
    // AppFolder afterwards keeps later tests off the deleted folder.
    QCOMPARE(make(u"txtTitle"_s)->inputMode(), HindiLineEdit::InputMode::LegacyKeys);
    globals().AppFolder.clear();
}

// Each row mixes Devanagari with ASCII hyphen, brackets, question mark, comma or full stop, as a
// Unicode Hindi layout produces them.
void TestHindiText::punctuationFromUnicodeLayout_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("hyphen, brackets, question") << u"कर्म-भूमि (उपन्यास)?"_s;
    QTest::newRow("comma and full stop") << u"राम, श्याम."_s;
}

// A Unicode Hindi layout types Devanagari and plain ASCII punctuation as
// key presses; the punctuation shows as typed, not as the legacy keys'.
void TestHindiText::punctuationFromUnicodeLayout()
{
    QFETCH(QString, typed);
    HindiLineEdit edit;
    // Key presses carrying the layout's characters, as X sends them.
    for (const QChar c : typed) {
        // ASCII characters are sent as ordinary key codes; others go as Key_unknown carrying the
        // character as event text, the way the layout delivers them.
        if (c.unicode() < 128)
            QTest::keyClick(&edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // The punctuation must appear as typed and be stored as the conversion of the whole line, not
    // kept as legacy keys.
    QCOMPARE(edit.text(), typed);
    QCOMPARE(edit.legacyText(), Devlys::inputToLegacy(typed));
    // Legacy keys typed afterwards on an English layout are legacy keys again.
    HindiLineEdit legacy;
    // This separate box gets only ASCII key presses, so "-" is stored as the legacy key it is.
    QTest::keyClicks(&legacy, u"ubZ-"_s);
    QCOMPARE(legacy.legacyText(), u"ubZ-"_s);
}

// QTEST_MAIN provides main, and the moc include builds the meta-object code for the class declared
// in this file.
QTEST_MAIN(TestHindiText)
#include "tst_hinditext.moc"
