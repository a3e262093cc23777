/*
 * Checks the book purchase window, FrmBookPurchase, where the operator gives a vendor, bill and
 * date, lists one line per copy bought in the MSFDtl grid with CmdToList, and writes the lines as
 * book rows with CmdSave. Window finds controls by object name and fills or adds an Entry, so each
 * test reads as operator steps; openShown and typeInto make focus and key handling real where a
 * test depends on them. The tests cover the checks on adding, accession numbering, almirah tags,
 * undo and remove, completion in the combos and Hindi titles. They also cover the save, including
 * rows another desk changes meanwhile and single lines that fail while the rest are saved. Each
 * test opens its own TestHome, and exec registers the rows it inserts with IdsFollowRows.
 */
#include "books/frmbookpurchase.h"
#include "books/purchaserules.h"
#include "data/database.h"
#include "hindi/devlys.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "shell/sidebar.h"
#include "support/libraries.h"
#include "support/operatorkeys.h"
#include "support/testhome.h"
#include "widgets/flexgrid.h"
#include "widgets/hinditext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Returns the first column of the first row of the query; used for counts and single values.
QVariant scalar(const QString &sql, const QVariantList &binds = {})
{
    return Db::scalar(sql, binds);
}

// Runs a statement and logs the SQL with the error text when it fails, so a failing setup step
// names its statement in the output.
bool exec(const QString &sql, const QVariantList &binds = {})
{
    const DbResult r = Db::exec(sql, binds);
    // The failure is logged here but still reported by the return value below, so
    // QVERIFY(exec(...)) also fails the test.
    if (!r.ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(r.error));
    // Rows written with their ids: the windows' new ids come after them.
    return r.ok && (!sql.startsWith(QLatin1String("insert")) || IdsFollowRows());
}

// Inserts accession numbers from..to inclusive, each on almirah Z9 with its own number as tag and
// title, author and publisher id 1. When from is above to, as with addBooks(1, 0) in the
// empty-table row, it inserts nothing and returns true.
bool addBooks(int from, int to)
{
    for (int n = from; n <= to; ++n) {
        if (!exec(QStringLiteral("insert into book (accessionno,titleid,authorid,publisherid,almirahno,tagno)"
                                 " values (?,1,1,1,'Z9',?)"),
                  {n, n}))
            return false;
    }
    return true;
}

// One line as the operator types it.
struct Entry
{
    // Tests build entries by brace initialisation in field order {accNo, title, almirah, price,
    // hindi, author, publisher, subject, edition}, so reordering these fields changes every test.
    QString accNo;
    QString title;
    // With these defaults an entry is valid when only the number and title are given: almirah A1,
    // price 100, English medium.
    QString almirah = QStringLiteral("A1");
    QString price = QStringLiteral("100");
    // Chooses which title control fill writes and which medium radio it checks.
    bool hindi = false;
    // Left empty, these are written as empty text by fill, replacing whatever the window held.
    QString author;
    QString publisher;
    QString subject;
    QString edition;
};

// Reaches the controls of one FrmBookPurchase by object name and performs operator steps on them;
// it owns nothing and holds only the pointer.
class Window
{
public:
    explicit Window(FrmBookPurchase *w) : w(w) {}
    FrmBookPurchase *w;

    template <class T>
    T *get(const char *name) const
    {
        // Null when no child has this name and type; the warning names the control, so the log
        // shows it before the null is used.
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            qWarning("no control %s", name);
        return c;
    }
    QLineEdit *edit(const char *name) const { return get<QLineEdit>(name); }
    QComboBox *combo(const char *name) const { return get<QComboBox>(name); }
    QPushButton *button(const char *name) const { return get<QPushButton>(name); }
    // The list grid; its row 0 holds the headings, so lines start at row 1.
    FlexGrid *grid() const { return get<FlexGrid>("MSFDtl"); }
    QString cell(int row, int col) const { return grid()->textMatrix(row, col); }

    // The vendor is set as edit text rather than picked from the items, so names that are not in
    // the vendor list work too; the bill defaults to B-7.
    void setBill(const QString &vendor, const QString &bill = QStringLiteral("B-7"))
    {
        combo("CmbVendor")->setEditText(vendor);
        edit("TxtBill")->setText(bill);
    }

    // Sets each field directly with setText or setEditText, not with keys, so no completion or key
    // handling runs; the medium radio is set before the title so the title lands in the control
    // for that medium.
    void fill(const Entry &e)
    {
        edit("TxtAccNo")->setText(e.accNo);
        // OptTitle0 is the Hindi medium and OptTitle1 the English one.
        get<QRadioButton>(e.hindi ? "OptTitle0" : "OptTitle1")->setChecked(true);
        if (e.hindi)
            get<HindiLineEdit>("TxtTitleHnd")->setLegacyText(e.title);
        else
            combo("CmbTitleEng")->setEditText(e.title);
        combo("CmbAuthor")->setEditText(e.author);
        combo("CmbPublisher")->setEditText(e.publisher);
        combo("CmbSubject")->setEditText(e.subject);
        edit("TxtEdition")->setText(e.edition);
        edit("TxtPrice")->setText(e.price);
        edit("TxtAlmirahNo")->setText(e.almirah);
    }

    // The click on CmdToList runs the window's add checks, so a failing entry leaves a message in
    // TestHome instead of a line.
    void add(const Entry &e)
    {
        fill(e);
        button("CmdToList")->click();
    }

    // Reads the accession cell of each listed line, rows 1 to lineCount; an empty list gives an
    // empty result.
    QStringList accessionColumn() const
    {
        QStringList out;
        for (int r = 1; r <= w->lineCount(); ++r)
            out << cell(r, FrmBookPurchase::ColAccNo);
        return out;
    }

    // Picks the grid row that CmdFromList removes; rows past the last line hold nothing.
    void selectRow(int row) { grid()->setCurrentRowNumber(row); }
};

// Shows, activates and waits for the window; tests that check the focus widget or send keys need
// an active window, since focus is only given inside one.
bool openShown(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// Into a field as the operator does: the focus there, its text selected (as
// Ctrl+A does), then the keys.
void typeInto(QWidget *field, const QString &text)
{
    // Focus is set first, so the Ctrl+A and the keys reach the field's own handling.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

} // namespace

// Test functions run in declaration order, with cleanup after each of them and after each data
// row.
class TestFrmBookPurchase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void openingState();
    void registeredForMenuAndSideBar();
    void autoAccessionNumber_data();
    void autoAccessionNumber();
    void addChecks_data();
    void addChecks();
    void leadingZerosListedAsTyped();
    void almirahBlanksAndTag_data();
    void almirahBlanksAndTag();
    void removeRenumbersAndRefillsFields();
    void undo();
    void listTakesMoreThanFortyNineLines();
    void hindiTitlesShowInDevanagari();
    void keyboard();
    void returnFromMasterWindowRefills();

    void saveTakesTheTypedDate_data();
    void saveTakesTheTypedDate();
    void saveRefusesADateThenTakesTheCorrectedOne_data();
    void saveRefusesADateThenTakesTheCorrectedOne();
    void saveChecksVendorAndBill_data();
    void saveChecksVendorAndBill();
    void saveEmptyListWritesNothing();
    void saveGivesTagsPerAlmirah();
    void saveWritesBookRow();
    void saveMatchesTitlesWithinLanguage();
    void saveCreatesNewAuthorOnce();
    void saveRefusesTakenAccessionAndKeepsIt();
    void saveFailedLineLeavesNothing();

    void typedAccessionRefused_data();
    void typedAccessionRefused();
    void typedPrice_data();
    void typedPrice();
    void undoGivesBackAccessionNumber();
    void combosOpenWithNoCurrentItem();
    void failedLookUpShowsOneMessage_data();
    void failedLookUpShowsOneMessage();
    void backspaceTakesCompletionBack();
    void fastTypingNeverDoublesLetters();
    void phoneticHindiTitleComposesWhole();
    void tagCounterMovedByAnotherDesk_data();
    void tagCounterMovedByAnotherDesk();
};

// Set once for every test, so expected Hindi text is built with Devlys::toUnicode and hindiFont.
void TestFrmBookPurchase::initTestCase()
{
    // Hindi shown as Unicode Devanagari, whatever fonts the machine has.
    setHindiLegacyFontMode(false);
}

