/*
 * Tests the File menu's back-up and restore items in the main window after a login through the
 * login window. Each test makes a temporary home and logs in with login(), which adds a library
 * named CITY unless the test has already put one in m_library. choose() then installs a
 * file-dialog handler that records each request in m_dialogs and returns the given path, and
 * triggers the menu action. Results are read from the messages the home records, from rows on the
 * open library connection, and from "before-restore" files beside the library. cleanup() resets
 * the handler, the record and the main window after every test.
 */
#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "shell/application.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "support/libraries.h"
#include "support/testhome.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QtTest>

// File > Back Up Library and Restore Library, used from the menu after a
// login through the login window, with the file dialog answered by the test.
class TestBackupMenu : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void fileMenuOffersBackupAndRestore();
    void backupWritesACopyOfTheLibraryInUse();
    void restoreRefusesWhatIsNotALibrary_data();
    void restoreRefusesWhatIsNotALibrary();
    void restoreKeepsTheCurrentFileAndSwitches();
    void restoreAnsweredNoChangesNothing();
    void restoreWarnsBeforeReplacing_data();
    void restoreWarnsBeforeReplacing();
    void restoreUpgradesAnOlderCopy();
    void halfDoneRestoreIsMendedAtLogin_data();
    void halfDoneRestoreIsMendedAtLogin();
    void onlyAnAdminBacksUpByDefault();
    void exitBacksUpOnlyWhatChanged();

private:
    // Logs in as user "A" with an empty password unless told otherwise, and returns the main
    // window instance. It returns null if the library cannot be added, if the login window never
    // becomes active, or if pressing Return produces no main window.
    MDIMain *login(TestHome &home, const QString &user = QStringLiteral("A"), const QString &password = {});
    // Chooses the item as the operator does; the file dialog answers `file`.
    void choose(MDIMain *main, const char *item, const QString &file);
    // Counts rows of libmember on the default connection, which is the library in use. Tests use
    // it to see whether a backup, refusal or restore changed the live data.
    static int members() { return Db::scalar(QStringLiteral("select count(*) from libmember")).toInt(); }
    // Full path of the library in use. A separator is forced onto the end of the folder before the
    // file name is appended, so folder "/h" with "Library1.mdb" gives "/h/Library1.mdb".
    static QString current() { return withTrailingSeparator(globals().DbFolder) + globals().DbFileName; }
    static QStringList keptFiles()
    {
        // Returns bare file names, not paths, of the files in the library's folder whose names
        // contain "before-restore". This is where a restore keeps the library it replaced.
        return QFileInfo(current()).absoluteDir().entryList({QStringLiteral("*before-restore*")});
    }

    // Path of the library the next login() uses. It persists across tests, but login() replaces it
    // whenever it does not lie under the current home's path.
    QString m_library;
    // Every file-dialog request since the last cleanup, in order. Tests count the entries to learn
    // whether a menu item reached its dialog at all.
    QList<FileDialogRequest> m_dialogs;
};

void TestBackupMenu::cleanup()
{
    // Resetting the handler and the record keeps one test's dialog answers and counts out of the
    // next test.
    setFileDialogHandler({});
    m_dialogs.clear();
    DisposeMainWindow();
}

MDIMain *TestBackupMenu::login(TestHome &home, const QString &user, const QString &password)
{
    // A test may have added the library itself, with its users.
    if (m_library.isEmpty() || !m_library.startsWith(home.path()))
        m_library = AddLibraryThroughWindow(home, QStringLiteral("CITY"));
    if (m_library.isEmpty())
        return nullptr;
    auto *window = new FrmLogin;
    window->show();
    // Keys are typed into whichever widget has focus, so the window must be active before any
    // typing starts.
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    auto *lib = window->findChild<QComboBox *>(QStringLiteral("CmbLib"));
    lib->setFocus();
    // Selecting the whole editor text first makes the typed name replace any prefilled library
    // rather than append to it.
    lib->lineEdit()->selectAll();
    QTest::keyClicks(lib->lineEdit(), QStringLiteral("CITY"));
    // Tab leaves the combo for the next field. The focused widget is used because the combo's
    // editor, not the combo, holds focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto *name = window->findChild<QLineEdit *>(QStringLiteral("txtUserName"));
    name->selectAll();
    QTest::keyClicks(name, user);
    // Tab moves from the user name to the password field. The password is therefore typed into
    // whatever now has focus, without looking that field up by name.
    QTest::keyClick(name, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), password);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The login window is deleted only when no main window appeared, so a failed attempt leaves no
    // window behind.
    if (!MDIMain::instance())
        delete window;
    return MDIMain::instance();
}

