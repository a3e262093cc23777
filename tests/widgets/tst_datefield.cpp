/*
 * Tests the date field: the static parse rules, typing into date edits built by MakeDateEdit, and
 * how a DateField placed between two line edits takes, refuses and hands on focus. init pins Today
 * to 13/12/2026 and cleanup undoes it, so the default date, the two-digit years and the
 * future-date check never depend on the clock. Each test builds a TestHome and reads its messages
 * list to tell a refused text (exactly one message) from an accepted one (none). Form tests open
 * the window, Tab in, send keys, then check text, selection, date and focus. SettleDateFields,
 * called as a window acts, returns false and takes focus back to a field whose text is no date.
 */
#include "widgets/controls.h"
#include "widgets/datefield.h"
#include "support/operatorkeys.h"
#include "support/testhome.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The display format a taken date is rewritten to, so "5/8/1975" shows as "05/08/1975" after Tab
// or a successful settle.
const QString kShown = QStringLiteral("dd/MM/yyyy");

// A line edit, the date field and another line edit, shown and active, so
// that Tab and the mouse move the focus as for an operator.
struct Form
{
    // Parent of all three widgets, which the Form constructor places in tab order before, field,
    // after.
    QWidget window;
    QLineEdit *before = nullptr;
    DateField *field = nullptr;
    QLineEdit *after = nullptr;

    // The default matches the pinned today, so a refused text can be checked by finding 13/12/2026
    // still in the field.
    explicit Form(const QDate &date = QDate(2026, 12, 13))
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        field = new DateField(date, &window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
    }
    // Returns false if the window never became active; the tests QVERIFY it because Tab and mouse
    // clicks only move focus in an active window.
    bool open()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    // Tab from the field before, as the operator comes in.
    bool tabIn()
    {
        // Starting in the edit before means the field is entered by Tab, which selects its whole
        // text (checked by tabInTypeAndTabOut).
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        return field->hasFocus();
    }
    // The field's visible text as the helper reads it, compared as typed before settling and in
    // kShown form after.
    QString text() const { return DateText(field); }
    // The inner line edit, used to read the selected text.
    QLineEdit *edit() const { return field->findChild<QLineEdit *>(); }
};

} // namespace

class TestDateField : public QObject
{
    Q_OBJECT

private slots:
    // Every test sees 13/12/2026 as today; parse is also given this date explicitly.
    void init() { SetTodaySource([] { return QDate(2026, 12, 13); }); }
    // An empty source after each test undoes init.
    void cleanup() { SetTodaySource({}); }

    void parse_data();
    void parse();
    void typedAsPeopleType_data();
    void typedAsPeopleType();
    void impossibleDateIsRefused();
    void futureDateOfBirthIsRefused();
    void blankWhereAllowed();
    void tabInTypeAndTabOut_data();
    void tabInTypeAndTabOut();
    void tabLeavesOnlyADate_data();
    void tabLeavesOnlyADate();
    void enterThenTabLeaves();
    void shiftTabLeavesBackwards();
    void arrowsStepThePartUnderTheCursor_data();
    void arrowsStepThePartUnderTheCursor();
    void leftByMouseKeepsTheRefusedText();
    void settleTakesTheTypedText_data();
    void settleTakesTheTypedText();
    void settleShowsTheDateOfADisabledField();
};

// Day comes first; a two-digit year is read against 13/12/2026, so "75" becomes 1975 and "24"
// becomes 2024. An invalid QDate in the second column means the text is refused, as for
// "12/31/2024" whose month would be 31.
void TestDateField::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("d/m/yyyy") << "5/8/1975" << QDate(1975, 8, 5);
    QTest::newRow("dd/mm/yyyy") << "05/08/1975" << QDate(1975, 8, 5);
    QTest::newRow("ddmmyyyy") << "05081975" << QDate(1975, 8, 5);
    QTest::newRow("d-m-yy past") << "5-8-75" << QDate(1975, 8, 5);
    QTest::newRow("d-m-yy recent") << "5-8-24" << QDate(2024, 8, 5);
    QTest::newRow("dots") << "31.12.2025" << QDate(2025, 12, 31);
    QTest::newRow("blanks around") << " 1/1/2000 " << QDate(2000, 1, 1);
    QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << "29/02/2023" << QDate();
    QTest::newRow("31 april") << "31/04/2024" << QDate();
    QTest::newRow("month 13") << "01/13/2024" << QDate();
    QTest::newRow("american order is not guessed") << "12/31/2024" << QDate();
    QTest::newRow("day only") << "05" << QDate();
    QTest::newRow("three-digit year") << "5/8/197" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("letters") << "5 aug 1975" << QDate();
}

