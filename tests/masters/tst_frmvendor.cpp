// The vendors window: adding, picking, saving and deleting vendors, and the
// purchase summary of a vendor.

#include "masters/frmvendor.h"
#include "masters/masterstest.h"
#include "shell/childwindows.h"
#include "widgets/routines.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace MastersTest;
using namespace Qt::StringLiterals;

// Drives the vendors window through picking, adding, saving, deleting and cancelling against the
// database of a fresh TestHome, then checks both the widgets and the rows left in the vendors and
// book tables. Each test seeds rows with exec or insertBook, opens a TestVendorWindow through
// openWindow, and acts through pick, typeName or button clicks before checking the recorded
// messages and querying the tables. TestVendorWindow replaces the logo file dialog with a path the
// test sets beforehand. Q_DECLARE_METATYPE lets QList<QStringList> serve as a QTest data column
// and a QFETCH type.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// The window with the file dialog replaced by a prepared answer.
class TestVendorWindow : public FrmVendor
{
public:
    // The path the replaced dialog hands back; an empty string plays the part of a cancelled
    // dialog, as in the second half of saveUpdatesPickedVendorWithLogo.
    QString nextLogo;
    // Counts the calls to the handler, so a test can check that one click on the logo button asked
    // for a file once.
    int logoAsked = 0;

    TestVendorWindow()
    {
        // The lambda ignores the request and captures this, so each call reads whatever nextLogo
        // holds at that moment.
        setFileDialogHandler([this](const FileDialogRequest &) {
            ++logoAsked;
            return nextLogo;
        });
    }
    // Resets the handler to empty, since the installed lambda points at this object and must not
    // be called once the window is gone.
    ~TestVendorWindow() override { setFileDialogHandler({}); }
};

// Object names of the six detail boxes, in the same order as the columns after libname in
// addNewVendor's select, so values.at(i) lines up with rs.text(i + 1).
const QStringList kAddressFields = {"TxtAdd1", "TxtAdd2", "TxtCity", "TxtState", "TxtPhone", "TxtContactPerson"};

} // namespace

class TestFrmVendor : public QObject
{
    Q_OBJECT

private slots:
    void opening();
    void addNewVendor();
    void blankNameIsRefused_data();
    void blankNameIsRefused();
    void duplicateIsRefused();
    void pickFillsDetailsAndSummary();
    void purchaseSummary_data();
    void purchaseSummary();
    void refreshReadsTheSummaryAgain();
    void saveUpdatesPickedVendorWithLogo();
    void saveAfterEditingNameToUnknownVendor();
    void deleteVendor();
    void cancelThenExit();
    void nameWithQuote();

private:
    // Owns the window under test; the raw pointers are its children, found by object name, and
    // live only as long as widget does. Any of them is null if no child has that name.
    struct Window
    {
        std::unique_ptr<TestVendorWindow> widget;
        QComboBox *cmbName = nullptr;
        QPushButton *save = nullptr;
        QPushButton *del = nullptr;
        QPushButton *exit = nullptr;
        // Looks the box up on every call, returning null for an unknown name, which opening uses
        // to check that each address box exists.
        QLineEdit *field(const QString &name) const { return widget->findChild<QLineEdit *>(name); }
    };
    static Window openWindow();
    static void pick(Window &w, const QString &name);
    static void typeName(Window &w, const QString &name);
    static QList<QStringList> summaryLines(const GridModel *model);
    static void insertBook(int accession, const QString &vendor, const QString &isoDate, const QString &bill,
                           double price);
};

// Command1 is the Save button and Command2 the Exit/Cancel button. The window is shown and
// exposure awaited so key clicks and pixmaps act on a real window; a failed wait only warns.
TestFrmVendor::Window TestFrmVendor::openWindow()
{
    Window w;
    w.widget = std::make_unique<TestVendorWindow>();
    w.cmbName = w.widget->findChild<QComboBox *>("CmbName");
    w.save = w.widget->findChild<QPushButton *>("Command1");
    w.del = w.widget->findChild<QPushButton *>("CmdDelete");
    w.exit = w.widget->findChild<QPushButton *>("Command2");
    w.widget->show();
    if (!QTest::qWaitForWindowExposed(w.widget.get()))
        qWarning("window not exposed");
    return w;
}

