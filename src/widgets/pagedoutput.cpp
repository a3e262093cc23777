/*
 * Draws program-made A4 pages through a PagePainter callback, either into a PDF file or into a Qt
 * print preview the operator can print from. WritePagedPdf sets up a 600-dpi PDF writer over a
 * QSaveFile and hands the painter and its dots per millimetre to the callback. PreviewPages
 * creates a printer and a preview dialog that live until the dialog closes. The callback runs each
 * time the preview asks for pages, and a flag shared between the paint handler and the accept
 * handler decides whether onPrinted is called.
 */
#include "widgets/pagedoutput.h"

#include "widgets/message.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// Always returns false, so a caller can return its result directly; the message is written only
// when the caller passed an error slot.
bool cannotWrite(const QString &path, const QString &why, QString *error)
{
    if (error)
        *error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}

} // namespace

bool WritePagedPdf(const QString &path, const QString &title, const PagePainter &paint, QString *error)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed or
    // cancelled drawing leaves any earlier file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite(path, file.errorString(), error);
    {
        // The writer and painter live in this block so that both are destroyed, finishing the PDF,
        // before commit; committing while they were alive would store an unfinished file.
        QPdfWriter pdf(&file);
        // At 600 dpi the callback gets 600 / 25.4, about 23.6 dots per millimetre.
        pdf.setResolution(600);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Quillmere"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter p(&pdf);
        if (!paint(&pdf, p, pdf.resolution() / 25.4, error)) {
            // The painter is ended before the save is cancelled, so the failed drawing is not
            // written into the file that is about to be dropped.
            p.end();
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit())
        return cannotWrite(path, file.errorString(), error);
    return true;
}

QWidget *PreviewPages(const QString &title, const PagePainter &paint, QWidget *parent,
                      const std::function<void()> &onPrinted)
{
    // The printer is on the heap because the dialog only borrows it; it is deleted when the
    // dialog, which deletes itself on close, is destroyed.
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setDocName(title);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    // The sheets are measured from the paper's corner, not the printable area.
    printer->setFullPage(true);
    auto *preview = new QPrintPreviewDialog(printer, parent);
    preview->setObjectName(QStringLiteral("dlgPreview"));
    preview->setWindowTitle(title);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(preview, &QObject::destroyed, [printer] { delete printer; });
    // Whether the last pages drawn were whole: only then is a print a print.
    auto whole = std::make_shared<bool>(false);
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [paint, whole](QPrinter *to) {
        *whole = false;
        QString why;
        const QSizeF paper = to->pageLayout().fullRect(QPageLayout::Millimeter).size();
        // Allows 1 mm of rounding per side. US Letter (215.9 by 279.4 mm) fails on its width, and
        // A4 landscape (297 by 210) fails on both sides.
        if (std::abs(paper.width() - 210) > 1 || std::abs(paper.height() - 297) > 1) {
            why = QStringLiteral("The sheets are laid out for A4 paper, upright: choose A4 and portrait.");
        } else {
            QPainter p(to);
            if (!p.isActive())
                why = QStringLiteral("The printer cannot be drawn on.");
            else if (paint(to, p, to->resolution() / 25.4, &why))
                *whole = true;
        }
        if (!*whole) {
            // Aborting the job keeps a partial or wrongly sized set of pages from reaching the
            // printer.
            to->abort();
            // Told once the drawing is over, not from inside it.
            QTimer::singleShot(0, [why] { ShowMessage(why); });
        }
    });
    // The dialog also accepts after a print dialog that went nowhere; the
    // pages count as printed only when they were whole and the job went out.
    QObject::connect(preview, &QDialog::accepted, preview, [onPrinted, printer, whole] {
        // Only a native printer job or a file print that was given a file name counts as sent; a
        // failed or aborted job never does.
        const bool sent = *whole && printer->printerState() != QPrinter::Error
                          && printer->printerState() != QPrinter::Aborted
                          && (printer->outputFormat() == QPrinter::NativeFormat || !printer->outputFileName().isEmpty());
        if (sent && onPrinted)
            onPrinted();
    });
    preview->open();
    // The pointer is valid only until the operator closes the preview, since the dialog deletes
    // itself then.
    return preview;
}
