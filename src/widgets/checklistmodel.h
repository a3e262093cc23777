#pragma once

#include "data/recordset.h"

#include <QAbstractTableModel>
#include <QBitArray>
#include <QStringList>

// A pick list with a check box on every row: the rows of a record set, one
// column per field, and a check mark per row kept as one bit, so a list of
// every member costs the record set and nothing per row besides.
class CheckListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CheckListModel(const QStringList &headings, QObject *parent = nullptr);

    // Replaces the rows; every check mark is dropped.
    void setRows(const Recordset &rows);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QString text(int row, int column) const;
    bool isChecked(int row) const { return row >= 0 && row < m_checked.size() && m_checked.testBit(row); }
    void setChecked(int row, bool checked);
    // The texts of a column on the checked rows, in list order.
    QStringList checkedTexts(int column) const;
    bool anyChecked() const { return m_checkedCount > 0; }
    // First row whose text in the column equals the text, ignoring case; -1 when none.
    int findText(int column, const QString &text) const;

signals:
    // A row's check mark was changed (by the user or the program).
    void checkChanged(int row, bool checked);

private:
    QStringList m_headings;
    Recordset m_rows;
    QBitArray m_checked;
    qsizetype m_checkedCount = 0;
};
