/*
 * Exercises the Find and Update Book window against the catalogue that addCatalogue lays down,
 * books 101-105, from searching by list criteria to calling a book up by accession number, saving
 * corrections, moving it between almirahs, deleting it or marking it lost, and taking advance
 * bookings for a member. Helpers in the anonymous namespace find controls by object name, click
 * combo entries and emit activated the way an operator's click would, type into fields after
 * Ctrl+A, and read accession numbers back from grid column 1 while skipping padding rows. Each
 * test function starts from its own TestHome, so rows and recorded messages never carry over.
 * initTestCase turns Hindi legacy-font mode off once for the whole class.
 */
#include "books/frmbookdtl.h"
#include "books/frmquery.h"
#include "books/queryfixture.h"
#include "data/globals.h"
#include "shell/mdimain.h"
#include "support/operatorkeys.h"
#include "support/testhome.h"
#include "widgets/flexgrid.h"
#include "widgets/hinditext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// Returns null when no child has that name, after a warning that names the missing control, so the
// failure that follows can be traced to the name.
template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning("no control %s", qPrintable(name));
    return c;
}

QComboBox *combo(QWidget *w, const QString &name) { return child<QComboBox>(w, name); }
QLineEdit *edit(QWidget *w, const QString &name) { return child<QLineEdit>(w, name); }
QPushButton *button(QWidget *w, const QString &name) { return child<QPushButton>(w, name); }
// The result grid is the FlexGrid named MSFDtl; total reads the count shown in LblTot.
FlexGrid *grid(QWidget *w) { return child<FlexGrid>(w, "MSFDtl"); }
QString total(QWidget *w) { return child<QLabel>(w, "LblTot")->text(); }

// Clicks an entry of a criteria combo as the operator would; Hindi entries
// are named by their stored text.
void choose(QWidget *w, const QString &name, const QString &text)
{
    QComboBox *c = combo(w, name);
    // Only the Hindi title combo shows converted text, so the stored text is passed through
    // hindiDisplayText before the lookup; every other combo is searched for the text as given.
    const QString shown = name == QLatin1String("CmbTitleHnd") ? hindiDisplayText(text) : text;
    // Qt::MatchFixedString compares whole entries without regard to case.
    const int i = c->findText(shown, Qt::MatchFixedString);
    // A failed QVERIFY2 returns from choose only; the failure is recorded and the calling test
    // fails on its later checks.
    QVERIFY2(i >= 0, qPrintable(name + ": " + text));
    c->setCurrentIndex(i);
    // setCurrentIndex does not send activated, which a combo emits only on user interaction, so it
    // is emitted by hand to run the window's reaction to a click.
    emit c->activated(i);
}

// The accession numbers the grid lists, padding rows left out.
QList<qint64> listed(QWidget *w)
{
    QList<qint64> out;
    FlexGrid *g = grid(w);
    // Grid row 0 is the header (textMatrix(0, 2) holds the Title heading), so reading starts at
    // row 1. An empty column 1 marks a padding row, like the 50 blank rows of an empty list.
    for (int r = 1; r < g->rows(); ++r) {
        if (!g->textMatrix(r, 1).isEmpty())
            out << g->textMatrix(r, 1).toLongLong();
    }
    return out;
}

// setText sends no key events, so only Enter reaches the field's handlers; callUpByKeys types each
// key instead.
void callUp(QWidget *w, const QString &accession)
{
    QLineEdit *e = edit(w, "TxtAccession");
    e->setText(accession);
    QTest::keyClick(e, Qt::Key_Return);
}

// Into a field as the operator does: the focus there, its text selected (as
// Ctrl+A does), then the keys.
void typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

// A book called up from the keyboard: typed, then Enter.
void callUpByKeys(QWidget *w, const QString &accession)
{
    typeInto(edit(w, "TxtAccession"), accession);
    QTest::keyClick(edit(w, "TxtAccession"), Qt::Key_Return);
}

// selectAll replaces the old almirah with the typed text, and each key goes through the field, so
// the proposed tag can follow every key.
void typeAlmirah(QWidget *w, const QString &text)
{
    QLineEdit *e = edit(w, "TxtAlmirah");
    e->selectAll();
    QTest::keyClicks(e, text);
}

} // namespace

class TestFrmQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void opensWithEmptyGridAndLists();
    void search_data();
    void search();
    void hindiTitlesShowInTheirScript();
    void longListReadAsShown_data();
    void longListReadAsShown();
    void searchWaitsWhileEditing();
    void keysTypedIntoLists();

    void lookUp_data();
    void lookUp();
    void hindiBookShowsHindiTitle();
    void clickIntoAccessionClears();
    void cancelReturnsToSearching();

    void move_data();
    void move();
    void typingStoredAlmirahBackRestoresTag();
    void saveWritesFields();
    void saveRefusesUnlistedNames_data();
    void saveRefusesUnlistedNames();
    void failedSaveLeavesAlmirahsAlone();
    void bookLostMeanwhileIsNotUpdated();

    void gridClickOpensBookDetail();

    void deleteOrLostRefused_data();
    void deleteOrLostRefused();
    void answeringNoLeavesBook_data();
    void answeringNoLeavesBook();
    void deleteBook();
    void markLost();
    void issuedMeanwhileIsNotMarkedLost();

    void bookingRefused_data();
    void bookingRefused();
    void bookingsNumberedFromOne();
    void listBookingsOfADay();

    void otherNumberTypedDiscardsTheCopy_data();
    void otherNumberTypedDiscardsTheCopy();
    void moveTakesTagFromCounterAtSave();
    void saveRefusesWhatIsNoNumber_data();
    void saveRefusesWhatIsNoNumber();
    void copyWithoutAuthorOrPublisherSaves();
    void hindiTitleMatchedExactly();
    void hindiCompletionComparesShownTexts();
    void hindiBookingStoresItsTitle();
    void bookingWithNoCriterionRefused();
};

// Runs once before all test functions; the checks below that compare against hindiDisplayText are
// written for this mode.
void TestFrmQuery::initTestCase()
{
    setHindiLegacyFontMode(false);
}