void TestBackupMenu::choose(MDIMain *main, const char *item, const QString &file)
{
    // The path is captured by value, so each dialog opened by the action gets the same answer. An
    // empty string answers with no file, and fileMenuOffersBackupAndRestore shows that no message
    // follows such an answer.
    setFileDialogHandler([this, file](const FileDialogRequest &r) {
        m_dialogs << r;
        return file;
    });
    QAction *a = main->menuAction(QLatin1String(item));
    // QVERIFY returns only from choose, not from the calling test. A missing item is recorded as a
    // failure, but the caller's next lines still run.
    QVERIFY(a);
    a->trigger();
}

void TestBackupMenu::fileMenuOffersBackupAndRestore()
{
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    QMenu *file = main->findChild<QMenu *>(QStringLiteral("mnuFileMenu"));
    QVERIFY(file);
    QStringList names;
    for (QAction *a : file->actions())
        names << a->objectName();
    const int backup = names.indexOf(QStringLiteral("MnuBackup"));
    const int restore = names.indexOf(QStringLiteral("MnuRestore"));
    const int import = names.indexOf(QStringLiteral("mnuImportAccess"));
    const int separator = names.indexOf(QStringLiteral("MnuSep1"));
    // Requires the four items to be consecutive in this order: backup, restore, import, separator.
    // For example, backup at index 3 needs restore at 4, import at 5 and the separator at 6.
    QVERIFY(backup >= 0 && restore == backup + 1 && import == restore + 1 && separator == import + 1);
    QCOMPARE(names.last(), QStringLiteral("mnuext"));
    QCOMPARE(main->menuAction(QStringLiteral("MnuBackup"))->text(), QStringLiteral("Back Up Library\u2026"));
    QCOMPARE(main->menuAction(QStringLiteral("MnuRestore"))->text(), QStringLiteral("Restore Library\u2026"));
    // Offered, and working: each item asks for its file.
    for (const char *item : {"MnuBackup", "MnuRestore"}) {
        QAction *a = main->menuAction(QLatin1String(item));
        // Each item must be both enabled and reachable for the logged-in user. It is then
        // triggered with an empty answer, so each should open its dialog and do nothing more.
        QVERIFY2(a->isEnabled() && main->isReachable(a), item);
        choose(main, item, QString());
    }
    QCOMPARE(m_dialogs.size(), 2);
    // Backup asks with a Save dialog and restore with an Open dialog, in the order the items were
    // triggered.
    QCOMPARE(m_dialogs.at(0).kind, FileDialogKind::Save);
    QCOMPARE(m_dialogs.at(1).kind, FileDialogKind::Open);
    QVERIFY(home.messages.isEmpty());
}

void TestBackupMenu::backupWritesACopyOfTheLibraryInUse()
{
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    // The row added before the backup lets the test show, further down, that the copy holds the
    // live data.
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('M1', 'RAM')")).ok);
    home.clearMessages();
    const QString copy = home.file(QStringLiteral("saved/city.mdb"));
    choose(main, "MnuBackup", copy);
    // The proposed name carries the library and the day.
    QCOMPARE(m_dialogs.size(), 1);
    // Only the file name of the proposed path is checked; its folder is not. The name must start
    // with the library name and a blank and end with today's date as yyyy-MM-dd followed by
    // ".mdb".
    const QString proposed = QFileInfo(m_dialogs.first().proposed).fileName();
    QVERIFY2(proposed.startsWith(QStringLiteral("CITY ")), qPrintable(proposed));
    QVERIFY(proposed.endsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".mdb"));
    QCOMPARE(home.messageTexts(), QStringList{"Library backed up to " + QDir::toNativeSeparators(copy)});
    QVERIFY(IsLibraryDatabase(copy));
    // The copy is opened under its own connection name so the library connection stays on the live
    // file. That extra connection is closed right after the check.
    QVERIFY(Db::open(QStringLiteral("copy"), copy));
    QCOMPARE(Db::scalar(QStringLiteral("select name from libmember"), {}, QStringLiteral("copy")).toString(),
             QStringLiteral("RAM"));
    Db::close(QStringLiteral("copy"));
    // Never over the library itself.
    home.clearMessages();
    // Answering the save dialog with the path of the library in use is refused with a message. The
    // live library keeps its single member.
    choose(main, "MnuBackup", current());
    QCOMPARE(home.messageTexts(), QStringList{"Choose another file: this is the library in use."});
    QCOMPARE(members(), 1);
}

