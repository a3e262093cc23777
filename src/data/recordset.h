#pragma once

#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A query result read whole and kept apart from the connection, so it stays
// readable after the connection is replaced (a static, client-side cursor).
// Rows are shared with copies of the set until one of them changes.
class Recordset
{
public:
    using Row = QVariantList;

    Recordset() = default;
    Recordset(QStringList fieldNames, QList<Row> rows);

    // The result of a read the engine refused: empty, and it says why.
    // Callers check failed() and never take such a set for "no rows".
    static Recordset failure(const QString &error);
    bool failed() const { return m_failed; }
    QString error() const { return m_error; }

    // Size and position. An empty set is both at BOF and at EOF.
    int recordCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.isEmpty(); }
    bool bof() const { return m_pos < 0 || m_view.isEmpty(); }
    bool eof() const { return m_pos >= m_view.size() || m_view.isEmpty(); }
    int position() const { return m_pos; }
    void moveFirst() { m_pos = 0; }
    void moveLast() { m_pos = int(m_view.size()) - 1; }
    void moveNext() { if (m_pos < m_view.size()) ++m_pos; }
    void movePrevious() { if (m_pos >= 0) --m_pos; }
    void moveTo(int index) { m_pos = index; }

    // Fields of the current record; a Null or missing value is an invalid QVariant.
    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int index) const { return m_fields.value(index); }
    int fieldIndex(const QString &name) const; // ignores case; -1 when absent
    QVariant value(int field) const;
    QVariant value(const QString &name) const;
    QString text(int field) const;             // Null as empty, dates as dd/mm/yyyy
    QString text(const QString &name) const;
    bool isNull(int field) const { return value(field).isNull(); }

    // Row access independent of the cursor, over the visible (filtered) rows.
    QVariant valueAt(int row, int field) const;
    const Row &rowAt(int row) const;
    // Puts fresh values in place of a visible row; the order, the filter and
    // the cursor stay as they are.
    void replaceRow(int row, Row values);

    // Moves forward from the current record (inclusive) to the first record
    // matching the criterion, e.g. "companyname = 'X'". Leaves the cursor at
    // EOF when none matches or the criterion does not parse.
    bool find(const QString &criterion);

    // Shows only the rows matching the expression; empty shows all rows again.
    // Moves to the first visible row. False when the expression does not parse.
    bool setFilter(const QString &expression);
    QString filter() const { return m_filter; }

    const QStringList &fieldNames() const { return m_fields; }

private:
    void resetView();

    QStringList m_fields;
    QList<Row> m_rows;
    QVector<int> m_view; // indexes into m_rows, in order
    QString m_filter;
    QString m_error;
    int m_pos = 0;
    bool m_failed = false;
};

// Converts a stored value to the text shown for it.
QString displayText(const QVariant &value);
