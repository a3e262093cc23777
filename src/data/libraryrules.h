#pragma once

#include <QList>

// The rules a library's rows keep whatever desks do to it. Each query lists
// the rows that break one rule. Rules about the receipts ledger hold from
// the day receipts were kept; rows from before it (an imported library's
// history) are not held to them.
struct LibraryRule
{
    const char *name;
    const char *query;
    bool ledger;
};
const QList<LibraryRule> &LibraryRules();
