/*
 * Checks the add-library window against a fresh temporary home in every slot. Each slot builds a
 * TestHome, drives FrmAddLib either directly or through AddLibraryThroughWindow, and then inspects
 * three things: the registry file libmain.mdb, whose company rows companyCount counts; the library
 * files written beside it; and the messages the home recorded. Questions are answered through
 * home.answer, which is how a slot takes a Yes or No branch. The window, the registry and the
 * library file share the process-wide globals() and Db connections. So a slot that replaces the
 * registry or moves DbFolder reopens the library database before it drives the window again.
 */
#include "admin/frmaddlib.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/schema.h"
#include "data/statements.h"
#include "support/libraries.h"
#include "shell/apphome.h"
#include "support/operator.h"
#include "support/testhome.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// QtTest runs these private slots in declaration order. Each slot makes its own home, so no slot
// relies on rows or files left by an earlier one.
class TestFrmAddLib : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void checkBoxesAreCoupled();
    void enterAddsTheLibrary();
    void serialNumbersNameTheFiles();
    void decliningOverwriteLeavesRegistry();
    void acceptingOverwriteReplacesFile();
    void existingLibraryFileIsNeverLost_data();
    void existingLibraryFileIsNeverLost();
    void listedLibraryWithoutFileIsMended();
    void fileIsWrittenBeforeTheRow();
    void laterLibraryRestoresConnection();
    void sharedConnectionStaysOnLibraryWhileOpen();
    void closingFirstLibraryWindowEndsProgram();
    void firstRunOffersTheSampleLibrary();
    void sampleLibraryNotOfferedLater();

private:
    static int companyCount(TestHome &home);
};

// Return typed into the path box must add the library and hide the window, and the first library's
// file must be named Library1.mdb.
void TestFrmAddLib::enterAddsTheLibrary()
{
    TestHome home;
    QVERIFY(home.isValid());
    auto *window = new FrmAddLib;
    QVERIFY(ShowActive(window));
    QVERIFY(TypeInto(window, "TxtLibname", QStringLiteral("CITY")));
    QVERIFY(TypeInto(window, "TxtDBPath", home.path()));
    // The key goes to whatever widget holds focus, not to a button, so the add has to be reachable
    // from the keyboard alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // QTRY_VERIFY keeps processing events until the condition holds or it times out, because the
    // window may hide only after queued work has run.
    QTRY_VERIFY(!window->isVisible());
    delete window;
    QCOMPARE(companyCount(home), 1);
    QVERIFY(QFileInfo::exists(home.file(QStringLiteral("Library1.mdb"))));
}

// Opens a connection of its own named "count" on the registry file. The shared library connection
// stays pointed wherever the window left it, and the count reads the registry itself.
int TestFrmAddLib::companyCount(TestHome &home)
{
    Db::open(QStringLiteral("count"), home.file(QStringLiteral("libmain.mdb")));
    const int n = Db::scalar(QStringLiteral("select count(*) from company"), {}, QStringLiteral("count")).toInt();
    Db::close(QStringLiteral("count"));
    return n;
}

// An empty folder column means "use the home's path". The rows show the name check trims blanks
// and ignores case: "  CITY " and "city" both collide with CITY, and "   " counts as no name.
void TestFrmAddLib::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "   " << "" << "Enter Library Name";
    QTest::newRow("existing name with blanks") << "  CITY " << "" << "Library Already Exists";
    QTest::newRow("existing name other case") << "city" << "" << "Library Already Exists";
    QTest::newRow("missing folder") << "TOWN" << "/no/such/folder" << "Path is invalid";
}

void TestFrmAddLib::refusals()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    TestHome home;
    // A library named CITY is added first so the duplicate rows have something to match. Clearing
    // the messages drops those from setup, so exactly one refusal message is left to compare.
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    home.clearMessages();
    FrmAddLib window;
    window.findChild<QLineEdit *>(QStringLiteral("TxtLibname"))->setText(name);
    window.findChild<QLineEdit *>(QStringLiteral("TxtDBPath"))->setText(folder.isEmpty() ? home.path() : folder);
    // addLibrary returns false on a refusal. The registry must still hold only the setup row.
    QVERIFY(!window.addLibrary());
    QCOMPARE(home.messageTexts(), QStringList{message});
    QCOMPARE(companyCount(home), 1);
}

// Checking Default also checks Show, and clearing Show also clears Default, so a library can never
// be the default while it is hidden.
void TestFrmAddLib::checkBoxesAreCoupled()
{
    TestHome home;
    FrmAddLib window;
    auto *show = window.findChild<QCheckBox *>(QStringLiteral("ChkShow"));
    auto *def = window.findChild<QCheckBox *>(QStringLiteral("ChkDefault"));
    show->setChecked(false);
    def->setChecked(true);
    QVERIFY(show->isChecked());
    show->setChecked(false);
    QVERIFY(!def->isChecked());
    // New library files go where people keep their documents, not into the hidden data home.
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("TxtDBPath"))->text(),
             QDir::toNativeSeparators(ProposedLibraryFolder()));
    QVERIFY(ProposedLibraryFolder() != QDir(home.path()).absolutePath());
}

