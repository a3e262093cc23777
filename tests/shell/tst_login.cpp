/*
 * Tests the login window and what follows it. This covers where a library file is placed, the
 * first start that adds a library, user and password checks, hidden, unknown and missing
 * libraries, damaged library and registry files, the prefilled library and user, the hint label,
 * and password hashing. Most tests add libraries into a temporary home with
 * AddLibraryThroughWindow and fill the form through loginWith. They then press Login and check the
 * main window instance, the globals and the messages the home records. cleanup disposes any main
 * window so each test starts without one.
 */
#include "admin/frmaddlib.h"
#include "data/database.h"
#include "shell/frmlogin.h"
#include "data/globals.h"
#include "shell/mdimain.h"
#include "data/passwords.h"
#include "widgets/routines.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/testhome.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <sqlite3.h>

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void libraryLocation_data();
    void libraryLocation();
    void firstStartAddsLibraryAndLogsIn();
    void userAndPasswordChecks_data();
    void userAndPasswordChecks();
    void libraryWithoutUsersAdmitsAnyone();
    void hiddenLibraryTypedByName();
    void invalidLibrary();
    void libraryNameWithQuote();
    void missingDatabaseFile();
    void unreadableLibraryAdmitsNobody_data();
    void unreadableLibraryAdmitsNobody();
    void unreadableRegistryOffersOnlyExit_data();
    void unreadableRegistryOffersOnlyExit();
    void defaultLibraryPrefilled();
    void firstStartHintAndSingleLibrary();
    void legacyClearPasswordIsHashedAtLogin();
    void passwordHashes();

private:
    FrmLogin *loginWith(const QString &library, const QString &user, const QString &password);
};

void TestLogin::cleanup()
{
    DisposeMainWindow();
}

FrmLogin *TestLogin::loginWith(const QString &library, const QString &user, const QString &password)
{
    return FillLogin(library, user, password);
}

void TestLogin::libraryLocation_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    // The folder always ends in a separator, added only when missing and in the path's own style.
    // The number picks the file name, so 3 gives "Library3.mdb".
    QTest::newRow("windows style without separator") << "D:\\LIB" << "D:\\LIB\\Library3.mdb";
    QTest::newRow("windows style with separator") << "D:\\LIB\\" << "D:\\LIB\\Library3.mdb";
    QTest::newRow("unix without separator") << "/srv/lib" << "/srv/lib/Library3.mdb";
    QTest::newRow("unix with separator") << "/srv/lib/" << "/srv/lib/Library3.mdb";
}

void TestLogin::libraryLocation()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    const LibraryLocation l = LibraryDatabaseLocation(path, 3);
    QCOMPARE(l.folder + l.fileName, file);
}

