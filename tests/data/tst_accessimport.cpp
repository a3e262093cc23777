/*
 * Tests importing an old Access library into a new library file. Each test builds a
 * FixtureAccessFile in memory, from accessfixture::library() or table by table, and passes it to
 * ImportAccessLibrary together with the target path, library name, serial number and the folders
 * for old and new photographs. The resulting file is opened on a separate "check" connection and
 * read with one(). The AccessImportSummary carries the refused rows, rule disagreements, skipped
 * columns, per-table counts, photograph notes, cancellation and error text. The cleanup slot
 * closes the check connection after every test, so the next test can open its own target under the
 * same name.
 */
#include "data/accessimport.h"
#include "data/passwords.h"
#include "data/database.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "support/accessfixture.h"
#include "support/testhome.h"

#include <QtTest>

#include <memory>

namespace {

// Connection name used only to read back imported files, apart from the library connection.
const QString kCheck = QStringLiteral("check");

// Returns the first cell of the result, or the query's error text when the query failed or
// returned no rows, so a failing check shows the error in the comparison output.
QVariant one(const QString &sql)
{
    QString error;
    const Recordset rs = Db::query(sql, {}, kCheck, &error);
    return rs.failed() || rs.isEmpty() ? QVariant(error) : rs.valueAt(0, 0);
}

} // namespace

class TestAccessImport : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function, so a test that fails midway still releases the
    // check connection.
    void cleanup() { Db::close(kCheck); }
    void libraryComesWithItsRows();
    void refusalsAndDisagreementsAreListed();
    void cancelledOrRefusedLeavesNoFile();
    void registryListsItsLibraries();
    void nullsTakeDefaultsAndRefusedRowsStayOut();
    void photographsComeAlong();
};

void TestAccessImport::libraryComesWithItsRows()
{
    TestHome home;
    QVERIFY(home.isValid());
    std::unique_ptr<FixtureAccessFile> file(accessfixture::library());
    // The fixture's library name is read from the file, and the file is not taken for a registry.
    QCOMPARE(AccessLibraryName(*file), QStringLiteral("GANDHI VACHNALAY"));
    QVERIFY(!IsAccessRegistry(*file));
    const QString target = home.file(QStringLiteral("Library7.mdb"));
    AccessImportSummary summary;
    // The serial number 7 given here is checked later in company.serialno; on failure the
    // summary's error text is printed.
    QVERIFY2(ImportAccessLibrary(*file, {target, QStringLiteral("GANDHI VACHNALAY AJMER"), 7, home.path(), {}, {}},
                                 &summary),
             qPrintable(summary.error));
    QVERIFY(QFile::exists(target));
    // A successful import leaves the target file in place and no .part file beside it.
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    QVERIFY(Db::open(kCheck, target));

    QCOMPARE(one("select count(*) from book").toInt(), 4);
    QCOMPARE(one("select count(*) from libmember").toInt(), 2);
    QCOMPARE(one("select count(*) from subjects").toInt(), 2);
    QCOMPARE(one("select count(*) from bookissue").toInt(), 2);
    QCOMPARE(one("select count(*) from booklost").toInt(), 1);
    QCOMPARE(one("select count(*) from advancedbooking").toInt(), 1);
    // The status codes are the program's own, once each.
    QCOMPARE(one("select count(*) from bookstatus").toInt(), 3);
    // Values as they were: Currency exactly, dates as dates, Yes/No as booleans.
    QCOMPARE(one("select price from book where accessionno = 1").toDouble(), 250.5);
    QCOMPARE(one("select purchasedate from book where accessionno = 3").toDate(), QDate(2020, 4, 1));
    QCOMPARE(one("select inenglish from book where accessionno = 3").toBool(), false);
    QCOMPARE(one("select IssueDt from libmember where memberid = '102'").toDate(), QDate(2019, 2, 5));
    QVERIFY(one("select returnDt from bookissue where Accessionno = 1").isNull());
    // A Hindi title stays the legacy text the program keeps, and gets its sort key.
    QCOMPARE(one("select name from booktitle where titleid = 3").toString(), QStringLiteral("xksnku"));
    QVERIFY(!one("select sortkey from booktitle where titleid = 3").isNull());
    // A clear password is hashed as it comes: none stays readable in the
    // library or any copy of it, and the user logs in with it as before.
    const QString stored = one("select password from users where \"user\" = 'RAM'").toString();
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(VerifyPassword(stored, QStringLiteral("sita")));
    // The library is named as chosen, and lists itself.
    QCOMPARE(one("select libname from libdtl").toString(), QStringLiteral("GANDHI VACHNALAY AJMER"));
    QCOMPARE(one("select serialno from company").toInt(), 7);
    // Deposits held open the ledger.
    QCOMPARE(one("select sum(paise) from receipt where kind = 'OPENING'").toLongLong(), 30000);
    QCOMPARE(Db::schemaVersion(kCheck), Schema::currentVersion());
}