// The number counts libraries in the registry, not files in a folder. That is why the second
// library is Library2.mdb even though its folder is empty, and why a folder given with or without
// a trailing '/' yields the same file.
void TestFrmAddLib::serialNumbersNameTheFiles()
{
    TestHome home;
    QTemporaryDir emptyFolder;
    QCOMPARE(QFileInfo(AddLibraryThroughWindow(home, QStringLiteral("ONE"))).fileName(), QStringLiteral("Library1.mdb"));
    QCOMPARE(QFileInfo(AddLibraryThroughWindow(home, QStringLiteral("TWO"), emptyFolder.path() + QLatin1Char('/'))).fileName(),
             QStringLiteral("Library2.mdb"));
    const QString third = AddLibraryThroughWindow(home, QStringLiteral("THREE"), emptyFolder.path());
    QCOMPARE(QFileInfo(third).fileName(), QStringLiteral("Library3.mdb"));
    QVERIFY(QFile::exists(emptyFolder.filePath(QStringLiteral("Library3.mdb"))));
    // The new database is a copy of the registry with the library's own name.
    Db::open(QStringLiteral("third"), third);
    QCOMPARE(Db::scalar(QStringLiteral("select libname from libdtl"), {}, QStringLiteral("third")).toString(),
             QStringLiteral("THREE"));
    // The copied database keeps the template's rows: bookstatus holds 3 of them.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from bookstatus"), {}, QStringLiteral("third")).toInt(), 3);
    Db::close(QStringLiteral("third"));
    QCOMPARE(companyCount(home), 3);
}

// A stray file already holds the next name, Library2.mdb. Answering No must leave that file byte
// for byte and add no registry row, and exactly one question may be asked.
void TestFrmAddLib::decliningOverwriteLeavesRegistry()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("ONE")).isEmpty());
    QFile stray(home.file(QStringLiteral("Library2.mdb")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write("keep me");
    stray.close();
    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    QVERIFY(AddLibraryThroughWindow(home, QStringLiteral("TWO")).isEmpty());
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(
        QStringLiteral("Database with name Library2.mdb already exists in the directory. Overwrite the database?\n"
                       "The existing file is kept as ")));
    QCOMPARE(home.messages.first().title, QStringLiteral("File Already Exists"));
    // Enter answers No: overwriting is never the default.
    QVERIFY(IsDestructiveQuestion(home.messages.first()));
    QCOMPARE(companyCount(home), 1);
    QVERIFY(stray.open(QIODevice::ReadOnly));
    QCOMPARE(stray.readAll(), QByteArray("keep me"));
}