// A pick from the combo's list.
void TestFrmVendor::pick(Window &w, const QString &name)
{
    // findText needs an exact, case-sensitive match, and a missing name fails the test here.
    // activated is emitted by hand because setCurrentIndex alone does not emit it, and the window
    // loads a vendor only on a pick.
    const int i = w.cmbName->findText(name);
    QVERIFY2(i >= 0, qPrintable(name));
    w.cmbName->setCurrentIndex(i);
    emit w.cmbName->activated(i);
}

void TestFrmVendor::typeName(Window &w, const QString &name)
{
    // Clears the edit text first so the key clicks leave exactly the given name. Real key events
    // are sent, unlike setEditText, and addNewVendor shows that they switch Exit to Cancel.
    w.cmbName->setEditText(QString());
    QTest::keyClicks(w.cmbName->lineEdit(), name);
}

// Reads every cell as a string, row by row, so a whole purchase summary can be checked with one
// QCOMPARE; an empty model gives an empty list.
QList<QStringList> TestFrmVendor::summaryLines(const GridModel *model)
{
    QList<QStringList> lines;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < model->columnCount(); ++c)
            line << model->data(model->index(r, c)).toString();
        lines << line;
    }
    return lines;
}

// Title, publisher and author ids are fixed at 1, and the accession number doubles as the tag
// number. Every varying value is bound to a placeholder, so names and bills holding quotes, such
// as B'1, reach the table unchanged.
void TestFrmVendor::insertBook(int accession, const QString &vendor, const QString &isoDate, const QString &bill,
                               double price)
{
    QVERIFY(exec("insert into book (accessionno, titleid, publisherid, authorid, subject, price, inenglish, vendor,"
                 " purchasedate, billno, almirahno, tagno) values (?, 1, 1, 1, 'S', ?, true, ?, ?, ?, 'A1', ?)",
                 {accession, price, vendor, isoDate, bill, accession}));
}

// ---------------------------------------------------------------------------

void TestFrmVendor::opening()
{
    // Every test starts from its own TestHome and checks that it is valid before any query runs.
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(isChildWindowRegistered("FrmVendor"));
    // The rows are inserted as ZED before ABC, so seeing ABC first in the combo shows the list is
    // sorted rather than kept in insertion order.
    QVERIFY(exec("insert into vendors (libname) values ('ZED BOOKS'), ('ABC BOOKS')"));
    Window w = openWindow();
    QCOMPARE(w.widget->windowTitle(), u"Vendors"_s);
    QCOMPARE(w.widget->findChild<QLabel *>("Label1")->text(), u"VENDORS"_s);
    auto *tabs = w.widget->findChild<QTabWidget *>("SSTab1");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), u"Vendor Detail"_s);
    QCOMPARE(tabs->tabText(1), u"Purchase Detail"_s);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(w.cmbName->count(), 2);
    QCOMPARE(w.cmbName->itemText(0), u"ABC BOOKS"_s);
    QCOMPARE(w.cmbName->itemText(1), u"ZED BOOKS"_s);
    // No vendor is chosen on opening, so the form starts with nothing loaded.
    QVERIFY(w.cmbName->currentText().isEmpty());
    for (const QString &f : kAddressFields)
        QVERIFY2(w.field(f), qPrintable(f));
    QCOMPARE(w.save->text(), u"&Save"_s);
    QCOMPARE(w.del->text(), u"&Delete"_s);
    QCOMPARE(w.exit->text(), u"E&xit"_s);
    QCOMPARE(w.widget->findChild<QPushButton *>("CmdRefresh")->text(), u"&Refresh List"_s);
    auto *list = w.widget->findChild<QTreeView *>("lvwPurchDtl");
    QVERIFY(list);
    QStringList headings;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        headings << list->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings, (QStringList{"Purchase Date", "Bill No.", "No. of Books", "Total Amount"}));
    // isVendorLoaded stays false until a pick loads a vendor's details.
    QVERIFY(!w.widget->isVendorLoaded());
}

