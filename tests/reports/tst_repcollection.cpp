/*
 * Checks the collection window's summary, printed report, receipt cancelling, reprinting and CSV
 * export against the receipts in the database. kToday fixes the date the code sees as today
 * through SetTodaySource in init. cleanup disposes the main window, drops the TestHome and resets
 * the file dialog handler and the today source, so that later tests do not inherit them. One test
 * builds the sample library and compares the window's totals with sums taken straight from the
 * tables. The other writes receipts as two users, cancels some of them, and follows the totals
 * through every output. Amounts are compared in whole paise.
 */
#include "repfixture.h"

#include "data/clock.h"
#include "data/database.h"
#include "data/ledger.h"
#include "reports/repcollection.h"
#include "shell/mdimain.h"
#include "shell/samplelibrary.h"
#include "support/libraries.h"
#include "widgets/message.h"

#include <QLabel>

namespace {

const QDate kToday(2026, 12, 14);

// Runs a scalar query and turns its rupee sum into paise by rounding rather than truncating, so a
// sum read back as 335.4999… still gives 33550.
qint64 paiseOf(const QString &sql, const QVariantList &values)
{
    return qRound64(Db::scalar(sql, values).toDouble() * 100);
}

// Returns the first line of lblSummary that starts with start, or an empty string when no line
// does, so that a missing line fails the comparison.
QString summaryLine(QWidget *w, const QString &start)
{
    const QStringList lines = w->findChild<QLabel *>(QStringLiteral("lblSummary"))->text().split(QLatin1Char('\n'));
    for (const QString &l : lines) {
        if (l.startsWith(start))
            return l;
    }
    return {};
}

} // namespace

class TestRepCollection : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        SetTodaySource([] { return kToday; });
        m_home = std::make_unique<TestHome>();
        QVERIFY(m_home->isValid());
        globals().LibraryName = QStringLiteral("CITY LIBRARY");
    }
    void cleanup()
    {
        DisposeMainWindow();
        m_home.reset();
        setFileDialogHandler({});
        SetTodaySource({});
    }
    void dayEndMatchesTheLibrary();
    void byOperatorWithCancelledReceipts();

private:
    // Opens the collection window the way a user does, through MnuCollection on the shown main
    // window; it returns null if the window never became active or the menu could not be
    // triggered.
    QWidget *open(MDIMain &main)
    {
        main.show();
        if (!QTest::qWaitForWindowActive(&main) || !TriggerMenu(&main, QStringLiteral("MnuCollection")))
            return nullptr;
        return main.childWindow(QStringLiteral("RepCollection"));
    }
    std::unique_ptr<TestHome> m_home;
};