void TestFrmQuery::opensWithEmptyGridAndLists()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Find and Update Book "));
    QVERIFY(w.isSearching());
    QVERIFY(child<QRadioButton>(&w, "OptTitle1")->isChecked());
    // Each count is the names in the catalogue plus one empty first entry, which stands for no
    // criterion: for example 3 authors give 4 entries.
    const QList<std::pair<QString, int>> lists = {{"CmbTitle", 2 + 1},  {"CmbTitleHnd", 1 + 1}, {"CmbAuthor", 3 + 1},
                                                   {"CmbPublisher", 2 + 1}, {"CmbSubject", 2 + 1}, {"CmbStatus", 3 + 1}};
    for (const auto &[name, count] : lists) {
        QCOMPARE(combo(&w, name)->count(), count);
        QCOMPARE(combo(&w, name)->itemText(0), QString());
    }
    // An empty list still shows 50 blank rows beneath the header.
    QCOMPARE(grid(&w)->rows() - 1, 50);
    QVERIFY(listed(&w).isEmpty());
    QCOMPARE(grid(&w)->textMatrix(0, 2), QStringLiteral("Title"));
    QVERIFY(grid(&w)->isColumnHidden(9));
    for (const char *b : {"CmdSave", "CmdDelete", "CmdLost"})
        QVERIFY(!button(&w, b)->isEnabled());
    QCOMPARE(button(&w, "cmdexit")->text(), QStringLiteral("E&xit"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmQuery::search_data()
{
    // Pairs of combo name and entry, clicked in order.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<qint64>>("books");
    // Books 103 and 104 are the lost ones.
    QTest::newRow("status lost alone") << QStringList{"CmbStatus", "Lost"} << QList<qint64>{103, 104};
    QTest::newRow("author and subject") << QStringList{"CmbAuthor", "TAGORE", "CmbSubject", "SCIENCE"}
                                        << QList<qint64>{104, 105};
    // Choosing the empty entry after Lost drops the status criterion again, so all five books come
    // back.
    QTest::newRow("every entry empty") << QStringList{"CmbStatus", "Lost", "CmbStatus", ""}
                                       << QList<qint64>{101, 102, 103, 104, 105};
    // An author whose name holds a quote is still matched.
    QTest::newRow("name with a quote") << QStringList{"CmbAuthor", "O'NEIL"} << QList<qint64>{102};
    QTest::newRow("English title and status") << QStringList{"CmbTitle", "GITANJALI", "CmbStatus", "Inside Library"}
                                              << QList<qint64>{101};
    // Criteria are combined, so a pair no book has lists nothing and the total reads 0.
    QTest::newRow("nothing matches") << QStringList{"CmbAuthor", "PREMCHAND", "CmbSubject", "SCIENCE"}
                                     << QList<qint64>{};
}

void TestFrmQuery::search()
{
    QFETCH(QStringList, clicks);
    QFETCH(QList<qint64>, books);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    // clicks is read in pairs of combo name and entry; an odd name left at the end would be
    // ignored.
    for (int i = 0; i + 1 < clicks.size(); i += 2)
        choose(&w, clicks.at(i), clicks.at(i + 1));
    QCOMPARE(listed(&w), books);
    QCOMPARE(total(&w), QString::number(books.size()));
    // A short list is padded up to at least 50 rows.
    QVERIFY(grid(&w)->rows() - 1 >= 50);
    // The combo clicked last carries its chosen entry as its tooltip, so with the empty entry the
    // tooltip is empty.
    QCOMPARE(combo(&w, clicks.at(clicks.size() - 2))->toolTip(), clicks.last());
    QVERIFY(home.messages.isEmpty());
}

void TestFrmQuery::hindiTitlesShowInTheirScript()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    // Ticking OptTitle0 shows the Hindi title list in place of the English one.
    child<QRadioButton>(&w, "OptTitle0")->setChecked(true);
    QVERIFY(!combo(&w, "CmbTitleHnd")->isHidden());
    QVERIFY(combo(&w, "CmbTitle")->isHidden());
    choose(&w, "CmbTitleHnd", kHindiTitle);
    QCOMPARE(listed(&w), QList<qint64>{103});
    const QAbstractItemModel *m = grid(&w)->model();
    // textMatrix gives the stored text while the model gives the shown text; for a Hindi title the
    // two must differ.
    QCOMPARE(grid(&w)->textMatrix(1, 2), kHindiTitle);
    QCOMPARE(m->index(0, 1).data().toString(), hindiDisplayText(kHindiTitle));
    QVERIFY(m->index(0, 1).data().toString() != kHindiTitle);

    // English rows keep their text beside Hindi ones.
    choose(&w, "CmbTitleHnd", QString());
    QCOMPARE(listed(&w).size(), 5);
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("GITANJALI"));
    // Model row 2 is book 103, the Hindi one, since the list runs 101, 102, 103.
    QCOMPARE(m->index(2, 1).data().toString(), hindiDisplayText(kHindiTitle));
}

void TestFrmQuery::longListReadAsShown_data()
{
    // Pairs of combo name and entry, clicked in order, over the catalogue and
    // 600 more books (several pages of the grid's list): the accession
    // numbers the search must list.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<qint64>>("books");
    // Worked counts: 5 catalogue books plus 600 added make 605 in all; the 300 odd numbers from
    // 1001 to 1599 join RUPA's 3, making 303; the 200 multiples of 3 from 1002 to 1599 join the 2
    // lost books, making 202.
    QList<qint64> all{101, 102, 103, 104, 105};
    QList<qint64> byRupa{101, 103, 105}, lost{103, 104};
    for (qint64 a = 1001; a <= 1600; ++a) {
        all << a;
        if (a % 2)
            byRupa << a;
        if (a % 3 == 0)
            lost << a;
    }
    QTest::newRow("every book") << QStringList{"CmbStatus", "Lost", "CmbStatus", ""} << all;
    QTest::newRow("one publisher") << QStringList{"CmbPublisher", "RUPA"} << byRupa;
    // Emptying the publisher after RUPA leaves only the status criterion, so the list is every
    // lost book.
    QTest::newRow("publisher, then status instead")
        << QStringList{"CmbPublisher", "RUPA", "CmbPublisher", "", "CmbStatus", "Lost"} << lost;
}

void TestFrmQuery::longListReadAsShown()
{
    QFETCH(QStringList, clicks);
    QFETCH(QList<qint64>, books);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    {
        // All 600 inserts run in one transaction that is committed once at the end of the block.
        DbTransaction tx;
        for (qint64 a = 1001; a <= 1600; ++a)
            QVERIFY(addBook({a, 3, 1, a % 2 ? 1 : 2, "HISTORY", "C", int(a - 1000), a % 3 ? "I" : "L"}));
        QVERIFY(tx.commit());
    }
    FrmQuery w;
    w.resize(900, 600);
    w.show();
    // QAbstractItemModelTester watches the grid's model through every search below and reports any
    // breach of the model rules as a test failure.
    QAbstractItemModelTester tester(grid(&w)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i + 1 < clicks.size(); i += 2)
        choose(&w, clicks.at(i), clicks.at(i + 1));
    QCOMPARE(total(&w), QString::number(books.size()));
    // A list longer than the padding has exactly one row per book.
    QCOMPARE(grid(&w)->rows() - 1, int(books.size()));

    // Scrolled to the end and back, the lines drawn are the right books.
    FlexGrid *g = grid(&w);
    // The grid is one row and one column ahead of its model: model row r is grid row r + 1, and
    // model column 2 is grid column 3, as the textMatrix and index reads below show.
    const QAbstractItemModel *m = g->model();
    // Scrolling to the bottom and letting events run makes the last rows be drawn, so the books
    // fetched last are checked as shown. PREMCHAND is in the last row only when that row is one of
    // the added books.
    g->scrollToBottom();
    QApplication::processEvents();
    const int last = m->rowCount() - 1;
    QCOMPARE(m->index(last, 0).data().toLongLong(), books.last());
    QCOMPARE(m->index(last, 2).data().toString(), books.last() > 1000 ? QStringLiteral("PREMCHAND") : QString());
    QCOMPARE(g->textMatrix(last + 1, 3) == QLatin1String("PREMCHAND"), books.last() > 1000);
    // Scrolling back to the top must still show the first book in model row 0.
    g->scrollToTop();
    QApplication::processEvents();
    QCOMPARE(m->index(0, 0).data().toLongLong(), books.first());
    // Every line, read through the grid, in list order.
    QCOMPARE(listed(&w), books);
    QVERIFY(home.messages.isEmpty());
}

