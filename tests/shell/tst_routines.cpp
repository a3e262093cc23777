/*
 * Tests the shell routines: statement binding, value conversion, combo box helpers and control
 * helpers. BindMarkers turns the markers '?' and #?# into plain ? placeholders and converts each
 * value to suit its marker. ExecuteStatement and OpenRecordset run those statements against the
 * database a TestHome supplies, and they report engine errors as message boxes that the home
 * records. The widget tests build bare controls and touch the database only when rows must be
 * read, and each database test makes its own TestHome, so no rows carry over between tests.
 */
#include "shell/database.h"
#include "shell/routines.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Lets QVariantList serve as a column type in the data-driven tests below.
Q_DECLARE_METATYPE(QVariantList)

class TestRoutines : public QObject
{
    Q_OBJECT

private slots:
    void bindMarkers_data();
    void bindMarkers();
    void valuesAreStoredExactly_data();
    void valuesAreStoredExactly();
    void absentValues();
    void engineErrorIsShownAndCallerGoesOn();
    void bareMarkerRefusesText();
    void numericValue_data();
    void numericValue();
    void escapeValue();
    void middleIndex_data();
    void middleIndex();
    void autoCompleteCombo_data();
    void autoCompleteCombo();
    void comboIndexOfIsCaseSensitive();
    void fillComboWithIds();
    void recordToControls();
    void recordToControlsWithTooFewControls();
    void clearEnableDisable();
    void upperCaseKeys();
};

void TestRoutines::bindMarkers_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("binds");

    // Quoted and bare markers both become bare ?, and the date at the quoted marker is bound as
    // ISO text.
    QTest::newRow("bare and quoted") << "insert into booklost(accessionno,lostdate)values(?,'?')"
                                     << QVariantList{105, QDate(2005, 3, 12)}
                                     << "insert into booklost(accessionno,lostdate)values(?,?)"
                                     << QVariantList{105, "2005-03-12"};
    QTest::newRow("quote and question mark stay") << "update author set name='?' where name='?'"
                                                  << QVariantList{"O'NEIL", "WHY??"}
                                                  << "update author set name=? where name=?"
                                                  << QVariantList{"O'NEIL", "WHY??"};
    // The first value itself contains ?' and '?, yet the second marker still takes 5. Markers are
    // found only in the statement, never in substituted values.
    QTest::newRow("value with marker does not shift") << "values('?',?)"
                                                      << QVariantList{"A?'?", 5}
                                                      << "values(?,?)" << QVariantList{"A?'?", 5};
    // The date text 05/11/2004 is read day first (day 05, month 11), which gives 2004-11-05.
    QTest::newRow("date marker") << "where issuedt = #?#" << QVariantList{"05/11/2004"}
                                 << "where issuedt = ?" << QVariantList{"2004-11-05"};
    QTest::newRow("boolean quoted") << "values ('?')" << QVariantList{true} << "values (?)" << QVariantList{"True"};
    // Number text at a bare marker is trimmed and bound as a number, so ' 12.5 ' becomes 12.5.
    QTest::newRow("number text at bare marker") << "set price=?" << QVariantList{" 12.5 "} << "set price=?"
                                                << QVariantList{12.5};
    // Empty text at a bare marker binds null rather than zero.
    QTest::newRow("empty text at bare marker") << "set months=?" << QVariantList{""} << "set months=?"
                                               << QVariantList{QVariant()};
}

void TestRoutines::bindMarkers()
{
    QFETCH(QString, statement);
    QFETCH(QVariantList, values);
    QFETCH(QString, sql);
    QFETCH(QVariantList, binds);
    const BoundStatement b = BindMarkers(statement, values);
    QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
    QCOMPARE(b.sql, sql);
    QCOMPARE(b.binds.size(), binds.size());
    for (int i = 0; i < binds.size(); ++i) {
        // Nulls are compared separately because a null and an empty string give the same toString.
        QCOMPARE(b.binds.at(i).isNull(), binds.at(i).isNull());
        QCOMPARE(b.binds.at(i).toString(), binds.at(i).toString());
    }
}