void TestFrmVendor::addNewVendor()
{
    TestHome home;
    QVERIFY(home.isValid());
    Window w = openWindow();
    // The blanks around the name are dropped on save: the row holds "New Age Books".
    typeName(w, "  New Age Books  ");
    QCOMPARE(w.exit->text(), u"&Cancel"_s); // a key typed: there is input to discard
    const QStringList values = {"12 Mall Road", "Near Gate", "Shimla", "HP", "0177-2650000", "Mr. Rao"};
    for (int i = 0; i < kAddressFields.size(); ++i)
        w.field(kAddressFields.at(i))->setText(values.at(i));
    w.save->click();

    QVERIFY(home.messages.isEmpty());
    // The columns follow the kAddressFields order after libname, so column i + 1 holds
    // values.at(i). logopath stays empty because no logo was chosen.
    const Recordset rs = OpenRecordset("select libname,add1,add2,city,state,phone,contactperson,logopath from vendors");
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text("libname"), u"New Age Books"_s);
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(rs.text(i + 1), values.at(i));
    QVERIFY(rs.text("logopath").isEmpty());
    // After a save the combo is reloaded from the table, the detail boxes are cleared, and the
    // Exit caption comes back.
    QCOMPARE(w.cmbName->count(), 1);
    QCOMPARE(w.cmbName->itemText(0), u"New Age Books"_s);
    for (const QString &f : kAddressFields)
        QVERIFY(w.field(f)->text().isEmpty());
    QCOMPARE(w.exit->text(), u"E&xit"_s);
    QVERIFY(!w.widget->isVendorLoaded());
}

void TestFrmVendor::blankNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    // Both rows must give the blank-name message: an empty name and a name of blanks only, which
    // becomes empty once trimmed.
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << u"   "_s;
}

void TestFrmVendor::blankNameIsRefused()
{
    QFETCH(QString, name);
    TestHome home;
    QVERIFY(home.isValid());
    Window w = openWindow();
    typeName(w, name);
    w.field("TxtCity")->setText("Agra");
    w.save->click();
    // One plain OK message with no icon; nothing is written, and the typed city stays so the user
    // can correct the name.
    QCOMPARE(home.messageTexts(), QStringList{"Vendor Name Can't be Blank"});
    QCOMPARE(home.messages.first().buttons, MsgButtons::Ok);
    QCOMPARE(home.messages.first().icon, MsgIcon::None);
    QCOMPARE(count("select count(*) from vendors"), 0);
    QCOMPARE(w.field("TxtCity")->text(), u"Agra"_s);
}

void TestFrmVendor::duplicateIsRefused()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into vendors (libname, city) values ('ABC BOOKS', 'Delhi')"));
    Window w = openWindow();
    // The lower-case name with blanks around it still counts as the stored ABC BOOKS, so the
    // duplicate check ignores case and surrounding blanks.
    typeName(w, " abc books ");
    w.field("TxtCity")->setText("Agra");
    w.save->click();
    QCOMPARE(home.messageTexts(), QStringList{"Vendor already exists"});
    QCOMPARE(count("select count(*) from vendors"), 1);
    // The existing row keeps its city: a refused save writes nothing.
    QCOMPARE(scalar("select city from vendors").toString(), u"Delhi"_s);
    QCOMPARE(w.field("TxtCity")->text(), u"Agra"_s);
}

void TestFrmVendor::pickFillsDetailsAndSummary()
{
    TestHome home;
    QVERIFY(home.isValid());
    // add1 is stored with blanks around it and add2 and state are NULL; the boxes show add1
    // untrimmed and the NULLs as empty text.
    QVERIFY(exec("insert into vendors (libname, add1, add2, city, state, phone, contactperson)"
                 " values ('ABC BOOKS', ' 1 Main St ', NULL, 'Delhi', NULL, '011-1', 'Asha')"));
    QVERIFY(exec("insert into vendors (libname) values ('EMPTY BOOKS')"));
    insertBook(1, "ABC BOOKS", "2024-01-05", "B1", 100);
    Window w = openWindow();
    pick(w, "ABC BOOKS");
    QVERIFY(w.widget->isVendorLoaded());
    QCOMPARE(w.field("TxtAdd1")->text(), u" 1 Main St "_s);
    QVERIFY(w.field("TxtAdd2")->text().isEmpty());
    QCOMPARE(w.field("TxtCity")->text(), u"Delhi"_s);
    QVERIFY(w.field("TxtState")->text().isEmpty());
    QCOMPARE(w.field("TxtPhone")->text(), u"011-1"_s);
    QCOMPARE(w.field("TxtContactPerson")->text(), u"Asha"_s);
    QCOMPARE(w.exit->text(), u"&Cancel"_s);
    // The ISO date 2024-01-05 shows as 05/01/2024; one book at price 100 gives the line count 1,
    // total 100.
    QCOMPARE(summaryLines(w.widget->purchaseModel()), (QList<QStringList>{{"05/01/2024", "B1", "1", "100"}}));

    // A vendor with no books shows an empty list, and no old lines.
    pick(w, "EMPTY BOOKS");
    // The second pick replaces the first vendor's lines rather than adding to them, and it clears
    // the city that ABC BOOKS had filled in.
    QCOMPARE(w.widget->purchaseModel()->rowCount(), 0);
    QVERIFY(w.field("TxtCity")->text().isEmpty());
    QVERIFY(home.messages.isEmpty());
}

