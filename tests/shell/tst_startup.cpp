#include "data/database.h"
#include "data/globals.h"
#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "shell/frmabout.h"
#include "shell/frmlogin.h"
#include "shell/frmsplash.h"
#include "shell/mdimain.h"
#include "support/libraries.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void splashGivesWayToLogin();
    void splashKeyOrClickEndsProgram_data();
    void splashKeyOrClickEndsProgram();
    void splashKeyOrClickQuitsTheLoop_data();
    void splashKeyOrClickQuitsTheLoop();
    void enterActsAsLogin_data();
    void enterActsAsLogin();
    void loginUpperCasesOnLeaving();
    void aboutWindow();
    void commandLine_data();
    void commandLine();
    void secretsLeftOutOfAddresses_data();
    void secretsLeftOutOfAddresses();
    void defaultHomeIsOneVisibleFolder();
};

void TestStartup::cleanup()
{
    DisposeMainWindow();
}

void TestStartup::splashGivesWayToLogin()
{
    auto *splash = new frmSplash;
    QSignalSpy finished(splash, &frmSplash::finished);
    QSignalSpy dismissed(splash, &frmSplash::dismissed);
    splash->show();
    QCOMPARE(splash->timer()->interval(), 1000);
    QVERIFY(finished.wait(60000));
    QCOMPARE(dismissed.count(), 0);
}

void TestStartup::splashKeyOrClickEndsProgram_data()
{
    QTest::addColumn<bool>("useKey");
    QTest::newRow("key") << true;
    QTest::newRow("click") << false;
}

void TestStartup::splashKeyOrClickEndsProgram()
{
    QFETCH(bool, useKey);
    QPointer<frmSplash> splash = new frmSplash;
    QSignalSpy finished(splash.data(), &frmSplash::finished);
    QSignalSpy dismissed(splash.data(), &frmSplash::dismissed);
    splash->show();
    if (useKey)
        QTest::keyClick(splash.data(), Qt::Key_Space);
    else
        QTest::mouseClick(splash.data(), Qt::LeftButton);
    QCOMPARE(dismissed.count(), 1);
    // Its timer goes with it, so the login can never follow.
    QTRY_VERIFY(!splash); // closed and gone
    QCOMPARE(finished.count(), 0);
}

void TestStartup::splashKeyOrClickQuitsTheLoop_data()
{
    splashKeyOrClickEndsProgram_data();
}

void TestStartup::splashKeyOrClickQuitsTheLoop()
{
    QFETCH(bool, useKey);
    QPointer<frmSplash> splash = new frmSplash;
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash.data()));
    QTimer::singleShot(0, splash.data(), [splash, useKey] {
        if (useKey)
            QTest::keyClick(splash.data(), Qt::Key_Escape);
        else
            QTest::mouseClick(splash.data(), Qt::LeftButton);
    });
    // With no window left the program ends instead of running on unseen;
    // a loop that never ended would be stopped by the test's own time limit.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!splash);
}

void TestStartup::enterActsAsLogin_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("password box") << "txtPassword";
    QTest::newRow("user box") << "txtUserName";
    QTest::newRow("library box") << "CmbLib";
}

void TestStartup::enterActsAsLogin()
{
    QFETCH(QString, field);
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    auto *login = new FrmLogin;
    login->findChild<QComboBox *>(QStringLiteral("CmbLib"))->setEditText(QStringLiteral("CITY"));
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login));
    QWidget *target = login->findChild<QWidget *>(field);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(MDIMain::instance());
    QCOMPARE(MDIMain::instance()->windowTitle(), QStringLiteral("Quillmere (CITY)"));
}

void TestStartup::loginUpperCasesOnLeaving()
{
    TestHome home;
    FrmLogin login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    auto *user = login.findChild<QLineEdit *>(QStringLiteral("txtUserName"));
    auto *password = login.findChild<QLineEdit *>(QStringLiteral("txtPassword"));
    user->setFocus();
    QTest::keyClicks(user, QStringLiteral("ram"));
    password->setFocus();
    QTRY_COMPARE(user->text(), QStringLiteral("RAM"));
}

void TestStartup::aboutWindow()
{
    frmAbout about;
    about.show();
    QVERIFY(about.findChild<QWidget *>(QStringLiteral("picIcon")));
    const QPoint start = about.findChild<QWidget *>(QStringLiteral("picIcon"))->pos();
    QTRY_VERIFY(about.findChild<QWidget *>(QStringLiteral("picIcon"))->pos() != start);
    // The data folder is shown, so people can find their files.
    QVERIFY(about.findChild<QLabel *>(QStringLiteral("lblDataFolder"))->text().contains(
        QDir::toNativeSeparators(globals().AppFolder)));
    // Only features whose windows exist are claimed.
    const QString text = about.findChild<QLabel *>(QStringLiteral("lblDescription"))->text();
    QCOMPARE(text.contains(QLatin1String("issue and return")), isChildWindowRegistered(QStringLiteral("FrmIssueBook")));
    QCOMPARE(text.contains(QLatin1String("members")), isChildWindowRegistered(QStringLiteral("FrmMember")));
    // Every line of the text is shown, none cut at the bottom.
    for (const char *name : {"lblDescription", "lblDataFolder"}) {
        const QLabel *label = about.findChild<QLabel *>(QLatin1String(name));
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), name);
        QVERIFY(about.rect().contains(label->geometry()));
    }
}

