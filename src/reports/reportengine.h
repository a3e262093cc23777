#pragma once

#include "reports/reportdefinition.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include <memory>

class QPainter;
class QPrinter;

// The records a report prints, in print order, one value per declared field.
struct ReportData
{
    QList<QVariantList> rows;
};

// What the report engine is asked for: the settings of the report component
// at the moment it is started.
struct ReportRequest
{
    QString selectionFormula;
    QStringList sortFields;
    QStringList formulas;
    QString windowTitle;
    QDateTime printedAt = QDateTime::currentDateTime();
};

// Reads the records of a definition on the shared connection, narrowed by the
// selection formula and ordered by the groups, the sort fields and the
// definition's own order. False with the reason when the formula or a sort
// field is refused or the data cannot be read.
bool FetchReportData(const ReportDefinition &definition, const QString &selectionFormula,
                     const QStringList &sortFields, ReportData *data, QString *error);

// Formula settings ("name = 'value'") as the values of {@name}, by lower-case
// name; later settings win. False with the reason for one that does not read.
bool CollectFormulas(const QStringList &formulas, QHash<QString, QString> *values, QString *error);

// A laid-out report: every page as positioned texts and rules, in twips
// (1/1440 inch) from the page's top left corner.
struct ReportText
{
    QRectF rect;      // the box the text occupies
    QString text;
    int font = 0;
    int flags = 0;    // Qt alignment and wrapping flags
    bool wraps = false;
    QPointF baseline; // where a text on one line starts; painting it there is much cheaper
};

struct ReportPage
{
    QList<ReportText> texts;
    QList<QLineF> rules;
};

struct RenderedReport
{
    QString title;
    QPageLayout pageLayout; // size and orientation, no margins
    QSizeF pageSize;        // twips
    QList<QFont> fonts;     // pixel sizes in twips
    QList<ReportPage> pages;
    int recordCount = 0;

    // All the text of one page, row by row, for searching and tests.
    QString pageText(int page) const;
};

std::shared_ptr<RenderedReport> LayoutReport(const ReportDefinition &definition, const ReportData &data,
                                             const QHash<QString, QString> &formulas, const QString &title,
                                             const QDateTime &printedAt);

// Loads, reads and lays out in one go.
std::shared_ptr<RenderedReport> ProduceReport(const QString &definitionPath, const ReportRequest &request,
                                              QString *error);

// Draws a page; the painter's units must be twips (see PaintScale).
void PaintReportPage(QPainter *painter, const RenderedReport &report, int page);
QImage RenderReportPage(const RenderedReport &report, int page, double pixelsPerTwip);
bool WriteReportPdf(const RenderedReport &report, const QString &path, QString *error);
// Prints the pages the printer's range asks for (all by default).
bool PrintReport(const RenderedReport &report, QPrinter *printer, QString *error);

// The legacy-Hindi text of a title as Unicode Devanagari.
QString ReportHindiText(const QString &legacy);
