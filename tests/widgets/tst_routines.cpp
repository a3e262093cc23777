/*
 * Qt Test checks for the widget helper routines. They cover SQL value escaping, a midpoint used
 * for bisection, combo box autocompletion and exact lookup, and filling combos from queries. They
 * also cover copying a recordset row into a list of controls, and clearing, enabling and
 * upper-casing the controls under a parent widget. Database tests create a TestHome first and read
 * its messages list to see which errors were reported. Statements fill each ? from the value list
 * in order, and the tests quote a ? where the value is text.
 */
#include "data/database.h"
#include "widgets/routines.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

Q_DECLARE_METATYPE(QVariantList)

class TestRoutines : public QObject
{
    Q_OBJECT

private slots:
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

void TestRoutines::escapeValue()
{
    // Single quotes are doubled, a bool becomes True, a date is written day/month/year and 250.0
    // loses its fractional part.
    QCOMPARE(EscapeValue(QStringLiteral("O'NEIL")), QStringLiteral("O''NEIL"));
    QCOMPARE(EscapeValue(true), QStringLiteral("True"));
    QCOMPARE(EscapeValue(QDate(2005, 3, 12)), QStringLiteral("12/03/2005"));
    QCOMPARE(EscapeValue(QVariant(250.0)), QStringLiteral("250"));
    QLineEdit box;
    box.setText(QStringLiteral("D'SOUZA"));
    // Passing a line edit escapes the text it holds.
    QCOMPARE(EscapeValue(&box), QStringLiteral("D''SOUZA"));
}

void TestRoutines::middleIndex_data()
{
    QTest::addColumn<int>("lo");
    QTest::addColumn<int>("hi");
    QTest::addColumn<int>("mid");
    // Halves round to even: 0..1 gives 0.5 and so 0, 1..2 gives 1.5 and so 2, 0..3 gives 1.5 and
    // so 2, and 2..3 gives 2.5 and so 2.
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

    // Typing A into AB, AC, AD: the first probe is the middle index 1, AC, which starts with A.
    // The text becomes AC with the completed tail C selected from position 1. Empty text matches
    // the middle item and selects all of it. With no match, or with text that already equals an
    // item, the text stays as typed and nothing is selected (start -1).
    QTest::newRow("bisection meets the middle") << QStringList{"AB", "AC", "AD"} << "A" << "AC" << 1 << "C";
    QTest::newRow("empty text takes the middle") << QStringList{"AB", "AC", "AD"} << "" << "AC" << 0 << "AC";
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
    // Lookup is exact and case-sensitive. The first and last indices are checked so the search's
    // end points are covered.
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
    // Ids 10, 20 and 30 get names AUTHOR 3, 2 and 1, so ordering by name reverses the ids: row 0
    // is AUTHOR 1 with id 30, and row 2 holds id 10.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"),
                                 {i * 10, QStringLiteral("AUTHOR %1").arg(4 - i)}));
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("typed"));
    FillComboWithIds(&combo, QStringLiteral("select name, authorid from author order by name"));
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QStringLiteral("AUTHOR 1"));
    QCOMPARE(combo.itemData(0).toInt(), 30);
    QCOMPARE(combo.itemData(2).toInt(), 10);
    // Filling the list leaves the text already typed in the editable combo unchanged.
    QCOMPARE(combo.currentText(), QStringLiteral("typed"));

    // The parameter 10 keeps ids 20 and 30, and the count of 2 shows that the earlier three items
    // were replaced.
    FillCombo(&combo, QStringLiteral("select name from author where authorid > ? order by name"), {10});
    QCOMPARE(combo.count(), 2);
    combo.addItem(QStringLiteral("ZED"), 99);
    QCOMPARE(combo.itemData(2).toInt(), 99);
}

void TestRoutines::recordToControls()
{
    TestHome home;
    // city is stored as Absent() and selected twice, once for a label and once for a combo.
    QVERIFY(ExecuteStatement(QStringLiteral("insert into libmember (memberid,name,city,dob) values ('?','?',?,'?')"),
                             {"101", "  RAM  ", Absent(), QDate(1990, 1, 2)}));
    const Recordset rs = OpenRecordset(QStringLiteral("select memberid, name, city, city, dob from libmember"));
    QLineEdit id, name, dob;
    QLabel city(QStringLiteral("kept"));
    QComboBox cityList;
    cityList.addItems({"AJMER", "JAIPUR"});
    cityList.setCurrentIndex(1);
    // Controls pair with the columns by position. The expected results show trimmed text, a label
    // keeping its own text, a combo with no current item and the date written day/month/year, all
    // without any message.
    RecordToControls(rs, {&id, &name, &city, &cityList, &dob});
    QCOMPARE(id.text(), QStringLiteral("101"));
    QCOMPARE(name.text(), QStringLiteral("RAM"));
    QCOMPARE(city.text(), QStringLiteral("kept"));
    QCOMPARE(cityList.currentIndex(), -1);
    QCOMPARE(dob.text(), QStringLiteral("02/01/1990"));
    QVERIFY(home.messages.isEmpty());
}

void TestRoutines::recordToControlsWithTooFewControls()
{
    TestHome home;
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
    const Recordset rs = OpenRecordset(QStringLiteral("select authorid, name from author"));
    QLineEdit first;
    // Two columns but one control: the first control is still filled and a single message starting
    // with "Error : " is reported.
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

    // Clearing empties line edits and editable combo text and leaves list combos with no current
    // item; the date edit keeps its date.
    ClearControls(&window);
    QCOMPARE(text->text(), QString());
    QCOMPARE(editable->currentText(), QString());
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(date->date(), QDate(2005, 1, 1));

    // Disabling reaches the line edit and the editable combo but not the date edit or the push
    // button.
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
    // Lowercase letters map to uppercase; uppercase letters and digits pass through unchanged.
    QCOMPARE(UpperCaseKey('a'), int('A'));
    QCOMPARE(UpperCaseKey('Z'), int('Z'));
    QCOMPARE(UpperCaseKey('5'), int('5'));
    QWidget window;
    auto *box = new QLineEdit(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    // Installing on the parent window covers the child line edit and editable combo created before
    // the call; the space in "ram lal" comes through unchanged.
    InstallUpperCaseKeys(&window);
    QTest::keyClicks(box, QStringLiteral("ram lal"));
    QCOMPARE(box->text(), QStringLiteral("RAM LAL"));
    QTest::keyClicks(combo, QStringLiteral("jaipur"));
    QCOMPARE(combo->currentText(), QStringLiteral("JAIPUR"));
}

QTEST_MAIN(TestRoutines)
#include "tst_routines.moc"
