/*
 * Checks the book detail window, FrmBookDtl, which shows one copy by accession number, against the
 * catalogue that addCatalogue writes into each test's own TestHome database. showBook fills the
 * labels, counts issues over every copy of the copy's title and sets the title label's font by
 * language. When a copy cannot be read in full, the window closes without a message, and
 * activation reads the copy again. The issue button hands the number to a registered FrmIssueBook
 * window, and IssueWindowStandIn records what it is handed. Tests inside MDIMain or a QMdiArea
 * wait for a close with QTRY and a destroyed spy.
 */
#include "books/frmbookdtl.h"
#include "books/queryfixture.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "support/operator.h"
#include "support/testhome.h"
#include "widgets/hinditext.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Returns the text of the child label with this object name; every check on a shown value reads
// labels this way, so these object names are what the tests depend on.
QString label(QWidget *w, const char *name)
{
    return w->findChild<QLabel *>(QLatin1String(name))->text();
}

// Returns the issue button, or null when the window has no child named CmdIssue.
QPushButton *issueButton(QWidget *w)
{
    return w->findChild<QPushButton *>(QStringLiteral("CmdIssue"));
}

// Writes the same already-returned issue row for one accession number the given number of times,
// with a fixed member. It stops at the first refused insert and returns false; with zero or fewer
// times it writes nothing and returns true.
bool addIssues(qint64 accession, int times)
{
    for (int i = 0; i < times; ++i) {
        if (!Db::exec("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt,returnDt) values"
                      " (?,'201','2026-01-01','2026-01-08','2026-01-05')",
                      {accession})
                 .ok)
            return false;
    }
    return true;
}

// Stands in for the book transactions window: an accession box that
// remembers the numbers looked up with Enter.
class IssueWindowStandIn : public QWidget
{
public:
    // Static, so a test reads it without a handle on the window the factory made; shared by every
    // instance and kept from test to test, so a test that needs it empty clears it first.
    static inline QStringList lookedUp;
    // Builds a single line edit named TxtAccession and appends its text to lookedUp on each Enter,
    // so a recorded number shows that the detail window both filled the box and pressed Enter in
    // it.
    IssueWindowStandIn()
    {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("TxtAccession"));
        (new QVBoxLayout(this))->addWidget(box);
        // The box is the connection's context object, so the connection ends with the box.
        QObject::connect(box, &QLineEdit::returnPressed, box, [box] { lookedUp << box->text(); });
    }
};

} // namespace

// Each private slot is a test function run in declaration order; a slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class TestFrmBookDtl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsCopy_data();
    void showsCopy();
    void issueCountSharedByTitle();
    void titleInFormOfItsLanguage();
    void missingCopyClosesAtOnce_data();
    void missingCopyClosesAtOnce();
    void readAgainOnActivation();
    void issueButtonHandsCopyToIssueWindow();
    void issueButtonReadsTheCopyAgain_data();
    void issueButtonReadsTheCopyAgain();
    void scannedCopyIsShown();
};

void TestFrmBookDtl::initTestCase()
{
    // Unicode display for Hindi, so the Hindi title is compared against hindiDisplayText and
    // hindiFont rather than a legacy-font rendering.
    setHindiLegacyFontMode(false);
}

void TestFrmBookDtl::showsCopy_data()
{
    QTest::addColumn<qint64>("accession");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("inLibrary");
    // Accession numbers 101 to 103 are catalogue copies with these three statuses; only the
    // in-library row expects the issue button enabled.
    QTest::newRow("in the library") << qint64(101) << "Inside Library" << true;
    QTest::newRow("issued") << qint64(102) << "Book is Issued" << false;
    QTest::newRow("lost") << qint64(103) << "Book is Lost" << false;
}

