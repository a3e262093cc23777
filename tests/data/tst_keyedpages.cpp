#include "data/database.h"
#include "data/keyedpages.h"
#include "support/testhome.h"

#include <QtTest>

// A long list read a page at a time: the keys count it, and each row comes
// from the page holding it, whatever has changed in the table since.
class TestKeyedPages : public QObject
{
    Q_OBJECT

private slots:
    void rowsByPage_data();
    void rowsByPage();
    void changesSinceTheKeys();
    void refusedPageIsTold();
};

namespace {

const QString kKeys = QStringLiteral("select k from t where v <> ? order by k");
const QString kRows = QStringLiteral("select v, k from t where v <> ? and k between ? and ? order by k");

// Keys 2, 4, ... 2n with the texts "row 2", "row 4", ...; one more row
// that the search leaves out.
bool fill(int n)
{
    if (!Db::exec(QStringLiteral("create table t (k integer primary key, v text)")).ok)
        return false;
    DbTransaction tx;
    for (int i = 1; i <= n; ++i) {
        if (!Db::exec(QStringLiteral("insert into t values (?, ?)"), {2 * i, QStringLiteral("row %1").arg(2 * i)}).ok)
            return false;
    }
    return Db::exec(QStringLiteral("insert into t values (1, 'hidden')")).ok && tx.commit();
}

} // namespace

void TestKeyedPages::rowsByPage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("asked"); // row indexes, in the order asked
    const int page = KeyedPages::kPageRows;
    QTest::newRow("empty") << 0 << QList<int>{};
    QTest::newRow("one short page") << 5 << QList<int>{4, 0, 2};
    QTest::newRow("page edges") << 3 * page << QList<int>{page - 1, page, 0, 3 * page - 1, 2 * page};
    // More pages than are kept: the first is read again after the others.
    QTest::newRow("beyond the kept pages")
        << (KeyedPages::kKeptPages + 3) * page
        << QList<int>{0, page * 10, page * (KeyedPages::kKeptPages + 2) + 7, 1, page * 5 + 3};
}

void TestKeyedPages::rowsByPage()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, asked);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(fill(rows));
    KeyedPages pages;
    QString error;
    QVERIFY2(pages.open(kKeys, kRows, {QStringLiteral("hidden")}, 1, &error), qPrintable(error));
    QCOMPARE(pages.count(), rows);
    for (int i : asked) {
        const Recordset::Row row = pages.row(i);
        QCOMPARE(row.value(0).toString(), QStringLiteral("row %1").arg(2 * (i + 1)));
        QCOMPARE(row.value(1).toLongLong(), qint64(2 * (i + 1)));
        QCOMPARE(pages.key(i), qint64(2 * (i + 1)));
    }
    QVERIFY(pages.row(rows).isEmpty());
    QVERIFY(pages.row(-1).isEmpty());
    QVERIFY(pages.error().isEmpty());
}

void TestKeyedPages::changesSinceTheKeys()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(fill(10));
    KeyedPages pages;
    QVERIFY(pages.open(kKeys, kRows, {QStringLiteral("hidden")}, 1, nullptr));
    // A row deleted and one added within the range after the keys were read.
    QVERIFY(Db::exec(QStringLiteral("delete from t where k = 6")).ok);
    QVERIFY(Db::exec(QStringLiteral("insert into t values (7, 'new')")).ok);
    QVERIFY(Db::exec(QStringLiteral("update t set v = 'changed' where k = 8")).ok);
    QCOMPARE(pages.count(), 10);
    QCOMPARE(pages.row(1).value(0).toString(), QStringLiteral("row 4"));
    QVERIFY(pages.row(2).isEmpty()); // key 6 is gone
    QCOMPARE(pages.row(3).value(0).toString(), QStringLiteral("changed"));
    QCOMPARE(pages.row(9).value(1).toLongLong(), qint64(20));
    QVERIFY(pages.error().isEmpty());
}

void TestKeyedPages::refusedPageIsTold()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(fill(3));
    KeyedPages pages;
    QString error;
    QVERIFY(!pages.open(QStringLiteral("select k from nowhere"), kRows, {}, 1, &error));
    QVERIFY(error.contains(QStringLiteral("nowhere")));
    QCOMPARE(pages.count(), 0);

    QVERIFY(pages.open(kKeys, kRows, {QStringLiteral("hidden")}, 1, &error));
    QVERIFY(Db::exec(QStringLiteral("drop table t")).ok);
    QVERIFY(pages.row(0).isEmpty());
    QVERIFY2(pages.error().contains(QStringLiteral("no such table")) || pages.error().contains(QStringLiteral("does not exist")), qPrintable(pages.error()));
}

QTEST_MAIN(TestKeyedPages)
#include "tst_keyedpages.moc"
