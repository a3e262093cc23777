#include "data/scancodes.h"

namespace {
// Upper case, as the desk's boxes turn every typed letter.
const QString kCardPrefix = QStringLiteral("MBR-");
} // namespace

QString MemberCardPayload(const QString &memberId)
{
    return kCardPrefix + memberId.trimmed();
}

QString MemberOfCardPayload(const QString &scanned)
{
    const QString s = scanned.trimmed();
    if (!s.startsWith(kCardPrefix, Qt::CaseInsensitive))
        return QString();
    return s.mid(kCardPrefix.size()).trimmed();
}
