// The titles window: English and Hindi lists side by side.

#include "masters/frmtitle.h"
#include "masters/masterstest.h"
#include "shell/childwindows.h"
#include "hindi/hindisort.h"
#include "widgets/hinditext.h"
#include "widgets/routines.h"
#include "support/testhome.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace MastersTest;
using namespace Qt::StringLiterals;

namespace {

// Legacy spellings of Hindi titles and how they read.
const QString kTitleWord = u"'kh\"kZd"_s;  // शीर्षक
const QString kBook = u"fdrkc"_s;          // किताब
// Tests use this where two Hindi titles must be kept apart even though a comparison that ignores
// case would treat them as one.
const QString kBookUpper = u"fdrkC"_s;     // differs only in the case of one key

} // namespace

class TestFrmTitle : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so each window opens with the legacy font mode off,
    // whatever an earlier test set.
    void init() { setHindiLegacyFontMode(false); }

    void opening();
    void typedCaseIsKept();
    void idsAreSharedAndStartAtOne_data();
    void idsAreSharedAndStartAtOne();
    void sameTextInBothLanguages_data();
    void sameTextInBothLanguages();
    void hindiTitlesDifferingInLetterCaseAreDifferent();
    void hindiListInDevanagariOrder();
    void filter_data();
    void filter();
    void noMatchKeepsGridEmptyBoxShowsAll_data();
    void noMatchKeepsGridEmptyBoxShowsAll();
    void rename_data();
    void rename();
    void renameStartedOnOtherSideAdds();
    void deleteQuestion_data();
    void deleteQuestion();
    void titleWithQuote();
    void largestIdIsRefused();
    void escapeCloses();

private:
    // Handles to one open titles window. widget owns the window and deletes it when the Window
    // goes out of scope, which leaves the other pointers dangling. txtName and grid are indexed by
    // side, 0 for English and 1 for Hindi. hindi is txtName[1] cast to HindiLineEdit, or null if
    // that cast fails.
    struct Window
    {
        std::unique_ptr<QWidget> widget;
        QLineEdit *txtName[2] = {};
        FlexGrid *grid[2] = {};
        HindiLineEdit *hindi = nullptr;
    };
    static Window openWindow();
    static void type(Window &w, int side, const QString &keys);
    static void enter(Window &w, int side, const QString &keys);
    static QString text(const Window &w, int side);
    static void insertTitle(int id, const QString &name, bool english);
    static int idOf(const QString &name, bool english);
};

// Finds the boxes and grids by their object names TxtName0/1 and MSFTitle0/1. If the window is not
// exposed in time this only warns, so later mouse clicks may miss.
TestFrmTitle::Window TestFrmTitle::openWindow()
{
    Window w;
    w.widget.reset(createChildWindow("FrmTitle"));
    for (int side : {0, 1}) {
        w.txtName[side] = w.widget->findChild<QLineEdit *>("TxtName" + QString::number(side));
        w.grid[side] = w.widget->findChild<FlexGrid *>("MSFTitle" + QString::number(side));
    }
    w.hindi = qobject_cast<HindiLineEdit *>(w.txtName[1]);
    w.widget->show();
    if (!QTest::qWaitForWindowExposed(w.widget.get()))
        qWarning("window not exposed");
    return w;
}

// Clearing first makes each call replace the box's text rather than add to it. The keys then
// arrive one at a time, as from a keyboard.
void TestFrmTitle::type(Window &w, int side, const QString &keys)
{
    w.txtName[side]->clear();
    QTest::keyClicks(w.txtName[side], keys);
}

// Return after the keys is what makes the window add the title, or finish a pending rename.
void TestFrmTitle::enter(Window &w, int side, const QString &keys)
{
    type(w, side, keys);
    QTest::keyClick(w.txtName[side], Qt::Key_Return);
}

// The Hindi box is read as legacy text, so results compare with the stored spelling, not with the
// Devanagari the box shows.
QString TestFrmTitle::text(const Window &w, int side)
{
    return side == 1 ? w.hindi->legacyText() : w.txtName[0]->text();
}

