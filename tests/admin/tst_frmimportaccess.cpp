/*
 * Drives an old Access library through the import window and then works in it at the desk, all in
 * one test. init replaces the file opener so that only a path ending in Library1.mdb yields the
 * fixture library. The test then imports that file over a name already taken on disk and saves the
 * summary. It checks that a second import is refused, logs in as the imported user, issues and
 * returns a book, and prints the member report. cleanup clears both hooks and disposes of the main
 * window, so the next test starts with no opener, dialog answer or open window.
 */
#include "data/accesssource.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "reports/repfixture.h"
#include "shell/childwindows.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "support/accessfixture.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/testhome.h"
#include "widgets/message.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

class TestFrmImportAccess : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The old PC's file, as libmdb would give it.
        setAccessFileOpener([](const QString &path, QString *error) -> std::unique_ptr<AccessSource> {
            // Any other path fails the way a missing file would, with error text and a null
            // source.
            if (!path.endsWith(QLatin1String("Library1.mdb"))) {
                *error = QStringLiteral("%1 does not exist.").arg(path);
                return nullptr;
            }
            // The unique_ptr takes ownership of the fixture library, and the import reads from it.
            return std::unique_ptr<AccessSource>(accessfixture::library());
        });
    }
    void cleanup()
    {
        // An empty function clears the hook that init set, and the next line clears the dialog
        // answer the test set.
        setAccessFileOpener({});
        setFileDialogHandler({});
        DisposeMainWindow();
    }
    void importedLibraryIsWorkedWithAtOnce();
};