void TestFrmBookPurchase::cleanup()
{
    // Runs after every test and every data row, including tests that never made a main window.
    DisposeMainWindow();
}

void TestFrmBookPurchase::openingState()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Vendors are written out of order; the combo is expected sorted, so the second one comes
    // first.
    QVERIFY(exec("insert into vendors (libname) values ('ZED BOOKS')"));
    QVERIFY(exec("insert into vendors (libname) values ('ARYA')"));
    QVERIFY(exec("insert into booktitle (titleid,name,inenglish) values (1,'GODAN',true)"));
    // A title with inenglish false is a Hindi title stored as legacy text; its combo item is its
    // Devlys conversion.
    QVERIFY(exec("insert into booktitle (titleid,name,inenglish) values (2,'xksnku',false)"));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Book Purchase"));
    QCOMPARE(w.get<QDateEdit>("DtpDt")->date(), QDate::currentDate());
    QCOMPARE(w.combo("CmbVendor")->count(), 2);
    QCOMPARE(w.combo("CmbVendor")->itemText(0), QStringLiteral("ARYA"));
    QCOMPARE(w.combo("CmbTitleEng")->count(), 1);
    QCOMPARE(w.combo("CmbTitleHnd")->count(), 1);
    QCOMPARE(w.combo("CmbTitleHnd")->itemText(0), Devlys::toUnicode(QStringLiteral("xksnku")));
    QVERIFY(w.get<QRadioButton>("OptTitle1")->isChecked());
    QVERIFY(w.combo("CmbTitleEng")->isVisible());
    QVERIFY(!w.combo("CmbTitleHnd")->isVisible());
    QVERIFY(!w.button("CmdUndo")->isEnabled());
    // The grid opens with 50 rows and 11 columns, with ColTag and ColMedium hidden. The Col
    // constants index textMatrix, which counts a fixed first column, while isColumnHidden counts
    // without it, hence the minus one.
    QCOMPARE(w.grid()->rows(), 50);
    QCOMPARE(w.grid()->cols(), 11);
    QCOMPARE(w.cell(0, 1), QStringLiteral("Acc No"));
    QCOMPARE(w.cell(0, 8), QStringLiteral("Almirah No."));
    QVERIFY(w.grid()->isColumnHidden(FrmBookPurchase::ColTag - 1));
    QVERIFY(w.grid()->isColumnHidden(FrmBookPurchase::ColMedium - 1));
    QCOMPARE(form.lineCount(), 0);

    // Clicking the Hindi radio swaps which title combo is shown and puts the focus in the Hindi
    // one, which needs the window to be active as openShown made it.
    w.get<QRadioButton>("OptTitle0")->click();
    QVERIFY(w.combo("CmbTitleHnd")->isVisible());
    QVERIFY(!w.combo("CmbTitleEng")->isVisible());
    QCOMPARE(QApplication::focusWidget(), w.combo("CmbTitleHnd"));
}

void TestFrmBookPurchase::registeredForMenuAndSideBar()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(isChildWindowRegistered(QStringLiteral("FrmBookPurchase")));
    MDIMain main;
    // The side-bar button and the menu item both open FrmBookPurchase; the second request returns
    // the window that is already open.
    auto *sideButton = main.sideBar()->findChild<QToolButton *>(QStringLiteral("ImgPurchase"));
    QVERIFY(sideButton);
    sideButton->click();
    QWidget *opened = main.childWindow(QStringLiteral("FrmBookPurchase"));
    QVERIFY(qobject_cast<FrmBookPurchase *>(opened));
    QAction *item = main.menuAction(QStringLiteral("mnupurchase"));
    QVERIFY(item->isEnabled());
    item->trigger();
    QCOMPARE(main.childWindow(QStringLiteral("FrmBookPurchase")), opened); // one instance
}

void TestFrmBookPurchase::autoAccessionNumber_data()
{
    QTest::addColumn<int>("books");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("afterAdd");
    // The next number is the highest accession plus one, or 1 on an empty table, and adding a line
    // offers one more: 120 books give 121, then 122.
    QTest::newRow("empty book table") << 0 << "1" << "2";
    QTest::newRow("books up to 120") << 120 << "121" << "122";
}

void TestFrmBookPurchase::autoAccessionNumber()
{
    QFETCH(int, books);
    QFETCH(QString, next);
    QFETCH(QString, afterAdd);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addBooks(1, books));
    FrmBookPurchase form;
    Window w(&form);
    // Ticking the auto box fills TxtAccNo at once.
    w.get<QCheckBox>("ChkAutoAc")->click();
    QCOMPARE(w.edit("TxtAccNo")->text(), next);
    w.setBill("ARYA");
    Entry e{next, "GODAN"};
    // Takes the number from the field, so the line uses exactly what the box offered.
    e.accNo = w.edit("TxtAccNo")->text();
    w.add(e);
    QCOMPARE(form.lineCount(), 1);
    QCOMPARE(w.edit("TxtAccNo")->text(), afterAdd);
    // Unticked, the box leaves the number to the operator.
    w.get<QCheckBox>("ChkAutoAc")->click();
    // Typed after unticking; the second unticking below changes no state and emits no toggled
    // signal, so nothing may rewrite the 77.
    w.edit("TxtAccNo")->setText("77");
    w.get<QCheckBox>("ChkAutoAc")->setChecked(false);
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("77"));
    QVERIFY(home.messages.isEmpty());
}

void TestFrmBookPurchase::addChecks_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("accNo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("hindi");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("almirah");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("information");
    QTest::addColumn<QString>("focus");

    // Each row breaks one input and keeps the rest valid; the expected message shows which check
    // fires. The vendor, accession, title, price and almirah checks give a message with no icon
    // and put the focus on the field at fault.
    QTest::newRow("vendor") << "" << "5" << "T" << false << "10" << "A1" << "select Vendor name" << false
                            << "CmbVendor";
    QTest::newRow("accession") << "V" << "X" << "T" << false << "10" << "A1" << "Provide valid Accession No"
                               << false << "TxtAccNo";
    QTest::newRow("english title") << "V" << "5" << "" << false << "10" << "A1" << "select title" << false
                                   << "CmbTitleEng";
    // In the Hindi medium a missing title puts the focus in the Hindi combo.
    QTest::newRow("hindi title") << "V" << "5" << "" << true << "10" << "A1" << "select title" << false
                                 << "CmbTitleHnd";
    QTest::newRow("price 0") << "V" << "5" << "T" << false << "0" << "A1" << "Enter Price" << false << "TxtPrice";
    // Letters give Enter Price, the same as 0; wrongly formed numbers give kPriceFormMessage
    // instead, as in typedPrice_data.
    QTest::newRow("price letters") << "V" << "5" << "T" << false << "ABC" << "A1" << "Enter Price" << false
                                   << "TxtPrice";
    QTest::newRow("almirah") << "V" << "5" << "T" << false << "10" << "" << "Enter Almirah No." << false
                             << "TxtAlmirahNo";
    // The three duplicate checks show an information icon: 3 is in the book table because of
    // addBooks(1, 3), 0003 is the same number with leading zeros, and 50 is the line the test
    // lists first.
    QTest::newRow("in book table") << "V" << "3" << "T" << false << "10" << "A1"
                                   << "Book with this Accession No already exists" << true << "TxtAccNo";
    QTest::newRow("in book table, leading zeros") << "V" << "0003" << "T" << false << "10" << "A1"
                                                  << "Book with this Accession No already exists" << true
                                                  << "TxtAccNo";
    QTest::newRow("in the list") << "V" << "50" << "T" << false << "10" << "A1"
                                 << "You have added book with this Accession No in list already" << true
                                 << "TxtAccNo";
}

