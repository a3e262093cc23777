#pragma once

#include "circulation/circulationrules.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The writes of an issue and of a return, each one transaction on the shared
// connection. Every statement is guarded by the state it expects, so that a
// second desk working on the same file cannot make a copy out twice, spend a
// card that is gone or close a loan twice: the desk that comes second writes
// nothing and learns why.
enum class LoanOutcome {
    Done,
    CopyNotInLibrary, // issue: the copy is no longer 'I' (issued or lost meanwhile)
    NoFreeCard,       // issue: the member has no free card left
    NoOpenLoan,       // return: the member has no open loan of that copy
    Failed,           // the engine refused a statement or the commit (already reported)
};

LoanOutcome WriteIssue(qlonglong accessionNo, const QString &memberId, const QDate &issued, const QDate &due);

struct ReturnResult
{
    LoanOutcome outcome = LoanOutcome::Failed;
    // Members whose advance bookings the returned copy satisfies.
    QStringList bookedBy;
    // The late fee written with the return, by the library's rules, and its
    // receipt (0 when there was no fee).
    int lateFee = 0;
    qint64 receipt = 0;
};

ReturnResult WriteReturn(qlonglong accessionNo, const QString &memberId, const QDate &returned);
