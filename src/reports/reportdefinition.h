#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

// A report-definition file (".rpt") read into memory. The format is a plain
// text of [sections] and "key = value" lines, described in
// docs/report-format.md. The definition names the data (an SQL from clause
// with the fields that {table.field} refers to), the grouping, the columns or
// labels of a record, and the page header, page footer and summary rows.

enum class ReportAlign { Left, Center, Right };

struct ReportStyle
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double size = 0; // points; 0 takes the report's font size
};

// A piece of text with {...} references, split into parts once at load.
struct TemplatePart
{
    enum Kind { Literal, Field, Formula, Page, Pages, PrintDate, PrintTime, Count, Sum, Min, Max, Average };
    Kind kind = Literal;
    QString text;      // the literal text, a formula name, or a field name before it is resolved
    int field = -1;    // index into ReportDefinition::fields
    int decimals = -1; // -1: as the value comes
};

struct ReportTemplate
{
    QList<TemplatePart> parts;
    QString source;
    int line = 0; // where it stands in its file, for messages
    // True when the text names at least one value (a field, formula or total).
    bool namesValues() const;
};

struct ReportItem
{
    ReportTemplate text;
    ReportAlign align = ReportAlign::Left;
    ReportStyle style;
};

// One printed row of up to three items (left, centre, right).
struct ReportRow
{
    QList<ReportItem> items;
};

struct ReportField
{
    enum Type { Auto, Text, Number, Date, Boolean };
    QString name;       // "table.field" in lower case
    QString expression; // SQL over the tables of the from clause
    Type type = Auto;   // Auto: a date when the column part names a date column
    bool idOrder = false; // text ordered as ids are: shorter first, then by text
    // Worked out after reading from the loan's due date (the expression) by
    // the library's loan rules, for today: days late, or the fee so far.
    enum Worked { Read, DaysLate, FeeSoFar };
    Worked worked = Read;
};

struct ReportColumn
{
    QString heading;
    double widthMm = 0; // 0: shares what the other columns leave
    ReportAlign align = ReportAlign::Left;
    ReportTemplate content;
    int line = 0;
};

// A field that holds Hindi text in the legacy DevLys encoding on the records
// where another field (the medium, inenglish) is false; it is printed as
// Unicode Devanagari there.
struct ReportHindiField
{
    int field = -1;
    int english = -1;
    QString fieldName;
    QString englishName;
    int line = 0;
};

struct ReportGroup
{
    int field = -1;
    QString fieldName;
    QList<ReportRow> header;
    QList<ReportRow> footer;
    bool repeat = false; // the header again, "(continued)", atop each page the group runs on to
    int line = 0;
};

struct ReportOrder
{
    int field = -1;
    QString fieldName;
    bool descending = false;
    int line = 0;
};

struct ReportLabels
{
    int across = 0; // 0: the report prints rows, not labels
    double heightMm = 35;
    double gapMm = 4;
    QList<ReportRow> lines;
};

struct ReportDefinition
{
    enum class Rows { Records, Groups };

    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{15, 12, 15, 12};
    QString fontFamily = QStringLiteral("Verdana");
    double fontSize = 9;
    Rows rows = Rows::Records;

    QString from;
    QString where;
    QList<ReportField> fields;
    QList<ReportHindiField> hindi;
    QList<ReportOrder> order;
    QList<ReportGroup> groups;
    QList<ReportColumn> columns;
    ReportLabels labels;
    QList<ReportRow> pageHeader;
    QList<ReportRow> pageFooter;
    QList<ReportRow> summary;

    bool printsLabels() const { return labels.across > 0; }
    // Index of a field by "table.field", ignoring case; -1 when absent.
    int fieldIndex(const QString &name) const;

    // Reads a definition; false with a message naming the line on error.
    static bool parse(const QString &text, ReportDefinition *definition, QString *error,
                      const QString &sourceName = QString());
    static bool load(const QString &path, ReportDefinition *definition, QString *error);
};

// Splits a template text; false with *error for a reference it cannot read.
bool ParseTemplate(const QString &text, ReportTemplate *tpl, QString *error);
