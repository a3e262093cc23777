/*
 * Drives the library details form through its widgets in a per-test home set up by TestHome, then
 * reads the libdtl table and the globals back to check what was stored. Each test creates a
 * library, or leaves the table empty, and then constructs FrmLibDtl. The Command1 button switches
 * the form from viewing to editing, and its next click saves. Messages the form raises are
 * collected in the home object, so an empty list means a save went through. The picture chooser is
 * replaced by a hook, so the logo test runs without a dialog.
 */
#include "admin/frmlibdtl.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/mdimain.h"
#include "widgets/routines.h"
#include "support/libraries.h"
#include "support/testhome.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

class TestFrmLibDtl : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void editAndSave();
    void nameIsFixedButForCase_data();
    void nameIsFixedButForCase();
    void requiredFields_data();
    void requiredFields();
    void logo();
    void emptyTable();
};

namespace {
// Looks a child up by object name; the form's widgets carry the names used here, and a wrong name
// yields null.
QLineEdit *box(QWidget &w, const char *name)
{
    return w.findChild<QLineEdit *>(QString::fromLatin1(name));
}
QPushButton *button(QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QString::fromLatin1(name));
}
// Fills the three required fields other than the name, so a save can pass every check except the
// one a test sets up to fail.
void fill(QWidget &w)
{
    box(w, "TxtAdd1")->setText(QStringLiteral("12 MI ROAD"));
    box(w, "TxtCity")->setText(QStringLiteral("JAIPUR"));
    box(w, "TxtState")->setText(QStringLiteral("RAJASTHAN"));
}
} // namespace

// Closes the main window after each test, so no window is left over for the next one.
void TestFrmLibDtl::cleanup()
{
    DisposeMainWindow();
}

void TestFrmLibDtl::editAndSave()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    // The main window is built before the form, so the saved name has a title to appear in.
    MDIMain main;
    FrmLibDtl w;
    QCOMPARE(box(w, "TxtName")->text(), QStringLiteral("CITY"));
    // A fresh form opens in viewing mode: the fields are disabled and Command1 offers Edit.
    QVERIFY(!box(w, "TxtAdd1")->isEnabled());
    QCOMPARE(button(w, "Command1")->text(), QStringLiteral("&Edit"));
    button(w, "Command1")->click();
    QVERIFY(box(w, "TxtAdd1")->isEnabled());
    QCOMPARE(button(w, "Command1")->text(), QStringLiteral("&Save"));
    fill(w);
    // A name containing an apostrophe checks that quotes reach the table unchanged.
    box(w, "TxtContactPerson")->setText(QStringLiteral("O'NEIL"));
    button(w, "Command1")->click();
    QVERIFY(home.messages.isEmpty());
    QVERIFY(!box(w, "TxtAdd1")->isEnabled());
    const Recordset rs = OpenRecordset(QStringLiteral("select * from libdtl"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(QStringLiteral("city")), QStringLiteral("JAIPUR"));
    QCOMPARE(rs.text(QStringLiteral("contactperson")), QStringLiteral("O'NEIL"));
    // Add2 was never filled, and it reads back as a null string.
    QCOMPARE(rs.text(QStringLiteral("add2")), QString());
    QCOMPARE(main.windowTitle(), QStringLiteral("Quillmere (CITY)"));
}

void TestFrmLibDtl::nameIsFixedButForCase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // A name that differs from the stored one only in letter case is allowed, and it is written
    // both to the table and to the global library name.
    QTest::newRow("case only") << "City" << true;
    QTest::newRow("other name") << "TOWN" << false;
}

void TestFrmLibDtl::nameIsFixedButForCase()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    FrmLibDtl w;
    button(w, "Command1")->click();
    fill(w);
    box(w, "TxtName")->setText(typed);
    button(w, "Command1")->click();
    const QString stored = Db::scalar(QStringLiteral("select libname from libdtl")).toString();
    if (accepted) {
        QVERIFY(home.messages.isEmpty());
        QCOMPARE(stored, typed);
        QCOMPARE(globals().LibraryName, typed);
    } else {
        // A different name is refused with a message. The box goes back to the stored name, and
        // the form stays in editing so the operator can correct it.
        QCOMPARE(home.messageTexts(), QStringList{"You can't change name of library"});
        QCOMPARE(stored, QStringLiteral("CITY"));
        QCOMPARE(box(w, "TxtName")->text(), QStringLiteral("CITY"));
        QVERIFY(w.isEditing());
    }
}

void TestFrmLibDtl::requiredFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    // Each row blanks one required field with spaces, so blanks alone count as empty and produce
    // that field's message.
    QTest::newRow("name") << "TxtName" << "Enter Library Name";
    QTest::newRow("address") << "TxtAdd1" << "Enter Address";
    QTest::newRow("city") << "TxtCity" << "Enter City Name";
    QTest::newRow("state") << "TxtState" << "Enter State Name";
}

