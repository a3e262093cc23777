#include "data/database.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "hindi/hindisort.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Hindi titles are stored in the legacy encoding, whose characters sort in
// no Hindi order (the short i "f" is typed first, "[" is ख). They sort by
// their Unicode form, in statements through hindikey() and in memory.
class TestHindiSort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void statementsOrderByHindiKey();
    void inMemoryOrder();
    void olderLibrariesGetTheirKeys();

private:
    QTemporaryDir m_dir;
};

namespace {

// In Devanagari order: अ, आ, क, कं, का, कि, की, कु, के, को, ख, ग, किताब...
struct Word
{
    QString legacy;
    QString unicode;
};
const QList<Word> kOrdered{
    {u"v"_s, u"अ"_s},       {u"vk"_s, u"आ"_s},      {u"d"_s, u"क"_s},      {u"da"_s, u"कं"_s},
    {u"dk"_s, u"का"_s},     {u"fd"_s, u"कि"_s},     {u"fdrkc"_s, u"किताब"_s}, {u"dh"_s, u"की"_s},
    {u"dq"_s, u"कु"_s},     {u"ds"_s, u"के"_s},     {u"dks"_s, u"को"_s},    {u"[k"_s, u"ख"_s},
    {u"x"_s, u"ग"_s},       {u"'kh\"kZd"_s, u"शीर्षक"_s},
};

} // namespace

void TestHindiSort::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(Db::create(u"sort"_s, m_dir.filePath(u"sort.db"_s)));
    QVERIFY(Db::exec(u"create table t (name text)"_s, {}, u"sort"_s).ok);
    // Stored in reverse, and in the legacy byte order a plain sort would give.
    QList<Word> stored = kOrdered;
    std::reverse(stored.begin(), stored.end());
    for (const Word &w : stored)
        QVERIFY(Db::exec(u"insert into t (name) values (?)"_s, {w.legacy}, u"sort"_s).ok);
    QVERIFY(Db::exec(u"insert into t (name) values (null)"_s, {}, u"sort"_s).ok);
}

void TestHindiSort::cleanupTestCase()
{
    Db::close(u"sort"_s);
}

void TestHindiSort::statementsOrderByHindiKey()
{
    QString error;
    const Recordset rs = Db::query(u"select name, hindikey(name) from t where name is not null order by hindikey(name)"_s,
                                   {}, u"sort"_s, &error);
    QVERIFY2(!rs.failed(), qPrintable(error));
    QCOMPARE(rs.recordCount(), kOrdered.size());
    for (int r = 0; r < kOrdered.size(); ++r) {
        QCOMPARE(rs.valueAt(r, 0).toString(), kOrdered.at(r).legacy);
        QCOMPARE(rs.valueAt(r, 1).toString(), kOrdered.at(r).unicode);
    }
    QVERIFY(Db::scalar(u"select hindikey(name) from t where name is null"_s, {}, u"sort"_s).isNull());
    // Ordering by the stored characters gives another order.
    const Recordset raw = Db::query(u"select name from t where name is not null order by name"_s, {}, u"sort"_s);
    QCOMPARE(raw.recordCount(), kOrdered.size());
    QVERIFY(raw.valueAt(0, 0).toString() != kOrdered.first().legacy
            || raw.valueAt(2, 0).toString() != kOrdered.at(2).legacy);
}

void TestHindiSort::inMemoryOrder()
{
    QStringList legacy;
    for (const Word &w : kOrdered)
        legacy.prepend(w.legacy);
    std::sort(legacy.begin(), legacy.end(), &HindiBefore);
    QStringList expected;
    for (const Word &w : kOrdered)
        expected << w.legacy;
    QCOMPARE(legacy, expected);
    QVERIFY(!HindiBefore(u"d"_s, u"d"_s));
}

QTEST_GUILESS_MAIN(TestHindiSort)
// A library made before titles kept their key: opening it gives every
// Hindi title the key of its Devanagari order, and no English one.
void TestHindiSort::olderLibrariesGetTheirKeys()
{
    const QString file = m_dir.filePath(u"older.mdb"_s);
    QVERIFY(Schema::createTemplate(file));
    QVERIFY(Db::open(u"older"_s, file));
    for (const QString &sql : {u"alter table booktitle drop column sortkey"_s,
                               u"insert into booktitle (titleid, name, inenglish) values (1, 'fdrkc', 0),"
                               " (2, 'GODAN', 1), (3, '[k', 0)"_s,
                               u"pragma user_version = 1"_s})
        QVERIFY2(Db::exec(sql, {}, u"older"_s).ok, qPrintable(sql));
    Db::close(u"older"_s);

    QString error;
    QVERIFY2(Db::open(u"older"_s, file, &error), qPrintable(error));
    const Recordset rs =
        Db::query(u"select titleid, sortkey from booktitle order by titleid"_s, {}, u"older"_s, &error);
    QVERIFY2(!rs.failed(), qPrintable(error));
    QCOMPARE(rs.recordCount(), 3);
    QCOMPARE(rs.valueAt(0, 1).toString(), u"किताब"_s);
    QVERIFY(rs.valueAt(1, 1).isNull());
    QCOMPARE(rs.valueAt(2, 1).toString(), u"ख"_s);
    QCOMPARE(Db::schemaVersion(u"older"_s), Schema::currentVersion());
    Db::close(u"older"_s);
}

#include "tst_hindisort.moc"
