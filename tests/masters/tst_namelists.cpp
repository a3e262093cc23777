// The subjects, authors and publishers windows: one pattern, driven over the
// three windows by one table of their differences.

#include "masters/namelist.h"
#include "masters/namelistwindow.h"
#include "masters/masterstest.h"
#include "shell/childwindows.h"
#include "widgets/routines.h"
#include "support/testhome.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace MastersTest;

// Runs one set of tests over the subjects, authors and publishers windows, each created by class
// name through createChildWindow. Each data-driven test gets its three rows from addFamilyRows,
// and the helpers read the current row's table, id column and name column through QTest::qData to
// build SQL for whichever window is under test. Tests seed names with insertName, drive the window
// by typing into TxtName, double-clicking or pressing keys on grid rows, then check the grid, the
// recorded messages and the tables. publisherOrder and subjectRenameAndBooksChangeTogether each
// run once, outside the table.
class TestNameLists : public QObject
{
    Q_OBJECT

private slots:
    // Checks the publishers' order function directly, without any window.
    void publisherOrder();

    // Each _data slot only fills the shared table, so every test below runs once for each of the
    // three windows.
    void opening_data() { addFamilyRows(); }
    void opening();
    void addGivesIdOneThenLargestPlusOne_data() { addFamilyRows(); }
    void addGivesIdOneThenLargestPlusOne();
    void addAnsweredNoChangesNothing_data() { addFamilyRows(); }
    void addAnsweredNoChangesNothing();
    void duplicateIsRefused_data() { addFamilyRows(); }
    void duplicateIsRefused();
    void blankNameIsRefused_data() { addFamilyRows(); }
    void blankNameIsRefused();
    void largestIdIsRefused_data() { addFamilyRows(); }
    void largestIdIsRefused();
    void idsGoPastSixteenBits_data() { addFamilyRows(); }
    void idsGoPastSixteenBits();
    void nameWithQuote_data() { addFamilyRows(); }
    void nameWithQuote();
    void filterWhileTyping_data() { addFamilyRows(); }
    void filterWhileTyping();
    void renameReachesBooksOnlyForSubjects_data() { addFamilyRows(); }
    void renameReachesBooksOnlyForSubjects();
    // Subjects only: the rename must fail as a whole when the books cannot be updated.
    void subjectRenameAndBooksChangeTogether();
    void renameFromEmptyRowAddsInstead_data() { addFamilyRows(); }
    void renameFromEmptyRowAddsInstead();
    void deleteAsksAndKeepsRowCount_data() { addFamilyRows(); }
    void deleteAsksAndKeepsRowCount();
    void fullStopOnGrid_data() { addFamilyRows(); }
    void fullStopOnGrid();
    void escapeClosesWindow_data() { addFamilyRows(); }
    void escapeClosesWindow();

private:
    void addFamilyRows();

    // Per-row context: the window under test and its controls.
    struct Window
    {
        // Owns the window that createChildWindow returns; it stays null when the class name gives
        // no window.
        std::unique_ptr<QWidget> widget;
        QLineEdit *txtName = nullptr;
        // Found by the current row's gridName, since the grid's object name differs between
        // windows.
        FlexGrid *grid = nullptr;
    };
    Window openWindow();
    void addByTyping(Window &w, const QString &keys);
    // These three read the current data row, so they only work while a data-driven test is
    // running.
    QString table() const;
    QString idColumn() const;
    QString nameColumn() const;
    // Returns 0 when no row has the name, which the tests use to check that a name is gone.
    int idOf(const QString &name) const;
    void insertName(int id, const QString &name) const;
};

