#include "reports/reportengine.h"

#include "reports/selectionformula.h"
#include "hindi/devlys.h"
#include "data/recordset.h"
#include "widgets/routines.h"
#include "data/schema.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QtMath>

#include <algorithm>
#include <cmath>

QString ReportHindiText(const QString &legacy)
{
    return Devlys::toUnicode(legacy);
}

// ---------------------------------------------------------------------------
// Data

namespace {

QString columnPart(const QString &fieldName)
{
    return fieldName.mid(fieldName.indexOf(QLatin1Char('.')) + 1);
}

QDate storedDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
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

} // namespace

bool FetchReportData(const ReportDefinition &definition, const QString &selectionFormula,
                     const QStringList &sortFields, ReportData *data, QString *error)
{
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

    // Groups come first so that each group's records lie together; the sort
    // fields order the records inside a group, the definition's own order
    // breaks the remaining ties.
    QStringList order;
    for (const ReportGroup &g : definition.groups)
        order << QStringLiteral("f%1").arg(g.field);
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
    }
    for (const ReportOrder &o : definition.order)
        order << QStringLiteral("f%1%2").arg(o.field).arg(o.descending ? QStringLiteral(" desc") : QString());

    QStringList columns;
    for (int i = 0; i < definition.fields.size(); ++i)
        columns << QStringLiteral("%1 as f%2").arg(definition.fields.at(i).expression).arg(i);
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

    QString readError;
    const Recordset rs = OpenRecordset(sql, selection.values, &readError);
    if (!readError.isEmpty())
        return failWith(QStringLiteral("The report could not read its data: %1").arg(readError));

    QList<ReportField::Type> types;
    for (const ReportField &f : definition.fields) {
        ReportField::Type t = f.type;
        if (t == ReportField::Auto && Schema::isDateColumn(columnPart(f.name)))
            t = ReportField::Date;
        types << t;
    }
    data->rows.clear();
    data->rows.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r) {
        QVariantList row = rs.rowAt(r);
        for (int i = 0; i < row.size() && i < types.size(); ++i) {
            if (types.at(i) != ReportField::Auto)
                row[i] = typedValue(row.at(i), types.at(i));
        }
        for (const ReportHindiField &h : definition.hindi) {
            const QVariant english = row.value(h.english);
            if (!english.isNull() && !english.toBool() && !row.value(h.field).isNull())
                row[h.field] = ReportHindiText(row.at(h.field).toString());
        }
        data->rows << std::move(row);
    }
    return true;
}

