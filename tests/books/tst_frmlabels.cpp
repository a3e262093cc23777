#include "data/database.h"
#include "data/globals.h"
#include "data/statements.h"
#include "shell/mdimain.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/testhome.h"
#include "widgets/message.h"

#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Copies 1-3 on bill B1, 4-5 on bill B2 (5 lost), in almirahs A1 and A2;
// copy 2 a Hindi title.
bool seed()
{
    bool ok = ExecuteStatement(QStringLiteral("insert into booktitle (titleid,name,inenglish) values (1,'GODAN',true),"
                                              " (2,'xksnku',false)"))
              && ExecuteStatement(QStringLiteral("insert into almirah (almirahno,lasttagno) values ('A1',3),('A2',2)"));
    for (int b = 1; b <= 5; ++b)
        ok = ok && ExecuteStatement(QStringLiteral("insert into book (accessionno,titleid,inenglish,billno,almirahno,tagno,"
                                                   "statusid) values (?,?,?,'?','?',?,'?')"),
                                    {b, b == 2 ? 2 : 1, b != 2, b <= 3 ? "B1" : "B2", b <= 3 ? "A1" : "A2",
                                     b <= 3 ? b : b - 3, b == 5 ? "L" : "I"});
    return ok;
}

QStringList scanned(const QString &pdf, const QString &folder)
{
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                              QStringLiteral("-png"), pdf, folder + QStringLiteral("/scan")});
    if (!render.waitForFinished(60000))
        return {};
    QStringList found;
    for (const QString &page : QDir(folder).entryList({QStringLiteral("scan*.png")}, QDir::Files, QDir::Name)) {
        QProcess scan;
        scan.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), QDir(folder).filePath(page)});
        scan.waitForFinished(60000);
        found << QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

class TestFrmLabels : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        DisposeMainWindow();
        setFileDialogHandler({});
    }
    void labelsOfTheChosenCopies();
};

void TestFrmLabels::labelsOfTheChosenCopies()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(seed());
    globals().LibraryName = QStringLiteral("CITY LIBRARY");
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QVERIFY(TriggerMenu(&main, QStringLiteral("mnuLabels")));
    QWidget *w = main.childWindow(QStringLiteral("FrmLabels"));
    QVERIFY(w);
    auto *count = w->findChild<QLabel *>(QStringLiteral("lblCount"));
    // Never labelled, and not lost.
    QCOMPARE(count->text(), QStringLiteral("4 copies chosen"));
    const QString pdf = home.file(QStringLiteral("labels.pdf"));
    setFileDialogHandler([pdf](const FileDialogRequest &) { return pdf; });
    QVERIFY(ClickButton(w, "cmdPdf"));
    QCOMPARE(home.statusLines.size(), 1);
    QVERIFY(home.statusLines.first().startsWith(QStringLiteral("4 labels written to")));
    QCOMPARE(Db::scalar(QStringLiteral("select count(distinct accessionno) from booklabel")).toInt(), 4);
    QCOMPARE(count->text(), QStringLiteral("0 copies chosen"));
    if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QCOMPARE(scanned(pdf, home.path()), (QStringList{"1", "2", "3", "4"}));

    // A range again, printed a second time.
    QVERIFY(SetTicked(w->findChild<QRadioButton *>(QStringLiteral("OptRange")), true));
    QVERIFY(TypeInto(w, "txtFromAcc", QStringLiteral("2")));
    QVERIFY(TypeInto(w, "txtToAcc", QStringLiteral("3")));
    PressTab();
    QCOMPARE(count->text(), QStringLiteral("2 copies chosen"));
    home.clearMessages();
    QVERIFY(ClickButton(w, "cmdPdf"));
    QVERIFY(home.statusLines.value(0).startsWith(QStringLiteral("2 labels written to")));
    // A bill: its lost copy is left out.
    QVERIFY(SetTicked(w->findChild<QRadioButton *>(QStringLiteral("OptBill")), true));
    QVERIFY(ChooseInCombo(w->findChild<QComboBox *>(QStringLiteral("cmbBill")), QStringLiteral("B2")));
    QCOMPARE(count->text(), QStringLiteral("1 copies chosen"));
    // A range that is no range is refused.
    QVERIFY(SetTicked(w->findChild<QRadioButton *>(QStringLiteral("OptRange")), true));
    QVERIFY(TypeInto(w, "txtToAcc", QStringLiteral("1")));
    home.clearMessages();
    QVERIFY(ClickButton(w, "cmdPdf"));
    QCOMPARE(home.messageTexts(), QStringList{"Type the first and last accession numbers."});
}

QTEST_MAIN(TestFrmLabels)
#include "tst_frmlabels.moc"
