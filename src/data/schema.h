#pragma once

#include <QString>
#include <QStringList>

namespace Schema {

// Statements that build an empty registry/template database: every library
// table plus company, with the status codes filled in.
QStringList templateStatements();

// Builds on an open database the indexes it lacks.
void addMissingIndexes(const QString &connection);

// Creates a fresh template database at path (the file must not exist).
bool createTemplate(const QString &path, QString *error = nullptr);

// True for columns declared as dates anywhere in the schema; values read
// from them are turned into dates.
bool isDateColumn(const QString &columnName);

QStringList tableNames();

} // namespace Schema
