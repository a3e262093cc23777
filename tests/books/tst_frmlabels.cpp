/*
 * Drives the Print Labels window of the main shell over five seeded copies and checks what each
 * way of choosing copies yields in the count label, the status line, the booklabel table and the
 * written PDF. Each test builds its own TestHome, seeds the copies with seed, and opens the window
 * through the menu with openLabels before choosing copies or setting up a sheet. When both
 * pdftoppm and zbarimg are on the path, scanned turns the PDF into page images and reads their
 * barcodes back, so the accession numbers actually printed can be compared; without them that
 * check is skipped. cleanup runs after every test so no main window or file-dialog answer outlives
 * it.
 */
#include "data/database.h"
#include "data/globals.h"
#include "data/statements.h"
#include "shell/mdimain.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/operatorkeys.h"
#include "support/testhome.h"
#include "widgets/message.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Copies 1-3 on bill B1 of 1 March 2026, 4-5 on bill B2 of 15 June (5
// lost), in almirahs A1 and A2; copy 2 a Hindi title.
bool seed()
{
    // The almirah counters equal the highest tag placed in each: A1 holds copies 1-3 at tags 1-3,
    // and A2 holds copies 4 and 5 at tags 1 and 2 (b - 3).
    bool ok = ExecuteStatement(QStringLiteral("insert into booktitle (titleid,name,inenglish) values (1,'GODAN',true),"
                                              " (2,'xksnku',false)"))
              && ExecuteStatement(QStringLiteral("insert into almirah (almirahno,lasttagno) values ('A1',3),('A2',2)"));
    // Each insert runs only while ok is still true, so the first failed statement stops the rest
    // and seed returns false. Copy 2 alone gets titleid 2 with inenglish false, copy 5 alone gets
    // status L and the others I, and copies 1-3 share bill B1, almirah A1 and the first purchase
    // date.
    for (int b = 1; b <= 5; ++b)
        ok = ok && ExecuteStatement(QStringLiteral("insert into book (accessionno,titleid,inenglish,billno,almirahno,tagno,"
                                                   "statusid,purchasedate) values (?,?,?,'?','?',?,'?',#?#)"),
                                    {b, b == 2 ? 2 : 1, b != 2, b <= 3 ? "B1" : "B2", b <= 3 ? "A1" : "A2",
                                     b <= 3 ? b : b - 3, b == 5 ? "L" : "I",
                                     b <= 3 ? QDate(2026, 3, 1) : QDate(2026, 6, 15)});
    return ok;
}

// Renders every page of the PDF as a grey PNG at 300 dpi named scan*.png in folder, runs zbarimg
// on each page in name order, and returns every decoded line sorted. Sorting makes the result
// independent of where each label sat on the sheet.
QStringList scanned(const QString &pdf, const QString &folder)
{
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                              QStringLiteral("-png"), pdf, folder + QStringLiteral("/scan")});
    // If rendering takes longer than a minute the list comes back empty, and the caller's
    // comparison then fails.
    if (!render.waitForFinished(60000))
        return {};
    QStringList found;
    for (const QString &page : QDir(folder).entryList({QStringLiteral("scan*.png")}, QDir::Files, QDir::Name)) {
        QProcess scan;
        scan.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), QDir(folder).filePath(page)});
        // A page whose scan times out or finds no code adds nothing to found.
        scan.waitForFinished(60000);
        // With --raw and -q zbarimg prints only each code's text, one per line; SkipEmptyParts
        // drops the empty piece after the final newline.
        found << QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The sort is by string, which for single-digit accession numbers gives the order the callers
    // expect: 1, 2, 3, 4.
    std::sort(found.begin(), found.end());
    return found;
}

// The main window shown, and Print Labels opened from its menu.
QWidget *openLabels(MDIMain *main)
{
    main->show();
    // Returns null when the window never becomes active or the menu item cannot be triggered; each
    // caller's QVERIFY(w) then fails.
    if (!QTest::qWaitForWindowActive(main) || !TriggerMenu(main, QStringLiteral("mnuLabels")))
        return nullptr;
    return main->childWindow(QStringLiteral("FrmLabels"));
}

} // namespace