void TestFrmQuery::searchWaitsWhileEditing()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    // Once a book is called up, the window is no longer searching.
    callUp(&w, "101");
    QVERIFY(!w.isSearching());
    // A criterion chosen while editing does not search: the grid keeps the called-up book alone
    // and the total stays 1.
    choose(&w, "CmbSubject", "SCIENCE");
    QCOMPARE(listed(&w), QList<qint64>{101});
    QCOMPARE(total(&w), QStringLiteral("1"));
}

void TestFrmQuery::keysTypedIntoLists()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    w.show();
    // Names complete from their list, typed in capitals.
    QComboBox *author = combo(&w, "CmbAuthor");
    author->lineEdit()->setFocus();
    // Lower-case keys complete to the listed name TAGORE.
    QTest::keyClicks(author->lineEdit(), "tag");
    QCOMPARE(author->currentText(), QStringLiteral("TAGORE"));
    // Hindi keys stay as typed: small and capital letters are different
    // characters on the legacy keyboard.
    child<QRadioButton>(&w, "OptTitle0")->setChecked(true);
    // The Hindi combo's line edit is given the focus so the keys reach it.
    QComboBox *hindi = combo(&w, "CmbTitleHnd");
    hindi->lineEdit()->setFocus();
    QTest::keyClicks(hindi->lineEdit(), "xk");
    // hindiComboLegacyText reads back the keys as typed, before any conversion.
    QVERIFY(hindiComboLegacyText(hindi).startsWith(QStringLiteral("xk")));
}

void TestFrmQuery::lookUp_data()
{
    QTest::addColumn<QString>("accession");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("deleteAndLost");
    QTest::addColumn<QString>("total");
    // The columns say whether Save is enabled, whether Delete and Lost are enabled, and the total
    // shown: an issued book can still be saved, but a lost one cannot be changed at all.
    QTest::newRow("in the library") << "101" << QStringList{} << true << true << "1";
    QTest::newRow("issued") << "102" << QStringList{"Book is issued"} << true << false << "1";
    QTest::newRow("lost") << "103" << QStringList{"Book is Lost"} << false << false << "1";
    QTest::newRow("unknown") << "999" << QStringList{"Invalid Accession No."} << false << false << "0";
    // A number holding a quote is refused the same way as an unknown one, and nothing is listed.
    QTest::newRow("not a number") << "10'1" << QStringList{"Invalid Accession No."} << false << false << "0";
}

void TestFrmQuery::lookUp()
{
    QFETCH(QString, accession);
    QFETCH(QStringList, messages);
    QFETCH(bool, save);
    QFETCH(bool, deleteAndLost);
    QFETCH(QString, total);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, accession);
    QCOMPARE(home.messageTexts(), messages);
    // None of these messages carries an icon.
    for (const MessageRecord &m : home.messages)
        QCOMPARE(m.icon, MsgIcon::None);
    QCOMPARE(button(&w, "CmdSave")->isEnabled(), save);
    QCOMPARE(button(&w, "CmdDelete")->isEnabled(), deleteAndLost);
    QCOMPARE(button(&w, "CmdLost")->isEnabled(), deleteAndLost);
    // The local QString named total hides the helper, so the helper is reached as ::total.
    QCOMPARE(::total(&w), total);
    // A total of 1 means the book was found; the window then leaves searching and its exit button
    // reads &Cancel.
    const bool found = total == QLatin1String("1");
    QCOMPARE(listed(&w), found ? QList<qint64>{accession.toLongLong()} : QList<qint64>{});
    QCOMPARE(w.isSearching(), !found);
    QCOMPARE(button(&w, "cmdexit")->text(), found ? QStringLiteral("&Cancel") : QStringLiteral("E&xit"));
    if (accession == QLatin1String("101")) {
        QCOMPARE(combo(&w, "CmbTitle")->currentText(), QStringLiteral("GITANJALI"));
        QCOMPARE(combo(&w, "CmbAuthor")->currentText(), QStringLiteral("TAGORE"));
        QCOMPARE(combo(&w, "CmbPublisher")->currentText(), QStringLiteral("RUPA"));
        QCOMPARE(combo(&w, "CmbSubject")->currentText(), QStringLiteral("HISTORY"));
        QCOMPARE(combo(&w, "CmbStatus")->currentText(), QStringLiteral("Inside Library"));
        // A called-up book's status cannot be edited, while its names can.
        QVERIFY(!combo(&w, "CmbStatus")->isEnabled());
        QVERIFY(combo(&w, "CmbAuthor")->isEnabled());
        QCOMPARE(edit(&w, "TxtEdition")->text(), QStringLiteral("FIRST"));
        QCOMPARE(edit(&w, "TxtPrice")->text(), QStringLiteral("250"));
        QCOMPARE(edit(&w, "TxtAlmirah")->text(), QStringLiteral("A"));
        QCOMPARE(edit(&w, "TxtTagNo")->text(), QStringLiteral("12"));
    }
}

void TestFrmQuery::hindiBookShowsHindiTitle()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    // Calling up book 103, whose title is Hindi, ticks OptTitle0 and shows the Hindi list holding
    // its title.
    callUp(&w, "103");
    QVERIFY(child<QRadioButton>(&w, "OptTitle0")->isChecked());
    QVERIFY(!combo(&w, "CmbTitleHnd")->isHidden());
    QVERIFY(combo(&w, "CmbTitle")->isHidden());
    QCOMPARE(hindiComboLegacyText(combo(&w, "CmbTitleHnd")), kHindiTitle);
    // Back to an English book: the English list shows again.
    callUp(&w, "105");
    // Calling up the English book 105 afterwards must switch the title list back.
    QVERIFY(child<QRadioButton>(&w, "OptTitle1")->isChecked());
    QVERIFY(combo(&w, "CmbTitleHnd")->isHidden());
    QCOMPARE(combo(&w, "CmbTitle")->currentText(), QStringLiteral("THE MOON"));
}

void TestFrmQuery::clickIntoAccessionClears()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, "101");
    // A mouse click into the accession field clears the form and takes the grid back to its 50
    // blank rows.
    QTest::mouseClick(edit(&w, "TxtAccession"), Qt::LeftButton);
    QVERIFY(listed(&w).isEmpty());
    QCOMPARE(grid(&w)->rows() - 1, 50);
    QCOMPARE(total(&w), QString());
    QCOMPARE(edit(&w, "TxtAlmirah")->text(), QString());
    QCOMPARE(combo(&w, "CmbAuthor")->currentText(), QString());
    for (const char *b : {"CmdSave", "CmdDelete", "CmdLost"})
        QVERIFY(!button(&w, b)->isEnabled());
}

