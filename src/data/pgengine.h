#pragma once

#include <QString>

#include <memory>

class DbEngine;

// Opens the PostgreSQL engine on a server database through libpq, for a
// library that several desks share. `conninfo` is a libpq connection string
// or a postgresql:// URI; a password comes from it, from PGPASSWORD or from
// ~/.pgpass, as libpq takes it, and is never kept or shown here.
// A password given apart (from the settings) is used when the address has
// none.
std::unique_ptr<DbEngine> OpenPgEngine(const QString &conninfo, const QString &password, QString *error);