void TestLogin::firstStartAddsLibraryAndLogsIn()
{
    TestHome home;
    QVERIFY(home.isValid());

    // An empty registry: Login opens the main window straight away...
    FrmLogin *login = loginWith(QString(), QString(), QString());
    QVERIFY(PressLogin(login));
    delete login;
    MDIMain *main = MDIMain::instance();
    QVERIFY(main);
    // ...whose first activation asks for the first library.
    QTRY_VERIFY(main->QObject::findChild<FrmAddLib *>());
    FrmAddLib *add = main->QObject::findChild<FrmAddLib *>();
    // The add-library window is modal, so the main window cannot be used until a library exists.
    QVERIFY(add->isModal() || add->windowModality() == Qt::ApplicationModal);
    QVERIFY(TypeInto(add, "TxtLibname", QStringLiteral("CITY LIBRARY")));
    QVERIFY(TypeInto(add, "TxtDBPath", home.path()));
    QVERIFY(ClickButton(add, "CmdAdd"));
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join(QLatin1Char('|'))));

    // The first library added is written as Library1.mdb in the typed folder.
    const QString file = home.file(QStringLiteral("Library1.mdb"));
    QVERIFY(QFile::exists(file));
    QCOMPARE(main->windowTitle(), QStringLiteral("Quillmere (CITY LIBRARY)"));
    // The first library is the one in use at once.
    QCOMPARE(QFileInfo(DataSourceRegistry::instance().path(QStringLiteral("library"))).fileName(),
             QStringLiteral("Library1.mdb"));
    QCOMPARE(Db::scalar(QStringLiteral("select libname from libdtl")).toString(), QStringLiteral("CITY LIBRARY"));
    DisposeMainWindow();

    // The next start lists it and logs in to it.
    login = loginWith(QStringLiteral("city library"), QStringLiteral("anyone"), QString());
    QCOMPARE(login->findChild<QComboBox *>(QStringLiteral("CmbLib"))->count(), 1);
    QVERIFY(PressLogin(login));
    delete login;
    QVERIFY(MDIMain::instance());
    QCOMPARE(MDIMain::instance()->windowTitle(), QStringLiteral("Quillmere (CITY LIBRARY)"));
    QCOMPARE(globals().LibraryName, QStringLiteral("CITY LIBRARY"));
    // The Tools menu is visible for this login; a "user" permission hides it, as
    // legacyClearPasswordIsHashedAtLogin shows.
    QVERIFY(MDIMain::instance()->menuAction(QStringLiteral("MnuTool"))->isVisible());
}

void TestLogin::userAndPasswordChecks_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("caption");
    // Accepted although the user is typed in lower case and the password carries surrounding
    // blanks.
    QTest::newRow("right, typed small") << "ram" << "  secret " << true << "";
    QTest::newRow("wrong user") << "SHYAM" << "SECRET" << false << "User name is not correct";
    QTest::newRow("wrong password") << "RAM" << "SECRET1" << false << "Password is not correct";
    // A blank password gets the same caption as a wrong one.
    QTest::newRow("blank password") << "RAM" << "" << false << "Password is not correct";
}

void TestLogin::userAndPasswordChecks()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QString, caption);
    TestHome home;
    const QString file = AddLibraryThroughWindow(home, QStringLiteral("CITY"));
    QVERIFY(!file.isEmpty());
    QVERIFY(ExecOnFile(file, QStringLiteral("insert into users (user,password,permission) values (?,?,?)"),
                       {"RAM", HashPassword(QStringLiteral("SECRET")), "ADMIN"}));
    FrmLogin *login = loginWith(QStringLiteral("CITY"), user, password);
    QCOMPARE(PressLogin(login), accepted);
    // A refusal is reported in the frame caption, which stays empty on success. No message box
    // appears either way.
    QCOMPARE(login->frameCaption(), caption);
    QCOMPARE(bool(MDIMain::instance()), accepted);
    // After a refusal the shared connection stays on the chosen library.
    QCOMPARE(QFileInfo(DataSourceRegistry::instance().path(QStringLiteral("library"))).absoluteFilePath(),
             QFileInfo(file).absoluteFilePath());
    QVERIFY(home.messages.isEmpty());
    delete login;
}

void TestLogin::libraryWithoutUsersAdmitsAnyone()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    FrmLogin *login = loginWith(QStringLiteral("CITY"), QStringLiteral("nobody"), QStringLiteral("x"));
    QVERIFY(PressLogin(login));
    delete login;
}

void TestLogin::hiddenLibraryTypedByName()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("SHOWN")).isEmpty());
    // The last argument adds HIDDEN without listing it, so the combo shows only SHOWN. Typing the
    // hidden name still logs in, and it uses Library2.mdb as the second library added.
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("HIDDEN"), QString(), false).isEmpty());
    FrmLogin *login = loginWith(QStringLiteral("HIDDEN"), QStringLiteral("A"), QString());
    auto *combo = login->findChild<QComboBox *>(QStringLiteral("CmbLib"));
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("SHOWN"));
    QVERIFY(PressLogin(login));
    QCOMPARE(globals().LibraryName, QStringLiteral("HIDDEN"));
    QCOMPARE(globals().DbFileName, QStringLiteral("Library2.mdb"));
    delete login;
}