// Declares the columns, then adds one row per window. The rows differ only in their texts and SQL
// names and in three behaviours: subjects rename the subject held in book, authors drop a row from
// the grid on a full stop, and publishers sort names their own way. Subjects and authors share the
// grid name MSFAuthor.
void TestNameLists::addFamilyRows()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("gridName");
    QTest::addColumn<QString>("columnHeading");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("idColumn");
    QTest::addColumn<QString>("nameColumn");
    QTest::addColumn<QString>("duplicateMessage");
    QTest::addColumn<QString>("deleteQuestion");
    QTest::addColumn<QString>("blankMessage");
    QTest::addColumn<int>("openingWidth");
    QTest::addColumn<bool>("booksFollowRename");
    QTest::addColumn<bool>("fullStopRemovesRow");
    // The grid's order of the names abc, ABD and Abe.
    QTest::addColumn<QStringList>("gridOrder");

    // Subjects and authors are expected to show abc, ABD, Abe; the publishers row expects the
    // order PublisherNameBefore gives instead, ABD, Abe, abc.
    const QStringList byQuery = {"abc", "ABD", "Abe"};
    QTest::newRow("subjects") << "FrmSubject" << "Subjects" << "SUBJECTS" << "Subject Name :" << "MSFAuthor"
                              << "Subject Name" << "subjects" << "Subid" << "subname" << "Subject already exist!"
                              << "Are you sure about deleting Subject " << "Subject Name Can't be Blank" << 6000
                              << true << false << byQuery;
    QTest::newRow("authors") << "FrmAuthor" << "Authors" << "AUTHORS" << "Author Name :" << "MSFAuthor"
                             << "Author Name" << "author" << "authorid" << "name" << "Author already exist!"
                             << "Are you sure about deleting author " << "Author Name Can't be Blank" << 5800
                             << false << true << byQuery;
    QTest::newRow("publishers") << "FrmPublisher" << "Publishers" << "PUBLISHERS" << "Publisher Name :" << "MSFPub"
                                << "Publisher Name" << "publisher" << "publisherid" << "name"
                                << "Publisher already exist!" << "Are you sure about deleting Publisher "
                                << "Publisher Name Can't be Blank" << 6000 << false << false
                                << QStringList{"ABD", "Abe", "abc"};
}

QString TestNameLists::table() const
{
    // qData returns the current row's cell for that column; the cast holds because the column is
    // declared as QString.
    return *static_cast<QString *>(QTest::qData("table", qMetaTypeId<QString>()));
}

QString TestNameLists::idColumn() const
{
    return *static_cast<QString *>(QTest::qData("idColumn", qMetaTypeId<QString>()));
}

QString TestNameLists::nameColumn() const
{
    return *static_cast<QString *>(QTest::qData("nameColumn", qMetaTypeId<QString>()));
}

int TestNameLists::idOf(const QString &name) const
{
    // Table and column names are spliced in with arg because SQL identifiers cannot be bound; the
    // name itself is bound to a placeholder, so quoted names need no escaping.
    const QVariant id = scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(idColumn(), table(), nameColumn()),
                               {name});
    return id.isNull() ? 0 : id.toInt();
}

void TestNameLists::insertName(int id, const QString &name) const
{
    QVERIFY(exec(QStringLiteral("insert into %1 (%2, %3) values (?, ?)").arg(table(), idColumn(), nameColumn()),
                 {id, name}));
}

TestNameLists::Window TestNameLists::openWindow()
{
    // QFETCH works inside this helper because it reads the data row of the test that calls it.
    QFETCH(QString, className);
    QFETCH(QString, gridName);
    Window w;
    // reset takes ownership of the raw window; on a null window the helper returns early with all
    // pointers null, which opening checks.
    w.widget.reset(createChildWindow(className));
    if (!w.widget)
        return w;
    w.txtName = w.widget->findChild<QLineEdit *>(QStringLiteral("TxtName"));
    w.grid = w.widget->findChild<FlexGrid *>(gridName);
    w.widget->show();
    if (!QTest::qWaitForWindowExposed(w.widget.get()))
        qWarning("window not exposed");
    return w;
}

void TestNameLists::addByTyping(Window &w, const QString &keys)
{
    // The box is cleared first so only the given keys are in it; Return is what asks for the add
    // or completes a rename.
    w.txtName->clear();
    QTest::keyClicks(w.txtName, keys);
    QTest::keyClick(w.txtName, Qt::Key_Return);
}

// ---------------------------------------------------------------------------