void TestFrmBookPurchase::addChecks()
{
    QFETCH(QString, vendor);
    QFETCH(QString, accNo);
    QFETCH(QString, title);
    QFETCH(bool, hindi);
    QFETCH(QString, price);
    QFETCH(QString, almirah);
    QFETCH(QString, message);
    QFETCH(bool, information);
    QFETCH(QString, focus);

    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(addBooks(1, 3));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("V");
    // A first line, number 50 at the default price of 100, gives the duplicate-in-list row
    // something to match, and the total of 100 shows afterwards that nothing was added.
    w.add({"50", "FIRST"});
    QCOMPARE(form.lineCount(), 1);

    w.setBill(vendor);
    // Entry field order: number, title, almirah, price, medium.
    Entry e{accNo, title, almirah, price, hindi};
    w.add(e);
    QCOMPARE(home.messageTexts(), QStringList{message});
    // Only the first message is inspected; the compare of all texts above already required exactly
    // one.
    QCOMPARE(home.messages.first().icon, information ? MsgIcon::Information : MsgIcon::None);
    QCOMPARE(home.messages.first().title, QStringLiteral("Quillmere"));
    // No widget may have the focus; that case is compared as an empty name.
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
    // Nothing changed: the list and the typed number are as they were.
    QCOMPARE(form.lineCount(), 1);
    // The refused number is left as typed, not replaced by a next number.
    QCOMPARE(w.edit("TxtAccNo")->text(), accNo);
    QCOMPARE(w.edit("TxtTotal")->text(), QStringLiteral("100"));
}

void TestFrmBookPurchase::leadingZerosListedAsTyped()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Book 11 exists, so 12 is free.
    QVERIFY(addBooks(11, 11));
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("V");
    // 0012 is checked as the number 12 and listed as typed, zeros and all.
    w.add({"0012", "GODAN", "A1", "150", false, "PREMCHAND", "RUPA", "FICTION", "II"});
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(form.lineCount(), 1);
    const QStringList row{w.cell(1, 1), w.cell(1, 2), w.cell(1, 3), w.cell(1, 4), w.cell(1, 5),
                          w.cell(1, 6), w.cell(1, 7), w.cell(1, 8), w.cell(1, 9), w.cell(1, 10)};
    // Columns 1 to 10 in order are accession, title, author, publisher, subject, edition, price,
    // almirah, tag and medium; the tag is 1 because A1 has no almirah row yet.
    QCOMPARE(row, (QStringList{"0012", "GODAN", "PREMCHAND", "RUPA", "FICTION", "II", "150", "A1", "1", "english"}));
    // The next number offered follows the added line's value: 12 + 1 = 13.
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("13"));
    // The other entry fields stay, so the next copy is one click away.
    QCOMPARE(w.combo("CmbTitleEng")->currentText(), QStringLiteral("GODAN"));
    QCOMPARE(w.edit("TxtPrice")->text(), QStringLiteral("150"));
    // The unchanged fields with 13 make a second line; the total is 150 + 150 = 300, and undo is
    // now enabled.
    w.button("CmdToList")->click();
    QCOMPARE(w.accessionColumn(), (QStringList{"0012", "13"}));
    QCOMPARE(w.edit("TxtTotal")->text(), QStringLiteral("300"));
    QVERIFY(w.button("CmdUndo")->isEnabled());
}

void TestFrmBookPurchase::almirahBlanksAndTag_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("tag");
    // Each row is typed key by key; kept is the text expected in the field, compared upper-cased,
    // and tag is the almirah's last tag plus one, or 1 for an almirah with no row.
    QTest::newRow("new almirah, blank removed") << "A 1" << "A1" << "1";
    // B2's counter is 7, so the tag is 8; the blank typed between the characters is dropped.
    QTest::newRow("existing almirah") << "B 2" << "B2" << "8";
    // Lower-case keys become upper case in the field, so b2 finds B2 and also gets 8.
    QTest::newRow("existing almirah, other case") << "b2" << "b2" << "8";
    // A quote is kept in the number, and the lookup still answers 1 for the unknown almirah.
    QTest::newRow("quote in the number") << "C'3" << "C'3" << "1";
}

void TestFrmBookPurchase::almirahBlanksAndTag()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, tag);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into almirah (almirahno,lasttagno) values ('B2',7)"));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    QLineEdit *almirah = w.edit("TxtAlmirahNo");
    almirah->setFocus();
    QTest::keyClicks(almirah, typed);
    QCOMPARE(almirah->text(), kept.toUpper());
    QCOMPARE(w.edit("TxtTag")->text(), tag);
    QVERIFY(home.messages.isEmpty());
}

void TestFrmBookPurchase::removeRenumbersAndRefillsFields()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Book 120 exists, so the next free number is 121.
    QVERIFY(addBooks(120, 120));
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("V");
    w.add({"500", "ONE", "A1", "10"});
    // The second line is Hindi, with every field set and a blank in its almirah, so the refill can
    // be checked field by field.
    w.add({"501", "kyk", "B 7", "20", true, "AUTH", "PUBL", "SUBJ", "3RD"});
    w.add({"502", "THREE", "A1", "30"});
    QCOMPARE(w.edit("TxtTotal")->text(), QStringLiteral("60"));
    // These fields are changed before the remove to see which ones the removed line writes back.
    w.get<QRadioButton>("OptTitle1")->setChecked(true);
    w.edit("TxtAccNo")->setText("900");

    w.selectRow(2);
    w.button("CmdFromList")->click();
    QCOMPARE(form.lineCount(), 2);
    QCOMPARE(w.grid()->rows(), 50);
    // The remaining lines are numbered from the next free number of the book table.
    QCOMPARE(w.accessionColumn(), (QStringList{"121", "122"}));
    QCOMPARE(w.cell(2, FrmBookPurchase::ColTitle), QStringLiteral("THREE"));
    QCOMPARE(w.edit("TxtTotal")->text(), QStringLiteral("40"));
    // The removed line is back in the entry fields, under its own medium.
    QVERIFY(w.get<QRadioButton>("OptTitle0")->isChecked());
    QCOMPARE(w.get<HindiLineEdit>("TxtTitleHnd")->legacyText(), QStringLiteral("kyk"));
    QCOMPARE(w.combo("CmbAuthor")->currentText(), QStringLiteral("AUTH"));
    QCOMPARE(w.combo("CmbPublisher")->currentText(), QStringLiteral("PUBL"));
    QCOMPARE(w.combo("CmbSubject")->currentText(), QStringLiteral("SUBJ"));
    QCOMPARE(w.edit("TxtEdition")->text(), QStringLiteral("3RD"));
    QCOMPARE(w.edit("TxtPrice")->text(), QStringLiteral("20"));
    // The blank of B 7 is gone on the way back; the tag is 1 because B7 has no almirah row.
    QCOMPARE(w.edit("TxtAlmirahNo")->text(), QStringLiteral("B7"));
    QCOMPARE(w.edit("TxtTag")->text(), QStringLiteral("1"));
    // The accession field is not refilled: the 900 typed before the remove stays.
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("900"));

    // A row below the lines holds nothing to remove.
    w.selectRow(5);
    w.button("CmdFromList")->click();
    QCOMPARE(form.lineCount(), 2);
    QVERIFY(home.messages.isEmpty());
}

void TestFrmBookPurchase::undo()
{
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("V");
    w.add({"1", "ONE", "A1", "10"});
    w.add({"2", "TWO", "A1", "20"});
    // Undo is enabled after an add and takes back the last line listed, one step only.
    QVERIFY(w.button("CmdUndo")->isEnabled());
    w.button("CmdUndo")->click();
    QCOMPARE(w.accessionColumn(), QStringList{"1"});
    QCOMPARE(w.edit("TxtTotal")->text(), QStringLiteral("10"));
    QVERIFY(!w.button("CmdUndo")->isEnabled());
    // The grid keeps its 50 rows when lines go.
    QCOMPARE(w.grid()->rows(), 50);

    // Undo right after a remove takes nothing back.
    w.add({"5", "FIVE", "A1", "50"});
    w.selectRow(1);
    w.button("CmdFromList")->click();
    QCOMPARE(w.accessionColumn(), QStringList{"1"});
    // Undo after a remove leaves the list as it is: the FIVE line and its total of 50.
    w.button("CmdUndo")->click();
    QCOMPARE(w.accessionColumn(), QStringList{"1"});
    QCOMPARE(w.edit("TxtTotal")->text(), QStringLiteral("50"));
}

