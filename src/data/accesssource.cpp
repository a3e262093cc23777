#include "data/accesssource.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <mdbtools.h>
}

QString FindAccessTable(const AccessSource &source, const QString &name)
{
    for (const QString &t : source.tables()) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return {};
}

namespace {

JetType jetType(int code)
{
    switch (code) {
    case MDB_BOOL: return JetType::Boolean;
    case MDB_BYTE: return JetType::Byte;
    case MDB_INT: return JetType::Integer;
    case MDB_LONGINT: return JetType::Long;
    case MDB_MONEY: return JetType::Currency;
    case MDB_FLOAT: return JetType::Single;
    case MDB_DOUBLE: return JetType::Double;
    case MDB_DATETIME: return JetType::DateTime;
    case MDB_BINARY: return JetType::Binary;
    case MDB_TEXT: return JetType::Text;
    case MDB_OLE: return JetType::Ole;
    case MDB_MEMO: return JetType::Memo;
    case MDB_REPID: return JetType::ReplicationId;
    case MDB_NUMERIC: return JetType::Numeric;
    default: return JetType::Other;
    }
}

QString typeName(const MdbColumn *col, bool jet3)
{
    switch (col->col_type) {
    case MDB_BOOL: return QStringLiteral("Yes/No");
    case MDB_BYTE: return QStringLiteral("Byte");
    case MDB_INT: return QStringLiteral("Integer");
    case MDB_LONGINT: return QStringLiteral("Long Integer");
    case MDB_MONEY: return QStringLiteral("Currency");
    case MDB_FLOAT: return QStringLiteral("Single");
    case MDB_DOUBLE: return QStringLiteral("Double");
    case MDB_DATETIME: return QStringLiteral("Date/Time");
    case MDB_BINARY: return QStringLiteral("Binary");
    // Jet 4 keeps text in two bytes a character.
    case MDB_TEXT: return QStringLiteral("Text (%1)").arg(jet3 ? col->col_size : col->col_size / 2);
    case MDB_OLE: return QStringLiteral("OLE Object");
    case MDB_MEMO: return QStringLiteral("Memo");
    case MDB_REPID: return QStringLiteral("Replication ID");
    case MDB_NUMERIC: return QStringLiteral("Decimal");
    default: return QStringLiteral("Type %1").arg(col->col_type);
    }
}

// Jet keeps a date as days since 30 December 1899, the fraction being the
// time of day; before that day the whole part counts back while the
// fraction still counts forward.
QDateTime jetDateTime(double value)
{
    const double days = std::trunc(value);
    const double fraction = std::fabs(value - days);
    qint64 ms = std::llround(fraction * 86400000.0);
    qint64 whole = qint64(days);
    // The fraction counts forward from midnight on either side of day 0,
    // so a time rounded up to midnight is always the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(whole);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

// Currency: a 64-bit count of ten-thousandths, given exactly as text.
QString currencyText(const unsigned char *bytes)
{
    qint64 v = 0;
    std::memcpy(&v, bytes, sizeof v);
    const bool negative = v < 0;
    const quint64 magnitude = negative ? quint64(-(v + 1)) + 1 : quint64(v);
    QString text = QString::number(magnitude / 10000);
    const quint64 rest = magnitude % 10000;
    if (rest) {
        QString fraction = QStringLiteral("%1").arg(rest, 4, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return negative ? QLatin1Char('-') + text : text;
}

class JetFile : public AccessSource
{
public:
    explicit JetFile(MdbHandle *handle) : m_mdb(handle)
    {
        mdb_set_bind_size(m_mdb, kBindSize);
        if (!mdb_read_catalog(m_mdb, MDB_TABLE))
            return;
        for (unsigned int i = 0; i < m_mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
            if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
                continue;
            m_tables << QString::fromUtf8(entry->object_name);
            m_entries.insert(m_tables.last(), entry);
        }
    }
    ~JetFile() override { mdb_close(m_mdb); }

    QStringList tables() const override { return m_tables; }

    QList<AccessColumn> columns(const QString &table) const override
    {
        QList<AccessColumn> out;
        MdbTableDef *def = open(table);
        if (!def)
            return out;
        for (unsigned int c = 0; c < def->num_cols; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
            out.append({QString::fromUtf8(col->name), jetType(col->col_type), typeName(col, IS_JET3(m_mdb))});
        }
        mdb_free_tabledef(def);
        return out;
    }

    qint64 rowCount(const QString &table) const override
    {
        MdbTableDef *def = open(table);
        if (!def)
            return 0;
        const qint64 n = def->num_rows;
        mdb_free_tabledef(def);
        return n;
    }

    bool readRows(const QString &table, const RowReader &reader, QString *error) const override
    {
        MdbTableDef *def = open(table);
        if (!def) {
            if (error)
                *error = QStringLiteral("The table %1 cannot be read.").arg(table);
            return false;
        }
        const unsigned int count = def->num_cols;
        // Text, Memo and Decimal come through libmdb's own conversion (the
        // file's code page to UTF-8); every other type is read from the row.
        std::vector<QByteArray> bound(count);
        std::vector<int> lengths(count, 0);
        for (unsigned int c = 0; c < count; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
            if (col->col_type == MDB_TEXT || col->col_type == MDB_MEMO || col->col_type == MDB_NUMERIC) {
                bound[c] = QByteArray(kBindSize, '\0');
                mdb_bind_column(def, int(c) + 1, bound[c].data(), &lengths[c]);
            }
        }
        std::vector<MdbField> fields(count);
        mdb_rewind_table(def);
        bool ok = true;
        while (mdb_fetch_row(def)) {
            // Which values are Null: libmdb gives a Null and an empty text
            // alike, so the row is taken apart again for its null mask.
            // A row written before a column was added holds fewer columns;
            // crack_row still fills every field, the missing ones as Null.
            std::vector<bool> isNull(count, false);
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(m_mdb, int(def->cur_row) - 1, &start, &size) == 0
                && mdb_crack_row(def, start & 0x1fff, size, fields.data()) >= 0) {
                for (unsigned int f = 0; f < count; ++f) {
                    if (fields[f].colnum >= 0 && fields[f].colnum < int(count))
                        isNull[fields[f].colnum] = fields[f].is_null;
                }
            }
            QVariantList row;
            row.reserve(int(count));
            for (unsigned int c = 0; c < count; ++c) {
                auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
                // A fixed-size value with no bytes is no value, whatever the mask said.
                const bool fixedWithoutBytes = col->col_type != MDB_TEXT && col->col_type != MDB_MEMO
                                               && col->col_type != MDB_BOOL && col->cur_value_len == 0;
                row.append(value(col, isNull[c] || fixedWithoutBytes, bound[c], lengths[c]));
            }
            if (!reader(row)) {
                ok = false;
                break;
            }
        }
        mdb_free_tabledef(def);
        return ok;
    }

private:
    static constexpr int kBindSize = 1 << 20; // a Memo holds at most a gigabyte; a library's remarks far less

    MdbTableDef *open(const QString &table) const
    {
        MdbCatalogEntry *entry = m_entries.value(table);
        if (!entry)
            return nullptr;
        MdbTableDef *def = mdb_read_table(entry);
        if (def && !mdb_read_columns(def)) {
            mdb_free_tabledef(def);
            return nullptr;
        }
        return def;
    }

    QVariant value(MdbColumn *col, bool isNull, const QByteArray &bound, int length) const
    {
        if (col->col_type == MDB_BOOL)
            return QVariant(!isNull); // a Yes/No keeps its value in the null mask
        if (isNull)
            return QVariant();
        const unsigned char *at = reinterpret_cast<const unsigned char *>(m_mdb->pg_buf) + col->cur_value_start;
        switch (col->col_type) {
        case MDB_TEXT:
        case MDB_MEMO:
            return QString::fromUtf8(bound.constData(), length);
        case MDB_NUMERIC:
            return QString::fromUtf8(bound.constData(), length);
        case MDB_BYTE:
            return qlonglong(at[0]);
        case MDB_INT:
            return qlonglong(qint16(at[0] | (at[1] << 8)));
        case MDB_LONGINT:
            return qlonglong(qint32(quint32(at[0]) | (quint32(at[1]) << 8) | (quint32(at[2]) << 16)
                                    | (quint32(at[3]) << 24)));
        case MDB_FLOAT: {
            float f;
            std::memcpy(&f, at, sizeof f);
            return double(f);
        }
        case MDB_DOUBLE: {
            double d;
            std::memcpy(&d, at, sizeof d);
            return d;
        }
        case MDB_MONEY:
            return currencyText(at);
        case MDB_DATETIME: {
            double d;
            std::memcpy(&d, at, sizeof d);
            return jetDateTime(d);
        }
        default:
            return QByteArray(reinterpret_cast<const char *>(at), col->cur_value_len);
        }
    }

    MdbHandle *m_mdb;
    QStringList m_tables;
    QHash<QString, MdbCatalogEntry *> m_entries;
};

} // namespace

namespace {
AccessFileOpener &opener()
{
    static AccessFileOpener o;
    return o;
}
} // namespace

void setAccessFileOpener(AccessFileOpener o)
{
    opener() = std::move(o);
}

std::unique_ptr<AccessSource> OpenAccessFile(const QString &path, QString *error)
{
    if (opener())
        return opener()(path, error);
    if (!QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("%1 does not exist.").arg(path);
        return nullptr;
    }
    // Jet 3 files keep 8-bit text in the Windows code page the library
    // typed in; legacy Hindi is those same characters.
    static std::once_flag charset;
    std::call_once(charset, [] {
        if (qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET"))
            qputenv("MDB_JET3_CHARSET", "CP1252");
    });
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) {
        if (error)
            *error = QStringLiteral("%1 is not a Microsoft Access file that can be read.").arg(path);
        return nullptr;
    }
    return std::make_unique<JetFile>(mdb);
}
