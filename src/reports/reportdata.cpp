#include "reports/reportdata.h"

#include "reports/selectionformula.h"
#include "data/schema.h"
#include "data/statements.h"
#include "hindi/devlys.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstring>

QString ReportHindiText(const QString &legacy)
{
    return Devlys::toUnicode(legacy);
}

// ---------------------------------------------------------------------------
// Compact records

void ReportRows::reset(int fieldCount, const QList<bool> &keep)
{
    m_slot.fill(-1, fieldCount);
    m_width = 0;
    for (int i = 0; i < fieldCount; ++i) {
        if (keep.isEmpty() || keep.value(i))
            m_slot[i] = m_width++;
    }
    m_count = 0;
    m_kinds.clear();
    m_cells.clear();
    m_texts.clear();
    m_textNumbers.clear();
}

qint64 ReportRows::intern(const QString &text)
{
    const auto it = m_textNumbers.constFind(text);
    if (it != m_textNumbers.constEnd())
        return it.value();
    const qint64 n = m_texts.size();
    m_texts.append(text);
    m_textNumbers.insert(text, n);
    return n;
}

void ReportRows::append(const QVariant *values)
{
    for (int field = 0; field < m_slot.size(); ++field) {
        if (m_slot.at(field) < 0)
            continue;
        const QVariant &v = values[field];
        Kind k = Null;
        qint64 c = 0;
        if (!v.isNull()) {
            switch (v.typeId()) {
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
            case QMetaType::UShort: case QMetaType::Long: case QMetaType::Char: case QMetaType::SChar:
            case QMetaType::UChar:
                k = Integer;
                c = v.toLongLong();
                break;
            case QMetaType::Double: case QMetaType::Float: case QMetaType::ULongLong: case QMetaType::ULong: {
                k = Real;
                const double d = v.toDouble();
                std::memcpy(&c, &d, sizeof c);
                break;
            }
            case QMetaType::Bool:
                k = Boolean;
                c = v.toBool() ? 1 : 0;
                break;
            case QMetaType::QDate:
                k = Date;
                c = v.toDate().toJulianDay();
                break;
            case QMetaType::QDateTime:
                // Shown as its date wherever it is printed.
                k = Date;
                c = v.toDateTime().date().toJulianDay();
                break;
            default:
                k = Text;
                c = intern(v.toString());
                break;
            }
        }
        m_kinds.push_back(k);
        m_cells.push_back(c);
    }
    ++m_count;
}

QVariant ReportRows::value(int row, int field) const
{
    if (row < 0 || row >= m_count)
        return {};
    const qint64 c = cell(row, field);
    switch (kind(row, field)) {
    case Null:
        break;
    case Integer:
        return qlonglong(c);
    case Real: {
        double d;
        std::memcpy(&d, &c, sizeof d);
        return d;
    }
    case Text:
        return m_texts.at(qsizetype(c));
    case Date:
        return QDate::fromJulianDay(c);
    case Boolean:
        return c != 0;
    }
    return {};
}

bool ReportRows::sameKey(int a, int b, int field) const
{
    const Kind ka = kind(a, field);
    const Kind kb = kind(b, field);
    if (ka == Null || kb == Null)
        return ka == kb;
    if (ka == kb && cell(a, field) == cell(b, field))
        return true;
    if (ka == Text && kb == Text)
        return text(a, field).compare(text(b, field), Qt::CaseInsensitive) == 0;
    const bool numbers = (ka == Integer || ka == Real) && (kb == Integer || kb == Real);
    if (numbers)
        return value(a, field).toDouble() == value(b, field).toDouble();
    if (ka == Date && kb == Date)
        return false; // different days
    return value(a, field).toString().compare(value(b, field).toString(), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------------------
// Fetch

namespace {

QString columnPart(const QString &fieldName)
{
    return fieldName.mid(fieldName.indexOf(QLatin1Char('.')) + 1);
}

// "yyyy-mm-dd", with anything after it, read without building substrings.
QDate isoDate(const QString &s)
{
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const ushort c = s.at(i).unicode();
            if (c < '0' || c > '9')
                return {};
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

QDate storedDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    const QString s = v.toString().trimmed();
    QDate d = isoDate(s);
    if (!d.isValid())
        d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("d/M/yyyy"));
    return d;
}

QVariant typedValue(const QVariant &v, ReportField::Type type)
{
    if (v.isNull())
        return {};
    switch (type) {
    case ReportField::Date: {
        const QDate d = storedDate(v);
        return d.isValid() ? QVariant(d) : v;
    }
    case ReportField::Boolean:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("-1");
        }
        return v.toBool();
    case ReportField::Number: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return v;
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return qlonglong(d);
        return d;
    }
    case ReportField::Text:
        return v.toString();
    case ReportField::Auto:
        break;
    }
    return v;
}

void markTemplate(const ReportTemplate &t, QList<bool> *used)
{
    for (const TemplatePart &p : t.parts) {
        if (p.field >= 0 && p.field < used->size())
            (*used)[p.field] = true;
    }
}

void markRows(const QList<ReportRow> &rows, QList<bool> *used)
{
    for (const ReportRow &r : rows) {
        for (const ReportItem &it : r.items)
            markTemplate(it.text, used);
    }
}

} // namespace

