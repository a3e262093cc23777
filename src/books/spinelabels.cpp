/*
 * Lays out barcode spine labels on A4 sheets and draws them. LabelLayout gives each position's
 * cell in millimetres and checks that the sheet fits. SpineLabelPainter returns a page painter
 * that starts at a chosen position on the first sheet and draws each label with drawLabel. It
 * starts a new page when a sheet fills, and for each label it can record the page, the cell and
 * the boxes drawn. WriteSpineLabels checks the layout first, then passes the painter to
 * WritePagedPdf. All geometry stays in millimetres and is turned into device dots by Scale only at
 * drawing time.
 */
#include "books/spinelabels.h"

#include "widgets/barcode.h"
#include "widgets/pagedoutput.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

QRectF LabelLayout::cell(int position) const
{
    // Positions fill row by row. With 3 columns, position 4 is at row 1, column 1, that is at left
    // + pitchX, top + pitchY.
    const int row = position / columns;
    const int column = position % columns;
    return QRectF(left + column * pitchX, top + row * pitchY, width, height);
}

bool LabelLayout::fits(QString *error) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (columns < 1 || rows < 1 || width <= 0 || height <= 0)
        return fail(QStringLiteral("A sheet needs at least one label of some size."));
    // A pitch smaller than the label would make neighbouring cells overlap.
    if (pitchX < width || pitchY < height)
        return fail(QStringLiteral("The labels overlap: the pitch is less than a label."));
    const QRectF page(0, 0, 210, 297);
    // Once left and top are known to be non-negative, only the last position's cell is tested
    // against the 210 × 297 mm page.
    if (left < 0 || top < 0 || !page.contains(cell(perPage() - 1)))
        return fail(QStringLiteral("The labels do not fit on an A4 page."));
    return true;
}

QList<LabelLayout> StandardLabelLayouts()
{
    return {
        {QStringLiteral("A4, 3 \u00d7 8 (70 \u00d7 37 mm)"), 3, 8, 70, 37, 0, 0.5, 70, 37},
        {QStringLiteral("A4, 4 \u00d7 10 (48.5 \u00d7 25.4 mm)"), 4, 10, 48.5, 25.4, 8, 21.5, 48.5, 25.4},
        {QStringLiteral("A4, 5 \u00d7 13 (38.1 \u00d7 21.2 mm)"), 5, 13, 38.1, 21.2, 9.75, 10.7, 38.1, 21.2},
    };
}