void TestDateField::parse()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // The reference date is passed in, so parse does not use Today here.
    QCOMPARE(DateField::parse(text, QDate(2026, 12, 13)), date);
}

void TestDateField::typedAsPeopleType_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("date");
    QTest::newRow("d/m/yyyy") << "5/8/1975" << QDate(1975, 8, 5);
    QTest::newRow("dd/mm/yyyy") << "05/08/1975" << QDate(1975, 8, 5);
    QTest::newRow("ddmmyyyy") << "05081975" << QDate(1975, 8, 5);
    QTest::newRow("d-m-yy") << "5-8-75" << QDate(1975, 8, 5);
}

// Typed key by key into a field whose text is all selected, as on entering it.
void TestDateField::typedAsPeopleType()
{
    QFETCH(QString, keys);
    QFETCH(QDate, date);
    TestHome home;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QDateEdit *field = MakeDateEdit(&window, "DTPdob", QDate(2001, 1, 1));
    layout->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    // Selecting all as on entering makes the first key replace "01/01/2001" instead of inserting
    // into it.
    field->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(field, keys);
    QCOMPARE(field->findChild<QLineEdit *>()->text(), keys);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->date(), date);
    QCOMPARE(field->findChild<QLineEdit *>()->text(), date.toString(QStringLiteral("dd/MM/yyyy")));
    QVERIFY(home.messages.isEmpty());
}

