#pragma once

#include <QString>

// Software users' passwords are kept as salted Argon2id hashes of the
// upper-cased password; they compare without regard to case, as typed
// passwords always did.
QString HashPassword(const QString &password);

// True when the stored value is one of our hashes (not a clear-text
// password written by an older version).
bool IsPasswordHash(const QString &stored);

// Compares a typed password with what `users` holds: a hash, or the clear
// text of a library made before hashing (compared in capitals). Blanks
// around the typed password are ignored.
bool VerifyPassword(const QString &stored, const QString &typed);