// On the sample library, the receipts of a month agree with the fees,
// refunds and deposits its loans, card returns and card issues record.
void TestRepCollection::dayEndMatchesTheLibrary()
{
    QString why;
    // why receives the reason if generation fails; the data is generated up to kToday.
    QVERIFY2(GenerateSampleLibrary(QLatin1String(Db::LibraryConnection), {200, 600, 3000}, &why, 19, kToday),
             qPrintable(why));
    // The window's From date is moved back 60 days, and the sums below cover that same range
    // through kToday.
    const QDate from = kToday.addDays(-60);
    MDIMain main;
    ReportRecorder recorder(m_home.get(), false);
    QWidget *w = open(main);
    QVERIFY(w);
    auto *fromField = w->findChild<QDateEdit *>("DtpFdt");
    QVERIFY(FocusField(fromField));
    // Ctrl+A selects the field's text so that the typed date replaces it, and Enter commits it.
    PressKey(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(fromField, from.toString(QStringLiteral("dd/MM/yyyy")));
    PressEnter();
    QCOMPARE(fromField->date(), from);
    QVERIFY(m_home->messages.isEmpty());

    const qint64 fees = paiseOf(QStringLiteral("select coalesce(sum(latefee),0) from bookissue where returndt >= ?"
                                               " and returndt <= ?"), {from, kToday});
    const qint64 refunds = paiseOf(QStringLiteral("select coalesce(sum(refund),0) from cardsreturned where returndt >= ?"
                                                  " and returndt <= ?"), {from, kToday});
    const qint64 deposits = paiseOf(QStringLiteral("select coalesce(sum(deposit),0) from cardsissued where issuedt >= ?"
                                                   " and issuedt <= ?"), {from, kToday});
    // Deposits held at the start are all deposits taken before from, less all refunds paid before
    // it; for example, 1000 paise deposited and 300 refunded give 700.
    const qint64 before = paiseOf(QStringLiteral("select coalesce(sum(deposit),0) from cardsissued where issuedt < ?"),
                                  {from})
                          - paiseOf(QStringLiteral("select coalesce(sum(refund),0) from cardsreturned where returndt < ?"),
                                    {from});
    const qint64 after = before + deposits - refunds;
    // Each sum must be positive, so the comparisons below check real amounts.
    QVERIFY(fees > 0 && refunds > 0 && deposits > 0);
    QVERIFY2(summaryLine(w, QStringLiteral("Late fees:")).endsWith(QStringLiteral("Rs. ") + RupeesFigure(fees)),
             qPrintable(summaryLine(w, QStringLiteral("Late fees:"))));
    // Refunds are shown as a negative figure.
    QVERIFY(summaryLine(w, QStringLiteral("Refunds:")).endsWith(QStringLiteral("Rs. ") + RupeesFigure(-refunds)));
    QVERIFY(summaryLine(w, QStringLiteral("Deposits:")).endsWith(QStringLiteral("Rs. ") + RupeesFigure(deposits)));
    QCOMPARE(summaryLine(w, QStringLiteral("Deposits held at the start")),
             QStringLiteral("Deposits held at the start: Rs. ") + RupeesFigure(before));
    QCOMPARE(summaryLine(w, QStringLiteral("Deposits held at the end")),
             QStringLiteral("Deposits held at the end: Rs. ") + RupeesFigure(after));
    // Net collection counts fees and deposits in and refunds out.
    QCOMPARE(summaryLine(w, QStringLiteral("Net collection")),
             QStringLiteral("Net collection: Rs. ") + RupeesFigure(fees + deposits - refunds));

    // The printed report carries the same totals.
    QVERIFY(ClickButton(w, "CmdPrint"));
    QCOMPARE(recorder.printed.size(), 1);
    const QString text = recorder.last().text;
    // The report prints the fee total with two decimals, so 12345 paise appears as Rs. 123.45.
    QVERIFY2(text.contains(QStringLiteral("Rs. %1").arg(QString::number(double(fees) / 100, 'f', 2))), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("at the end : Rs. ") + RupeesFigure(after)), qPrintable(text));
}

