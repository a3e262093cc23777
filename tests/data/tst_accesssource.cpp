/*
 * Checks the reader for .mdb files against two sample files and one fake. It lists tables, maps a
 * name typed in any case to the stored one, reports column types and type names, counts rows and
 * streams them through a callback that can stop early. Values arrive as QVariants: whole numbers
 * as qlonglong, currency as decimal text, yes/no fields as bool, dates as QDateTime and empty
 * fields as null. OpenAccessFile must succeed first; every other call goes through the object it
 * returns, and failures come back through the error string.
 */
#include "data/accesssource.h"

#include <QDateTime>
#include <QtTest>

namespace {

// Builds a path in the folder of sample files given by QUILLMERE_ACCESS_FILES; the macro must
// expand to a string literal, or the concatenation inside QStringLiteral does not compile.
QString accessFile(const char *name)
{
    return QStringLiteral(QUILLMERE_ACCESS_FILES "/") + QLatin1String(name);
}

// Every row of a table, read through the reader.
QList<QVariantList> rowsOf(const AccessSource &file, const QString &table)
{
    QList<QVariantList> rows;
    QString error;
    // readRows calls the lambda once per row, and returning true asks for the next one; a failed
    // read is only warned about, so the caller sees fewer rows and a later count comparison fails.
    if (!file.readRows(table, [&rows](const QVariantList &row) { rows << row; return true; }, &error))
        qWarning() << error;
    return rows;
}

} // namespace

// Every slot opens its own file, so the slots share no state and may run in any order.
class TestAccessSource : public QObject
{
    Q_OBJECT

private slots:
    void jet3TablesTypesAndValues();
    void jet4DatesAndTexts();
    void notAnAccessFile();
};

void TestAccessSource::jet3TablesTypesAndValues()
{
    QString error;
    const auto file = OpenAccessFile(accessFile("nwind.mdb"), &error);
    QVERIFY2(file, qPrintable(error));
    QStringList tables = file->tables();
    // Sorted so the comparison does not depend on the order tables() reports them in.
    tables.sort();
    QCOMPARE(tables, (QStringList{"Categories", "Customers", "Employees", "Order Details", "Orders", "Products",
                                  "Shippers", "Suppliers", QStringLiteral("Ums\u00e4tze")}));
    // An unknown name gives an empty string rather than a guess.
    QCOMPARE(FindAccessTable(*file, QStringLiteral("customers")), QStringLiteral("Customers"));
    QCOMPARE(FindAccessTable(*file, QStringLiteral("nothing")), QString());

    const QList<AccessColumn> products = file->columns(QStringLiteral("Products"));
    QCOMPARE(products.size(), 10);
    QCOMPARE(products.at(0).name, QStringLiteral("ProductID"));
    QCOMPARE(products.at(0).type, JetType::Long);
    // typeName carries the declared width of a text column, not only its kind.
    QCOMPARE(products.at(1).typeName, QStringLiteral("Text (40)"));
    QCOMPARE(products.at(5).type, JetType::Currency);
    QCOMPARE(products.at(6).type, JetType::Integer);
    QCOMPARE(products.at(9).type, JetType::Boolean);

    // Counted and read alike, every row once.
    for (const QString &t : tables)
        QCOMPARE(qint64(rowsOf(*file, t).size()), file->rowCount(t));
    QCOMPARE(file->rowCount(QStringLiteral("Customers")), 91);
    QCOMPARE(file->rowCount(QStringLiteral("Order Details")), 2155);

    const QList<QVariantList> items = rowsOf(*file, QStringLiteral("Products"));
    QCOMPARE(items.first().value(1), QVariant(QStringLiteral("Chai")));
    QCOMPARE(items.first().value(0), QVariant(qlonglong(1)));
    // Currency comes back as decimal text, not as a number.
    QCOMPARE(items.first().value(5), QVariant(QStringLiteral("18")));
    // An Integer column arrives as qlonglong, the same as a Long one.
    QCOMPARE(items.first().value(6), QVariant(qlonglong(39)));
    QCOMPARE(items.first().value(9), QVariant(false));

    // Text in the file's code page arrives as Unicode; an empty field is Null.
    const QList<QVariantList> customers = rowsOf(*file, QStringLiteral("Customers"));
    // The rows are searched by key, so these checks hold whatever order the rows come in.
    bool ocean = false;
    for (const QVariantList &c : customers) {
        if (c.value(0).toString() == QLatin1String("OCEAN")) {
            QCOMPARE(c.value(1).toString(), QStringLiteral("Oc\u00e9ano Atl\u00e1ntico Ltda."));
            ocean = true;
        }
        if (c.value(0).toString() == QLatin1String("ALFKI")) {
            QVERIFY(c.value(6).isNull()); // Region
            QCOMPARE(c.value(5).toString(), QStringLiteral("Berlin"));
        }
    }
    QVERIFY(ocean);

    const QList<QVariantList> people = rowsOf(*file, QStringLiteral("Employees"));
    QCOMPARE(people.first().value(1).toString(), QStringLiteral("Davolio"));
    QCOMPARE(people.first().value(5).toDateTime().date(), QDate(1948, 12, 8));
    QCOMPARE(people.first().value(6).toDateTime().date(), QDate(1992, 5, 1));

    const QList<QVariantList> orders = rowsOf(*file, QStringLiteral("Orders"));
    bool seen = false;
    for (const QVariantList &o : orders) {
        if (o.value(0).toLongLong() == 10330) {
            QCOMPARE(o.value(3).toDateTime().date(), QDate(1994, 11, 16));
            QCOMPARE(o.value(7), QVariant(QStringLiteral("12.75")));
            seen = true;
        }
    }
    QVERIFY(seen);

    // The reader stops when asked.
    int read = 0;
    // The callback returns true while read is 1 to 4 and false when it reaches 5, so exactly five
    // rows are seen and readRows reports false for the stop.
    QVERIFY(!file->readRows(QStringLiteral("Orders"), [&read](const QVariantList &) { return ++read < 5; }, &error));
    QCOMPARE(read, 5);
}

