#include "admin/frmaddlib.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/statements.h"
#include "support/libraries.h"
#include "shell/apphome.h"
#include "support/testhome.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestFrmAddLib : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void checkBoxesAreCoupled();
    void serialNumbersNameTheFiles();
    void decliningOverwriteLeavesRegistry();
    void acceptingOverwriteReplacesFile();
    void laterLibraryRestoresConnection();
    void sharedConnectionStaysOnLibraryWhileOpen();
    void closingFirstLibraryWindowEndsProgram();

private:
    static int companyCount(TestHome &home);
};

int TestFrmAddLib::companyCount(TestHome &home)
{
    Db::open(QStringLiteral("count"), home.file(QStringLiteral("libmain.mdb")));
    const int n = Db::scalar(QStringLiteral("select count(*) from company"), {}, QStringLiteral("count")).toInt();
    Db::close(QStringLiteral("count"));
    return n;
}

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
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    home.clearMessages();
    FrmAddLib window;
    window.findChild<QLineEdit *>(QStringLiteral("TxtLibname"))->setText(name);
    window.findChild<QLineEdit *>(QStringLiteral("TxtDBPath"))->setText(folder.isEmpty() ? home.path() : folder);
    QVERIFY(!window.addLibrary());
    QCOMPARE(home.messageTexts(), QStringList{message});
    QCOMPARE(companyCount(home), 1);
}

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
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from bookstatus"), {}, QStringLiteral("third")).toInt(), 3);
    Db::close(QStringLiteral("third"));
    QCOMPARE(companyCount(home), 3);
}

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
    QCOMPARE(home.messages.first().text,
             QStringLiteral("Database with name Library2.mdb already exists in the directory. Overwrite the database?"));
    QCOMPARE(home.messages.first().title, QStringLiteral("File Already Exists"));
    QCOMPARE(companyCount(home), 1);
    QVERIFY(stray.open(QIODevice::ReadOnly));
    QCOMPARE(stray.readAll(), QByteArray("keep me"));
}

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
}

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
    QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_MAIN(TestFrmAddLib)
#include "tst_frmaddlib.moc"
