/*
 * A window that totals the library's receipts between two dates and prints, exports or corrects
 * them. Each change of either date calls refresh(). refresh() reads the deposits held before the
 * period and at its end, totals the period's receipts by kind and by operator into lblSummary, and
 * keeps the two held figures in m_opening and m_closing. prepareReport() runs period() and
 * refresh() again, then hands those figures, the date span and a selection formula to the main
 * report for preview or PDF. The CSV export reads receipt rows itself, and the receipt number box
 * lets one receipt be reprinted as a PDF or cancelled by a reversing receipt.
 */
#include "reports/repcollection.h"

#include "data/clock.h"
#include "data/globals.h"
#include "data/ledger.h"
#include "data/statements.h"
#include "reports/csvfield.h"
#include "reports/report.h"
#include "reports/reportselection.h"
#include "reports/selectionformula.h"
#include "shell/childwindows.h"
#include "widgets/controls.h"
#include "widgets/datefield.h"
#include "widgets/message.h"
#include "widgets/receiptslip.h"

#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(RepCollection)

namespace {

// Receipts that move the deposits the library holds for its members.
const QString kHeld = QStringLiteral(
    "(r.kind in ('DEPOSIT','CARD','REFUND','OPENING') or (r.kind = 'CANCEL' and exists (select 1 from receipt c"
    " where c.receiptno = r.cancels and c.kind in ('DEPOSIT','CARD','REFUND','OPENING'))))");

// These are the kinds the summary lists, in the order it lists them. A kind not listed here still
// counts in the net total and the per-operator totals, but gets no line of its own.
const QList<QPair<QString, QString>> kKinds{
    {QStringLiteral("DEPOSIT"), QStringLiteral("Deposits")},       {QStringLiteral("CARD"), QStringLiteral("Card deposits")},
    {QStringLiteral("LATEFEE"), QStringLiteral("Late fees")},      {QStringLiteral("REFUND"), QStringLiteral("Refunds")},
    {QStringLiteral("OPENING"), QStringLiteral("Opening balances")}, {QStringLiteral("CANCEL"), QStringLiteral("Cancelled receipts")},
};

} // namespace

RepCollection::RepCollection(QWidget *parent) : QWidget(parent)
{
    // setupUi must come first, because refresh reads the date fields and writes to lblSummary.
    setupUi();
    refresh();
}

void RepCollection::setupUi()
{
    setObjectName(QStringLiteral("RepCollection"));
    setWindowTitle(QStringLiteral("Day's Collection"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("DAY'S COLLECTION")));
    auto *dates = new QHBoxLayout;
    // Both dates start at today, so the window opens on the current day's collection.
    DtpFdt = MakeDateEdit(this, "DtpFdt", Today());
    DtpTdt = MakeDateEdit(this, "DtpTdt", Today());
    auto *fromLabel = new QLabel(QStringLiteral("&From"), this);
    fromLabel->setBuddy(DtpFdt);
    auto *toLabel = new QLabel(QStringLiteral("&To"), this);
    toLabel->setBuddy(DtpTdt);
    dates->addWidget(fromLabel);
    dates->addWidget(DtpFdt);
    dates->addSpacing(12);
    dates->addWidget(toLabel);
    dates->addWidget(DtpTdt);
    dates->addStretch(1);
    layout->addLayout(dates);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    // The summary is plain text, so operator names from the data are shown as stored and never
    // read as markup.
    lblSummary->setTextFormat(Qt::PlainText);
    lblSummary->setMinimumWidth(420);
    lblSummary->setFrameShape(QFrame::StyledPanel);
    lblSummary->setMargin(8);
    layout->addWidget(lblSummary, 1);
    // One receipt by its number: printed again for the payer, or cancelled
    // by a reversing receipt.
    auto *one = new QHBoxLayout;
    txtReceiptNo = new QLineEdit(this);
    txtReceiptNo->setObjectName(QStringLiteral("txtReceiptNo"));
    txtReceiptNo->setMaximumWidth(120);
    auto *numberLabel = new QLabel(QStringLiteral("Receipt N&o."), this);
    numberLabel->setBuddy(txtReceiptNo);
    cmdReprint = new QPushButton(QStringLiteral("&Reprint..."), this);
    cmdReprint->setObjectName(QStringLiteral("cmdReprint"));
    cmdCancelReceipt = new QPushButton(QStringLiteral("Cancel Rece&ipt..."), this);
    cmdCancelReceipt->setObjectName(QStringLiteral("cmdCancelReceipt"));
    one->addWidget(numberLabel);
    one->addWidget(txtReceiptNo);
    one->addWidget(cmdReprint);
    one->addWidget(cmdCancelReceipt);
    one->addStretch(1);
    layout->addLayout(one);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    CmdPrint = button("CmdPrint", QStringLiteral("&Preview"));
    cmdPdf = button("cmdPdf", QStringLiteral("P&DF..."));
    cmdCsv = button("cmdCsv", QStringLiteral("&CSV..."));
    buttons->addStretch(1);
    CmdExit = button("CmdExit", QStringLiteral("E&xit"));
    layout->addLayout(buttons);
    // Each date change recomputes the summary at once. refresh accepts an end before the start;
    // only period() refuses one.
    connect(DtpFdt, &QDateEdit::dateChanged, this, &RepCollection::refresh);
    connect(DtpTdt, &QDateEdit::dateChanged, this, &RepCollection::refresh);
    connect(CmdPrint, &QPushButton::clicked, this, &RepCollection::preview);
    connect(cmdPdf, &QPushButton::clicked, this, &RepCollection::exportPdf);
    connect(cmdCsv, &QPushButton::clicked, this, &RepCollection::exportCsv);
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
    connect(cmdReprint, &QPushButton::clicked, this, &RepCollection::reprint);
    connect(cmdCancelReceipt, &QPushButton::clicked, this, &RepCollection::cancelReceipt);
}

