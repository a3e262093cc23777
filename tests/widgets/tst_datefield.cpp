#include "widgets/controls.h"
#include "widgets/datefield.h"
#include "support/testhome.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class TestDateField : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void typedAsPeopleType_data();
    void typedAsPeopleType();
    void impossibleDateIsRefused();
    void futureDateOfBirthIsRefused();
    void blankWhereAllowed();
};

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
    field->setMaximumDate(QDate::currentDate());
    layout->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    field->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(field, QDate::currentDate().addYears(1).toString(QStringLiteral("dd/MM/yyyy")));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(home.messages.size(), 1);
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

    field.setBlankAllowed(false);
    field.setDate(QDate(2001, 1, 1));
    field.findChild<QLineEdit *>()->selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(field.date(), QDate(2001, 1, 1));
    field.setParent(nullptr);
}

QTEST_MAIN(TestDateField)
#include "tst_datefield.moc"
