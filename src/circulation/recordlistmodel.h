#pragma once

#include "data/recordset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// A list view's rows straight over a record set: column k shows field
// fields[k] of each row, as text. Rows whose field redWhenNull is Null are
// drawn in red (lendings not yet returned). Nothing is copied per cell, so
// long histories and member lists stay quick.
class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    RecordListModel(const QStringList &headings, const QList<int> &fields, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRedWhenNull(int field) { m_redWhenNull = field; }
    void setRecords(const Recordset &records);
    void clear();

    const Recordset &records() const { return m_records; }
    QString text(int row, int column) const;
    bool isRed(int row) const;

private:
    QStringList m_headings;
    QList<int> m_fields;
    Recordset m_records;
    int m_redWhenNull = -1;
};