void TestNameLists::publisherOrder()
{
    // Worked cases: ABD comes before Abe, and Abe before abc. A non-empty name comes before an
    // empty one, and equal names are not ordered, so the order is strict.
    QVERIFY(PublisherNameBefore("ABD", "Abe"));
    QVERIFY(PublisherNameBefore("Abe", "abc"));
    QVERIFY(!PublisherNameBefore("abc", "Abe"));
    QVERIFY(PublisherNameBefore("Z", QString()));
    QVERIFY(!PublisherNameBefore(QString(), "A"));
    QVERIFY(!PublisherNameBefore(QString(), QString()));
    QVERIFY(!PublisherNameBefore("SAME", "SAME"));
}

void TestNameLists::opening()
{
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QString, heading);
    QFETCH(QString, label);
    QFETCH(QString, columnHeading);
    QFETCH(int, openingWidth);
    QFETCH(QStringList, gridOrder);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(isChildWindowRegistered(className));
    // The names are inserted in an order unlike the expected grid order, so a match shows the grid
    // sorts them.
    insertName(1, "abc");
    insertName(2, "Abe");
    insertName(3, "ABD");

    Window w = openWindow();
    QVERIFY(w.widget && w.txtName && w.grid);
    QCOMPARE(w.widget->windowTitle(), caption);
    QCOMPARE(w.widget->findChild<QLabel *>("Label1")->text(), heading);
    QCOMPARE(w.widget->findChild<QLabel *>("Label3")->text(), label);
    QCOMPARE(w.grid->textMatrix(0, 1), columnHeading);
    QCOMPARE(w.grid->cols(), 2);
    // With three names the grid still has kMinimumRows rows, the rest shown empty.
    QCOMPARE(w.grid->rows(), NameListSide::kMinimumRows);
    // The first fill uses the row's opening width, passed through TwipsToPixels.
    QCOMPARE(w.grid->columnWidth(0), TwipsToPixels(openingWidth));
    QCOMPARE(gridNames(w.grid), gridOrder);
    QVERIFY(home.messages.isEmpty());

    // Every later refill uses the narrower width.
    addByTyping(w, "Abf");
    QCOMPARE(w.grid->columnWidth(0), TwipsToPixels(NameListSide::kRefillWidth));
    // The typed Abf is stored in capitals, giving four names.
    QCOMPARE(gridNames(w.grid).size(), 4);
    QVERIFY(gridNames(w.grid).contains("ABF"));
}

void TestNameLists::addGivesIdOneThenLargestPlusOne()
{
    TestHome home;
    QVERIFY(home.isValid());
    Window w = openWindow();
    QVERIFY(w.widget);
    QVERIFY(gridNames(w.grid).isEmpty());
    QCOMPARE(w.grid->rows(), NameListSide::kMinimumRows);

    addByTyping(w, "history"); // typed letters become capitals
    // The add asks for confirmation once; with no answer function set the confirmation goes
    // through.
    QCOMPARE(home.messages.size(), 1);
    const MessageRecord ask = home.messages.first();
    QCOMPARE(ask.text, QStringLiteral("Add Data to List"));
    QCOMPARE(ask.title, QStringLiteral("Add Confirmation"));
    QCOMPARE(ask.buttons, MsgButtons::YesNo);
    QCOMPARE(ask.icon, MsgIcon::Question);
    QCOMPARE(idOf("HISTORY"), 1);
    QVERIFY(w.txtName->text().isEmpty());
    QCOMPARE(gridNames(w.grid), QStringList{"HISTORY"});

    // Id 41 is set by hand, so the next add gets 42, the largest id plus one, not the row count:
    // the table then holds 3 rows.
    insertName(41, "POETRY");
    addByTyping(w, "  drama  ");
    QCOMPARE(idOf("DRAMA"), 42); // trimmed, largest + 1
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table())), 3);
    // Three names still fit in the minimum row count, so the grid does not grow.
    QCOMPARE(w.grid->rows(), NameListSide::kMinimumRows);
}

