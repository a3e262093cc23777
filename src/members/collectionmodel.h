#pragma once

#include "data/recordset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVector>

// The "Membership Detail" list: members by membership date, the day's
// collection after each day and the grand total at the end. The members'
// rows are kept as read, with the columns issuedt, memberid, name,
// cardsissued and deposit in that order, and made into texts only when
// shown (a day's date text once per day). One day can be read again alone,
// so a save redraws the day it touched, not the whole membership.
class CollectionListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Field { FDate, FId, FName, FCards, FDeposit };

    explicit CollectionListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Every member, in date order.
    void setMembers(const Recordset &members);
    // The members of one day, in list order, in place of that day's lines:
    // a day not listed yet comes in at its place by date, a day left with no
    // member goes.
    void setDay(const QVariant &day, const Recordset &members);

    QString text(int row, int column) const;
    bool isTotalLine(int row) const;

private:
    struct Day
    {
        QVariant date;
        QString dateText;
        int first = 0; // index of its first member in m_rows
        int count = 0;
        double total = 0;
    };

    Day makeDay(const QVariant &date, int first, int count) const;
    // The day a line belongs to, and the line's place within it (count for
    // the day's total); -1 for the grand total line.
    int dayOfLine(int row, int *within) const;
    int firstLineOf(int day) const { return m_days.at(day).first + day; }
    void recountTotals();

    QList<Recordset::Row> m_rows;
    QVector<Day> m_days;
    double m_grandTotal = 0;
};