void TestFrmLibDtl::requiredFields()
{
    QFETCH(QString, field);
    QFETCH(QString, message);
    TestHome home;
    // Only a stored name of blanks lets the name check reach the blank test.
    const QString stored = field == QLatin1String("TxtName") ? QStringLiteral("   ") : QStringLiteral("CITY");
    QVERIFY(ExecuteStatement(QStringLiteral("insert into libdtl (libname) values ('?')"), {stored}));
    FrmLibDtl w;
    button(w, "Command1")->click();
    fill(w);
    box(w, qPrintable(field))->setText(QStringLiteral("   "));
    button(w, "Command1")->click();
    QCOMPARE(home.messageTexts(), QStringList{message});
    // A refused save leaves the form in editing.
    QVERIFY(w.isEditing());
}

void TestFrmLibDtl::logo()
{
    TestHome home;
    QVERIFY(!AddLibraryThroughWindow(home, QStringLiteral("CITY")).isEmpty());
    // A real image and a text file are written, so the form's picture check sees one valid choice
    // and one invalid choice.
    const QString picture = home.file(QStringLiteral("logo.png"));
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    const QString notPicture = home.file(QStringLiteral("notes.txt"));
    QFile f(notPicture);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("text");
    f.close();

    // The hook captures next by reference, so changing it decides what the next dialog call
    // returns.
    QString next = picture;
    // The hook holds this test's local: put the real chooser back when done,
    // whatever way the test ends.
    const auto restoreChooser = qScopeGuard([] { setFileDialogHandler({}); });
    setFileDialogHandler([&next](const FileDialogRequest &) { return next; });
    {
        FrmLibDtl w;
        w.onPictureClicked(); // viewing: nothing happens
        QCOMPARE(w.logoPath(), QString());
        button(w, "Command1")->click();
        fill(w);
        w.onPictureClicked();
        QCOMPARE(w.logoPath(), picture);
        // A file that does not load as a picture is refused with a message, and the earlier choice
        // is kept.
        next = notPicture;
        w.onPictureClicked();
        QCOMPARE(home.messageTexts(), QStringList{"Not a valid picture file , Try again"});
        QCOMPARE(w.logoPath(), picture);
        button(w, "Command1")->click();
        QCOMPARE(Db::scalar(QStringLiteral("select logopath from libdtl")).toString(), picture);
        // After saving, the stored path is the first picture and Picture1 holds an image.
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("Picture1"))->pixmap().isNull() == false);
    }
    {
        // Saving without choosing again keeps the stored logo.
        FrmLibDtl w;
        // A new form loads the saved logo, and CmdLogo is disabled while viewing.
        QVERIFY(!w.findChild<QLabel *>(QStringLiteral("Picture1"))->pixmap().isNull());
        QCOMPARE(w.logoPath(), picture);
        QVERIFY(!button(w, "CmdLogo")->isEnabled());
        button(w, "Command1")->click();
        // Only the phone changes. The second click saves, and logopath must still hold the first
        // picture.
        w.findChild<QLineEdit *>(QStringLiteral("TxtPhone"))->setText(QStringLiteral("2222"));
        button(w, "Command1")->click();
        QCOMPARE(Db::scalar(QStringLiteral("select logopath from libdtl")).toString(), picture);
        QCOMPARE(Db::scalar(QStringLiteral("select phone from libdtl")).toString(), QStringLiteral("2222"));
    }
    {
        // The logo button, shown while editing, opens the picture dialog.
        const QString other = home.file(QStringLiteral("other.png"));
        QVERIFY(image.save(other));
        next = other;
        FrmLibDtl w;
        button(w, "Command1")->click();
        QVERIFY(button(w, "CmdLogo")->isEnabled());
        button(w, "CmdLogo")->click();
        QCOMPARE(w.logoPath(), other);
        button(w, "Command1")->click();
        QCOMPARE(Db::scalar(QStringLiteral("select logopath from libdtl")).toString(), other);
    }
    FrmLibDtl w;
    // A last form, opened after the third save, still shows a picture, now loaded from the other
    // file.
    QVERIFY(!w.findChild<QLabel *>(QStringLiteral("Picture1"))->pixmap().isNull());
}

void TestFrmLibDtl::emptyTable()
{
    TestHome home;
    FrmLibDtl w;
    // With no libdtl row, opening the form raises exactly one message. Its text is not checked; it
    // is cleared so the save below can be judged by an empty list.
    QCOMPARE(home.messages.size(), 1);
    home.clearMessages();
    button(w, "Command1")->click();
    box(w, "TxtName")->setText(QStringLiteral("NEW LIBRARY"));
    fill(w);
    button(w, "Command1")->click();
    QVERIFY(home.messages.isEmpty());
    // The save inserts a row rather than updating one, leaving exactly one row.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from libdtl")).toInt(), 1);
    QCOMPARE(Db::scalar(QStringLiteral("select libname from libdtl")).toString(), QStringLiteral("NEW LIBRARY"));
}

QTEST_MAIN(TestFrmLibDtl)
#include "tst_frmlibdtl.moc"