void TestDateField::impossibleDateIsRefused()
{
    TestHome home;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QDateEdit *field = MakeDateEdit(&window, "DTPdob", QDate(2001, 1, 1));
    auto *next = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(next);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    field->findChild<QLineEdit *>()->selectAll();
    // 31 February is refused on Return: one message quoting the text, the old date kept and the
    // focus left in the field.
    QTest::keyClicks(field, QStringLiteral("31/02/2020"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.contains(QLatin1String("31/02/2020")));
    QCOMPARE(field->date(), QDate(2001, 1, 1));
    QVERIFY(field->hasFocus());
}

void TestDateField::futureDateOfBirthIsRefused()
{
    TestHome home;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QDateEdit *field = MakeDateEdit(&window, "DTPdob", QDate(2001, 1, 1));
    // With today pinned, the maximum is 13/12/2026 and the typed text below is 13/12/2027.
    field->setMaximumDate(Today());
    layout->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    field->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(field, Today().addYears(1).toString(QStringLiteral("dd/MM/yyyy")));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(home.messages.size(), 1);
    // The refusal for a date past the maximum uses this message.
    QCOMPARE(home.messages.first().text, QStringLiteral("The date cannot lie in the future."));
    QCOMPARE(field->date(), QDate(2001, 1, 1));
}

// A date of birth nobody gave may stay blank; elsewhere blank is no date.
void TestDateField::blankWhereAllowed()
{
    TestHome home;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    DateField field(QDate(2001, 1, 1));
    field.setParent(&window);
    // Blank is allowed: clearDate leaves an empty text, and selecting all, Backspace and Return
    // also go back to blank without a message.
    field.setBlankAllowed(true);
    layout->addWidget(&field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field.clearDate();
    QVERIFY(field.isBlank());
    QCOMPARE(field.text().trimmed(), QString());
    field.setFocus();
    QTest::keyClicks(&field, QStringLiteral("5/8/1975"));
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(field.date(), QDate(1975, 8, 5));
    QVERIFY(!field.isBlank());
    field.findChild<QLineEdit *>()->selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Return);
    QVERIFY(field.isBlank());
    QVERIFY(home.messages.isEmpty());

    // Once blank is disallowed, the same empty text plus Return gives one message and keeps
    // 01/01/2001.
    field.setBlankAllowed(false);
    field.setDate(QDate(2001, 1, 1));
    field.findChild<QLineEdit *>()->selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(field.date(), QDate(2001, 1, 1));
    field.setParent(nullptr);
}

// Tab in, the keys (Backspace, Delete, Ctrl+A and the arrows among them) and
// Tab out: the text as typed, then the date it settles to.
void TestDateField::tabInTypeAndTabOut_data()
{
    // Key sequences are replayed on the field by simulate, so Backspace, Delete, Home, arrows and
    // Ctrl+A go through the same path as typing.
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");

    auto clicks = [](const QString &text) {
        QTestEventList e;
        e.addKeyClicks(text);
        return e;
    };
    // After tabIn the whole "13/12/2026" is selected, so the first digit replaces it.
    QTest::newRow("typing replaces the whole date") << clicks("01/12/2026") << "01/12/2026" << QDate(2026, 12, 1);
    QTest::newRow("d/m/yyyy") << clicks("5/8/1975") << "5/8/1975" << QDate(1975, 8, 5);
    QTest::newRow("ddmmyyyy") << clicks("05081975") << "05081975" << QDate(1975, 8, 5);
    QTest::newRow("d-m-yy") << clicks("5-8-75") << "5-8-75" << QDate(1975, 8, 5);
    {
        // "5/8/1976", Backspace drops the 6, then "5" makes 1975.
        QTestEventList e = clicks("5/8/1976");
        e.addKeyClick(Qt::Key_Backspace);
        e.addKeyClicks("5");
        QTest::newRow("backspace takes the last digit") << e << "5/8/1975" << QDate(1975, 8, 5);
    }
    {
        // Home puts the cursor before "15"; Delete removes the 1, leaving "5/8/1975".
        QTestEventList e = clicks("15/8/1975");
        e.addKeyClick(Qt::Key_Home);
        e.addKeyClick(Qt::Key_Delete);
        QTest::newRow("delete takes the digit after the cursor") << e << "5/8/1975" << QDate(1975, 8, 5);
    }
    {
        // Three Lefts put the cursor before "975", so "1" goes in there and gives 1975.
        QTestEventList e = clicks("5/8/975");
        for (int i = 0; i < 3; ++i)
            e.addKeyClick(Qt::Key_Left);
        e.addKeyClicks("1");
        QTest::newRow("left arrow, then a digit goes in there") << e << "5/8/1975" << QDate(1975, 8, 5);
    }
    {
        QTestEventList e = clicks("5/8/1975");
        e.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        e.addKeyClicks("6/9/1980");
        QTest::newRow("ctrl+a selects all of it") << e << "6/9/1980" << QDate(1980, 9, 6);
    }
    {
        QTestEventList e = clicks("5/8/1975");
        e.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        e.addKeyClick(Qt::Key_Backspace);
        e.addKeyClicks("7/7/2007");
        QTest::newRow("ctrl+a and backspace empty it") << e << "7/7/2007" << QDate(2007, 7, 7);
    }
    // The eleven characters stay as typed; the invalid date column makes the test expect one
    // message and the focus kept.
    QTest::newRow("a digit too many is refused, not cut") << clicks("01/12/20266") << "01/12/20266" << QDate();
}

void TestDateField::tabInTypeAndTabOut()
{
    QFETCH(QTestEventList, keys);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    TestHome home;
    Form f;
    QVERIFY(f.open());
    QVERIFY(f.tabIn());
    QCOMPARE(f.edit()->selectedText(), QStringLiteral("13/12/2026"));
    keys.simulate(f.field);
    QCOMPARE(f.text(), typed);
    // Nothing is taken before the text is settled.
    QCOMPARE(f.field->date(), QDate(2026, 12, 13));
    // Tab settles the text: a date moves focus to the next edit and is shown in kShown form;
    // anything else gives one message and keeps the old date.
    QTest::keyClick(f.field, Qt::Key_Tab);
    if (date.isValid()) {
        QVERIFY(home.messages.isEmpty());
        QVERIFY(f.after->hasFocus());
        QCOMPARE(f.field->date(), date);
        QCOMPARE(f.text(), date.toString(kShown));
    } else {
        QCOMPARE(home.messages.size(), 1);
        QVERIFY(f.field->hasFocus());
        QCOMPARE(f.field->date(), QDate(2026, 12, 13));
    }
}

// Tab settles the text first: a text that is no date (or out of range)
// keeps the focus with its message and is kept as typed, all selected, so
// the next keys replace it; it never grows into "5/8/19756".
void TestDateField::tabLeavesOnlyADate_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("message");
    // The message quotes the text exactly as typed, including the empty text of the last row.
    QTest::newRow("30 february") << "30/02/2024" << "\"30/02/2024\" is not a date. Type it as dd/mm/yyyy.";
    QTest::newRow("three-digit year") << "5/8/197" << "\"5/8/197\" is not a date. Type it as dd/mm/yyyy.";
    QTest::newRow("nothing") << "" << "\"\" is not a date. Type it as dd/mm/yyyy.";
}