void TestAccessSource::jet4DatesAndTexts()
{
    QString error;
    const auto file = OpenAccessFile(accessFile("DateTestDatabase.mdb"), &error);
    QVERIFY2(file, qPrintable(error));
    // The second sample holds a single table.
    QCOMPARE(file->tables(), QStringList{"DateTest"});
    const QList<AccessColumn> columns = file->columns(QStringLiteral("DateTest"));
    QCOMPARE(columns.size(), 6);
    QCOMPARE(columns.at(1).type, JetType::DateTime);
    QCOMPARE(columns.at(4).type, JetType::Memo);
    QCOMPARE(columns.at(5).type, JetType::Text);
    const QList<QVariantList> rows = rowsOf(*file, QStringLiteral("DateTest"));
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.at(0).value(1).toDateTime().date(), QDate(2021, 12, 2));
    // Dates far from today come through whole, not clipped to 1900.
    QCOMPARE(rows.at(1).value(4).toString(), QStringLiteral("Year 9999"));
    QCOMPARE(rows.at(1).value(1).toDateTime().date().year(), 9999);
    QCOMPARE(rows.at(2).value(4).toString(), QStringLiteral("Pre-1900 years"));
    // Both early years must still give valid dates, not ones the reader cannot represent.
    QVERIFY(rows.at(2).value(1).toDateTime().date().year() < 1900);
    QVERIFY(rows.at(2).value(1).toDateTime().date().isValid());
    QVERIFY(rows.at(3).value(1).toDateTime().date().year() < 1000);
    // Memo text keeps its carriage return and line feed as stored.
    QCOMPARE(rows.at(5).value(4).toString(), QStringLiteral("New line\r\nin field"));
    QCOMPARE(rows.at(5).value(5).toString(), QStringLiteral("No new line"));
    QCOMPARE(rows.at(0).value(0), QVariant(qlonglong(1)));
}

// A file of 8192 'x' bytes under an .mdb name must be refused with the reason, and a path never
// created must give a different message.
void TestAccessSource::notAnAccessFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Library1.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    QString error;
    QVERIFY(!OpenAccessFile(path, &error));
    QVERIFY(error.contains(QStringLiteral("not a Microsoft Access file")));
    QVERIFY(!OpenAccessFile(dir.filePath(QStringLiteral("none.mdb")), &error));
    QVERIFY(error.contains(QStringLiteral("does not exist")));
}

QTEST_GUILESS_MAIN(TestAccessSource)
#include "tst_accesssource.moc"
