#include "data/backup.h"

#include "data/librarycopy.h"
#include "data/sqliteengine.h"

#include "data/database.h"
#include "data/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <sqlite3.h>

#if defined(Q_OS_UNIX)
#include <cstdio>
#include <unistd.h>
#endif

namespace {

QString engineError(sqlite3 *h, int rc)
{
    return h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc));
}

bool fsyncFile(QFile &file)
{
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

// A second name for the same file: the library is never without a name.
// Never over an existing file: that may be a copy kept earlier.
bool hardLink(const QString &from, const QString &to)
{
#if defined(Q_OS_UNIX)
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    return QFile::copy(from, to);
#endif
}

// Renames over an existing file in one step (QFile::rename refuses to).
bool replaceByRename(const QString &from, const QString &to)
{
#if defined(Q_OS_UNIX)
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    QFile::remove(to);
    return QFile::rename(from, to);
#endif
}

// Copies of Library1.mdb are Library1-<yyyyMMdd-HHmmss>[-n].mdb.
QString copyPrefix(const QString &sourceFile)
{
    return QFileInfo(sourceFile).completeBaseName() + QLatin1Char('-');
}

} // namespace

// A library on a server is copied into a library file: a copy the program
// opens, checks and moves back like any other. Written beside the
// destination and renamed into place, as a file's copy is.
static bool copyIntoFile(const QString &connectionName, const QString &destPath, QString *error)
{
    const QFileInfo dest(destPath);
    if (!QDir().mkpath(dest.absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(dest.absolutePath()));
        return false;
    }
    const QString partPath = dest.absoluteFilePath() + QStringLiteral(".part");
    auto removePart = [&partPath] {
        QFile::remove(partPath);
        for (const QString &side : SideFiles(partPath))
            QFile::remove(side);
    };
    removePart();
    const QString copy = QStringLiteral("server-backup");
    bool ok = Db::create(copy, partPath, error);
    if (ok)
        ok = CopyLibrary(connectionName, copy, {}, error);
    Db::close(copy);
    if (ok)
        ok = MakeStandalone(partPath, error);
    if (ok) {
        // In one step: a copy of the same name is replaced, never first removed.
        ok = replaceByRename(partPath, dest.absoluteFilePath());
        if (!ok && error)
            *error = QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(dest.absoluteFilePath()));
    }
    if (!ok)
        removePart();
    return ok;
}

bool BackupDatabase(const QString &connectionName, const QString &destPath, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    sqlite3 *source = SqliteHandle(connectionName);
    if (!source && Db::isServerAddress(Db::filePath(connectionName)))
        return copyIntoFile(connectionName, destPath, error);
    if (!source)
        return fail(QStringLiteral("The database is not open"));
    // Pages still in the write-ahead log go into the file first; the copy
    // reads the same committed state either way, this only keeps the log
    // short. A desk reading meanwhile just leaves some pages there.
    Db::checkpoint(connectionName);

    const QFileInfo dest(destPath);
    if (!QDir().mkpath(dest.absolutePath()))
        return fail(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(dest.absolutePath())));
    const QString partPath = dest.absoluteFilePath() + QStringLiteral(".part");
    QFile::remove(partPath);

    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(partPath).constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = engineError(target, rc);
        sqlite3_close(target);
        QFile::remove(partPath);
        return fail(why);
    }
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
        const QString why = engineError(target, SQLITE_ERROR);
        sqlite3_close(target);
        QFile::remove(partPath);
        return fail(why);
    }
    // All pages in one step read one committed state of the source. A desk
    // in the middle of its commit holds the file briefly: wait for it, but
    // not for ever.
    int waited = 0;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (waited >= 20000)
                break;
            QThread::msleep(20);
            waited += 20;
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const QString why = rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                                ? QStringLiteral("The library stayed locked by another desk; try again.")
                                : engineError(target, rc);
        sqlite3_close(target);
        QFile::remove(partPath);
        return fail(why);
    }
    // The copy carries the log mode in its header; it is to stand alone, one
    // file with no log beside it, wherever it is taken.
    sqlite3_exec(target, "pragma journal_mode = delete", nullptr, nullptr, nullptr);
    rc = sqlite3_close(target);
    if (rc != SQLITE_OK) {
        QFile::remove(partPath);
        return fail(QString::fromUtf8(sqlite3_errstr(rc)));
    }
    // In one step: a copy of the same name is replaced, never first removed.
    if (!replaceByRename(partPath, dest.absoluteFilePath())) {
        QFile::remove(partPath);
        return fail(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(dest.absoluteFilePath())));
    }
    return true;
}

QStringList SideFiles(const QString &path)
{
    QStringList out;
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            out << side;
    }
    return out;
}