void TestAccessImport::refusalsAndDisagreementsAreListed()
{
    TestHome home;
    QVERIFY(home.isValid());
    std::unique_ptr<FixtureAccessFile> file(accessfixture::library());
    AccessImportSummary summary;
    QVERIFY(ImportAccessLibrary(*file, {home.file(QStringLiteral("Library1.mdb")), QStringLiteral("L"), {}, {}, {}, {}},
                                &summary));
    QStringList refused;
    for (const AccessImportSummary::Refusal &r : summary.refused)
        refused << r.table + QStringLiteral(": ") + r.reason;
    // Three rows are refused, each listed with its table and reason, in this order.
    QCOMPARE(refused, (QStringList{"Book: duplicate accessionno 1", "BookIssue: accession 99 is not in the book table",
                                   "BookIssue: issuedt is no date: 31/02/2026"}));
    // Listed by the rules every library keeps, with the row that breaks each.
    QCOMPARE(summary.disagreements,
             (QStringList{"issued copy without exactly one open loan: 2",
                          "cards available differ from issued - returned - lost - open loans: 102"}));
    QCOMPARE(summary.skippedColumns, QStringList{"Book.shelfcolour"});
    QVERIFY(summary.missingTables.isEmpty());
    bool counted = false;
    for (const AccessImportSummary::Table &t : summary.tables) {
        if (t.name == QLatin1String("BookIssue")) {
            // 4 BookIssue rows are read and 2 written, because the other 2 are the refused rows
            // listed above.
            QCOMPARE(t.read, 4);
            QCOMPARE(t.written, 2);
            counted = true;
        }
    }
    QVERIFY(counted);
    const QString text = summary.text();
    // The summary text gives the total of refused rows and quotes the key values of the duplicate
    // Book row.
    QVERIFY(text.contains(QStringLiteral("Rows refused: 3")));
    QVERIFY(text.contains(QStringLiteral("Book (accessionno=1, titleid=2")));
}