void TestNameLists::addAnsweredNoChangesNothing()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Every question is answered No, so the add must stop after asking.
    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    Window w = openWindow();
    addByTyping(w, "HISTORY");
    QCOMPARE(home.messageTexts(), QStringList{"Add Data to List"});
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table())), 0);
    // The box keeps its text after the refusal.
    QCOMPARE(w.txtName->text(), QStringLiteral("HISTORY"));
}

void TestNameLists::duplicateIsRefused()
{
    QFETCH(QString, duplicateMessage);
    TestHome home;
    QVERIFY(home.isValid());
    insertName(1, "HISTORY");
    Window w = openWindow();
    // The blanks and lower case are still matched against HISTORY. The box shows the typed text in
    // capitals, blanks kept, and two messages appear: the confirmation, then the refusal titled
    // kAppTitle.
    addByTyping(w, " history ");
    QCOMPARE(home.messageTexts(), (QStringList{"Add Data to List", duplicateMessage}));
    QCOMPARE(home.messages.last().buttons, MsgButtons::Ok);
    QCOMPARE(home.messages.last().icon, MsgIcon::None);
    QCOMPARE(home.messages.last().title, kAppTitle);
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table())), 1);
    QCOMPARE(w.txtName->text(), QStringLiteral(" HISTORY "));
}

void TestNameLists::blankNameIsRefused()
{
    QFETCH(QString, blankMessage);
    TestHome home;
    QVERIFY(home.isValid());
    Window w = openWindow();
    // An empty box: Enter does nothing at all.
    QTest::keyClick(w.txtName, Qt::Key_Return);
    QVERIFY(home.messages.isEmpty());
    // Blanks only: refused, since a nameless row could never be told apart
    // from the grid's empty rows nor deleted.
    addByTyping(w, "   ");
    QCOMPARE(home.messageTexts(), QStringList{blankMessage});
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table())), 0);
    // The blanks stay in the box, nothing is written, and the refusal comes without a
    // confirmation.
    QCOMPARE(w.txtName->text(), QStringLiteral("   "));
}

void TestNameLists::largestIdIsRefused()
{
    TestHome home;
    QVERIFY(home.isValid());
    // With kLargestMasterId already taken, the next id would be past the limit: the add is
    // confirmed, then refused with kMasterIdsExhausted, and the box keeps its text.
    insertName(kLargestMasterId, "LAST");
    Window w = openWindow();
    addByTyping(w, "ONE MORE");
    QCOMPARE(home.messageTexts(), (QStringList{"Add Data to List", kMasterIdsExhausted}));
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table())), 1);
    QCOMPARE(w.txtName->text(), QStringLiteral("ONE MORE"));
}

void TestNameLists::idsGoPastSixteenBits()
{
    TestHome home;
    QVERIFY(home.isValid());
    // 32767 is the largest signed 16-bit value; the next add must store 32768, read back as a
    // 64-bit number.
    insertName(32767, "LAST OF SIXTEEN BITS");
    Window w = openWindow();
    addByTyping(w, "ONE MORE");
    QCOMPARE(home.messageTexts(), QStringList{"Add Data to List"});
    QCOMPARE(Db::scalar(QStringLiteral("select max(%1) from %2").arg(idColumn(), table())).toLongLong(), 32768);
}