namespace {

// Millimetres to the device's dots.
struct Scale
{
    double dotsPerMm;
    QRectF operator()(const QRectF &mm) const
    {
        return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
    }
};

QFont fontOfHeight(const QString &family, double mm, double dotsPerMm)
{
    QFont f(family);
    // For example, 3 mm at 11.8 dots per mm gives 35 pixels. Tiny sizes still get at least 1
    // pixel.
    f.setPixelSize(std::max(1, int(mm * dotsPerMm)));
    return f;
}

// Draws one label in its cell (millimetres); the boxes drawn, in millimetres.
bool drawLabel(QPainter &p, const Scale &scale, const QRectF &cell, const SpineLabel &label, QList<QRectF> *boxes,
               QString *error)
{
    // A 25.4 mm cell gets a 2 mm pad, leaving 21.4 mm inside. A 21.2 mm cell gets 8 %, that is
    // 1.696 mm, leaving 17.808 mm.
    const double pad = std::min(2.0, cell.height() * 0.08);
    const QRectF inner = cell.adjusted(pad, pad, -pad, -pad);
    // 21.4 mm inside gives a line of 3.424 mm. 33 mm inside gives 5.28, which is clamped to 3.6.
    const double line = std::clamp(inner.height() * 0.16, 2.2, 3.6); // text height in mm
    // In the examples above, the 21.4 mm inner height gets a title line and the 17.808 mm one does
    // not.
    const bool roomForTitle = inner.height() >= 20 && !label.title.isEmpty();

    // Top line: the library's short name, and where the copy lives.
    const QRectF top(inner.left(), inner.top(), inner.width(), line);
    p.setFont(fontOfHeight(QStringLiteral("Noto Sans"), line * 0.8, scale.dotsPerMm));
    const QString place = label.almirah.isEmpty() ? QString()
                                                  : QStringLiteral("%1/%2").arg(label.almirah).arg(label.tag);
    const QFontMetricsF metrics(p.font());
    // The name is cut short so the place text, plus two spaces, still fits at the right of the
    // same box.
    const QString shortName = metrics.elidedText(label.library, Qt::ElideRight,
                                                 scale(top).width() - metrics.horizontalAdvance(place + QStringLiteral("  ")));
    p.drawText(scale(top), Qt::AlignLeft | Qt::AlignVCenter, shortName);
    p.drawText(scale(top), Qt::AlignRight | Qt::AlignVCenter, place);
    boxes->append(top);

    // The title under the digits, where there is room.
    const double below = line * (roomForTitle ? 2 : 1);
    // The bars take whatever is left after the top line, the lines below and two 0.3 mm gaps. For
    // 21.4 mm inside with a title: 21.4 − 3.424 − 6.848 − 0.6 = 10.528 mm.
    const QRectF bars(inner.left(), top.bottom() + 0.3, inner.width(), inner.height() - line - below - 0.6);
    // A barcode that cannot be drawn stops the whole run, with DrawBarcode's error.
    if (!DrawBarcode(&p, scale(bars), QString::number(label.accession), BarcodeKind::Code128, error))
        return false;
    boxes->append(bars);
    const QRectF digits(inner.left(), bars.bottom() + 0.3, inner.width(), line);
    p.setFont(fontOfHeight(QStringLiteral("Noto Sans Mono"), line * 0.85, scale.dotsPerMm));
    p.drawText(scale(digits), Qt::AlignHCenter | Qt::AlignVCenter, QString::number(label.accession));
    boxes->append(digits);
    if (roomForTitle) {
        const QRectF title(inner.left(), digits.bottom(), inner.width(), line);
        QFont f = fontOfHeight(QStringLiteral("Noto Sans"), line * 0.75, scale.dotsPerMm);
        // The Devanagari family lets Hindi titles render in the same line.
        f.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Devanagari")});
        p.setFont(f);
        p.drawText(scale(title), Qt::AlignHCenter | Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(label.title, Qt::ElideRight, scale(title).width()));
        boxes->append(title);
    }
    return true;
}

} // namespace

PagePainter SpineLabelPainter(const LabelLayout &layout, int first, const QList<SpineLabel> &labels,
                              QList<DrawnLabel> *drawn)
{
    // Layout, first and labels are captured by copy. Only the drawn pointer is captured as is, so
    // its list must outlive every run of the painter.
    return [layout, first, labels, drawn](QPagedPaintDevice *device, QPainter &p, double dotsPerMm, QString *error) {
        if (!layout.fits(error))
            return false;
        if (first < 0 || first >= layout.perPage()) {
            if (error)
                *error = QStringLiteral("The first label must be one of the %1 on the sheet.").arg(layout.perPage());
            return false;
        }
        // Clearing the list means a repeated run reports only its own labels.
        if (drawn)
            drawn->clear();
        const Scale scale{dotsPerMm};
        int position = first;
        int page = 0;
        for (const SpineLabel &label : labels) {
            // The page is changed before a label is drawn, so a full last sheet adds no blank
            // page. With 24 per page and first at 20, labels 1–4 go on page 0 and the fifth goes
            // to position 0 of page 1.
            if (position == layout.perPage()) {
                device->newPage();
                position = 0;
                ++page;
            }
            DrawnLabel d{page, layout.cell(position), {}};
            if (!drawLabel(p, scale, d.cell, label, &d.boxes, error))
                return false;
            if (drawn)
                drawn->append(d);
            ++position;
        }
        return true;
    };
}

bool WriteSpineLabels(const QString &path, const LabelLayout &layout, int first, const QList<SpineLabel> &labels,
                      QString *error, QList<DrawnLabel> *drawn)
{
    // Checked before the file is touched, so a bad sheet leaves it alone.
    if (!layout.fits(error))
        return false;
    return WritePagedPdf(path, QStringLiteral("Spine Labels"), SpineLabelPainter(layout, first, labels, drawn), error);
}
