/*
 * Builds one small sample library into a copy of the registry file before any test runs, with seed
 * 7 and a fixed today, and then checks it. The checks cover the named sizes, the row counts and a
 * table of SQL rules that must each count zero rows. They also check that Hindi titles are stored
 * as 8-bit legacy text and that the same seed yields the same loans. The data tests read through
 * the "sample" connection, which initTestCase opens and cleanupTestCase closes. The last two tests
 * check the --demo option and that a prepared demo home logs straight into the sample library.
 */
#include "data/database.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "hindi/devlys.h"
#include "shell/apphome.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "shell/samplelibrary.h"
#include "support/libraries.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QtTest>

// Qt Test runs these slots in declaration order, and each _data slot feeds the table-driven test
// of the same name.
class TestSampleLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void sizesByName_data();
    void sizesByName();
    void holdsWhatWasAsked();
    void invariants_data();
    void invariants();
    void hindiTitlesAreLegacyText();
    void sameSeedSameLibrary();
    void demoOption();
    void demoHomeLogsIntoSampleLibrary();

private:
    // Owned here and deleted in cleanupTestCase.
    TestHome *m_home = nullptr;
    QString m_file;
    const QString m_conn = QStringLiteral("sample");
    // The same day appears as the literal '2026-06-15' in holdsWhatWasAsked and invariants_data,
    // so changing it means changing those strings too.
    const QDate m_today = QDate(2026, 6, 15);

    // Runs a query with no binds on the sample connection and reads its single value as a 64-bit
    // count.
    qint64 count(const QString &sql) const { return Db::scalar(sql, {}, m_conn).toLongLong(); }
};

void TestSampleLibrary::initTestCase()
{
    m_home = new TestHome;
    QVERIFY(m_home->isValid());
    m_file = m_home->file(QStringLiteral("sample.mdb"));
    // The library goes into a copy of the test home's registry file, so the home's own registry
    // stays as it was.
    QVERIFY(QFile::copy(m_home->file(kRegistryFileName), m_file));
    // QFile::copy keeps the source's permissions, so the copy is made owner-writable before the
    // generator writes into it.
    QFile::setPermissions(m_file, QFile::permissions(m_file) | QFile::WriteOwner);
    QVERIFY(Db::open(m_conn, m_file));
    QString error;
    // Seed 7 and m_today make the rows repeatable; this one library serves every data test that
    // follows.
    QVERIFY2(GenerateSampleLibrary(m_conn, SampleSize::small(), &error, 7, m_today), qPrintable(error));
}

void TestSampleLibrary::cleanupTestCase()
{
    Db::close(m_conn);
    delete m_home;
}

void TestSampleLibrary::cleanup()
{
    // Closes any main window a test opened, such as the one the demo login creates, so it does not
    // reach the next test.
    DisposeMainWindow();
}

void TestSampleLibrary::sizesByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("members");
    QTest::newRow("small") << "small" << true << 300;
    // The capital M checks that names match regardless of case.
    QTest::newRow("medium") << "Medium" << true << 5000;
    QTest::newRow("large") << "large" << true << 50000;
    // An unknown name must return false; members must still read 0, which the zeroed SampleSize in
    // sizesByName makes checkable.
    QTest::newRow("unknown") << "huge" << false << 0;
}

void TestSampleLibrary::sizesByName()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(int, members);
    SampleSize size{0, 0, 0};
    QCOMPARE(SampleSize::fromName(name, &size), known);
    QCOMPARE(size.members, members);
}

