/*
 * Drives the member detail window against a fresh test database per test: the labels showMember
 * fills, the Issue button following the free card count, closing with a message when no member
 * matches, re-reading the record whenever its MDI sub-window is activated, and the hand-over to
 * the book transactions window and from the card window. Messages the window raises are captured
 * in home.messages rather than shown.
 */
#include "members/frmcardret.h"
#include "members/frmmemdtl.h"
#include "members/memberfixture.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "support/operator.h"
#include "support/testhome.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A label renamed in the form makes findChild return null here, so these names must match the
// form.
QString label(QWidget *w, const char *name)
{
    return w->findChild<QLabel *>(QLatin1String(name))->text();
}

QPushButton *issueButton(QWidget *w)
{
    return w->findChild<QPushButton *>(QStringLiteral("CmdIssue"));
}

// Stands in for the book transactions window: a member id box that
// remembers the ids looked up with Enter.
class IssueWindowStandIn : public QWidget
{
public:
    static inline QStringList lookedUp;
    IssueWindowStandIn()
    {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("TxtMemberId"));
        (new QVBoxLayout(this))->addWidget(box);
        // Records the text when Enter is pressed, showing which id a caller typed and confirmed.
        QObject::connect(box, &QLineEdit::returnPressed, box, [box] { lookedUp << box->text(); });
    }
};

} // namespace

class TestFrmMemDtl : public QObject
{
    Q_OBJECT

private slots:
    void showsMemberWithFreeCard();
    void noFreeCardDisablesIssue();
    void missingMemberCloses();
    void emptyIdCloses();
    void readAgainOnActivation();
    void issueBookOpensBookTransactionsOnMember();
    void issueBookHandsMemberOn();
    void cardWindowOpensDetailInMainWindow();
};

void TestFrmMemDtl::showsMemberWithFreeCard()
{
    TestHome home;
    QVERIFY(home.isValid());
    // The last field is what LblCards shows; 1 free card keeps Issue enabled.
    MemberRow m{"101", "ARORA", QDate(2004, 6, 1), 200, 2, 1};
    m.address = "12 M.I. ROAD";
    m.phone = "2223";
    QVERIFY(addMember(m));
    FrmMemDtl w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Member Detail"));
    w.show();
    w.showMember("101");
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(label(&w, "LblMemId"), QStringLiteral("101"));
    QCOMPARE(label(&w, "LblName"), QStringLiteral("ARORA"));
    QCOMPARE(label(&w, "LblCards"), QStringLiteral("1"));
    QCOMPARE(label(&w, "LblAdd"), QStringLiteral("12 M.I. ROAD"));
    // City and state are not set on m, so these are the values addMember stores on its own.
    QCOMPARE(label(&w, "LblCity"), QStringLiteral("JAIPUR"));
    QCOMPARE(label(&w, "LblState"), QStringLiteral("RAJASTHAN"));
    QCOMPARE(label(&w, "LblPhone"), QStringLiteral("2223"));
    QVERIFY(issueButton(&w)->isEnabled());
    QCOMPARE(issueButton(&w)->text(), QStringLiteral("&Issue Book"));
    QVERIFY(w.isVisible());
}

void TestFrmMemDtl::noFreeCardDisablesIssue()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2, 2}));
    QVERIFY(addMember({"102", "BAJAJ", QDate(2004, 6, 1), 200, 2, 0}));
    FrmMemDtl w;
    w.show();
    w.showMember("101");
    QVERIFY(issueButton(&w)->isEnabled());
    // The same window shown with another member re-reads everything: 102 has 0 free cards, which
    // turns off the Issue button that 101 left enabled.
    w.showMember("102");
    QCOMPARE(label(&w, "LblCards"), QStringLiteral("0"));
    QCOMPARE(label(&w, "LblPhone"), QString());
    QVERIFY(!issueButton(&w)->isEnabled());
}

void TestFrmMemDtl::missingMemberCloses()
{
    TestHome home;
    QVERIFY(home.isValid());
    FrmMemDtl w;
    w.show();
    w.showMember("555");
    // The text, with a blank on each side, is compared exactly, with an OK button and no icon.
    QCOMPARE(home.messageTexts(), QStringList{" NO RECORD EXISTS "});
    QCOMPARE(home.messages.first().buttons, MsgButtons::Ok);
    QCOMPARE(home.messages.first().icon, MsgIcon::None);
    QVERIFY(!w.isVisible());
}

void TestFrmMemDtl::emptyIdCloses()
{
    TestHome home;
    QVERIFY(home.isValid());
    FrmMemDtl w;
    w.show();
    // Activating a window that was never given an id closes it without a message; QTRY allows for
    // the close coming after activation is handled.
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(home.messages.isEmpty());
}