void TestFrmQuery::cancelReturnsToSearching()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, "101");
    // While a book is called up, cmdexit reads &Cancel, and clicking it returns the window to
    // searching instead of closing it.
    button(&w, "cmdexit")->click();
    QVERIFY(w.isSearching());
    QCOMPARE(button(&w, "cmdexit")->text(), QStringLiteral("E&xit"));
    QCOMPARE(edit(&w, "TxtAccession")->text(), QString());
    QVERIFY(listed(&w).isEmpty());
    for (const char *c : {"CmbTitle", "CmbAuthor", "CmbPublisher", "CmbSubject", "CmbStatus"})
        QVERIFY(combo(&w, c)->isEnabled());
    for (const char *b : {"CmdSave", "CmdDelete", "CmdLost"})
        QVERIFY(!button(&w, b)->isEnabled());
    // The book's names shown for editing are no criteria afterwards.
    choose(&w, "CmbStatus", "Lost");
    // Had the called-up book's names stayed as criteria, the search would have been narrowed; only
    // the status is applied.
    QCOMPARE(listed(&w), (QList<qint64>{103, 104}));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmQuery::move_data()
{
    QTest::addColumn<qint64>("book");
    QTest::addColumn<QString>("typed");      // into TxtAlmirah
    QTest::addColumn<QString>("shownTag");   // proposed in TxtTagNo
    QTest::addColumn<QString>("editedTag");  // typed over it; empty: kept
    QTest::addColumn<QString>("almirah");    // stored
    QTest::addColumn<int>("bookTag");
    QTest::addColumn<int>("lastA");
    QTest::addColumn<QVariant>("lastNew");
    QTest::addColumn<QString>("message");
    const QString updated = QStringLiteral("Book Detail Updated");
    // Book 101 holds tag 12, the last in A, so moving it out takes A's counter down to 11. B's
    // counter stands at 4, so tag 5 is proposed and stored.
    QTest::newRow("last tag of A to B") << qint64(101) << "B" << "5" << "" << "B" << 5 << 11 << QVariant(5) << updated;
    // Issued books can still be corrected.
    QTest::newRow("earlier tag of A to B") << qint64(102) << "B" << "5" << "" << "B" << 5 << 12 << QVariant(5)
                                           << updated;
    // Book 102 holds an earlier tag of A, so A's counter stays 12. C9 is a new almirah; its
    // counter starts at 1, and the blank typed in "C 9" is dropped.
    QTest::newRow("new almirah, blanks dropped") << qint64(101) << "C 9" << "1" << "" << "C9" << 1 << 11
                                                 << QVariant(1) << updated;
    // The tag of a move comes from the almirah's counter; a tag written over
    // the preview is not taken, and the message says which tag the book got.
    QTest::newRow("new almirah, tag edited") << qint64(102) << "D" << "1" << "6" << "D" << 1 << 12 << QVariant(1)
                                             << updated + QStringLiteral("\rTag No. 1");
}

void TestFrmQuery::move()
{
    QFETCH(qint64, book);
    QFETCH(QString, typed);
    QFETCH(QString, shownTag);
    QFETCH(QString, editedTag);
    QFETCH(QString, almirah);
    QFETCH(int, bookTag);
    QFETCH(int, lastA);
    QFETCH(QVariant, lastNew);
    QFETCH(QString, message);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, QString::number(book));
    home.clearMessages();
    // Cleared after the call-up so that the only message compared is the save's.
    typeAlmirah(&w, typed);
    QCOMPARE(edit(&w, "TxtAlmirah")->text(), almirah);
    QCOMPARE(edit(&w, "TxtTagNo")->text(), shownTag);
    if (!editedTag.isEmpty())
        edit(&w, "TxtTagNo")->setText(editedTag);
    // setText ignores a read-only state, so the save is shown a written tag and must still take
    // the counter's.
    button(&w, "CmdSave")->click();
    QCOMPARE(home.messageTexts(), QStringList{message});
    QCOMPARE(bookValue(book, "almirahno").toString(), almirah);
    QCOMPARE(bookValue(book, "tagno").toInt(), bookTag);
    // lastTag returns a QVariant, and for an almirah with no row it is null.
    QCOMPARE(lastTag("A").toInt(), lastA);
    QCOMPARE(lastTag(almirah), lastNew);
    // B's counter moves from 4 to 5 only when the book went to B.
    QCOMPARE(lastTag("B").toInt(), almirah == QLatin1String("B") ? 5 : 4);
    // Back to searching, with the list read again.
    QVERIFY(w.isSearching());
    // After the save the window searches again with an empty list.
    QVERIFY(listed(&w).isEmpty());
    // The empty status entry lists all five again. Grid column 8 of the moved book's row (its
    // place in the list plus one for the header) shows the new almirah.
    choose(&w, "CmbStatus", QString());
    QCOMPARE(listed(&w).size(), 5);
    QCOMPARE(grid(&w)->textMatrix(listed(&w).indexOf(book) + 1, 8), almirah);
}

void TestFrmQuery::typingStoredAlmirahBackRestoresTag()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, "101");
    // Typing B proposes 5, B's next tag.
    typeAlmirah(&w, "B");
    QCOMPARE(edit(&w, "TxtTagNo")->text(), QStringLiteral("5"));
    // Typing back A, the book's own almirah, shows its own tag 12 again rather than a new one.
    typeAlmirah(&w, "A");
    QCOMPARE(edit(&w, "TxtTagNo")->text(), QStringLiteral("12"));
    button(&w, "CmdSave")->click();
    // Saving back into the same almirah moves neither counter: A stays 12 and B stays 4.
    QCOMPARE(lastTag("A").toInt(), 12);
    QCOMPARE(lastTag("B").toInt(), 4);
    QCOMPARE(bookValue(101, "tagno").toInt(), 12);
}

void TestFrmQuery::saveWritesFields()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, "105");
    // Lower-case o'neil matches the listed O'NEIL and is stored as author 2.
    combo(&w, "CmbAuthor")->setEditText("o'neil");
    combo(&w, "CmbPublisher")->setEditText("PENGUIN");
    combo(&w, "CmbSubject")->setEditText("HISTORY");
    // An edition holding quotes is stored exactly as typed.
    edit(&w, "TxtEdition")->setText("2ND 'REVISED'");
    edit(&w, "TxtPrice")->setText("312.5");
    button(&w, "CmdSave")->click();
    QCOMPARE(home.messageTexts(), QStringList{"Book Detail Updated"});
    QCOMPARE(bookValue(105, "authorid").toInt(), 2);
    QCOMPARE(bookValue(105, "publisherid").toInt(), 2);
    QCOMPARE(bookValue(105, "subject").toString(), QStringLiteral("HISTORY"));
    QCOMPARE(bookValue(105, "edition").toString(), QStringLiteral("2ND 'REVISED'"));
    QCOMPARE(bookValue(105, "price").toDouble(), 312.5);
    // Fields left alone keep their values: title 3, almirah B, tag 2 and B's counter at 4.
    QCOMPARE(bookValue(105, "titleid").toInt(), 3);
    QCOMPARE(bookValue(105, "almirahno").toString(), QStringLiteral("B"));
    QCOMPARE(bookValue(105, "tagno").toInt(), 2);
    QCOMPARE(lastTag("B").toInt(), 4);
}

void TestFrmQuery::saveRefusesUnlistedNames_data()
{
    QTest::addColumn<QString>("comboName");
    QTest::addColumn<QString>("message");
    QTest::newRow("author") << "CmbAuthor" << "Select an Author from the list";
    QTest::newRow("publisher") << "CmbPublisher" << "Select a Publisher from the list";
}

