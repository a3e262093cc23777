#pragma once

#include <QString>

// Hindi titles sort by their Unicode form, the order a Hindi reader expects
// (क, कं, का, कि, की, ... ख), not by the legacy characters they are stored
// as. Statements order by the SQL function hindikey(column), registered on
// every connection; lists built in memory compare with HindiBefore().
QString HindiSortKey(const QString &legacy);
bool HindiBefore(const QString &legacyA, const QString &legacyB);