bool MakeStandalone(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    sqlite3 *h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // Leaving the log mode writes every logged page into the file; the
        // engine allows it only when no other desk has the file open.
        sqlite3_busy_timeout(h, Db::busyTimeout());
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(h, "pragma journal_mode = delete", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            const bool left = rc == SQLITE_ROW
                && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "delete") == 0;
            rc = left ? SQLITE_OK : rc == SQLITE_ROW ? SQLITE_BUSY : rc;
        }
        sqlite3_finalize(st);
    }
    const QString why = rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                            ? QStringLiteral("%1 is open at another desk; close it there first.")
                                  .arg(QDir::toNativeSeparators(path))
                            : engineError(h, rc);
    sqlite3_close(h);
    if (rc != SQLITE_OK)
        return fail(why);
    for (const QString &side : SideFiles(path)) {
        if (QFileInfo(side).size() > 0 && !side.endsWith(QLatin1String("-shm")))
            return fail(QStringLiteral("%1 is still in use").arg(QDir::toNativeSeparators(side)));
        QFile::remove(side);
    }
    return true;
}

bool IsLibraryDatabase(const QString &path, QString *error, LibraryFileInfo *info)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The file %1 does not exist.").arg(QDir::toNativeSeparators(path)));
    sqlite3 *h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(h);
        return fail(QStringLiteral("%1 is not a library database.").arg(QDir::toNativeSeparators(path)));
    }
    auto column = [h](const char *sql, QStringList *out) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        int step;
        while ((step = sqlite3_step(st)) == SQLITE_ROW)
            *out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower();
        sqlite3_finalize(st);
        return step == SQLITE_DONE;
    };
    QStringList tables;
    QStringList version;
    const bool readable = column("select name from sqlite_master where type='table'", &tables)
                          && column("pragma user_version", &version);
    QStringList missing;
    if (readable) {
        // A copy of an older version lacks the tables added since: they are
        // made when it is opened.
        const bool older = version.value(0).toInt() < Schema::currentVersion();
        const QStringList later = Schema::laterTableNames();
        const QSet<QString> present(tables.cbegin(), tables.cend());
        for (const QString &t : Schema::tableNames()) {
            if (t.compare(QLatin1String("company"), Qt::CaseInsensitive) != 0 && !present.contains(t.toLower())
                && !(older && later.contains(t, Qt::CaseInsensitive)))
                missing << t;
        }
    }
    QStringList names;
    QStringList users;
    const bool described = readable && missing.isEmpty()
        && column("select coalesce(libname, '') from libdtl", &names) && column("select count(*) from users", &users);
    QStringList check;
    const bool checked = described && column("pragma integrity_check", &check);
    // The names come back in lower case; the name shown is read as it is.
    QString libraryName;
    if (described) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, "select libname from libdtl", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            libraryName = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    if (!readable)
        return fail(QStringLiteral("%1 is not a library database.").arg(QDir::toNativeSeparators(path)));
    if (!missing.isEmpty())
        return fail(QStringLiteral("%1 is not a library database: it has no %2 table.")
                        .arg(QDir::toNativeSeparators(path), missing.join(QStringLiteral(", "))));
    if (!checked || check != QStringList{QStringLiteral("ok")})
        return fail(QStringLiteral("%1 is damaged: the database check failed.").arg(QDir::toNativeSeparators(path)));
    const int fileVersion = version.value(0).toInt();
    if (fileVersion > Schema::currentVersion())
        return fail(QStringLiteral("%1 was made by a newer version of Quillmere (file version %2, this program %3).")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(fileVersion)
                        .arg(Schema::currentVersion()));
    if (info) {
        info->version = fileVersion;
        info->libraryName = libraryName;
        info->users = users.value(0).toInt();
    }
    return true;
}

namespace {
void removeWithSideFiles(const QString &path)
{
    QFile::remove(path);
    for (const QString &side : SideFiles(path))
        QFile::remove(side);
}
} // namespace

QString RestoringPath(const QString &library)
{
    return library + QStringLiteral(".restoring");
}

bool PrepareRestore(const QString &copy, const QString &library, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString incoming = RestoringPath(library);
    // A log left beside an earlier copy would be read into this one.
    removeWithSideFiles(incoming);
    // Written beside the library and flushed: a full disk stops here, with
    // the library in use untouched.
    {
        QFile from(copy);
        QFile to(incoming);
        if (!from.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(copy)));
        if (!to.open(QIODevice::WriteOnly)) {
            return fail(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(incoming)));
        }
        bool written = true;
        while (written && !from.atEnd()) {
            const QByteArray block = from.read(1 << 20);
            written = !block.isEmpty() && to.write(block) == block.size();
        }
        written = written && to.flush() && fsyncFile(to);
        to.close();
        if (!written || to.error() != QFile::NoError) {
            removeWithSideFiles(incoming);
            return fail(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(incoming)));
        }
    }
    // An older copy is brought up to this version now, on the copy, so a
    // failed upgrade never touches the library.
    const QString check = QStringLiteral("restore-check");
    QString why;
    const bool usable = Db::open(check, incoming, &why);
    Db::close(check);
    if (!usable) {
        removeWithSideFiles(incoming);
        return fail(why);
    }
    return true;
}