void TestFrmQuery::saveRefusesUnlistedNames()
{
    QFETCH(QString, comboName);
    QFETCH(QString, message);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, "101");
    // The almirah is changed as well, so the checks also show that a refused save writes no
    // counter.
    typeAlmirah(&w, "B");
    combo(&w, comboName)->setEditText("NOBODY");
    button(&w, "CmdSave")->click();
    // The save is refused with the list's message, the book keeps almirah A and author 3, and the
    // window stays on the book.
    QCOMPARE(home.messageTexts(), QStringList{message});
    QCOMPARE(bookValue(101, "almirahno").toString(), QStringLiteral("A"));
    QCOMPARE(bookValue(101, "authorid").toInt(), 3);
    QCOMPARE(lastTag("A").toInt(), 12);
    QCOMPARE(lastTag("B").toInt(), 4);
    QVERIFY(!w.isSearching());
}

void TestFrmQuery::failedSaveLeavesAlmirahsAlone()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    // The engine refuses the book's row after the almirahs were written.
    QVERIFY(RefuseWrites("refuse_101", "update", "book", "new.accessionno = 101", "shelf register locked"));
    FrmQuery w;
    callUp(&w, "101");
    // E has no counter yet, so a save would create one.
    typeAlmirah(&w, "E");
    button(&w, "CmdSave")->click();
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith("Error :"));
    QCOMPARE(lastTag("A").toInt(), 12);
    // The refused book update leaves E without a counter row and A's counter at 12, so the almirah
    // writes do not outlast the failed save.
    QVERIFY(lastTag("E").isNull());
    QCOMPARE(bookValue(101, "almirahno").toString(), QStringLiteral("A"));
    QVERIFY(!w.isSearching());
}

void TestFrmQuery::bookLostMeanwhileIsNotUpdated()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, "101");
    typeAlmirah(&w, "B");
    // Another desk marks it lost before the save.
    QVERIFY(Db::exec("update book set statusid = 'L' where accessionno = 101").ok);
    // The status is checked again at save time, so a book lost meanwhile is refused and neither
    // the book nor any counter changes.
    button(&w, "CmdSave")->click();
    QCOMPARE(home.messageTexts(), QStringList{"Book is Lost"});
    QCOMPARE(bookValue(101, "almirahno").toString(), QStringLiteral("A"));
    QCOMPARE(lastTag("A").toInt(), 12);
    QCOMPARE(lastTag("B").toInt(), 4);
}

void TestFrmQuery::gridClickOpensBookDetail()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    MDIMain main;
    main.show();
    // The window is opened inside the main window so the detail window can open beside it.
    auto *w = qobject_cast<FrmQuery *>(main.showChild("FrmQuery"));
    QVERIFY(w);
    choose(w, "CmbAuthor", "TAGORE");
    QCOMPARE(listed(w), (QList<qint64>{101, 104, 105}));
    FlexGrid *g = grid(w);
    // Model row 1 is the second listed book, 104; a click in any of its columns opens FrmBookDtl
    // on that book.
    emit g->clicked(g->model()->index(1, 3));
    auto *detail = qobject_cast<FrmBookDtl *>(main.childWindow("FrmBookDtl"));
    QVERIFY(detail);
    QCOMPARE(detail->findChild<QLabel *>("LblAccNo")->text(), QStringLiteral("104"));
    QCOMPARE(detail->findChild<QLabel *>("LblStatus")->text(), QStringLiteral("Book is Lost"));
    // A padding row names no book.
    emit g->clicked(g->model()->index(10, 1));
    // Model row 10 lies past the three books listed; clicking it leaves the detail window on 104.
    QCOMPARE(detail->findChild<QLabel *>("LblAccNo")->text(), QStringLiteral("104"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmQuery::deleteOrLostRefused_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("accession");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("critical");
    // An issued book (102) and a lost one (103) are refused with a critical message.
    QTest::newRow("delete issued") << "CmdDelete" << "102" << "Only books present in library can be marked deleted"
                                   << true;
    QTest::newRow("lost issued") << "CmdLost" << "102" << "Only books present in library can be marked lost" << true;
    QTest::newRow("lost already lost") << "CmdLost" << "103" << "Only books present in library can be marked lost"
                                       << true;
    // 0 and letters are refused as invalid before any lookup, without an icon; a well-formed but
    // unknown number gets a critical message.
    QTest::newRow("delete 0") << "CmdDelete" << "0" << "Enter Valid Accession No." << false;
    QTest::newRow("lost letters") << "CmdLost" << "AB" << "Enter Valid Accession No." << false;
    QTest::newRow("delete unknown") << "CmdDelete" << "999" << "Accession Number does not exist" << true;
}

void TestFrmQuery::deleteOrLostRefused()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, accession);
    QFETCH(QString, message);
    QFETCH(bool, critical);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    // The buttons check the book themselves, whatever let them be pressed.
    edit(&w, "TxtAccession")->setText(accession);
    // Enabling the button by hand checks the refusal inside the click handler itself.
    button(&w, buttonName)->setEnabled(true);
    button(&w, buttonName)->click();
    QCOMPARE(home.messageTexts(), QStringList{message});
    QCOMPARE(home.messages.first().icon, critical ? MsgIcon::Critical : MsgIcon::None);
    QCOMPARE(countRows("book"), 5);
    QCOMPARE(countRows("booklost"), 0);
    // Every case leaves all five books, no booklost row, and 102 still issued.
    QCOMPARE(bookValue(102, "statusid").toString(), QStringLiteral("O"));
}

void TestFrmQuery::answeringNoLeavesBook_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("question");
    QTest::newRow("delete") << "CmdDelete" << "Are you sure about deleting book of Accession No. 101?";
    QTest::newRow("lost") << "CmdLost" << "Are you sure about marking lost book of Accession No. 101?";
}

void TestFrmQuery::answeringNoLeavesBook()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, question);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    // Every question is answered No.
    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    FrmQuery w;
    callUp(&w, "101");
    button(&w, buttonName)->click();
    QCOMPARE(home.messageTexts(), QStringList{question});
    // The confirmation is asked with Yes and No buttons and a question icon.
    QCOMPARE(home.messages.first().buttons, MsgButtons::YesNo);
    QCOMPARE(home.messages.first().icon, MsgIcon::Question);
    QCOMPARE(bookValue(101, "statusid").toString(), QStringLiteral("I"));
    QCOMPARE(countRows("booklost"), 0);
    QVERIFY(!w.isSearching());
}

void TestFrmQuery::deleteBook()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, "101");
    button(&w, "CmdDelete")->click();
    QCOMPARE(home.messageTexts(),
             (QStringList{"Are you sure about deleting book of Accession No. 101?", "Book Deleted"}));
    // The book's row is removed: bookValue gives null for it and four books remain.
    QVERIFY(bookValue(101, "statusid").isNull());
    QCOMPARE(countRows("book"), 4);
    QVERIFY(w.isSearching());
    QCOMPARE(edit(&w, "TxtAccession")->text(), QString());
    QCOMPARE(button(&w, "cmdexit")->text(), QStringLiteral("E&xit"));
    // TAGORE's list no longer holds 101.
    choose(&w, "CmbAuthor", "TAGORE");
    QCOMPARE(listed(&w), (QList<qint64>{104, 105}));
}

