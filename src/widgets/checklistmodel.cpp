/*
 * Table model over a Recordset that adds a check box to column 0 of each row. setRows replaces the
 * rows and sizes the check bits to match, all unchecked. setChecked is the only place that changes
 * a bit, so m_checkedCount stays equal to the number of set bits. The display text comes from
 * displayText of each record value; the headings fix the column count.
 */
#include "widgets/checklistmodel.h"

CheckListModel::CheckListModel(const QStringList &headings, QObject *parent)
    : QAbstractTableModel(parent), m_headings(headings)
{
}

void CheckListModel::setRows(const Recordset &rows)
{
    beginResetModel();
    m_rows = rows;
    // One bit per record, all clear, so row numbers index m_checked directly until the next reset.
    m_checked = QBitArray(rows.recordCount());
    m_checkedCount = 0;
    endResetModel();
}

void CheckListModel::clear()
{
    setRows(Recordset());
}

int CheckListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.recordCount();
}

int CheckListModel::columnCount(const QModelIndex &parent) const
{
    // The columns come from the headings, not the recordset; text() returns empty for a heading
    // with no field behind it.
    return parent.isValid() ? 0 : int(m_headings.size());
}

QString CheckListModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.recordCount() || column < 0 || column >= m_rows.fieldCount())
        return {};
    return displayText(m_rows.valueAt(row, column));
}

QVariant CheckListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.recordCount())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool CheckListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return false;
    // Any value other than Qt::Checked unchecks the row. It returns true even when nothing
    // changed.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void CheckListModel::setChecked(int row, bool checked)
{
    // An unchanged state returns early, so the count is never adjusted twice and no signal is
    // sent.
    if (row < 0 || row >= m_checked.size() || m_checked.testBit(row) == checked)
        return;
    m_checked.setBit(row, checked);
    m_checkedCount += checked ? 1 : -1;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {Qt::CheckStateRole});
    emit checkChanged(row, checked);
}

QStringList CheckListModel::checkedTexts(int column) const
{
    QStringList out;
    // With nothing checked, the scan of the bits is skipped.
    if (m_checkedCount == 0)
        return out;
    out.reserve(m_checkedCount);
    for (int r = 0; r < m_checked.size(); ++r) {
        if (m_checked.testBit(r))
            out << text(r, column);
    }
    return out;
}

int CheckListModel::findText(int column, const QString &text) const
{
    for (int r = 0; r < m_rows.recordCount(); ++r) {
        // The first case-insensitive match in row order wins: "abc" finds a row showing "ABC"; -1
        // when no row matches.
        if (this->text(r, column).compare(text, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

QVariant CheckListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return {};
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the first column carries the check box.
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