// No answer is scripted, so the home's default answer lets the overwrite go ahead. A size over 100
// bytes shows the template replaced the 3-byte "old" file. The old content must survive under a
// Library1-kept-* name.
void TestFrmAddLib::acceptingOverwriteReplacesFile()
{
    TestHome home;
    QFile stray(home.file(QStringLiteral("Library1.mdb")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write("old");
    stray.close();
    const QString file = AddLibraryThroughWindow(home, QStringLiteral("ONE"));
    QVERIFY(!file.isEmpty());
    QVERIFY(QFileInfo(file).size() > 100);
    QCOMPARE(companyCount(home), 1);
    // The file that was there is kept, not deleted.
    const QStringList kept = QDir(home.path()).entryList({QStringLiteral("Library1-kept-*.mdb")});
    QCOMPARE(kept.size(), 1);
    QFile old(home.file(kept.first()));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
}

void TestFrmAddLib::existingLibraryFileIsNeverLost_data()
{
    QTest::addColumn<bool>("useIt"); // the answer to "Use it for this library, as it is?"
    QTest::newRow("used as it is") << true;
    QTest::newRow("kept aside") << false;
}

// A library file is created and given a member. Then the registry is thrown away and rebuilt, so
// the same name again maps to Library1.mdb in the same folder. Yes to "as it is" adopts the file
// unchanged: one message, no kept copy. No sets the file aside as a kept copy and writes a fresh
// one in its place: two messages, and the fresh file has no members.
void TestFrmAddLib::existingLibraryFileIsNeverLost()
{
    QFETCH(bool, useIt);
    TestHome home;
    QTemporaryDir folder;
    const QString file = AddLibraryThroughWindow(home, QStringLiteral("ONE"), folder.path());
    QVERIFY(!file.isEmpty());
    QVERIFY(ExecOnFile(file, QStringLiteral("insert into libmember (memberid, name) values ('101', 'RAM')")));
    // The list of libraries is lost and made again: numbering starts over.
    Db::close(QLatin1String(Db::LibraryConnection));
    QVERIFY(QFile::remove(home.file(QStringLiteral("libmain.mdb"))));
    QVERIFY(Schema::createTemplate(home.file(QStringLiteral("libmain.mdb"))));
    globals().DbFolder = withTrailingSeparator(home.path());
    globals().DbFileName = QStringLiteral("libmain.mdb");
    QVERIFY(OpenLibraryDatabase());
    home.clearMessages();
    // Plain notices get Ok. Only the "as it is" question follows useIt, and any other yes/no
    // question is answered Yes.
    home.answer = [useIt](const MessageRecord &m) {
        if (m.buttons != MsgButtons::YesNo)
            return MsgAnswer::Ok;
        return m.text.contains(QLatin1String("as it is")) ? (useIt ? MsgAnswer::Yes : MsgAnswer::No) : MsgAnswer::Yes;
    };
    // Whichever answer is given, the window returns the same path it wrote the first time.
    QCOMPARE(AddLibraryThroughWindow(home, QStringLiteral("ONE"), folder.path()), file);
    QCOMPARE(home.messages.size(), useIt ? 1 : 2);
    QVERIFY(home.messages.first().text.endsWith(QStringLiteral("Use it for this library, as it is?")));
    QCOMPARE(companyCount(home), 1);
    const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("Library1-kept-*.mdb")});
    QCOMPARE(kept.size(), useIt ? 0 : 1);
    // The members are where the operator chose to have them, never gone.
    const QString withMembers = useIt ? file : QDir(folder.path()).filePath(kept.value(0));
    QVERIFY(Db::open(QStringLiteral("check"), withMembers));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember"), {}, QStringLiteral("check")).toInt(), 1);
    Db::close(QStringLiteral("check"));
    if (!useIt) {
        QVERIFY(Db::open(QStringLiteral("check"), file));
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember"), {}, QStringLiteral("check")).toInt(), 0);
        Db::close(QStringLiteral("check"));
    }
}

// The registry row stays while its file is gone. With No to the question about the listed library,
// nothing is added; the row count stays 2 and the first library's file stays untouched.
void TestFrmAddLib::listedLibraryWithoutFileIsMended()
{
    TestHome home;
    const QString file = AddLibraryThroughWindow(home, QStringLiteral("ONE"));
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("TWO")).isEmpty());
    const QString second = home.file(QStringLiteral("Library2.mdb"));
    // The file went (a kill before the copy, a deleted folder): the row stays.
    QVERIFY(QFile::remove(second));
    home.clearMessages();
    home.answer = [](const MessageRecord &m) { return m.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok; };
    QVERIFY(AddLibraryThroughWindow(home, QStringLiteral("TWO")).isEmpty());
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(QStringLiteral("Library TWO is listed, but its database file")));
    QCOMPARE(companyCount(home), 2);
    home.clearMessages();
    // An empty hook puts the home's default answers back, and with them the window rebuilds the
    // missing file without adding a second row.
    home.answer = {};
    const QString again = AddLibraryThroughWindow(home, QStringLiteral("TWO"));
    QVERIFY(!again.isEmpty());
    QVERIFY(QFileInfo::exists(again));
    QCOMPARE(companyCount(home), 2);
    // The new file's own list names it under its new number.
    QVERIFY(Db::open(QStringLiteral("check"), again));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from company where companyname = 'TWO'"), {},
                        QStringLiteral("check")).toInt(), 1);
    QCOMPARE(Db::scalar(QStringLiteral("select libname from libdtl"), {}, QStringLiteral("check")).toString(),
             QStringLiteral("TWO"));
    Db::close(QStringLiteral("check"));
    QVERIFY(QFileInfo::exists(file));
}

// A directory named Library2.mdb.part makes writing the copy fail. The window must show "Cannot
// create" with the native path, list nothing and leave no Library2.mdb behind. Once the directory
// is gone, the same name goes through silently.
void TestFrmAddLib::fileIsWrittenBeforeTheRow()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("ONE")).isEmpty());
    // The library's file cannot be written (a folder sits where its copy
    // goes): the library is not listed, so it can be added again later.
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Library2.mdb.part")));
    home.clearMessages();
    QVERIFY(AddLibraryThroughWindow(home, QStringLiteral("TWO")).isEmpty());
    QCOMPARE(home.messageTexts(), QStringList{"Cannot create " + QDir::toNativeSeparators(home.file("Library2.mdb"))});
    QCOMPARE(companyCount(home), 1);
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("Library2.mdb"))));
    QVERIFY(QDir(home.path()).rmdir(QStringLiteral("Library2.mdb.part")));
    home.clearMessages();
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("TWO")).isEmpty());
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(companyCount(home), 2);
}

