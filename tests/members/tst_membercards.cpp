/*
 * Tests the member card window and the card drawing routine. The first test seeds thirteen members
 * and a library row, opens the window from its menu item, answers the file dialog with a fixed
 * path and, where pdftoppm and zbarimg are installed, renders the written PDF and reads its
 * barcodes back; it then narrows the cards by city and by ids typed into Find, and checks the
 * preview. The second calls WriteMemberCards directly and checks where each card and its code are
 * drawn.
 */
#include "data/database.h"
#include "data/globals.h"
#include "data/statements.h"
#include "members/membercards.h"
#include "shell/mdimain.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/testhome.h"
#include "widgets/message.h"

#include <QCheckBox>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

namespace {

// Every symbol a scanner reads off the pages at 300 dpi, sorted.
QStringList scanned(const QString &pdf, const QString &folder)
{
    // pdftoppm writes one grayscale PNG per page at 300 dpi, named from the card prefix, which the
    // loop below finds by pattern.
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                              QStringLiteral("-png"), pdf, folder + QStringLiteral("/card")});
    // If rendering takes more than two minutes the result is empty, which fails the comparison
    // with the expected ids.
    if (!render.waitForFinished(120000))
        return {};
    QStringList found;
    for (const QString &page : QDir(folder).entryList({QStringLiteral("card*.png")}, QDir::Files, QDir::Name)) {
        QProcess scan;
        scan.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QDir(folder).filePath(page)});
        scan.waitForFinished(120000);
        found << QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Each page is removed after it is read, so the next call in the same folder reads only
        // its own pages.
        QFile::remove(QDir(folder).filePath(page));
    }
    // Sorted so the comparison does not depend on the order pages or symbols are read in.
    std::sort(found.begin(), found.end());
    return found;
}

bool haveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

} // namespace

class TestMemberCards : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test, so neither the main window nor the fixed file dialog answer reaches
    // the next test.
    void cleanup()
    {
        DisposeMainWindow();
        setFileDialogHandler({});
    }
    void cardsScannedBack();
    void cardsStayOnThePage();
};