bool RepCollection::typedReceipt(Receipt *receipt)
{
    bool ok = false;
    // Text that is not a whole number, and any number of zero or less, is refused before the
    // database is asked.
    const qint64 number = txtReceiptNo->text().trimmed().toLongLong(&ok);
    if (!ok || number <= 0) {
        ShowMessage(QStringLiteral("Enter the number of a receipt"));
        txtReceiptNo->setFocus();
        txtReceiptNo->selectAll();
        return false;
    }
    QString why;
    // ReadReceipt either fills receipt or gives the reason it cannot, and that reason is shown as
    // it is.
    if (!ReadReceipt(number, receipt, &why)) {
        ShowMessage(why);
        txtReceiptNo->setFocus();
        txtReceiptNo->selectAll();
        return false;
    }
    return true;
}

void RepCollection::reprint()
{
    Receipt r;
    if (!typedReceipt(&r))
        return;
    // The suggested file is named after the receipt, e.g. Receipt 57.pdf in the application
    // folder; an empty path stops here.
    const QString path = AskFileName(
        {FileDialogKind::Save, QStringLiteral("Receipt"),
         QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Receipt %1.pdf").arg(r.number)),
         QStringLiteral("PDF files (*.pdf)")},
        this);
    if (path.isEmpty())
        return;
    QString why;
    if (!WriteReceiptSlip(r, path, &why))
        ShowMessage(why);
    else
        ShowDone(QStringLiteral("Receipt %1 written to %2").arg(r.number).arg(QDir::toNativeSeparators(path)), this);
}

void RepCollection::cancelReceipt()
{
    Receipt r;
    if (!typedReceipt(&r))
        return;
    if (!AskYesNo(QStringLiteral("Cancel receipt %1 of member %2 for Rs. %3? A receipt reversing it will be written.")
                      .arg(r.number)
                      .arg(r.memberId, RupeesFigure(r.paise)),
                  QStringLiteral("Cancel Receipt"), this))
        return;
    QString why;
    // A result of zero means no reversing receipt was written, and the reason is shown only when
    // one was given.
    const qint64 reversal = CancelReceipt(r.number, QStringLiteral("cancels receipt %1").arg(r.number), &why);
    if (!reversal) {
        if (!why.isEmpty())
            ShowMessage(why);
        return;
    }
    // The summary is read again so that it includes the reversing receipt if that receipt's date
    // falls in the shown period.
    refresh();
    ShowDone(QStringLiteral("Receipt %1 cancelled by receipt %2").arg(r.number).arg(reversal), this);
}