// Adding a second library must not switch the program over: DbFileName, the "library" data source
// and the default connection all still point to the first file, whose libdtl names ONE.
void TestFrmAddLib::laterLibraryRestoresConnection()
{
    TestHome home;
    const QString first = AddLibraryThroughWindow(home, QStringLiteral("ONE"));
    // The first library became the one in use.
    QCOMPARE(globals().DbFileName, QStringLiteral("Library1.mdb"));
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("TWO")).isEmpty());
    QCOMPARE(globals().DbFileName, QStringLiteral("Library1.mdb"));
    QCOMPARE(Db::scalar(QStringLiteral("select libname from libdtl")).toString(), QStringLiteral("ONE"));
    QCOMPARE(QFileInfo(DataSourceRegistry::instance().path(QStringLiteral("library"))).absoluteFilePath(),
             QFileInfo(first).absoluteFilePath());
}

// The bound value replaces the quoted '?'. The update must land in the library file and never in
// the registry, so the registry finds no AJMER while the default connection reads it back.
void TestFrmAddLib::sharedConnectionStaysOnLibraryWhileOpen()
{
    TestHome home;
    const QString first = AddLibraryThroughWindow(home, QStringLiteral("ONE"));
    QVERIFY(!first.isEmpty());
    FrmAddLib window;
    // While the window is open, the other windows still read and write the library.
    QCOMPARE(globals().DbFileName, QStringLiteral("Library1.mdb"));
    QCOMPARE(QFileInfo(DataSourceRegistry::instance().path(QStringLiteral("library"))).absoluteFilePath(),
             QFileInfo(first).absoluteFilePath());
    QVERIFY(ExecuteStatement(QStringLiteral("update libdtl set city = '?'"), {"AJMER"}));
    Db::open(QStringLiteral("registry"), home.file(QStringLiteral("libmain.mdb")));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libdtl where city = 'AJMER'"), {},
                        QStringLiteral("registry")).toInt(), 0);
    Db::close(QStringLiteral("registry"));
    QCOMPARE(Db::scalar(QStringLiteral("select city from libdtl")).toString(), QStringLiteral("AJMER"));
}

// With no library yet, closing the window must quit the event loop with code 0. The zero-delay
// timer fires only after exec has started, so close runs inside the loop, as a real click would.
void TestFrmAddLib::closingFirstLibraryWindowEndsProgram()
{
    TestHome home;
    auto *window = new FrmAddLib;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QVERIFY(window->wasFirstLibrary());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The title bar's X closes the window as the user would.
    QTimer::singleShot(0, window, [window] { window->close(); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

// The first-run screen starts the program on the sample library and ends
// this one; once a library exists the choice is not offered.
void TestFrmAddLib::firstRunOffersTheSampleLibrary()
{
    TestHome home;
    QStringList started;
    // The launcher is replaced by a recorder that returns true, so no process starts. started
    // collects the program followed by its arguments.
    setProgramLauncher([&started](const QString &program, const QStringList &arguments) {
        started << program << arguments;
        return true;
    });
    auto *window = new FrmAddLib;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *sample = window->findChild<QPushButton *>(QStringLiteral("cmdSample"));
    QVERIFY(sample && sample->isVisible());
    QCOMPARE(sample->text(), QStringLiteral("Try with a &sample library"));
    // The access key s presses the sample button from inside the event loop, and exec must then
    // return 0. started.mid(1) skips the program path and compares only the arguments.
    QTimer::singleShot(0, window, [window] { PressAccessKey(window, 's'); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(started.mid(1), (QStringList{"--home", QDir(home.path()).absolutePath(), "--demo"}));
    // The default launcher is put back so the recorder, which captures the local started, cannot
    // run after this slot returns.
    setProgramLauncher({});
    // The QPointer is null if the window already deleted itself on close, so deleting it is then a
    // no-op and never a second delete.
    QPointer<FrmAddLib> first(window);
    delete first.data();
}

// Once a library exists, wasFirstLibrary is false. isVisibleTo reports the sample button hidden
// without the window ever being shown.
void TestFrmAddLib::sampleLibraryNotOfferedLater()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY"), QString(), false).isEmpty());
    FrmAddLib again;
    QVERIFY(!again.wasFirstLibrary());
    QVERIFY(!again.findChild<QPushButton *>(QStringLiteral("cmdSample"))->isVisibleTo(&again));
}

// QTEST_MAIN creates the application object that exec needs, and the .moc include supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestFrmAddLib)
#include "tst_frmaddlib.moc"
