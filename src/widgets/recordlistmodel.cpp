/*
 * Table model that shows a Recordset's rows directly in a Qt view. Each column takes its text
 * either from a field number or from an optional column function applied to the whole row, and it
 * is formatted only when the view asks. The foreground of a row turns red when a chosen field is
 * Null. Rows change through full resets (setRecords, clear) or one-row updates (replaceRow), so
 * attached views stay consistent.
 */
#include "widgets/recordlistmodel.h"

#include <QColor>

// One empty column function per heading, so every column starts out showing its field.
RecordListModel::RecordListModel(const QStringList &headings, const QList<int> &fields, QObject *parent)
    : QAbstractTableModel(parent), m_headings(headings), m_fields(fields), m_functions(headings.size())
{
}

// A column outside the headings is ignored.
void RecordListModel::setColumnFunction(int column, ColumnFunction function)
{
    if (column >= 0 && column < m_functions.size())
        m_functions[column] = std::move(function);
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_records.recordCount();
}

int RecordListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QString RecordListModel::text(int row, int column) const
{
    // Out-of-range cells give an empty text rather than failing.
    if (row < 0 || row >= m_records.recordCount() || column < 0 || column >= m_headings.size())
        return QString();
    // A column function takes precedence over the column's field number.
    if (const ColumnFunction &f = m_functions.at(column))
        return displayText(f(m_records.rowAt(row)));
    // A column beyond the field list passes field number -1.
    return displayText(m_records.valueAt(row, m_fields.value(column, -1)));
}

bool RecordListModel::isRed(int row) const
{
    // With the default -1 no row is ever red.
    return m_redWhenNull >= 0 && row >= 0 && row < m_records.recordCount()
           && m_records.valueAt(row, m_redWhenNull).isNull();
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    // isValid already rules out negative rows and columns, so only the upper bounds need checking.
    if (!index.isValid() || index.row() >= m_records.recordCount() || index.column() >= m_headings.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::ForegroundRole:
        return isRed(index.row()) ? QVariant(QColor(255, 0, 0)) : QVariant();
    default:
        return {};
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void RecordListModel::setRecords(const Recordset &records)
{
    beginResetModel();
    m_records = records;
    endResetModel();
}

void RecordListModel::replaceRow(int row, const Recordset::Row &values)
{
    if (row < 0 || row >= m_records.recordCount())
        return;
    m_records.replaceRow(row, values);
    // Covers every column of the one row, so views redraw that row without a full reset.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RecordListModel::clear()
{
    // Clearing an empty list sends no reset, so views keep their selection and scroll position.
    if (m_records.recordCount() == 0)
        return;
    beginResetModel();
    m_records = Recordset();
    endResetModel();
}
