#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>

class QComboBox;

// A plain list of texts with optional item data, so combo boxes hold large
// lists without one item object per entry. Supports the insert/remove/set
// calls QComboBox makes for addItem and friends.
class ComboListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The combo's model, replacing its default one on first use.
    static ComboListModel *install(QComboBox *combo);

    void reset(QStringList texts, QVariantList data = {});

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_texts;
    QVariantList m_data;
};
