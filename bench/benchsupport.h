#pragma once

// Pieces the benchmark programs share: timing, peak memory, raw SQLite on
// the same file for comparison, and driving controls as the operator does.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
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

inline double timeOnce(const std::function<void()> &action)
{
    QElapsedTimer t;
    t.start();
    action();
    return t.nsecsElapsed() / 1e6;
}

// Raw SQLite on the same file: each statement prepared, bound, stepped to
// the end with every cell read as text, and finalized, as a driver does.
// Whole numbers bind as integers, everything else as text.
class Raw
{
public:
    explicit Raw(const QString &file)
    {
        sqlite3_open(file.toUtf8().constData(), &m_db);
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~Raw() { sqlite3_close(m_db); }
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    int run(const char *sql, const QVariantList &binds = {})
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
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
        sqlite3_finalize(st);
        return rows;
    }
    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
};

// One result line: action, rows, median ms, raw median ms, ratio, peak MB.
inline void line(const char *action, qint64 rows, double ms, double raw)
{
    std::printf("%s\t%lld\t%.2f\t%.2f\t%.1f\t%ld\n", action, rows, ms, raw, raw > 0 ? ms / raw : 0.0, peakMb());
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

inline void settle()
{
    QApplication::processEvents();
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
