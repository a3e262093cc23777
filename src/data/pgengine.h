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

// The address with every secret libpq would read in it taken out (a
// password as user:password@ or as a parameter, an SSL key's password),
// so that it can be stored, shown or echoed; the password found goes to
// *password. An address libpq cannot read is given back as it is.
QString PgAddressWithoutSecrets(const QString &address, QString *password = nullptr);