void TestFrmBookPurchase::listTakesMoreThanFortyNineLines()
{
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("V");
    // One add and 59 more clicks with the same fields give 60 lines numbered 40000 to 40059, since
    // each add offers the next number; the total is 60 × 2 = 120.
    w.add({"40000", "BIG", "A1", "2"});
    for (int i = 1; i < 60; ++i)
        w.button("CmdToList")->click();
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(form.lineCount(), 60);
    // The grid grows past its opening 50 rows.
    QVERIFY(w.grid()->rows() > 60);
    QCOMPARE(w.cell(60, FrmBookPurchase::ColAccNo), QStringLiteral("40059"));
    QCOMPARE(w.edit("TxtTotal")->text(), QStringLiteral("120"));
    // Renumbering works well past 16 bits too.
    QVERIFY(addBooks(40000, 40000));
    w.selectRow(1);
    w.button("CmdFromList")->click();
    QCOMPARE(w.cell(59, FrmBookPurchase::ColAccNo), QStringLiteral("40059"));
    QCOMPARE(w.cell(1, FrmBookPurchase::ColAccNo), QStringLiteral("40001"));
}

void TestFrmBookPurchase::hindiTitlesShowInDevanagari()
{
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("V");
    const QString legacy = QStringLiteral("xksnku");
    w.add({"1", "GODAN"});
    w.add({"2", legacy, "A1", "100", true});
    // The grid cell keeps the legacy text; only the model's display role converts it.
    QCOMPARE(w.cell(2, FrmBookPurchase::ColTitle), legacy); // stored as typed
    QCOMPARE(w.cell(2, FrmBookPurchase::ColMedium), QStringLiteral("hindi"));
    GridModel *model = w.grid()->gridModel();
    const QModelIndex hindiCell = model->index(1, FrmBookPurchase::ColTitle - 1);
    const QModelIndex englishCell = model->index(0, FrmBookPurchase::ColTitle - 1);
    QCOMPARE(hindiCell.data().toString(), Devlys::toUnicode(legacy));
    QVERIFY(hindiCell.data().toString() != legacy);
    QCOMPARE(hindiCell.data(Qt::FontRole).value<QFont>(), hindiFont());
    QCOMPARE(englishCell.data().toString(), QStringLiteral("GODAN"));
    // English cells give no font role, so the view's own font applies.
    QVERIFY(!englishCell.data(Qt::FontRole).isValid());
    // Lines keep their own form when others leave the list above them.
    w.selectRow(1);
    w.button("CmdFromList")->click();
    QCOMPARE(model->index(0, FrmBookPurchase::ColTitle - 1).data().toString(), Devlys::toUnicode(legacy));
}

void TestFrmBookPurchase::keyboard()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Authors and Hindi titles for completion; the combos are filled from these tables when the
    // window opens.
    QVERIFY(exec("insert into author (authorid,name) values (1,'PREMCHAND'),(2,'AGYEYA'),(3,'NIRALA')"));
    QVERIFY(exec("insert into booktitle (titleid,name,inenglish) values (1,'xksnku',false),(2,'dey',false)"));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));

    QLineEdit *bill = w.edit("TxtBill");
    bill->setFocus();
    // Letters typed into the bill come out in upper case.
    QTest::keyClicks(bill, "ab-7");
    QCOMPARE(bill->text(), QStringLiteral("AB-7"));

    // Typing completes from the sorted list; Enter goes on to the next field.
    QComboBox *author = w.combo("CmbAuthor");
    author->setFocus();
    // Two letters complete to the one author name that starts with them.
    QTest::keyClicks(author, "pr");
    QCOMPARE(author->currentText(), QStringLiteral("PREMCHAND"));
    QTest::keyClick(author, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.combo("CmbPublisher"));
    // Enter with no completion leaves the publisher empty; Enter in publisher and then in subject
    // moves on to edition and then to price.
    QCOMPARE(w.combo("CmbPublisher")->currentText(), QString());
    QTest::keyClick(w.combo("CmbPublisher"), Qt::Key_Return);
    QTest::keyClick(w.combo("CmbSubject"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.edit("TxtEdition"));
    QTest::keyClick(w.edit("TxtEdition"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.edit("TxtPrice"));

    // Entering the price selects it, so typing replaces it.
    w.edit("TxtPrice")->setText("250");
    // The focus leaves the price and comes back; the selection follows focus-in, so QTRY waits for
    // it.
    w.edit("TxtAlmirahNo")->setFocus();
    w.edit("TxtPrice")->setFocus();
    QTRY_COMPARE(w.edit("TxtPrice")->selectedText(), QStringLiteral("250"));

    // Hindi keys keep their case: in the legacy encoding case makes another letter.
    w.get<QRadioButton>("OptTitle0")->click();
    QComboBox *hindi = w.combo("CmbTitleHnd");
    QCOMPARE(QApplication::focusWidget(), hindi);
    // Typed in lower case, de completes to the legacy title dey; upper-cased it would be other
    // letters and would match nothing.
    QTest::keyClicks(hindi, "de");
    auto *hindiEdit = w.get<HindiLineEdit>("TxtTitleHnd");
    QCOMPARE(hindiEdit->legacyText(), QStringLiteral("dey"));
    QCOMPARE(hindi->currentText(), Devlys::toUnicode(QStringLiteral("dey")));
}

void TestFrmBookPurchase::returnFromMasterWindowRefills()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Books 1 to 20 exist, so the auto number starts at 21.
    QVERIFY(addBooks(1, 20));
    // A listed library, so the main window opens no add-library window of its own.
    QVERIFY(exec("insert into company (companyname,databasepath,show) values ('CITY',?,true)", {home.path()}));
    MDIMain main;
    QVERIFY(openShown(&main));
    auto *form = qobject_cast<FrmBookPurchase *>(main.showChild(QStringLiteral("FrmBookPurchase")));
    QVERIFY(form);
    Window w(form);
    w.get<QCheckBox>("ChkAutoAc")->click();
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("21"));
    w.setBill("V");
    w.add({"21", "GODAN"});
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("22"));
    // Typed only and saved nowhere, to see that the return keeps typed text.
    w.combo("CmbPublisher")->setEditText(QStringLiteral("RUPA"));

    // CmdAuthor opens the FrmAuthor master window and makes it the active sub-window.
    w.button("CmdAuthor")->click();
    QVERIFY(main.childWindow(QStringLiteral("FrmAuthor")));
    QCOMPARE(main.mdiArea()->activeSubWindow()->widget(), main.childWindow(QStringLiteral("FrmAuthor")));
    // Written directly while the master window is active; the purchase window's author list does
    // not change yet.
    QVERIFY(exec("insert into author (authorid,name) values (1,'NEW AUTHOR')"));
    QCOMPARE(w.combo("CmbAuthor")->count(), 0);

    // Bringing the purchase window back reloads its lists, keeps the typed publisher, chooses the
    // Hindi medium and again offers the table's next number.
    main.showChild(QStringLiteral("FrmBookPurchase"));
    QCOMPARE(w.combo("CmbAuthor")->count(), 1);
    QCOMPARE(w.combo("CmbAuthor")->itemText(0), QStringLiteral("NEW AUTHOR"));
    QCOMPARE(w.combo("CmbPublisher")->currentText(), QStringLiteral("RUPA"));
    QVERIFY(w.get<QRadioButton>("OptTitle0")->isChecked());
    QVERIFY(w.combo("CmbTitleHnd")->isVisible());
    // The highest number of the book table plus 1 again, though a line has it.
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("21"));
    w.add({w.edit("TxtAccNo")->text(), "kyk", "A1", "100", true});
    QCOMPARE(home.messageTexts(), QStringList{"You have added book with this Accession No in list already"});

    // Messages coming and going are no return from a master window.
    w.edit("TxtAccNo")->setText("99");
    // Activating the main window, as closing a message does, must not count as a return: the typed
    // 99 stays.
    QApplication::setActiveWindow(&main);
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("99"));
}

// ---------------------------------------------------------------------------
// Save

void TestFrmBookPurchase::saveChecksVendorAndBill_data()
{
    // Each row blanks either the vendor or the bill after a valid line is listed; the save refuses
    // with that message and moves the focus there.
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("vendor") << "" << "B1" << "select Vendor name" << "CmbVendor";
    QTest::newRow("bill") << "ARYA" << "" << "Enter Bill No." << "TxtBill";
}

