/*
 * Hashes passwords with libsodium's crypto_pwhash and checks typed ones against a stored hash or
 * legacy clear text, in capitals.
 */
#include "data/passwords.h"

#include <sodium.h>

namespace {

bool sodiumReady()
{
    // sodium_init runs once, on first use; if it fails, hashing returns empty and checks against a
    // hash fail.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray normalised(const QString &password)
{
    return password.trimmed().toUpper().toUtf8();
}

} // namespace

QString HashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    const QByteArray plain = password.toUpper().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), quint64(plain.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // Empty when libsodium could not start or hashing failed.
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored)
{
    // Any stored value not starting with "$argon2" is treated as clear text.
    return stored.startsWith(QLatin1String("$argon2"));
}

bool VerifyPassword(const QString &stored, const QString &typed)
{
    if (!IsPasswordHash(stored))
        return stored.toUpper() == typed.trimmed().toUpper();
    if (!sodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray plain = normalised(typed);
    return crypto_pwhash_str_verify(hash.constData(), plain.constData(), quint64(plain.size())) == 0;
}