void TestRoutines::valuesAreStoredExactly_data()
{
    QTest::addColumn<QString>("name");
    // Each name must be stored and read back character for character, quotes and question marks
    // included.
    QTest::newRow("quote") << "O'NEIL";
    QTest::newRow("question marks") << "WHY??";
    QTest::newRow("sql text") << "X'); delete from author; --";
    QTest::newRow("hindi legacy") << "'kh\"kZd";
}

void TestRoutines::valuesAreStoredExactly()
{
    QFETCH(QString, name);
    TestHome home;
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, name}));
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {2, "OTHER"}));
    // The lookup also uses a quoted marker and must match only the exact stored name out of the
    // two rows.
    const Recordset rs = OpenRecordset(QStringLiteral("select name from author where name='?'"), {name});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(0), name);
    // A count of exactly 2 shows the sql text row was stored as a value and ran no extra
    // statement.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author")).toInt(), 2);
}

void TestRoutines::absentValues()
{
    TestHome home;
    // Absent at the bare marker stores null, while Absent at a quoted marker stores an empty
    // string.
    QVERIFY(ExecuteStatement(QStringLiteral("insert into libmember (memberid,months,remarks) values ('?',?,'?')"),
                             {"101", Absent(), Absent()}));
    const Recordset rs = OpenRecordset(QStringLiteral("select months, remarks from libmember"));
    QVERIFY(rs.isNull(0));
    QVERIFY(!rs.isNull(1));
    QCOMPARE(rs.value(1).toString(), QString());

    // A boolean at a bare marker is stored as a boolean, which the where show filter then counts.
    QVERIFY(ExecuteStatement(QStringLiteral("insert into userdtl (user,menu,show) values ('?','?',?)"),
                             {"A", "mnuAuthor", true}));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from userdtl where show")).toInt(), 1);
}

void TestRoutines::engineErrorIsShownAndCallerGoesOn()
{
    TestHome home;
    // A failed statement returns false after one Ok message that starts with Error : and names the
    // table. The next statement still succeeds.
    QVERIFY(!ExecuteStatement(QStringLiteral("insert into nosuchtable values (?)"), {1}));
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(QStringLiteral("Error :")));
    QVERIFY(home.messages.first().text.contains(QStringLiteral("nosuchtable")));
    QCOMPARE(home.messages.first().title, QStringLiteral("Quillmere"));
    QCOMPARE(home.messages.first().buttons, MsgButtons::Ok);
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
}

void TestRoutines::bareMarkerRefusesText()
{
    TestHome home;
    // Text that is not a number at a bare marker is refused with an error message instead of being
    // placed into the statement.
    QVERIFY(!ExecuteStatement(QStringLiteral("delete from book where accessionno = ?"), {"1 or 1=1"}));
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(QStringLiteral("Error :")));
}

void TestRoutines::numericValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // NumericValue reads the leading number and ignores the rest. Text with no leading digits,
    // including a lone sign, gives 0.
    QTest::newRow("plain") << "250" << 250.0;
    QTest::newRow("trailing letters") << "12abc" << 12.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("negative") << "-40" << -40.0;
    // Leading spaces are skipped, so ' 7.5rs' gives 7.5.
    QTest::newRow("decimal") << " 7.5rs" << 7.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("sign only") << "-" << 0.0;
}

void TestRoutines::numericValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumericValue(text), value);
}

void TestRoutines::escapeValue()
{
    // Single quotes are doubled, true becomes True, a date becomes dd/MM/yyyy and a whole double
    // prints with no decimals. A line edit is escaped by its text.
    QCOMPARE(EscapeValue(QStringLiteral("O'NEIL")), QStringLiteral("O''NEIL"));
    QCOMPARE(EscapeValue(true), QStringLiteral("True"));
    QCOMPARE(EscapeValue(QDate(2005, 3, 12)), QStringLiteral("12/03/2005"));
    QCOMPARE(EscapeValue(QVariant(250.0)), QStringLiteral("250"));
    QLineEdit box;
    box.setText(QStringLiteral("D'SOUZA"));
    QCOMPARE(EscapeValue(&box), QStringLiteral("D''SOUZA"));
}