void TestAccessImport::cancelledOrRefusedLeavesNoFile()
{
    TestHome home;
    QVERIFY(home.isValid());
    std::unique_ptr<FixtureAccessFile> file(accessfixture::library());
    const QString target = home.file(QStringLiteral("Library2.mdb"));
    AccessImportSummary summary;
    int calls = 0;
    // The progress callback gets each table's name and two counts; returning false cancels. Here
    // it refuses at LibMember, and calls > 1 shows that earlier tables were reported first.
    QVERIFY(!ImportAccessLibrary(*file, {target, QStringLiteral("L"), {}, {}, {}, {}}, &summary,
                                 [&calls](const QString &table, qint64, qint64) {
                                     ++calls;
                                     return table != QLatin1String("LibMember");
                                 }));
    QVERIFY(summary.cancelled);
    QVERIFY(calls > 1);
    // A cancelled import leaves neither the target file nor a .part file.
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));

    // An existing file is never written over.
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    // The target already exists, so the import stops with an error and the file keeps its four
    // bytes.
    QVERIFY(!ImportAccessLibrary(*file, {target, QStringLiteral("L"), {}, {}, {}, {}}, &summary));
    QVERIFY(summary.error.contains(QStringLiteral("exists already")));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("keep"));

    // A file that holds no library (the registry, or any other database).
    FixtureAccessFile other;
    // A file whose only table is Customers is refused as holding no library, and no target is
    // created.
    other.add(QStringLiteral("Customers"), {accessfixture::text("CustomerID")}, {{QStringLiteral("ALFKI")}});
    const QString elsewhere = home.file(QStringLiteral("Library3.mdb"));
    QVERIFY(!ImportAccessLibrary(other, {elsewhere, QStringLiteral("L"), {}, {}, {}, {}}, &summary));
    QVERIFY(summary.error.contains(QStringLiteral("holds no library")));
    QVERIFY(!QFile::exists(elsewhere));
}

void TestAccessImport::registryListsItsLibraries()
{
    QTemporaryDir dir;
    FixtureAccessFile registry;
    registry.add(QStringLiteral("company"),
                 {accessfixture::number("serialno"), accessfixture::text("companyname"),
                  accessfixture::text("databasepath")},
                 {{accessfixture::id(1), QStringLiteral("CITY LIBRARY"), QStringLiteral("C:\\LIB")},
                  {accessfixture::id(2), QStringLiteral("BRANCH"), QStringLiteral("C:\\LIB")}});
    // A company table of serial numbers, names and paths marks the file as a registry.
    QVERIFY(IsAccessRegistry(registry));
    QFile beside(dir.filePath(QStringLiteral("LIBRARY1.MDB")));
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.close();
    // Only LIBRARY1.MDB exists beside the registry file, so the first entry resolves to it and the
    // second's file stays empty, even though both rows name the same old path.
    const QList<AccessListedLibrary> listed = AccessRegistryLibraries(registry, dir.filePath(QStringLiteral("libmain.mdb")));
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).name, QStringLiteral("CITY LIBRARY"));
    QCOMPARE(listed.at(0).file, dir.filePath(QStringLiteral("LIBRARY1.MDB")));
    QCOMPARE(listed.at(1).file, QString());
}

// A Null takes the column's default as the program's own inserts do; a
// refused copy is not there for its loans, nor does it block a later copy
// of the same number.
void TestAccessImport::nullsTakeDefaultsAndRefusedRowsStayOut()
{
    using namespace accessfixture;
    TestHome home;
    QVERIFY(home.isValid());
    FixtureAccessFile file;
    // Null deposit and card count must become the column defaults, 0.0 and 0.
    file.add(QStringLiteral("libmember"), {text("memberid"), text("name"), money("deposit"), number("cardsissued")},
             {{QStringLiteral("301"), QStringLiteral("MEERA"), null(), null()}});
    // Both book rows carry accession 7: the first is refused for its bad date, and the second must
    // still be accepted despite the duplicate number.
    file.add(QStringLiteral("book"), {number("accessionno"), number("titleid"), date("purchasedate"), text("statusid")},
             {{id(7), id(1), QStringLiteral("no day"), null()}, {id(7), id(1), at(2024, 1, 2), null()}});
    // This loan names accession 7 and is written, because the accepted second copy exists.
    file.add(QStringLiteral("bookissue"), {number("Accessionno"), text("MemberId"), date("Issuedt")},
             {{id(7), QStringLiteral("301"), at(2024, 2, 1)}});
    const QString target = home.file(QStringLiteral("Library5.mdb"));
    AccessImportSummary summary;
    QVERIFY2(ImportAccessLibrary(file, {target, QStringLiteral("L"), {}, {}, {}, {}}, &summary), qPrintable(summary.error));
    QVERIFY(Db::open(kCheck, target));
    QCOMPARE(one("select deposit from libmember").toDouble(), 0.0);
    QCOMPARE(one("select cardsissued from libmember").toInt(), 0);
    // A null status becomes 'I'.
    QCOMPARE(one("select statusid from book").toString(), QStringLiteral("I"));
    QCOMPARE(one("select purchasedate from book").toDate(), QDate(2024, 1, 2));
    QCOMPARE(summary.refused.size(), 1);
    QCOMPARE(summary.refused.first().reason, QStringLiteral("purchasedate is no date: no day"));
    QCOMPARE(one("select count(*) from bookissue").toInt(), 1);
}