// Writes straight to booktitle without the window. MastersTest::exec fails an insert when
// IdsFollowRows() does not hold. English titles get a null sortkey.
void TestFrmTitle::insertTitle(int id, const QString &name, bool english)
{
    // As the windows keep it: a Hindi title with its sort key.
    QVERIFY(exec("insert into booktitle (titleid, name, inenglish, sortkey) values (?, ?, ?, ?)",
                 {id, name, english, english ? QVariant() : QVariant(HindiSortKey(name))}));
}

// name || '' compares an expression rather than the column itself, so a collation declared on the
// column does not apply and the match is exact. Returns 0 when no row matches, which the tests
// read as deleted or never added.
int TestFrmTitle::idOf(const QString &name, bool english)
{
    const QVariant id =
        scalar("select titleid from booktitle where name || '' = ? and inenglish = ?", {name, english});
    return id.isNull() ? 0 : id.toInt();
}

// ---------------------------------------------------------------------------

void TestFrmTitle::opening()
{
    // Each test builds its own TestHome before opening a window. Ids start again at 1 in each
    // test, and message boxes are recorded in home.messages.
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(isChildWindowRegistered("FrmTitle"));
    insertTitle(1, "WORLD HISTORY", true);
    insertTitle(2, kTitleWord, false);
    insertTitle(3, kBook, false);
    Window w = openWindow();
    QVERIFY(w.hindi && w.txtName[0] && w.grid[0] && w.grid[1]);
    QCOMPARE(w.widget->windowTitle(), u"Titles"_s);
    QCOMPARE(w.widget->findChild<QLabel *>("Label1")->text(), u"TITLES"_s);
    QCOMPARE(w.widget->findChild<QLabel *>("LblLanguage0")->text(), u"English Titles"_s);
    QCOMPARE(w.widget->findChild<QLabel *>("LblLanguage1")->text(), u"Hindi Titles"_s);
    auto *optStart = w.widget->findChild<QRadioButton *>("OptStart");
    auto *optEmbed = w.widget->findChild<QRadioButton *>("OptEmbed");
    QVERIFY(optStart && optEmbed);
    QCOMPARE(optStart->text(), u"Show Titles Start with"_s);
    QCOMPARE(optEmbed->text(), u"Show Titles Contain Text"_s);
    QVERIFY(optStart->isChecked());

    QCOMPARE(w.grid[0]->textMatrix(0, 1), u"Book Title"_s);
    // The Hindi heading, 'kh"kZd in the legacy encoding, reads as शीर्षक.
    QCOMPARE(w.grid[1]->gridModel()->headerData(0, Qt::Horizontal).toString(), u"शीर्षक"_s);
    for (int side : {0, 1}) {
        // Both grids keep kMinimumRows rows however few titles there are; gridNames skips the
        // empty filler rows.
        QCOMPARE(w.grid[side]->rows(), NameListSide::kMinimumRows);
        QCOMPARE(w.grid[side]->columnWidth(0), TwipsToPixels(5000));
    }
    QCOMPARE(gridNames(w.grid[0]), QStringList{"WORLD HISTORY"});
    // Hindi titles in Devanagari order: किताब before शीर्षक.
    QCOMPARE(gridNames(w.grid[1]), (QStringList{kBook, kTitleWord}));
    GridModel *hindiModel = w.grid[1]->gridModel();
    // gridRowOf counts data rows from 1 and the model counts from 0, hence the minus one. The
    // model gives the Devanagari reading of the stored legacy text.
    const int row = gridRowOf(w.grid[1], kBook) - 1;
    QCOMPARE(hindiModel->data(hindiModel->index(row, 0)).toString(), u"किताब"_s);

    // Focus goes to the Hindi box.
    w.widget->activateWindow();
    // The focus is checked only if the window becomes active, so a platform that cannot activate
    // windows skips the check rather than failing it.
    if (QTest::qWaitForWindowActive(w.widget.get()))
        QCOMPARE(QApplication::focusWidget(), w.txtName[1]);
}

