/*
 * Lays out membership rows as display lines grouped by membership date: each day's members, then
 * that day's total line, then one grand-total line at the end. A Day records the index of its
 * first member in m_rows and how many it has, so a member's display line is its member index plus
 * its day index. firstLineOf and the binary search in dayOfLine both rely on that sum. setMembers
 * rebuilds everything under a model reset. setDay adds, removes or replaces one day with row
 * inserts and removals, shifts the first index of every later day, and recomputes the grand total.
 * Display texts are built in text() only when asked for.
 */
#include "members/collectionmodel.h"

#include "members/memberrules.h"

#include <QColor>

#include <algorithm>

namespace {

// Both total lines put their caption in column 2 (name) and their sum in column 4 (deposit).
const QString kDayTotal = QStringLiteral("Collection of the day");
const QString kGrandTotal = QStringLiteral("Total Collection ");

// Days in the order the engine sorts the column: no date first, then
// numbers, then texts (dates are ISO texts).
bool dayBefore(const QVariant &a, const QVariant &b)
{
    // No date ranks 0, a numeric value 1 and anything else 2; a lower rank sorts first.
    auto rank = [](const QVariant &v) {
        if (v.isNull())
            return 0;
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
            return 1;
        default:
            return 2;
        }
    };
    // A QDate is compared by its ISO text, so yyyy-MM-dd text order is date order and matches
    // dates that were read back as text.
    auto text = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb;
    // Two null dates are equal, so neither comes before the other; this keeps the comparison a
    // strict weak ordering for lower_bound.
    if (ra == 0)
        return false;
    // Numbers compare by value: 9 comes before 10, where as texts "10" would come first.
    if (ra == 1)
        return a.toDouble() < b.toDouble();
    return text(a) < text(b);
}

} // namespace

CollectionListModel::CollectionListModel(QObject *parent) : QAbstractTableModel(parent) {}

int CollectionListModel::rowCount(const QModelIndex &parent) const
{
    // With no members the model has no lines at all, not even a grand total of 0.
    if (parent.isValid() || m_rows.isEmpty())
        return 0;
    // One line per member, one per day total, plus the grand total: 5 members over 2 days give 5 +
    // 2 + 1 = 8 lines.
    return int(m_rows.size() + m_days.size()) + 1;
}

int CollectionListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant CollectionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headings{QStringLiteral("Membership Date"), QStringLiteral("Member Id"),
                                      QStringLiteral("Member Name"), QStringLiteral("Cards"),
                                      QStringLiteral("Deposit")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headings.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The binary search works because firstLineOf rises with the day index: it is the day's first
// member index plus one total line for each earlier day.
int CollectionListModel::dayOfLine(int row, int *within) const
{
    // The last day whose first line is at or before the row.
    int lo = 0, hi = int(m_days.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (firstLineOf(mid) <= row)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int day = lo - 1;
    // There is no day at or before the row only when there are no days or the row is negative.
    if (day < 0)
        return -1;
    *within = row - firstLineOf(day);
    return *within <= m_days.at(day).count ? day : -1;
}

QString CollectionListModel::text(int row, int column) const
{
    // A row or column out of range, including every row of an empty model, gives an empty text.
    if (row < 0 || row >= rowCount() || column < 0 || column >= 5)
        return {};
    int within = 0;
    const int day = dayOfLine(row, &within);
    if (day < 0) {
        if (column == 2)
            return kGrandTotal;
        return column == 4 ? NumberText(m_grandTotal) : QString();
    }
    const Day &d = m_days.at(day);
    if (within == d.count) {
        if (column == 2)
            return kDayTotal;
        return column == 4 ? NumberText(d.total) : QString();
    }
    // Every member line of a day shows the same date text, made once in makeDay.
    if (column == FDate)
        return d.dateText;
    return displayText(m_rows.at(d.first + within).value(column));
}

bool CollectionListModel::isTotalLine(int row) const
{
    int within = 0;
    const int day = dayOfLine(row, &within);
    // The range check stops a row past the end from counting as a total line; dayOfLine maps such
    // a row to -1, the same as the grand total.
    return row >= 0 && row < rowCount() && (day < 0 || within == m_days.at(day).count);
}

QVariant CollectionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::ForegroundRole:
        // The totals are drawn in red.
        if ((index.column() == 2 || index.column() == 4) && isTotalLine(index.row()))
            return QColor(255, 0, 0);
        return {};
    default:
        return {};
    }
}

CollectionListModel::Day CollectionListModel::makeDay(const QVariant &date, int first, int count) const
{
    // The day total starts at 0 and adds each member's deposit through AddToDayCollection, in row
    // order.
    Day d{date, displayText(date), first, count, 0};
    for (int r = first; r < first + count; ++r)
        d.total = AddToDayCollection(d.total, m_rows.at(r).value(FDeposit).toDouble());
    return d;
}

void CollectionListModel::recountTotals()
{
    // The grand total is the sum of the day totals, not a separate sum over the member rows.
    m_grandTotal = 0;
    for (const Day &d : std::as_const(m_days))
        m_grandTotal += d.total;
}