void TestFrmQuery::markLost()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    callUp(&w, "105");
    button(&w, "CmdLost")->click();
    QCOMPARE(home.messageTexts(),
             (QStringList{"Are you sure about marking lost book of Accession No. 105?", "Book Lost"}));
    QCOMPARE(bookValue(105, "statusid").toString(), QStringLiteral("L"));
    // The booklost row carries today's date in ISO form.
    QCOMPARE(Db::scalar("select count(*) from booklost where accessionno = 105 and lostdate = ?",
                        {QDate::currentDate().toString(Qt::ISODate)})
                 .toInt(),
             1);
    // After marking lost the window searches again, and the lost list now holds 105 beside 103 and
    // 104.
    QVERIFY(w.isSearching());
    choose(&w, "CmbStatus", "Lost");
    QCOMPARE(listed(&w), (QList<qint64>{103, 104, 105}));
    // A lost book can no longer be corrected.
    home.clearMessages();
    callUp(&w, "105");
    QCOMPARE(home.messageTexts(), QStringList{"Book is Lost"});
    QVERIFY(!button(&w, "CmdSave")->isEnabled());
}

void TestFrmQuery::issuedMeanwhileIsNotMarkedLost()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    // Another desk issues the book while the question is open.
    home.answer = [](const MessageRecord &m) {
        // Only the Yes/No question issues the book and answers Yes; every other message box gets
        // Ok.
        if (m.buttons == MsgButtons::YesNo) {
            Db::exec("update book set statusid = 'O' where accessionno = 101");
            return MsgAnswer::Yes;
        }
        return MsgAnswer::Ok;
    };
    FrmQuery w;
    callUp(&w, "101");
    button(&w, "CmdLost")->click();
    // The status is read again after the answer, so the now-issued book is refused, no booklost
    // row is written and it stays issued.
    QCOMPARE(home.messageTexts().last(), QStringLiteral("Only books present in library can be marked lost"));
    QCOMPARE(bookValue(101, "statusid").toString(), QStringLiteral("O"));
    QCOMPARE(countRows("booklost"), 0);

    home.clearMessages();
    // Put back in the library for the Delete case; the handler issues it again at the question, so
    // Delete is refused and all five books remain.
    QVERIFY(Db::exec("update book set statusid = 'I' where accessionno = 101").ok);
    button(&w, "CmdDelete")->click();
    QCOMPARE(home.messageTexts().last(), QStringLiteral("Only books present in library can be marked deleted"));
    QCOMPARE(countRows("book"), 5);
}

void TestFrmQuery::bookingRefused_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("message");
    // Title text that is not a list entry is refused before the member is checked.
    QTest::newRow("no title entry") << "NO SUCH TITLE" << "201" << "Enter Title";
    // A member id of blanks alone counts as no member id.
    QTest::newRow("no member id") << "GITANJALI" << "  " << "Member id cannot be null";
    QTest::newRow("unknown member") << "GITANJALI" << "999" << "Member id does not exist";
    // A member id holding a quote is refused as unknown, even with no title typed.
    QTest::newRow("member id with a quote") << "" << "2'01" << "Member id does not exist";
}

void TestFrmQuery::bookingRefused()
{
    QFETCH(QString, title);
    QFETCH(QString, member);
    QFETCH(QString, message);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    QVERIFY(Db::exec("insert into libmember (memberid,name) values ('201','ARORA')").ok);
    FrmQuery w;
    // The title is typed as edit text, not picked from the list.
    combo(&w, "CmbTitle")->setEditText(title);
    edit(&w, "txtmemberid")->setText(member);
    QTest::keyClick(edit(&w, "txtmemberid"), Qt::Key_Return);
    QCOMPARE(home.messageTexts(), QStringList{message});
    QCOMPARE(countRows("advancedbooking"), 0);
    // A refused booking keeps the member id field showing for another try.
    QVERIFY(!edit(&w, "txtmemberid")->isHidden());
}

void TestFrmQuery::bookingsNumberedFromOne()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    QVERIFY(Db::exec("insert into libmember (memberid,name) values ('201','ARORA')").ok);
    {
        FrmQuery w;
        // The empty first title entry books any title.
        choose(&w, "CmbAuthor", "O'NEIL");
        edit(&w, "txtmemberid")->setText("201");
        QTest::keyClick(edit(&w, "txtmemberid"), Qt::Key_Return);
        QCOMPARE(home.messageTexts(), QStringList{"Booking Number is :1"});
        // A booking hides the member id field and its label, and leaves the chosen criteria in
        // place.
        QVERIFY(edit(&w, "txtmemberid")->isHidden());
        QVERIFY(child<QLabel>(&w, "lblmemberid")->isHidden());
        QCOMPARE(combo(&w, "CmbAuthor")->currentText(), QStringLiteral("O'NEIL"));
    }
    // Columns are read by their place in this query: 0 bookingid, 1 bookingdate, 2 memberid, 3
    // title, 4 publisher, 5 author.
    const Recordset first = Db::query("select bookingid,bookingdate,memberid,title,publisher,author,subject"
                                      " from advancedbooking");
    QCOMPARE(first.recordCount(), 1);
    QCOMPARE(first.valueAt(0, 0).toInt(), 1);
    QCOMPARE(first.valueAt(0, 1).toDate(), QDate::currentDate());
    QCOMPARE(first.valueAt(0, 2).toString(), QStringLiteral("201"));
    QCOMPARE(first.valueAt(0, 3).toString(), QString());
    QCOMPARE(first.valueAt(0, 4).toString(), QString());
    QCOMPARE(first.valueAt(0, 5).toString(), QStringLiteral("O'NEIL"));

    home.clearMessages();
    FrmQuery again;
    choose(&again, "CmbTitle", "GITANJALI");
    edit(&again, "txtmemberid")->setText("201");
    QTest::keyClick(edit(&again, "txtmemberid"), Qt::Key_Return);
    // The second booking takes the next number, 2.
    QCOMPARE(home.messageTexts(), QStringList{"Booking Number is :2"});
    QCOMPARE(Db::scalar("select title from advancedbooking where bookingid = 2").toString(),
             QStringLiteral("GITANJALI"));
}

void TestFrmQuery::listBookingsOfADay()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QDate day(2026, 3, 14);
    // Two bookings fall on day and a third on the day after, which must not be listed.
    QVERIFY(Db::exec("insert into advancedbooking (bookingid,bookingdate,memberid,title,publisher,author,subject)"
                     " values (1,?,'201','GITANJALI','','',''),(2,?,'202','','RUPA','','HISTORY'),"
                     "(3,?,'203','THE MOON','','','')",
                     {day.toString(Qt::ISODate), day.toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate)})
                .ok);
    FrmQuery w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTabBar *tabs = child<QTabWidget>(&w, "SSTab1")->tabBar();
    // Tab 1 holds the advance booking list and its date picker.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto *picker = child<QDateEdit>(&w, "DTPadvance");
    auto *list = child<QTreeView>(&w, "Lvwadvance");
    // Typed and Enter: the day is read once, when settled, not at each key.
    QVERIFY(TypeDate(picker, QStringLiteral("14/3/2026"), false));
    // No message may come while the date is being typed.
    QVERIFY(home.messages.isEmpty());
    QTest::keyClick(picker, Qt::Key_Return);
    QVERIFY(home.messages.isEmpty());
    QAbstractItemModel *m = list->model();
    // Only the day's two bookings are listed. Columns: 0 booking id, 1 member, 2 title, 3
    // publisher, 5 subject.
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Booking ID"));
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("GITANJALI"));
    QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("202"));
    QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("RUPA"));
    QCOMPARE(m->index(1, 5).data().toString(), QStringLiteral("HISTORY"));

    // A day with no booking gives a single message and an empty list.
    QVERIFY(TypeDate(picker, QStringLiteral("16/03/2026")));
    QCOMPARE(home.messageTexts(), QStringList{"No Advance Booking"});
    QCOMPARE(m->rowCount(), 0);
}

