#pragma once

#include <QString>

#include <memory>

class DbEngine;
struct sqlite3;

// Opens the SQLite engine on a library file through libsqlite3: its
// durability settings, page cache and SQL functions. `creating` makes the
// file; `readOnly` refuses every write and leaves the file's settings alone.
std::unique_ptr<DbEngine> OpenSqliteEngine(const QString &filePath, bool creating, bool readOnly, QString *error);

// The SQLite engine's own handle of a named connection (null when the
// connection is not open or not on this engine). For the data layer's steps
// that only this engine has (online backup) and for tests and benchmarks
// that fault or measure the engine itself; the rest of the program goes
// through the Db routines.
sqlite3 *SqliteHandle(const QString &connectionName);
