#pragma once

// Pieces the benchmark programs share: timing, peak memory, raw SQLite on
// the same file for comparison, and driving controls as the operator does.

#include "data/database.h"
#include "data/sqliteengine.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Highest resident size of this process so far, in MB.
inline long peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n')) {
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Time spent in settle() during the timing under way (-1: none under way).
inline qint64 &settleNs()
{
    static qint64 ns = -1;
    return ns;
}

// Per action: the time from the handler's return to the window repainted.
inline std::map<std::string, std::vector<double>> &paintTimes()
{
    static std::map<std::string, std::vector<double>> times;
    return times;
}

// Times an action. Given the action's name, the part of it spent letting
// the window repaint (its settle()) is kept for that action's line.
inline double timeOnce(const std::function<void()> &action, const char *paintOf = nullptr)
{
    settleNs() = 0;
    QElapsedTimer t;
    t.start();
    action();
    const double ms = t.nsecsElapsed() / 1e6;
    if (paintOf)
        paintTimes()[paintOf].push_back(settleNs() / 1e6);
    settleNs() = -1;
    return ms;
}

// The floor: the same statements on the data layer's own connection (same
// handle, page cache, journal mode and busy timeout), each prepared once and
// kept, bound, stepped to the end with every cell read as text, and reset.
// Whole numbers bind as integers, everything else as text. The ratio to it
// is the data layer's own cost.
class Raw
{
public:
    // The same connection's SQLite handle, or for a library on a server a
    // libpq connection of its own to the same database.
    explicit Raw(const QString &connectionName = QLatin1String(Db::LibraryConnection), const QString &server = {})
    {
        if (!server.isEmpty()) {
            const QByteArray address = server.toUtf8();
            m_pg = PQconnectdb(address.constData());
            if (PQstatus(m_pg) != CONNECTION_OK)
                std::fprintf(stderr, "raw: %s\n", PQerrorMessage(m_pg));
            PQclear(PQexec(m_pg, "set datestyle = 'ISO, DMY'"));
            return;
        }
        m_db = SqliteHandle(connectionName);
        if (!m_db)
            std::fprintf(stderr, "raw: the connection has no SQLite handle\n");
    }
    ~Raw()
    {
        for (const auto &kept : m_kept)
            sqlite3_finalize(kept.second);
        if (m_pg)
            PQfinish(m_pg);
    }
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    int run(const char *sql, const QVariantList &binds = {})
    {
        if (m_pg)
            return runOnServer(sql, binds);
        sqlite3_stmt *&st = m_kept[sql];
        if (!st && sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(m_db));
            return -1;
        }
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &v = binds.at(i);
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            } else {
                const QByteArray b = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
        }
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
            ++rows;
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rows;
    }
    // Transaction control, as the data layer starts a desk's writes; on a
    // server a plain begin (the floor takes no lock of the library).
    void exec(const char *sql)
    {
        if (!m_pg) {
            sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
            return;
        }
        PQclear(PQexec(m_pg, qstrcmp(sql, "begin immediate") == 0 ? "begin" : sql));
    }

private:
    int runOnServer(const char *sql, const QVariantList &binds)
    {
        auto &name = m_prepared[sql];
        if (name.empty()) {
            // The server numbers its markers.
            std::string text;
            int n = 0;
            for (const char *c = sql; *c; ++c) {
                if (*c == '?')
                    text += "$" + std::to_string(++n);
                else
                    text += *c;
            }
            name = "raw" + std::to_string(m_prepared.size());
            PGresult *r = PQprepare(m_pg, name.c_str(), text.c_str(), 0, nullptr);
            const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!prepared)
                std::fprintf(stderr, "raw: %s: %s\n", sql, PQresultErrorMessage(r));
            PQclear(r);
            if (!prepared) {
                m_prepared.erase(sql);
                return -1;
            }
        }
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        for (const QVariant &v : binds)
            texts.push_back(v.toString().toUtf8());
        for (const QByteArray &t : texts)
            values.push_back(t.constData());
        PGresult *r = PQexecPrepared(m_pg, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
        const int rows = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : 0;
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "raw: %s: %s\n", sql, PQresultErrorMessage(r));
        // Every cell read, as the SQLite floor reads each one.
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < PQnfields(r); ++c)
                PQgetvalue(r, row, c);
        }
        PQclear(r);
        return rows;
    }

    sqlite3 *m_db = nullptr;
    PGconn *m_pg = nullptr;
    std::map<std::string, sqlite3_stmt *> m_kept;
    std::map<std::string, std::string> m_prepared;
};

// One result line: action, rows, median ms (from the key to the window
// repainted), raw median ms, ratio, median ms of the repaint alone ("-" for
// no window), peak MB.
inline void line(const char *action, qint64 rows, double ms, double raw)
{
    const auto paint = paintTimes().find(action);
    const QByteArray painted = paint == paintTimes().end() ? QByteArray("-")
                                                           : QByteArray::number(median(paint->second), 'f', 2);
    // Sub-millisecond figures keep a third decimal.
    const int places = ms < 1 ? 3 : 2;
    std::printf("%s\t%lld\t%.*f\t%.*f\t%.1f\t%s\t%ld\n", action, rows, places, ms, places, raw,
                raw > 0 ? ms / raw : 0.0, painted.constData(), peakMb());
    std::fflush(stdout);
}

template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        std::fprintf(stderr, "no control %s\n", name);
    return c;
}

// Lets the window handle what the action left: its repaint among them.
inline void settle()
{
    QElapsedTimer t;
    t.start();
    QApplication::processEvents();
    if (settleNs() >= 0)
        settleNs() += t.nsecsElapsed();
}

// Types a text into a box and presses Enter there.
inline void sendEnter(QLineEdit *box, const QString &text)
{
    box->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(box, &enter);
}

// Clicks the entry of a combo's list that shows the text.
inline void choose(QWidget *w, const char *name, const QString &text)
{
    auto *combo = child<QComboBox>(w, name);
    const int i = combo->findText(text, Qt::MatchFixedString);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

} // namespace bench