void TestBackupMenu::restoreRefusesWhatIsNotALibrary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Each row gives the kind of candidate file the test builds and a fragment that the single
    // refusal message must contain.
    QTest::newRow("text file") << "text" << "is not a library database";
    QTest::newRow("other database") << "other" << "is not a library database";
    QTest::newRow("six tables and no more") << "six" << "is not a library database";
    QTest::newRow("library in use") << "self" << "This is the library in use";
    QTest::newRow("missing") << "missing" << "does not exist";
    QTest::newRow("newer version") << "newer" << "newer version of Quillmere";
}

void TestBackupMenu::restoreRefusesWhatIsNotALibrary()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('M1', 'RAM')")).ok);
    // Remembered so the test can show afterwards that the library in use did not change.
    const QString before = current();
    QString file = home.file(QStringLiteral("candidate.mdb"));
    if (kind == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("member list\n");
    } else if (kind == QLatin1String("other") || kind == QLatin1String("six")) {
        QVERIFY(Db::create(QStringLiteral("x"), file));
        const QStringList tables = kind == QLatin1String("six")
            ? QStringList{"company (serialno)", "libdtl (libname)", "users (\"user\")", "userdtl (\"user\")",
                          "libmember (memberid)", "book (accessionno)"}
            : QStringList{"libmember (memberid text)"};
        for (const QString &t : tables)
            QVERIFY(Db::exec(QStringLiteral("create table ") + t, {}, QStringLiteral("x")).ok);
        Db::close(QStringLiteral("x"));
    } else if (kind == QLatin1String("self")) {
        // With "self", the candidate is the library in use. With "missing", no file is written, so
        // candidate.mdb does not exist.
        file = before;
    } else if (kind == QLatin1String("newer")) {
        QVERIFY(BackupDatabase(QLatin1String(Db::LibraryConnection), file));
        // A true backup whose user_version is then raised to one above the schema version this
        // build knows.
        QVERIFY(ExecOnFile(file, QStringLiteral("pragma user_version = %1").arg(Schema::currentVersion() + 1)));
    }
    home.clearMessages();
    choose(main, "MnuRestore", file);
    // Refused before any question, with the reason.
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(home.messages.first().buttons, MsgButtons::Ok);
    QVERIFY2(home.messages.first().text.contains(reason), qPrintable(home.messages.first().text));
    QCOMPARE(current(), before);
    QVERIFY(Db::isOpen());
    QCOMPARE(members(), 1);
    QVERIFY(keptFiles().isEmpty());
}