void TestFrmVendor::purchaseSummary_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QList<QStringList>>("lines");
    // Expected lines for ABC BOOKS. The first line is books 1, 2 and 3: 3 books, 100 + 250 + 50 =
    // 400, with book 3 counted despite its untrimmed vendor. B2 on the same date is a line of its
    // own, and book 7 (ABC BOOKSELLERS) is left out, so a longer name starting the same way does
    // not match.
    const QList<QStringList> abc = {{"05/01/2024", "B1", "3", "400"},
                                    {"05/01/2024", "B2", "1", "75.5"},
                                    {"10/02/2024", "B1", "1", "20"}};
    QTest::newRow("exact name") << "ABC BOOKS" << abc;
    // The vendor is given untrimmed or in another case; ReadPurchaseSummary must still find the
    // same books.
    QTest::newRow("name with blanks around") << "  ABC BOOKS " << abc;
    QTest::newRow("other case") << "abc books" << abc;
    QTest::newRow("another vendor") << "OTHER" << QList<QStringList>{{"05/01/2024", "B1", "1", "999"}};
    // A vendor with no books yields no lines at all.
    QTest::newRow("no books") << "NOBODY" << QList<QStringList>{};
}

void TestFrmVendor::purchaseSummary()
{
    QFETCH(QString, vendor);
    QFETCH(QList<QStringList>, lines);
    TestHome home;
    QVERIFY(home.isValid());
    insertBook(1, "ABC BOOKS", "2024-01-05", "B1", 100);
    insertBook(2, "ABC BOOKS", "2024-01-05", "B1", 250);
    insertBook(3, " ABC BOOKS  ", "2024-01-05", "B1", 50); // the book's vendor stored untrimmed
    insertBook(4, "ABC BOOKS", "2024-01-05", "B2", 75.5);
    insertBook(5, "ABC BOOKS", "2024-02-10", "B1", 20);
    insertBook(6, "OTHER", "2024-01-05", "B1", 999);
    insertBook(7, "ABC BOOKSELLERS", "2024-01-05", "B1", 1);
    // The vendors row holds the trimmed name, so the later pick finds it in the combo.
    QVERIFY(exec("insert into vendors (libname) values (?)", {vendor.trimmed()}));

    // The untrimmed or differently cased name goes to ReadPurchaseSummary as it is, so the
    // matching itself is what is tested.
    const Recordset rs = ReadPurchaseSummary(vendor);
    QList<QStringList> read;
    // Each value is passed through displayText so the result can be compared with the strings the
    // window shows, dates included.
    for (int r = 0; r < rs.recordCount(); ++r)
        read << QStringList{displayText(rs.valueAt(r, 0)), displayText(rs.valueAt(r, 1)),
                            displayText(rs.valueAt(r, 2)), displayText(rs.valueAt(r, 3))};
    QCOMPARE(read, lines);

    // The window shows the same lines for the picked vendor.
    Window w = openWindow();
    // The window's purchase model must give the same lines as the direct read for the same vendor.
    pick(w, vendor.trimmed());
    QCOMPARE(summaryLines(w.widget->purchaseModel()), lines);
}

void TestFrmVendor::refreshReadsTheSummaryAgain()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into vendors (libname) values ('ABC BOOKS')"));
    Window w = openWindow();
    pick(w, "ABC BOOKS");
    // The vendor has no books when picked; the book added after the pick appears only once Refresh
    // List reads the summary again.
    QCOMPARE(w.widget->purchaseModel()->rowCount(), 0);
    insertBook(1, "ABC BOOKS", "2024-03-01", "77", 10);
    w.widget->findChild<QPushButton *>("CmdRefresh")->click();
    QCOMPARE(summaryLines(w.widget->purchaseModel()), (QList<QStringList>{{"01/03/2024", "77", "1", "10"}}));
}