void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("home");
    const QString dir = QDir(QStringLiteral("/tmp/q-home")).absolutePath();
    QTest::newRow("none") << QStringList{"quillmere"} << int(CommandLine::Run) << QString();
    QTest::newRow("help") << QStringList{"quillmere", "--help"} << int(CommandLine::ShowHelp) << QString();
    QTest::newRow("short help") << QStringList{"quillmere", "-h"} << int(CommandLine::ShowHelp) << QString();
    QTest::newRow("version") << QStringList{"quillmere", "--version"} << int(CommandLine::ShowVersion) << QString();
    QTest::newRow("home") << QStringList{"quillmere", "--home", "/tmp/q-home"} << int(CommandLine::Run) << dir;
    QTest::newRow("home=") << QStringList{"quillmere", "--home=/tmp/q-home"} << int(CommandLine::Run) << dir;
    QTest::newRow("unknown option") << QStringList{"quillmere", "--hmoe", "/tmp/q-home"} << int(CommandLine::Error)
                                    << QString();
    QTest::newRow("home without folder") << QStringList{"quillmere", "--home"} << int(CommandLine::Error) << QString();
    QTest::newRow("stray argument") << QStringList{"quillmere", "library.mdb"} << int(CommandLine::Error) << QString();
    QTest::newRow("server setup") << QStringList{"quillmere", "--server-setup", "postgresql://owner@db/citylib",
                                                 "--desk-user", "desk1", "--desk-user", "desk2"}
                                  << int(CommandLine::ServerSetup) << QString();
    QTest::newRow("server setup of a file") << QStringList{"quillmere", "--server-setup", "/data/Library1.mdb"}
                                            << int(CommandLine::Error) << QString();
    QTest::newRow("desk user alone") << QStringList{"quillmere", "--desk-user", "desk1"} << int(CommandLine::Error)
                                     << QString();
}

void TestStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, home);
    const CommandLine line = ParseCommandLine(arguments);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.home, home);
    if (action == CommandLine::ShowHelp)
        QVERIFY(line.message.contains(QLatin1String("--home")));
    if (action == CommandLine::Error)
        QVERIFY(!line.message.isEmpty());
    if (action == CommandLine::ServerSetup)
        QCOMPARE(line.deskUsers, (QStringList{"desk1", "desk2"}));
}

void TestStartup::secretsLeftOutOfAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("password");
    QTest::newRow("user:password@") << "postgresql://desk:deskpw@db.local/citylib" << "postgresql://desk@db.local/citylib"
                                    << "deskpw";
    QTest::newRow("a password parameter") << "postgresql://desk@/citylib?host=%2Fvar%2Frun&password=deskpw"
                                          << "postgresql://desk@/citylib?host=%2Fvar%2Frun" << "deskpw";
    QTest::newRow("both, and an SSL key's") << "postgres://desk:a@h/l?password=b&sslpassword=c&sslmode=require"
                                            << "postgres://desk@h/l?sslmode=require" << "b";
    QTest::newRow("none") << "postgresql://desk@h:5433/l" << "postgresql://desk@h:5433/l" << "";
    QTest::newRow("a file") << "/home/lib/Library1.mdb" << "/home/lib/Library1.mdb" << "";
}

// An address is stored, shown and echoed without any secret libpq would
// read in it; the password is kept for the run alone.
void TestStartup::secretsLeftOutOfAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QFETCH(QString, password);
    QString found;
    QCOMPARE(Db::withoutPassword(address, &found), shown);
    QCOMPARE(found, password);
    // Given where no argument belongs, it is echoed without its secrets too.
    const CommandLine line = ParseCommandLine({QStringLiteral("quillmere"), address});
    QCOMPARE(line.action, CommandLine::Error);
    QVERIFY2(line.message.contains(shown), qPrintable(line.message));
    if (!password.isEmpty())
        QVERIFY2(!line.message.contains(password), qPrintable(line.message));
    // An address of several hosts, which libpq reads but a web address may
    // not be: still an address, still without its password.
    QString secret;
    const QString several = Db::withoutPassword(QStringLiteral("postgresql://desk:deskpw@h1,h2:5433/citylib"), &secret);
    QCOMPARE(secret, QStringLiteral("deskpw"));
    QVERIFY2(Db::isServerAddress(several) && !several.contains(QLatin1String("deskpw"))
                 && several.contains(QLatin1String("citylib")) && several.contains(QLatin1String("h2")),
             qPrintable(several));
}

void TestStartup::defaultHomeIsOneVisibleFolder()
{
    const QString home = DefaultHome();
    QCOMPARE(QFileInfo(home).fileName(), QStringLiteral("quillmere"));
    QVERIFY2(!home.contains(QLatin1String("Quillmere/Quillmere"), Qt::CaseInsensitive), qPrintable(home));
    qunsetenv("QUILLMERE_HOME");
    QCOMPARE(ResolveHome({"quillmere"}), home);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
