/*
 * Turns statements written with the program's quoted, bare and date markers into plain positional
 * SQL with a bound value list, then runs them on the library connection through Db. Binding and
 * engine errors both go through ReportDataError. That routine either passes them to the installed
 * reporter or, while HoldDataErrors is in effect, keeps them until the matching ReleaseDataErrors.
 * Small helpers read stored or typed text back as dates and numbers.
 */
#include "data/statements.h"

#include "data/database.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <utility>

namespace {

// Function-local static, empty until setDataErrorReporter installs one; ReportDataError checks it
// before calling, so an uninstalled reporter drops messages.
DataErrorReporter &reporter()
{
    static DataErrorReporter r;
    return r;
}

bool isNumberType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Booleans and numbers pass through and dates become ISO text. Text is trimmed: blank means NULL,
// then an integer is tried before a double so "12" stays integral, and non-finite doubles are not
// taken. The last tries are true/false, case-insensitive; anything else sets *error and binds
// NULL.
QVariant bareValue(const QVariant &v, QString *error)
{
    if (v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::Bool || isNumberType(v))
        return v;
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return QVariant();
    bool ok = false;
    const qlonglong i = s.toLongLong(&ok);
    if (ok)
        return i;
    const double d = s.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    *error = QStringLiteral("'%1' is not a number").arg(s);
    return QVariant();
}

QVariant dateValue(const QVariant &v, QString *error)
{
    if (v.isNull())
        return QVariant();
    // Non-text values take their date from QDate or QDateTime; text is retried below with
    // day-first formats before ISO.
    QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(s, QStringLiteral("d/M/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(s, Qt::ISODate);
    }
    if (!d.isValid()) {
        *error = QStringLiteral("'%1' is not a date").arg(v.toString());
        return QVariant();
    }
    return d.toString(Qt::ISODate);
}

} // namespace

void setDataErrorReporter(DataErrorReporter r)
{
    reporter() = std::move(r);
}

namespace {

// Nesting depth of HoldDataErrors calls; reports are kept while it is above zero.
int g_holding = 0;
QStringList &heldReports()
{
    static QStringList held;
    return held;
}

} // namespace

void HoldDataErrors()
{
    ++g_holding;
}

void ReleaseDataErrors()
{
    // Only the outermost release flushes; a release with nothing held is ignored.
    if (g_holding == 0 || --g_holding > 0)
        return;
    // The list is emptied and the depth is already zero, so each re-reported text goes straight to
    // the reporter.
    const QStringList held = std::exchange(heldReports(), {});
    for (const QString &text : held)
        ReportDataError(text);
}

void ReportDataError(const QString &text)
{
    if (g_holding > 0) {
        heldReports() << text;
        return;
    }
    if (reporter())
        reporter()(text);
}

BoundStatement BindMarkers(const QString &statement, const QVariantList &values)
{
    BoundStatement out;
    out.sql.reserve(statement.size());
    int next = 0;
    const int n = int(statement.size());
    // Stops a closing '#' or quote already taken by one marker from counting as the opener of the
    // next. In "#?#?" the second '?' sees no previous character and binds bare.
    int consumed = -1; // last index taken as part of a marker; never looked at again
    for (int i = 0; i < n; ++i) {
        const QChar c = statement.at(i);
        if (c != QLatin1Char('?')) {
            out.sql += c;
            continue;
        }
        // Missing values act as absent: NULL for a bare marker, empty text for a quoted one.
        const QVariant v = next < values.size() ? values.at(next) : QVariant();
        ++next;
        const QChar prev = i - 1 > consumed ? statement.at(i - 1) : QChar();
        const QChar after = i + 1 < n ? statement.at(i + 1) : QChar();
        QString err;
        if (prev == QLatin1Char('#') && after == QLatin1Char('#')) {
            // The opening '#' was already copied, so it is removed, and ++i skips the closing '#'.
            out.sql.chop(1);
            out.sql += QLatin1Char('?');
            out.binds << dateValue(v, &err);
            ++i;
            consumed = i;
        } else if (prev == QLatin1Char('\'')) {
            // The opening quote is dropped; the closing quote is skipped only if present.
            out.sql.chop(1);
            out.sql += QLatin1Char('?');
            if (v.isNull())
                out.binds << QString(QLatin1String(""));
            else if (v.typeId() == QMetaType::QDate)
                out.binds << v.toDate().toString(Qt::ISODate);
            else
                out.binds << ValueText(v);
            if (after == QLatin1Char('\''))
                ++i;
            consumed = i;
        } else {
            out.sql += QLatin1Char('?');
            out.binds << bareValue(v, &err);
        }
        // Only the first error is kept, but binding goes on so every marker still gets a value.
        if (!err.isEmpty() && out.error.isEmpty())
            out.error = err;
    }
    return out;
}

bool ExecuteStatement(const QString &statement, const QVariantList &values)
{
    return ExecuteStatement(statement, values, nullptr);
}

bool ExecuteStatement(const QString &statement, const QVariantList &values, qint64 *rowsAffected)
{
    if (rowsAffected)
        *rowsAffected = 0;
    const BoundStatement b = BindMarkers(statement, values);
    QString error = b.error;
    if (error.isEmpty()) {
        // A binding error skips the engine entirely and is reported like an engine error.
        const DbResult r = Db::exec(b.sql, b.binds);
        if (r.ok) {
            if (rowsAffected)
                *rowsAffected = r.rowsAffected;
            return true;
        }
        error = r.error;
    }
    ReportDataError(QStringLiteral("Error :") + error);
    return false;
}

Recordset OpenRecordset(const QString &statement, const QVariantList &values, QString *error)
{
    const BoundStatement b = BindMarkers(statement, values);
    // A binding error yields a failed set without touching the engine.
    Recordset rs = b.error.isEmpty() ? Db::query(b.sql, b.binds, QLatin1String(Db::LibraryConnection))
                                     : Recordset::failure(b.error);
    // A caller passing error receives rs.error() whatever the outcome, and nothing is reported for
    // it.
    if (error)
        *error = rs.error();
    else if (rs.failed())
        ReportDataError(QStringLiteral("Error :") + rs.error());
    return rs;
}
bool ReadRecords(const QString &statement, const QVariantList &values, const Db::RowReader &reader, QString *error)
{
    const BoundStatement b = BindMarkers(statement, values);
    QString e = b.error;
    const bool ok = e.isEmpty() && Db::forEachRow(b.sql, b.binds, reader, QLatin1String(Db::LibraryConnection), &e);
    if (error)
        *error = ok ? QString() : e;
    else if (!ok)
        ReportDataError(QStringLiteral("Error :") + e);
    return ok;
}

QString ValueText(const QVariant &value)
{
    return displayText(value);
}

QString EscapeValue(const QVariant &value)
{
    QString s = ValueText(value);
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return s;
}
QDate DateValue(const QString &text)
{
    const QString s = text.trimmed();
    // left(10) lets a stored ISO date followed by a time still parse.
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("d/M/yyyy"));
    return d;
}

// Scans an optional sign, ASCII digits, then an optional point and more digits, and converts only
// that prefix: "12.5kg" gives 12.5 and "-.5" gives -0.5. A text with no digits before the point,
// or one that is just ".", "-." or "+.", gives 0.
double NumericValue(const QString &text)
{
    const QString s = text.trimmed();
    int i = 0;
    const int n = int(s.size());
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        ++i;
    const int digitsStart = i;
    // QChar::isDigit also accepts other scripts' digits; the code-point check keeps only ASCII
    // ones.
    while (i < n && s.at(i).isDigit() && s.at(i).unicode() < 128)
        ++i;
    if (i < n && s.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && s.at(i).isDigit() && s.at(i).unicode() < 128)
            ++i;
    }
    const QString num = s.left(i);
    if (i == digitsStart || num == QLatin1String(".") || num.endsWith(QLatin1String("-."))
        || num.endsWith(QLatin1String("+.")))
        return 0;
    bool ok = false;
    const double d = num.toDouble(&ok);
    return ok ? d : 0;
}