void TestBackupMenu::restoreKeepsTheCurrentFileAndSwitches()
{
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    // OLD goes in before the backup and NEW after it, so a restored library holds only OLD while
    // the replaced one holds both.
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('OLD', 'BEFORE')")).ok);
    // A library of a few megabytes, so a copy cut short would show.
    {
        DbTransaction tx;
        QVERIFY(tx.begun());
        // Writes 2000 author rows, each "AUTHOR i " plus 1500 copies of one letter. Row 1 uses 'A'
        // + 1 % 26 = 'B'; row 2000 uses 2000 % 26 = 24, which is 'Y'. That is roughly 3 MB in
        // total.
        for (int i = 1; i <= 2000; ++i)
            QVERIFY(Db::exec(QStringLiteral("insert into author (authorid, name) values (?, ?)"),
                             {i, QStringLiteral("AUTHOR %1 ").arg(i) + QString(1500, QLatin1Char('A' + i % 26))})
                        .ok);
        QVERIFY(tx.commit());
    }
    // The total name length, read before the backup, must come back unchanged after the restore. A
    // truncated copy would not give the same sum.
    const QVariant authorText = Db::scalar(QStringLiteral("select sum(length(name)) from author"));
    const QString copy = home.file(QStringLiteral("copy.mdb"));
    choose(main, "MnuBackup", copy);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('NEW', 'AFTER')")).ok);
    // A child window is opened so the test can show the restore closes every MDI subwindow.
    main->menuAction(QStringLiteral("MnuLibDtl"))->trigger();
    QVERIFY(main->childWindow(QStringLiteral("FrmLibDtl")));
    const QString file = current();
    home.clearMessages();
    choose(main, "MnuRestore", copy);
    // The home's default answer accepts the Yes/No question, so two messages appear: the question,
    // then the report of the restore.
    QCOMPARE(home.messages.size(), 2);
    QCOMPARE(home.messages.first().title, QStringLiteral("Restore Confirmation"));
    QCOMPARE(home.messages.first().buttons, MsgButtons::YesNo);
    // Enter on the question keeps the library: No is its default.
    QVERIFY(IsDestructiveQuestion(home.messages.first()));
    QVERIFY(home.messages.last().text.startsWith(QStringLiteral("Library restored from")));
    // Same file name, so the registry still points at it; the connection is on the restored rows.
    QCOMPARE(current(), file);
    // The registry's "library" path is compared with the absolute path of the same file name,
    // which proves the restore kept the name.
    QCOMPARE(DataSourceRegistry::instance().path(QStringLiteral("library")), QFileInfo(file).absoluteFilePath());
    QCOMPARE(members(), 1);
    QCOMPARE(Db::scalar(QStringLiteral("select memberid from libmember")).toString(), QStringLiteral("OLD"));
    // Count, total length and the last row's exact text together show the whole multi-megabyte
    // copy arrived.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from author")).toInt(), 2000);
    QCOMPARE(Db::scalar(QStringLiteral("select sum(length(name)) from author")), authorText);
    QCOMPARE(Db::scalar(QStringLiteral("select name from author where authorid = 2000")).toString(),
             QStringLiteral("AUTHOR 2000 ") + QString(1500, QLatin1Char('A' + 2000 % 26)));
    QVERIFY(main->mdiArea()->subWindowList().isEmpty());
    // The replaced library is kept whole beside it.
    const QStringList kept = keptFiles();
    // Exactly one kept file. It must be a valid library that still has both OLD and NEW, which is
    // the state just before the restore.
    QCOMPARE(kept.size(), 1);
    const QString keptFile = QFileInfo(file).absoluteDir().filePath(kept.first());
    QVERIFY(IsLibraryDatabase(keptFile));
    QVERIFY(Db::open(QStringLiteral("kept"), keptFile));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember"), {}, QStringLiteral("kept")).toInt(), 2);
    Db::close(QStringLiteral("kept"));
    // The prepared copy named by RestoringPath is gone once the restore has finished.
    QVERIFY(!QFileInfo::exists(RestoringPath(file)));
    // Work goes on in the restored library.
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('X', 'Y')")).ok);

    // A second restore straight after keeps this state too, beside the first.
    home.clearMessages();
    choose(main, "MnuRestore", copy);
    QVERIFY(home.messages.last().text.startsWith(QStringLiteral("Library restored from")));
    // The second restore adds a second kept file. The first kept file is still there and still has
    // its two members.
    QCOMPARE(keptFiles().size(), 2);
    QVERIFY(keptFiles().contains(kept.first()));
    QVERIFY(Db::open(QStringLiteral("kept"), keptFile));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember"), {}, QStringLiteral("kept")).toInt(), 2);
    Db::close(QStringLiteral("kept"));
}

void TestBackupMenu::restoreAnsweredNoChangesNothing()
{
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    const QString copy = home.file(QStringLiteral("copy.mdb"));
    choose(main, "MnuBackup", copy);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('NEW', 'AFTER')")).ok);
    home.clearMessages();
    // Answers No to any Yes/No question and Ok to anything else.
    home.answer = [](const MessageRecord &m) { return m.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok; };
    choose(main, "MnuRestore", copy);
    // Only the question was shown. The live library keeps NEW, its one member, because the copy
    // was made before NEW existed.
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(members(), 1);
    QVERIFY(keptFiles().isEmpty());
    QVERIFY(!QFileInfo::exists(RestoringPath(current())));
}

void TestBackupMenu::restoreWarnsBeforeReplacing_data()
{
    // Each row gives an SQL change applied to the copy after the backup, and the text the Yes/No
    // question must start with.
    QTest::addColumn<QString>("change");   // made to the copy
    QTest::addColumn<QString>("warning");  // empty: none
    QTest::newRow("same library with users") << "" << "";
    QTest::newRow("another library") << "update libdtl set libname = 'TOWN'" << "The copy is of another library: \"TOWN\"";
    QTest::newRow("no users") << "delete from users" << "The copy has no software users";
}