// From the menu to a library the desk works in: imported, its summary
// saved, refused a second time under its name, then logged into as its own
// user, a book issued and returned, and the member report printed.
void TestFrmImportAccess::importedLibraryIsWorkedWithAtOnce()
{
    TestHome home;
    QVERIFY(home.isValid());
    // A new library named CITY is logged into first, so the import starts from an ordinary
    // session.
    MDIMain *main = LoggedIntoNewLibrary(home, QStringLiteral("CITY"));
    QVERIFY(main);
    QVERIFY(TriggerMenu(main, QStringLiteral("mnuImportAccess")));
    QWidget *w = main->childWindow(QStringLiteral("FrmImportAccess"));
    QVERIFY(w);
    // A file of the name the import will take, made once and never listed:
    // it is kept aside, never written over.
    const QString stray = QDir(globals().AppFolder).filePath(QStringLiteral("Library2.mdb"));
    {
        QFile f(stray);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a library nobody listed");
    }
    QVERIFY(TypeInto(w, "txtFile", QStringLiteral("/old-pc/Library1.mdb")));
    PressTab();
    // Tab leaves the file field, and the name is read from the source file: the fixture's library
    // is GANDHI VACHNALAY.
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("txtLibName"))->text(), QStringLiteral("GANDHI VACHNALAY"));
    home.clearMessages();
    QVERIFY(ClickButton(w, "cmdImport"));
    // Both counts come from the fixture: 3 refused rows and 2 rule breaks.
    QCOMPARE(home.messageTexts(),
             QStringList{"GANDHI VACHNALAY was imported: 3 rows refused, 2 rows break its rules (see the summary). "
                         "It is listed at the login."});
    const QStringList kept = QDir(globals().AppFolder).entryList({QStringLiteral("Library2-kept-*.mdb")}, QDir::Files);
    // One kept copy whose bytes are unchanged shows that the existing Library2.mdb was moved
    // aside, not overwritten.
    QCOMPARE(kept.size(), 1);
    {
        QFile f(QDir(globals().AppFolder).filePath(kept.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a library nobody listed"));
    }
    // The imported library took the name.
    QVERIFY(IsLibraryDatabase(stray));
    const QString summary = w->findChild<QPlainTextEdit *>(QStringLiteral("txtSummary"))->toPlainText();
    // The summary must name the refused BookIssue row for accession 99 and count the 2 issued
    // copies lacking exactly one open loan.
    QVERIFY(summary.contains(QStringLiteral("BookIssue (accessionno=99")));
    QVERIFY(summary.contains(QStringLiteral("issued copy without exactly one open loan: 2")));
    const QString saved = home.file(QStringLiteral("summary.txt"));
    // The save dialog is answered with a path under the test home, and the file must read back, as
    // UTF-8, equal to the summary on screen.
    setFileDialogHandler([saved](const FileDialogRequest &) { return saved; });
    QVERIFY(ClickButton(w, "cmdSaveSummary"));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), summary);

    // The same library again is refused by its name.
    home.clearMessages();
    QVERIFY(ClickButton(w, "cmdImport"));
    QCOMPARE(home.messageTexts(),
             QStringList{"GANDHI VACHNALAY is already imported. To import it again, give it a new Name."});
    // With the main window gone, the login form can open the imported library.
    DisposeMainWindow();

    // Its own user, with the password the old program kept in the clear.
    {
        std::unique_ptr<FrmLogin> login(
            FillLogin(QStringLiteral("GANDHI VACHNALAY"), QStringLiteral("RAM"), QStringLiteral("SITA")));
        QVERIFY(PressLogin(login.get()));
    }
    main = MDIMain::instance();
    QVERIFY(main);
    QCOMPARE(globals().LibraryName, QStringLiteral("GANDHI VACHNALAY"));
    // The stored password must not equal the plain SITA, so the import did not carry it over in
    // the clear.
    QVERIFY(Db::scalar(QStringLiteral("select password from users")).toString() != QStringLiteral("SITA"));

    // Yes/no prompts get Yes and every other message gets Ok, so the desk's confirmations pass
    // without a person.
    home.answer = [](const MessageRecord &m) { return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok; };
    QVERIFY(TriggerMenu(main, QStringLiteral("mnutransaction")));
    QWidget *desk = main->childWindow(QStringLiteral("FrmIssueBook"));
    QVERIFY(desk);
    QVERIFY(TypeInto(desk, "TxtMemberId", QStringLiteral("101")));
    PressEnter();
    QVERIFY(TypeInto(desk, "TxtAccession", QStringLiteral("3")));
    PressEnter();
    QVERIFY(ClickButton(desk, "cmdIssueBook"));
    // QTRY_COMPARE retries until one open loan exists for accession 3, since the issue may finish
    // after the click; status O then marks it out.
    QTRY_COMPARE(Db::scalar(QStringLiteral("select count(*) from bookissue where Accessionno = 3 and returnDt is null"))
                     .toInt(),
                 1);
    QCOMPARE(Db::scalar(QStringLiteral("select statusid from book where accessionno = 3")).toString(),
             QStringLiteral("O"));
    // Scanned again at the desk, it goes back.
    QVERIFY(TypeInto(desk, "TxtAccession", QStringLiteral("3")));
    PressEnter();
    // The rescan must leave no open loan and set the status back to I.
    QTRY_COMPARE(Db::scalar(QStringLiteral("select count(*) from bookissue where Accessionno = 3 and returnDt is null"))
                     .toInt(),
                 0);
    QCOMPARE(Db::scalar(QStringLiteral("select statusid from book where accessionno = 3")).toString(),
             QStringLiteral("I"));

    ReportRecorder recorder(&home, false);
    QVERIFY(TriggerMenu(main, QStringLiteral("MnuMemDtl")));
    QWidget *report = main->childWindow(QStringLiteral("RepMember"));
    QVERIFY(report);
    QVERIFY(ClickButton(report, "CmdPrint"));
    // Exactly one print is awaited, and the members ASHA and RAVI must appear in it.
    QTRY_COMPARE(recorder.printed.size(), 1);
    QVERIFY(recorder.last().text.contains(QStringLiteral("ASHA")));
    QVERIFY(recorder.last().text.contains(QStringLiteral("RAVI")));
}

// QTEST_MAIN builds the application and runs each private slot, with init before and cleanup after
// every test.
QTEST_MAIN(TestFrmImportAccess)
#include "tst_frmimportaccess.moc"