void TestRepCollection::byOperatorWithCancelledReceipts()
{
    QString why;
    // Writes one receipt as the given user inside its own transaction; it is true only if the
    // transaction began, the receipt number is positive and the commit succeeded.
    const auto write = [&](const QString &user, const QString &kind, const QString &member, qint64 paise) {
        globals().UserName = user;
        DbTransaction tx;
        return tx.begun() && WriteReceipt(kind, member, paise, &why) > 0 && tx.commit();
    };
    // Receipts 1 to 4 in write order, with amounts in paise: RAMLAL's deposit of Rs. 500.00 and
    // fee of Rs. 3.00, then SITA's fee of Rs. 12.00 and refund of Rs. 100.00.
    QVERIFY(write(QStringLiteral("RAMLAL"), ReceiptKind::Deposit, QStringLiteral("101"), 50000));
    QVERIFY(write(QStringLiteral("RAMLAL"), ReceiptKind::LateFee, QStringLiteral("101"), 300));
    QVERIFY(write(QStringLiteral("SITA"), ReceiptKind::LateFee, QStringLiteral("102"), 1200));
    QVERIFY(write(QStringLiteral("SITA"), ReceiptKind::Refund, QStringLiteral("102"), -10000));
    globals().UserName = QStringLiteral("RAMLAL");
    // Cancelling receipt 2, RAMLAL's fee, returns 5, the number of the reversing receipt it
    // writes.
    QCOMPARE(CancelReceipt(2, QStringLiteral("fee waived"), &why), 5);
    globals().UserName.clear();

    MDIMain main;
    ReportRecorder recorder(m_home.get(), false);
    QWidget *w = open(main);
    QVERIFY(w);
    // Late fees count both fee receipts, 3.00 + 12.00 = 15.00, while the cancellation is totalled
    // on its own line as -3.00.
    QCOMPARE(summaryLine(w, QStringLiteral("Late fees:")), QStringLiteral("Late fees: 2 receipts, Rs. 15.00"));
    QCOMPARE(summaryLine(w, QStringLiteral("Cancelled receipts:")), QStringLiteral("Cancelled receipts: 1 receipts, Rs. -3.00"));
    // RAMLAL took 500 + 3 - 3 = 500.00 and SITA 12 - 100 = -88.00; the net is 500 + 3 + 12 - 100 -
    // 3 = 412.00, and the deposits held are 500 - 100 = 400.00.
    QCOMPARE(summaryLine(w, QStringLiteral("Taken by RAMLAL")), QStringLiteral("Taken by RAMLAL: Rs. 500.00"));
    QCOMPARE(summaryLine(w, QStringLiteral("Taken by SITA")), QStringLiteral("Taken by SITA: Rs. -88.00"));
    QCOMPARE(summaryLine(w, QStringLiteral("Net collection")), QStringLiteral("Net collection: Rs. 412.00"));
    // Refunds and deposits move the deposits held; fees do not.
    QCOMPARE(summaryLine(w, QStringLiteral("Deposits held at the end")), QStringLiteral("Deposits held at the end: Rs. 400.00"));

    QVERIFY(ClickButton(w, "CmdPrint"));
    QCOMPARE(recorder.printed.size(), 1);
    const QString text = recorder.last().text;
    QString missing;
    // The cancellation section lists the reversing receipt 5, its reason and its amount, and then
    // its count line.
    QVERIFY2(ContainsInOrder(text, {"Cancelled receipts", "5", "fee waived", "-3.00", "Cancelled receipts : 1 receipts"},
                             &missing),
             qPrintable(missing + " in " + text));
    QVERIFY2(text.contains(QLatin1String("Receipts : 5 Net collection : Rs. 412.00")), qPrintable(text));

    // Receipt 3 (SITA's fee) was taken by mistake: cancelled at the window.
    QVERIFY(TypeInto(w, "txtReceiptNo", QStringLiteral("3")));
    // Cancelling at the window shows the confirmation text, writes reversing receipt 6 and lowers
    // the net by 12.00 to 400.00.
    QVERIFY(ClickButton(w, "cmdCancelReceipt"));
    QCOMPARE(m_home->messages.size(), 1);
    QCOMPARE(m_home->messages.first().text,
             QStringLiteral("Cancel receipt 3 of member 102 for Rs. 12.00? A receipt reversing it will be written."));
    QCOMPARE(m_home->statusLines, QStringList{"Receipt 3 cancelled by receipt 6"});
    QCOMPARE(summaryLine(w, QStringLiteral("Net collection")), QStringLiteral("Net collection: Rs. 400.00"));
    m_home->clearMessages();
    // A second cancel of the same receipt is refused, with a message naming the receipt that
    // reversed it.
    QVERIFY(ClickButton(w, "cmdCancelReceipt"));
    QCOMPARE(m_home->messageTexts().last(), QStringLiteral("Receipt 3 was cancelled by receipt 6."));
    m_home->clearMessages();
    // The reprint is checked only when HavePdfToText says PDF text can be read.
    if (HavePdfToText()) {
        const QString slip = m_home->file(QStringLiteral("again.pdf"));
        // The file dialog handler answers the save dialog with a path under the test home.
        setFileDialogHandler([slip](const FileDialogRequest &) { return slip; });
        QVERIFY(TypeInto(w, "txtReceiptNo", QStringLiteral("1")));
        QVERIFY(ClickButton(w, "cmdReprint"));
        const QString text = PdfText(slip).simplified();
        QVERIFY2(text.contains(QLatin1String("Receipt No. 1")) && text.contains(QLatin1String("Rupees Five Hundred only"))
                     && text.contains(QLatin1String("Received by: RAMLAL")),
                 qPrintable(text));
    }
    // An unknown receipt number gives a message instead of a reprint.
    QVERIFY(TypeInto(w, "txtReceiptNo", QStringLiteral("99")));
    QVERIFY(ClickButton(w, "cmdReprint"));
    QCOMPARE(m_home->messageTexts(), QStringList{"There is no receipt 99."});
    m_home->clearMessages();

    const QString csv = m_home->file(QStringLiteral("collection.csv"));
    setFileDialogHandler([csv](const FileDialogRequest &) { return csv; });
    QVERIFY(ClickButton(w, "cmdCsv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Seven non-empty lines. Index 5 must be receipt 5, the cancellation: RAMLAL, member 101,
    // -3.00, cancelled receipt 2 and its reason. The third field is copied from the line itself,
    // so any value passes there.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.at(5), QStringLiteral("5,14/12/2026,%1,RAMLAL,101,CANCEL,-3.00,,2,fee waived")
                              .arg(lines.at(5).section(QLatin1Char(','), 2, 2)));
}

// QTEST_MAIN supplies main() with the application object, and the .moc include gives this
// .cpp-declared class its meta-object.
QTEST_MAIN(TestRepCollection)
#include "tst_repcollection.moc"