void TestFrmBookDtl::showsCopy()
{
    QFETCH(qint64, accession);
    QFETCH(QString, status);
    QFETCH(bool, inLibrary);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmBookDtl w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Book Detail"));
    w.show();
    // Called through the meta-object, so this also checks that showBook is invokable with a
    // qlonglong; invokeMethod returns false otherwise.
    QVERIFY(QMetaObject::invokeMethod(&w, "showBook", Q_ARG(qlonglong, accession)));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(label(&w, "LblAccNo"), QString::number(accession));
    QCOMPARE(label(&w, "LblStatus"), status);
    // Issuing needs the book transactions window.
    QCOMPARE(issueButton(&w)->isEnabled(), inLibrary && isChildWindowRegistered("FrmIssueBook"));
    // The full record is checked for the in-library copy only; its issued count is 0 because no
    // issue row belongs to its title in the catalogue.
    if (accession == 101) {
        QCOMPARE(label(&w, "LblTitle"), QStringLiteral("GITANJALI"));
        QCOMPARE(label(&w, "LblAuth"), QStringLiteral("TAGORE"));
        QCOMPARE(label(&w, "LblPubl"), QStringLiteral("RUPA"));
        QCOMPARE(label(&w, "LblSub"), QStringLiteral("HISTORY"));
        QCOMPARE(label(&w, "LblPrice"), QStringLiteral("250"));
        QCOMPARE(label(&w, "LblAlmirah"), QStringLiteral("A"));
        QCOMPARE(label(&w, "LblTag"), QStringLiteral("12"));
        QCOMPARE(label(&w, "LblIssued"), QStringLiteral("0"));
    }
    // A copy that is found leaves the window open, unlike the missing-copy cases further on.
    QVERIFY(w.isVisible());
}

void TestFrmBookDtl::issueCountSharedByTitle()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    // Title 3 (THE MOON): 104 and 105, plus a third copy never issued.
    QVERIFY(addBook({106, 3, 1, 1, "SCIENCE", "B", 5, "I"}));
    // Title 3 gets 3 + 2 = 5 issues across 104 and 105, and the title of 101 gets 4.
    QVERIFY(addIssues(104, 3));
    QVERIFY(addIssues(105, 2));
    QVERIFY(addIssues(101, 4)); // another title
    FrmBookDtl w;
    w.show();
    // Every copy of title 3 shows 5, including 106, which has no issue row of its own, so the
    // count is taken per title, not per copy.
    for (qint64 copy : {104, 105, 106}) {
        w.showBook(copy);
        QCOMPARE(label(&w, "LblIssued"), QStringLiteral("5"));
    }
    // The same window is reused for another title and must show 4, not 5 plus 4, so each showBook
    // counts afresh.
    w.showBook(101);
    QCOMPARE(label(&w, "LblIssued"), QStringLiteral("4"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmBookDtl::titleInFormOfItsLanguage()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmBookDtl w;
    w.show();
    // Copy 103 carries the Hindi title kHindiTitle: the label shows its display form, keeps the
    // legacy text in the legacyText property and takes the Hindi font.
    w.showBook(103);
    auto *title = w.findChild<QLabel *>("LblTitle");
    QCOMPARE(title->text(), hindiDisplayText(kHindiTitle));
    QCOMPARE(title->property("legacyText").toString(), kHindiTitle);
    QCOMPARE(title->font().family(), hindiFont().family());
    // Shown next, an English title must bring back the 8-point English font the test names, so the
    // font is set on every showBook and not only when a title is Hindi.
    w.showBook(105);
    QCOMPARE(title->text(), QStringLiteral("THE MOON"));
    QCOMPARE(title->font().family().toLower(), QStringLiteral("verdana"));
    QCOMPARE(title->font().pointSize(), 8);
}

void TestFrmBookDtl::missingCopyClosesAtOnce_data()
{
    QTest::addColumn<QString>("change");
    // Either change leaves copy 101 without a full record: its own row is gone, or the author row
    // with id 3 that its record joins is gone.
    QTest::newRow("deleted copy") << "delete from book where accessionno = 101";
    QTest::newRow("author row missing") << "delete from author where authorid = 3";
}

void TestFrmBookDtl::missingCopyClosesAtOnce()
{
    QFETCH(QString, change);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    QVERIFY(Db::exec(change).ok);
    MDIMain main;
    main.show();
    // showChild opens the window as an MDI sub-window; the spy watches that sub-window, its
    // parent, because closing the detail window must remove it too.
    QWidget *w = main.showChild("FrmBookDtl");
    QVERIFY(w);
    QSignalSpy destroyed(w->parentWidget(), &QObject::destroyed);
    QVERIFY(QMetaObject::invokeMethod(w, "showBook", Q_ARG(qlonglong, 101)));
    // The main window stops listing the child as soon as showBook returns, while the sub-window's
    // destruction is waited for with QTRY_COMPARE.
    QVERIFY(!main.childWindow("FrmBookDtl"));
    QTRY_COMPARE(destroyed.count(), 1);
    // The window closes without any message box.
    QVERIFY(home.messages.isEmpty());
}

void TestFrmBookDtl::readAgainOnActivation()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    QMdiArea area;
    auto *detail = new FrmBookDtl;
    // There are two sub-windows so activation can move away from the detail window and back; each
    // return is an activation.
    QMdiSubWindow *sub = area.addSubWindow(detail);
    QMdiSubWindow *other = area.addSubWindow(new QWidget);
    detail->showBook(101);
    // The area is made the active top-level window first; the sub-window activations that follow
    // are what trigger the re-read.
    area.show();
    QApplication::setActiveWindow(&area);
    QVERIFY(QTest::qWaitForWindowActive(&area));
    area.setActiveSubWindow(sub);
    // QTRY is used because the re-read is driven by the activation and not by the call itself.
    QTRY_COMPARE(label(detail, "LblStatus"), QStringLiteral("Inside Library"));

    area.setActiveSubWindow(other);
    // These changes are made while another sub-window is active: status O shows as Book is Issued,
    // and the almirah and tag move to B and 5.
    QVERIFY(Db::exec("update book set statusid = 'O', almirahno = 'B', tagno = 5 where accessionno = 101").ok);
    // 102 is another copy of the title of 101, so its one issue row makes 101 show an issued count
    // of 1.
    QVERIFY(addIssues(102, 1));
    area.setActiveSubWindow(sub);
    QTRY_COMPARE(label(detail, "LblStatus"), QStringLiteral("Book is Issued"));
    QCOMPARE(label(detail, "LblAlmirah"), QStringLiteral("B"));
    QCOMPARE(label(detail, "LblTag"), QStringLiteral("5"));
    QCOMPARE(label(detail, "LblIssued"), QStringLiteral("1"));
    // The re-read also decides the issue button again: an issued copy disables it.
    QVERIFY(!issueButton(detail)->isEnabled());

    // Deleted meanwhile: the window closes without a word.
    area.setActiveSubWindow(other);
    QVERIFY(Db::exec("delete from book where accessionno = 101").ok);
    QSignalSpy destroyed(sub, &QObject::destroyed);
    // Set before the reactivation, so that when the detail window closes, its sub-window is
    // deleted and the spy counts that.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area.setActiveSubWindow(sub);
    QTRY_COMPARE(destroyed.count(), 1);
    QVERIFY(home.messages.isEmpty());
}