// ---------------------------------------------------------------------------
// Save, Delete and Lost act on the book shown

void TestFrmQuery::otherNumberTypedDiscardsTheCopy_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::newRow("save") << "CmdSave";
    QTest::newRow("delete") << "CmdDelete";
    QTest::newRow("lost") << "CmdLost";
}

void TestFrmQuery::otherNumberTypedDiscardsTheCopy()
{
    QFETCH(QString, buttonName);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    callUpByKeys(&w, "101");
    // With 101 called up, the button under test is enabled.
    QVERIFY(button(&w, buttonName)->isEnabled());
    typeInto(edit(&w, "TxtAlmirah"), "B");
    // Another number typed without Enter: the copy shown is gone.
    typeInto(edit(&w, "TxtAccession"), "105");
    // Typing into the accession field does not start a lookup; only Enter does.
    QCOMPARE(edit(&w, "TxtAccession")->text(), QStringLiteral("105"));
    for (const char *b : {"CmdSave", "CmdDelete", "CmdLost"})
        QVERIFY(!button(&w, b)->isEnabled());
    QCOMPARE(edit(&w, "TxtAlmirah")->text(), QString());
    // Clicking the disabled button does nothing and shows no message.
    QTest::mouseClick(button(&w, buttonName), Qt::LeftButton);
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));
    // Neither book changed, nor the almirahs.
    QCOMPARE(countRows("book"), 5);
    QCOMPARE(countRows("booklost"), 0);
    QCOMPARE(bookValue(101, "almirahno").toString(), QStringLiteral("A"));
    QCOMPARE(bookValue(105, "almirahno").toString(), QStringLiteral("B"));
    QCOMPARE(bookValue(105, "tagno").toInt(), 2);
    QCOMPARE(bookValue(105, "statusid").toString(), QStringLiteral("I"));
    QCOMPARE(lastTag("A").toInt(), 12);
    QCOMPARE(lastTag("B").toInt(), 4);

    // Looked up, the new number is the one the buttons act on.
    QTest::keyClick(edit(&w, "TxtAccession"), Qt::Key_Return);
    // After Enter, 105 is called up and its almirah B is shown.
    QCOMPARE(edit(&w, "TxtAlmirah")->text(), QStringLiteral("B"));
    typeInto(edit(&w, "TxtEdition"), "SECOND");
    QTest::mouseClick(button(&w, "CmdSave"), Qt::LeftButton);
    QCOMPARE(home.messageTexts(), QStringList{"Book Detail Updated"});
    QCOMPARE(bookValue(105, "edition").toString(), QStringLiteral("SECOND"));
    // Only 105 takes the new edition; 101 keeps FIRST.
    QCOMPARE(bookValue(101, "edition").toString(), QStringLiteral("FIRST"));
}

void TestFrmQuery::moveTakesTagFromCounterAtSave()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    const QString otherDesk = QStringLiteral("other-desk");
    // A second connection to the same database file plays the other desk.
    QVERIFY(Db::open(otherDesk, withTrailingSeparator(globals().DbFolder) + globals().DbFileName));
    FrmQuery w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    callUpByKeys(&w, "101");
    typeInto(edit(&w, "TxtAlmirah"), "B");
    QCOMPARE(edit(&w, "TxtTagNo")->text(), QStringLiteral("5")); // a preview
    // The proposed tag cannot be edited here, unlike the setText in move.
    QVERIFY(edit(&w, "TxtTagNo")->isReadOnly());
    // Another desk buys a book into B and takes tag 5 meanwhile.
    QVERIFY(Db::exec("update almirah set lasttagno = lasttagno + 1 where almirahno = 'B'", {}, otherDesk).ok);
    QVERIFY(Db::exec("insert into book (accessionno,titleid,authorid,publisherid,almirahno,tagno) values"
                     " (106,2,1,1,'B',5)",
                     {}, otherDesk)
                .ok);
    // The other desk's connection is closed before the save.
    Db::close(otherDesk);
    QTest::mouseClick(button(&w, "CmdSave"), Qt::LeftButton);
    // At save time B's counter reads 5, so the book takes 6 and the message names it.
    QCOMPARE(home.messageTexts(), QStringList{"Book Detail Updated\rTag No. 6"});
    QCOMPARE(bookValue(101, "almirahno").toString(), QStringLiteral("B"));
    QCOMPARE(bookValue(101, "tagno").toInt(), 6);
    QCOMPARE(lastTag("B").toInt(), 6);
    // A's counter drops from 12 to 11 because 101 held A's last tag.
    QCOMPARE(lastTag("A").toInt(), 11);
    // No two copies share a place.
    QCOMPARE(Db::scalar("select count(*) from (select almirahno,tagno from book group by almirahno,tagno"
                        " having count(*) > 1) as twice")
                 .toInt(),
             0);
}

void TestFrmQuery::saveRefusesWhatIsNoNumber_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("saved");
    // Every refused price uses this one message.
    const QString price = QString::fromLatin1(kPriceFormMessage);
    // A comma as decimal mark, an exponent, a negative value and letters are refused, and the
    // price stays 250.
    QTest::newRow("price 12,50") << "TxtPrice" << "12,50" << price << "price" << QVariant(250.0);
    QTest::newRow("price 1e5") << "TxtPrice" << "1e5" << price << "price" << QVariant(250.0);
    QTest::newRow("price -20") << "TxtPrice" << "-20" << price << "price" << QVariant(250.0);
    QTest::newRow("price letters") << "TxtPrice" << "abc" << price << "price" << QVariant(250.0);
    // A comma as thousands separator is accepted: 1,250 is stored as 1250.
    QTest::newRow("price 1,250") << "TxtPrice" << "1,250" << "" << "price" << QVariant(1250.0);
    QTest::newRow("price 99.5") << "TxtPrice" << "99.5" << "" << "price" << QVariant(99.5);
    // An emptied price is stored as null.
    QTest::newRow("price emptied") << "TxtPrice" << "" << "" << "price" << QVariant();
    // The tag must be a positive whole number; refused tags leave the stored tag at 2.
    QTest::newRow("tag 1.5") << "TxtTagNo" << "1.5" << "Enter valid Tag No." << "tagno" << QVariant(2);
    QTest::newRow("tag -3") << "TxtTagNo" << "-3" << "Enter valid Tag No." << "tagno" << QVariant(2);
    QTest::newRow("tag corrected") << "TxtTagNo" << "9" << "" << "tagno" << QVariant(9);
    // An emptied almirah is refused and the book stays in B.
    QTest::newRow("almirah emptied") << "TxtAlmirah" << "" << "Enter Almirah No." << "almirahno" << QVariant("B");
}

