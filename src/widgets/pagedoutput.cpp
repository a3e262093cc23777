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

namespace {

bool cannotWrite(const QString &path, const QString &why, QString *error)
{
    if (error)
        *error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}

} // namespace

bool WritePagedPdf(const QString &path, const QString &title, const PagePainter &paint, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite(path, file.errorString(), error);
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(600);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Quillmere"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter p(&pdf);
        if (!paint(&pdf, p, pdf.resolution() / 25.4, error)) {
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
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setDocName(title);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // The sheets are measured from the paper's corner, not the printable area.
    printer->setFullPage(true);
    auto *preview = new QPrintPreviewDialog(printer, parent);
    preview->setObjectName(QStringLiteral("dlgPreview"));
    preview->setWindowTitle(title);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(preview, &QObject::destroyed, [printer] { delete printer; });
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [paint](QPrinter *to) {
        QPainter p(to);
        QString why;
        if (!paint(to, p, to->resolution() / 25.4, &why))
            ShowMessage(why);
    });
    // The dialog accepts only when its pages went to the printer.
    QObject::connect(preview, &QDialog::accepted, preview, [onPrinted] {
        if (onPrinted)
            onPrinted();
    });
    preview->open();
    return preview;
}
