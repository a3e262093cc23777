#pragma once

#include <QString>

// What a member card carries in its barcode. Accession numbers are digits
// alone, so a card's payload starts with letters no copy's label can have;
// the desk then knows a card from a book whatever box has the cursor.
// Cards printed before the prefix carry the bare member id.
QString MemberCardPayload(const QString &memberId);

// The member a scanned card names, or an empty text when the scan carries
// no card's prefix.
QString MemberOfCardPayload(const QString &scanned);