class TestFrmLabels : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function: disposing the main window and resetting the file-dialog
    // handler keep a handler that always answers with one PDF path from reaching a later test's
    // dialog.
    void cleanup()
    {
        DisposeMainWindow();
        setFileDialogHandler({});
    }
    void labelsOfTheChosenCopies();
    void ownSheetAndPreview();
    void printedFromThePreview_data();
    void printedFromThePreview();
};

// The default choice counts copies never labelled and not lost: 4 of the 5 seeded. Range, bill and
// period choices count labelled copies too, which is why the range 2-3 gives 2 after every copy
// was printed. Bill B2 gives 1 because copy 5 is lost, a period covering only B1's purchase gives
// 3, and one also reaching B2's gives 4.
void TestFrmLabels::labelsOfTheChosenCopies()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(seed());
    globals().LibraryName = QStringLiteral("CITY LIBRARY");
    MDIMain main;
    QWidget *w = openLabels(&main);
    QVERIFY(w);
    auto *count = w->findChild<QLabel *>(QStringLiteral("lblCount"));
    // Never labelled, and not lost.
    QCOMPARE(count->text(), QStringLiteral("4 copies chosen"));
    const QString pdf = home.file(QStringLiteral("labels.pdf"));
    // The save dialog is answered with this path without being shown.
    setFileDialogHandler([pdf](const FileDialogRequest &) { return pdf; });
    QVERIFY(ClickButton(w, "cmdPdf"));
    // A successful write leaves exactly one status line.
    QCOMPARE(home.statusLines.size(), 1);
    QVERIFY(home.statusLines.first().startsWith(QStringLiteral("4 labels written to")));
    // Counting distinct accession numbers counts copies, so a copy labelled more than once still
    // counts once.
    QCOMPARE(Db::scalar(QStringLiteral("select count(distinct accessionno) from booklabel")).toInt(), 4);
    // With every copy that was never labelled now labelled, the default choice drops to 0.
    QCOMPARE(count->text(), QStringLiteral("0 copies chosen"));
    if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QCOMPARE(scanned(pdf, home.path()), (QStringList{"1", "2", "3", "4"}));

    // A range again, printed a second time.
    QVERIFY(SetTicked(w->findChild<QRadioButton *>(QStringLiteral("OptRange")), true));
    // The count is checked only after Tab has moved the focus off the last field.
    QVERIFY(TypeInto(w, "txtFromAcc", QStringLiteral("2")));
    QVERIFY(TypeInto(w, "txtToAcc", QStringLiteral("3")));
    PressTab();
    QCOMPARE(count->text(), QStringLiteral("2 copies chosen"));
    home.clearMessages();
    QVERIFY(ClickButton(w, "cmdPdf"));
    // value(0) gives an empty string if no status line came, so the check fails instead of reading
    // past the list.
    QVERIFY(home.statusLines.value(0).startsWith(QStringLiteral("2 labels written to")));
    // A bill: its lost copy is left out.
    QVERIFY(SetTicked(w->findChild<QRadioButton *>(QStringLiteral("OptBill")), true));
    QVERIFY(ChooseInCombo(w->findChild<QComboBox *>(QStringLiteral("cmbBill")), QStringLiteral("B2")));
    QCOMPARE(count->text(), QStringLiteral("1 copies chosen"));
    // Bought in a period.
    QVERIFY(SetTicked(w->findChild<QRadioButton *>(QStringLiteral("OptDate")), true));
    QVERIFY(TypeDate(w->findChild<QDateEdit *>(QStringLiteral("dtFrom")), "01/02/2026"));
    QVERIFY(TypeDate(w->findChild<QDateEdit *>(QStringLiteral("dtTo")), "31/03/2026"));
    QCOMPARE(count->text(), QStringLiteral("3 copies chosen"));
    QVERIFY(TypeDate(w->findChild<QDateEdit *>(QStringLiteral("dtTo")), "15/06/2026"));
    QCOMPARE(count->text(), QStringLiteral("4 copies chosen"));
    // A range that is no range is refused.
    QVERIFY(SetTicked(w->findChild<QRadioButton *>(QStringLiteral("OptRange")), true));
    // With From still 2, To 1 makes an empty range, and the write is refused with a message rather
    // than a status line.
    QVERIFY(TypeInto(w, "txtToAcc", QStringLiteral("1")));
    home.clearMessages();
    QVERIFY(ClickButton(w, "cmdPdf"));
    QCOMPARE(home.messageTexts(), QStringList{"Type the first and last accession numbers."});
}