void TestFrmTitle::typedCaseIsKept()
{
    TestHome home;
    QVERIFY(home.isValid());
    Window w = openWindow();
    enter(w, 0, "Gone with the Wind");
    // The English title is stored exactly as typed. The Hindi one that follows gets id 2, because
    // both languages draw ids from one sequence.
    QCOMPARE(idOf("Gone with the Wind", true), 1);
    enter(w, 1, kBookUpper);
    QCOMPARE(idOf(kBookUpper, false), 2);
}

void TestFrmTitle::idsAreSharedAndStartAtOne_data()
{
    QTest::addColumn<int>("firstSide");
    QTest::newRow("English first") << 0;
    QTest::newRow("Hindi first") << 1;
}

void TestFrmTitle::idsAreSharedAndStartAtOne()
{
    QFETCH(int, firstSide);
    TestHome home;
    QVERIFY(home.isValid());
    Window w = openWindow();
    // Swaps the side index: 0 becomes 1 and 1 becomes 0.
    const int other = 1 - firstSide;
    enter(w, firstSide, "SAME");
    // Each add first asks this confirmation. TestHome's default answer accepts it, so the title is
    // added.
    QCOMPARE(home.messageTexts(), QStringList{"Add Data to List"});
    QCOMPARE(home.messages.first().title, u"Add Confirmation"_s);
    QCOMPARE(idOf("SAME", firstSide == 0), 1);
    QVERIFY(text(w, firstSide).isEmpty());
    enter(w, other, "OTHER");
    QCOMPARE(idOf("OTHER", other == 0), 2);
    QCOMPARE(gridNames(w.grid[firstSide]), QStringList{"SAME"});
    QCOMPARE(gridNames(w.grid[other]), QStringList{"OTHER"});
    // After an add, the grid is refilled with its column at kRefillWidth twips, instead of the
    // 5000 twips it had on opening.
    QCOMPARE(w.grid[other]->columnWidth(0), TwipsToPixels(NameListSide::kRefillWidth));
}

void TestFrmTitle::sameTextInBothLanguages_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("English beside Hindi") << 0;
    QTest::newRow("Hindi beside English") << 1;
}

void TestFrmTitle::sameTextInBothLanguages()
{
    QFETCH(int, side);
    const bool english = side == 0;
    TestHome home;
    QVERIFY(home.isValid());
    // With id 7 already taken by the other language, the new title gets 8, so the next id comes
    // after the highest id of either language.
    insertTitle(7, "ABC", !english); // the same characters in the other language
    Window w = openWindow();

    enter(w, side, "ABC");
    QCOMPARE(home.messageTexts(), QStringList{"Add Data to List"});
    QCOMPARE(idOf("ABC", english), 8);

    // A duplicate within the language is refused.
    enter(w, side, " ABC ");
    // The padded " ABC " is refused as a duplicate of ABC, so names are trimmed before the check.
    // The confirmation comes before the refusal. No row is added, and the box keeps the spaces.
    QCOMPARE(home.messageTexts(), (QStringList{"Add Data to List", "Add Data to List", "Title already exist!"}));
    QCOMPARE(count("select count(*) from booktitle"), 2);
    QCOMPARE(text(w, side), u" ABC "_s);

    // Deleting it leaves the other language's title.
    pressOnRow(w.grid[side], gridRowOf(w.grid[side], "ABC"), Qt::Key_Delete);
    QCOMPARE(idOf("ABC", english), 0);
    QCOMPARE(idOf("ABC", !english), 7);
    QCOMPARE(gridNames(w.grid[1 - side]), QStringList{"ABC"});
}