void CollectionListModel::setMembers(const Recordset &members)
{
    // The reset wraps the whole rebuild, so views drop every line and read the new ones
    // afterwards.
    beginResetModel();
    m_rows.clear();
    m_days.clear();
    const int n = members.recordCount();
    m_rows.reserve(n);
    for (int r = 0; r < n; ++r)
        m_rows.append(members.rowAt(r));
    // Each run of rows with equal dates becomes one day. This depends on the date order the header
    // asks for: two rows of one date with another date between them would make two days.
    for (int r = 0; r < n;) {
        const QVariant date = m_rows.at(r).value(FDate);
        int end = r + 1;
        while (end < n && m_rows.at(end).value(FDate) == date)
            ++end;
        m_days.append(makeDay(date, r, end - r));
        r = end;
    }
    recountTotals();
    endResetModel();
}

void CollectionListModel::setDay(const QVariant &day, const Recordset &members)
{
    const int newCount = members.recordCount();
    // lower_bound with dayBefore finds where the day is or would go. This relies on m_days being
    // ordered the same way the engine sorted the rows.
    const auto at = std::lower_bound(m_days.begin(), m_days.end(), day,
                                     [](const Day &d, const QVariant &v) { return dayBefore(d.date, v); });
    const int index = int(at - m_days.begin());
    const bool listed = index < m_days.size() && m_days.at(index).date == day;
    // A day that is not listed and has no members changes nothing.
    if (!listed && newCount == 0)
        return;
    // With no rows yet, or when the only day is removed, the grand-total line appears or vanishes.
    // In that case the model is reset from this day's members alone, which leaves it empty in the
    // second case.
    if (m_rows.isEmpty() || (listed && newCount == 0 && m_days.size() == 1)) {
        // The first day or the last one: the grand total comes or goes too.
        setMembers(members);
        return;
    }

    auto shiftFrom = [this](int from, int delta) {
        for (int d = from; d < m_days.size(); ++d)
            m_days[d].first += delta;
    };
    // A new day starts at the member index of the day it goes before, or after every row when it
    // sorts last.
    const int firstRow = listed ? m_days.at(index).first
                                : (index < m_days.size() ? m_days.at(index).first : int(m_rows.size()));
    const int oldCount = listed ? m_days.at(index).count : 0;

    if (!listed) {
        // A new day: its members and its total line.
        const int line = firstRow + index;
        beginInsertRows({}, line, line + newCount);
        for (int r = 0; r < newCount; ++r)
            m_rows.insert(firstRow + r, members.rowAt(r));
        // The day is inserted empty and then filled, because makeDay sums rows that must already
        // be in m_rows.
        m_days.insert(index, Day{});
        m_days[index] = makeDay(day, firstRow, newCount);
        // Members of later days moved down by newCount; their total lines move as well because
        // their day index rose by one.
        shiftFrom(index + 1, newCount);
        recountTotals();
        endInsertRows();
    } else if (newCount == 0) {
        const int line = firstLineOf(index);
        // Removes the day's oldCount member lines and its total line, oldCount + 1 lines in all.
        beginRemoveRows({}, line, line + oldCount);
        m_rows.erase(m_rows.begin() + firstRow, m_rows.begin() + firstRow + oldCount);
        m_days.removeAt(index);
        // After removeAt, the day that used to follow sits at index, so the shift starts there.
        shiftFrom(index, -oldCount);
        recountTotals();
        endRemoveRows();
    } else {
        const int line = firstLineOf(index);
        // Lines are added or dropped at the end of the day's member lines, just before its total
        // line. Every member row is then overwritten below, so views first see the right count and
        // then the new data.
        if (newCount > oldCount) {
            beginInsertRows({}, line + oldCount, line + newCount - 1);
            for (int r = oldCount; r < newCount; ++r)
                m_rows.insert(firstRow + r, members.rowAt(r));
            m_days[index].count = newCount;
            shiftFrom(index + 1, newCount - oldCount);
            endInsertRows();
        } else if (newCount < oldCount) {
            beginRemoveRows({}, line + newCount, line + oldCount - 1);
            m_rows.erase(m_rows.begin() + firstRow + newCount, m_rows.begin() + firstRow + oldCount);
            m_days[index].count = newCount;
            shiftFrom(index + 1, newCount - oldCount);
            endRemoveRows();
        }
        // The day's rows are replaced in the new list order given by members.
        for (int r = 0; r < newCount; ++r)
            m_rows[firstRow + r] = members.rowAt(r);
        m_days[index] = makeDay(day, firstRow, newCount);
        recountTotals();
        // line + newCount is the day's total line, so the member lines and the day total are
        // refreshed together.
        emit dataChanged(this->index(line, 0), this->index(line + newCount, 4));
    }
    // Every branch that reaches here changes the grand total, so its line is announced last, once
    // the row count is final.
    const int grand = rowCount() - 1;
    emit dataChanged(this->index(grand, 0), this->index(grand, 4));
}