void TestLogin::invalidLibrary()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    // TOWN is not registered, so the login is refused with one "Invalid Library" message titled
    // "login error".
    FrmLogin *login = loginWith(QStringLiteral("TOWN"), QStringLiteral("A"), QString());
    QVERIFY(!PressLogin(login));
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(home.messages.first().text, QStringLiteral("Invalid Library"));
    QCOMPARE(home.messages.first().title, QStringLiteral("login error"));
    QVERIFY(!MDIMain::instance());
    delete login;
}

void TestLogin::libraryNameWithQuote()
{
    TestHome home;
    // A name containing an apostrophe is found at login and shown in the window title.
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("ST. MARY'S")).isEmpty());
    FrmLogin *login = loginWith(QStringLiteral("ST. MARY'S"), QStringLiteral("A"), QString());
    QVERIFY(PressLogin(login));
    QCOMPARE(MDIMain::instance()->windowTitle(), QStringLiteral("Quillmere (ST. MARY'S)"));
    delete login;
}

void TestLogin::missingDatabaseFile()
{
    TestHome home;
    const QString file = AddLibraryThroughWindow(home, QStringLiteral("CITY"));
    // The library stays registered but its file is deleted.
    QVERIFY(QFile::remove(file));
    FrmLogin *login = loginWith(QStringLiteral("CITY"), QStringLiteral("A"), QString());
    QVERIFY(!PressLogin(login));
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.contains(QStringLiteral("CITY")));
    QVERIFY(!MDIMain::instance());
    // The refusal names the library. DbFileName is left at "libmain.mdb", not at the missing
    // library's file, and the missing file is not created again.
    QCOMPARE(globals().DbFileName, QStringLiteral("libmain.mdb"));
    QVERIFY(!QFile::exists(file));
    delete login;
}

void TestLogin::unreadableLibraryAdmitsNobody_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("withUser");
    QTest::newRow("text file") << "text" << false;
    QTest::newRow("empty file") << "empty" << false;
    // Each row gives the damage to apply and whether a CLERK user must exist first, so the login
    // gets as far as reading that user's rights.
    QTest::newRow("no users table") << "drop table users" << false;
    // The user's rights cannot be read: the engine fails on them.
    QTest::newRow("users read fails") << "alter table users rename column permission to kept;"
                                         "alter table users add column permission text as (abs(-9223372036854775807 - 1))"
                                      << true;
}

void TestLogin::unreadableLibraryAdmitsNobody()
{
    QFETCH(QString, damage);
    QFETCH(bool, withUser);
    TestHome home;
    const QString file = AddLibraryThroughWindow(home, QStringLiteral("CITY"));
    QVERIFY(!file.isEmpty());
    if (withUser)
        QVERIFY(ExecOnFile(file, QStringLiteral("insert into users (\"user\", password, permission) values ('CLERK', '', 'user')")));
    if (damage == QLatin1String("text") || damage == QLatin1String("empty")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "text" overwrites the file with 100 lines of text, and "empty" leaves it at zero bytes.
        if (damage == QLatin1String("text"))
            f.write(QByteArray("this is not a database\n").repeated(100));
        f.close();
    } else {
        // Straight on the file, as another program would: the library's own
        // open would refuse the file half-way through the damage.
        sqlite3 *h = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &h), SQLITE_OK);
        char *err = nullptr;
        const int rc = sqlite3_exec(h, damage.toUtf8().constData(), nullptr, nullptr, &err);
        // The error text is copied before sqlite3_free releases it. The handle is closed before
        // QVERIFY2, because a failing check returns at once and would otherwise leave the handle
        // open.
        const QString why = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        sqlite3_close(h);
        QVERIFY2(rc == SQLITE_OK, qPrintable(why));
    }
    FrmLogin *login = loginWith(QStringLiteral("CITY"), QStringLiteral("CLERK"), QString());
    QVERIFY(!PressLogin(login));
    QVERIFY(!MDIMain::instance());
    // Each kind of damage gives one message saying CITY's database cannot be opened, and no main
    // window.
    QCOMPARE(home.messages.size(), 1);
    QVERIFY2(home.messages.first().text.startsWith(QStringLiteral("The database of library CITY cannot be opened.")),
             qPrintable(home.messages.first().text));
    delete login;
}