void TestNameLists::nameWithQuote()
{
    QFETCH(QString, deleteQuestion);
    TestHome home;
    QVERIFY(home.isValid());
    insertName(1, "OLIVER");
    Window w = openWindow();

    // OLIVER holds id 1, so the quoted name gets id 2. The repeat adds a confirmation and a
    // duplicate refusal, three messages in all.
    addByTyping(w, "o'neil");
    QCOMPARE(idOf("O'NEIL"), 2);
    addByTyping(w, "o'neil");
    QCOMPARE(home.messages.size(), 3); // the second one is a duplicate
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table())), 2);

    w.txtName->clear();
    // Filtering also works with a quote in the typed text.
    QTest::keyClicks(w.txtName, "o'n");
    QCOMPARE(gridNames(w.grid), QStringList{"O'NEIL"});

    // A double-click loads the name into the box for a rename; Return then renames the row in
    // place, keeping id 2.
    doubleClickRow(w.grid, gridRowOf(w.grid, "O'NEIL"));
    QCOMPARE(w.txtName->text(), QStringLiteral("O'NEIL"));
    w.txtName->clear();
    QTest::keyClicks(w.txtName, "o'brien's");
    QTest::keyClick(w.txtName, Qt::Key_Return);
    QCOMPARE(idOf("O'BRIEN'S"), 2);

    home.clearMessages();
    // Delete on the row asks the row's question followed by the name; with the default answer only
    // that row goes, and OLIVER stays.
    pressOnRow(w.grid, gridRowOf(w.grid, "O'BRIEN'S"), Qt::Key_Delete);
    QCOMPARE(home.messageTexts(), QStringList{deleteQuestion + "O'BRIEN'S"});
    QCOMPARE(idOf("O'BRIEN'S"), 0);
    QCOMPARE(idOf("OLIVER"), 1);
}

void TestNameLists::filterWhileTyping()
{
    TestHome home;
    QVERIFY(home.isValid());
    insertName(1, "HISTORY");
    insertName(2, "HINDI");
    insertName(3, "HIGH");
    insertName(4, "SCIENCE");
    Window w = openWindow();
    const QStringList all = gridNames(w.grid);
    QCOMPARE(all.size(), 4);

    // Typed lower-case letters filter as capitals: HI keeps HIGH, HINDI and HISTORY in sorted
    // order and drops SCIENCE. A refill keeps the minimum row count and uses the narrower width.
    QTest::keyClicks(w.txtName, "hi");
    QCOMPARE(gridNames(w.grid), (QStringList{"HIGH", "HINDI", "HISTORY"}));
    QCOMPARE(w.grid->rows(), NameListSide::kMinimumRows);
    QCOMPARE(w.grid->columnWidth(0), TwipsToPixels(NameListSide::kRefillWidth));
    QTest::keyClicks(w.txtName, "s");
    QCOMPARE(gridNames(w.grid), QStringList{"HISTORY"});

    // No name matches: the grid keeps what it showed.
    QTest::keyClicks(w.txtName, "x");
    // The box reads HISX, which matches no name.
    QCOMPARE(w.txtName->text(), QStringLiteral("HISX"));
    QCOMPARE(gridNames(w.grid), QStringList{"HISTORY"});
    QCOMPARE(w.grid->rows(), NameListSide::kMinimumRows);

    // An emptied box shows every name again.
    w.txtName->clear();
    QCOMPARE(gridNames(w.grid), all);
    QVERIFY(home.messages.isEmpty());
}

void TestNameLists::renameReachesBooksOnlyForSubjects()
{
    QFETCH(bool, booksFollowRename);
    TestHome home;
    QVERIFY(home.isValid());
    // Ids 5 and 6 are used both as name-table ids and as the books' author and publisher ids, so a
    // rename could be seen reaching either.
    insertName(5, "OLD NAME");
    insertName(6, "OTHER");
    // A book that names the subject and holds the author and publisher ids.
    QVERIFY(exec("insert into book (accessionno, titleid, publisherid, authorid, subject, inenglish)"
                 " values (1, 1, 5, 5, 'OLD NAME', true)"));
    QVERIFY(exec("insert into book (accessionno, titleid, publisherid, authorid, subject, inenglish)"
                 " values (2, 1, 6, 6, 'OTHER', true)"));
    Window w = openWindow();

    // The double-click puts the window into rename mode for OLD NAME.
    doubleClickRow(w.grid, gridRowOf(w.grid, "OLD NAME"));
    QCOMPARE(w.txtName->text(), QStringLiteral("OLD NAME"));
    // Typing while renaming does not filter.
    const QStringList before = gridNames(w.grid);
    w.txtName->clear();
    QTest::keyClicks(w.txtName, "ot");
    QCOMPARE(gridNames(w.grid), before);
    w.txtName->clear();
    QTest::keyClicks(w.txtName, "new name");
    QTest::keyClick(w.txtName, Qt::Key_Return);

    QVERIFY(home.messages.isEmpty()); // a rename asks nothing
    // The rename keeps id 5 and the old name no longer exists. The box is cleared, and the grid
    // shows both names again, unfiltered.
    QCOMPARE(idOf("NEW NAME"), 5);
    QCOMPARE(idOf("OLD NAME"), 0);
    QCOMPARE(w.txtName->text(), QString());
    QCOMPARE(gridNames(w.grid), (QStringList{"NEW NAME", "OTHER"}));
    // Only the subjects row expects book.subject to follow the rename; the other book's subject
    // and the author id do not change.
    QCOMPARE(scalar("select subject from book where accessionno = 1").toString(),
             booksFollowRename ? QStringLiteral("NEW NAME") : QStringLiteral("OLD NAME"));
    QCOMPARE(scalar("select subject from book where accessionno = 2").toString(), QStringLiteral("OTHER"));
    QCOMPARE(scalar("select authorid from book where accessionno = 1").toInt(), 5);

    // The rename is over: typing filters again.
    QTest::keyClicks(w.txtName, "ot");
    QCOMPARE(gridNames(w.grid), QStringList{"OTHER"});
}