void TestDateField::tabLeavesOnlyADate()
{
    QFETCH(QString, keys);
    QFETCH(QString, message);
    TestHome home;
    Form f;
    QVERIFY(f.open());
    QVERIFY(f.tabIn());
    // Backspace clears the text that tabIn selected, so the keys go into an empty field.
    QTest::keyClick(f.field, Qt::Key_Backspace);
    QTest::keyClicks(f.field, keys);
    QTest::keyClick(f.field, Qt::Key_Tab);
    QCOMPARE(home.messageTexts(), QStringList{message});
    QVERIFY(f.field->hasFocus());
    QCOMPARE(f.text(), keys);
    // The refused text stays fully selected, so the clicks below replace it instead of appending
    // to it.
    QCOMPARE(f.edit()->selectedText(), keys);
    QCOMPARE(f.field->date(), QDate(2026, 12, 13));

    QTest::keyClicks(f.field, QStringLiteral("5/8/1975"));
    QTest::keyClick(f.field, Qt::Key_Tab);
    QVERIFY(f.after->hasFocus());
    QCOMPARE(f.field->date(), QDate(1975, 8, 5));
    // Still one message: the second Tab takes "5/8/1975" without another.
    QCOMPARE(home.messages.size(), 1);
}

// After Enter the date is taken and all of it selected; Tab leaves the field
// instead of selecting the month, so the next digit goes to the next field.
void TestDateField::enterThenTabLeaves()
{
    TestHome home;
    Form f;
    QVERIFY(f.open());
    QVERIFY(f.tabIn());
    QTest::keyClicks(f.field, QStringLiteral("5/8/1975"));
    // Return takes the date, rewrites it and selects it all while the focus stays.
    QTest::keyClick(f.field, Qt::Key_Return);
    QCOMPARE(f.field->date(), QDate(1975, 8, 5));
    QCOMPARE(f.text(), QStringLiteral("05/08/1975"));
    QCOMPARE(f.edit()->selectedText(), QStringLiteral("05/08/1975"));
    QVERIFY(f.field->hasFocus());
    QTest::keyClick(f.field, Qt::Key_Tab);
    QVERIFY(f.after->hasFocus());
    // The digit goes to whatever has focus; finding it in the next edit, with the date unchanged,
    // shows Tab really left the field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9"));
    QCOMPARE(f.field->date(), QDate(1975, 8, 5));
    QCOMPARE(f.after->text(), QStringLiteral("9"));
    QVERIFY(home.messages.isEmpty());
}

