#include "reports/reportdata.h"

#include "reports/selectionformula.h"
#include "data/schema.h"
#include "data/statements.h"
#include "data/clock.h"
#include "data/loanrules.h"
#include "hindi/devlys.h"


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
    m_bytes.clear();
    m_spans.clear();
    m_table.clear();
    m_repeats.assign(size_t(qMax(0, fieldCount)), Repeats{});
}

qint64 ReportRows::find(std::string_view bytes, size_t hash) const
{
    if (m_table.empty())
        return -1;
    const size_t mask = m_table.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_table[i];
        if (slot.text < 0)
            return -1;
        if (slot.hash != hash)
            continue;
        const auto &[start, size] = m_spans[size_t(slot.text)];
        if (size_t(size) == bytes.size() && std::memcmp(m_bytes.data() + start, bytes.data(), bytes.size()) == 0)
            return slot.text;
    }
}

qint64 ReportRows::add(std::string_view bytes, size_t hash, const QString &text)
{
    // Kept at most half full, so a look-up ends after a probe or two.
    if ((m_texts.size() + 1) * 2 > qsizetype(m_table.size())) {
        std::vector<Slot> bigger(qMax<size_t>(1024, m_table.size() * 2));
        const size_t mask = bigger.size() - 1;
        for (const Slot &slot : m_table) {
            if (slot.text < 0)
                continue;
            size_t i = slot.hash & mask;
            while (bigger[i].text >= 0)
                i = (i + 1) & mask;
            bigger[i] = slot;
        }
        m_table.swap(bigger);
    }
    const qint64 n = m_texts.size();
    m_texts.append(text);
    m_spans.emplace_back(qint64(m_bytes.size()), int(bytes.size()));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    const size_t mask = m_table.size() - 1;
    size_t i = hash & mask;
    while (m_table[i].text >= 0)
        i = (i + 1) & mask;
    m_table[i] = Slot{hash, n};
    return n;
}

qint64 ReportRows::internUtf8(const char *bytes, int size)
{
    const std::string_view key(bytes ? bytes : "", size_t(qMax(0, size)));
    const size_t hash = std::hash<std::string_view>{}(key);
    const qint64 found = find(key, hash);
    return found >= 0 ? found : add(key, hash, QString::fromUtf8(key.data(), qsizetype(key.size())));
}

qint64 ReportRows::fieldText(int field, const char *bytes, int size)
{
    if (field < 0 || size_t(field) >= m_repeats.size())
        return internUtf8(bytes, size);
    Repeats &r = m_repeats[size_t(field)];
    if (!r.useful) {
        // Not in the table: no later look-up can find it, and none is made.
        const qint64 n = m_texts.size();
        m_texts.append(QString::fromUtf8(bytes, qMax(0, size)));
        m_spans.emplace_back(0, -1);
        return n;
    }
    const qint64 before = m_texts.size();
    const qint64 n = internUtf8(bytes, size);
    ++r.asked;
    if (n < before)
        ++r.found;
    // A field whose texts seldom come again in its first records stops. Texts
    // kept per record lie in the order the pages read them, which lays out a
    // long history a third faster than shared ones spread over the heap; the
    // price is memory (the million-loan history: 450 MB at its peak, not 324).
    constexpr int kTrial = 512;
    if (r.asked == kTrial && r.found * 8 < r.asked)
        r.useful = false;
    return n;
}

qint64 ReportRows::intern(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const std::string_view key(bytes.constData(), size_t(bytes.size()));
    const size_t hash = std::hash<std::string_view>{}(key);
    const qint64 found = find(key, hash);
    return found >= 0 ? found : add(key, hash, text);
}

void ReportRows::append(const Cell *cells)
{
    for (int field = 0; field < m_slot.size(); ++field) {
        if (m_slot.at(field) < 0)
            continue;
        m_kinds.push_back(cells[field].kind);
        m_cells.push_back(cells[field].value);
    }
    ++m_count;
}

QVariant ReportRows::valueOf(const Cell &cell) const
{
    switch (cell.kind) {
    case Null:
        break;
    case Integer:
        return qlonglong(cell.value);
    case Real: {
        double d;
        std::memcpy(&d, &cell.value, sizeof d);
        return d;
    }
    case Text:
        return m_texts.at(qsizetype(cell.value));
    case Date:
        return QDate::fromJulianDay(cell.value);
    case Boolean:
        return cell.value != 0;
    }
    return {};
}

