#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// One line of a report-style list: its cell texts and which cells are drawn
// in red (bit k for column k).
struct ListViewItem
{
    QStringList texts;
    quint32 redCells = 0;

    static constexpr quint32 allRed() { return ~quint32(0); }
    bool isRed(int column) const { return column < 32 && (redCells >> column) & 1u; }
};

// Rows of a list view in report mode, held as plain texts so that long lists
// (a whole membership) cost one small record per row and no widget items.
class ListViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ListViewModel(const QStringList &headings, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setItems(QList<ListViewItem> items);
    void clear();
    const ListViewItem &item(int row) const { return m_items.at(row); }
    QString text(int row, int column) const;

private:
    QStringList m_headings;
    QList<ListViewItem> m_items;
};