void TestFrmVendor::saveUpdatesPickedVendorWithLogo()
{
    TestHome home;
    QVERIFY(home.isValid());
    // A real PNG file is written so the logo label can load a non-null pixmap from the chosen
    // path.
    const QString logo = home.file("logo.png");
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(logo));
    // A second vendor is added so the save can be seen to change only the picked row.
    QVERIFY(exec("insert into vendors (libname, city) values ('ABC BOOKS', 'Delhi'), ('ZED BOOKS', 'Pune')"));
    Window w = openWindow();
    pick(w, "ABC BOOKS");
    w.field("TxtCity")->setText("New Delhi");
    w.field("TxtPhone")->setText("011-2");
    // The next dialog call returns the PNG's path; one click on CmdLogo must use the dialog
    // exactly once and show the picture.
    w.widget->nextLogo = logo;
    w.widget->findChild<QPushButton *>("CmdLogo")->click();
    QCOMPARE(w.widget->logoAsked, 1);
    QVERIFY(!w.widget->findChild<QLabel *>("ImgLogo")->pixmap().isNull());
    w.save->click();

    // The save updates city, phone and logopath of ABC BOOKS alone; ZED BOOKS keeps Pune and no
    // row is added.
    QVERIFY(home.messages.isEmpty());
    const Recordset rs = OpenRecordset("select city,phone,logopath from vendors where libname = 'ABC BOOKS'");
    QCOMPARE(rs.text("city"), u"New Delhi"_s);
    QCOMPARE(rs.text("phone"), u"011-2"_s);
    QCOMPARE(rs.text("logopath"), logo);
    QCOMPARE(scalar("select city from vendors where libname = 'ZED BOOKS'").toString(), u"Pune"_s);
    QCOMPARE(count("select count(*) from vendors"), 2);
    // After the save the detail boxes are cleared and nothing is loaded, but the combo keeps the
    // vendor's name.
    for (const QString &f : kAddressFields)
        QVERIFY(w.field(f)->text().isEmpty());
    QCOMPARE(w.cmbName->currentText(), u"ABC BOOKS"_s); // the name stays
    QCOMPARE(w.exit->text(), u"E&xit"_s);
    QVERIFY(!w.widget->isVendorLoaded());

    // Picked again, the vendor shows its logo; a save without a new choice keeps it.
    pick(w, "ABC BOOKS");
    // A new pick reads the stored logo path back and shows the image again.
    QCOMPARE(w.widget->logoPath(), logo);
    QVERIFY(!w.widget->findChild<QLabel *>("ImgLogo")->pixmap().isNull());
    w.widget->nextLogo.clear(); // the dialog cancelled
    w.widget->findChild<QPushButton *>("CmdLogo")->click();
    QCOMPARE(w.widget->logoPath(), logo);
    // Because the cancelled dialog left the logo path unchanged, this save writes the same path
    // back.
    w.save->click();
    QCOMPARE(scalar("select logopath from vendors where libname = 'ABC BOOKS'").toString(), logo);
}

void TestFrmVendor::saveAfterEditingNameToUnknownVendor()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into vendors (libname, city) values ('ABC BOOKS', 'Delhi')"));
    Window w = openWindow();
    pick(w, "ABC BOOKS");
    // setEditText changes the name without a pick, so the loaded vendor remains ABC BOOKS while
    // the name box reads a vendor with no row.
    w.cmbName->setEditText("ABD BOOKS");
    w.field("TxtCity")->setText("Agra");
    w.save->click();
    // Not saved, and said so: the typed details stay for another try.
    QCOMPARE(home.messageTexts(), QStringList{"Vendor does not exist"});
    // The stored city is still Delhi and no row is added; the vendor also stays loaded.
    QCOMPARE(scalar("select city from vendors").toString(), u"Delhi"_s);
    QCOMPARE(count("select count(*) from vendors"), 1);
    QCOMPARE(w.field("TxtCity")->text(), u"Agra"_s);
    QVERIFY(w.widget->isVendorLoaded());

    // Back to the picked name with blanks around it: saved.
    w.cmbName->setEditText(" ABC BOOKS ");
    // The message count stays at one: this save gives no message, and the trimmed name matches the
    // loaded vendor, so Agra is written.
    w.save->click();
    QCOMPARE(home.messages.size(), 1);
    QCOMPARE(scalar("select city from vendors").toString(), u"Agra"_s);
}

