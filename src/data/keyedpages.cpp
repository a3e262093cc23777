/*
 * Serves a long keyed list a page at a time. open() stores the row query and binds and fetches
 * every key. row() maps an index to its page and, on a miss, reads that page with the page's first
 * and last key appended to the binds. Read pages sit in m_pages while m_recent orders them for
 * eviction.
 */
#include "data/keyedpages.h"

#include "data/database.h"

bool KeyedPages::open(const QString &keysSql, const QString &rowsSql, const QVariantList &binds, int keyField,
                      QString *error)
{
    m_rowsSql = rowsSql;
    m_binds = binds;
    m_keyField = keyField;
    // Reopening drops every cached page, since page numbers from the previous list no longer fit.
    m_pages.clear();
    m_recent.clear();
    m_error.clear();
    QString err;
    const bool ok = Db::queryKeys(keysSql, binds, &m_keys, QLatin1String(Db::LibraryConnection), &err);
    if (error)
        *error = err;
    return ok;
}

bool KeyedPages::readPage(int page)
{
    const int first = page * kPageRows;
    // The last page may be short: with 300 keys, page 2 covers indexes 256 to 299.
    const int last = std::min(count(), first + kPageRows) - 1;
    QVariantList binds = m_binds;
    binds << m_keys.at(first) << m_keys.at(last);
    const Recordset rs = Db::query(m_rowsSql, binds, QLatin1String(Db::LibraryConnection), &m_error);
    if (rs.failed())
        return false;
    // Row by row against the keys: a row added since within the range is
    // not the list's, and one deleted since leaves its line empty.
    QList<Recordset::Row> rows(last - first + 1);
    int r = 0;
    // The merge assumes rowsSql yields rows in ascending key order, like the keys.
    for (int i = first; i <= last && r < rs.recordCount();) {
        const qint64 k = rs.valueAt(r, m_keyField).toLongLong();
        if (k == m_keys.at(i)) {
            rows[i - first] = rs.rowAt(r);
            ++i;
            ++r;
        } else if (k < m_keys.at(i)) {
            ++r;
        } else {
            ++i;
        }
    }
    // Evicting before inserting keeps at most kKeptPages pages cached.
    if (m_recent.size() >= kKeptPages)
        m_pages.remove(m_recent.takeFirst());
    m_pages.insert(page, std::move(rows));
    m_recent.append(page);
    return true;
}

Recordset::Row KeyedPages::row(int index)
{
    if (index < 0 || index >= count())
        return {};
    const int page = index / kPageRows;
    auto found = m_pages.constFind(page);
    if (found == m_pages.constEnd()) {
        if (!readPage(page))
            return {};
        found = m_pages.constFind(page);
    } else if (m_recent.constLast() != page) {
        m_recent.removeOne(page);
        m_recent.append(page);
    }
    return found->at(index - page * kPageRows);
}
