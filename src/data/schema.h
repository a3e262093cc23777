#pragma once

#include <QString>
#include <QStringList>

namespace Schema {

// Statements that build an empty registry/template database: every library
// table plus company, with the status codes filled in.
QStringList templateStatements();

// Hindi titles written without their sort key (by another program, or a
// file made before titles kept one) get it: fillMissingKeys inside the
// caller's transaction, keepSortKeys in one of its own, as a library opens.
bool fillMissingKeys(const QString &connection, QString *error = nullptr);
void keepSortKeys(const QString &connection);

// Builds on an open database the indexes it lacks.
void addMissingIndexes(const QString &connection);

// Makes every table and index of a library in an open empty database, with
// the status rows or without them (a copy brings its own), inside the
// caller's transaction.
bool makeTables(const QString &connection, bool statusRows, QString *error = nullptr);

// Builds every table of a library, with its status rows and version, in an
// open empty database of either engine; all or nothing.
bool build(const QString &connection, QString *error = nullptr);

// After rows were copied in with their ids, new rows of every table with an
// integer key get ids after the largest one.
bool continueIds(const QString &connection, QString *error = nullptr);

// Creates a fresh template database at path (the file must not exist).
bool createTemplate(const QString &path, QString *error = nullptr);

// True for columns declared as dates anywhere in the schema; values read
// from them are turned into dates.
bool isDateColumn(const QString &columnName);

QStringList tableNames();
// Tables a library of an older version may lack: made when it is opened.
QStringList laterTableNames();

// Counts again, inside the caller's transaction, how often each title was
// lent in each year (the table the issue keeps up to date).
bool countTitleLoans(const QString &connection, QString *error = nullptr);

// Puts money kept by older versions into whole paise: refunds rounded to
// their receipts (a receipt for what the rounding moved), late fees whose
// receipts were cancelled taken off their loans. Inside the caller's
// transaction.
bool mendMoney(const QString &connection, QString *error = nullptr);

// One OPENING receipt per member for the deposit held (deposit less
// refunds), inside the caller's transaction; *entered when any was written.
bool enterOpeningDeposits(const QString &connection, QString *error = nullptr, bool *entered = nullptr);

// True once after a library made before receipts were kept was brought up
// to date and its members' deposits entered as opening receipts.
bool takeOpenedLedger();

// The version of the library files this program makes, kept in each file
// (see Db::schemaVersion). Files of an older version are brought up to it
// when opened; files of a newer one are refused.
int currentVersion();

// What the open database lacks of this program's schema, as "table" or
// "table.column" texts; empty when it is whole. False with *error when the
// schema cannot be read.
bool missingParts(const QString &connection, QStringList *missing, QString *error = nullptr);

// Brings an open database of an older version up to the current one in one
// transaction: the columns and tables added since are added, the version is
// written. The first tables are never made up: a file without them is not a
// library. False with *error when the file is newer or a step fails.
bool upgrade(const QString &connection, QString *error = nullptr);

} // namespace Schema