// Photographs named by the old PC's paths are found by their file name and
// copied in under a safe name; a cancelled import takes its copies back.
void TestAccessImport::photographsComeAlong()
{
    TestHome home;
    QVERIFY(home.isValid());
    QTemporaryDir old;
    QFile picture(old.filePath(QStringLiteral("asha.jpg")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("JPEG");
    picture.close();
    const QString pictures = home.file(QStringLiteral("pictures"));
    std::unique_ptr<FixtureAccessFile> file(accessfixture::library());
    AccessImportSummary summary;
    // Cancelling at CardsIssued comes after photographs have been copied, and the check below
    // expects the pictures folder to be empty again.
    QVERIFY(!ImportAccessLibrary(*file, {home.file(QStringLiteral("Library8.mdb")), QStringLiteral("L"), {}, {},
                                         old.path(), pictures},
                                 &summary, [](const QString &table, qint64, qint64) {
                                     return table != QLatin1String("CardsIssued");
                                 }));
    QVERIFY(summary.cancelled);
    QVERIFY(QDir(pictures).entryList(QDir::Files).isEmpty());

    const QString target = home.file(QStringLiteral("Library9.mdb"));
    // A completed import copies the photograph found in the old folder under its own file name.
    QVERIFY(ImportAccessLibrary(*file, {target, QStringLiteral("L"), {}, {}, old.path(), pictures}, &summary));
    QCOMPARE(QDir(pictures).entryList(QDir::Files), QStringList{"asha.jpg"});
    QVERIFY(Db::open(kCheck, target));
    QCOMPARE(one("select photopath from libmember where memberid = '101'").toString(),
             QDir(pictures).filePath(QStringLiteral("asha.jpg")));
    // The summary names the photograph in capitals while the file on disk is lower case, so it is
    // found by its file name regardless of case.
    QVERIFY(summary.pictures.contains(QStringLiteral("member 101: photograph ASHA.JPG copied")));
    // Closed here because the check connection is reopened on a second file below, before cleanup
    // runs.
    Db::close(kCheck);

    // The same old library into a second one with the same pictures folder:
    // the first library's photograph stays as it was, the second gets its own.
    QFile mine(QDir(pictures).filePath(QStringLiteral("asha.jpg")));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("FIRST LIBRARY'S JPEG");
    mine.close();
    const QString second = home.file(QStringLiteral("Library10.mdb"));
    AccessImportSummary again;
    QVERIFY(ImportAccessLibrary(*file, {second, QStringLiteral("L2"), {}, {}, old.path(), pictures}, &again));
    // The second library gets a prefixed copy rather than reusing or replacing asha.jpg.
    QCOMPARE(QDir(pictures).entryList(QDir::Files, QDir::Name), (QStringList{"2-asha.jpg", "asha.jpg"}));
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("FIRST LIBRARY'S JPEG"));
    QVERIFY(Db::open(kCheck, second));
    QCOMPARE(one("select photopath from libmember where memberid = '101'").toString(),
             QDir(pictures).filePath(QStringLiteral("2-asha.jpg")));
}

QTEST_MAIN(TestAccessImport)
#include "tst_accessimport.moc"
