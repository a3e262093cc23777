#pragma once

#include "reports/reportdata.h"
#include "reports/reportdefinition.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;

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

// Formula settings ("name = 'value'") as the values of {@name}, by lower-case
// name; later settings win. False with the reason for one that does not read.
bool CollectFormulas(const QStringList &formulas, QHash<QString, QString> *values, QString *error);

// A laid-out page: positioned texts and rules, in twips (1/1440 inch) from
// the page's top left corner.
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
    bool hasRows = false; // column rows were placed on it (its headings are printed)
};

class ReportLayout;

// The pages of a report. How many there are is known as soon as the report
// is produced (from the records' heights); a page itself is laid out when it
// is first asked for, so a long report shows its first page at once and
// never holds all its pages in memory.
class ReportPages
{
public:
    explicit ReportPages(std::shared_ptr<ReportLayout> layout = {}) : m_layout(std::move(layout)) {}
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    ReportPage at(qsizetype page) const;
    ReportPage operator[](qsizetype page) const { return at(page); }
    ReportPage first() const { return at(0); }
    ReportPage last() const { return at(size() - 1); }

private:
    std::shared_ptr<ReportLayout> m_layout;
};

struct RenderedReport
{
    QString title;
    QPageLayout pageLayout; // size and orientation, no margins
    QSizeF pageSize;        // twips
    ReportPages pages;
    int recordCount = 0;
    std::shared_ptr<ReportLayout> layout;

    // All the text of one page, row by row, for searching and tests.
    QString pageText(int page) const;
    // The font a text of a page names.
    QFont font(int index) const;
};

// Lays a report out over its records. The pages are counted here; each is
// laid out when asked for. Returns null when progress asks to stop.
std::shared_ptr<RenderedReport> LayoutReport(const ReportDefinition &definition,
                                             std::shared_ptr<const ReportRows> rows,
                                             const QHash<QString, QString> &formulas, const QString &title,
                                             const QDateTime &printedAt, const ReportProgress &progress = {});

// Loads, reads and lays out in one go. With progress, a stop leaves the
// report null with *stopped set.
std::shared_ptr<RenderedReport> ProduceReport(const QString &definitionPath, const ReportRequest &request,
                                              QString *error, const ReportProgress &progress = {},
                                              bool *stopped = nullptr);

// Lays pages first..last (from 0) out one after the other, as a printer or a
// file takes them, handing each to the callback; it returns false to stop.
// False when stopped.
bool ForEachReportPage(const RenderedReport &report, int first, int last,
                       const std::function<bool(int page, const ReportPage &laid)> &callback);

// Draws a page; the painter's units must be twips (see PaintScale).
void PaintReportPage(QPainter *painter, const RenderedReport &report, int page);
void PaintReportPage(QPainter *painter, const RenderedReport &report, const ReportPage &laid);
QImage RenderReportPage(const RenderedReport &report, int page, double pixelsPerTwip);

// Writes every page to a PDF file. The file appears only when it is complete:
// a failed or stopped export leaves whatever was at the path as it was.
// progress is told each page before it is written; a stop sets *stopped.
bool WriteReportPdf(const RenderedReport &report, const QString &path, QString *error,
                    const ReportProgress &progress = {}, bool *stopped = nullptr);
// Prints the pages the printer's range asks for (all by default).
bool PrintReport(const RenderedReport &report, QPrinter *printer, QString *error);