// The desk's own sheet is used, checked and kept for next time; a preview
// closed without printing leaves the copies unlabelled.
void TestFrmLabels::ownSheetAndPreview()
{
    // No LibraryName is set here, unlike the first test.
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(seed());
    MDIMain main;
    QWidget *w = openLabels(&main);
    QVERIFY(w);
    QVERIFY(ChooseInCombo(w->findChild<QComboBox *>(QStringLiteral("cmbLayout")), QStringLiteral("Custom sheet")));
    // Fills a spin box as the operator would: focus, Ctrl+A to select the old value, the keys,
    // then Tab to commit. It returns false when the field cannot take the focus, so the failing
    // QVERIFY names the field.
    auto type = [w](const char *name, const QString &value) {
        auto *box = w->findChild<QAbstractSpinBox *>(QString::fromLatin1(name));
        if (!FocusField(box))
            return false;
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, value);
        PressTab();
        return true;
    };
    // Two by two big labels; overlapping first, which is refused.
    QVERIFY(type("txtColumns", "2"));
    QVERIFY(type("txtRows", "2"));
    QVERIFY(type("txtWidth", "90"));
    QVERIFY(type("txtHeight", "60"));
    QVERIFY(type("txtLeft", "10"));
    QVERIFY(type("txtTop", "20"));
    // A horizontal pitch of 80 under a 90 wide label overlaps by 10, which the PDF write refuses;
    // the vertical pitch of 70 already clears the 60 high label.
    QVERIFY(type("txtPitchX", "80"));
    QVERIFY(type("txtPitchY", "70"));
    const QString pdf = home.file(QStringLiteral("labels.pdf"));
    setFileDialogHandler([pdf](const FileDialogRequest &) { return pdf; });
    QVERIFY(ClickButton(w, "cmdPdf"));
    QCOMPARE(home.messageTexts(), QStringList{"The labels overlap: the pitch is less than a label."});
    // The refused write leaves no file behind.
    QVERIFY(!QFile::exists(pdf));
    // A pitch of 95 clears the 90 wide label by 5, so the sheet is accepted from here on.
    QVERIFY(type("txtPitchX", "95"));
    // The fourth place of the sheet is the last.
    auto *first = w->findChild<QSpinBox *>(QStringLiteral("txtFirst"));
    // Two columns by two rows give 4 places, the maximum of the first-place box.
    QCOMPARE(first->maximum(), 4);

    // Previewed over two pages from the third place, then closed.
    QVERIFY(type("txtFirst", "3"));
    // Starting at place 3 leaves places 3 and 4 on the first sheet; the 4 chosen copies fill those
    // and 2 more on a second page, hence a page count of 2.
    QVERIFY(ClickButton(w, "cmdPreview"));
    QPrintPreviewDialog *preview = nullptr;
    QTRY_VERIFY((preview = w->findChild<QPrintPreviewDialog *>(QStringLiteral("dlgPreview"))));
    auto *pages = preview->findChild<QPrintPreviewWidget *>();
    QVERIFY(pages);
    QTRY_COMPARE(pages->pageCount(), 2);
    preview->reject();
    // Rejecting the preview records no labels.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from booklabel")).toInt(), 0);

    home.clearMessages();
    // The same 4 copies are still unlabelled, so the PDF holds all 4.
    QVERIFY(ClickButton(w, "cmdPdf"));
    QVERIFY(home.statusLines.value(0).startsWith(QStringLiteral("4 labels written to")));
    if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QCOMPARE(scanned(pdf, home.path()), (QStringList{"1", "2", "3", "4"}));

    // The sheet is there the next time the window opens.
    QVERIFY(ClickButton(w, "CmdExit"));
    // Reopened from the menu after CmdExit closed it, the window must bring back the saved custom
    // sheet.
    QVERIFY(TriggerMenu(&main, QStringLiteral("mnuLabels")));
    w = main.childWindow(QStringLiteral("FrmLabels"));
    QVERIFY(w);
    // The custom sheet's fields are read only after that layout is chosen again.
    QVERIFY(ChooseInCombo(w->findChild<QComboBox *>(QStringLiteral("cmbLayout")), QStringLiteral("Custom sheet")));
    QCOMPARE(w->findChild<QSpinBox *>(QStringLiteral("txtColumns"))->value(), 2);
    QCOMPARE(w->findChild<QDoubleSpinBox *>(QStringLiteral("txtPitchX"))->value(), 95.0);
    QCOMPARE(w->findChild<QDoubleSpinBox *>(QStringLiteral("txtTop"))->value(), 20.0);
}

