#pragma once

#include "data/recordset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVector>

// The rows of a long list, read a page at a time as they are shown. The
// list is in ascending order of a whole-number key unique to each row (an
// accession number): every key is read at once, which also counts the rows, and a
// page is read by the range of its first and last key, so any page costs
// the same wherever it lies in the list.
class KeyedPages
{
public:
    static constexpr int kPageRows = 128;
    static constexpr int kKeptPages = 32;

    // keysSql selects the key alone, in list order; rowsSql selects the rows
    // in the same order, with the same values bound and two more markers at
    // its end for the first and last key of a page. keyField is the key's
    // field in a row. False with *error when the engine refuses the keys.
    bool open(const QString &keysSql, const QString &rowsSql, const QVariantList &binds, int keyField,
              QString *error);

    int count() const { return int(m_keys.size()); }
    qint64 key(int index) const { return m_keys.value(index); }
    // A row of the list; empty when its page could not be read (error()
    // says why) or the row has gone since the keys were read.
    Recordset::Row row(int index);
    // The engine's error from the last page read; empty when it went well.
    QString error() const { return m_error; }

private:
    bool readPage(int page);

    QString m_rowsSql;
    QVariantList m_binds;
    int m_keyField = 0;
    QVector<qint64> m_keys;
    QHash<int, QList<Recordset::Row>> m_pages;
    QList<int> m_recent; // pages kept, least recently used first
    QString m_error;
};
