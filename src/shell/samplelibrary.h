#pragma once

#include <QDate>
#include <QString>

// A made-up but believable library: Indian names, cities and states,
// English and Hindi titles (Hindi in the DevLys encoding), almirahs with tag
// numbers, vendors and bills, members whose card counts agree with their
// open loans, past and open loans (some overdue), fines, lost copies and
// advance bookings. Used by `quillmere --demo` and by the benchmarks.
struct SampleSize
{
    int members = 300;
    int copies = 3000;
    int loans = 10000;

    static SampleSize small() { return {}; }
    static SampleSize medium() { return {5000, 20000, 100000}; }
    static SampleSize large() { return {50000, 200000, 1000000}; }
    // "small", "medium" or "large"; false for anything else.
    static bool fromName(const QString &name, SampleSize *out);
};

// Fills the library database open on connectionName, which must hold the
// empty tables of a fresh library. Everything goes in as one transaction;
// the same seed and today give the same library. False with the reason when
// the engine refuses.
bool GenerateSampleLibrary(const QString &connectionName, const SampleSize &size, QString *error = nullptr,
                           quint32 seed = 19, const QDate &today = QDate::currentDate());

// Makes the data home a sample one: when its registry lists no library, a
// library file is created next to it, filled, and listed as the default
// library with "ADMIN" as its last user. Sets AppFolder like PrepareHome.
bool PrepareDemoHome(const QString &home, const SampleSize &size, QString *error = nullptr);

inline const QString kSampleLibraryName = QStringLiteral("SAMPLE LIBRARY");
