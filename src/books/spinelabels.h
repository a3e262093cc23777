#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include "widgets/pagedoutput.h"

// Spine labels on sheets of sticky labels: each carries the copy's
// accession number as a Code 128 barcode with its digits, its almirah and
// tag, the library's short name and, where the label has room, the title.

// A sheet of labels, in millimetres from the top left of an A4 page.
struct LabelLayout
{
    QString name;
    int columns = 3;
    int rows = 8;
    double width = 70;  // one label
    double height = 37;
    double left = 0;    // the first label's corner
    double top = 0;
    double pitchX = 70; // from one label to the next
    double pitchY = 37;

    int perPage() const { return columns * rows; }
    // The label at a position (0 = top left, across then down) of a page.
    QRectF cell(int position) const;
    // False with the reason when labels would overlap or leave the page.
    bool fits(QString *error = nullptr) const;
};

// Common A4 sheets.
QList<LabelLayout> StandardLabelLayouts();

struct SpineLabel
{
    qlonglong accession = 0;
    QString almirah;
    int tag = 0;
    QString title; // as it is to be read: Devanagari for a Hindi title
    QString library;
};

// Where one label was drawn: its page, its cell and every box drawn in it.
struct DrawnLabel
{
    int page = 0;
    QRectF cell;
    QList<QRectF> boxes;
};

// Writes the labels to a PDF (replaced whole or not at all), starting at
// `first` (0-based) on the first sheet so a half-used sheet can be used.
// *drawn, when given, says where everything went.
bool WriteSpineLabels(const QString &path, const LabelLayout &layout, int first, const QList<SpineLabel> &labels,
                      QString *error, QList<DrawnLabel> *drawn = nullptr);

// The same pages for a preview or a printer.
PagePainter SpineLabelPainter(const LabelLayout &layout, int first, const QList<SpineLabel> &labels,
                              QList<DrawnLabel> *drawn = nullptr);