void TestRoutines::middleIndex_data()
{
    QTest::addColumn<int>("lo");
    QTest::addColumn<int>("hi");
    QTest::addColumn<int>("mid");
    // The midpoint (lo+hi)/2 is rounded half to even: 0..1 gives 0.5, rounded to 0; 1..2 gives
    // 1.5, rounded to 2; 0..3 gives 1.5, rounded to 2; 2..3 gives 2.5, rounded to 2.
    QTest::newRow("0..2") << 0 << 2 << 1;
    QTest::newRow("0..1 half to even") << 0 << 1 << 0;
    QTest::newRow("1..2 half to even") << 1 << 2 << 2;
    QTest::newRow("2..3") << 2 << 3 << 2;
    QTest::newRow("0..3") << 0 << 3 << 2;
}

void TestRoutines::middleIndex()
{
    QFETCH(int, lo);
    QFETCH(int, hi);
    QFETCH(int, mid);
    QCOMPARE(MiddleIndex(lo, hi), mid);
}

void TestRoutines::autoCompleteCombo_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<QString>("selected");

    // Typing A finds AC by bisecting the three items. The text becomes AC and the untyped part, C,
    // is selected from position 1.
    QTest::newRow("bisection meets the middle") << QStringList{"AB", "AC", "AD"} << "A" << "AC" << 1 << "C";
    // With nothing typed, the middle item is taken and all of it is selected.
    QTest::newRow("empty text takes the middle") << QStringList{"AB", "AC", "AD"} << "" << "AC" << 0 << "AC";
    // In these rows the list is empty, no item starts with the text, the case differs or the text
    // already matches in full. The text then stays as typed and nothing is selected.
    QTest::newRow("empty list") << QStringList{} << "X" << "X" << -1 << "";
    QTest::newRow("no item starts with text") << QStringList{"AB", "AC"} << "B" << "B" << -1 << "";
    QTest::newRow("case-sensitive") << QStringList{"AB", "AC"} << "a" << "a" << -1 << "";
    QTest::newRow("full match") << QStringList{"AB", "AC", "AD", "BE"} << "BE" << "BE" << -1 << "";
}

void TestRoutines::autoCompleteCombo()
{
    QFETCH(QStringList, items);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(QString, selected);
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems(items);
    combo.setEditText(typed);
    AutoCompleteCombo(&combo);
    QCOMPARE(combo.currentText(), text);
    QCOMPARE(combo.lineEdit()->selectionStart(), selStart);
    QCOMPARE(combo.lineEdit()->selectedText(), selected);
}

void TestRoutines::comboIndexOfIsCaseSensitive()
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({"ALPHA", "BETA", "GAMMA", "ZETA"});
    combo.setEditText(QStringLiteral("GAMMA"));
    // The match must be exact and case-sensitive, and the first and last positions are found too.
    QCOMPARE(ComboIndexOf(&combo), 2);
    combo.setEditText(QStringLiteral("Gamma"));
    QCOMPARE(ComboIndexOf(&combo), -1);
    combo.setEditText(QStringLiteral("ALPHA"));
    QCOMPARE(ComboIndexOf(&combo), 0);
    combo.setEditText(QStringLiteral("ZETA"));
    QCOMPARE(ComboIndexOf(&combo), 3);
}

void TestRoutines::fillComboWithIds()
{
    TestHome home;
    // Ids 10, 20 and 30 get the names AUTHOR 3, AUTHOR 2 and AUTHOR 1, so ordering by name
    // reverses the ids.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"),
                                 {i * 10, QStringLiteral("AUTHOR %1").arg(4 - i)}));
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("typed"));
    // The first column becomes the item text and the second the item data, and the typed edit text
    // is kept.
    FillComboWithIds(&combo, QStringLiteral("select name, authorid from author order by name"));
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QStringLiteral("AUTHOR 1"));
    QCOMPARE(combo.itemData(0).toInt(), 30);
    QCOMPARE(combo.itemData(2).toInt(), 10);
    QCOMPARE(combo.currentText(), QStringLiteral("typed"));

    // FillCombo replaces the items: with authorid > 10, only two rows remain.
    FillCombo(&combo, QStringLiteral("select name from author where authorid > ? order by name"), {10});
    QCOMPARE(combo.count(), 2);
    // An item added afterwards, at index 2, carries its own data of 99.
    combo.addItem(QStringLiteral("ZED"), 99);
    QCOMPARE(combo.itemData(2).toInt(), 99);
}