void TestSampleLibrary::holdsWhatWasAsked()
{
    const SampleSize size = SampleSize::small();
    QCOMPARE(count(QStringLiteral("select count(*) from libmember")), qint64(size.members));
    QCOMPARE(count(QStringLiteral("select count(*) from book")), qint64(size.copies));
    QCOMPARE(count(QStringLiteral("select count(*) from bookissue")), qint64(size.loans));
    // Some loans are still open, and some of those fall due before today, so overdue cases exist.
    QVERIFY(count(QStringLiteral("select count(*) from bookissue where returnDt is null")) > 0);
    QVERIFY(count(QStringLiteral("select count(*) from bookissue where returnDt is null and Duedt < '2026-06-15'")) > 0);
    // At least one return came late enough to carry a fee.
    QVERIFY(count(QStringLiteral("select count(*) from bookissue where latefee > 0")) > 0);
    QVERIFY(count(QStringLiteral("select count(*) from booklost")) > 0);
    QVERIFY(count(QStringLiteral("select count(*) from advancedbooking")) > 0);
    QVERIFY(count(QStringLiteral("select count(*) from booktitle where not inenglish")) > 0);
    QVERIFY(count(QStringLiteral("select count(*) from booktitle where inenglish")) > 0);
    QVERIFY(count(QStringLiteral("select count(*) from vendors")) > 0);
    // Member ids begin at 101.
    QCOMPARE(Db::scalar(QStringLiteral("select min(memberid) from libmember"), {}, m_conn).toString(), QStringLiteral("101"));
    QCOMPARE(Db::scalar(QStringLiteral("select libname from libdtl"), {}, m_conn).toString(), kSampleLibraryName);
}

// Each statement counts the rows that break one rule the program relies on.
void TestSampleLibrary::invariants_data()
{
    QTest::addColumn<QString>("sql");
    // Available cards are issued minus returned minus lost minus open loans: 5 issued, 1 returned,
    // 0 lost and 2 open loans leave 2.
    QTest::newRow("cards available agree with open loans")
        << "select count(*) from libmember m where cardsavailable <> cardsissued - cardsreturned - cardslost"
           " - (select count(*) from bookissue i where i.MemberId = m.memberid and i.returnDt is null)";
    QTest::newRow("no member over his cards") << "select count(*) from libmember where cardsavailable < 0";
    // In SQLite both sides evaluate to 0 or 1, so the row counts a copy marked 'O' with no open
    // loan, or an open loan on a copy not marked 'O'.
    QTest::newRow("issued copies have one open loan")
        << "select count(*) from book b where (statusid = 'O') <> exists (select 1 from bookissue i"
           " where i.Accessionno = b.accessionno and i.returnDt is null)";
    QTest::newRow("one open loan per copy")
        << "select count(*) from (select Accessionno from bookissue where returnDt is null"
           " group by Accessionno having count(*) > 1)";
    QTest::newRow("lost copies are listed as lost")
        << "select count(*) from book b where (statusid = 'L') <> exists (select 1 from booklost l"
           " where l.accessionno = b.accessionno)";
    QTest::newRow("status codes known")
        << "select count(*) from book where statusid not in (select statusid from bookstatus)";
    // The left join leaves a.almirahno null for a copy whose almirah is not listed, so such copies
    // count as well.
    QTest::newRow("tags within almirah")
        << "select count(*) from book b left join almirah a on a.almirahno = b.almirahno"
           " where a.almirahno is null or b.tagno > a.lasttagno or b.tagno < 1";
    QTest::newRow("tags unique in almirah")
        << "select count(*) from (select almirahno, tagno from book group by almirahno, tagno having count(*) > 1)";
    QTest::newRow("books name known title, author, publisher, subject")
        << "select count(*) from book b where not exists (select 1 from booktitle t where t.titleid = b.titleid"
           " and t.inenglish = b.inenglish) or not exists (select 1 from author a where a.authorid = b.authorid)"
           " or not exists (select 1 from publisher p where p.publisherid = b.publisherid)"
           " or not exists (select 1 from subjects s where s.subname = b.subject)";
    QTest::newRow("books from a listed vendor")
        << "select count(*) from book where vendor not in (select libname from vendors)";
    QTest::newRow("loans of known members and copies")
        << "select count(*) from bookissue i where not exists (select 1 from libmember m where m.memberid = i.MemberId)"
           " or not exists (select 1 from book b where b.accessionno = i.Accessionno)";
    // A loan issued on 2026-06-01 must be due on 2026-06-08.
    QTest::newRow("due a week after issue") << "select count(*) from bookissue where Duedt <> date(Issuedt, '+7 days')";
    QTest::newRow("returned not before issue") << "select count(*) from bookissue where returnDt < Issuedt";
    // A copy due 2026-06-08 and returned 2026-06-11 owes 3; max(0, …) makes an early return owe
    // nothing.
    QTest::newRow("fee is a rupee a late day")
        << "select count(*) from bookissue where returnDt is not null and latefee <>"
           " max(0, julianday(returnDt) - julianday(Duedt))";
    QTest::newRow("nothing in the future")
        << "select count(*) from bookissue where Issuedt > '2026-06-15' or returnDt > '2026-06-15'";
    // Two loans overlap when each starts before the other ends; an open loan counts as ending on
    // 9999-12-31, and a.rowid < b.rowid keeps a loan from pairing with itself or being counted
    // twice.
    QTest::newRow("loans of a copy never overlap")
        << "select count(*) from bookissue a join bookissue b on a.Accessionno = b.Accessionno and a.rowid < b.rowid"
           " where a.Issuedt <= coalesce(b.returnDt, '9999-12-31') and b.Issuedt <= coalesce(a.returnDt, '9999-12-31')";
    // date() rewrites a value as YYYY-MM-DD, so any stored text in another form differs from its
    // own date().
    QTest::newRow("dates are ISO dates")
        << "select count(*) from bookissue where date(Issuedt) is not Issuedt or date(Duedt) is not Duedt";
    // The glob matches any id holding a character other than a digit.
    QTest::newRow("member ids numeric") << "select count(*) from libmember where memberid glob '*[^0-9]*'";
    QTest::newRow("card history agrees")
        << "select count(*) from libmember m where cardsissued <> (select sum(cardsissued) from cardsissued c"
           " where c.memberid = m.memberid) or cardsreturned <> coalesce((select sum(cardsreturned) from"
           " cardsreturned r where r.memberid = m.memberid), 0)";
    // 32767 is the largest signed 16-bit value.
    QTest::newRow("master ids fit 16 bits")
        << "select (select count(*) from booktitle where titleid > 32767) + (select count(*) from author"
           " where authorid > 32767) + (select count(*) from publisher where publisherid > 32767)";
}