void TestFrmBookPurchase::saveChecksVendorAndBill()
{
    QFETCH(QString, vendor);
    QFETCH(QString, bill);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("ARYA");
    w.add({"1", "GODAN"});
    w.setBill(vendor, bill);
    w.button("CmdSave")->click();
    QCOMPARE(home.messageTexts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(form.lineCount(), 1);
    // Nothing is written, not even a title for the listed line, and the line stays.
    QCOMPARE(scalar("select count(*) from book").toInt(), 0);
    QCOMPARE(scalar("select count(*) from booktitle").toInt(), 0);
}

void TestFrmBookPurchase::saveEmptyListWritesNothing()
{
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("ARYA");
    // An empty list saves silently and writes none of the five tables a save can touch.
    w.button("CmdSave")->click();
    QVERIFY(home.messages.isEmpty());
    for (const char *table : {"book", "booktitle", "author", "publisher", "almirah"})
        QCOMPARE(scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0);
}

void TestFrmBookPurchase::saveGivesTagsPerAlmirah()
{
    TestHome home;
    QVERIFY(home.isValid());
    // A1's counter starts at 7; B2 has no row yet.
    QVERIFY(exec("insert into almirah (almirahno,lasttagno) values ('A1',7)"));
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("ARYA");
    w.add({"1", "GODAN", "A1"});
    w.add({"2", "GODAN", "B2"});
    w.add({"3", "GODAN", "A1"});
    // The lines alternate between A1 and B2, so tags are given per almirah in list order: A1 gets
    // 8, 9 and 10, and B2 gets 1 and 2.
    w.add({"4", "GODAN", "B2"});
    w.add({"5", "GODAN", "A1"});
    w.button("CmdSave")->click();
    QVERIFY(home.messages.isEmpty());

    const Recordset rs = Db::query("select accessionno,almirahno,tagno from book order by accessionno");
    QStringList got;
    for (int r = 0; r < rs.recordCount(); ++r)
        got << QStringLiteral("%1 %2 %3").arg(rs.valueAt(r, 0).toInt()).arg(rs.valueAt(r, 1).toString()).arg(
            rs.valueAt(r, 2).toInt());
    QCOMPARE(got, (QStringList{"1 A1 8", "2 B2 1", "3 A1 9", "4 B2 2", "5 A1 10"}));
    // The counters end at the last tag given: 10 for A1, and 2 for B2, whose row the save created.
    QCOMPARE(scalar("select lasttagno from almirah where almirahno='A1'").toInt(), 10);
    QCOMPARE(scalar("select lasttagno from almirah where almirahno='B2'").toInt(), 2);

    // The list is empty and ready for the next bill; the bill stays.
    QCOMPARE(form.lineCount(), 0);
    QCOMPARE(w.grid()->rows(), 50);
    QCOMPARE(w.cell(1, FrmBookPurchase::ColAccNo), QString());
    QVERIFY(!w.button("CmdUndo")->isEnabled());
    QCOMPARE(w.edit("TxtTotal")->text(), QStringLiteral("0"));
    // The vendor is kept for the next bill.
    QCOMPARE(w.combo("CmbVendor")->currentText(), QStringLiteral("ARYA"));
}

void TestFrmBookPurchase::saveWritesBookRow()
{
    TestHome home;
    QVERIFY(home.isValid());
    // A1 is at 3, so the first line gets tag 4; N1 has no row, so the second line gets 1.
    QVERIFY(exec("insert into almirah (almirahno,lasttagno) values ('A1',3)"));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("ARYA BOOKS", "0042");
    // TypeDate types the date into DtpDt as the operator would.
    QVERIFY(TypeDate(w.get<QDateEdit>("DtpDt"), "09/03/2026"));
    // The price 125.50 is saved as 125.5, and 0012 as 12.
    w.add({"0012", "GODAN", "A1", "125.50", false, "PREMCHAND", "RUPA", "FICTION", "2ND"});
    w.add({"13", "xksnku", "N1", "80", true, "PREMCHAND", "RUPA", "FICTION", ""});
    w.button("CmdSave")->click();
    QVERIFY(home.messages.isEmpty());
    // Consecutive numbers are reported as a range, 12 to 13; see
    // saveRefusesTakenAccessionAndKeepsIt for numbers that are not consecutive.
    QCOMPARE(home.statusLines, QStringList{QStringLiteral("2 books saved, accession 12\u201313")});

    // A server's column holds its one type; the file's could hold a number.
    const QString typeOfBill = TestHome::onServer() ? QStringLiteral("'text'") : QStringLiteral("typeof(b.billno)");
    const Recordset rs = Db::query(
        "select b.accessionno, t.name, a.name, p.name, b.subject, b.edition, b.price, b.inenglish, b.vendor,"
        " b.purchasedate, b.billno, " + typeOfBill + ", b.almirahno, b.tagno, s.status"
        " from book b join booktitle t on t.titleid = b.titleid join author a on a.authorid = b.authorid"
        " join publisher p on p.publisherid = b.publisherid join bookstatus s on s.statusid = b.statusid"
        " order by b.accessionno");
    QCOMPARE(rs.recordCount(), 2);
    // inenglish is 1 for the English line and 0 for the Hindi one; a new copy gets the status
    // Inside Library.
    QCOMPARE(rs.rowAt(0), (QVariantList{12, "GODAN", "PREMCHAND", "RUPA", "FICTION", "2ND", 125.5, 1, "ARYA BOOKS",
                                        QDate(2026, 3, 9), "0042", "text", "A1", 4, "Inside Library"}));
    // The bill number is text in both forms of the insert, zeros and all.
    QCOMPARE(rs.rowAt(1).mid(7, 7), (QVariantList{0, "ARYA BOOKS", QDate(2026, 3, 9), "0042", "text", "N1", 1}));
    // Both lines share one author and one publisher, each written once.
    QCOMPARE(scalar("select count(*) from author").toInt(), 1);
    QCOMPARE(scalar("select count(*) from publisher").toInt(), 1);
}

void TestFrmBookPurchase::saveMatchesTitlesWithinLanguage()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into booktitle (titleid,name,inenglish) values (5,'KAMAL',true),(9,'dey',false)"));
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("ARYA");
    // English titles match regardless of case, so kamal takes id 5.
    w.add({"1", "kamal"});              // English, other case: the same title
    // Hindi lines match only Hindi titles, so KAMAL here is a new Hindi title with id 9 + 1 = 10.
    w.add({"2", "KAMAL", "A1", "100", true}); // Hindi text that happens to match an English name
    w.add({"3", "dey", "A1", "100", true});   // the Hindi title itself
    // Legacy text matches case for case, so DEY is a new Hindi title, not 9.
    w.add({"4", "DEY", "A1", "100", true});   // other letters in the legacy encoding
    w.add({"5", "DEY"});                // an English title of its own
    w.button("CmdSave")->click();
    QVERIFY(home.messages.isEmpty());

    auto titleOf = [](int acc) {
        return Db::query("select t.titleid, t.name, t.inenglish from book b join booktitle t on t.titleid = b.titleid"
                         " where b.accessionno = ?",
                         {acc})
            .rowAt(0);
    };
    QCOMPARE(titleOf(1).at(0).toInt(), 5);
    QCOMPARE(titleOf(2).mid(1), (QVariantList{"KAMAL", 0}));
    QVERIFY(titleOf(2).at(0).toInt() != 5);
    // A new id is the largest existing id plus one, so the first new title gets 10.
    QCOMPARE(titleOf(2).at(0).toInt(), 10); // the largest id plus one
    QCOMPARE(titleOf(3).at(0).toInt(), 9);
    QCOMPARE(titleOf(4).mid(1), (QVariantList{"DEY", 0}));
    QCOMPARE(titleOf(5).mid(1), (QVariantList{"DEY", 1}));
    // Two titles were written beforehand and the save made three more, giving 5.
    QCOMPARE(scalar("select count(*) from booktitle").toInt(), 5);
    QCOMPARE(scalar("select inenglish from book where accessionno = 2").toInt(), 0);
}