void TestFrmMemDtl::readAgainOnActivation()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2, 1}));
    QMdiArea area;
    auto *detail = new FrmMemDtl;
    QMdiSubWindow *sub = area.addSubWindow(detail);
    QMdiSubWindow *other = area.addSubWindow(new QWidget);
    // Named before the event loop runs, as a caller opening it does.
    detail->showMember("101");
    area.show();
    QApplication::setActiveWindow(&area);
    QVERIFY(QTest::qWaitForWindowActive(&area));
    // Activation reads member 101 again; the first read came from showMember before the area was
    // shown.
    area.setActiveSubWindow(sub);
    QVERIFY(issueButton(detail)->isEnabled());

    area.setActiveSubWindow(other);
    // Changed while another sub-window is active; the detail keeps the old values until it is
    // activated again.
    QVERIFY(Db::exec("update libmember set cardsavailable = 0, name = 'ARORA R.' where memberid = '101'").ok);
    area.setActiveSubWindow(sub);
    QTRY_COMPARE(label(detail, "LblName"), QStringLiteral("ARORA R."));
    QCOMPARE(label(detail, "LblCards"), QStringLiteral("0"));
    QVERIFY(!issueButton(detail)->isEnabled());

    // Gone in the meantime: the window says so and closes.
    area.setActiveSubWindow(other);
    QVERIFY(Db::exec("delete from libmember").ok);
    QSignalSpy destroyed(sub, &QObject::destroyed);
    // With this attribute the window's own close on a missing record destroys the sub-window,
    // which the spy counts.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area.setActiveSubWindow(sub);
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(home.messageTexts(), QStringList{" NO RECORD EXISTS "});
}

void TestFrmMemDtl::issueBookOpensBookTransactionsOnMember()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2, 1}));
    MDIMain main;
    main.show();
    auto *detail = qobject_cast<FrmMemDtl *>(main.showChild("FrmMemDtl"));
    QVERIFY(detail);
    detail->showMember("101");
    // Turns null once the detail is deleted, showing that it closes itself after handing over.
    QPointer<FrmMemDtl> alive(detail);
    ClickButton(issueButton(detail));
    // The book transactions window of the program, with the member looked up.
    QWidget *issue = main.childWindow("FrmIssueBook");
    QVERIFY(issue);
    // The real issue window has looked member 101 up: name ARORA and 1 free card.
    QCOMPARE(issue->findChild<QLineEdit *>("TxtMemberName")->text(), QStringLiteral("ARORA"));
    QCOMPARE(issue->findChild<QLabel *>("lblFree")->text(), QStringLiteral("1"));
    QTRY_VERIFY(!alive);
    QVERIFY(home.messages.isEmpty());
}

void TestFrmMemDtl::issueBookHandsMemberOn()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2, 1}));
    registerChildWindow("FrmIssueBook", [] { return new IssueWindowStandIn; });
    MDIMain main;
    main.show();
    auto *detail = qobject_cast<FrmMemDtl *>(main.showChild("FrmMemDtl"));
    QVERIFY(detail);
    detail->showMember("101");
    QPointer<FrmMemDtl> alive(detail);
    ClickButton(issueButton(detail));
    QCOMPARE(IssueWindowStandIn::lookedUp, QStringList{"101"});
    QVERIFY(main.childWindow("FrmIssueBook"));
    QTRY_VERIFY(!alive);
}

void TestFrmMemDtl::cardWindowOpensDetailInMainWindow()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addMember({"101", "ARORA", QDate(2004, 6, 1), 200, 2, 1}));
    QVERIFY(addMember({"102", "BAJAJ", QDate(2004, 6, 1), 300, 3, 0}));
    MDIMain main;
    main.show();
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QWidget *cards = main.showChild("Frmcardret");
    QVERIFY(qobject_cast<Frmcardret *>(cards));
    auto *view = cards->findChild<QTreeView *>("Lvwreturn");
    // Row 1 is member 102, the second added; the click goes to the centre of its column 1 cell.
    const QModelIndex second = view->model()->index(1, 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
    QApplication::processEvents();

    auto *detail = qobject_cast<FrmMemDtl *>(main.childWindow("FrmMemDtl"));
    QVERIFY(detail);
    QCOMPARE(label(detail, "LblMemId"), QStringLiteral("102"));
    QCOMPARE(label(detail, "LblName"), QStringLiteral("BAJAJ"));
    QVERIFY(!issueButton(detail)->isEnabled());
    // The card window's own id box takes the clicked member's id as well.
    QCOMPARE(cards->findChild<QLineEdit *>("txtmemberid")->text(), QStringLiteral("102"));
    QVERIFY(home.messages.isEmpty());
}

QTEST_MAIN(TestFrmMemDtl)
#include "tst_frmmemdtl.moc"
