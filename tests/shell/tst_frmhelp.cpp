/*
 * Tests the help window. The guide's sections must name only registered child windows, and its
 * pictures must load from resources. F1 must open the guide at the section tied to the child
 * window in use, or at "first-start" when none is open. The contents list, Back, Forward and Find
 * must move through the text, and F1 in a Hindi field must show the field's own tip instead. Tests
 * needing the main window log into a new CITY library, and cleanup disposes that window after each
 * test.
 */
#include "shell/childwindows.h"
#include "shell/frmhelp.h"
#include "shell/frmlogin.h"
#include "shell/mdimain.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/testhome.h"
#include "widgets/hinditext.h"

#include <QFile>
#include <QToolTip>
#include <QListWidget>
#include <QTextBrowser>
#include <QtTest>

class TestFrmHelp : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { DisposeMainWindow(); }
    void guideNamesWhatExists();
    void f1OpensThePartOfTheWindow_data();
    void f1OpensThePartOfTheWindow();
    void contentsBackAndFind();
    void f1InAHindiFieldIsItsTip();
};

// Every window the guide speaks of is one of the program's, and every
// picture it shows is there.
void TestFrmHelp::guideNamesWhatExists()
{
    const QList<FrmHelp::Section> sections = FrmHelp::sections();
    // The guide must have at least ten sections. Every window a section names must be registered
    // as a child window, and a failure message names both the window and the section anchor.
    QVERIFY(sections.size() >= 10);
    for (const FrmHelp::Section &s : sections) {
        for (const QString &window : s.windows)
            QVERIFY2(isChildWindowRegistered(window), qPrintable(window + QStringLiteral(" in ") + s.anchor));
    }
    const QStringList pictures = FrmHelp::pictures();
    QVERIFY(!pictures.isEmpty());
    for (const QString &picture : pictures) {
        // Each picture is loaded from the ":/guide/" resource prefix. It must decode to a non-null
        // image wider than 400 pixels.
        QImage image(QStringLiteral(":/guide/") + picture);
        QVERIFY2(!image.isNull(), qPrintable(picture));
        QVERIFY(image.width() > 400);
    }
}

void TestFrmHelp::f1OpensThePartOfTheWindow_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("section");
    QTest::newRow("member details") << "MnuMem" << "members";
    QTest::newRow("book transactions") << "mnutransaction" << "desk";
    QTest::newRow("member report") << "MnuMemDtl" << "reports";
    // With no menu triggered, no child window is open and F1 must land on "first-start".
    QTest::newRow("no window") << "" << "first-start";
}

void TestFrmHelp::f1OpensThePartOfTheWindow()
{
    QFETCH(QString, menu);
    QFETCH(QString, section);
    TestHome home;
    QVERIFY(home.isValid());
    MDIMain *main = LoggedIntoNewLibrary(home, QStringLiteral("CITY"));
    QVERIFY(main);
    // A FrmToday window, if the login opened one, is closed so the section depends only on the
    // window the row's menu opens.
    if (QWidget *today = main->childWindow(QStringLiteral("FrmToday")))
        CloseChildWindow(today);
    if (!menu.isEmpty())
        QVERIFY(TriggerMenu(main, menu));
    QApplication::processEvents();
    // F1 goes to the focused widget, or to the main window when nothing has focus.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : main;
    QTest::keyClick(focus, Qt::Key_F1);
    QWidget *w = nullptr;
    // QTRY_VERIFY polls until the help window exists, because it may appear only after queued
    // events run.
    QTRY_VERIFY((w = main->childWindow(QStringLiteral("FrmHelp"))));
    auto *help = qobject_cast<FrmHelp *>(w);
    QVERIFY(help);
    QCOMPARE(help->currentSection(), section);
    auto *browser = help->findChild<QTextBrowser *>(QStringLiteral("txtGuide"));
    // The browser's URL fragment must equal the section, so the text is positioned at that anchor
    // and not only labelled with it.
    QCOMPARE(browser->source().fragment(), section);
}

void TestFrmHelp::contentsBackAndFind()
{
    TestHome home;
    QVERIFY(home.isValid());
    FrmHelp help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    auto *contents = help.findChild<QListWidget *>(QStringLiteral("lstContents"));
    // One contents entry per section. Exactly one entry reads "Backups", and clicking the centre
    // of its rectangle selects that section.
    QCOMPARE(contents->count(), FrmHelp::sections().size());
    const QList<QListWidgetItem *> backups = contents->findItems(QStringLiteral("Backups"), Qt::MatchExactly);
    QCOMPARE(backups.size(), 1);
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualItemRect(backups.first()).center());
    QCOMPARE(help.currentSection(), QStringLiteral("backups"));
    QVERIFY(ClickButton(&help, "cmdBack"));
    // Back returns to the empty section the window had before any choice, and Forward returns to
    // "backups".
    QCOMPARE(help.currentSection(), QString());
    QVERIFY(ClickButton(&help, "cmdForward"));
    QCOMPARE(help.currentSection(), QStringLiteral("backups"));
    // Find goes to the text and on to the next place it is.
    auto *browser = help.findChild<QTextBrowser *>(QStringLiteral("txtGuide"));
    QVERIFY(TypeInto(&help, "txtFind", QStringLiteral("almirah")));
    PressEnter();
    // Enter in the find field selects the first "almirah", whatever its case. cmdFind then moves
    // the cursor to a different position with the same word selected.
    QCOMPARE(browser->textCursor().selectedText().toLower(), QStringLiteral("almirah"));
    const int first = browser->textCursor().position();
    QVERIFY(ClickButton(&help, "cmdFind"));
    QVERIFY(browser->textCursor().position() != first);
    QCOMPARE(browser->textCursor().selectedText().toLower(), QStringLiteral("almirah"));
}

// In a Hindi field F1 shows the phonetic scheme, as it always has; the
// guide does not take the key from it.
void TestFrmHelp::f1InAHindiFieldIsItsTip()
{
    TestHome home;
    QVERIFY(home.isValid());
    MDIMain *main = LoggedIntoNewLibrary(home, QStringLiteral("CITY"));
    QVERIFY(main);
    QVERIFY(TriggerMenu(main, QStringLiteral("MnuTitle")));
    QWidget *titles = main->childWindow(QStringLiteral("FrmTitle"));
    QVERIFY(titles);
    auto *hindi = titles->findChild<HindiLineEdit *>();
    QVERIFY(hindi);
    QVERIFY(FocusField(hindi));
    QTest::keyClick(hindi, Qt::Key_F1);
    QApplication::processEvents();
    // No help window opened. Instead a tooltip becomes visible whose text is the field's
    // phonetic-scheme HTML.
    QVERIFY(!main->childWindow(QStringLiteral("FrmHelp")));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hindi->phoneticSchemeHtml());
}

QTEST_MAIN(TestFrmHelp)
#include "tst_frmhelp.moc"