void TestLogin::unreadableRegistryOffersOnlyExit_data()
{
    QTest::addColumn<QByteArray>("content");
    // Plain text repeated 50 times, or zero bytes, stands in place of the registry file.
    QTest::newRow("text") << QByteArray("companyname,databasepath\nCITY,/x\n").repeated(50);
    QTest::newRow("empty") << QByteArray();
}

void TestLogin::unreadableRegistryOffersOnlyExit()
{
    QFETCH(QByteArray, content);
    TestHome home;
    // The library connection is closed before the registry file is overwritten.
    Db::close(QLatin1String(Db::LibraryConnection));
    QFile f(home.file(QStringLiteral("libmain.mdb")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    auto *login = new FrmLogin;
    // Turning off delete-on-close keeps the window alive through PressLogin, so it can be deleted
    // explicitly at the end.
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    // Building the window alone reports one message naming libmain.mdb. Only Cancel stays enabled;
    // OK and the library combo are disabled.
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.contains(QStringLiteral("libmain.mdb")));
    QVERIFY(!login->findChild<QPushButton *>(QStringLiteral("cmdOK"))->isEnabled());
    QVERIFY(login->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->isEnabled());
    QVERIFY(!login->findChild<QComboBox *>(QStringLiteral("CmbLib"))->isEnabled());
    QVERIFY(!PressLogin(login));
    QVERIFY(!MDIMain::instance());
    delete login;
}

void TestLogin::defaultLibraryPrefilled()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("ONE")).isEmpty());
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("TWO")).isEmpty());
    {
        FrmLogin login;
        // Two libraries and no default: library and user both start blank.
        QCOMPARE(login.findChild<QComboBox *>(QStringLiteral("CmbLib"))->currentText(), QString());
        QCOMPARE(login.findChild<QLineEdit *>(QStringLiteral("txtUserName"))->text(), QString());
    }
    const QString registry = home.file(QStringLiteral("libmain.mdb"));
    // Marking TWO as the default prefills it, but the user name stays blank until a last user is
    // stored for TWO.
    QVERIFY(ExecOnFile(registry, QStringLiteral("update company set defaultcompany = 1 where companyname = 'TWO'")));
    {
        FrmLogin login;
        QCOMPARE(login.findChild<QComboBox *>(QStringLiteral("CmbLib"))->currentText(), QStringLiteral("TWO"));
        QCOMPARE(login.findChild<QLineEdit *>(QStringLiteral("txtUserName"))->text(), QString());
    }
    QVERIFY(ExecOnFile(registry, QStringLiteral("update company set lastuser = 'SITA' where companyname = 'TWO'")));
    FrmLogin login;
    QCOMPARE(login.findChild<QLineEdit *>(QStringLiteral("txtUserName"))->text(), QStringLiteral("SITA"));
}