void TestNameLists::subjectRenameAndBooksChangeTogether()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Runs only for the subjects window, so the SQL names are written out directly.
    QVERIFY(exec("insert into subjects (Subid, subname) values (1, 'POETRY')"));
    QVERIFY(exec("insert into book (accessionno, titleid, publisherid, authorid, subject, inenglish)"
                 " values (1, 1, 1, 1, 'POETRY', true)"));
    // The books cannot be changed: the subject must not change either.
    QVERIFY(RefuseWrites("book_locked", "update", "book", {}, "books locked"));
    std::unique_ptr<QWidget> w(createChildWindow("FrmSubject"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *grid = w->findChild<FlexGrid *>("MSFAuthor");
    auto *txtName = w->findChild<QLineEdit *>("TxtName");
    doubleClickRow(grid, gridRowOf(grid, "POETRY"));
    txtName->clear();
    QTest::keyClicks(txtName, "verse");
    QTest::keyClick(txtName, Qt::Key_Return);

    // The rename gives one error message carrying the refusal's text, and neither subjects nor
    // book changes, so the two writes stand or fall together.
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith("Error :"));
    QVERIFY(home.messages.first().text.contains("books locked"));
    QCOMPARE(count("select count(*) from subjects where subname = 'POETRY'"), 1);
    QCOMPARE(count("select count(*) from subjects where subname = 'VERSE'"), 0);
    QCOMPARE(scalar("select subject from book").toString(), QStringLiteral("POETRY"));
    QCOMPARE(txtName->text(), QStringLiteral("VERSE")); // kept for another try

    // Once writes to book are allowed again, pressing Return on the kept text completes the rename
    // with no new message. Subid stays 1 and the book follows.
    QVERIFY(AllowWrites("book_locked", "book"));
    QTest::keyClick(txtName, Qt::Key_Return);
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(count("select count(*) from subjects where subname = 'VERSE' and Subid = 1"), 1);
    QCOMPARE(scalar("select subject from book").toString(), QStringLiteral("VERSE"));
}

void TestNameLists::renameFromEmptyRowAddsInstead()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Old data may hold a nameless row, and books without a subject.
    insertName(3, "");
    insertName(4, "KEEP");
    QVERIFY(exec("insert into book (accessionno, titleid, publisherid, authorid, subject, inenglish)"
                 " values (1, 1, 3, 3, '', true)"));
    Window w = openWindow();
    // Row 10 shows no name. Double-clicking it loads an empty box, so Return adds a new name,
    // FRESH with id 5 (largest plus one), rather than renaming the nameless row.
    const int emptyRow = 10;
    QVERIFY(w.grid->textMatrix(emptyRow, 1).isEmpty());
    doubleClickRow(w.grid, emptyRow);
    QVERIFY(w.txtName->text().isEmpty());
    QTest::keyClicks(w.txtName, "fresh");
    QTest::keyClick(w.txtName, Qt::Key_Return);

    QCOMPARE(home.messageTexts(), QStringList{"Add Data to List"});
    QCOMPARE(idOf("FRESH"), 5);
    QCOMPARE(idOf("KEEP"), 4);
    // The nameless row and the book with an empty subject are both left as they were.
    QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 = ''").arg(table(), nameColumn())), 1);
    QCOMPARE(scalar("select subject from book where accessionno = 1").toString(), QString());
}