void TestDateField::shiftTabLeavesBackwards()
{
    TestHome home;
    Form f;
    QVERIFY(f.open());
    QVERIFY(f.tabIn());
    QTest::keyClicks(f.field, QStringLiteral("5/8/1975"));
    // Shift+Tab settles the typed text too before focus goes back.
    QTest::keyClick(f.field, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(f.before->hasFocus());
    QCOMPARE(f.field->date(), QDate(1975, 8, 5));
    // Coming back by Tab selects the whole date again.
    QTest::keyClick(f.before, Qt::Key_Tab);
    QVERIFY(f.field->hasFocus());
    QCOMPARE(f.edit()->selectedText(), QStringLiteral("05/08/1975"));
    QVERIFY(home.messages.isEmpty());
}

// Up and Down step the day, month or year the cursor is in.
void TestDateField::arrowsStepThePartUnderTheCursor_data()
{
    // cursor is how many Right presses follow Home in "05/08/1975": 1 is inside the day, 4 inside
    // the month and 8 inside the year; -1 keeps the whole selection, which steps the day. selected
    // is the stepped part, left selected.
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("selected");
    QTest::newRow("all selected: the day") << -1 << int(Qt::Key_Up) << QDate(1975, 8, 6) << "06";
    QTest::newRow("in the day") << 1 << int(Qt::Key_Down) << QDate(1975, 8, 4) << "04";
    QTest::newRow("in the month") << 4 << int(Qt::Key_Up) << QDate(1975, 9, 5) << "09";
    QTest::newRow("in the year") << 8 << int(Qt::Key_Down) << QDate(1974, 8, 5) << "1974";
}

void TestDateField::arrowsStepThePartUnderTheCursor()
{
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(QDate, date);
    QFETCH(QString, selected);
    TestHome home;
    Form f(QDate(1975, 8, 5));
    QVERIFY(f.open());
    QVERIFY(f.tabIn());
    if (cursor >= 0) {
        QTest::keyClick(f.field, Qt::Key_Home);
        for (int i = 0; i < cursor; ++i)
            QTest::keyClick(f.field, Qt::Key_Right);
    }
    QTest::keyClick(f.field, Qt::Key(key));
    QCOMPARE(f.field->date(), date);
    QCOMPARE(f.edit()->selectedText(), selected);
    QVERIFY(home.messages.isEmpty());
}

// Clicking elsewhere does not put the old date back over a refused text:
// the field would show one date while the window used another.
void TestDateField::leftByMouseKeepsTheRefusedText()
{
    TestHome home;
    Form f;
    QVERIFY(f.open());
    QVERIFY(f.tabIn());
    QTest::keyClicks(f.field, QStringLiteral("30/02/2024"));
    // Leaving by mouse does not settle: no message, the text kept and the date still 13/12/2026.
    QTest::mouseClick(f.after, Qt::LeftButton);
    QVERIFY(f.after->hasFocus());
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(f.text(), QStringLiteral("30/02/2024"));
    QCOMPARE(f.field->date(), QDate(2026, 12, 13));

    // The window acts: refused, and the operator is taken back to it.
    QVERIFY(!SettleDateFields(&f.window));
    QCOMPARE(home.messageTexts(), QStringList{"\"30/02/2024\" is not a date. Type it as dd/mm/yyyy."});
    QVERIFY(f.field->hasFocus());
    QCOMPARE(f.edit()->selectedText(), QStringLiteral("30/02/2024"));
    QTest::keyClicks(f.field, QStringLiteral("10/10/2022"));
    QTest::mouseClick(f.after, Qt::LeftButton);
    // With a valid text the same call returns true and takes 10/10/2022 with no new message.
    QVERIFY(SettleDateFields(&f.window));
    QCOMPARE(f.field->date(), QDate(2022, 10, 10));
    QCOMPARE(f.text(), QStringLiteral("10/10/2022"));
    QCOMPARE(home.messages.size(), 1);
}

// A window that acts while the operator is still in the field (an access
// key, Enter elsewhere) settles the text first.
void TestDateField::settleTakesTheTypedText_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a date") << "10/10/2022" << true << QDate(2022, 10, 10) << "10/10/2022";
    QTest::newRow("short form") << "1-2-03" << true << QDate(2003, 2, 1) << "01/02/2003";
    QTest::newRow("no date") << "31/04/2024" << false << QDate(2026, 12, 13) << "31/04/2024";
    // "20" is a two-digit year read against 2026, so the date is 2020 and the text is rewritten in
    // full.
    QTest::newRow("half typed") << "10/10/20" << true << QDate(2020, 10, 10) << "10/10/2020";
}

void TestDateField::settleTakesTheTypedText()
{
    QFETCH(QString, keys);
    QFETCH(bool, settled);
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    TestHome home;
    Form f;
    QVERIFY(f.open());
    // The keys go into the field, and settling is left to the SettleDateFields call below.
    QVERIFY(TypeDate(f.field, keys, false));
    QCOMPARE(SettleDateFields(&f.window), settled);
    QCOMPARE(f.field->date(), date);
    QCOMPARE(f.text(), shown);
    // A failed settle gives one message; a successful one gives none; the field keeps the focus
    // either way.
    QCOMPARE(home.messages.size(), settled ? 0 : 1);
    QVERIFY(f.field->hasFocus());
}

// A disabled field is not for the operator to correct: it shows its date.
void TestDateField::settleShowsTheDateOfADisabledField()
{
    TestHome home;
    Form f;
    QVERIFY(f.open());
    QVERIFY(TypeDate(f.field, QStringLiteral("30/02/2024"), false));
    // Disabled after typing, the field is not refused: settling succeeds and shows its kept date
    // over the typed text.
    f.field->setEnabled(false);
    QVERIFY(SettleDateFields(&f.window));
    QCOMPARE(f.text(), QStringLiteral("13/12/2026"));
    QCOMPARE(f.field->date(), QDate(2026, 12, 13));
    QVERIFY(home.messages.isEmpty());
}

// QTEST_MAIN creates a full application, which these widget tests need, unlike the GUI-less desk
// tests.
QTEST_MAIN(TestDateField)
#include "tst_datefield.moc"