void TestBackupMenu::restoreWarnsBeforeReplacing()
{
    QFETCH(QString, change);
    QFETCH(QString, warning);
    TestHome home;
    // The library is added here so a BOSS admin can be inserted before logging in. Because
    // m_library is set, login() reuses this library.
    QVERIFY(!(m_library = AddLibraryThroughWindow(home, QStringLiteral("CITY"))).isEmpty());
    QVERIFY(ExecOnFile(m_library, QStringLiteral("insert into users (\"user\", password, permission) values (?,?,?)"),
                       {QStringLiteral("BOSS"), HashPassword(QStringLiteral("KEY")), QStringLiteral("ADMIN")}));
    // Lowercase "boss" and "key" log in, since user names and passwords are matched without regard
    // to case.
    MDIMain *main = login(home, QStringLiteral("boss"), QStringLiteral("key"));
    QVERIFY(main);
    const QString copy = home.file(QStringLiteral("copy.mdb"));
    choose(main, "MnuBackup", copy);
    if (!change.isEmpty())
        QVERIFY(ExecOnFile(copy, change));
    home.clearMessages();
    home.answer = [](const MessageRecord &m) { return m.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok; };
    choose(main, "MnuRestore", copy);
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(home.messages.first().title, QStringLiteral("Restore Confirmation"));
    // With no warning, the question starts by asking to replace the library. Otherwise the warning
    // comes first in the same message.
    if (warning.isEmpty())
        QVERIFY(home.messages.first().text.startsWith(QStringLiteral("Replace the library in use")));
    else
        QVERIFY2(home.messages.first().text.startsWith(warning), qPrintable(home.messages.first().text));
    // Answered No: the library in use stays as it was.
    QCOMPARE(Db::scalar(QStringLiteral("select libname from libdtl")).toString(), QStringLiteral("CITY"));
    // After the No answer, the live library still has its one user, BOSS.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from users")).toInt(), 1);
}

void TestBackupMenu::restoreUpgradesAnOlderCopy()
{
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    const QString copy = home.file(QStringLiteral("old.mdb"));
    choose(main, "MnuBackup", copy);
    // A copy from before the bill number and before files carried a version.
    QVERIFY(Db::open(QStringLiteral("old"), copy));
    // Dropping billno and setting user_version to 0 turn the fresh backup into a copy with an
    // older layout.
    QVERIFY(Db::exec(QStringLiteral("alter table book drop column billno"), {}, QStringLiteral("old")).ok);
    QVERIFY(Db::exec(QStringLiteral("pragma user_version = 0"), {}, QStringLiteral("old")).ok);
    Db::close(QStringLiteral("old"));
    home.clearMessages();
    choose(main, "MnuRestore", copy);
    QVERIFY2(home.messageTexts().last().startsWith(QStringLiteral("Library restored from")),
             qPrintable(home.messageTexts().join('|')));
    // The restored library reports the current schema version, and inserting into the billno
    // column works again.
    QCOMPARE(Db::schemaVersion(QLatin1String(Db::LibraryConnection)), Schema::currentVersion());
    QVERIFY(Db::exec(QStringLiteral("insert into book (accessionno, billno) values (1, 'B7')")).ok);
    QCOMPARE(Db::scalar(QStringLiteral("select billno from book")).toString(), QStringLiteral("B7"));
}

void TestBackupMenu::halfDoneRestoreIsMendedAtLogin_data()
{
    // Whether the library file is still at its own path when the interrupted restore is found.
    QTest::addColumn<bool>("libraryThere"); // the kill came before the copy took its place
    QTest::newRow("copy prepared, not yet in place") << true;
    QTest::newRow("library renamed away, copy not yet in place") << false;
}