void TestFrmBookPurchase::saveCreatesNewAuthorOnce()
{
    TestHome home;
    QVERIFY(home.isValid());
    // The existing author has id 7, so the one new author gets 8.
    QVERIFY(exec("insert into author (authorid,name) values (7,'AGYEYA')"));
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("ARYA");
    w.add({"1", "GODAN", "A1", "100", false, "PREMCHAND", "RUPA"});
    w.add({"2", "NIRMALA", "A1", "100", false, "PREMCHAND", "RUPA"});
    w.add({"3", "ANDHA YUG", "A1", "100", false, "", ""});
    // Publishers match regardless of case, so rupa uses the publisher the first line made.
    w.add({"4", "SHEKHAR", "A1", "100", false, "", "rupa"});
    w.button("CmdSave")->click();
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(scalar("select count(*) from author where name = 'PREMCHAND'").toInt(), 1);
    QCOMPARE(scalar("select authorid from author where name = 'PREMCHAND'").toInt(), 8);
    QCOMPARE(scalar("select count(distinct authorid) from book where accessionno in (1,2)").toInt(), 1);
    QCOMPARE(scalar("select count(*) from publisher").toInt(), 2); // RUPA and the empty name
    // A line without an author takes the author of empty name, created once.
    QCOMPARE(scalar("select count(*) from author where name = ''").toInt(), 1);
    QCOMPARE(scalar("select a.name from book b join author a on a.authorid = b.authorid where accessionno = 3")
                 .toString(),
             QString());
}

void TestFrmBookPurchase::saveRefusesTakenAccessionAndKeepsIt()
{
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("ARYA");
    w.add({"10", "GODAN", "A1", "100", false, "PREMCHAND"});
    w.add({"11", "NEW TITLE", "A1", "55", false, "NEW AUTHOR", "NEW PUBL"});
    w.add({"12", "GODAN", "A1", "100", false, "PREMCHAND"});
    // Another desk takes 11 after the line was added.
    QVERIFY(exec("insert into book (accessionno,titleid,authorid,publisherid) values (11,99,99,99)"));
    w.button("CmdSave")->click();

    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(home.messages.first().text,
             QStringLiteral("Book with Accession No 11 already exists\rThis entry will not be saved, Press Ok to save "
                            "rest Entries"));
    QCOMPARE(home.messages.first().icon, MsgIcon::Information);
    QCOMPARE(scalar("select count(*) from book where accessionno in (10,12)").toInt(), 2);
    // 10 and 12 are not consecutive, so they are listed rather than shown as a range.
    QCOMPARE(home.statusLines, QStringList{"2 books saved, accession 10, 12"});
    QCOMPARE(scalar("select tagno from book where accessionno = 12").toInt(), 2);
    // The refused line left nothing behind and waits in the list.
    QCOMPARE(scalar("select count(*) from booktitle where name = 'NEW TITLE'").toInt(), 0);
    QCOMPARE(scalar("select count(*) from author where name = 'NEW AUTHOR'").toInt(), 0);
    // Only the refused line stays, and its price is the total.
    QCOMPARE(form.lineCount(), 1);
    QCOMPARE(w.cell(1, FrmBookPurchase::ColAccNo), QStringLiteral("11"));
    QCOMPARE(w.cell(1, FrmBookPurchase::ColTitle), QStringLiteral("NEW TITLE"));
    QCOMPARE(w.edit("TxtTotal")->text(), QStringLiteral("55"));
    QCOMPARE(w.grid()->rows(), 50);

    // Corrected, it goes in at the next save.
    w.selectRow(1);
    // Removing the line refills the fields from it; the number is then changed to 13 and the line
    // is listed again.
    w.button("CmdFromList")->click();
    QCOMPARE(form.lineCount(), 0);
    w.edit("TxtAccNo")->setText("13");
    w.button("CmdToList")->click();
    w.button("CmdSave")->click();
    // The second save adds no message; the first one is still the only one.
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(form.lineCount(), 0);
    QCOMPARE(scalar("select t.name from book b join booktitle t on t.titleid = b.titleid where accessionno = 13")
                 .toString(),
             QStringLiteral("NEW TITLE"));
}

void TestFrmBookPurchase::saveFailedLineLeavesNothing()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into almirah (almirahno,lasttagno) values ('A1',4)"));
    // The engine refuses this one book row.
    QVERIFY(RefuseWrites("refuse_13", "insert", "book", "new.accessionno = 13", "shelf register locked"));
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("ARYA");
    w.add({"12", "GODAN", "A1", "100", false, "PREMCHAND", "RUPA"});
    w.add({"13", "NEW TITLE", "A1", "40", false, "NEW AUTHOR", "NEW PUBL"});
    w.add({"14", "kyk", "Q9", "60", true, "NEW AUTHOR 2", "NEW PUBL 2"});
    w.add({"15", "GODAN", "A1", "100", false, "PREMCHAND", "RUPA"});
    w.button("CmdSave")->click();

    // One message for the failed line, naming its number and carrying the engine's text.
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith(QStringLiteral("Book with Accession No 13 ")));
    QVERIFY(home.messages.first().text.contains(QStringLiteral("shelf register locked")));
    QCOMPARE(scalar("select count(*) from book").toInt(), 3);
    QCOMPARE(scalar("select count(*) from booktitle where name = 'NEW TITLE'").toInt(), 0);
    QCOMPARE(scalar("select count(*) from author where name = 'NEW AUTHOR'").toInt(), 0);
    QCOMPARE(scalar("select count(*) from publisher where name = 'NEW PUBL'").toInt(), 0);
    QCOMPARE(scalar("select count(*) from author where name = 'NEW AUTHOR 2'").toInt(), 1);
    // The counter was not moved by the failed line: 12 and 15 have 5 and 6.
    QCOMPARE(scalar("select tagno from book where accessionno = 15").toInt(), 6);
    QCOMPARE(scalar("select lasttagno from almirah where almirahno = 'A1'").toInt(), 6);
    QCOMPARE(scalar("select lasttagno from almirah where almirahno = 'Q9'").toInt(), 1);
    // The failed line stays in the list as it was, author and all.
    QCOMPARE(w.accessionColumn(), QStringList{"13"});
    QCOMPARE(w.cell(1, FrmBookPurchase::ColAuthor), QStringLiteral("NEW AUTHOR"));
}

// ---------------------------------------------------------------------------
// What is typed is what is saved

void TestFrmBookPurchase::typedAccessionRefused_data()
{
    QTest::addColumn<QString>("typed");
    // Each of these is refused as an accession number: a negative, zero, fractions, trailing
    // letters, an exponent, and 2147483648, one past the largest 32-bit signed int.
    for (const char *typed : {"-7", "0", "1.5", "3001.9", "12abc", "1e5", "2147483648"})
        QTest::newRow(typed) << QString::fromLatin1(typed);
}

void TestFrmBookPurchase::typedAccessionRefused()
{
    QFETCH(QString, typed);
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("ARYA");
    // The number is left empty here and typed below as keys, so the field's own key handling sees
    // it.
    w.fill({QString(), "GODAN"});
    typeInto(w.edit("TxtAccNo"), typed);
    QTest::mouseClick(w.button("CmdToList"), Qt::LeftButton);
    QCOMPARE(home.messageTexts(), QStringList{"Provide valid Accession No"});
    QCOMPARE(QApplication::focusWidget(), w.edit("TxtAccNo"));
    QCOMPARE(form.lineCount(), 0);
    // Saving the empty list afterwards writes no book.
    QTest::mouseClick(w.button("CmdSave"), Qt::LeftButton);
    QCOMPARE(scalar("select count(*) from book").toInt(), 0);
}

void TestFrmBookPurchase::typedPrice_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: taken
    QTest::addColumn<QString>("listed");
    QTest::addColumn<double>("saved");
    // Commas grouping thousands are accepted in either style, and paise are listed with two
    // decimals. Misplaced commas, exponents, negatives and a third decimal give kPriceFormMessage,
    // while letters give Enter Price.
    QTest::newRow("grouped thousands") << "1,250" << "" << "1250" << 1250.0;
    QTest::newRow("indian grouping") << "1,25,000" << "" << "125000" << 125000.0;
    QTest::newRow("paise") << "99.5" << "" << "99.50" << 99.5;
    QTest::newRow("misplaced comma") << "12,50" << kPriceFormMessage << "" << 0.0;
    QTest::newRow("exponent") << "1e5" << kPriceFormMessage << "" << 0.0;
    QTest::newRow("negative") << "-20" << kPriceFormMessage << "" << 0.0;
    QTest::newRow("three decimals") << "10.505" << kPriceFormMessage << "" << 0.0;
    QTest::newRow("letters") << "abc" << "Enter Price" << "" << 0.0;
}

