#include "data/database.h"
#include "data/statements.h"
#include "support/testhome.h"

#include <QDate>
#include <QtTest>

Q_DECLARE_METATYPE(QVariantList)

class TestStatements : public QObject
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
};

void TestStatements::bindMarkers_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("binds");

    QTest::newRow("bare and quoted") << "insert into booklost(accessionno,lostdate)values(?,'?')"
                                     << QVariantList{105, QDate(2005, 3, 12)}
                                     << "insert into booklost(accessionno,lostdate)values(?,?)"
                                     << QVariantList{105, "2005-03-12"};
    QTest::newRow("quote and question mark stay") << "update author set name='?' where name='?'"
                                                  << QVariantList{"O'NEIL", "WHY??"}
                                                  << "update author set name=? where name=?"
                                                  << QVariantList{"O'NEIL", "WHY??"};
    QTest::newRow("value with marker does not shift") << "values('?',?)"
                                                      << QVariantList{"A?'?", 5}
                                                      << "values(?,?)" << QVariantList{"A?'?", 5};
    QTest::newRow("date marker") << "where issuedt = #?#" << QVariantList{"05/11/2004"}
                                 << "where issuedt = ?" << QVariantList{"2004-11-05"};
    QTest::newRow("boolean quoted") << "values ('?')" << QVariantList{true} << "values (?)" << QVariantList{"True"};
    QTest::newRow("number text at bare marker") << "set price=?" << QVariantList{" 12.5 "} << "set price=?"
                                                << QVariantList{12.5};
    QTest::newRow("empty text at bare marker") << "set months=?" << QVariantList{""} << "set months=?"
                                               << QVariantList{QVariant()};
    // A quote or "#" that closed one marker does not open the next.
    QTest::newRow("quoted then bare") << "values ('?'?)" << QVariantList{"A", 5} << "values (??)"
                                      << QVariantList{"A", 5};
    QTest::newRow("date then bare") << "#?#?#" << QVariantList{"05/11/2004", 5} << "??#"
                                    << QVariantList{"2004-11-05", 5};
    QTest::newRow("two quoted side by side") << "('?''?')" << QVariantList{"A", "B"} << "(??)"
                                             << QVariantList{"A", "B"};
}

void TestStatements::bindMarkers()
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
        QCOMPARE(b.binds.at(i).isNull(), binds.at(i).isNull());
        QCOMPARE(b.binds.at(i).toString(), binds.at(i).toString());
    }
}

void TestStatements::valuesAreStoredExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quote") << "O'NEIL";
    QTest::newRow("question marks") << "WHY??";
    QTest::newRow("sql text") << "X'); delete from author; --";
    QTest::newRow("hindi legacy") << "'kh\"kZd";
}

void TestStatements::valuesAreStoredExactly()
{
    QFETCH(QString, name);
    TestHome home;
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, name}));
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {2, "OTHER"}));
    const Recordset rs = OpenRecordset(QStringLiteral("select name from author where name='?'"), {name});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(0), name);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author")).toInt(), 2);
}

void TestStatements::absentValues()
{
    TestHome home;
    QVERIFY(ExecuteStatement(QStringLiteral("insert into libmember (memberid,months,remarks) values ('?',?,'?')"),
                             {"101", Absent(), Absent()}));
    const Recordset rs = OpenRecordset(QStringLiteral("select months, remarks from libmember"));
    QVERIFY(rs.isNull(0));
    QVERIFY(!rs.isNull(1));
    QCOMPARE(rs.value(1).toString(), QString());

    QVERIFY(ExecuteStatement(QStringLiteral("insert into userdtl (\"user\",menu,show) values ('?','?',?)"),
                             {"A", "mnuAuthor", true}));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from userdtl where show")).toInt(), 1);
}

void TestStatements::engineErrorIsShownAndCallerGoesOn()
{
    TestHome home;
    QVERIFY(!ExecuteStatement(QStringLiteral("insert into nosuchtable values (?)"), {1}));
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(QStringLiteral("Error :")));
    QVERIFY(home.messages.first().text.contains(QStringLiteral("nosuchtable")));
    QCOMPARE(home.messages.first().title, QStringLiteral("Quillmere"));
    QCOMPARE(home.messages.first().buttons, MsgButtons::Ok);
    QVERIFY(ExecuteStatement(QStringLiteral("insert into author (authorid,name) values (?,'?')"), {1, "A"}));
}

void TestStatements::bareMarkerRefusesText()
{
    TestHome home;
    QVERIFY(!ExecuteStatement(QStringLiteral("delete from book where accessionno = ?"), {"1 or 1=1"}));
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(QStringLiteral("Error :")));
}

void TestStatements::numericValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "250" << 250.0;
    QTest::newRow("trailing letters") << "12abc" << 12.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("negative") << "-40" << -40.0;
    QTest::newRow("decimal") << " 7.5rs" << 7.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("sign only") << "-" << 0.0;
}

void TestStatements::numericValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumericValue(text), value);
}

QTEST_MAIN(TestStatements)
#include "tst_statements.moc"