void TestFrmTitle::hindiListInDevanagariOrder()
{
    TestHome home;
    // का, क, कि, ख, की, कु and अ in the legacy encoding, stored out of order.
    // Typed in at the desk, each keeps the key it is ordered by.
    const QStringList stored{"dk", "d", "fd", "[k", "dh", "dq", "v"};
    {
        Window w = openWindow();
        for (const QString &title : stored)
            enter(w, 1, title);
    }
    QCOMPARE(scalar("select count(*) from booktitle where not inenglish").toInt(), stored.size());
    for (const QString &title : stored)
        QCOMPARE(scalar("select sortkey from booktitle where name = ?", {title}).toString(), HindiSortKey(title));
    Window w = openWindow();
    // The expected order अ, क, का, कि, की, कु, ख is the Devanagari reading of these legacy
    // spellings.
    QCOMPARE(gridNames(w.grid[1]), (QStringList{"v", "d", "dk", "fd", "dh", "dq", "[k"}));
}

void TestFrmTitle::hindiTitlesDifferingInLetterCaseAreDifferent()
{
    TestHome home;
    QVERIFY(home.isValid());
    insertTitle(1, kBook, false);
    Window w = openWindow();
    // The upper-case variant becomes a new title with id 2 instead of being refused as a
    // duplicate.
    enter(w, 1, kBookUpper);
    QCOMPARE(home.messageTexts(), QStringList{"Add Data to List"});
    QCOMPARE(idOf(kBookUpper, false), 2);

    // The filter tells them apart too.
    type(w, 1, kBookUpper);
    QCOMPARE(gridNames(w.grid[1]), QStringList{kBookUpper});

    pressOnRow(w.grid[1], gridRowOf(w.grid[1], kBookUpper), Qt::Key_Delete);
    QCOMPARE(idOf(kBookUpper, false), 0);
    QCOMPARE(idOf(kBook, false), 1);
}

void TestFrmTitle::filter_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("contains");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");

    const QStringList english = {"HINDI GRAMMAR", "History of India", "WORLD HISTORY"};
    QTest::newRow("English starting with") << 0 << false << english << "hist" << QStringList{"History of India"};
    QTest::newRow("English containing") << 0 << true << english << "HIST"
                                        << QStringList{"History of India", "WORLD HISTORY"};
    // iqLrd पुस्तक, fdrkc किताब, u;h fdrkc नयी किताब
    const QStringList hindi = {"fdrkc", "iqLrd", "u;h fdrkc"};
    QTest::newRow("Hindi starting with") << 1 << false << hindi << "fdr" << QStringList{"fdrkc"};
    QTest::newRow("Hindi containing") << 1 << true << hindi << "fdr" << QStringList{"fdrkc", "u;h fdrkc"};
    // Shown in Devanagari order: किताब, नयी किताब, पुस्तक.
    QTest::newRow("Hindi letter case counts") << 1 << true << hindi << "FDR"
                                              << QStringList{"fdrkc", "u;h fdrkc", "iqLrd"};
}

void TestFrmTitle::filter()
{
    QFETCH(int, side);
    QFETCH(bool, contains);
    QFETCH(QStringList, titles);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    TestHome home;
    QVERIFY(home.isValid());
    int id = 0;
    for (const QString &t : titles)
        insertTitle(++id, t, side == 0);
    Window w = openWindow();
    // The window opens in starts-with mode; clicking OptEmbed switches to contains mode.
    if (contains)
        w.widget->findChild<QRadioButton *>("OptEmbed")->click();
    // In the "letter case counts" row no Hindi title contains FDR. The grid therefore keeps the
    // full list, in Devanagari order, because a filter that matches nothing leaves the last list
    // in place.
    type(w, side, typed);
    QCOMPARE(gridNames(w.grid[side]), shown);
    // Filtering never changes the row count; rows a filter hides become filler rows.
    QCOMPARE(w.grid[side]->rows(), NameListSide::kMinimumRows);
    QVERIFY(home.messages.isEmpty());
}

void TestFrmTitle::noMatchKeepsGridEmptyBoxShowsAll_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("English") << 0;
    QTest::newRow("Hindi") << 1;
}