bool RepCollection::period(QDate *from, QDate *to)
{
    // When SettleDateFields returns false, the dates are not read and the caller stops.
    if (!SettleDateFields(this))
        return false;
    *from = DtpFdt->date();
    *to = DtpTdt->date();
    // Equal dates make a one-day period; only an end strictly before the start is refused.
    if (*to < *from) {
        ShowMessage(QStringLiteral("The period ends before it begins."));
        DtpTdt->setFocus();
        return false;
    }
    return true;
}

bool RepCollection::refresh()
{
    const QDate from = DtpFdt->date();
    // An end before the start is read as the start, so the summary stays one day long while the
    // dates are being changed. For example, from the 10th to the 8th covers just the 10th.
    const QDate to = std::max(DtpTdt->date(), from);
    QString why;
    // This query gives one row. The first sum takes held receipts dated before from, which is the
    // opening figure; the second takes all held receipts up to and including to, which is the
    // closing figure.
    const Recordset held = OpenRecordset(
        QStringLiteral("select coalesce(sum(case when r.receiptdt < #?# then r.paise else 0 end), 0),"
                       " coalesce(sum(r.paise), 0) from receipt r where r.receiptdt <= #?# and ")
            + kHeld,
        {from, to}, &why);
    // This query is skipped when the first one failed, so why keeps the first failure's reason.
    // OPENING receipts are left out of the period's totals, which are grouped by kind and by
    // operator, with a missing operator read as empty.
    const Recordset totals = held.failed() ? Recordset() : OpenRecordset(
        QStringLiteral("select kind, coalesce(operator, ''), count(*), sum(paise) from receipt"
                       " where receiptdt >= #?# and receiptdt <= #?# and kind <> 'OPENING'"
                       " group by kind, coalesce(operator, '')"
                       " order by 1, 2"),
        {from, to}, &why);
    if (held.failed() || totals.failed()) {
        lblSummary->setText(QString());
        ShowMessage(QStringLiteral("Error :") + why);
        return false;
    }
    // The figures are kept as text so prepareReport passes the report the same figures the summary
    // shows.
    m_opening = RupeesFigure(held.valueAt(0, 0).toLongLong());
    m_closing = RupeesFigure(held.valueAt(0, 1).toLongLong());
    QStringList lines;
    lines << QStringLiteral("Deposits held at the start: Rs. %1").arg(m_opening) << QString();
    QMap<QString, qint64> byKind;
    QMap<QString, qint64> byOperator;
    QMap<QString, qint64> counts;
    qint64 net = 0;
    for (int r = 0; r < totals.recordCount(); ++r) {
        // The kind is upper-cased so it matches the codes in kKinds whatever case the table holds.
        const QString kind = displayText(totals.valueAt(r, 0)).toUpper();
        const QString who = displayText(totals.valueAt(r, 1));
        const qint64 paise = totals.valueAt(r, 3).toLongLong();
        byKind[kind] += paise;
        counts[kind] += totals.valueAt(r, 2).toLongLong();
        byOperator[who.isEmpty() ? QStringLiteral("(nobody)") : who] += paise;
        net += paise;
    }
    // Lines follow the order of kKinds, not the order of the query, and appear only for kinds that
    // had receipts.
    for (const auto &[code, caption] : kKinds) {
        if (counts.contains(code))
            lines << QStringLiteral("%1: %2 receipts, Rs. %3").arg(caption).arg(counts.value(code)).arg(
                         RupeesFigure(byKind.value(code)));
    }
    if (counts.isEmpty())
        lines << QStringLiteral("No receipts in this period.");
    lines << QString();
    // QMap iterates in key order, so the operators are listed sorted by name.
    for (auto it = byOperator.cbegin(); it != byOperator.cend(); ++it)
        lines << QStringLiteral("Taken by %1: Rs. %2").arg(it.key(), RupeesFigure(it.value()));
    lines << QString() << QStringLiteral("Net collection: Rs. %1").arg(RupeesFigure(net))
          << QStringLiteral("Deposits held at the end: Rs. %1").arg(m_closing);
    lblSummary->setText(lines.join(QLatin1Char('\n')));
    return true;
}