void TestBackupMenu::halfDoneRestoreIsMendedAtLogin()
{
    QFETCH(bool, libraryThere);
    TestHome home;
    QVERIFY(!(m_library = AddLibraryThroughWindow(home, QStringLiteral("CITY"))).isEmpty());
    // The LIVE row marks the library itself. COPY, set in the prepared file below, marks the copy,
    // so the final query shows which file the login settled on.
    QVERIFY(ExecOnFile(m_library, QStringLiteral("insert into libmember (memberid, name) values ('LIVE', 'A')")));
    // A restore makes the library one file before it moves anything; the
    // desk killed then had its connection closed.
    Db::close(QLatin1String(Db::LibraryConnection));
    QString why;
    QVERIFY2(MakeStandalone(m_library, &why), qPrintable(why));
    // What a kill leaves behind: the prepared copy beside the library.
    const QString prepared = RestoringPath(m_library);
    // The prepared copy is made only after the connection is closed and the library made
    // standalone, so it is a whole file.
    QVERIFY(QFile::copy(m_library, prepared));
    QVERIFY(ExecOnFile(prepared, QStringLiteral("update libmember set memberid = 'COPY'")));
    if (!libraryThere)
        QVERIFY(QFile::rename(m_library, m_library + QStringLiteral("-before-restore-x.mdb")));
    MDIMain *main = login(home);
    QVERIFY(main);
    // Either way, login ends on the original path and the prepared file is gone. LIVE shows the
    // copy was dropped when the library was present; COPY shows the copy was moved into place when
    // it was not.
    QCOMPARE(QFileInfo(current()).absoluteFilePath(), QFileInfo(m_library).absoluteFilePath());
    QVERIFY(!QFileInfo::exists(prepared));
    QCOMPARE(Db::scalar(QStringLiteral("select memberid from libmember")).toString(),
             libraryThere ? QStringLiteral("LIVE") : QStringLiteral("COPY"));
}

void TestBackupMenu::onlyAnAdminBacksUpByDefault()
{
    TestHome home;
    QVERIFY(!(m_library = AddLibraryThroughWindow(home, QStringLiteral("CITY"))).isEmpty());
    for (const char *user : {"BOSS", "CLERK"}) {
        // BOSS gets ADMIN and CLERK gets USER, both with password KEY.
        QVERIFY(ExecOnFile(m_library, QStringLiteral("insert into users (\"user\", password, permission) values (?,?,?)"),
                           {QLatin1String(user), HashPassword(QStringLiteral("KEY")),
                            QLatin1String(user) == QLatin1String("BOSS") ? "ADMIN" : "USER"}));
    }
    // The clerk's rights rows name other items only.
    QVERIFY(ExecOnFile(m_library, QStringLiteral("insert into userdtl (\"user\", menu, show) values ('CLERK', 'MnuTitle', 0)")));
    MDIMain *main = login(home, QStringLiteral("clerk"), QStringLiteral("key"));
    QVERIFY(main);
    for (const char *item : {"MnuBackup", "MnuRestore"}) {
        // Neither item is reachable for the clerk. Both are still triggered directly to check that
        // the actions themselves do nothing.
        QVERIFY2(!main->isReachable(main->menuAction(QLatin1String(item))), item);
        choose(main, item, home.file(QStringLiteral("x.mdb")));
    }
    // Nor can the clerk bring another library in.
    QVERIFY(!main->isReachable(main->menuAction(QStringLiteral("mnuImportAccess"))));
    // No dialog was asked for and no file was written, so triggering the unreachable actions had
    // no effect.
    QVERIFY(m_dialogs.isEmpty());
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("x.mdb"))));
    // The clerk's main window is disposed first, because login() returns whatever main window
    // instance exists.
    DisposeMainWindow();

    main = login(home, QStringLiteral("boss"), QStringLiteral("key"));
    QVERIFY(main);
    QVERIFY(main->isReachable(main->menuAction(QStringLiteral("mnuImportAccess"))));
    // The admin's backup gets its dialog and writes a valid library to the same path the clerk
    // could not use.
    choose(main, "MnuBackup", home.file(QStringLiteral("x.mdb")));
    QVERIFY(IsLibraryDatabase(home.file(QStringLiteral("x.mdb"))));
}

void TestBackupMenu::exitBacksUpOnlyWhatChanged()
{
    TestHome home;
    QVERIFY(login(home));
    const QString folder = BackupFolder(globals().AppFolder);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('M1', 'RAM')")).ok);
    {
        QFile f(current());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The library's modification time is moved back one minute before the first exit backup.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    BackUpAtExit();
    // The first exit backup adds one backup of the changed library. A second call with nothing
    // changed adds none, so the count stays 1 and that backup is a valid library.
    QCOMPARE(BackupsOf(current(), folder).size(), 1);
    BackUpAtExit();
    QCOMPARE(BackupsOf(current(), folder).size(), 1);
    QVERIFY(IsLibraryDatabase(BackupsOf(current(), folder).first()));
}

QTEST_MAIN(TestBackupMenu)
#include "tst_backupmenu.moc"
