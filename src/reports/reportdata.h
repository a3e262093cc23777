#pragma once

#include "reports/reportdefinition.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

// Told how far a long job has got (total -1 while it is not known yet);
// returns false to stop the job.
using ReportProgress = std::function<bool(qint64 done, qint64 total)>;

// The records of a report, in print order, kept compactly: one kind byte and
// one 64-bit cell per value, a text stored once however many records carry
// it. Only the fields the report prints are kept; the others read as Null.
// A million loans take about 80 MB where a list of variants took gigabytes.
class ReportRows
{
public:
    enum Kind : quint8 { Null, Integer, Real, Text, Date, Boolean };

    // Empty records of fieldCount fields, keeping those marked in keep
    // (all of them when keep is empty).
    void reset(int fieldCount, const QList<bool> &keep = {});

    int size() const { return m_count; }
    int fieldCount() const { return int(m_slot.size()); }
    bool keeps(int field) const { return field >= 0 && field < m_slot.size() && m_slot.at(field) >= 0; }

    Kind kind(int row, int field) const
    {
        const int s = slot(field);
        return s < 0 ? Null : Kind(m_kinds[size_t(row) * m_width + s]);
    }
    // The raw cell: the number, the bits of a real, the text's number, the
    // Julian day or the boolean.
    qint64 cell(int row, int field) const
    {
        const int s = slot(field);
        return s < 0 ? 0 : m_cells[size_t(row) * m_width + s];
    }
    const QString &text(int row, int field) const { return m_texts.at(qsizetype(cell(row, field))); }
    // The number of a text cell; texts that are equal have the same number.
    qint64 textCount() const { return m_texts.size(); }

    QVariant value(int row, int field) const;
    // Whether two records fall in the same group by a field: texts compare
    // without regard to case, as the engine sorts them.
    bool sameKey(int a, int b, int field) const;

    // One value as it is kept.
    struct Cell
    {
        Kind kind = Null;
        qint64 value = 0;
    };
    QVariant valueOf(const Cell &cell) const;

    // Adds a record from one cell per field (cells of fields not kept are
    // skipped).
    void append(const Cell *cells);
    // The number of a text, stored once; by its UTF-8 bytes, as the engine
    // hands texts out, a text seen before costs no string at all.
    qint64 intern(const QString &text);
    qint64 internUtf8(const char *bytes, int size);
    // As internUtf8, for a text of a field; a field whose texts hardly
    // repeat (names, addresses, phones) stops being looked up, and its texts
    // are kept one per cell.
    qint64 fieldText(int field, const char *bytes, int size);

private:
    int slot(int field) const { return field >= 0 && field < m_slot.size() ? m_slot.at(field) : -1; }

    QList<int> m_slot; // field -> column in a stored record, -1 when not kept
    int m_width = 0;
    int m_count = 0;
    std::vector<quint8> m_kinds;
    std::vector<qint64> m_cells;
    QList<QString> m_texts;
    // Texts by their UTF-8 bytes: the bytes of every text one after the
    // other, and an open table of (hash, text number), so that looking a
    // text up allocates nothing.
    qint64 find(std::string_view bytes, size_t hash) const;
    qint64 add(std::string_view bytes, size_t hash, const QString &text);
    std::vector<char> m_bytes;
    std::vector<std::pair<qint64, int>> m_spans; // per text: where its bytes start, how many
    struct Slot
    {
        size_t hash = 0;
        qint64 text = -1;
    };
    std::vector<Slot> m_table;
    struct Repeats
    {
        int asked = 0;
        int found = 0;
        bool useful = true;
    };
    std::vector<Repeats> m_repeats; // per field
};

// The records as a list of variants, one value per declared field; for
// small reports and tests.
struct ReportData
{
    QList<QVariantList> rows;
};

// The fields a definition prints: those its texts, groups and Hindi settings
// name. The others are read only to sort or select.
QList<bool> PrintedFields(const ReportDefinition &definition);

// The tables a report file's statement may read: every library table but
// the users, their rights and the list of libraries.
QStringList ReportReadableTables();

// Reads the records of a definition on the shared connection, narrowed by the
// selection formula and ordered by the groups, the sort fields and the
// definition's own order, as they come from the engine (nothing is read
// twice). Keeps the fields marked in keep (all when empty). False with the
// reason when the formula or a sort field is refused, the data cannot be
// read, or progress asked to stop (*stopped is then set).
bool FetchReportRows(const ReportDefinition &definition, const QString &selectionFormula,
                     const QStringList &sortFields, ReportRows *rows, QString *error,
                     const QList<bool> &keep = {}, const ReportProgress &progress = {}, bool *stopped = nullptr);

// The same with every field, as a list of variants.
bool FetchReportData(const ReportDefinition &definition, const QString &selectionFormula,
                     const QStringList &sortFields, ReportData *data, QString *error);

// The legacy-Hindi text of a title as Unicode Devanagari.
QString ReportHindiText(const QString &legacy);
