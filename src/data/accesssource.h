#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// The tables of a Microsoft Access (Jet) file as the import reads them:
// table names, columns with their Jet types, and rows one at a time. Values
// arrive as Qt values: Null as a null QVariant, Yes/No as bool, Byte,
// Integer and Long as qlonglong, Single and Double as double, Currency as
// its exact decimal text, Date/Time as QDateTime (a date with no time still
// a QDateTime at midnight), Text and Memo as QString.
enum class JetType { Boolean, Byte, Integer, Long, Currency, Single, Double, DateTime, Binary, Text, Ole, Memo,
                     ReplicationId, Numeric, Other };

struct AccessColumn
{
    QString name;
    JetType type = JetType::Other;
    QString typeName; // as Access names it: "Long Integer", "Text (50)"...
};

class AccessSource
{
public:
    virtual ~AccessSource() = default;
    virtual QStringList tables() const = 0;
    virtual QList<AccessColumn> columns(const QString &table) const = 0;
    // Rows in the file's order, values in the columns' order. The reader
    // returns false to stop; false (with *error when it was the file) when
    // not every row was read.
    using RowReader = std::function<bool(const QVariantList &row)>;
    virtual bool readRows(const QString &table, const RowReader &reader, QString *error) const = 0;
    // The rows a table holds as the file counts them, for progress.
    virtual qint64 rowCount(const QString &table) const = 0;
};

// A table name as the file spells it, matched without regard to case; empty
// when the file has no such table.
QString FindAccessTable(const AccessSource &source, const QString &name);

// Opens an Access file through libmdb; null with the reason when the file
// cannot be read as one.
std::unique_ptr<AccessSource> OpenAccessFile(const QString &path, QString *error);

// Tests stand a reader of their own in for libmdb; an empty opener puts
// libmdb back.
using AccessFileOpener = std::function<std::unique_ptr<AccessSource>(const QString &path, QString *error)>;
void setAccessFileOpener(AccessFileOpener opener);
