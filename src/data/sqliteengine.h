#pragma once

#include <QString>

struct sqlite3;

// The SQLite engine's own handle of a named connection, opened and owned by
// the data layer through libsqlite3 (null when the connection is not open).
// For the data layer's steps that only this engine has (online backup,
// checkpoints) and for tests and benchmarks that fault or measure the engine
// itself; the rest of the program goes through the Db routines.
sqlite3 *SqliteHandle(const QString &connectionName);