// Each rule query must run without error and report a count of 0.
void TestSampleLibrary::invariants()
{
    QFETCH(QString, sql);
    const Recordset rs = Db::query(sql, {}, m_conn);
    QVERIFY2(!rs.failed(), qPrintable(rs.error()));
    QCOMPARE(rs.valueAt(0, 0).toLongLong(), qint64(0));
}

void TestSampleLibrary::hindiTitlesAreLegacyText()
{
    // The query must return rows, or the loop below would check nothing.
    const Recordset rs = Db::query(QStringLiteral("select name from booktitle where not inenglish"), {}, m_conn);
    QVERIFY(!rs.isEmpty());
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QString stored = rs.valueAt(i, 0).toString();
        for (const QChar c : stored)
            QVERIFY2(c.unicode() < 0x100, qPrintable(stored)); // 8-bit font text, not Devanagari
        // Converted through Devlys, each title must hold at least one character from the
        // Devanagari block.
        QVERIFY(Devlys::toUnicode(stored).contains(QRegularExpression(QStringLiteral("[\\x{0900}-\\x{097F}]"))));
    }
}

// Builds the library twice into fresh copies of the registry, with seed 7 and the same today, and
// compares the member, accession and issue date of every loan.
void TestSampleLibrary::sameSeedSameLibrary()
{
    const QString other = m_home->file(QStringLiteral("again.mdb"));
    QVERIFY(QFile::copy(m_home->file(kRegistryFileName), other));
    QFile::setPermissions(other, QFile::permissions(other) | QFile::WriteOwner);
    QVERIFY(Db::open(QStringLiteral("again"), other));
    QVERIFY(GenerateSampleLibrary(QStringLiteral("again"), {20, 100, 300}, nullptr, 7, m_today));
    const QString digest = QStringLiteral("select group_concat(MemberId || Accessionno || Issuedt, ',') from bookissue");
    const QString first = Db::scalar(digest, {}, QStringLiteral("again")).toString();
    Db::close(QStringLiteral("again"));
    // Removed before the second copy so QFile::copy, which does not overwrite, can write it again.
    QFile::remove(other);
    QVERIFY(QFile::copy(m_home->file(kRegistryFileName), other));
    QFile::setPermissions(other, QFile::permissions(other) | QFile::WriteOwner);
    QVERIFY(Db::open(QStringLiteral("again"), other));
    QVERIFY(GenerateSampleLibrary(QStringLiteral("again"), {20, 100, 300}, nullptr, 7, m_today));
    QCOMPARE(Db::scalar(digest, {}, QStringLiteral("again")).toString(), first);
    // Guards against two empty digests comparing equal and passing.
    QVERIFY(!first.isEmpty());
    Db::close(QStringLiteral("again"));
}

