/*
 * Encodes text with zint as a Code 128 or QR symbol laid out as vectors, then paints its
 * rectangles in black, scaled into a box. BarcodeModules and DrawBarcode each encode the text
 * again through the shared helper. The Symbol pointer frees the zint structure on every return
 * path.
 */
#include "widgets/barcode.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// The symbol laid out as vectors; null with the reason when zint refuses.
Symbol encoded(const QString &text, BarcodeKind kind, QString *error)
{
    Symbol symbol(ZBarcode_Create());
    if (!symbol) {
        if (error)
            *error = QStringLiteral("the barcode library could not start");
        return nullptr;
    }
    symbol->symbology = kind == BarcodeKind::QrCode ? BARCODE_QRCODE : BARCODE_CODE128;
    // Quiet zones are part of the vector, so they count in its width and scale into the box.
    symbol->output_options |= BARCODE_QUIET_ZONES;
    symbol->show_hrt = 0; // the digits are printed by the label, in its own font
    if (kind == BarcodeKind::QrCode)
        symbol->input_mode = UNICODE_MODE;
    const QByteArray bytes = text.toUtf8();
    const int code = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                       int(bytes.size()), 0);
    // Codes below ZINT_ERROR are warnings and the symbol is still used.
    if (code >= ZINT_ERROR || !symbol->vector) {
        if (error)
            *error = QStringLiteral("\"%1\" cannot be made a barcode: %2").arg(text, QString::fromLatin1(symbol->errtxt));
        return nullptr;
    }
    return symbol;
}

} // namespace

double BarcodeModules(const QString &text, BarcodeKind kind)
{
    const Symbol symbol = encoded(text, kind, nullptr);
    // The vector's width, quiet zones included; 0 when encoding fails.
    return symbol ? double(symbol->vector->width) : 0;
}

bool DrawBarcode(QPainter *painter, const QRectF &box, const QString &text, BarcodeKind kind, QString *error)
{
    const Symbol symbol = encoded(text, kind, error);
    if (!symbol)
        return false;
    const zint_vector *v = symbol->vector;
    if (v->width <= 0 || v->height <= 0) {
        if (error)
            *error = QStringLiteral("\"%1\" gave an empty barcode").arg(text);
        return false;
    }
    // Code 128 is stretched on each axis separately: a 200×40 box over a 100×50 vector gives sx 2
    // and sy 0.8. For QR, a 100×80 box over 40×40 gives 2.5 and 2, then both become 2 and the
    // origin shifts by (20, 0).
    double sx = box.width() / v->width;
    double sy = box.height() / v->height;
    QPointF origin = box.topLeft();
    if (kind == BarcodeKind::QrCode) {
        // Square modules, centred in the box.
        sx = sy = std::min(sx, sy);
        origin += QPointF((box.width() - v->width * sx) / 2, (box.height() - v->height * sy) / 2);
    }
    // Saved and restored, so the caller's pen and brush come back unchanged.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) // only the foreground (or black) is ink
            continue;
        painter->drawRect(QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy));
    }
    painter->restore();
    return true;
}
