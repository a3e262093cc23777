/*
 * Keeps a combo box's entries as two parallel lists, display texts and per-row user data, held at
 * the same length so one row index reads both. install puts the model on a combo once, and the
 * insert, remove and set calls the combo makes then edit both lists together.
 */
#include "widgets/combolistmodel.h"

#include <QComboBox>

ComboListModel *ComboListModel::install(QComboBox *combo)
{
    // A second call on the same combo returns the model already there, so its rows are kept rather
    // than replaced.
    if (auto *m = qobject_cast<ComboListModel *>(combo->model()))
        return m;
    // The combo is the parent, so the model lives as long as the combo.
    auto *m = new ComboListModel(combo);
    combo->setModel(m);
    return m;
}

void ComboListModel::reset(QStringList texts, QVariantList data)
{
    beginResetModel();
    m_texts = std::move(texts);
    m_data = std::move(data);
    // Data shorter than the texts is padded with empty values so data() can read m_data at any
    // text row: three texts and one value leave rows 1 and 2 with no data. Data longer than the
    // texts is not cut.
    while (m_data.size() < m_texts.size())
        m_data.append(QVariant());
    endResetModel();
}

int ComboListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant ComboListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_texts.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_texts.at(index.row());
    case Qt::UserRole:
        return m_data.at(index.row());
    default:
        return {};
    }
}

bool ComboListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_texts.size())
        return false;
    // Display and edit roles share the one text list, so setting either changes what both return.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_texts[index.row()] = value.toString();
    else if (role == Qt::UserRole)
        m_data[index.row()] = value;
    else
        return false;
    emit dataChanged(index, index, {role});
    return true;
}

bool ComboListModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row > m_texts.size() || count <= 0)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        // Each blank goes in at the same position, pushing the earlier ones on; all are empty, so
        // their order does not matter.
        m_texts.insert(row, QString());
        m_data.insert(row, QVariant());
    }
    endInsertRows();
    return true;
}

bool ComboListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_texts.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_texts.remove(row, count);
    m_data.remove(row, count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags ComboListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
