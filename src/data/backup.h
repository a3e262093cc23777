#pragma once

#include <QString>
#include <QStringList>

// Copies of library files: taken while the library is in use, checked before
// one replaces the file in use, and kept in rotation at exit.

// Writes a consistent copy of the database open on the connection to
// destPath, even while another desk is writing to the same file: the engine's
// online backup reads one committed state. The copy is first written beside
// the destination and renamed into place, so a failed backup leaves no
// half-written file behind. False with the reason on failure.
bool BackupDatabase(const QString &connectionName, const QString &destPath, QString *error = nullptr);

// What a copy holds, read before it replaces a library.
struct LibraryFileInfo
{
    int version = 0;       // schema version the file carries
    QString libraryName;   // libname of its libdtl row
    int users = 0;         // rows of its users table
};

// The engine's side files of a library file that exist now: its write-ahead
// log and shared-memory index (-wal, -shm) or its rollback journal.
QStringList SideFiles(const QString &path);

// Makes the library file at path one file that can be moved, renamed or
// replaced as a whole: every page of its write-ahead log goes into it and it
// leaves the log mode (the next open takes it up again), with no side file
// left. Refused while another desk has the file open, since its log would
// stay behind for a file of another name.
bool MakeStandalone(const QString &path, QString *error = nullptr);

// True when the file is a library database of this program: every library
// table is present, it is of this program's version or an older one, and
// the engine's integrity check passes. False with the reason otherwise. The
// file is opened read-only.
bool IsLibraryDatabase(const QString &path, QString *error = nullptr, LibraryFileInfo *info = nullptr);

// Restoring a copy over the library file in use, in steps that a kill at
// any point leaves with a whole library file at `library`:
// 1. PrepareRestore copies the copy beside the library ("<library>.restoring")
//    and brings it up to this program's version there.
// 2. With the library closed, ReplaceLibraryFile gives the current file a
//    second name, `kept` (a hard link, so the library file never goes
//    away), then renames the prepared copy over the library in one step.
// MendInterruptedRestore, run before a library is opened, clears what a
// restore left half done.
QString RestoringPath(const QString &library);
bool PrepareRestore(const QString &copy, const QString &library, QString *error = nullptr);
bool ReplaceLibraryFile(const QString &library, const QString &kept, QString *error = nullptr);
void MendInterruptedRestore(const QString &library);

// A name beside `file` that no file has, for keeping a library out of the
// way: "Library2-<tag>-20261213-091500[-n].mdb".
QString KeptName(const QString &file, const QString &tag);
// Of the copies KeptName made beside a file with that tag, the newest
// `keep` stay and the older are removed (as backups are rotated).
void RotateKept(const QString &file, const QString &tag, int keep);

// The folder, under the data home, where the copies taken at exit are kept.
QString BackupFolder(const QString &dataHome);

enum class AutoBackupResult { Written, Unchanged, Failed };

// Copy taken at exit of the file open on the connection into folder, named
// after the file and the moment ("Library1-20261213-021500-123.mdb"); only the
// newest `keep` copies of that file are kept. Skipped when the file has not
// changed since its newest copy was written, so exit stays quick.
AutoBackupResult AutoBackup(const QString &connectionName, const QString &sourceFile, const QString &folder,
                            int keep = 7, QString *error = nullptr);

// Copies of sourceFile's library in folder, newest first.
QStringList BackupsOf(const QString &sourceFile, const QString &folder);
