#pragma once

#include "data/database.h"
#include "data/recordset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// One open connection of an engine. The Db routines keep one per connection
// name and leave every statement to it; nothing above the data layer sees
// which engine a connection has.
class DbEngine
{
public:
    virtual ~DbEngine() = default;

    virtual QString filePath() const = 0;
    virtual DbResult exec(const QString &sql, const QVariantList &binds) = 0;
    virtual Recordset query(const QString &sql, const QVariantList &binds, QString *error) = 0;
    virtual bool queryKeys(const QString &sql, const QVariantList &binds, QVector<qint64> *keys, QString *error) = 0;
    virtual bool forEachRow(const QString &sql, const QVariantList &binds, const Db::RowReader &reader,
                            QString *error) = 0;
    // A transaction that will write takes its write lock at once, so a
    // second desk waits for it instead of failing half-way.
    virtual DbResult begin(bool writes) = 0;
    virtual bool inTransaction() const = 0;
    // Statements read only these tables, and write nothing (null: no limit).
    // The list must outlive the limit.
    virtual void limitReads(const QStringList *tables) = 0;
    virtual bool checkpoint(QString *error) = 0;
    virtual QString journalMode() = 0;
    virtual int schemaVersion(bool *ok, QString *error) = 0;
    virtual bool setSchemaVersion(int version, QString *error) = 0;
    // The reason a file that was opened cannot be read, from the engine's words.
    virtual QString whyNotOpened(const QString &engineText) = 0;
    // The library's tables, in lower case; false with *error when unreadable.
    virtual bool tableNames(QStringList *names, QString *error) = 0;
    // A table's columns, in lower case; empty when there is no such table.
    virtual bool columnNames(const QString &table, QStringList *names, QString *error) = 0;
    // Readies an empty database for a library's tables (the engine's own
    // types and functions), inside the caller's transaction.
    virtual bool prepareLibrary(QString *error) = 0;
    // After rows were written with their ids given (a copy, a sample), the
    // ids the engine hands out next follow on from the largest one.
    virtual bool continueIds(const QString &table, const QString &column, QString *error) = 0;
    // After many rows were written at once (a library copied in), the
    // engine's planner learns what the tables now hold.
    virtual void refreshStatistics() {}
    // A user's stored password hash: *found false when there is no such
    // user; false with *error when it cannot be read (on a secured server a
    // report's statements never can).
    virtual bool passwordHash(const QString &user, QString *hash, bool *found, QString *error);
    // What a whole copy of the library reads a table from: the table, or on
    // a secured server the function that hands the users to a backup.
    virtual QString copySource(const QString &table) { return table; }
    // Gives the library its roles on a server (a desk role that cannot read
    // password hashes, a report role that reads the report tables only) and
    // makes the desk users members of the desk role.
    virtual bool secureLibrary(const QStringList &deskUsers, QString *error)
    {
        Q_UNUSED(deskUsers);
        if (error)
            *error = QStringLiteral("only a library on a server has roles of its own");
        return false;
    }

protected:
    // The first column of every row of a statement, as texts.
    bool firstColumn(const QString &sql, const QVariantList &binds, QStringList *out, QString *error);
};

namespace Db {
// The engine of an open connection; null when it is not open.
DbEngine *engine(const QString &connectionName);
// Where an engine tells that a statement waits on another desk.
DataBusyHook &busyHookOfEngines();
}