QList<bool> PrintedFields(const ReportDefinition &definition)
{
    QList<bool> used(definition.fields.size(), false);
    markRows(definition.pageHeader, &used);
    markRows(definition.pageFooter, &used);
    markRows(definition.summary, &used);
    markRows(definition.labels.lines, &used);
    for (const ReportColumn &c : definition.columns)
        markTemplate(c.content, &used);
    for (const ReportGroup &g : definition.groups) {
        markRows(g.header, &used);
        markRows(g.footer, &used);
        if (g.field >= 0)
            used[g.field] = true;
    }
    for (const ReportHindiField &h : definition.hindi) {
        if (used.value(h.field)) {
            used[h.field] = true;
            used[h.english] = true;
        }
    }
    return used;
}

bool FetchReportRows(const ReportDefinition &definition, const QString &selectionFormula,
                     const QStringList &sortFields, ReportRows *rows, QString *error, const QList<bool> &keep,
                     const ReportProgress &progress, bool *stopped)
{
    if (stopped)
        *stopped = false;
    auto failWith = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    const ReportFieldResolver resolve = [&](const QString &name, ReportFieldRef *ref) {
        const int i = definition.fieldIndex(name);
        if (i < 0)
            return false;
        ref->expression = definition.fields.at(i).expression;
        return true;
    };
    const SelectionSql selection = SelectionToSql(selectionFormula, resolve);
    if (!selection.ok())
        return failWith(selection.error);

    const int fieldCount = int(definition.fields.size());
    // Fields read: those kept, and those the order names.
    QList<bool> selected(fieldCount, keep.isEmpty());
    for (int i = 0; i < fieldCount && !keep.isEmpty(); ++i)
        selected[i] = keep.value(i);

    // Groups come first so that each group's records lie together; the sort
    // fields order the records inside a group, the definition's own order
    // breaks the remaining ties.
    QStringList order;
    for (const ReportGroup &g : definition.groups) {
        order << QStringLiteral("f%1").arg(g.field);
        selected[g.field] = true;
    }
    for (const QString &s : sortFields) {
        SortTerm term;
        QString sortError;
        if (!ParseSortField(s, &term, &sortError)) {
            if (!sortError.isEmpty())
                return failWith(sortError);
            continue;
        }
        const int i = definition.fieldIndex(term.field);
        if (i < 0)
            return failWith(QStringLiteral("The sort field {%1} is not in this report.").arg(term.field));
        order << QStringLiteral("f%1%2").arg(i).arg(term.descending ? QStringLiteral(" desc") : QString());
        selected[i] = true;
    }
    for (const ReportOrder &o : definition.order) {
        order << QStringLiteral("f%1%2").arg(o.field).arg(o.descending ? QStringLiteral(" desc") : QString());
        selected[o.field] = true;
    }

    // A field that is neither printed nor ordered by is not read at all.
    QStringList columns;
    for (int i = 0; i < fieldCount; ++i) {
        columns << (selected.at(i) ? QStringLiteral("%1 as f%2").arg(definition.fields.at(i).expression).arg(i)
                                   : QStringLiteral("null as f%1").arg(i));
    }
    QString sql = QStringLiteral("select %1 from %2").arg(columns.join(QStringLiteral(", ")), definition.from);
    QStringList conditions;
    if (!definition.where.trimmed().isEmpty())
        conditions << QStringLiteral("(%1)").arg(definition.where);
    if (!selection.condition.isEmpty())
        conditions << QStringLiteral("(%1)").arg(selection.condition);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));

    QList<ReportField::Type> types;
    for (const ReportField &f : definition.fields) {
        ReportField::Type t = f.type;
        if (t == ReportField::Auto && Schema::isDateColumn(columnPart(f.name)))
            t = ReportField::Date;
        types << t;
    }
    QList<ReportHindiField> hindi;
    for (const ReportHindiField &h : definition.hindi) {
        if (keep.isEmpty() || keep.value(h.field))
            hindi << h;
    }

    rows->reset(fieldCount, keep);
    QVarLengthArray<QVariant, 32> typed(fieldCount);
    // Titles repeat down a long report: each is converted once.
    QHash<QString, QString> converted;
    bool halted = false;
    const RecordReader reader = [&](const QVariant *values, int count) {
        for (int i = 0; i < fieldCount; ++i) {
            if (!rows->keeps(i) || i >= count) {
                typed[i] = QVariant();
                continue;
            }
            typed[i] = types.at(i) == ReportField::Auto ? values[i] : typedValue(values[i], types.at(i));
        }
        for (const ReportHindiField &h : hindi) {
            const QVariant &english = typed[h.english];
            if (!english.isNull() && !english.toBool() && !typed[h.field].isNull()) {
                const QString legacy = typed[h.field].toString();
                auto it = converted.constFind(legacy);
                if (it == converted.constEnd())
                    it = converted.insert(legacy, ReportHindiText(legacy));
                typed[h.field] = it.value();
            }
        }
        rows->append(typed.constData());
        if (progress && rows->size() % 4096 == 0 && !progress(rows->size(), -1)) {
            halted = true;
            return false;
        }
        return true;
    };
    QString readError;
    if (!ReadRecords(sql, selection.values, reader, &readError))
        return failWith(QStringLiteral("The report could not read its data: %1").arg(readError));
    if (halted) {
        if (stopped)
            *stopped = true;
        return failWith(QStringLiteral("The report was stopped."));
    }
    return true;
}

bool FetchReportData(const ReportDefinition &definition, const QString &selectionFormula,
                     const QStringList &sortFields, ReportData *data, QString *error)
{
    ReportRows rows;
    if (!FetchReportRows(definition, selectionFormula, sortFields, &rows, error))
        return false;
    data->rows.clear();
    data->rows.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        QVariantList row;
        row.reserve(rows.fieldCount());
        for (int f = 0; f < rows.fieldCount(); ++f)
            row << rows.value(r, f);
        data->rows << std::move(row);
    }
    return true;
}