void TestFrmBookPurchase::typedPrice()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, listed);
    QFETCH(double, saved);
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("ARYA");
    w.fill({"7", "GODAN"});
    typeInto(w.edit("TxtPrice"), typed);
    QTest::mouseClick(w.button("CmdToList"), Qt::LeftButton);
    if (!message.isEmpty()) {
        QCOMPARE(home.messageTexts(), QStringList{message});
        QCOMPARE(QApplication::focusWidget(), w.edit("TxtPrice"));
        QCOMPARE(form.lineCount(), 0);
        QTest::mouseClick(w.button("CmdSave"), Qt::LeftButton);
        QCOMPARE(scalar("select count(*) from book").toInt(), 0);
        return;
    }
    QVERIFY(home.messages.isEmpty());
    // Listed as it will be saved.
    QCOMPARE(w.cell(1, FrmBookPurchase::ColPrice), listed);
    // The total is the saved price as written by QString::number: 1250, 125000 or 99.5.
    QCOMPARE(w.edit("TxtTotal")->text(), QString::number(saved));
    QTest::mouseClick(w.button("CmdSave"), Qt::LeftButton);
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(scalar("select price from book where accessionno = 7").toDouble(), saved);
}

void TestFrmBookPurchase::undoGivesBackAccessionNumber()
{
    TestHome home;
    QVERIFY(home.isValid());
    // Book 3000 exists, so the auto number starts at 3001.
    QVERIFY(addBooks(3000, 3000));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("ARYA");
    QTest::mouseClick(w.get<QCheckBox>("ChkAutoAc"), Qt::LeftButton);
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("3001"));
    w.fill({"3001", "GODAN"});
    QTest::mouseClick(w.button("CmdToList"), Qt::LeftButton);
    // Two clicks list 3001 and 3002 and offer 3003.
    QTest::mouseClick(w.button("CmdToList"), Qt::LeftButton);
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("3003"));
    QTest::mouseClick(w.button("CmdUndo"), Qt::LeftButton);
    // The number the undone line took is offered again.
    QCOMPARE(w.edit("TxtAccNo")->text(), QStringLiteral("3002"));
    // 3002 is listed again, so the save writes 3001 and 3002 with no gap.
    QTest::mouseClick(w.button("CmdToList"), Qt::LeftButton);
    QTest::mouseClick(w.button("CmdSave"), Qt::LeftButton);
    QVERIFY(home.messages.isEmpty());
    const Recordset rs = Db::query("select accessionno from book where accessionno > 3000 order by 1");
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.valueAt(0, 0).toInt(), 3001);
    QCOMPARE(rs.valueAt(1, 0).toInt(), 3002);
}

void TestFrmBookPurchase::combosOpenWithNoCurrentItem()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into vendors (libname) values ('ARYA'),('ZED BOOKS')"));
    QVERIFY(exec("insert into booktitle (titleid,name,inenglish) values (1,'GODAN',true),(2,'NIRMALA',true),"
                 "(3,'xksnku',false),(4,'dey',false)"));
    QVERIFY(exec("insert into author (authorid,name) values (1,'AGYEYA'),(2,'PREMCHAND')"));
    QVERIFY(exec("insert into publisher (publisherid,name) values (1,'PENGUIN'),(2,'RUPA')"));
    QVERIFY(exec("insert into subjects (subid,subname) values (1,'FICTION'),(2,'HISTORY')"));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    // The Hindi medium is chosen so the Hindi title combo is the one shown and can take focus.
    w.get<QRadioButton>("OptTitle0")->setChecked(true);
    for (const char *name : {"CmbVendor", "CmbTitleHnd", "CmbAuthor", "CmbPublisher", "CmbSubject"}) {
        QComboBox *c = w.combo(name);
        // Opening fills each combo but selects no item.
        QCOMPARE(c->currentIndex(), -1);
        QCOMPARE(c->currentText(), QString());
        // Down from the empty box reaches the first item.
        c->setFocus();
        // Down from no item selects item 0.
        QTest::keyClick(c, Qt::Key_Down);
        QVERIFY2(c->currentIndex() == 0, name);
        QCOMPARE(c->currentText(), c->itemText(0));
    }
    w.get<QRadioButton>("OptTitle1")->setChecked(true);
    QComboBox *english = w.combo("CmbTitleEng");
    QCOMPARE(english->currentIndex(), -1);
    english->setFocus();
    QTest::keyClick(english, Qt::Key_Down);
    // The English title combo, shown once the English medium is chosen, behaves the same way; its
    // first item is the first English title.
    QCOMPARE(english->currentText(), QStringLiteral("GODAN"));
}

void TestFrmBookPurchase::failedLookUpShowsOneMessage_data()
{
    QTest::addColumn<QString>("table");    // taken away before the action
    QTest::addColumn<bool>("save");        // the action: save, or add to the list
    QTest::addColumn<QString>("startsWith");
    // The add checks the book table for the number; the save looks up the title in booktitle after
    // the line is already listed.
    QTest::newRow("add: is the number taken") << "book" << false << "Whether Accession No 5 is taken";
    QTest::newRow("save: the title's id") << "booktitle" << true << "Book with Accession No 5 was not saved";
}

void TestFrmBookPurchase::failedLookUpShowsOneMessage()
{
    QFETCH(QString, table);
    QFETCH(bool, save);
    QFETCH(QString, startsWith);
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("ARYA");
    w.fill({"5", "GODAN"});
    if (save)
        QTest::mouseClick(w.button("CmdToList"), Qt::LeftButton);
    // Renaming the table makes the window's query on it fail; the name is put back at once so the
    // checks below can query.
    QVERIFY(exec(QStringLiteral("alter table %1 rename to %1_away").arg(table)));
    QTest::mouseClick(w.button(save ? "CmdSave" : "CmdToList"), Qt::LeftButton);
    QVERIFY(exec(QStringLiteral("alter table %1_away rename to %1").arg(table)));
    // One failure, one message, naming what failed and why.
    QCOMPARE(home.messages.size(), 1);
    QVERIFY2(home.messages.first().text.startsWith(startsWith), qPrintable(home.messages.first().text));
    QVERIFY2(home.messages.first().text.contains(table), qPrintable(home.messages.first().text));
    // A failed add lists nothing, and a failed save keeps its line.
    QCOMPARE(form.lineCount(), save ? 1 : 0);
    QCOMPARE(scalar("select count(*) from book").toInt(), 0);
}

void TestFrmBookPurchase::backspaceTakesCompletionBack()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into subjects (subid,subname) values (1,'FICTION'),(2,'HISTORY'),(3,'POETRY')"));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    QComboBox *subject = w.combo("CmbSubject");
    subject->setFocus();
    // Six letters complete to FICTION with the added N selected.
    QTest::keyClicks(subject, "fictio");
    QCOMPARE(subject->currentText(), QStringLiteral("FICTION"));
    QCOMPARE(subject->lineEdit()->selectedText(), QStringLiteral("N"));
    // Each Backspace takes one step back; the completion never returns.
    const QStringList steps{"FICTIO", "FICTI", "FICT", "FIC", "FI", "F", ""};
    for (const QString &step : steps) {
        QTest::keyClick(subject, Qt::Key_Backspace);
        QCOMPARE(subject->currentText(), step);
    }
    // Typing again completes again.
    QTest::keyClicks(subject, "h");
    // A new key after the box is empty completes again.
    QCOMPARE(subject->currentText(), QStringLiteral("HISTORY"));
}

void TestFrmBookPurchase::fastTypingNeverDoublesLetters()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into subjects (subid,subname) values (1,'SCIENCE'),(2,'SCHOOL'),(3,'SPORT')"));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    QComboBox *subject = w.combo("CmbSubject");
    subject->setFocus();
    // A fast typist presses the next key before letting go of the last, so
    // keys come up while a completion is already selected.
    const QString word = QStringLiteral("SCIENCE");
    for (int i = 0; i < word.size(); i += 2) {
        const QString pair = word.mid(i, 2);
        for (QChar c : pair)
            QTest::keyPress(subject, c.toLatin1());
        for (QChar c : pair)
            QTest::keyRelease(subject, c.toLatin1());
    }
    // Releases that arrive while a completion is selected must not add letters again.
    QCOMPARE(subject->currentText(), word);
    // And a slow one, Tab at the end: the name stays whole.
    typeInto(subject, "scie");
    // Four letters complete to SCIENCE, and typing the remaining three over the selected
    // completion gives the same word.
    QCOMPARE(subject->currentText(), word);
    QTest::keyClicks(subject, "nce");
    QCOMPARE(subject->currentText(), word);
}