void TestLogin::firstStartHintAndSingleLibrary()
{
    TestHome home;
    {
        FrmLogin login;
        auto *hint = login.findChild<QLabel *>(QStringLiteral("lblHint"));
        QVERIFY(hint);
        QVERIFY(!hint->isHidden());
        // With no library at all, the hint is shown and says there is none yet.
        QVERIFY(hint->text().contains(QStringLiteral("No library yet")));
    }
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("ONE")).isEmpty());
    QVERIFY(ExecOnFile(home.file(QStringLiteral("libmain.mdb")), QStringLiteral("update company set defaultcompany = 0")));
    {
        FrmLogin login;
        // With a single library, it is selected even though it is not the default.
        QCOMPARE(login.findChild<QComboBox *>(QStringLiteral("CmbLib"))->currentText(), QStringLiteral("ONE"));
        auto *hint = login.findChild<QLabel *>(QStringLiteral("lblHint"));
        QVERIFY(!hint->isHidden());
        QCOMPARE(hint->text(), QStringLiteral("Any user name works until Software Users are created (Tools, Software Users)."));
    }
    // Once the library has a user, names are checked and nothing is said.
    const QString two = AddLibraryThroughWindow(home, QStringLiteral("TWO"));
    // TWO gets a user, so the hint depends on which library is typed: hidden for TWO, shown again
    // for ONE, which still has no users.
    QVERIFY(ExecOnFile(two, QStringLiteral("insert into users (\"user\",password,permission) values ('RAM','x','ADMIN')")));
    FrmLogin login;
    auto *hint = login.findChild<QLabel *>(QStringLiteral("lblHint"));
    auto *libraries = login.findChild<QComboBox *>(QStringLiteral("CmbLib"));
    QVERIFY(ShowActive(&login));
    TypeInto(libraries, QStringLiteral("TWO"));
    QVERIFY(hint->isHidden());
    TypeInto(libraries, QStringLiteral("ONE"));
    QVERIFY(!hint->isHidden());
}

void TestLogin::legacyClearPasswordIsHashedAtLogin()
{
    TestHome home;
    const QString file = AddLibraryThroughWindow(home, QStringLiteral("CITY"));
    // The password is stored in clear text, as older libraries stored it.
    QVERIFY(ExecOnFile(file, QStringLiteral("insert into users (user,password,permission) values (?,?,?)"),
                       {"RAM", "OLD PASS", "USER"}));
    // The lower-case user and a password with blanks and a different case still log in. That login
    // replaces the stored clear text with a hash.
    FrmLogin *login = loginWith(QStringLiteral("CITY"), QStringLiteral("ram"), QStringLiteral(" old pass "));
    QVERIFY(PressLogin(login));
    delete login;
    const QString stored = Db::scalar(QStringLiteral("select password from users")).toString();
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(!stored.contains(QStringLiteral("OLD PASS")));
    // A permission of "user" loses the Tools menu.
    QVERIFY(!MDIMain::instance()->menuAction(QStringLiteral("MnuTool"))->isVisible());
    DisposeMainWindow();

    // After hashing, "old pass" still logs in, but "OLD PASS!" with an extra character is refused.
    login = loginWith(QStringLiteral("CITY"), QStringLiteral("RAM"), QStringLiteral("old pass"));
    QVERIFY(PressLogin(login));
    delete login;
    login = loginWith(QStringLiteral("CITY"), QStringLiteral("RAM"), QStringLiteral("OLD PASS!"));
    QVERIFY(!PressLogin(login));
    delete login;
}

void TestLogin::passwordHashes()
{
    const QString a = HashPassword(QStringLiteral("Secret"));
    const QString b = HashPassword(QStringLiteral("Secret"));
    QVERIFY(IsPasswordHash(a));
    QVERIFY(a != b); // salted
    // A hash matches the typed password without regard to case or surrounding blanks. "secrets"
    // has an extra letter and fails.
    QVERIFY(VerifyPassword(a, QStringLiteral("SECRET")));
    QVERIFY(VerifyPassword(a, QStringLiteral(" secret ")));
    QVERIFY(!VerifyPassword(a, QStringLiteral("secrets")));
    // Clear text of older libraries: blanks in the stored one count.
    QVERIFY(VerifyPassword(QStringLiteral("AB "), QStringLiteral("ab ")) == false);
    QVERIFY(VerifyPassword(QStringLiteral("AB"), QStringLiteral(" ab ")));
    QVERIFY(VerifyPassword(QString(), QString()));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