void TestRoutines::recordToControls()
{
    TestHome home;
    QVERIFY(ExecuteStatement(QStringLiteral("insert into libmember (memberid,name,city,dob) values ('?','?',?,'?')"),
                             {"101", "  RAM  ", Absent(), QDate(1990, 1, 2)}));
    // City is selected twice so that both a label and a combo receive the null. The label keeps
    // its text, and the combo loses its selection.
    const Recordset rs = OpenRecordset(QStringLiteral("select memberid, name, city, city, dob from libmember"));
    QLineEdit id, name, dob;
    QLabel city(QStringLiteral("kept"));
    QComboBox cityList;
    cityList.addItems({"AJMER", "JAIPUR"});
    cityList.setCurrentIndex(1);
    RecordToControls(rs, {&id, &name, &city, &cityList, &dob});
    QCOMPARE(id.text(), QStringLiteral("101"));
    // Text is trimmed before it goes into a line edit.
    QCOMPARE(name.text(), QStringLiteral("RAM"));
    QCOMPARE(city.text(), QStringLiteral("kept"));
    QCOMPARE(cityList.currentIndex(), -1);
    // A date is written into a line edit as dd/MM/yyyy.
    QCOMPARE(dob.text(), QStringLiteral("02/01/1990"));
    QVERIFY(home.messages.isEmpty());
}

void TestRoutines::recordToControlsWithTooFewControls()
{
    TestHome home;
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
    const Recordset rs = OpenRecordset(QStringLiteral("select authorid, name from author"));
    QLineEdit first;
    // The recordset has two columns but only one control is given. The first control is filled,
    // and one Error message is raised.
    RecordToControls(rs, {&first});
    QCOMPARE(first.text(), QStringLiteral("1"));
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(QStringLiteral("Error : ")));
}

void TestRoutines::clearEnableDisable()
{
    QWidget window;
    auto *text = new QLineEdit(QStringLiteral("x"), &window);
    auto *editable = new QComboBox(&window);
    editable->setEditable(true);
    editable->setEditText(QStringLiteral("y"));
    auto *list = new QComboBox(&window);
    list->addItems({"A", "B"});
    list->setCurrentIndex(1);
    auto *date = new QDateEdit(QDate(2005, 1, 1), &window);
    auto *button = new QPushButton(&window);

    // ClearControls empties line edits and combo boxes, leaving a list combo at index -1. The date
    // edit keeps its date.
    ClearControls(&window);
    QCOMPARE(text->text(), QString());
    QCOMPARE(editable->currentText(), QString());
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(date->date(), QDate(2005, 1, 1));

    // DisableControls and EnableControls touch only line edits and combo boxes; the date edit and
    // the push button stay enabled.
    DisableControls(&window);
    QVERIFY(!text->isEnabled());
    QVERIFY(!editable->isEnabled());
    QVERIFY(date->isEnabled());
    QVERIFY(button->isEnabled());
    EnableControls(&window);
    QVERIFY(text->isEnabled());
    QVERIFY(list->isEnabled());
}

void TestRoutines::upperCaseKeys()
{
    // UpperCaseKey maps lower-case letter codes to upper case and returns any other code
    // unchanged.
    QCOMPARE(UpperCaseKey('a'), int('A'));
    QCOMPARE(UpperCaseKey('Z'), int('Z'));
    QCOMPARE(UpperCaseKey('5'), int('5'));
    QWidget window;
    auto *box = new QLineEdit(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    // Installing on the parent makes typing into its line edits and editable combos come out in
    // upper case.
    InstallUpperCaseKeys(&window);
    QTest::keyClicks(box, QStringLiteral("ram lal"));
    QCOMPARE(box->text(), QStringLiteral("RAM LAL"));
    QTest::keyClicks(combo, QStringLiteral("jaipur"));
    QCOMPARE(combo->currentText(), QStringLiteral("JAIPUR"));
}

QTEST_MAIN(TestRoutines)
#include "tst_routines.moc"