bool ReplaceLibraryFile(const QString &library, const QString &kept, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString incoming = RestoringPath(library);
    if (!QFileInfo::exists(incoming))
        return fail(QStringLiteral("the prepared copy %1 is gone").arg(QDir::toNativeSeparators(incoming)));
    if (!hardLink(library, kept))
        return fail(QStringLiteral("cannot keep the current library as %1").arg(QDir::toNativeSeparators(kept)));
    if (!replaceByRename(incoming, library)) {
        QFile::remove(kept);
        return fail(QStringLiteral("cannot put the copy in place of %1").arg(QDir::toNativeSeparators(library)));
    }
    for (const QString &side : SideFiles(incoming))
        QFile::remove(side);
    return true;
}

void MendInterruptedRestore(const QString &library)
{
    const QString incoming = RestoringPath(library);
    if (!QFileInfo::exists(incoming))
        return;
    if (QFileInfo::exists(library)) {
        // Stopped before the copy took the library's place: the library is
        // as it was, and the copy was never confirmed in place.
        removeWithSideFiles(incoming);
        return;
    }
    // Only a restore that had already been confirmed and prepared leaves the
    // copy without the library (a program of before the hard link renamed
    // the library away first): finish it.
    replaceByRename(incoming, library);
}

QString KeptName(const QString &file, const QString &tag)
{
    const QFileInfo info(file);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0;; ++n) {
        const QString name = info.absoluteDir().filePath(info.completeBaseName() + QLatin1Char('-') + tag
                                                         + QLatin1Char('-') + stamp
                                                         + (n ? QStringLiteral("-%1").arg(n) : QString())
                                                         + QLatin1Char('.') + info.suffix());
        if (!QFileInfo::exists(name))
            return name;
    }
}

void RotateKept(const QString &file, const QString &tag, int keep)
{
    const QFileInfo info(file);
    const QString prefix = info.completeBaseName() + QLatin1Char('-') + tag + QLatin1Char('-');
    // Names carry the moment (yyyyMMdd-HHmmss), so the name order is the age order.
    QStringList kept = info.absoluteDir().entryList({prefix + QStringLiteral("*.") + info.suffix()}, QDir::Files,
                                                    QDir::Name);
    kept.removeIf([&prefix](const QString &n) { return n.size() <= prefix.size() || !n.at(prefix.size()).isDigit(); });
    for (int i = 0; i + keep < kept.size(); ++i)
        QFile::remove(info.absoluteDir().filePath(kept.at(i)));
}

QString BackupFolder(const QString &dataHome)
{
    return QDir(dataHome).filePath(QStringLiteral("backups"));
}

QStringList BackupsOf(const QString &sourceFile, const QString &folder)
{
    const QString prefix = copyPrefix(sourceFile);
    const QString suffix = QLatin1Char('.') + QFileInfo(sourceFile).suffix();
    QStringList out;
    // Names carry the moment, so the name order is the age order.
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*") + suffix}, QDir::Files, QDir::Name);
    for (const QString &n : names) {
        const QString stamp = n.mid(prefix.size(), n.size() - prefix.size() - suffix.size());
        // Library1-... must not pick up the copies of Library10.
        if (stamp.size() >= 15 && stamp.at(0).isDigit() && stamp.at(8) == QLatin1Char('-'))
            out.prepend(QDir(folder).filePath(n));
    }
    return out;
}

AutoBackupResult AutoBackup(const QString &connectionName, const QString &sourceFile, const QString &folder,
                            int keep, QString *error)
{
    // Commits go to the write-ahead log first: into the file with them, so
    // that the file's time tells its last change.
    Db::checkpoint(connectionName);
    const QFileInfo source(sourceFile);
    QDateTime changed = source.lastModified();
    const QFileInfo log(sourceFile + QStringLiteral("-wal"));
    if (log.exists() && log.size() > 0 && log.lastModified() > changed)
        changed = log.lastModified();
    const QStringList existing = BackupsOf(sourceFile, folder);
    // Every commit writes the file or its log, so a copy written after the
    // last of them still holds all of it.
    if (!existing.isEmpty()) {
        const QFileInfo newest(existing.first());
        if (source.exists() && newest.size() > 0 && newest.lastModified() > changed)
            return AutoBackupResult::Unchanged;
    }
    QString dest;
    do {
        if (!dest.isEmpty())
            QThread::msleep(2);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        dest = QDir(folder).filePath(copyPrefix(sourceFile) + stamp + QLatin1Char('.') + source.suffix());
    } while (QFileInfo::exists(dest));
    if (!BackupDatabase(connectionName, dest, error))
        return AutoBackupResult::Failed;
    const QStringList all = BackupsOf(sourceFile, folder);
    for (int i = keep; i < all.size(); ++i)
        QFile::remove(all.at(i));
    return AutoBackupResult::Written;
}