void TestFrmVendor::deleteVendor()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into vendors (libname, city) values ('ABC BOOKS', 'Delhi'), ('ZED BOOKS', 'Pune')"));
    insertBook(1, "ABC BOOKS", "2024-01-05", "B1", 100);
    Window w = openWindow();
    pick(w, "ABC BOOKS");

    // The confirmation is answered No, so the delete must ask and then change nothing.
    home.answer = [](const MessageRecord &) { return MsgAnswer::No; };
    w.del->click();
    QCOMPARE(home.messageTexts(), QStringList{"Are you sure about deleting the vendor ABC BOOKS?"});
    QCOMPARE(home.messages.first().title, u"Delete Confirmation"_s);
    QCOMPARE(home.messages.first().buttons, MsgButtons::YesNo);
    QCOMPARE(count("select count(*) from vendors"), 2);
    QCOMPARE(w.field("TxtCity")->text(), u"Delhi"_s);

    // With no answer function set, the confirmation lets the delete go ahead, as the counts below
    // show.
    home.answer = {};
    w.del->click();
    QCOMPARE(count("select count(*) from vendors where libname = 'ABC BOOKS'"), 0);
    QCOMPARE(count("select count(*) from vendors"), 1);
    // The deleted vendor leaves the combo, the form is cleared and the purchase list is emptied.
    QCOMPARE(w.cmbName->count(), 1);
    QVERIFY(w.cmbName->currentText().isEmpty());
    QVERIFY(w.field("TxtCity")->text().isEmpty());
    QVERIFY(!w.widget->isVendorLoaded());
    QCOMPARE(w.widget->purchaseModel()->rowCount(), 0);
    // Books keep the vendor's name as text; deleting the vendor does not touch the book table.
    QCOMPARE(scalar("select vendor from book").toString(), u"ABC BOOKS"_s); // books keep the name

    // With an empty name the delete finds nothing to remove.
    w.del->click();
    QCOMPARE(count("select count(*) from vendors"), 1);
}

void TestFrmVendor::cancelThenExit()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(exec("insert into vendors (libname, city) values ('ABC BOOKS', 'Delhi')"));
    insertBook(1, "ABC BOOKS", "2024-01-05", "B1", 100);
    Window w = openWindow();
    pick(w, "ABC BOOKS");
    // A pick alone makes the button read Cancel.
    QCOMPARE(w.exit->text(), u"&Cancel"_s);
    // Cancel clears the name, details and purchase list and unloads the vendor, but leaves the
    // table as it was.
    w.exit->click();
    QVERIFY(w.cmbName->currentText().isEmpty());
    for (const QString &f : kAddressFields)
        QVERIFY(w.field(f)->text().isEmpty());
    QVERIFY(!w.widget->isVendorLoaded());
    QCOMPARE(w.widget->purchaseModel()->rowCount(), 0);
    QCOMPARE(w.exit->text(), u"E&xit"_s);
    QCOMPARE(scalar("select city from vendors").toString(), u"Delhi"_s);

    // One typed key in a detail box switches the button back to Cancel. The first click discards
    // the typed text; the second, now Exit, hides the window.
    QTest::keyClicks(w.field("TxtCity"), "x");
    QCOMPARE(w.exit->text(), u"&Cancel"_s);
    w.exit->click();
    QVERIFY(w.field("TxtCity")->text().isEmpty());
    w.exit->click();
    QVERIFY(!w.widget->isVisible());
}

void TestFrmVendor::nameWithQuote()
{
    TestHome home;
    QVERIFY(home.isValid());
    Window w = openWindow();
    // The name holds both a quote and an ampersand; the check binds the name to a placeholder, so
    // it must be stored exactly as typed.
    typeName(w, "O'Brien & Sons");
    w.field("TxtCity")->setText("Kochi");
    w.save->click();
    QCOMPARE(count("select count(*) from vendors where libname = ?", {"O'Brien & Sons"}), 1);
    // The bill number also holds a quote, and it must come back unchanged in the summary line.
    insertBook(1, "O'Brien & Sons", "2024-01-05", "B'1", 10);

    pick(w, "O'Brien & Sons");
    QCOMPARE(w.field("TxtCity")->text(), u"Kochi"_s);
    QCOMPARE(summaryLines(w.widget->purchaseModel()), (QList<QStringList>{{"05/01/2024", "B'1", "1", "10"}}));
    w.field("TxtCity")->setText("Cochin");
    w.save->click();
    QCOMPARE(scalar("select city from vendors where libname = ?", {"O'Brien & Sons"}).toString(), u"Cochin"_s);

    // Typing the stored name again while no vendor is loaded is refused as a duplicate.
    typeName(w, "O'Brien & Sons");
    w.save->click();
    QCOMPARE(home.messageTexts(), QStringList{"Vendor already exists"});

    // Picking and deleting the quoted name removes the row, and no message contains Error.
    pick(w, "O'Brien & Sons");
    w.del->click();
    QCOMPARE(count("select count(*) from vendors"), 0);
    QVERIFY(!home.messageTexts().join('|').contains("Error"));
}

QTEST_MAIN(TestFrmVendor)
#include "tst_frmvendor.moc"
