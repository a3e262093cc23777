#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QWidget;

// Pages drawn by the program itself (label sheets, cards) in millimetres on
// A4 from the paper's corner, written to a PDF or shown in a print preview.
// The painter draws in device dots; dotsPerMm converts.
using PagePainter = std::function<bool(QPagedPaintDevice *device, QPainter &painter, double dotsPerMm, QString *error)>;

// Writes the pages to a PDF, replaced whole or not at all.
bool WritePagedPdf(const QString &path, const QString &title, const PagePainter &paint, QString *error);

// Shows the pages in the print preview, from which they can be printed.
// onPrinted runs once they went to a printer; closing the preview prints
// nothing. The preview window is returned so callers (and tests) can reach it.
QWidget *PreviewPages(const QString &title, const PagePainter &paint, QWidget *parent,
                      const std::function<void()> &onPrinted = {});