// Each row sets whether the print dialog opened from the preview is accepted, and whether the
// preview is closed before Print is pressed at all.
void TestFrmLabels::printedFromThePreview_data()
{
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("closeOnly"); // the preview closed without Print
    QTest::newRow("printed") << true << false;
    QTest::newRow("print dialog cancelled") << false << false;
    QTest::newRow("preview closed, a file set") << false << true;
}

// The preview's Print goes through the print dialog; only labels that went
// to the printer (here a PDF) are remembered as labelled.
void TestFrmLabels::printedFromThePreview()
{
    QFETCH(bool, print);
    QFETCH(bool, closeOnly);
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(seed());
    MDIMain main;
    QWidget *w = openLabels(&main);
    QVERIFY(w);
    QVERIFY(ClickButton(w, "cmdPreview"));
    QPrintPreviewDialog *preview = nullptr;
    QTRY_VERIFY((preview = w->findChild<QPrintPreviewDialog *>(QStringLiteral("dlgPreview"))));
    QPrinter *printer = preview->printer();
    const QString pdf = home.file(QStringLiteral("printed.pdf"));
    // A printer given an output file name ending in .pdf writes a PDF there, so a print can be
    // checked without a real printer.
    printer->setOutputFileName(pdf);
    // In this case the test stops before the print dialog: closing the preview must leave no
    // labels and no file.
    if (closeOnly) {
        // A printer that could print is set; closing the preview prints nothing.
        preview->reject();
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from booklabel")).toInt(), 0);
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    bool answered = false;
    // Print from the preview opens a modal print dialog, and trigger() does not return while it is
    // open. This zero-delay timer fires from inside that dialog's event loop, finds it as the
    // active modal widget and accepts or rejects it; answered shows that it did meet the dialog.
    QTimer::singleShot(0, [&answered, print] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered = true;
        print ? dialog->accept() : dialog->reject();
    });
    QAction *printAction = nullptr;
    // The Print action is found by its text with the mnemonic ampersand removed; if several match,
    // the last one wins.
    for (QAction *a : preview->findChildren<QAction *>()) {
        if (a->text().remove(QLatin1Char('&')) == QLatin1String("Print"))
            printAction = a;
    }
    QVERIFY(printAction);
    printAction->trigger();
    QVERIFY(answered);
    // Only an accepted print dialog records labels (all 4 copies) and creates the PDF; a cancelled
    // one records none and leaves no file.
    QCOMPARE(Db::scalar(QStringLiteral("select count(distinct accessionno) from booklabel")).toInt(), print ? 4 : 0);
    QCOMPARE(QFile::exists(pdf), print);
    if (print && !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QCOMPARE(scanned(pdf, home.path()), (QStringList{"1", "2", "3", "4"}));
}

QTEST_MAIN(TestFrmLabels)
#include "tst_frmlabels.moc"