void TestFrmQuery::saveRefusesWhatIsNoNumber()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, column);
    QFETCH(QVariant, saved);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    FrmQuery w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    callUpByKeys(&w, "105");
    QLineEdit *box = edit(&w, field);
    typeInto(box, typed);
    // Typing no keys leaves the old text selected after Ctrl+A, so Delete removes it.
    if (typed.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    QTest::mouseClick(button(&w, "CmdSave"), Qt::LeftButton);
    if (message.isEmpty()) {
        QCOMPARE(home.messageTexts(), QStringList{"Book Detail Updated"});
    } else {
        QCOMPARE(home.messageTexts(), QStringList{message});
        // After a refusal the focus goes back to the field that was refused, and the book stays
        // called up.
        QCOMPARE(QApplication::focusWidget(), box);
        QVERIFY(!w.isSearching());
    }
    const QVariant stored = bookValue(105, column);
    // A null saved value means the column must be null; otherwise the two are compared as text.
    QCOMPARE(stored.isNull(), saved.isNull());
    if (!saved.isNull())
        QCOMPARE(stored.toString(), saved.toString());
    // B's counter stays at 4 in every row, since book 105 never leaves B.
    QCOMPARE(lastTag("B").toInt(), 4);
}

void TestFrmQuery::copyWithoutAuthorOrPublisherSaves()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    // Bought with no author or publisher: the purchase made the empty names.
    QVERIFY(Db::exec("insert into author (authorid,name) values (9,'')").ok);
    QVERIFY(Db::exec("insert into publisher (publisherid,name) values (9,'')").ok);
    QVERIFY(Db::exec("insert into book (accessionno,titleid,authorid,publisherid,price,almirahno,tagno,statusid)"
                     " values (106,3,9,9,80,'B',3,'I')")
                .ok);
    FrmQuery w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    callUpByKeys(&w, "106");
    // The empty author name is shown as an empty entry.
    QCOMPARE(combo(&w, "CmbAuthor")->currentText(), QString());
    typeInto(edit(&w, "TxtEdition"), "REPRINT");
    QTest::mouseClick(button(&w, "CmdSave"), Qt::LeftButton);
    QCOMPARE(home.messageTexts(), QStringList{"Book Detail Updated"});
    QCOMPARE(bookValue(106, "edition").toString(), QStringLiteral("REPRINT"));
    QCOMPARE(bookValue(106, "authorid").toInt(), 9);
    QCOMPARE(bookValue(106, "publisherid").toInt(), 9);
    // The save adds no author or publisher; the counts of 4 and 3 include the empty names with id
    // 9.
    QCOMPARE(countRows("author"), 4);
    QCOMPARE(countRows("publisher"), 3);

    // A name chosen from the list still replaces the empty one.
    home.clearMessages();
    // Called up again to start the second edit from the stored row.
    callUpByKeys(&w, "106");
    combo(&w, "CmbAuthor")->setFocus();
    // Typing tag completes to TAGORE, author 3, which replaces the empty author.
    QTest::keyClicks(combo(&w, "CmbAuthor"), "tag");
    QTest::mouseClick(button(&w, "CmdSave"), Qt::LeftButton);
    QCOMPARE(home.messageTexts(), QStringList{"Book Detail Updated"});
    QCOMPARE(bookValue(106, "authorid").toInt(), 3);
}

// ---------------------------------------------------------------------------
// Hindi titles and bookings

void TestFrmQuery::hindiTitleMatchedExactly()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    // Other letters in the legacy encoding, though they differ only in case.
    const QString other = kHindiTitle.toUpper();
    // Title 4 is the upper-cased text stored as Hindi, and title 5 is kHindiTitle stored as
    // English.
    QVERIFY(Db::exec("insert into booktitle (titleid,name,inenglish) values (4,?,false),(5,?,true)", {other, kHindiTitle}).ok);
    QVERIFY(addBook({106, 4, 1, 1, "HISTORY", "B", 3, "I"}));
    QVERIFY(addBook({107, 5, 1, 1, "HISTORY", "B", 4, "I"}));
    FrmQuery w;
    QTest::mouseClick(child<QRadioButton>(&w, "OptTitle0"), Qt::LeftButton);
    // The Hindi list matches case exactly: kHindiTitle lists only 103 and its upper-cased form
    // only 106.
    choose(&w, "CmbTitleHnd", kHindiTitle);
    QCOMPARE(listed(&w), QList<qint64>{103});
    choose(&w, "CmbTitleHnd", other);
    QCOMPARE(listed(&w), QList<qint64>{106});
    // The same letters as an English title are that title alone.
    QTest::mouseClick(child<QRadioButton>(&w, "OptTitle1"), Qt::LeftButton);
    // kHindiTitle chosen in the English list matches only the English title 5, book 107.
    choose(&w, "CmbTitle", kHindiTitle);
    QCOMPARE(listed(&w), QList<qint64>{107});
}

void TestFrmQuery::hindiCompletionComparesShownTexts()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Legacy keys whose order is not the order of the Devanagari they show.
    const QStringList titles{"cyk", "dey", "gj", "ij", "vej", "xksnku", "yx"};
    for (int i = 0; i < titles.size(); ++i)
        QVERIFY(Db::exec("insert into booktitle (titleid,name,inenglish) values (?,?,false)", {i + 1, titles.at(i)}).ok);
    FrmQuery w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(child<QRadioButton>(&w, "OptTitle0"), Qt::LeftButton);
    QComboBox *hindi = combo(&w, "CmbTitleHnd");
    for (const QString &title : titles) {
        hindi->setFocus();
        // The edit text is cleared so each title's completion starts afresh.
        hindi->setEditText(QString());
        // Only the first key is typed; completion must reach that title's shown text.
        QTest::keyClicks(hindi, title.left(1));
        QVERIFY2(hindi->currentText() == hindiDisplayText(title), qPrintable(title));
    }
}

void TestFrmQuery::hindiBookingStoresItsTitle()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    QVERIFY(Db::exec("insert into libmember (memberid,name) values ('201','ARORA')").ok);
    FrmQuery w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(child<QRadioButton>(&w, "OptTitle0"), Qt::LeftButton);
    choose(&w, "CmbTitleHnd", kHindiTitle);
    typeInto(edit(&w, "txtmemberid"), "201");
    QTest::keyClick(edit(&w, "txtmemberid"), Qt::Key_Return);
    QCOMPARE(home.messageTexts(), QStringList{"Booking Number is :1"});
    // The booking stores the title's stored text, not its shown text.
    QCOMPARE(Db::scalar("select title from advancedbooking where bookingid = 1").toString(), kHindiTitle);
}

void TestFrmQuery::bookingWithNoCriterionRefused()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addCatalogue());
    QVERIFY(Db::exec("insert into libmember (memberid,name) values ('201','ARORA')").ok);
    FrmQuery w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    typeInto(edit(&w, "txtmemberid"), "201");
    QTest::keyClick(edit(&w, "txtmemberid"), Qt::Key_Return);
    // A member id alone, with no criterion chosen, is refused and no booking row is written.
    QCOMPARE(home.messageTexts(), QStringList{"Choose the Title, Author, Publisher or Subject to book"});
    QCOMPARE(countRows("advancedbooking"), 0);
    QVERIFY(!edit(&w, "txtmemberid")->isHidden());
}

QTEST_MAIN(TestFrmQuery)
#include "tst_frmquery.moc"
