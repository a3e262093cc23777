#pragma once

#include <QString>

#include <functional>

// Copies every table of an open library into another open database of
// either engine (a file into a server, a server into a new file), in one
// transaction on the target: the target's tables are built first and must
// hold no rows; every table's rows are counted on both sides before the
// commit, and new ids on the target follow the copied ones. progress(done,
// total) in rows; false stops the copy and leaves the target as it was.
//
// Nothing is written to the source unless the copy is a move (movedTo is
// where the library goes): then the source's write lock is held from the
// first row read to the end, so no desk's work on it can be left behind,
// and the source is marked as moved in the same step; a desk still on it
// is refused at its next write.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;
bool CopyLibrary(const QString &fromConnection, const QString &toConnection, const CopyProgress &progress,
                 QString *error, const QString &movedTo = QString());