bool CollectFormulas(const QStringList &formulas, QHash<QString, QString> *values, QString *error)
{
    values->clear();
    for (const QString &text : formulas) {
        FormulaValue f;
        QString e;
        if (!ParseFormulaSetting(text, &f, &e)) {
            if (!e.isEmpty()) {
                if (error)
                    *error = e;
                return false;
            }
            continue;
        }
        values->insert(f.name.toLower(), f.value);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Layout

QString RenderedReport::pageText(int page) const
{
    if (page < 0 || page >= pages.size())
        return {};
    QList<ReportText> texts = pages.at(page).texts;
    std::stable_sort(texts.begin(), texts.end(), [](const ReportText &a, const ReportText &b) {
        if (std::fabs(a.rect.top() - b.rect.top()) > 1)
            return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });
    QString out;
    double lastTop = -1;
    for (const ReportText &t : texts) {
        if (!out.isEmpty())
            out += std::fabs(t.rect.top() - lastTop) > 1 ? QLatin1Char('\n') : QLatin1Char(' ');
        out += t.text;
        lastTop = t.rect.top();
    }
    return out;
}

namespace {

constexpr double kTwipsPerMm = 1440.0 / 25.4;
constexpr double kCellPadX = 60;  // 3 points either side of a cell's text
constexpr double kCellPadY = 24;  // 1.2 points above and below
constexpr double kGroupGap = 120; // space before a group heading

int alignFlags(ReportAlign a)
{
    switch (a) {
    case ReportAlign::Center: return Qt::AlignHCenter;
    case ReportAlign::Right: return Qt::AlignRight;
    case ReportAlign::Left: break;
    }
    return Qt::AlignLeft;
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString numberText(double d, int decimals)
{
    if (decimals >= 0)
        return QString::number(d, 'f', decimals);
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QString valueText(const QVariant &v, int decimals)
{
    if (v.isNull())
        return {};
    if (decimals >= 0) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && (isNumber(v) || v.typeId() == QMetaType::QString))
            return numberText(d, decimals);
    }
    return displayText(v).trimmed();
}

int compareValues(const QVariant &a, const QVariant &b)
{
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// Group keys: text compares without regard to case, as the engine sorts it.
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    return compareValues(a, b) == 0;
}

struct Scope
{
    int first = 0; // records [first, last) for totals
    int last = 0;
    int row = -1;  // the record whose fields are shown; -1: none
    int page = 0;
    int pages = 0;
};

class Layouter
{
public:
    Layouter(const ReportDefinition &def, const ReportData &data, const QHash<QString, QString> &formulas,
             const QString &title, const QDateTime &printedAt)
        : m_def(def), m_data(data), m_formulas(formulas), m_printedAt(printedAt)
    {
        m_out = std::make_shared<RenderedReport>();
        m_out->title = title;
        m_out->recordCount = int(data.rows.size());
    }

    std::shared_ptr<RenderedReport> run()
    {
        m_out->pageLayout = QPageLayout(QPageSize(m_def.pageSize), m_def.orientation, QMarginsF(0, 0, 0, 0));
        const QRectF full = m_out->pageLayout.fullRectPoints();
        m_out->pageSize = QSizeF(full.width() * 20, full.height() * 20);
        m_left = m_def.marginsMm.left() * kTwipsPerMm;
        m_right = m_out->pageSize.width() - m_def.marginsMm.right() * kTwipsPerMm;
        m_top = m_def.marginsMm.top() * kTwipsPerMm;
        m_bottom = m_out->pageSize.height() - m_def.marginsMm.bottom() * kTwipsPerMm;
        if (m_right - m_left < 1440 || m_bottom - m_top < 1440) {
            m_left = 0;
            m_top = 0;
            m_right = m_out->pageSize.width();
            m_bottom = m_out->pageSize.height();
        }
        m_baseFont = fontFor(ReportStyle{});
        m_headingFont = fontFor(ReportStyle{true, false, false, 0});
        placeColumns();

        // Page header and footer are the same height on every page; their
        // text is written once the number of pages is known.
        Scope measure;
        measure.first = 0;
        measure.last = int(m_data.rows.size());
        measure.page = 1;
        measure.pages = 1;
        m_headerHeight = rowsHeight(m_def.pageHeader, measure);
        if (!m_def.pageHeader.isEmpty() && m_headerHeight > 0)
            m_headerHeight += kCellPadY * 2;
        m_headingsHeight = m_def.printsLabels() ? 0 : headingsHeight();
        m_footerHeight = rowsHeight(m_def.pageFooter, measure);
        if (m_footerHeight > 0)
            m_footerHeight += kCellPadY * 3;
        m_bodyTop = m_top + m_headerHeight + m_headingsHeight;
        m_bodyBottom = m_bottom - m_footerHeight;
        if (m_bodyBottom - m_bodyTop < 720)
            m_bodyBottom = m_bodyTop + 720;

        newPage();
        if (m_def.printsLabels())
            layLabels();
        else
            layGroup(0, 0, int(m_data.rows.size()));
        laySummary();
        finishPages();
        return m_out;
    }

private:
    int fontFor(const ReportStyle &st)
    {
        const double size = st.size > 0 ? st.size : m_def.fontSize;
        const QString key = QStringLiteral("%1/%2/%3/%4").arg(st.bold).arg(st.italic).arg(st.underline).arg(size);
        const auto it = m_fontIndex.constFind(key);
        if (it != m_fontIndex.constEnd())
            return it.value();
        QFont f(m_def.fontFamily);
        f.setPixelSize(qMax(1, qRound(size * 20)));
        f.setBold(st.bold);
        f.setItalic(st.italic);
        f.setUnderline(st.underline);
        f.setHintingPreference(QFont::PreferNoHinting);
        const int index = int(m_out->fonts.size());
        m_out->fonts << f;
        m_metrics << QFontMetricsF(f);
        m_maxAdvance << QFontMetricsF(f).maxWidth();
        m_advances.append(QHash<QString, double>());
        m_fontIndex.insert(key, index);
        return index;
    }

    double advance(int font, const QString &text)
    {
        // Names, subjects and statuses repeat down a long report.
        QHash<QString, double> &cache = m_advances[font];
        const auto it = cache.constFind(text);
        if (it != cache.constEnd())
            return it.value();
        if (cache.size() > 50000)
            cache.clear();
        const double a = m_metrics.at(font).horizontalAdvance(text);
        cache.insert(text, a);
        return a;
    }

    // Measures a text for a box of the given width at (0, 0); place() moves
    // it to its position. A text that fits on one line is drawn from its
    // baseline, the rest wrap inside the box.
    ReportText measure(const QString &text, int font, ReportAlign align, double width, double *height)
    {
        const QFontMetricsF &fm = m_metrics.at(font);
        ReportText t;
        t.text = text;
        t.font = font;
        t.flags = alignFlags(align) | Qt::AlignTop;
        bool oneLine = !text.contains(QLatin1Char('\n'));
        double a = -1;
        if (oneLine) {
            // Short Latin text in a wide box fits without measuring it.
            bool latin = true;
            for (const QChar c : text)
                latin = latin && c.unicode() < 0x250;
            if (!latin || text.size() * m_maxAdvance.at(font) > width || align != ReportAlign::Left)
                a = advance(font, text);
            oneLine = a <= width;
        }
        if (oneLine) {
            *height = fm.height();
            const double offset = align == ReportAlign::Left ? 0
                                  : align == ReportAlign::Right ? width - a
                                                                : (width - a) / 2;
            t.baseline = QPointF(offset, fm.ascent());
        } else {
            t.wraps = true;
            t.flags |= Qt::TextWordWrap;
            *height = fm.boundingRect(QRectF(0, 0, width, 1e9), t.flags, text).height();
        }
        t.rect = QRectF(0, 0, width, *height);
        return t;
    }

    static void place(ReportPage &page, ReportText t, double x, double y)
    {
        t.rect.translate(x, y);
        t.baseline += QPointF(x, y);
        page.texts << std::move(t);
    }

    // ---- values

    QString evaluate(const ReportTemplate &tpl, const Scope &s, bool *allEmpty) const
    {
        QString out;
        bool named = false;
        bool anyValue = false;
        for (const TemplatePart &p : tpl.parts) {
            QString piece;
            switch (p.kind) {
            case TemplatePart::Literal:
                out += p.text;
                continue;
            case TemplatePart::Field:
                if (s.row >= 0 && s.row < m_data.rows.size())
                    piece = valueText(m_data.rows.at(s.row).value(p.field), p.decimals);
                break;
            case TemplatePart::Formula:
                piece = m_formulas.value(p.text);
                break;
            case TemplatePart::Page:
                piece = QString::number(s.page);
                break;
            case TemplatePart::Pages:
                piece = QString::number(s.pages);
                break;
            case TemplatePart::PrintDate:
                piece = m_printedAt.date().toString(QStringLiteral("dd/MM/yyyy"));
                break;
            case TemplatePart::PrintTime:
                piece = m_printedAt.time().toString(QStringLiteral("hh:mm"));
                break;
            case TemplatePart::Count:
                piece = QString::number(qMax(0, s.last - s.first));
                break;
            case TemplatePart::Sum:
            case TemplatePart::Min:
            case TemplatePart::Max:
            case TemplatePart::Average:
                piece = total(p, s);
                break;
            }
            named = true;
            anyValue = anyValue || !piece.isEmpty();
            out += piece;
        }
        if (allEmpty)
            *allEmpty = named && !anyValue;
        return out;
    }

    QString total(const TemplatePart &p, const Scope &s) const
    {
        double sum = 0;
        int n = 0;
        QVariant best;
        for (int r = qMax(0, s.first); r < s.last && r < m_data.rows.size(); ++r) {
            const QVariant v = m_data.rows.at(r).value(p.field);
            if (v.isNull())
                continue;
            if (p.kind == TemplatePart::Min || p.kind == TemplatePart::Max) {
                const int c = best.isNull() ? 0 : compareValues(v, best);
                if (best.isNull() || (p.kind == TemplatePart::Min ? c < 0 : c > 0))
                    best = v;
                continue;
            }
            sum += v.toDouble();
            ++n;
        }
        switch (p.kind) {
        case TemplatePart::Min:
        case TemplatePart::Max:
            return valueText(best, p.decimals);
        case TemplatePart::Average:
            return n ? numberText(sum / n, p.decimals) : QString();
        default:
            return numberText(sum, p.decimals);
        }
    }

    // ---- rows of free text (headers, footers, summary, group lines)

    struct EvaluatedRow
    {
        QList<ReportText> items;
        double height = 0;
    };

    EvaluatedRow evaluateRow(const ReportRow &row, const Scope &s)
    {
        EvaluatedRow out;
        const double width = m_right - m_left;
        for (const ReportItem &it : row.items) {
            bool empty = false;
            const QString text = evaluate(it.text, s, &empty).trimmed();
            if (empty || (text.isEmpty() && it.text.namesValues()))
                continue; // a line whose values are all empty takes no space
            double h = 0;
            out.items << measure(text, fontFor(it.style), it.align, width, &h);
            out.height = qMax(out.height, h);
        }
        return out;
    }

    double rowsHeight(const QList<ReportRow> &rows, const Scope &s)
    {
        double h = 0;
        for (const ReportRow &r : rows)
            h += evaluateRow(r, s).height;
        return h;
    }

    void placeRow(ReportPage &page, const EvaluatedRow &row, double y)
    {
        for (const ReportText &t : row.items)
            place(page, t, m_left, y);
    }

    // ---- body flow

    ReportPage &page() { return m_out->pages.last(); }

    void newPage()
    {
        m_out->pages.append(ReportPage{});
        m_y = m_bodyTop;
    }

    // Starts a new page when a block of this height would not fit, unless the
    // page is still empty (a block taller than a page is printed anyway).
    void need(double height)
    {
        if (m_y + height > m_bodyBottom && m_y > m_bodyTop + 0.5)
            newPage();
    }

    void emitRows(const QList<ReportRow> &rows, const Scope &s, double keepWith = 0)
    {
        QList<EvaluatedRow> evaluated;
        double total = 0;
        for (const ReportRow &r : rows) {
            EvaluatedRow e = evaluateRow(r, s);
            if (e.items.isEmpty())
                continue;
            total += e.height;
            evaluated << e;
        }
        if (evaluated.isEmpty())
            return;
        need(total + keepWith);
        for (const EvaluatedRow &e : evaluated) {
            placeRow(page(), e, m_y);
            m_y += e.height;
        }
    }

    void placeColumns()
    {
        const double width = m_right - m_left;
        double fixed = 0;
        int shared = 0;
        for (const ReportColumn &c : m_def.columns) {
            if (c.widthMm > 0)
                fixed += c.widthMm * kTwipsPerMm;
            else
                ++shared;
        }
        const double rest = shared ? qMax(0.0, width - fixed) / shared : 0;
        double total = fixed + rest * shared;
        const double shrink = total > width && total > 0 ? width / total : 1.0;
        double x = m_left;
        for (const ReportColumn &c : m_def.columns) {
            const double w = (c.widthMm > 0 ? c.widthMm * kTwipsPerMm : rest) * shrink;
            m_columnX << x;
            m_columnW << w;
            x += w;
        }
    }

    double headingsHeight()
    {
        double h = 0;
        for (int i = 0; i < m_def.columns.size(); ++i) {
            double one = 0;
            m_headings << measure(m_def.columns.at(i).heading, m_headingFont, m_def.columns.at(i).align, cellWidth(i), &one);
            h = qMax(h, one);
        }
        return h + kCellPadY * 2;
    }

    double cellWidth(int column) const { return qMax(1.0, m_columnW.at(column) - 2 * kCellPadX); }

    QString cellText(int column, const Scope &s) const
    {
        const ReportColumn &c = m_def.columns.at(column);
        // A cell whose values are all empty stays empty, separators and all.
        bool empty = false;
        const QString text = evaluate(c.content, s, &empty).trimmed();
        return empty ? QString() : text;
    }

    void emitColumnsRow(const Scope &s)
    {
        QList<ReportText> cells;
        double h = 0;
        for (int i = 0; i < m_def.columns.size(); ++i) {
            const QString text = cellText(i, s);
            if (text.isEmpty())
                continue;
            double one = 0;
            cells << measure(text, m_baseFont, m_def.columns.at(i).align, cellWidth(i), &one);
            cells.last().rect.moveLeft(m_columnX.at(i) + kCellPadX);
            cells.last().baseline.rx() += m_columnX.at(i) + kCellPadX;
            h = qMax(h, one);
        }
        h = qMax(h, m_metrics.at(m_baseFont).height()) + kCellPadY * 2;
        need(h);
        for (const ReportText &t : cells)
            place(page(), t, 0, m_y + kCellPadY);
        m_y += h;
    }

    double typicalRowHeight() const { return m_metrics.at(m_baseFont).height() + kCellPadY * 2; }

    void layGroup(int level, int first, int last)
    {
        const bool summaryRows = m_def.rows == ReportDefinition::Rows::Groups;
        if (level >= m_def.groups.size()) {
            for (int r = first; r < last; ++r) {
                Scope s;
                s.first = r;
                s.last = r + 1;
                s.row = r;
                emitColumnsRow(s);
            }
            return;
        }
        const ReportGroup &g = m_def.groups.at(level);
        const bool innermost = level == m_def.groups.size() - 1;
        int start = first;
        while (start < last) {
            int end = start + 1;
            const QVariant key = m_data.rows.at(start).value(g.field);
            while (end < last && sameKey(m_data.rows.at(end).value(g.field), key))
                ++end;
            Scope s;
            s.first = start;
            s.last = end;
            s.row = start;
            if (summaryRows && innermost) {
                emitColumnsRow(s);
            } else {
                if (!g.header.isEmpty() && m_y > m_bodyTop + 0.5) {
                    need(kGroupGap + typicalRowHeight() * 2);
                    if (m_y > m_bodyTop + 0.5)
                        m_y += kGroupGap;
                }
                emitRows(g.header, s, typicalRowHeight());
                layGroup(level + 1, start, end);
                emitRows(g.footer, s);
            }
            start = end;
        }
    }

    void layLabels()
    {
        const ReportLabels &l = m_def.labels;
        const double gap = l.gapMm * kTwipsPerMm;
        const double width = ((m_right - m_left) - gap * (l.across - 1)) / l.across;
        const double height = l.heightMm * kTwipsPerMm;
        const int n = int(m_data.rows.size());
        for (int r = 0; r < n; ++r) {
            const int col = r % l.across;
            if (col == 0) {
                if (r > 0)
                    m_y += height + gap;
                need(height);
            }
            Scope s;
            s.first = r;
            s.last = r + 1;
            s.row = r;
            const double x = m_left + col * (width + gap);
            layLabel(s, x, m_y, width, height);
        }
        if (n > 0)
            m_y += height + gap;
    }

    // One label. Lines wrap inside its width; when they do not all fit its
    // height, the whole label is set smaller, never a line left out. Past
    // the smallest size, the line that reaches the bottom ends in "..." so
    // the cut shows.
    void layLabel(const Scope &s, double x, double top, double width, double height)
    {
        struct Line
        {
            QString text;
            ReportStyle style;
            ReportAlign align;
        };
        QList<Line> lines;
        for (const ReportRow &row : m_def.labels.lines) {
            for (const ReportItem &it : row.items) {
                bool empty = false;
                const QString text = evaluate(it.text, s, &empty).trimmed();
                if (empty || (text.isEmpty() && it.text.namesValues()))
                    continue;
                lines.append({text, it.style, it.align});
            }
        }
        const double inner = width - 2 * kCellPadX;
        const double bottom = top + height;
        constexpr double kSmallestScale = 0.5;
        auto styleAt = [this](ReportStyle st, double scale) {
            st.size = (st.size > 0 ? st.size : m_def.fontSize) * scale;
            return st;
        };
        double scale = 1.0;
        for (;; scale *= 0.9) {
            double y = top + kCellPadY;
            for (const Line &line : lines) {
                double h = 0;
                measure(line.text, fontFor(styleAt(line.style, scale)), line.align, inner, &h);
                y += h;
            }
            if (y <= bottom || scale * 0.9 < kSmallestScale)
                break;
        }
        double y = top + kCellPadY;
        for (const Line &line : lines) {
            const int font = fontFor(styleAt(line.style, scale));
            double h = 0;
            ReportText t = measure(line.text, font, line.align, inner, &h);
            if (y + h > bottom) {
                const QFontMetricsF &fm = m_metrics.at(font);
                const QString cut = fm.elidedText(QString(line.text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                  Qt::ElideRight, inner);
                t = measure(cut.endsWith(QChar(0x2026)) ? cut : cut + QChar(0x2026), font, line.align, inner, &h);
                place(page(), t, x + kCellPadX, y);
                break;
            }
            place(page(), t, x + kCellPadX, y);
            y += h;
        }
    }

    void laySummary()
    {
        if (m_def.summary.isEmpty())
            return;
        Scope s;
        s.first = 0;
        s.last = int(m_data.rows.size());
        s.row = s.last > 0 ? 0 : -1;
        need(kCellPadY * 4 + typicalRowHeight());
        m_y += kCellPadY * 2;
        page().rules << QLineF(m_left, m_y, m_right, m_y);
        m_y += kCellPadY * 2;
        emitRows(m_def.summary, s);
    }

    void finishPages()
    {
        const int pages = int(m_out->pages.size());
        for (int p = 0; p < pages; ++p) {
            ReportPage &pg = m_out->pages[p];
            Scope s;
            s.first = 0;
            s.last = int(m_data.rows.size());
            s.page = p + 1;
            s.pages = pages;
            double y = m_top;
            for (const ReportRow &r : m_def.pageHeader) {
                const EvaluatedRow e = evaluateRow(r, s);
                placeRow(pg, e, y);
                y += e.height;
            }
            if (!m_def.columns.isEmpty()) {
                y = m_top + m_headerHeight;
                pg.rules << QLineF(m_left, y, m_right, y);
                for (int i = 0; i < m_headings.size(); ++i) {
                    if (!m_headings.at(i).text.isEmpty())
                        place(pg, m_headings.at(i), m_columnX.at(i) + kCellPadX, y + kCellPadY);
                }
                y += m_headingsHeight;
                pg.rules << QLineF(m_left, y, m_right, y);
            }
            if (!m_def.pageFooter.isEmpty() && m_footerHeight > 0) {
                double fy = m_bottom - m_footerHeight + kCellPadY * 2;
                pg.rules << QLineF(m_left, fy - kCellPadY, m_right, fy - kCellPadY);
                for (const ReportRow &r : m_def.pageFooter) {
                    const EvaluatedRow e = evaluateRow(r, s);
                    placeRow(pg, e, fy);
                    fy += e.height;
                }
            }
        }
    }

    const ReportDefinition &m_def;
    const ReportData &m_data;
    const QHash<QString, QString> &m_formulas;
    QDateTime m_printedAt;
    std::shared_ptr<RenderedReport> m_out;
    QHash<QString, int> m_fontIndex;
    QList<QFontMetricsF> m_metrics;
    QList<double> m_maxAdvance;
    QList<QHash<QString, double>> m_advances;
    QList<ReportText> m_headings;
    int m_baseFont = 0;
    int m_headingFont = 0;
    QList<double> m_columnX;
    QList<double> m_columnW;
    double m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    double m_headerHeight = 0, m_headingsHeight = 0, m_footerHeight = 0;
    double m_bodyTop = 0, m_bodyBottom = 0;
    double m_y = 0;
};

} // namespace

std::shared_ptr<RenderedReport> LayoutReport(const ReportDefinition &definition, const ReportData &data,
                                             const QHash<QString, QString> &formulas, const QString &title,
                                             const QDateTime &printedAt)
{
    return Layouter(definition, data, formulas, title, printedAt).run();
}

std::shared_ptr<RenderedReport> ProduceReport(const QString &definitionPath, const ReportRequest &request,
                                              QString *error)
{
    ReportDefinition def;
    if (!ReportDefinition::load(definitionPath, &def, error))
        return {};
    QHash<QString, QString> formulas;
    if (!CollectFormulas(request.formulas, &formulas, error))
        return {};
    ReportData data;
    if (!FetchReportData(def, request.selectionFormula, request.sortFields, &data, error))
        return {};
    return LayoutReport(def, data, formulas, request.windowTitle, request.printedAt);
}

// ---------------------------------------------------------------------------
// Painting

void PaintReportPage(QPainter *painter, const RenderedReport &report, int page)
{
    if (page < 0 || page >= report.pages.size())
        return;
    const ReportPage &pg = report.pages.at(page);
    painter->save();
    painter->setPen(QPen(Qt::black, 10));
    for (const QLineF &l : pg.rules)
        painter->drawLine(l);
    int current = -1;
    for (const ReportText &t : pg.texts) {
        if (t.font != current) {
            painter->setFont(report.fonts.at(t.font));
            current = t.font;
        }
        if (t.wraps)
            painter->drawText(t.rect, t.flags, t.text);
        else
            painter->drawText(t.baseline, t.text);
    }
    painter->restore();
}

QImage RenderReportPage(const RenderedReport &report, int page, double pixelsPerTwip)
{
    const QSize size(qMax(1, qCeil(report.pageSize.width() * pixelsPerTwip)),
                     qMax(1, qCeil(report.pageSize.height() * pixelsPerTwip)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(pixelsPerTwip, pixelsPerTwip);
    PaintReportPage(&p, report, page);
    return image;
}

bool WriteReportPdf(const RenderedReport &report, const QString &path, QString *error)
{
    QPdfWriter writer(path);
    writer.setPageLayout(report.pageLayout);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Quillmere"));
    QPainter p;
    if (!p.begin(&writer)) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written.").arg(path);
        return false;
    }
    const double scale = writer.resolution() / 1440.0;
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        p.save();
        p.scale(scale, scale);
        PaintReportPage(&p, report, i);
        p.restore();
    }
    if (!p.end()) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written.").arg(path);
        return false;
    }
    return true;
}

bool PrintReport(const RenderedReport &report, QPrinter *printer, QString *error)
{
    printer->setFullPage(true);
    printer->setDocName(report.title);
    int from = 1;
    int to = int(report.pages.size());
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        from = qMax(1, printer->fromPage());
        to = qMin(to, printer->toPage() > 0 ? printer->toPage() : to);
    }
    QPainter p;
    if (!p.begin(printer)) {
        if (error)
            *error = QStringLiteral("The printer cannot be started.");
        return false;
    }
    const double scale = printer->resolution() / 1440.0;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer->newPage();
        p.save();
        p.scale(scale, scale);
        PaintReportPage(&p, report, i - 1);
        p.restore();
    }
    return p.end();
}
