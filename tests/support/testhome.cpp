/*
 * Gives each test a fresh data home and library, either a file in a temporary folder or, when
 * QUILLMERE_TEST_SERVER names a socket folder, one PostgreSQL database per test process that is
 * emptied again for each home. The TestHome constructor resets the data source registry and
 * globals, prepares the home, points the library at the file or the server and opens it, then
 * installs a message handler that records what the operator would be shown; the destructor undoes
 * all of this. RollbackJournal reopens the library under a file-system probe that reports nfs.
 * RefuseWrites, AllowWrites and IdsFollowRows act on the library that is open.
 */
#include "support/testhome.h"

#include "shell/apphome.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

QString serverSocketFolder()
{
    // Empty when the variable is unset, which is how onServer tells the file pass from the server
    // pass.
    return qEnvironmentVariable("QUILLMERE_TEST_SERVER");
}

QString serverConninfo(const QString &database)
{
    return QStringLiteral("host=%1 dbname=%2 user=postgres").arg(serverSocketFolder(), database);
}

QString serverAddress(const QString &database)
{
    return QStringLiteral("postgresql://postgres@/%1?host=%2")
        .arg(database, QString::fromLatin1(QUrl::toPercentEncoding(serverSocketFolder())));
}

// Runs one statement on the server's maintenance database.
bool onMaintenance(const QString &sql)
{
    // A connection of its own, closed before the result is checked, so it never holds the
    // maintenance database open.
    const QString admin = QStringLiteral("testhome-admin");
    QString why;
    if (!Db::openServer(admin, serverConninfo(QStringLiteral("postgres")), &why)) {
        qWarning("test server: %s", qPrintable(why));
        return false;
    }
    const DbResult r = Db::exec(sql, {}, admin);
    Db::close(admin);
    if (!r.ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(r.error));
    return r.ok;
}

// The test process's library on the server, built once; each home empties
// it again (far quicker than a database of its own). Tables a test made
// go, the status rows come back, ids start again from 1.
bool freshLibrary(const QString &database)
{
    // Static for the process: only the first home drops and recreates the database, and later
    // homes empty the one already there.
    static bool built = false;
    if (!built) {
        // Dropping first clears a database left by an earlier process that had the same pid.
        if (!onMaintenance(QStringLiteral("drop database if exists %1").arg(database))
            || !onMaintenance(QStringLiteral("create database %1").arg(database)))
            return false;
    }
    const QString conn = QStringLiteral("testhome-build");
    QString why;
    if (!Db::openServer(conn, serverConninfo(database), &why)) {
        qWarning("test library on the server: %s", qPrintable(why));
        return false;
    }
    bool ok = true;
    // After the first failure run does nothing more, so why keeps that first error and later
    // statements are skipped.
    auto run = [&](const QString &sql) {
        if (!ok)
            return;
        const DbResult r = Db::exec(sql, {}, conn);
        if (!r.ok) {
            why = sql + QStringLiteral(": ") + r.error;
            ok = false;
        }
    };
    if (!built) {
        // built follows the result, so a failed build leaves the next home to drop and create the
        // database again.
        ok = Schema::build(conn, &why);
        built = ok;
    } else {
        const QStringList ours = Schema::tableNames();
        QStringList present;
        ok = Db::tableNames(conn, &present, &why);
        // A test that took a table away or changed one leaves a library to
        // build again; functions of a test go with the schema too.
        bool whole = true;
        for (const QString &t : ours)
            whole = whole && present.contains(t, Qt::CaseInsensitive);
        // The library also counts as changed when pg_trigger holds any trigger that is not
        // internal, such as one RefuseWrites made.
        whole = whole && Db::scalar(QStringLiteral("select count(*) from pg_trigger where not tgisinternal"), {}, conn)
                                 .toInt()
                             == 0;
        if (ok && !whole) {
            // Dropping the public schema with cascade takes every table, function and trigger in
            // it, and the build then starts from nothing.
            run(QStringLiteral("drop schema public cascade"));
            run(QStringLiteral("create schema public"));
            if (ok)
                ok = Schema::build(conn, &why);
            Db::close(conn);
            if (!ok)
                qWarning("test library on the server: %s", qPrintable(why));
            return ok;
        }
        for (const QString &t : std::as_const(present)) {
            // Tables a test made are dropped, but schemaversion stays.
            if (!ours.contains(t, Qt::CaseInsensitive) && t != QLatin1String("schemaversion"))
                run(QStringLiteral("drop table %1 cascade").arg(t));
        }
        QStringList quoted;
        // Names are lowercased and quoted to match how PostgreSQL folds unquoted names; Members
        // becomes "members". A single truncate covers every table, and restart identity resets
        // their sequences so ids begin at 1.
        for (const QString &t : ours)
            quoted << QLatin1Char('"') + t.toLower() + QLatin1Char('"');
        run(QStringLiteral("truncate %1 restart identity").arg(quoted.join(QLatin1Char(','))));
        for (const QString &sql : Schema::templateStatements()) {
            // Only the template's insert statements are run again, which puts the status rows
            // back.
            if (sql.startsWith(QLatin1String("insert"), Qt::CaseInsensitive))
                run(sql);
        }
    }
    Db::close(conn);
    if (!ok)
        qWarning("test library on the server: %s", qPrintable(why));
    return ok;
}

} // namespace

