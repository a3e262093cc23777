#pragma once

#include "data/accesssource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Brings a library kept in an Access file into a new library file of this
// program: every table in the order of their references, in one
// transaction, so a failed or cancelled import leaves no file behind.
struct AccessImportRequest
{
    QString target;       // the new library file; it must not exist
    QString libraryName;  // the library's name in its details and its copy of the list
    QVariant serial;      // its number in the list of libraries; null when not listed
    QString folder;       // the folder the list names for it
    QString picturesFrom; // where the old PC's member photographs were copied; empty: none
    QString picturesTo;   // the data home's pictures folder
};

struct AccessImportSummary
{
    struct Table
    {
        QString name;
        qint64 read = 0;
        qint64 written = 0;
    };
    struct Refusal
    {
        QString table;
        QString row;
        QString reason;
    };
    QList<Table> tables;
    QList<Refusal> refused;
    QStringList skippedColumns; // "table.column" the program has no place for
    QStringList missingTables;  // tables of a library the file lacks (left empty)
    QStringList disagreements;  // rows that break a library's rules ("rule: row"), listed not fixed
    QStringList pictures;       // photographs copied, or not found
    bool cancelled = false;
    QString error;

    // The whole summary as text, to show and to save.
    QString text() const;
};

// Called between rows; false cancels the import.
using AccessImportProgress = std::function<bool(const QString &table, qint64 done, qint64 total)>;

// True when the new file was written (the summary then says what was
// refused); false with summary->error, or summary->cancelled, and no file.
bool ImportAccessLibrary(const AccessSource &source, const AccessImportRequest &request, AccessImportSummary *summary,
                         const AccessImportProgress &progress = {});

// The library's name as the file gives it (its library details), or empty.
QString AccessLibraryName(const AccessSource &source);

// A registry file (libmain.mdb) lists libraries rather than holding one.
bool IsAccessRegistry(const AccessSource &source);

struct AccessListedLibrary
{
    QString name;
    QVariant serial;
    QString file; // Library<serial>.mdb found beside the registry, or empty
};
QList<AccessListedLibrary> AccessRegistryLibraries(const AccessSource &registry, const QString &registryPath);
