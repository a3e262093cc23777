#pragma once

#include "data/recordset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

// A list view's rows straight over a record set: column k shows field
// fields[k] of each row, as text, or what a column function makes of the
// row. Rows whose field redWhenNull is Null are drawn in red (lendings not
// yet returned). The rows are kept as the read gave them and formatted only
// when shown, so a list of a whole membership costs no text per cell.
class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using ColumnFunction = std::function<QVariant(const Recordset::Row &row)>;

    RecordListModel(const QStringList &headings, const QList<int> &fields, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRedWhenNull(int field) { m_redWhenNull = field; }
    // Column shows the function's value for each row instead of a field.
    void setColumnFunction(int column, ColumnFunction function);
    void setRecords(const Recordset &records);
    // Puts fresh values in place of one row and redraws only that row.
    void replaceRow(int row, const Recordset::Row &values);
    void clear();

    const Recordset &records() const { return m_records; }
    QString text(int row, int column) const;
    bool isRed(int row) const;

private:
    QStringList m_headings;
    QList<int> m_fields;
    QList<ColumnFunction> m_functions;
    Recordset m_records;
    int m_redWhenNull = -1;
};