bool RepCollection::prepareReport()
{
    QDate from, to;
    // refresh runs again so the figures passed to the report match the database as it is now; if
    // it fails, nothing is prepared.
    if (!period(&from, &to) || !refresh())
        return false;
    PrepareReport();
    Report *report = Report::main();
    report->Formulas[0] = LibraryNameSetting();
    // The span is a single date when from equals to; otherwise it is both dates joined by "to",
    // each as dd/MM/yyyy.
    const QString span = from == to ? from.toString(QStringLiteral("dd/MM/yyyy"))
                                    : QStringLiteral("%1 to %2").arg(from.toString(QStringLiteral("dd/MM/yyyy")),
                                                                     to.toString(QStringLiteral("dd/MM/yyyy")));
    report->Formulas[1] = QStringLiteral("period = ") + FormulaQuote(span);
    report->Formulas[2] = QStringLiteral("opening = ") + FormulaQuote(m_opening);
    report->Formulas[3] = QStringLiteral("closing = ") + FormulaQuote(m_closing);
    // Both ends of the period are inclusive.
    report->SelectionFormula = QStringLiteral("{receipt.receiptdt} >= %1 and {receipt.receiptdt} <= %2")
                                   .arg(FormulaDate(from), FormulaDate(to));
    report->ReportFileName = globals().AppFolder + QStringLiteral("collection.rpt");
    report->WindowTitle = QStringLiteral("Day's Collection");
    report->NothingFoundText = QStringLiteral("No receipts on %1").arg(span);
    report->WindowState = 2;
    return true;
}

void RepCollection::preview()
{
    if (prepareReport())
        Report::main()->setAction(1);
}

void RepCollection::exportPdf()
{
    if (!prepareReport())
        return;
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Day's Collection to PDF"),
                                      QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Collection.pdf")),
                                      QStringLiteral("PDF files (*.pdf)")},
                                     this);
    if (path.isEmpty())
        return;
    QString why;
    // prepareReport has already filled the main report, so the PDF holds the same report the
    // preview would show.
    if (!Report::main()->exportPdf(path, &why))
        ShowMessage(why);
    else
        ShowDone(QStringLiteral("Written to ") + QDir::toNativeSeparators(path), this);
}

void RepCollection::exportCsv()
{
    QDate from, to;
    // Only the dates are checked here; the CSV reads its rows directly and touches neither the
    // summary nor the main report.
    if (!period(&from, &to))
        return;
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Day's Collection to CSV"),
                                      QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Collection.csv")),
                                      QStringLiteral("CSV files (*.csv)")},
                                     this);
    if (path.isEmpty())
        return;
    QString why;
    const Recordset rs = OpenRecordset(
        QStringLiteral("select receiptno,receiptdt,receipttime,operator,memberid,kind,paise,accessionno,cancels,remarks"
                       " from receipt where receiptdt >= #?# and receiptdt <= #?# and kind <> 'OPENING'"
                       " order by receiptno"),
        {from, to}, &why);
    if (rs.failed()) {
        ShowMessage(QStringLiteral("Error :") + why);
        return;
    }
    // There are ten headings for the ten selected columns, in the same order, and each line ends
    // in CR LF.
    QString text = QStringLiteral("Receipt No.,Date,Time,Operator,Member Id,Kind,Amount,Acc. No.,Cancels,Remarks\r\n");
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList line;
        // Column 6 holds paise. It is written as rupees with two decimals, e.g. 12345 becomes
        // 123.45, and every other value goes through CsvField.
        for (int c = 0; c < 10; ++c) {
            const QVariant v = rs.valueAt(r, c);
            // Amounts as rupees with their paise; a spreadsheet reads them as numbers.
            line << (c == 6 ? QString::number(double(v.toLongLong()) / 100.0, 'f', 2) : CsvField(displayText(v)));
        }
        text += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failure leaves
    // any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        ShowMessage(QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    ShowDone(QStringLiteral("Written to ") + QDir::toNativeSeparators(path), this);
}
