#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/application.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "support/libraries.h"
#include "support/testhome.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QtTest>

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
    void exitBacksUpOnlyWhatChanged();

private:
    MDIMain *login(TestHome &home);
    static int members() { return Db::scalar(QStringLiteral("select count(*) from libmember")).toInt(); }
    static QString current() { return withTrailingSeparator(globals().DbFolder) + globals().DbFileName; }
};

void TestBackupMenu::cleanup()
{
    DisposeMainWindow();
}

MDIMain *TestBackupMenu::login(TestHome &home)
{
    if (AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty())
        return nullptr;
    FrmLogin window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.findChild<QComboBox *>(QStringLiteral("CmbLib"))->setEditText(QStringLiteral("CITY"));
    window.findChild<QLineEdit *>(QStringLiteral("txtUserName"))->setText(QStringLiteral("A"));
    return window.login() ? MDIMain::instance() : nullptr;
}

void TestBackupMenu::fileMenuOffersBackupAndRestore()
{
    TestHome home;
    MDIMain main;
    QMenu *file = main.findChild<QMenu *>(QStringLiteral("mnuFileMenu"));
    QVERIFY(file);
    QStringList names;
    for (QAction *a : file->actions())
        names << a->objectName();
    const int backup = names.indexOf(QStringLiteral("MnuBackup"));
    const int restore = names.indexOf(QStringLiteral("MnuRestore"));
    const int separator = names.indexOf(QStringLiteral("MnuSep1"));
    QVERIFY(backup >= 0 && restore == backup + 1 && separator == restore + 1);
    QCOMPARE(names.last(), QStringLiteral("mnuext"));
    QCOMPARE(main.menuAction(QStringLiteral("MnuBackup"))->text(), QStringLiteral("Back Up Library\u2026"));
    QCOMPARE(main.menuAction(QStringLiteral("MnuRestore"))->text(), QStringLiteral("Restore Library\u2026"));
}

void TestBackupMenu::backupWritesACopyOfTheLibraryInUse()
{
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('M1', 'RAM')")).ok);
    // The proposed name carries the library and the day.
    QVERIFY(main->defaultBackupName().startsWith(QStringLiteral("CITY ")));
    QVERIFY(main->defaultBackupName().endsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".mdb"));
    home.clearMessages();
    const QString copy = home.file(QStringLiteral("saved/") + main->defaultBackupName());
    QVERIFY(main->backupLibraryTo(copy));
    QVERIFY(home.messageTexts().last().startsWith(QStringLiteral("Library backed up to")));
    QVERIFY(IsLibraryDatabase(copy));
    QVERIFY(Db::open(QStringLiteral("copy"), copy));
    QCOMPARE(Db::scalar(QStringLiteral("select name from libmember"), {}, QStringLiteral("copy")).toString(),
             QStringLiteral("RAM"));
    Db::close(QStringLiteral("copy"));
    // Never over the library itself.
    home.clearMessages();
    QVERIFY(!main->backupLibraryTo(current()));
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(members(), 1);
}

void TestBackupMenu::restoreRefusesWhatIsNotALibrary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("other database") << "other";
    QTest::newRow("library in use") << "self";
    QTest::newRow("missing") << "missing";
}

void TestBackupMenu::restoreRefusesWhatIsNotALibrary()
{
    QFETCH(QString, kind);
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('M1', 'RAM')")).ok);
    const QString before = current();
    QString file = home.file(QStringLiteral("candidate.mdb"));
    if (kind == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("member list\n");
    } else if (kind == QLatin1String("other")) {
        QVERIFY(Db::create(QStringLiteral("x"), file));
        QVERIFY(Db::exec(QStringLiteral("create table libmember (memberid text)"), {}, QStringLiteral("x")).ok);
        Db::close(QStringLiteral("x"));
    } else if (kind == QLatin1String("self")) {
        file = before;
    }
    home.clearMessages();
    QVERIFY(!main->restoreLibraryFrom(file));
    // Refused before any question, with the reason.
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(home.messages.first().buttons, MsgButtons::Ok);
    QCOMPARE(current(), before);
    QVERIFY(Db::isOpen());
    QCOMPARE(members(), 1);
    const QStringList kept = QFileInfo(before).absoluteDir().entryList({QStringLiteral("*before-restore*")});
    QVERIFY(kept.isEmpty());
}

void TestBackupMenu::restoreKeepsTheCurrentFileAndSwitches()
{
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('OLD', 'BEFORE')")).ok);
    const QString copy = home.file(QStringLiteral("copy.mdb"));
    QVERIFY(main->backupLibraryTo(copy));
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('NEW', 'AFTER')")).ok);
    QVERIFY(main->showChild(QStringLiteral("FrmLibDtl")));
    const QString file = current();
    home.clearMessages();
    QVERIFY(main->restoreLibraryFrom(copy));
    QCOMPARE(home.messages.size(), 2);
    QCOMPARE(home.messages.first().title, QStringLiteral("Restore Confirmation"));
    QCOMPARE(home.messages.first().buttons, MsgButtons::YesNo);
    QVERIFY(home.messages.last().text.startsWith(QStringLiteral("Library restored from")));
    // Same file name, so the registry still points at it; the connection is on the restored rows.
    QCOMPARE(current(), file);
    QCOMPARE(DataSourceRegistry::instance().path(QStringLiteral("library")), QFileInfo(file).absoluteFilePath());
    QCOMPARE(members(), 1);
    QCOMPARE(Db::scalar(QStringLiteral("select memberid from libmember")).toString(), QStringLiteral("OLD"));
    QVERIFY(main->mdiArea()->subWindowList().isEmpty());
    // The replaced library is kept whole beside it.
    const QStringList kept =
        QFileInfo(file).absoluteDir().entryList({QFileInfo(file).completeBaseName() + QStringLiteral("-before-restore-*.mdb")});
    QCOMPARE(kept.size(), 1);
    const QString keptFile = QFileInfo(file).absoluteDir().filePath(kept.first());
    QVERIFY(IsLibraryDatabase(keptFile));
    QVERIFY(Db::open(QStringLiteral("kept"), keptFile));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libmember"), {}, QStringLiteral("kept")).toInt(), 2);
    Db::close(QStringLiteral("kept"));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".restoring")));
    // Work goes on in the restored library.
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('X', 'Y')")).ok);
}

void TestBackupMenu::restoreAnsweredNoChangesNothing()
{
    TestHome home;
    MDIMain *main = login(home);
    QVERIFY(main);
    const QString copy = home.file(QStringLiteral("copy.mdb"));
    QVERIFY(main->backupLibraryTo(copy));
    QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name) values ('NEW', 'AFTER')")).ok);
    home.clearMessages();
    home.answer = [](const MessageRecord &m) { return m.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok; };
    QVERIFY(!main->restoreLibraryFrom(copy));
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(members(), 1);
    QVERIFY(QFileInfo(current()).absoluteDir().entryList({QStringLiteral("*before-restore*")}).isEmpty());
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
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    BackUpAtExit();
    QCOMPARE(BackupsOf(current(), folder).size(), 1);
    BackUpAtExit();
    QCOMPARE(BackupsOf(current(), folder).size(), 1);
    QVERIFY(IsLibraryDatabase(BackupsOf(current(), folder).first()));
}

QTEST_MAIN(TestBackupMenu)
#include "tst_backupmenu.moc"