void TestMemberCards::cardsScannedBack()
{
    TestHome home;
    QVERIFY(home.isValid());
    QStringList ids;
    for (int i = 0; i < 13; ++i) {
        // Ids 101 to 112, and 12345 for the last, a five-digit id; i == 3 makes member 104 the
        // only one in PUNE.
        const QString id = QString::number(i == 12 ? 12345 : 101 + i);
        QVERIFY(ExecuteStatement(QStringLiteral("insert into libmember (memberid,title,name,city,IssueDt,months,"
                                                "cardsissued,cardsavailable) values ('?','MR.','?','?',#?#,12,2,2)"),
                                 {id, QStringLiteral("MEMBER %1").arg(i), i == 3 ? "PUNE" : "JAIPUR",
                                  QDate(2026, 1, 10)}));
        // The card carries the id behind its prefix, so a desk knows a card
        // from a book's label.
        ids << QStringLiteral("CODE-128:MBR-") + id;
    }
    QVERIFY(ExecuteStatement(QStringLiteral("insert into libdtl (libname,add1,city) values ('CITY LIBRARY','5 STATION ROAD',"
                                            "'AJMER')")));
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QVERIFY(TriggerMenu(&main, QStringLiteral("mnuMemberCards")));
    QWidget *w = main.childWindow(QStringLiteral("FrmMemberCards"));
    QVERIFY(w);
    const QString pdf = home.file(QStringLiteral("cards.pdf"));
    setFileDialogHandler([pdf](const FileDialogRequest &) { return pdf; });
    QVERIFY(ClickButton(w, "cmdPdf"));
    // Only the start of the first status line is compared, with its count of 13.
    QCOMPARE(home.statusLines.value(0).left(18), QStringLiteral("13 cards written t"));
    if (!qEnvironmentVariableIsEmpty("QUILLMERE_KEEP_PICTURES"))
        QFile::copy(pdf, QDir(qEnvironmentVariable("QUILLMERE_KEEP_PICTURES")).filePath(QStringLiteral("cards.pdf")));
    // The cards are read back by a scanner where the tools are installed;
    // the choosing of members is checked either way.
    const bool scan = haveTools();
    if (!scan)
        qWarning("pdftoppm or zbarimg is not installed: the cards are not read back");
    // Sorted to match scanned, which returns what it reads in sorted order.
    std::sort(ids.begin(), ids.end());
    if (scan)
        QCOMPARE(scanned(pdf, home.path()), ids);

    // The members of one city, as QR codes.
    QVERIFY(ChooseInCombo(w->findChild<QComboBox *>(QStringLiteral("CmbCity")), QStringLiteral("PUNE")));
    // With PUNE chosen and QR ticked, only member 104 is written, as a QR code.
    QVERIFY(SetTicked(w->findChild<QCheckBox *>(QStringLiteral("chkQr")), true));
    QVERIFY(ClickButton(w, "cmdPdf"));
    QVERIFY(home.statusLines.last().startsWith(QStringLiteral("1 cards written")));
    if (scan)
        QCOMPARE(scanned(pdf, home.path()), QStringList{"QR-Code:MBR-104"});

    // Two cards scanned into Find tick their members; only they are printed.
    QVERIFY(ChooseInCombo(w->findChild<QComboBox *>(QStringLiteral("CmbCity")), QStringLiteral("ALL")));
    QVERIFY(SetTicked(w->findChild<QCheckBox *>(QStringLiteral("chkQr")), false));
    // One new card, one printed before the prefix (or typed).
    for (const QString &id : {QStringLiteral("MBR-12345"), QStringLiteral("102")}) {
        // Find accepts the id with its MBR- prefix or bare; each Enter ticks that member, and the
        // check below shows Selected is then the chosen option.
        QVERIFY(TypeInto(w, "txtFind", id));
        PressEnter();
    }
    QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("OptSelected"))->isChecked());
    QVERIFY(ClickButton(w, "cmdPdf"));
    QVERIFY(home.statusLines.last().startsWith(QStringLiteral("2 cards written")));
    if (scan)
        QCOMPARE(scanned(pdf, home.path()), (QStringList{"CODE-128:MBR-102", "CODE-128:MBR-12345"}));

    // A card of no member in the list is refused where it was scanned.
    home.clearMessages();
    QVERIFY(TypeInto(w, "txtFind", QStringLiteral("999")));
    PressEnter();
    QCOMPARE(home.messageTexts(), QStringList{"999 is not in the list"});

    // The preview shows the ticked members' page; closing it prints nothing.
    QVERIFY(ClickButton(w, "cmdPreview"));
    QPrintPreviewDialog *preview = nullptr;
    // The preview may open after the click returns, so it is looked for by name until it exists.
    QTRY_VERIFY((preview = w->findChild<QPrintPreviewDialog *>(QStringLiteral("dlgPreview"))));
    auto *pages = preview->findChild<QPrintPreviewWidget *>();
    QVERIFY(pages);
    // One page holds the two ticked members; the page count may settle after the dialog appears.
    QTRY_COMPARE(pages->pageCount(), 1);
    preview->reject();
}

void TestMemberCards::cardsStayOnThePage()
{
    QTemporaryDir dir;
    QList<MemberCard> cards;
    for (int i = 0; i < 23; ++i)
        cards << MemberCard{QString::number(2147483600 + i), QStringLiteral("A VERY LONG NAME OF A MEMBER WHO JOINED"),
                            QDate(2026, 1, 1), QDate(2027, 1, 1), 3, {}};
    for (BarcodeKind kind : {BarcodeKind::Code128, BarcodeKind::QrCode}) {
        QList<DrawnCard> drawn;
        QString why;
        QVERIFY2(WriteMemberCards(dir.filePath(QStringLiteral("c.pdf")), {QStringLiteral("CITY LIBRARY"), {}, {}}, cards,
                                  kind, &why, &drawn),
                 qPrintable(why));
        QCOMPARE(drawn.size(), 23);
        // The 23 cards run past the first page; the last must fall on page 2.
        QCOMPARE(drawn.last().page, 2);
        const QRectF page(0, 0, 210, 297);
        for (const DrawnCard &d : drawn) {
            QCOMPARE(d.card.size(), QSizeF(kCardWidth, kCardHeight));
            // Each card grown by 2 on every side, for its cut marks, must lie on the 210 by 297
            // page, and its code inside the card.
            QVERIFY(page.contains(d.card.adjusted(-2, -2, 2, 2))); // cut marks included
            QVERIFY(d.card.contains(d.code));
        }
    }
}

QTEST_MAIN(TestMemberCards)
#include "tst_membercards.moc"
