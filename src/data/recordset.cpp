/*
 * Keeps a table of field names and rows and exposes it through a view, which is a list of indices
 * into the stored rows, plus a current position within that view. setFilter rebuilds the view, and
 * find moves the position forward through it. value and text read the row at the position, and
 * valueAt, rowAt and replaceRow take view positions. displayText turns cell values into the text
 * lists show.
 */
#include "data/recordset.h"

#include "data/criteria.h"

#include <QDate>
#include <QLocale>

#include <cmath>

Recordset::Recordset(QStringList fieldNames, QList<Row> rows)
    : m_fields(std::move(fieldNames)), m_rows(std::move(rows))
{
    // The view starts as every stored row in order, at position 0.
    resetView();
}

Recordset Recordset::failure(const QString &error)
{
    Recordset rs;
    // A failed recordset has no fields or rows, so every read on it gives a null value.
    rs.m_failed = true;
    rs.m_error = error;
    return rs;
}

void Recordset::resetView()
{
    m_view.resize(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_view[i] = i;
    m_pos = 0;
}

int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    // "table.column" criteria match a bare column name.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "orders.Id" matches a field named "id". Each call drops the text up to and including the
    // last dot, so the recursion ends.
    if (dot >= 0)
        return fieldIndex(name.mid(dot + 1));
    return -1;
}

QVariant Recordset::valueAt(int row, int field) const
{
    if (row < 0 || row >= m_view.size())
        return {};
    // A view position maps to its stored row before the field is read.
    const Row &r = m_rows.at(m_view.at(row));
    return field >= 0 && field < r.size() ? r.at(field) : QVariant();
}

const Recordset::Row &Recordset::rowAt(int row) const
{
    return m_rows.at(m_view.at(row));
}

void Recordset::replaceRow(int row, Row values)
{
    // The new values go to the stored row, so they stay when the filter changes.
    m_rows[m_view.at(row)] = std::move(values);
}

QVariant Recordset::value(int field) const
{
    return valueAt(m_pos, field);
}

QVariant Recordset::value(const QString &name) const
{
    return value(fieldIndex(name));
}

QString Recordset::text(int field) const
{
    return displayText(value(field));
}

QString Recordset::text(const QString &name) const
{
    return displayText(value(name));
}

bool Recordset::find(const QString &criterion)
{
    const Criterion c = Criterion::parse(criterion);
    if (!c.isValid()) {
        // An unreadable criterion moves the position past the end, so reads give null.
        m_pos = int(m_view.size());
        return false;
    }
    if (m_pos < 0)
        m_pos = 0;
    // The search starts at the current row and includes it.
    for (; m_pos < m_view.size(); ++m_pos) {
        const Row &r = m_rows.at(m_view.at(m_pos));
        const bool hit = c.matches([&](const QString &f, bool *found) {
            const int i = fieldIndex(f);
            *found = i >= 0;
            // found tells the criterion whether the field exists, apart from a null value.
            return i >= 0 && i < r.size() ? r.at(i) : QVariant();
        });
        if (hit)
            return true;
    }
    return false;
}

bool Recordset::setFilter(const QString &expression)
{
    const Criterion c = Criterion::parse(expression);
    // An unreadable expression leaves the filter, view and position as they were.
    if (!c.isValid())
        return false;
    m_filter = expression;
    m_view.clear();
    // The filter tests all stored rows rather than the current view, so one filter replaces
    // another.
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        const bool hit = c.matches([&](const QString &f, bool *found) {
            const int k = fieldIndex(f);
            *found = k >= 0;
            return k >= 0 && k < r.size() ? r.at(k) : QVariant();
        });
        if (hit)
            m_view.append(i);
    }
    m_pos = 0;
    return true;
}

namespace {

// dd/mm/yyyy written digit by digit: lists format every date cell they
// draw, and the general date formatter parses its pattern each time.
QString dateText(const QDate &d)
{
    // Only years 1 to 9999 fit four digits.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return d.toString(QStringLiteral("dd/MM/yyyy"));
    // The slashes at 2 and 5 stay, so 7 March 2024 gives "07/03/2024".
    QString out(10, QLatin1Char('/'));
    QChar *c = out.data();
    auto put = [](QChar *at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            at[i] = QLatin1Char(char('0' + value % 10));
    };
    put(c, d.day(), 2);
    put(c + 3, d.month(), 2);
    put(c + 6, d.year(), 4);
    return out;
}

} // namespace

QString displayText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::QDateTime:
        return dateText(value.toDateTime().date());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: {
        const double d = value.toDouble();
        // 3.0 shows as "3". Other values get 15 significant digits.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return value.toString();
    }
}
