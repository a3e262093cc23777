#include "hindi/hindisort.h"

#include "data/database.h"
#include "hindi/devlys.h"

QString HindiSortKey(const QString &legacy)
{
    // Code point order of Devanagari is the order of the alphabet, vowel
    // signs in their order after the bare consonant.
    return Devlys::toUnicode(legacy);
}

bool HindiBefore(const QString &legacyA, const QString &legacyB)
{
    return QString::compare(HindiSortKey(legacyA), HindiSortKey(legacyB), Qt::CaseSensitive) < 0;
}

static const bool hindiKeyRegistered = Db::registerTextFunction(QStringLiteral("hindikey"), &HindiSortKey);
