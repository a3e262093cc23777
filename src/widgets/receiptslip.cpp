/*
 * Produces a payer's receipt slip as a small PDF page and offers it from a button at the foot of a
 * window. WriteReceiptSlip looks up the member's title and name, fills an HTML table with the
 * receipt's fields, and lays it out with QTextDocument onto an 80 by 110 mm page written through a
 * QSaveFile. OfferReceipt creates a single "cmdReceipt" button per window the first time it is
 * called. It stores the current receipt number as a property, which the click handler reads, so
 * one connection serves every later receipt. A click reads the receipt again, asks for a file name
 * and writes the slip.
 */
#include "widgets/receiptslip.h"

#include "data/globals.h"
#include "data/ledger.h"
#include "data/statements.h"
#include "widgets/message.h"

#include <QBoxLayout>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QTextDocument>

namespace {

// Words for the "For" line. A deposit with a negative amount reads "Deposit reduced", and any kind
// not listed here is shown as its own text.
QString kindText(const Receipt &r)
{
    if (r.kind == ReceiptKind::Deposit)
        return r.paise < 0 ? QStringLiteral("Deposit reduced") : QStringLiteral("Membership deposit");
    if (r.kind == ReceiptKind::Card)
        return QStringLiteral("Deposit for membership cards");
    if (r.kind == ReceiptKind::Refund)
        return QStringLiteral("Refund of deposit");
    if (r.kind == ReceiptKind::LateFee)
        return QStringLiteral("Late fee, accession %1").arg(r.accession);
    if (r.kind == ReceiptKind::Opening)
        return QStringLiteral("Deposit held (opening)");
    if (r.kind == ReceiptKind::Cancel)
        return QStringLiteral("Cancels receipt %1").arg(r.cancels);
    return r.kind;
}

} // namespace

bool WriteReceiptSlip(const Receipt &r, const QString &path, QString *error)
{
    // The member line starts with the id and gains title and name when the member is found. Id
    // "M12", title "Mr", name "Rao" gives "M12 Mr Rao"; with no title the trim gives "M12 Rao".
    QString member = r.memberId;
    const Recordset rs = OpenRecordset(QStringLiteral("select title, name from libmember where memberid = '?'"),
                                       {r.memberId}, error);
    // A failed read ends without writing anything. A member who is not found still gets a slip,
    // showing only the id.
    if (rs.failed())
        return false;
    if (!rs.isEmpty())
        member += QStringLiteral(" ") + (displayText(rs.valueAt(0, 0)) + QLatin1Char(' ') + displayText(rs.valueAt(0, 1))).trimmed();
    // The library name and the number fill %1 and %2 one at a time; the multi-argument arg then
    // fills %3 to %9 in order. Text from stored data is HTML-escaped so that a "&" or "<" in a
    // name shows as typed.
    const QString html =
        QStringLiteral("<p align=\"center\"><b>%1</b><br>RECEIPT</p>"
                       "<table width=\"100%\">"
                       "<tr><td>Receipt No.</td><td align=\"right\"><b>%2</b></td></tr>"
                       "<tr><td>Date</td><td align=\"right\">%3 %4</td></tr>"
                       "<tr><td>Member</td><td align=\"right\">%5</td></tr>"
                       "<tr><td>For</td><td align=\"right\">%6</td></tr>"
                       "<tr><td>Amount</td><td align=\"right\"><b>Rs. %7</b></td></tr></table>"
                       "<p>%8</p><p>Received by: %9</p>")
            .arg(globals().LibraryName.toHtmlEscaped())
            .arg(r.number)
            .arg(r.day.toString(QStringLiteral("dd/MM/yyyy")), r.time, member.toHtmlEscaped(),
                 kindText(r).toHtmlEscaped(), RupeesFigure(r.paise), RupeesInWords(r.paise),
                 r.operatorName.isEmpty() ? QStringLiteral("-") : r.operatorName.toHtmlEscaped());
    // Through QSaveFile an existing slip at path is replaced only once the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    {
        QPdfWriter pdf(&file);
        // The 4 mm margins leave a 72 by 102 mm area on the 80 by 110 mm slip page for the text.
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("Receipt %1").arg(r.number));
        pdf.setPageSize(QPageSize(QSizeF(80, 110), QPageSize::Millimeter, QStringLiteral("Slip")));
        pdf.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
        QTextDocument doc;
        QFont font(QStringLiteral("Verdana"));
        font.setPointSizeF(8);
        doc.setDefaultFont(font);
        doc.setHtml(html);
        // The layout width is given in 96-dpi pixels, about 272 by 386 for the 72 by 102 mm area.
        // print() then scales that layout up to the writer's 300 dpi.
        doc.setPageSize(pdf.pageLayout().paintRectPixels(96).size());
        doc.print(&pdf);
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

// A null window or one without a box layout gets no button. Calling again with a new number only
// relabels the existing button.
void OfferReceipt(QWidget *window, qint64 receipt)
{
    if (!window)
        return;
    auto *button = window->findChild<QPushButton *>(QStringLiteral("cmdReceipt"));
    if (!button) {
        auto *box = qobject_cast<QBoxLayout *>(window->layout());
        if (!box)
            return;
        button = new QPushButton(window);
        button->setObjectName(QStringLiteral("cmdReceipt"));
        // Beside the status line where the window keeps one, so that its
        // coming and going moves nothing.
        QWidget *row = window->findChild<QWidget *>(QStringLiteral("StatusRow"));
        // The "StatusRow" row exists only when the window's status line was made first, for
        // example by ReserveStatusLine; otherwise the button sits alone at the right of the
        // window's layout.
        if (row && row->layout())
            row->layout()->addWidget(button);
        else
            box->addWidget(button, 0, Qt::AlignRight);
        QObject::connect(button, &QPushButton::clicked, window, [window, button] {
            // The number is read at click time, so the button always prints the receipt it
            // currently names, not the one it was created for.
            const qint64 number = button->property("receipt").toLongLong();
            Receipt r;
            QString why;
            // The receipt is read again from the data at click time rather than kept from the
            // payment.
            if (!ReadReceipt(number, &r, &why)) {
                ShowMessage(QStringLiteral("Error :") + why);
                return;
            }
            // Proposes "Receipt N.pdf" in the application folder; an empty answer means the
            // operator cancelled.
            const QString path = AskFileName(
                {FileDialogKind::Save, QStringLiteral("Receipt"),
                 QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Receipt %1.pdf").arg(number)),
                 QStringLiteral("PDF files (*.pdf)")},
                window);
            if (path.isEmpty())
                return;
            if (!WriteReceiptSlip(r, path, &why))
                ShowMessage(why);
        });
    }
    button->setProperty("receipt", receipt);
    button->setText(QStringLiteral("Print Receipt %1...").arg(receipt));
    // Number 0 (or any negative) hides the button, though it keeps its old text and property until
    // the next call.
    button->setVisible(receipt > 0);
}
