/*
 * A flat table model over ListViewItem records. The column headings are fixed at construction, and
 * setItems or clear replace every row under a model reset, so attached views rebuild at once.
 * Cells supply only display text and, for cells marked red, a red foreground.
 */
#include "members/listviewmodel.h"

#include <QColor>

ListViewModel::ListViewModel(const QStringList &headings, QObject *parent)
    : QAbstractTableModel(parent), m_headings(headings)
{
}

int ListViewModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : int(m_items.size());
}

int ListViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant ListViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const ListViewItem &it = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // QStringList::value gives an empty string for a column past the item's texts, so a short
        // row shows blanks.
        return it.texts.value(index.column());
    case Qt::ForegroundRole:
        if (it.isRed(index.column()))
            return QColor(255, 0, 0);
        return {};
    default:
        return {};
    }
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ListViewModel::setItems(QList<ListViewItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

void ListViewModel::clear()
{
    // When the list is already empty there is nothing to reset, so views are not reset needlessly.
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
}

QString ListViewModel::text(int row, int column) const
{
    // An out-of-range row or column gives an empty string, unlike item(), which needs a valid row.
    return row >= 0 && row < m_items.size() ? m_items.at(row).texts.value(column) : QString();
}