QVariant ReportRows::value(int row, int field) const
{
    if (row < 0 || row >= m_count)
        return {};
    return valueOf(Cell{kind(row, field), cell(row, field)});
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

// "yyyy-mm-dd", with anything after it, read straight from the engine's bytes.
QDate isoDate(const char *s, int size)
{
    if (size < 10 || s[4] != '-' || s[7] != '-')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return {};
            parts[p] = parts[p] * 10 + (s[i] - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

ReportRows::Cell realCell(double d)
{
    ReportRows::Cell c{ReportRows::Real, 0};
    std::memcpy(&c.value, &d, sizeof d);
    return c;
}

// A value read from the engine as the report keeps it, after the field's
// declared type: a date from its ISO text, a number from a text that reads
// as one, a whole number where a real is whole. What does not convert stays
// as it came.
ReportRows::Cell typedCell(const Db::Value &v, ReportField::Type type, int field, ReportRows *rows)
{
    using Cell = ReportRows::Cell;
    switch (v.type) {
    case Db::Value::Null:
        return {};
    case Db::Value::Integer:
        if (type == ReportField::Text)
            return Cell{ReportRows::Text, rows->intern(QString::number(v.integer))};
        if (type == ReportField::Boolean)
            return Cell{ReportRows::Boolean, v.integer != 0};
        return Cell{ReportRows::Integer, v.integer};
    case Db::Value::Real:
        if (type == ReportField::Text)
            return Cell{ReportRows::Text, rows->intern(QVariant(v.real).toString())};
        if (type == ReportField::Boolean)
            return Cell{ReportRows::Boolean, v.real != 0};
        if (type == ReportField::Number && v.real == std::floor(v.real) && std::fabs(v.real) < 1e15)
            return Cell{ReportRows::Integer, qint64(v.real)};
        return realCell(v.real);
    case Db::Value::Text:
    case Db::Value::Blob:
        break;
    }
    switch (type) {
    case ReportField::Date: {
        QDate d = isoDate(v.bytes, v.size);
        if (!d.isValid())
            d = DateValue(v.text());
        if (d.isValid())
            return Cell{ReportRows::Date, d.toJulianDay()};
        break;
    }
    case ReportField::Boolean: {
        const QString s = v.text().trimmed().toLower();
        return Cell{ReportRows::Boolean,
                    s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("-1")};
    }
    case ReportField::Number: {
        bool ok = false;
        const double d = v.text().toDouble(&ok);
        if (!ok)
            break;
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return Cell{ReportRows::Integer, qint64(d)};
        return realCell(d);
    }
    case ReportField::Text:
    case ReportField::Auto:
        break;
    }
    return Cell{ReportRows::Text, rows->fieldText(field, v.bytes, v.size)};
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

QStringList ReportReadableTables()
{
    QStringList tables = Schema::tableNames();
    // Not the users and their rights, nor the list of libraries and where
    // their files lie.
    tables.removeIf([](const QString &t) {
        return t.compare(QLatin1String("users"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("userdtl"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("company"), Qt::CaseInsensitive) == 0;
    });
    return tables;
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
    // A figure worked out after reading cannot narrow what is read.
    for (const ReportField &f : definition.fields) {
        if (f.worked != ReportField::Read
            && selectionFormula.contains(QLatin1Char('{') + f.name + QLatin1Char('}'), Qt::CaseInsensitive))
            return failWith(QStringLiteral("The field {%1} is worked out from the due date after the records are read;"
                                           " narrow the records by the due date instead.")
                                .arg(f.name));
    }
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
    // breaks the remaining ties. A field already ordered by orders nothing
    // more when it comes again, and leaving it out lets an index on the
    // fields in that order serve the whole order (no sort of the records).
    QStringList order;
    QList<int> ordered;
    // Expressions in the order are written out, not named by their alias:
    // not every engine takes an alias inside an expression.
    auto orderBy = [&](int field, bool descending) {
        selected[field] = true;
        if (ordered.contains(field))
            return;
        ordered << field;
        const QString direction = descending ? QStringLiteral(" desc") : QString();
        const QString expression = QStringLiteral("(%1)").arg(definition.fields.at(field).expression);
        // Ids as the member windows order them: 902 before 1001.
        if (definition.fields.at(field).idOrder)
            order << QStringLiteral("length(%1)%2").arg(expression, direction);
        // Legacy Hindi texts by their Devanagari order, after the English
        // ones, as the desk's lists show them.
        const auto hindi = std::find_if(definition.hindi.cbegin(), definition.hindi.cend(),
                                        [field](const ReportHindiField &h) { return h.field == field; });
        if (hindi != definition.hindi.cend()) {
            const QString english = QStringLiteral("(%1)").arg(definition.fields.at(hindi->english).expression);
            selected[hindi->english] = true;
            // Two terms, since the key and the text need not be one type.
            order << english + QStringLiteral(" desc")
                  << QStringLiteral("case when %1 then %2 end%3").arg(english, expression, direction)
                  << QStringLiteral("case when not %1 then hindikey(%2) end%3").arg(english, expression, direction);
            return;
        }
        // Days late and fees grow as the due date goes back.
        if (definition.fields.at(field).worked != ReportField::Read) {
            order << QStringLiteral("f%1%2").arg(field).arg(descending ? QString() : QStringLiteral(" desc"));
            return;
        }
        order << QStringLiteral("f%1%2").arg(field).arg(direction);
    };
    QList<QPair<int, bool>> sorts;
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
        sorts.append({i, term.descending});
    }
    // A sort on a group's own field sets the order of its groups.
    for (const ReportGroup &g : definition.groups) {
        const auto sort = std::find_if(sorts.cbegin(), sorts.cend(), [&g](const auto &s) { return s.first == g.field; });
        orderBy(g.field, sort != sorts.cend() && sort->second);
    }
    for (const auto &[field, descending] : sorts)
        orderBy(field, descending);
    for (const ReportOrder &o : definition.order)
        orderBy(o.field, o.descending);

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

    QList<int> worked;
    for (int i = 0; i < fieldCount; ++i) {
        if (definition.fields.at(i).worked != ReportField::Read && (keep.isEmpty() || keep.value(i) || selected.at(i)))
            worked << i;
    }
    LoanRules rules;
    if (!worked.isEmpty()) {
        QString why;
        if (!ReadLoanRules(&rules, &why))
            return failWith(QStringLiteral("The report could not read the loan rules: %1").arg(why));
    }
    const QDate today = Today();

    rows->reset(fieldCount, keep);
    std::vector<ReportRows::Cell> cells(static_cast<size_t>(fieldCount));
    // Titles repeat down a long report: each is converted once.
    QHash<qint64, qint64> converted;
    bool halted = false;
    const Db::RowReader reader = [&](const Db::Value *values, int count) {
        for (int i = 0; i < fieldCount; ++i)
            cells[size_t(i)] = rows->keeps(i) && i < count ? typedCell(values[i], types.at(i), i, rows) : ReportRows::Cell{};
        for (int i : worked) {
            ReportRows::Cell &cell = cells[size_t(i)];
            if (cell.kind != ReportRows::Date)
                continue;
            const QDate due = QDate::fromJulianDay(cell.value);
            cell = ReportRows::Cell{ReportRows::Integer,
                                    definition.fields.at(i).worked == ReportField::DaysLate ? rules.lateDays(due, today)
                                                                                             : rules.lateFee(due, today)};
        }
        for (const ReportHindiField &h : hindi) {
            const ReportRows::Cell &english = cells[size_t(h.english)];
            ReportRows::Cell &title = cells[size_t(h.field)];
            if (english.kind == ReportRows::Null || title.kind == ReportRows::Null || rows->valueOf(english).toBool())
                continue;
            if (title.kind != ReportRows::Text)
                title = ReportRows::Cell{ReportRows::Text, rows->intern(rows->valueOf(title).toString())};
            auto it = converted.constFind(title.value);
            if (it == converted.constEnd())
                it = converted.insert(title.value, rows->intern(ReportHindiText(rows->valueOf(title).toString())));
            title.value = it.value();
        }
        rows->append(cells.data());
        if (progress && rows->size() % 4096 == 0 && !progress(rows->size(), -1)) {
            halted = true;
            return false;
        }
        return true;
    };
    QString readError;
    // Report files come from the data home, where anyone may drop one: their
    // statements read the library's tables, never the users' passwords and
    // rights, and never write, attach or change a setting.
    const DbReadOnlyScope readOnly(ReportReadableTables());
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