void TestSampleLibrary::demoOption()
{
    QVERIFY(ParseCommandLine({"quillmere", "--demo"}).demo);
    // --demo still leads to a normal run rather than an early exit.
    QCOMPARE(int(ParseCommandLine({"quillmere", "--demo"}).action), int(CommandLine::Run));
    QVERIFY(!ParseCommandLine({"quillmere"}).demo);
    const CommandLine both = ParseCommandLine({"quillmere", "--home", "/tmp/q", "--demo"});
    QVERIFY(both.demo);
    // The demo home is the "demo" folder under the --home folder, as an absolute path.
    QCOMPARE(DemoHome(both.home), QDir(QStringLiteral("/tmp/q")).absoluteFilePath(QStringLiteral("demo")));
    // The help text must mention the option.
    QVERIFY(ParseCommandLine({"quillmere", "--help"}).message.contains(QLatin1String("--demo")));
}

void TestSampleLibrary::demoHomeLogsIntoSampleLibrary()
{
    const QString demo = DemoHome(m_home->path());
    QString error;
    QVERIFY2(PrepareDemoHome(demo, {30, 200, 400}, &error), qPrintable(error));
    // Records when the first call built the library file.
    const QDateTime made = QFileInfo(QDir(demo).filePath(QStringLiteral("Library1.mdb"))).lastModified();
    // A second start finds the library and leaves it as it is.
    QVERIFY2(PrepareDemoHome(demo, {30, 200, 400}, &error), qPrintable(error));
    // An unchanged modification time shows the second call did not rebuild it.
    QCOMPARE(QFileInfo(QDir(demo).filePath(QStringLiteral("Library1.mdb"))).lastModified(), made);

    // The registry is looked for as kRegistryFileName in globals().AppFolder before
    // OpenLibraryDatabase runs.
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    QVERIFY(OpenLibraryDatabase());
    auto *login = new FrmLogin;
    // Keeps the window alive after PressLogin closes it, so the delete at the end is its only
    // deletion.
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    // The login window offers the sample library with ADMIN already filled in.
    QCOMPARE(login->findChild<QComboBox *>(QStringLiteral("CmbLib"))->currentText(), kSampleLibraryName);
    QCOMPARE(login->findChild<QLineEdit *>(QStringLiteral("txtUserName"))->text(), QStringLiteral("ADMIN"));
    QVERIFY(PressLogin(login));
    QVERIFY(MDIMain::instance());
    // 30 is the member count passed to PrepareDemoHome, so the default connection now holds the
    // demo library.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember")).toInt(), 30);
    // The library lists itself, so the main window does not take the demo
    // for a first run and ask for a library.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from company")).toInt(), 1);
    // No message box was raised along the way.
    QVERIFY(m_home->messages.isEmpty());
    delete login;
}

QTEST_MAIN(TestSampleLibrary)
#include "tst_samplelibrary.moc"