void TestFrmBookPurchase::phoneticHindiTitleComposesWhole()
{
    TestHome home;
    QVERIFY(home.isValid());
    // The list holds titles that start as the typed word does at every step.
    QVERIFY(exec("insert into booktitle (titleid,name,inenglish) values (1,'xksnku',false),(2,'xxu',false),(3,'xhr',false)"));
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    QTest::mouseClick(w.get<QRadioButton>("OptTitle0"), Qt::LeftButton);
    QComboBox *hindi = w.combo("CmbTitleHnd");
    auto *edit = w.get<HindiLineEdit>("TxtTitleHnd");
    QCOMPARE(QApplication::focusWidget(), hindi);
    // Phonetic typing (the operator's choice is not stored by a test).
    edit->setInputMode(HindiLineEdit::InputMode::Phonetic);
    const QString godaan = QStringLiteral("\u0917\u094B\u0926\u093E\u0928"); // गोदान
    QTest::keyClicks(hindi, "godaan");
    // The combo shows the whole composed word, not a completion cut in partway.
    QCOMPARE(hindi->currentText(), godaan);
    QCOMPARE(edit->legacyText(), Devlys::inputToLegacy(godaan));
    // Added, the line carries the title as the Titles window would store it.
    w.setBill("ARYA");
    // The remaining fields are set directly so the add succeeds.
    w.edit("TxtAccNo")->setText("1");
    w.edit("TxtPrice")->setText("100");
    w.edit("TxtAlmirahNo")->setText("A1");
    QTest::mouseClick(w.button("CmdToList"), Qt::LeftButton);
    QVERIFY(home.messages.isEmpty());
    // The grid line holds the title as legacy text, not the Devanagari shown in the combo.
    QCOMPARE(w.cell(1, FrmBookPurchase::ColTitle), QStringLiteral("xksnku"));
}

// The bill date as typed is the date saved, whether the operator tabs on or
// presses Save while still in the date, by mouse or by Alt+S.
void TestFrmBookPurchase::saveTakesTheTypedDate_data()
{
    // keys are typed into DtpDt; tabOn leaves the field before the save; press is by mouse or by
    // access key; date is what must be saved.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("tabOn");
    QTest::addColumn<Press>("press");
    QTest::addColumn<QDate>("date");
    QTest::newRow("typed over today, tab, mouse") << "01/12/2026" << true << Press::Mouse << QDate(2026, 12, 1);
    QTest::newRow("typed over today, tab, access key") << "01/12/2026" << true << Press::AccessKey
                                                        << QDate(2026, 12, 1);
    QTest::newRow("still in the field, access key") << "10/10/2022" << false << Press::AccessKey
                                                     << QDate(2022, 10, 10);
    // A short form with dashes and a two-digit year is accepted too.
    QTest::newRow("still in the field, mouse") << "5-8-25" << false << Press::Mouse << QDate(2025, 8, 5);
}

void TestFrmBookPurchase::saveTakesTheTypedDate()
{
    QFETCH(QString, keys);
    QFETCH(bool, tabOn);
    QFETCH(Press, press);
    QFETCH(QDate, date);
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("ARYA");
    w.add({"7", "GODAN"});
    // TypeDate types the keys into the date field and, with tabOn, leaves it; PressButton presses
    // Save by mouse or by access key.
    QVERIFY(TypeDate(w.get<QDateEdit>("DtpDt"), keys, tabOn));
    QVERIFY(PressButton(w.button("CmdSave"), press));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(scalar("select purchasedate from book where accessionno = 7").toDate(), date);
    // The field then shows the date that was saved.
    QCOMPARE(w.get<QDateEdit>("DtpDt")->date(), date);
}

// "Not a date" stops the save with nothing written; the date typed next is
// the one saved, not the one the field held before.
void TestFrmBookPurchase::saveRefusesADateThenTakesTheCorrectedOne_data()
{
    QTest::addColumn<Press>("press");
    QTest::newRow("mouse") << Press::Mouse;
    QTest::newRow("access key") << Press::AccessKey;
}

void TestFrmBookPurchase::saveRefusesADateThenTakesTheCorrectedOne()
{
    QFETCH(Press, press);
    TestHome home;
    QVERIFY(home.isValid());
    FrmBookPurchase form;
    Window w(&form);
    QVERIFY(openShown(&form));
    w.setBill("ARYA");
    w.add({"7", "GODAN"});
    auto *date = w.get<QDateEdit>("DtpDt");
    // A day that the month does not have, typed with the focus left in the field.
    QVERIFY(TypeDate(date, "30/02/2024", false));
    QVERIFY(PressButton(w.button("CmdSave"), press));
    // The message quotes the text as typed, so the save reads the field's text and not the date
    // the field held before.
    QCOMPARE(home.messageTexts(), QStringList{"\"30/02/2024\" is not a date. Type it as dd/mm/yyyy."});
    QCOMPARE(scalar("select count(*) from book").toInt(), 0);
    QCOMPARE(form.lineCount(), 1);
    QVERIFY(date->hasFocus());
    // The typed text stays in the field for correcting.
    QCOMPARE(DateText(date), QStringLiteral("30/02/2024"));

    home.clearMessages();
    // Typed straight on, with the focus still in the date field.
    QTest::keyClicks(date, "10/10/2022");
    QVERIFY(PressButton(w.button("CmdSave"), press));
    QVERIFY(home.messages.isEmpty());
    QCOMPARE(scalar("select purchasedate from book where accessionno = 7").toDate(), QDate(2022, 10, 10));
    QCOMPARE(DateText(date), QStringLiteral("10/10/2022"));
}

void TestFrmBookPurchase::tagCounterMovedByAnotherDesk_data()
{
    QTest::addColumn<QString>("almirah");
    QTest::addColumn<QString>("otherDesk"); // between the tag shown and the save
    QTest::addColumn<int>("tag");
    // A1's counter of 7 shows tag 8 when A1 is typed; another desk steps the counter to 8 before
    // the save, which then gives 9.
    QTest::newRow("counter stepped") << "A1" << "update almirah set lasttagno = lasttagno + 1 where almirahno = 'A1'"
                                     << 9;
    // Q9 has no row, so 1 is shown; another desk creates Q9 with counter 1, and the save gives 2
    // without a second Q9 row.
    QTest::newRow("almirah made meanwhile") << "Q9" << "insert into almirah (almirahno,lasttagno) values ('Q9',1)"
                                            << 2;
}

void TestFrmBookPurchase::tagCounterMovedByAnotherDesk()
{
    QFETCH(QString, almirah);
    QFETCH(QString, otherDesk);
    QFETCH(int, tag);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into almirah (almirahno,lasttagno) values ('A1',7)"));
    FrmBookPurchase form;
    Window w(&form);
    w.setBill("ARYA");
    w.fill({"1", "GODAN", almirah});
    // The tag shown is what the counter said when the almirah was typed.
    QCOMPARE(w.edit("TxtTag")->text(), QString::number(tag - 1));
    w.button("CmdToList")->click();
    // A second connection named other-desk on Db::filePath(), closed again before the save.
    QVERIFY(Db::open("other-desk", Db::filePath()));
    QVERIFY(Db::exec(otherDesk, {}, "other-desk").ok);
    Db::close("other-desk");
    w.button("CmdSave")->click();
    // The messages, joined with |, appear in the failure output.
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('|')));
    // The save takes the counter as it is then: no tag twice in an almirah.
    QCOMPARE(scalar("select tagno from book where accessionno = 1").toInt(), tag);
    QCOMPARE(scalar("select lasttagno from almirah where almirahno = ?", {almirah}).toInt(), tag);
    QCOMPARE(scalar("select count(*) from almirah where almirahno = ?", {almirah}).toInt(), 1);
}

// QTEST_MAIN supplies main() with a QApplication; the .moc include is needed for the Q_OBJECT
// class declared in this file.
QTEST_MAIN(TestFrmBookPurchase)
#include "tst_frmbookpurchase.moc"