bool TestHome::onServer()
{
    return !serverSocketFolder().isEmpty();
}

QString TestHome::libraryPlace() const
{
    // The home's file for the file store, the server address when a server database was set up.
    return m_database.isEmpty() ? file(kRegistryFileName) : serverAddress(m_database);
}

TestHome::TestHome()
{
    // Returns before the library is opened.
    if (!m_dir.isValid())
        return;
    DataSourceRegistry::instance().clear();
    // Cleared so that no data source or setting from an earlier test carries over.
    globals() = AppGlobals{};
    if (!PrepareHome(m_dir.path()))
        return;
    // The file store is the default; in the server pass the place is replaced below.
    globals().DbFolder = globals().AppFolder;
    globals().DbFileName = kRegistryFileName;
    if (onServer()) {
        // One database for each test process, for example home_4312, so processes sharing a server
        // never meet.
        const QString database = QStringLiteral("home_%1").arg(QCoreApplication::applicationPid());
        if (!freshLibrary(database))
            return;
        m_database = database;
        globals().DbFolder = serverAddress(database);
        // Cleared because the address in DbFolder names the whole place.
        globals().DbFileName.clear();
    }
    m_valid = OpenLibraryDatabase();
    // Status messages go to statusLines and are answered Ok without entering messages. Every other
    // message is recorded, then answered by the test's answer callback when one is set, otherwise
    // Yes to a yes/no question and Ok to the rest.
    setMessageHandler([this](const MessageRecord &m) {
        if (m.status) {
            statusLines.append(m.text);
            return MsgAnswer::Ok;
        }
        messages.append(m);
        if (answer)
            return answer(m);
        return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    });
}

TestHome::~TestHome()
{
    // Removed first because the handler captures this.
    setMessageHandler({});
    // The library connection is closed before the registry that knows it is cleared.
    Db::close(QLatin1String(Db::LibraryConnection));
    DataSourceRegistry::instance().clear();
    globals() = AppGlobals{};
    // A test that moved the desk's day gives the clock back.
    SetTodaySource({});

}

QStringList TestHome::messageTexts() const
{
    QStringList out;
    for (const MessageRecord &m : messages)
        out << m.text;
    return out;
}

RollbackJournal::RollbackJournal()
{
    // Every path is reported as on nfs, and the library is reopened under that probe. The object
    // is valid only when the reopen succeeds and the journal mode reads delete.
    Db::setFileSystemProbe([](const QString &) { return QStringLiteral("nfs"); });
    Db::close(QLatin1String(Db::LibraryConnection));
    m_valid = OpenLibraryDatabase() && Db::journalMode() == QLatin1String("delete");
}

RollbackJournal::~RollbackJournal()
{
    // The probe goes before the reopen, so the library opens again under the real file system; the
    // reopen's result is not checked.
    Db::setFileSystemProbe({});
    Db::close(QLatin1String(Db::LibraryConnection));
    OpenLibraryDatabase();
}

bool RefuseWrites(const QString &name, const QString &event, const QString &table, const QString &when,
                  const QString &message)
{
    QStringList statements;
    // On the server a plpgsql function named after the trigger with _refuses raises the message,
    // and a per-row before trigger calls it; name nolend on insert into issue gives the function
    // nolend_refuses(). SQLite needs only one trigger using raise(abort). A when condition is
    // added only when given, and the statements stop at the first failure.
    if (TestHome::onServer()) {
        statements << QStringLiteral("create function %1_refuses() returns trigger language plpgsql as"
                                     " $$begin raise exception '%2'; end$$")
                          .arg(name, message)
                   << QStringLiteral("create trigger %1 before %2 on %3 for each row %4 execute function %1_refuses()")
                          .arg(name, event, table,
                               when.isEmpty() ? QString() : QStringLiteral("when (%1)").arg(when));
    } else {
        statements << QStringLiteral("create trigger %1 before %2 on %3 %4 begin select raise(abort, '%5'); end")
                          .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("when ") + when,
                               message);
    }
    for (const QString &sql : std::as_const(statements)) {
        const DbResult r = Db::exec(sql);
        if (!r.ok) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(r.error));
            return false;
        }
    }
    return true;
}

bool AllowWrites(const QString &name, const QString &table)
{
    // PostgreSQL needs the trigger's table in drop trigger; SQLite names a trigger for the whole
    // database.
    const QString sql = TestHome::onServer() ? QStringLiteral("drop trigger %1 on %2").arg(name, table)
                                             : QStringLiteral("drop trigger %1").arg(name);
    const DbResult r = Db::exec(sql);
    if (!r.ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(r.error));
    return r.ok;
}

bool IdsFollowRows()
{
    QString why;
    // Schema::continueIds runs on the library connection, and a failure is logged with its reason.
    if (Schema::continueIds(QLatin1String(Db::LibraryConnection), &why))
        return true;
    qWarning("ids after the rows: %s", qPrintable(why));
    return false;
}