void TestNameLists::deleteAsksAndKeepsRowCount()
{
    QFETCH(QString, deleteQuestion);
    TestHome home;
    QVERIFY(home.isValid());
    insertName(1, "ALPHA");
    insertName(2, "BETA");
    Window w = openWindow();
    const int rows = w.grid->rows();

    // An empty row: nothing is asked.
    pressOnRow(w.grid, 20, Qt::Key_Delete);
    QVERIFY(home.messages.isEmpty());

    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    pressOnRow(w.grid, gridRowOf(w.grid, "ALPHA"), Qt::Key_Delete);
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(home.messages.first().text, deleteQuestion + "ALPHA");
    QCOMPARE(home.messages.first().title, QStringLiteral("Delete Confirmation"));
    QCOMPARE(home.messages.first().buttons, MsgButtons::YesNo);
    QCOMPARE(home.messages.first().icon, MsgIcon::Question);
    QCOMPARE(idOf("ALPHA"), 1);

    home.answer = {};
    // With the filter text AL in the box, a confirmed delete removes ALPHA alone. The grid keeps
    // its row count and the box keeps its text.
    w.txtName->setText("AL");
    pressOnRow(w.grid, gridRowOf(w.grid, "ALPHA"), Qt::Key_Delete);
    QCOMPARE(idOf("ALPHA"), 0);
    QCOMPARE(idOf("BETA"), 2);
    QCOMPARE(w.grid->rows(), rows);
    QVERIFY(!gridNames(w.grid).contains("ALPHA"));
    QCOMPARE(w.txtName->text(), QStringLiteral("AL")); // the box keeps its text
}

void TestNameLists::fullStopOnGrid()
{
    QFETCH(bool, fullStopRemovesRow);
    TestHome home;
    QVERIFY(home.isValid());
    insertName(1, "ALPHA");
    insertName(2, "BETA");
    Window w = openWindow();
    const int rows = w.grid->rows();
    // A full stop on a row removes it from the grid only for the authors window. The other windows
    // keep it, and the table keeps both rows either way.
    pressOnRow(w.grid, gridRowOf(w.grid, "ALPHA"), Qt::Key_Period);
    QCOMPARE(gridNames(w.grid), fullStopRemovesRow ? QStringList{"BETA"} : (QStringList{"ALPHA", "BETA"}));
    QCOMPARE(w.grid->rows(), rows);
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table())), 2); // the table is not touched
    QVERIFY(home.messages.isEmpty());
}

void TestNameLists::escapeClosesWindow()
{
    QFETCH(QString, className);
    TestHome home;
    QVERIFY(home.isValid());
    // On its own.
    Window w = openWindow();
    QVERIFY(w.widget->isVisible());
    // On its own, Escape in the name box hides the window.
    QTest::keyClick(w.txtName, Qt::Key_Escape);
    QVERIFY(!w.widget->isVisible());

    // In the main window's area, the frame goes too.
    QMdiArea area;
    QWidget *child = createChildWindow(className);
    // In an MDI area with WA_DeleteOnClose, Escape must close the frame too, which deletes it. The
    // QPointer turns null once that happens.
    QPointer<QMdiSubWindow> sub = area.addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    sub->show();
    QTest::keyClick(child->findChild<QLineEdit *>("TxtName"), Qt::Key_Escape);
    // QTRY_VERIFY lets the event loop run, since a close with WA_DeleteOnClose deletes the frame
    // through deleteLater rather than at once.
    QTRY_VERIFY(sub.isNull());
}

QTEST_MAIN(TestNameLists)
#include "tst_namelists.moc"