void TestFrmTitle::noMatchKeepsGridEmptyBoxShowsAll()
{
    QFETCH(int, side);
    TestHome home;
    QVERIFY(home.isValid());
    insertTitle(1, "ABC", side == 0);
    insertTitle(2, "ABD", side == 0);
    insertTitle(3, "XYZ", side == 0);
    Window w = openWindow();
    const QStringList all = gridNames(w.grid[side]);
    // Hindi titles come in Devanagari order: ABD reads ।ठक्, before ABC ।ठब्.
    const QStringList both = side == 0 ? QStringList{"ABC", "ABD"} : QStringList{"ABD", "ABC"};
    // AB matches ABC and ABD. The Q that follows makes ABQ, which matches nothing, and the grid
    // keeps the two rows rather than emptying.
    type(w, side, "AB");
    QCOMPARE(gridNames(w.grid[side]), both);
    QTest::keyClicks(w.txtName[side], "Q");
    QCOMPARE(gridNames(w.grid[side]), both);
    // An emptied box shows every title of the side again.
    w.txtName[side]->clear();
    QCOMPARE(gridNames(w.grid[side]), all);
    QCOMPARE(all.size(), 3);
}

void TestFrmTitle::rename_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("typed");
    QTest::newRow("English") << 0 << "Histroy" << "History";
    QTest::newRow("Hindi") << 1 << kBook << kTitleWord;
}

void TestFrmTitle::rename()
{
    QFETCH(int, side);
    QFETCH(QString, oldName);
    QFETCH(QString, typed);
    const bool english = side == 0;
    TestHome home;
    QVERIFY(home.isValid());
    // Id 4 is the title to rename, and id 5 has the same text in the other language and must stay.
    // ZZZ gives this side a second title, so the grid can show whether typing filters it.
    insertTitle(4, oldName, english);
    insertTitle(5, oldName, !english); // the same text in the other language stays
    insertTitle(6, "ZZZ", english);
    Window w = openWindow();

    // A double-click copies the row's name into the box and starts a rename of id 4.
    doubleClickRow(w.grid[side], gridRowOf(w.grid[side], oldName));
    QCOMPARE(text(w, side), oldName);
    // Typing on either side does not filter while a rename is pending.
    type(w, 1 - side, "ZZ");
    QCOMPARE(gridNames(w.grid[1 - side]).size(), 1);
    w.txtName[1 - side]->clear();
    type(w, side, typed);
    // Both titles of the side are still shown, although the new name would not match ZZZ, because
    // a pending rename stops filtering.
    QCOMPARE(gridNames(w.grid[side]).size(), 2);
    QTest::keyClick(w.txtName[side], Qt::Key_Return);

    // A rename asks no confirmation, unlike an add.
    QVERIFY(home.messages.isEmpty());
    // Id 4 keeps its id with the new name, so the row is updated in place rather than added again.
    QCOMPARE(idOf(typed, english), 4);
    QCOMPARE(idOf(oldName, english), 0);
    QCOMPARE(idOf(oldName, !english), 5);
    // A renamed Hindi title takes its new place in the order.
    QCOMPARE(scalar("select sortkey from booktitle where titleid = 4").toString(),
             english ? QString() : HindiSortKey(typed));
    QVERIFY(text(w, side).isEmpty());
    QVERIFY(gridNames(w.grid[side]).contains(typed));
}

void TestFrmTitle::renameStartedOnOtherSideAdds()
{
    TestHome home;
    QVERIFY(home.isValid());
    insertTitle(1, "ABC", true);
    insertTitle(2, "ABC", false);
    Window w = openWindow();
    // A rename started on the English list...
    doubleClickRow(w.grid[0], gridRowOf(w.grid[0], "ABC"));
    QCOMPARE(w.txtName[0]->text(), u"ABC"_s);
    // ...does not carry to a Hindi title that happens to share the text.
    enter(w, 1, kBook);
    QCOMPARE(home.messageTexts(), QStringList{"Add Data to List"});
    QCOMPARE(idOf("ABC", false), 2);
    QCOMPARE(idOf("ABC", true), 1);
    QCOMPARE(idOf(kBook, false), 3);
    // The pending rename is over: typing filters again.
    type(w, 0, "X");
    type(w, 1, "A");
    QCOMPARE(gridNames(w.grid[1]), QStringList{"ABC"});
}

