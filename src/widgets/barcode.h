#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// Barcodes drawn as vectors (one filled rectangle a bar or module), so a
// PDF carries them sharp at any printer's resolution. zint encodes them.
enum class BarcodeKind { Code128, QrCode };

// Draws the symbol of the text into the box, keeping its proportions for a
// QR code and stretching Code 128 bars to the box's height, with the quiet
// zones the standards ask for inside the box. False with the reason when
// the text cannot be encoded.
bool DrawBarcode(QPainter *painter, const QRectF &box, const QString &text, BarcodeKind kind,
                 QString *error = nullptr);

// How many module widths the symbol of the text takes across, quiet zones
// included; 0 when it cannot be encoded. A label divides its width by this
// to know whether the narrowest bar stays printable.
double BarcodeModules(const QString &text, BarcodeKind kind);