void TestFrmBookDtl::issueButtonHandsCopyToIssueWindow()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    MDIMain main;
    main.show();
    auto *detail = qobject_cast<FrmBookDtl *>(main.showChild("FrmBookDtl"));
    QVERIFY(detail);
    // Whether FrmIssueBook is registered depends on the program; this branch runs only when it is
    // not.
    if (!isChildWindowRegistered("FrmIssueBook")) {
        // Until the program has a book transactions window, nothing to hand to.
        detail->showBook(101);
        QVERIFY(!issueButton(detail)->isEnabled());
    }
    // From here on, the factory makes an IssueWindowStandIn whenever the shell opens FrmIssueBook,
    // and showBook must enable the button again.
    registerChildWindow("FrmIssueBook", [] { return new IssueWindowStandIn; });
    detail->showBook(101);
    QVERIFY(issueButton(detail)->isEnabled());
    ClickButton(issueButton(detail));
    // The window that was opened has had 101 put in its accession box and Enter pressed there,
    // exactly once.
    QCOMPARE(IssueWindowStandIn::lookedUp, QStringList{"101"});
    QVERIFY(main.childWindow("FrmIssueBook"));
    // The detail window stays open beside it.
    QVERIFY(main.childWindow("FrmBookDtl"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmBookDtl::issueButtonReadsTheCopyAgain_data()
{
    QTest::addColumn<QString>("otherDesk");
    QTest::addColumn<QString>("status"); // empty: the window has closed
    QTest::newRow("lent meanwhile") << "update book set statusid = 'O' where accessionno = 101" << "Book is Issued";
    QTest::newRow("lost meanwhile") << "update book set statusid = 'L' where accessionno = 101" << "Book is Lost";
    QTest::newRow("deleted meanwhile") << "delete from book where accessionno = 101" << "";
}

void TestFrmBookDtl::issueButtonReadsTheCopyAgain()
{
    QFETCH(QString, otherDesk);
    QFETCH(QString, status);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    registerChildWindow("FrmIssueBook", [] { return new IssueWindowStandIn; });
    // Cleared because lookedUp is static and the previous test appended to it.
    IssueWindowStandIn::lookedUp.clear();
    MDIMain main;
    QVERIFY(ShowActive(&main));
    // The QPointer turns null if the window is deleted, as in the deleted-copy row.
    QPointer<FrmBookDtl> detail = qobject_cast<FrmBookDtl *>(main.showChild("FrmBookDtl"));
    QVERIFY(detail);
    detail->showBook(101);
    QCOMPARE(label(detail, "LblStatus"), QStringLiteral("Inside Library"));
    // Another desk changes the copy while this window shows it.
    QVERIFY(Db::exec(otherDesk).ok);
    // The button reads the copy again before handing it on; finding it no longer in the library,
    // it opens no issue window and records nothing.
    QVERIFY(ClickButton(issueButton(detail)));
    QVERIFY(IssueWindowStandIn::lookedUp.isEmpty());
    QVERIFY(!main.childWindow("FrmIssueBook"));
    if (status.isEmpty()) {
        // For a deleted copy the window closes itself, which QTRY waits for.
        QTRY_VERIFY(!main.childWindow("FrmBookDtl"));
    } else {
        // Otherwise the window stays open, showing the new status with the issue button off.
        QCOMPARE(label(detail, "LblStatus"), status);
        QVERIFY(!issueButton(detail)->isEnabled());
    }
    QVERIFY(home.messages.isEmpty());
}

// A copy scanned into the window replaces the one shown; a number that is
// no copy is refused in the box and the copy shown stays.
void TestFrmBookDtl::scannedCopyIsShown()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto *detail = qobject_cast<FrmBookDtl *>(main.showChild("FrmBookDtl"));
    QVERIFY(detail);
    detail->showBook(101);
    // TypeInto and PressEnter come from support/operator and act on the scan box as the operator
    // would.
    QVERIFY(TypeInto(detail, "txtScan", QStringLiteral("102")));
    PressEnter();
    QCOMPARE(label(detail, "LblAccNo"), QStringLiteral("102"));
    QCOMPARE(label(detail, "LblStatus"), QStringLiteral("Book is Issued"));
    auto *scan = detail->findChild<QLineEdit *>(QStringLiteral("txtScan"));
    // An accepted scan empties the box for the next number.
    QVERIFY(scan->text().isEmpty());
    QVERIFY(home.messages.isEmpty());

    // 99999 is no copy in the catalogue.
    QVERIFY(TypeInto(detail, "txtScan", QStringLiteral("99999")));
    PressEnter();
    QCOMPARE(home.messageTexts(), QStringList{"Invalid Accession No"});
    // The refused mark is a property on the box and is temporary: the QTRY below waits for it to
    // clear by itself.
    QVERIFY(scan->property("refused").toBool());
    QCOMPARE(label(detail, "LblAccNo"), QStringLiteral("102"));
    QVERIFY(main.childWindow("FrmBookDtl"));
    QTRY_VERIFY(!scan->property("refused").toBool());

    // A copy whose title row is gone cannot be shown: refused, the window stays.
    QVERIFY(Db::exec("update book set titleid = 999 where accessionno = 101").ok);
    // Cleared so the next compare sees only the message from this scan.
    home.clearMessages();
    QVERIFY(TypeInto(detail, "txtScan", QStringLiteral("101")));
    PressEnter();
    QCOMPARE(home.messageTexts(), QStringList{"Invalid Accession No"});
    QCOMPARE(label(detail, "LblAccNo"), QStringLiteral("102"));
    QVERIFY(main.childWindow("FrmBookDtl"));
}

// QTEST_MAIN supplies main() with a QApplication, which these widget tests need; the .moc include
// is required because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFrmBookDtl)
#include "tst_frmbookdtl.moc"