void TestFrmTitle::deleteQuestion_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("question");
    QTest::newRow("English") << 0 << "Kim" << "Are you sure about deleting English Title Kim";
    // The question gives the Hindi title's Devanagari reading, not its legacy spelling.
    QTest::newRow("Hindi, readable") << 1 << kTitleWord << "Are you sure about deleting Hindi Title शीर्षक";
}

void TestFrmTitle::deleteQuestion()
{
    QFETCH(int, side);
    QFETCH(QString, name);
    QFETCH(QString, question);
    TestHome home;
    QVERIFY(home.isValid());
    insertTitle(1, name, side == 0);
    Window w = openWindow();
    const int rows = w.grid[side]->rows();
    // Answering No to the question keeps the title: its id is still 1 afterwards.
    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    pressOnRow(w.grid[side], gridRowOf(w.grid[side], name), Qt::Key_Delete);
    QCOMPARE(home.messageTexts(), QStringList{question});
    QCOMPARE(home.messages.first().title, u"Delete Confirmation"_s);
    QCOMPARE(idOf(name, side == 0), 1);
    // Clearing the callback brings back the default answer, so the second Delete removes the
    // title.
    home.answer = {};
    pressOnRow(w.grid[side], gridRowOf(w.grid[side], name), Qt::Key_Delete);
    QCOMPARE(idOf(name, side == 0), 0);
    // The grid keeps the same number of rows after the delete; the freed row becomes filler.
    QCOMPARE(w.grid[side]->rows(), rows);
    QVERIFY(gridNames(w.grid[side]).isEmpty());
}

void TestFrmTitle::titleWithQuote()
{
    TestHome home;
    QVERIFY(home.isValid());
    Window w = openWindow();
    // An English title with apostrophes is stored as typed and gets id 1.
    enter(w, 0, "O'Reilly's Guide");
    QCOMPARE(idOf("O'Reilly's Guide", true), 1);
    // Hindi legacy text has quotes of its own.
    enter(w, 1, kTitleWord);
    QCOMPARE(idOf(kTitleWord, false), 2);
    // Entering the same Hindi text again is refused, even though it contains quote characters.
    enter(w, 1, kTitleWord);
    QCOMPARE(home.messageTexts().last(), u"Title already exist!"_s);
    // Lower-case o'rei finds the English title, so the English filter ignores case and takes the
    // apostrophe.
    type(w, 0, "o'rei");
    QCOMPARE(gridNames(w.grid[0]), QStringList{"O'Reilly's Guide"});
    doubleClickRow(w.grid[1], gridRowOf(w.grid[1], kTitleWord));
    QCOMPARE(w.hindi->legacyText(), kTitleWord);
    QCOMPARE(w.hindi->text(), u"शीर्षक"_s);
    // The double-click above started a rename of id 2, so Return here renames it rather than
    // adding a title.
    type(w, 1, kTitleWord + " ds");
    QTest::keyClick(w.txtName[1], Qt::Key_Return);
    QCOMPARE(idOf(kTitleWord + " ds", false), 2);
}

void TestFrmTitle::largestIdIsRefused()
{
    TestHome home;
    QVERIFY(home.isValid());
    // A Hindi title already holds the largest id. Adding an English title is then refused after
    // the confirmation, because ids are shared by both languages, and the table keeps its one row.
    insertTitle(kLargestMasterId, "LAST", false);
    Window w = openWindow();
    enter(w, 0, "One More");
    QCOMPARE(home.messageTexts(), (QStringList{"Add Data to List", kMasterIdsExhausted}));
    QCOMPARE(count("select count(*) from booktitle"), 1);
}

void TestFrmTitle::escapeCloses()
{
    TestHome home;
    QVERIFY(home.isValid());
    Window w = openWindow();
    // Escape in the Hindi box closes the window, which then tests as hidden.
    QTest::keyClick(w.txtName[1], Qt::Key_Escape);
    QVERIFY(!w.widget->isVisible());
}

QTEST_MAIN(TestFrmTitle)
#include "tst_frmtitle.moc"
