/*
 * Lays out a report definition over fetched rows as pages measured in twips, and paints, prints or
 * writes them as PDF. LayoutReport builds a ReportLayout, whose prepare() measures the page and
 * reserves the header, headings and footer bands. It then turns the records into a list of steps
 * and runs them once in counting mode, recording the step each page starts with. Any page can then
 * be laid out on demand by running from its start step, alone for the preview through a small
 * cache or in sequence for printing and export, and finishPage adds its header, column headings
 * and footer once the page count is known. The layout object owns the fonts, measurements and
 * glyph caches that counting, laying out and painting all share, and ProduceReport chains loading,
 * formula collection, fetching and layout.
 */
#include "reports/reportengine.h"

#include "reports/selectionformula.h"
#include "data/recordset.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <deque>
#if defined(__GLIBC__)
#endif
#include <limits>
#include <vector>

// Builds the name-to-value table that formula references read. A setting that fails to parse with
// an empty message is passed over, while one that fails with a message stops the collection and
// hands that message back. Names are stored in lower case, so of two settings differing only by
// case the later one wins.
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

namespace {

// 1440 twips to the inch over 25.4 mm gives about 56.69 twips a millimetre, so a 15 mm margin is
// about 850 twips; every length of the layout is in twips.
constexpr double kTwipsPerMm = 1440.0 / 25.4;
constexpr double kCellPadX = 60;  // 3 points either side of a cell's text
constexpr double kCellPadY = 24;  // 1.2 points above and below
constexpr double kGroupGap = 120; // space before a group heading
constexpr int kCachedPages = 6;   // pages kept laid out for the preview

int alignFlags(ReportAlign a)
{
    switch (a) {
    case ReportAlign::Center: return Qt::AlignHCenter;
    case ReportAlign::Right: return Qt::AlignRight;
    case ReportAlign::Left: break;
    }
    return Qt::AlignLeft;
}

// Only integer and floating types count, so a number held as text is not a number here and
// compareValues orders it as text.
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

// With fixed decimals the digits are written out, so 2.5 with 2 gives 2.50. Otherwise a whole
// number below 1e15 is written without a point (12.0 gives 12), and anything else with up to 15
// significant digits (12.5 stays 12.5).
QString numberText(double d, int decimals)
{
    if (decimals >= 0)
        return QString::number(d, 'f', decimals);
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// Null gives an empty text. Fixed decimals apply to numbers and to text that reads as a number, so
// "7.5" with 2 prints 7.50; other values, dates among them, go through displayText.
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

// Orders two values for Min and Max: numbers by value, dates by date, and any other pair, mixed
// types included, by their text ignoring case, so "9" held as text sorts after "10" held as text.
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

// dd/mm/yyyy as displayText writes it, without parsing a format each time.
QString dateText(qint64 julianDay)
{
    // The value is a Julian day number. Years outside four digits go to displayText, because the
    // digit arithmetic below writes exactly four year digits.
    const QDate d = QDate::fromJulianDay(julianDay);
    if (d.year() < 1000 || d.year() > 9999)
        return displayText(d);
    // Each part is split into digits by division: day 7 gives 0 and 7, and month 11 gives 1 and 1.
    // The ten characters are day, slash, month, slash and year.
    int y = d.year(), m = d.month(), day = d.day();
    const QChar out[10] = {QChar('0' + day / 10), QChar('0' + day % 10), QLatin1Char('/'),
                           QChar('0' + m / 10),   QChar('0' + m % 10),   QLatin1Char('/'),
                           QChar('0' + y / 1000), QChar('0' + y / 100 % 10), QChar('0' + y / 10 % 10),
                           QChar('0' + y % 10)};
    return QString(out, 10);
}

// What a template is evaluated against: the record range that Count, Sum, Min, Max and Average run
// over, the record whose fields are read, and the page numbers that headers and footers show. The
// defaults mean no record and page 0 of 0.
struct Scope
{
    int first = 0; // records [first, last) for totals
    int last = 0;
    int row = -1;  // the record whose fields are shown; -1: none
    int page = 0;
    int pages = 0;
};

// The body of a report is a list of steps, each at most one block that must
// stay on one page: a record's row, a group's gap, heading or footing, a row
// per group, a row of labels, the summary's rule and its lines. A page is
// known by the step it starts with, so any page can be laid out alone.
enum StepKind : quint8 { RowStep, GroupRowStep, GapStep, HeaderStep, FooterStep, LabelStep, RuleStep, SummaryStep };

// There is one step per record in a long report, so kind and level are bytes. index is the record
// for RowStep, the group number within its level for group steps, and the label row for LabelStep;
// rule and summary steps use 0.
struct Step
{
    StepKind kind = RowStep;
    quint8 level = 0;
    quint32 index = 0; // record, group or row of labels
};

// One pass of laying out: counting pages (heights only), one page, or pages
// one after the other.
struct Flow
{
    // Count measures heights and records page starts. Single lays out one page and stops at its
    // first break. Sequence hands each finished page to pageDone and goes on until lastPage.
    enum Mode { Count, Single, Sequence };
    Mode mode = Count;
    // y is the top of the next block in twips, and step is the index of the step now running,
    // which need() records as a page's start.
    double y = 0;
    size_t step = 0;
    // stopped ends run()'s loop. halted is set only in Sequence mode, when pageDone returned
    // false, so forEachPage can tell a stop apart from reaching lastPage.
    bool stopped = false;
    bool halted = false; // the receiver of the pages asked to stop
    ReportPage page;
    // pageIndex is the page now being filled; lastPage is the last page a Sequence delivers.
    int pageIndex = 0;
    int lastPage = 0;
    std::function<bool(int, const ReportPage &)> pageDone;

    bool placing() const { return mode != Count; }
};

constexpr ushort kLatinEnd = 0x250; // Latin letters end here; beyond them texts are shaped
constexpr double kFitMargin = 0.98; // room left for kerning when a text is judged by its letters

// Everything kept for one distinct font: its metrics and the caches that let counting and painting
// skip shaping. Entries are made by fontFor and never removed, so an index into m_fonts stays
// valid for the layout's life.
struct FontEntry
{
    QFont font;
    QFontMetricsF metrics;
    // The widest glyph of the font, which surelyFits uses as a bound: a Latin text n letters long
    // is no wider than n times this.
    double maxAdvance = 0;
    bool plain = true; // no underline: its texts may be drawn from cached glyphs
    std::vector<double> letters = std::vector<double>(kLatinEnd, -1); // advance of each Latin letter
    // advances holds the widths of shaped texts; glyphs holds runs shaped once for drawing; seen
    // holds texts met once, because glyphRuns shapes a text only when it meets it a second time.
    QHash<QString, double> advances;
    QHash<QString, QList<QGlyphRun>> glyphs;
    QSet<QString> seen;
    // Figures: whether digits and the signs written with them are set side by
    // side, glyph after glyph, as shaping sets them (-1: not looked at yet).
    int figuresPlain = -1;
    QRawFont raw;
    // Indexed by character code. Every figure is below 128, so these arrays cover them all; they
    // are filled only when figuresPlain finds the font plain.
    quint32 figureGlyph[128] = {};
    double figureAdvance[128] = {};
};

// The characters numbers, dates, prices and phone numbers are written with.
bool isFigure(QChar c)
{
    // Space counts as a figure too, so "12 500" and "(01) 234-56" are both figure texts.
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || u == '.' || u == ',' || u == '/' || u == '-' || u == ':' || u == '(' || u == ')'
           || u == '+' || u == ' ';
}

bool allFigures(const QString &text)
{
    for (const QChar c : text) {
        if (!isFigure(c))
            return false;
    }
    // An empty text is not all figures, so it never takes the figure path.
    return !text.isEmpty();
}

// Heights of a column's cells by value, so the page count costs a look-up per
// cell instead of writing and measuring every text.
struct ColumnHeights
{
    int field = -1;     // the column shows this one field (else by text)
    int decimals = -1;
    std::vector<double> byText; // by text number; NaN: not measured yet
    // One hash per kind of cell, indexed by the kind value and keyed by the stored cell. byString
    // holds the heights of texts from templates that are more than one plain field.
    QHash<qint64, double> byValue[6];
    QHash<QString, double> byString;
};

} // namespace

// Holds copies of the definition, the formula values and the print time, shares the rows, and
// keeps everything measured from them. prepare() must run before any other member, since it fills
// the geometry, fonts, column places, steps and page starts that page(), forEachPage() and paint()
// read.
class ReportLayout
{
public:
    ReportLayout(const ReportDefinition &def, std::shared_ptr<const ReportRows> rows,
                 const QHash<QString, QString> &formulas, const QDateTime &printedAt)
        : m_def(def), m_rows(std::move(rows)), m_formulas(formulas), m_printedAt(printedAt)
    {
        m_count = m_rows->size();
    }

    // Public so LayoutReport can copy them into the RenderedReport after prepare(); pageSize is in
    // twips.
    QPageLayout pageLayout;
    QSizeF pageSize;

    // Measures the page and counts the pages; false when progress stops it.
    bool prepare(const ReportProgress &progress)
    {
        // Zero margins here, because the layout applies its own margins and treats the whole sheet
        // as its drawing area.
        pageLayout = QPageLayout(QPageSize(m_def.pageSize), m_def.orientation, QMarginsF(0, 0, 0, 0));
        const QRectF full = pageLayout.fullRectPoints();
        // Points become twips at 20 to the point: A4 portrait is about 595 by 842 points, which
        // makes about 11906 by 16838 twips.
        pageSize = QSizeF(full.width() * 20, full.height() * 20);
        m_left = m_def.marginsMm.left() * kTwipsPerMm;
        m_right = pageSize.width() - m_def.marginsMm.right() * kTwipsPerMm;
        m_top = m_def.marginsMm.top() * kTwipsPerMm;
        m_bottom = pageSize.height() - m_def.marginsMm.bottom() * kTwipsPerMm;
        // When the margins leave less than an inch (1440 twips) of width or height, they are
        // dropped and the whole sheet is used.
        if (m_right - m_left < 1440 || m_bottom - m_top < 1440) {
            m_left = 0;
            m_top = 0;
            m_right = pageSize.width();
            m_bottom = pageSize.height();
        }
        // Indexes of the report's plain font, used for cells, and of its bold form, used for
        // column headings.
        m_baseFont = fontFor(ReportStyle{});
        m_headingFont = fontFor(ReportStyle{true, false, false, 0});
        m_baseHeight = m_fonts.at(m_baseFont).metrics.height();
        placeColumns();

        // Page header and footer are the same height on every page; their
        // text is written as each page is finished.
        Scope measure;
        // Measured as page 1 of 1 over every record, since the real page count is not known yet;
        // the header is taken to have the same height whatever its page number and total.
        measure.first = 0;
        measure.last = m_count;
        measure.page = 1;
        measure.pages = 1;
        m_headerHeight = rowsHeight(m_def.pageHeader, measure);
        // Padding above and below the header band, added only when the header prints something.
        if (!m_def.pageHeader.isEmpty() && m_headerHeight > 0)
            m_headerHeight += kCellPadY * 2;
        m_headingsHeight = m_def.printsLabels() ? 0 : headingsHeight();
        m_footerHeight = rowsHeight(m_def.pageFooter, measure);
        // Three paddings: one above the rule, one between the rule and the text, and one under the
        // last line, matching finishPage.
        if (m_footerHeight > 0)
            m_footerHeight += kCellPadY * 3;
        m_bodyTop = m_top + m_headerHeight + m_headingsHeight;
        m_bodyBottom = m_bottom - m_footerHeight;
        // The body is never shorter than half an inch (720 twips), even when the bands leave less
        // room than that.
        if (m_bodyBottom - m_bodyTop < 720)
            m_bodyBottom = m_bodyTop + 720;

        // The steps must exist before counting, which runs each one in Count mode and fills
        // m_pageStarts.
        buildSteps();
        return countPages(progress);
    }

    // Valid after prepare(). The count is at least 1, since counting always begins with page 0 at
    // step 0.
    int pageCount() const { return int(m_pageStarts.size()); }

    // Lays out one page for the preview, from the step that starts it to the first block that
    // would need another page. A recent page comes from m_cache, which holds up to kCachedPages
    // pages and drops the one laid out earliest; a hit does not move a page in the cache.
    ReportPage page(int p)
    {
        if (p < 0 || p >= pageCount())
            return {};
        for (const auto &[index, laid] : m_cache) {
            if (index == p)
                return laid;
        }
        Flow f;
        f.mode = Flow::Single;
        f.pageIndex = p;
        run(f, m_pageStarts.at(p));
        // The header, headings and footer are added after the body, once the page number and page
        // count can be filled in.
        finishPage(f.page, p);
        if (m_cache.size() >= kCachedPages)
            m_cache.pop_front();
        m_cache.emplace_back(p, f.page);
        return f.page;
    }

    // Lays out pages first to last in one pass and hands each finished page to callback in order,
    // with the range clamped to the pages that exist. It returns false only when callback asked to
    // stop.
    bool forEachPage(int first, int last, const std::function<bool(int, const ReportPage &)> &callback)
    {
        first = qMax(0, first);
        last = qMin(last, pageCount() - 1);
        if (first > last)
            return true;
        Flow f;
        f.mode = Flow::Sequence;
        f.pageIndex = first;
        f.lastPage = last;
        f.pageDone = callback;
        run(f, m_pageStarts.at(first));
        if (f.stopped)
            return !f.halted; // after the last page asked for, or told to stop
        // The steps ran out before another break, so the last page is still open; it is finished
        // and handed over here.
        finishPage(f.page, f.pageIndex);
        return callback(f.pageIndex, f.page);
    }

    // Draws a laid-out page in twips. Wrapping texts are drawn at once. One-line texts become
    // glyphs, either placed by figure advances or taken from cached shaping, and are drawn at the
    // end as one run per raw font; a text that has no cached glyphs yet is drawn directly.
    void paint(QPainter *painter, const ReportPage &pg)
    {
        painter->save();
        // Rules are half a point thick (10 twips).
        painter->setPen(QPen(Qt::black, 10));
        for (const QLineF &l : pg.rules)
            painter->drawLine(l);
        // Texts drawn from cached glyphs are gathered per font and drawn as
        // one run each: a PDF writer's cost is as much per text drawn as per
        // glyph.
        struct Gathered
        {
            QRawFont font;
            QList<quint32> glyphs;
            QList<QPointF> positions;
        };
        QList<Gathered> gathered;
        int current = -1;
        for (const ReportText &t : pg.texts) {
            FontEntry &fe = m_fonts[t.font];
            // The font is set only when it changes, since the texts of a row mostly share one.
            if (t.font != current) {
                painter->setFont(fe.font);
                current = t.font;
            }
            if (t.wraps) {
                painter->drawText(t.rect, t.flags, t.text);
                continue;
            }
            // Finds or adds the collection for this raw font. Only a few fonts are in use, so a
            // linear search is enough.
            auto gather = [&](const QRawFont &font) {
                auto it = std::find_if(gathered.begin(), gathered.end(),
                                       [&](const Gathered &g) { return g.font == font; });
                if (it == gathered.end())
                    it = gathered.insert(gathered.end(), Gathered{font, {}, {}});
                return it;
            };
            // A figure text in a font that sets figures side by side is placed glyph by glyph on
            // the baseline, each glyph moved right by the advance of the one before it, so in "10"
            // the "0" stands one advance of "1" to the right.
            if (allFigures(t.text) && figuresPlain(fe)) {
                const auto it = gather(fe.raw);
                double x = t.baseline.x();
                for (const QChar c : t.text) {
                    it->glyphs << fe.figureGlyph[c.unicode()];
                    it->positions << QPointF(x, t.baseline.y());
                    x += fe.figureAdvance[c.unicode()];
                }
                continue;
            }
            // Null for an underlined font, for an empty text, or for a text met for the first
            // time.
            const QList<QGlyphRun> *runs = glyphRuns(fe, t.text);
            if (!runs) {
                painter->drawText(t.baseline, t.text);
                continue;
            }
            for (const QGlyphRun &run : *runs) {
                const auto it = gather(run.rawFont());
                it->glyphs += run.glyphIndexes();
                for (const QPointF &p : run.positions())
                    it->positions << p + t.baseline;
            }
        }
        // Each gathered run already holds page positions, hence the zero offset.
        for (const Gathered &g : gathered) {
            QGlyphRun run;
            run.setRawFont(g.font);
            run.setGlyphIndexes(g.glyphs);
            run.setPositions(g.positions);
            painter->drawGlyphRun(QPointF(0, 0), run);
        }
        painter->restore();
    }

    // An index outside the font list gives a default font.
    QFont font(int index) const { return index >= 0 && index < int(m_fonts.size()) ? m_fonts.at(index).font : QFont(); }

private:
    // ---- fonts and measuring

    int fontFor(const ReportStyle &st)
    {
        // Returns the index of the font for a style, making each distinct combination of bold,
        // italic, underline and size only once; size 0 takes the report's size.
        const double size = st.size > 0 ? st.size : m_def.fontSize;
        const QString key = QStringLiteral("%1/%2/%3/%4").arg(st.bold).arg(st.italic).arg(st.underline).arg(size);
        const auto it = m_fontIndex.constFind(key);
        if (it != m_fontIndex.constEnd())
            return it.value();
        QFont f(m_def.fontFamily);
        // The pixel size is in twips, because the painter's unit is a twip: 9 points gives 180. It
        // is never below 1.
        f.setPixelSize(qMax(1, qRound(size * 20)));
        f.setBold(st.bold);
        f.setItalic(st.italic);
        f.setUnderline(st.underline);
        // Unhinted, so glyph widths are not rounded to a device's pixel grid.
        f.setHintingPreference(QFont::PreferNoHinting);
        const int index = int(m_fonts.size());
        FontEntry entry{f, QFontMetricsF(f)};
        entry.maxAdvance = entry.metrics.maxWidth();
        // Underlined fonts keep going through drawText, which draws the underline.
        entry.plain = !st.underline;
        m_fonts.push_back(std::move(entry));
        m_fontIndex.insert(key, index);
        return index;
    }

    // Shapes one text of the font on its own line: its glyph runs.
    static QList<QGlyphRun> shape(const QFont &font, const QString &text, double *width = nullptr)
    {
        // A single unwrapped line, so the runs hold every glyph of the text on one baseline.
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        if (width)
            *width = line.horizontalAdvance();
        QList<QGlyphRun> runs = layout.glyphRuns();
        // The line stands at (0, 0), so its glyphs sit at y equal to the ascent. Taking the ascent
        // off makes positions relative to the baseline, which paint() then adds.
        const double ascent = line.ascent();
        for (QGlyphRun &run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF &p : positions)
                p.ry() -= ascent;
            run.setPositions(positions);
        }
        return runs;
    }

    // Whether the font sets figures side by side: every figure has a glyph of
    // the font itself, and every pair of them is shaped as the two glyphs one
    // after the other (no kerning, no substitution). Then a number, a date or
    // a phone number is measured and drawn without shaping it, which is most
    // of the cost of the many texts that appear once in a long report.
    bool figuresPlain(FontEntry &fe)
    {
        // Worked out once per font, and the answer is kept in figuresPlain as 0 or 1.
        if (fe.figuresPlain >= 0)
            return fe.figuresPlain == 1;
        // Set to no before the checks, so any early return leaves the answer as no.
        fe.figuresPlain = 0;
        if (!fe.plain)
            return false;
        fe.raw = QRawFont::fromFont(fe.font);
        if (!fe.raw.isValid())
            return false;
        // The ASCII figures: space, ( ) + , - . / : and the ten digits, 19 characters in all.
        QString figures;
        for (ushort u = 0x20; u < 0x7f; ++u) {
            if (isFigure(QChar(u)))
                figures += QChar(u);
        }
        const QList<quint32> glyphs = fe.raw.glyphIndexesForString(figures);
        if (glyphs.size() != figures.size())
            return false;
        const QList<QPointF> advances = fe.raw.advancesForGlyphIndexes(glyphs);
        for (int i = 0; i < figures.size(); ++i) {
            // Glyph 0 is the font's missing glyph, which means the font lacks this figure.
            if (glyphs.at(i) == 0)
                return false;
            fe.figureGlyph[figures.at(i).unicode()] = glyphs.at(i);
            fe.figureAdvance[figures.at(i).unicode()] = advances.at(i).x();
        }
        // Each of the 19 × 19 = 361 pairs is shaped once per font. Each must come back as one run
        // in this very font, holding the two plain glyphs, with the second exactly one advance
        // after the first on the same line and the width equal to the sum of both advances.
        for (const QChar a : figures) {
            for (const QChar b : figures) {
                const QString pair = QString(a) + b;
                double width = 0;
                const QList<QGlyphRun> runs = shape(fe.font, pair, &width);
                if (runs.size() != 1 || runs.first().rawFont() != fe.raw)
                    return false;
                const QList<quint32> shaped = runs.first().glyphIndexes();
                const QList<QPointF> at = runs.first().positions();
                const double first = fe.figureAdvance[a.unicode()];
                if (shaped != QList<quint32>{fe.figureGlyph[a.unicode()], fe.figureGlyph[b.unicode()]}
                    || at.size() != 2 || at.at(0).x() != 0 || at.at(1).x() != first || at.at(0).y() != at.at(1).y()
                    || width != first + fe.figureAdvance[b.unicode()])
                    return false;
            }
        }
        fe.figuresPlain = 1;
        return true;
    }

    double advance(int font, const QString &text)
    {
        // Width of a text on one line. Figure texts are measured by summing figure advances;
        // others are measured and cached per font.
        FontEntry &fe = m_fonts[font];
        if (allFigures(text) && figuresPlain(fe)) {
            double a = 0;
            for (const QChar c : text)
                a += fe.figureAdvance[c.unicode()];
            return a;
        }
        // Names, subjects and statuses repeat down a long report.
        QHash<QString, double> &cache = m_fonts[font].advances;
        const auto it = cache.constFind(text);
        if (it != cache.constEnd())
            return it.value();
        // The cache is emptied once it passes 50000 texts, which bounds its memory on long
        // reports.
        if (cache.size() > 50000)
            cache.clear();
        const double a = m_fonts.at(font).metrics.horizontalAdvance(text);
        cache.insert(text, a);
        return a;
    }

    // Whether a text without line breaks fits the width on one line. Latin
    // text is judged by its letters' widths when it is clearly short enough:
    // shaping Latin text only narrows it (kerning, ligatures) and a margin
    // covers the rare pair set wider. The rest is shaped and measured, and
    // *exact is its width.
    bool fits(int font, const QString &text, double width, double *exact)
    {
        if (surelyFits(font, text, width))
            return true;
        *exact = advance(font, text);
        return *exact <= width;
    }

    // The first part of fits(): true when the text is judged to fit without
    // shaping it.
    bool surelyFits(int font, const QString &text, double width)
    {
        FontEntry &fe = m_fonts[font];
        // Quick test: a Latin text fits if its length times the widest glyph does, so 10 letters
        // with a widest glyph of 200 twips fit a width of 2000 at once.
        if (text.size() * fe.maxAdvance <= width) {
            bool latin = true;
            for (const QChar c : text)
                latin = latin && c.unicode() < kLatinEnd;
            if (latin)
                return true;
        }
        // Otherwise each Latin letter's width is summed, each letter measured once and kept in
        // letters. Any character from kLatinEnd up ends the test with false. The sum must be
        // within 98% of the width: in a width of 2000 the limit is 1960, so a sum of 1950 passes
        // and 1970 does not.
        double sum = 0;
        bool latin = true;
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if (u >= kLatinEnd) {
                latin = false;
                break;
            }
            double &letter = fe.letters[u];
            if (letter < 0)
                letter = fe.metrics.horizontalAdvance(c);
            sum += letter;
        }
        return latin && sum <= width * kFitMargin;
    }

    // A text seen before is drawn from glyphs shaped once; shaping it for
    // every record is most of the cost of painting a long report.
    const QList<QGlyphRun> *glyphRuns(FontEntry &fe, const QString &text)
    {
        // Underlined fonts and empty texts are always drawn directly.
        if (!fe.plain || text.isEmpty())
            return nullptr;
        const auto it = fe.glyphs.constFind(text);
        if (it != fe.glyphs.constEnd())
            return &it.value();
        // The first sighting only records the text and shaping waits for a second, so a text that
        // appears once costs a single direct draw. The set is emptied above 100000 texts and the
        // glyph cache above 20000.
        if (!fe.seen.contains(text)) {
            if (fe.seen.size() > 100000)
                fe.seen.clear();
            fe.seen.insert(text);
            return nullptr;
        }
        if (fe.glyphs.size() > 20000)
            fe.glyphs.clear();
        // The pointer refers into the hash and stays valid only until the cache next changes;
        // paint() reads it before its next call.
        return &fe.glyphs.insert(text, shape(fe.font, text)).value();
    }

    // Measures a text for a box of the given width at (0, 0); place() moves
    // it to its position. A text that fits on one line is drawn from its
    // baseline, the rest wrap inside the box.
    ReportText measure(const QString &text, int font, ReportAlign align, double width, double *height)
    {
        const QFontMetricsF &fm = m_fonts.at(font).metrics;
        ReportText t;
        t.text = text;
        t.font = font;
        t.flags = alignFlags(align) | Qt::AlignTop;
        // Explicit line breaks always wrap.
        bool oneLine = !text.contains(QLatin1Char('\n'));
        double a = -1;
        if (oneLine)
            oneLine = fits(font, text, width, &a);
        if (oneLine) {
            // a is still -1 when surelyFits settled the fit. Left-aligned text needs no width,
            // while the other alignments do.
            if (align != ReportAlign::Left && a < 0)
                a = advance(font, text);
            *height = fm.height();
            // Right alignment puts a 600-twip text in a 2000-twip box at 1400, and centring puts
            // it at 700.
            const double offset = align == ReportAlign::Left ? 0
                                  : align == ReportAlign::Right ? width - a
                                                                : (width - a) / 2;
            // The baseline lies one ascent below the top of the box.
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
        // Moves a measured text to page coordinates; rect and baseline move together.
        t.rect.translate(x, y);
        t.baseline += QPointF(x, y);
        page.texts << std::move(t);
    }

    // ---- values

    QString fieldText(int row, int field, int decimals) const
    {
        // An out-of-range row, such as a Scope row of -1, gives an empty text.
        if (row < 0 || row >= m_count)
            return {};
        // The common kinds are written straight from the stored cell: text trimmed, dates as
        // dd/mm/yyyy from a Julian day, and integers in full. Text and integers with fixed
        // decimals, and every other kind, go through valueText, so "3" with 2 decimals prints
        // 3.00.
        switch (m_rows->kind(row, field)) {
        case ReportRows::Null:
            return {};
        case ReportRows::Text:
            if (decimals < 0)
                return m_rows->text(row, field).trimmed();
            break;
        case ReportRows::Date:
            return dateText(m_rows->cell(row, field));
        case ReportRows::Integer:
            if (decimals < 0)
                return QString::number(m_rows->cell(row, field));
            break;
        default:
            break;
        }
        return valueText(m_rows->value(row, field), decimals);
    }

    QString evaluate(const ReportTemplate &tpl, const Scope &s, bool *allEmpty)
    {
        // Joins a template's parts into one text for a scope. *allEmpty reports a template that
        // names values but got only empty ones, such as "{t.a}, {t.b}" with both empty, so callers
        // can drop the ", " rather than print it. A template of literals alone never counts as
        // empty.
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
                piece = fieldText(s.row, p.field, p.decimals);
                break;
            case TemplatePart::Formula:
                // An unknown formula name gives an empty text.
                piece = m_formulas.value(p.text);
                break;
            case TemplatePart::Page:
                piece = QString::number(s.page);
                break;
            case TemplatePart::Pages:
                piece = QString::number(s.pages);
                break;
            case TemplatePart::PrintDate:
                // The print date and time both come from one printedAt, so every page shows the
                // same moment.
                piece = m_printedAt.date().toString(QStringLiteral("dd/MM/yyyy"));
                break;
            case TemplatePart::PrintTime:
                piece = m_printedAt.time().toString(QStringLiteral("hh:mm"));
                break;
            case TemplatePart::Count:
                // The number of records in the scope: 1 for a record's scope, and a group's size
                // for a group.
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

    QString total(const TemplatePart &p, const Scope &s)
    {
        // Totals of the whole report stand in every page heading and footing
        // and in the summary: each is worked out once.
        const bool whole = s.first <= 0 && s.last >= m_count;
        // Only whole-report totals are cached, keyed by kind, field and decimals; group totals are
        // worked out each time they are asked for.
        const QString key = whole ? QStringLiteral("%1/%2/%3").arg(p.kind).arg(p.field).arg(p.decimals) : QString();
        if (whole) {
            const auto it = m_totals.constFind(key);
            if (it != m_totals.constEnd())
                return it.value();
        }
        double sum = 0;
        int n = 0;
        QVariant best;
        const bool extreme = p.kind == TemplatePart::Min || p.kind == TemplatePart::Max;
        // Nulls are passed over for every kind. Sum and Average read integer cells directly and
        // take other kinds through their value as a number.
        for (int r = qMax(0, s.first); r < s.last && r < m_count; ++r) {
            const ReportRows::Kind k = m_rows->kind(r, p.field);
            if (k == ReportRows::Null)
                continue;
            if (!extreme && k == ReportRows::Integer) {
                sum += double(m_rows->cell(r, p.field));
                ++n;
                continue;
            }
            const QVariant v = m_rows->value(r, p.field);
            if (extreme) {
                // The first non-null value becomes best. After that only a strictly smaller value
                // (Min) or larger value (Max) replaces it, so of equal values the first one is
                // kept.
                const int c = best.isNull() ? 0 : compareValues(v, best);
                if (best.isNull() || (p.kind == TemplatePart::Min ? c < 0 : c > 0))
                    best = v;
                continue;
            }
            sum += v.toDouble();
            ++n;
        }
        QString out;
        switch (p.kind) {
        case TemplatePart::Min:
        case TemplatePart::Max:
            out = valueText(best, p.decimals);
            break;
        case TemplatePart::Average:
            // The average of 2, 3, null and 7 is 12 over 3, written 4. Average with no values
            // gives an empty text, while Sum with no values gives 0.
            out = n ? numberText(sum / n, p.decimals) : QString();
            break;
        default:
            out = numberText(sum, p.decimals);
            break;
        }
        if (whole)
            m_totals.insert(key, out);
        return out;
    }

    // ---- rows of free text (headers, footers, summary, group lines)

    struct EvaluatedRow
    {
        // Texts of a row measured at x 0 across the body width. height is the tallest item, and
        // any is false when every item was dropped.
        QList<ReportText> items;
        double height = 0;
        bool any = false;
    };

    EvaluatedRow evaluateRow(const ReportRow &row, const Scope &s, bool keep = true)
    {
        // Every item is measured across the whole body width, so a row's left, centre and right
        // items share one band and are set apart only by their alignment. With keep false only
        // height and any are filled, which is enough for counting.
        EvaluatedRow out;
        const double width = m_right - m_left;
        for (const ReportItem &it : row.items) {
            bool empty = false;
            const QString text = evaluate(it.text, s, &empty).trimmed();
            if (empty || (text.isEmpty() && it.text.namesValues()))
                continue; // a line whose values are all empty takes no space
            double h = 0;
            ReportText t = measure(text, fontFor(it.style), it.align, width, &h);
            if (keep)
                out.items << std::move(t);
            out.any = true;
            out.height = qMax(out.height, h);
        }
        return out;
    }

    double rowsHeight(const QList<ReportRow> &rows, const Scope &s)
    {
        // The sum of the rows' heights; rows that print nothing add 0.
        double h = 0;
        for (const ReportRow &r : rows)
            h += evaluateRow(r, s, false).height;
        return h;
    }

    void placeRow(ReportPage &page, const EvaluatedRow &row, double y)
    {
        for (const ReportText &t : row.items)
            place(page, t, m_left, y);
    }

    // ---- columns

    void placeColumns()
    {
        // Fixed columns take their width and the rest share what is left equally. For a body of
        // about 10205 twips (A4 with 15 mm margins), one 40 mm column (about 2268 twips) and two
        // shared ones, each shared column gets about 3969.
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
        // When the fixed widths exceed the body, every column is scaled down: 12000 twips of fixed
        // columns in 10205 shrink by about 0.85, and shared columns get 0.
        const double shrink = total > width && total > 0 ? width / total : 1.0;
        double x = m_left;
        for (const ReportColumn &c : m_def.columns) {
            const double w = (c.widthMm > 0 ? c.widthMm * kTwipsPerMm : rest) * shrink;
            m_columnX << x;
            m_columnW << w;
            x += w;
            ColumnHeights heights;
            const QList<TemplatePart> &parts = c.content.parts;
            // A column that is exactly one field gets its cell heights cached by value, as
            // cellHeight reads them.
            if (parts.size() == 1 && parts.first().kind == TemplatePart::Field) {
                heights.field = parts.first().field;
                heights.decimals = parts.first().decimals;
            }
            m_columnHeights.push_back(std::move(heights));
        }
    }

    double headingsHeight()
    {
        // Measures each heading in bold within its cell and keeps the texts for finishPage. The
        // band is the tallest heading plus padding above and below.
        double h = 0;
        for (int i = 0; i < m_def.columns.size(); ++i) {
            double one = 0;
            m_headings << measure(m_def.columns.at(i).heading, m_headingFont, m_def.columns.at(i).align, cellWidth(i), &one);
            h = qMax(h, one);
        }
        return h + kCellPadY * 2;
    }

    // Cell width inside 60 twips of padding on each side, never below 1.
    double cellWidth(int column) const { return qMax(1.0, m_columnW.at(column) - 2 * kCellPadX); }

    QString cellText(int column, const Scope &s)
    {
        const ReportColumn &c = m_def.columns.at(column);
        // A cell whose values are all empty stays empty, separators and all.
        bool empty = false;
        const QString text = evaluate(c.content, s, &empty).trimmed();
        return empty ? QString() : text;
    }

    double textHeight(int column, const QString &text)
    {
        // Empty cells take no height, though columnsRow still gives the row at least one line.
        if (text.isEmpty())
            return 0;
        double h = 0;
        measure(text, m_baseFont, m_def.columns.at(column).align, cellWidth(column), &h);
        return h;
    }

    // The height a cell of a record takes, as placing it would find it.
    double cellHeight(int column, int row)
    {
        // Gives counting a cell's height without writing its text wherever a cached answer exists.
        ColumnHeights &c = m_columnHeights[column];
        if (c.field >= 0) {
            const ReportRows::Kind k = m_rows->kind(row, c.field);
            if (k == ReportRows::Null)
                return 0;
            const qint64 cell = m_rows->cell(row, c.field);
            // For text cells the cell value serves as a text number, a slot in byText. The vector
            // grows to the rows' text count, with NaN marking slots not yet measured.
            if (k == ReportRows::Text) {
                if (size_t(cell) >= c.byText.size())
                    c.byText.resize(size_t(m_rows->textCount()), std::numeric_limits<double>::quiet_NaN());
                double &h = c.byText[size_t(cell)];
                if (std::isnan(h))
                    h = textHeight(column, fieldText(row, c.field, c.decimals));
                return h;
            }
            // For other kinds there is one hash per kind, keyed by the stored cell, so a date or
            // integer seen before costs a single look-up.
            QHash<qint64, double> &byValue = c.byValue[k];
            const auto it = byValue.constFind(cell);
            if (it != byValue.constEnd())
                return it.value();
            const double h = textHeight(column, fieldText(row, c.field, c.decimals));
            byValue.insert(cell, h);
            return h;
        }
        // A column built from a template has its text written for the record.
        Scope s;
        s.first = row;
        s.last = row + 1;
        s.row = row;
        const QString text = cellText(column, s);
        // Most such texts (a title and a name) are judged at once; only those
        // that had to be shaped are worth remembering.
        if (text.isEmpty())
            return 0;
        // A short one-line Latin text is one line high and needs no measuring.
        if (!text.contains(QLatin1Char('\n')) && surelyFits(m_baseFont, text, cellWidth(column)))
            return m_baseHeight;
        const auto it = c.byString.constFind(text);
        if (it != c.byString.constEnd())
            return it.value();
        // Bounded at 100000 texts, and cleared rather than trimmed when it passes that.
        if (c.byString.size() > 100000)
            c.byString.clear();
        const double h = textHeight(column, text);
        c.byString.insert(text, h);
        return h;
    }

    void columnsRow(Flow &f, const Scope &s, bool oneRecord)
    {
        // Prints one row of cells, either for a record (oneRecord) or for a group in Groups mode.
        // When only counting a record's row, heights come from cellHeight; otherwise the texts are
        // written and measured, and kept when placing.
        QList<ReportText> cells;
        double h = 0;
        if (!f.placing() && oneRecord) {
            for (int i = 0; i < m_def.columns.size(); ++i)
                h = qMax(h, cellHeight(i, s.row));
        } else {
            for (int i = 0; i < m_def.columns.size(); ++i) {
                const QString text = cellText(i, s);
                if (text.isEmpty())
                    continue;
                double one = 0;
                ReportText t = measure(text, m_baseFont, m_def.columns.at(i).align, cellWidth(i), &one);
                if (f.placing()) {
                    // Cells move to their column now and to the row's y only after need(), which
                    // may have moved the flow to a new page.
                    t.rect.moveLeft(m_columnX.at(i) + kCellPadX);
                    t.baseline.rx() += m_columnX.at(i) + kCellPadX;
                    cells << std::move(t);
                }
                h = qMax(h, one);
            }
        }
        // A row is at least one base line high, plus padding above and below.
        h = qMax(h, m_baseHeight) + kCellPadY * 2;
        // When the row would cross the bottom of the body on a non-empty page, need() breaks the
        // page. In Single mode, or at the end of a Sequence, the row is left for the next page.
        if (need(f, h))
            return;
        for (const ReportText &t : cells)
            place(f.page, t, 0, f.y + kCellPadY);
        f.page.hasRows = true;
        f.y += h;
    }

    // The height of a one-line row, used to keep headings and rules from ending a page alone.
    double typicalRowHeight() const { return m_baseHeight + kCellPadY * 2; }

    // ---- steps

    void addStep(StepKind kind, int level, qint64 index)
    {
        // index is narrowed to 32 bits and level to 8.
        m_steps.push_back(Step{kind, quint8(level), quint32(index)});
    }

    void buildSteps()
    {
        // Turns the records into steps in print order. For one group level over records keyed A A
        // B B B it makes Gap, Header, Row 0, Row 1, Footer, Gap, Header, Row 2, Row 3, Row 4,
        // Footer, with group starts 0, 2, 5. In Groups mode the deepest level instead gives one
        // GroupRow per group and no footer.
        const int n = m_count;
        if (m_def.printsLabels()) {
            const int across = m_def.labels.across;
            // One label step per row of labels, rounded up, so 7 records three across make 3.
            for (int k = 0; k < (n + across - 1) / across; ++k)
                addStep(LabelStep, 0, k);
        } else if (m_def.groups.isEmpty()) {
            m_steps.reserve(size_t(n) + 2);
            for (int r = 0; r < n; ++r)
                addStep(RowStep, 0, r);
        } else {
            const int levels = int(m_def.groups.size());
            const bool summaryRows = m_def.rows == ReportDefinition::Rows::Groups;
            m_groupStarts.assign(size_t(levels), {});
            // Closing a group adds its footer. The deepest level in Groups mode has none, because
            // its single row stands for the whole group.
            auto close = [&](int level) {
                if (!(summaryRows && level == levels - 1))
                    addStep(FooterStep, level, qint64(m_groupStarts[level].size()) - 1);
            };
            for (int r = 0; r < n; ++r) {
                // A group ends where its field changes from the group's first
                // record, or where the group around it ends.
                int changed = r == 0 ? 0 : levels;
                for (int level = 0; r > 0 && level < levels; ++level) {
                    if (!m_rows->sameKey(m_groupStarts[level].back(), r, m_def.groups.at(level).field)) {
                        changed = level;
                        break;
                    }
                }
                if (changed < levels) {
                    if (r > 0) {
                        // Inner groups close before outer ones, and every level from changed
                        // inward opens anew, even where an inner key stayed the same.
                        for (int level = levels - 1; level >= changed; --level)
                            close(level);
                    }
                    for (int level = changed; level < levels; ++level) {
                        const qint64 g = qint64(m_groupStarts[level].size());
                        m_groupStarts[level].push_back(r);
                        if (summaryRows && level == levels - 1) {
                            addStep(GroupRowStep, level, g);
                        } else {
                            addStep(GapStep, level, g);
                            addStep(HeaderStep, level, g);
                        }
                    }
                }
                if (!summaryRows)
                    addStep(RowStep, 0, r);
            }
            if (n > 0) {
                for (int level = levels - 1; level >= 0; --level)
                    close(level);
            }
            // Each level's starts end with the record count, so group g spans starts[g] to
            // starts[g+1].
            for (std::vector<int> &starts : m_groupStarts)
                starts.push_back(n);
        }
        // The summary follows the records as one rule step and one step for its rows.
        if (!m_def.summary.isEmpty()) {
            addStep(RuleStep, 0, 0);
            addStep(SummaryStep, 0, 0);
        }
    }

    Scope groupScope(const Step &st) const
    {
        // A group step's scope: its records for totals, and its first record for field values.
        const std::vector<int> &starts = m_groupStarts.at(st.level);
        Scope s;
        s.first = starts.at(st.index);
        s.last = starts.at(st.index + 1);
        s.row = s.first;
        return s;
    }

    // Starts a new page when a block of this height would not fit, unless the
    // page is still empty (a block taller than a page is printed anyway).
    // True when the flow ends here: the block is then not placed.
    bool need(Flow &f, double height)
    {
        // There is no break while the block fits, or while the flow is still at the top of the
        // body (within half a twip).
        if (!(f.y + height > m_bodyBottom && f.y > m_bodyTop + 0.5))
            return false;
        switch (f.mode) {
        case Flow::Count:
            // When counting, the step now running starts the new page, so a later run from that
            // step reproduces the page exactly.
            m_pageStarts.push_back(quint32(f.step));
            break;
        case Flow::Single:
            // In Single mode this page is complete, and the block is left for the next page.
            f.stopped = true;
            return true;
        case Flow::Sequence:
            finishPage(f.page, f.pageIndex);
            // In Sequence mode the finished page is handed over, and the flow stops after lastPage
            // or when asked to.
            if (!f.pageDone(f.pageIndex, f.page))
                f.halted = true;
            if (f.halted || f.pageIndex >= f.lastPage) {
                f.stopped = true;
                return true;
            }
            ++f.pageIndex;
            f.page = ReportPage{};
            break;
        }
        // A new page starts at the body top with the repeated group headers in every mode, so
        // counting and laying out agree on heights.
        f.y = m_bodyTop;
        repeatGroupHeaders(f);
        return false;
    }

    // The first row, at each group level, of the group that the step lies
    // inside of and that began before it (-1 where none is under way).
    std::vector<int> groupsUnderWay(const Step &st) const
    {
        const int levels = int(m_def.groups.size());
        std::vector<int> rows(size_t(levels), -1);
        int row = -1, deepest = -1; // a row of the step, and the last level that holds it
        // Finds the row that locates the step and how deep its enclosing groups go. A record lies
        // in every level, and a footer lies in its own group and those around it. A gap, header or
        // group row begins its own level's group, so only the outer levels count for it.
        switch (st.kind) {
        case RowStep:
            row = int(st.index);
            deepest = levels - 1;
            break;
        case FooterStep:
            row = m_groupStarts.at(st.level).at(st.index);
            deepest = st.level;
            break;
        case GapStep:
        case HeaderStep:
        case GroupRowStep:
            row = m_groupStarts.at(st.level).at(st.index);
            deepest = st.level - 1;
            break;
        default:
            break;
        }
        for (int level = 0; level <= deepest && row >= 0; ++level) {
            const std::vector<int> &starts = m_groupStarts.at(level);
            // The group holding row is the last start not after it: with starts 0, 2, 5, row 3
            // finds 2.
            const auto it = std::upper_bound(starts.begin(), starts.end(), row);
            rows[size_t(level)] = int(*(it - 1));
        }
        return rows;
    }

    // At the top of a page: the headers of the groups that go on from the
    // page before, for the groups that ask for it, marked "(continued)".
    void repeatGroupHeaders(Flow &f)
    {
        // Nothing repeats when there are no groups or when the flow is past the last step.
        if (m_def.groups.isEmpty() || f.step >= m_steps.size())
            return;
        const std::vector<int> underWay = groupsUnderWay(m_steps[f.step]);
        for (size_t level = 0; level < underWay.size(); ++level) {
            const ReportGroup &g = m_def.groups.at(int(level));
            if (!g.repeat || underWay[level] < 0 || g.header.isEmpty())
                continue;
            const std::vector<int> &starts = m_groupStarts.at(level);
            // underWay holds a group's first record, which is found exactly in starts; the entry
            // after it is that group's end.
            const auto it = std::lower_bound(starts.begin(), starts.end(), underWay[level]);
            Scope s;
            s.first = underWay[level];
            s.last = *(it + 1);
            s.row = s.first;
            // A copy, so the " (continued)" mark goes only on this repeat; it is added to the
            // first item of the first header row.
            QList<ReportRow> rows = g.header;
            ReportTemplate &first = rows.first().items.first().text;
            first.parts.append(TemplatePart{TemplatePart::Literal, QStringLiteral(" (continued)")});
            for (const ReportRow &r : rows) {
                // Evaluated in every mode so that counted heights match laid-out ones. Unlike
                // rowsBlock, this block is placed without checking for room.
                const EvaluatedRow e = evaluateRow(r, s, f.placing());
                if (!e.any)
                    continue;
                if (f.placing())
                    placeRow(f.page, e, f.y);
                f.y += e.height;
            }
        }
    }

    void run(Flow &f, size_t from)
    {
        // Runs the steps from a page's start with the flow at the body top. Any page after the
        // first begins after a break, so its repeated group headers are laid here just as need()
        // laid them when counting.
        f.y = m_bodyTop;
        f.step = from;
        if (from > 0)
            repeatGroupHeaders(f);
        for (; f.step < m_steps.size() && !f.stopped; ++f.step)
            runStep(f, m_steps[f.step]);
    }

    bool countPages(const ReportProgress &progress)
    {
        // Page 0 starts at step 0, and need() adds each later start.
        m_pageStarts.assign(1, 0);
        Flow f;
        f.mode = Flow::Count;
        f.y = m_bodyTop;
        const size_t n = m_steps.size();
        for (f.step = 0; f.step < n; ++f.step) {
            runStep(f, m_steps[f.step]);
            // Progress is asked every 8192 steps with the steps done and the total; false abandons
            // counting and prepare() along with it.
            if (progress && f.step % 8192 == 8191 && !progress(qint64(f.step), qint64(n)))
                return false;
        }
        return true;
    }

    void rowsBlock(Flow &f, const QList<ReportRow> &rows, const Scope &s, double keepWith = 0)
    {
        // Places rows as one block that stays on one page, dropping rows that print nothing.
        // keepWith adds room that must follow the block, so a group header is never the last thing
        // on a page without a row under it.
        QList<EvaluatedRow> evaluated;
        double total = 0;
        for (const ReportRow &r : rows) {
            EvaluatedRow e = evaluateRow(r, s, f.placing());
            if (!e.any)
                continue;
            total += e.height;
            evaluated << std::move(e);
        }
        if (evaluated.isEmpty())
            return;
        if (need(f, total + keepWith))
            return;
        for (const EvaluatedRow &e : evaluated) {
            placeRow(f.page, e, f.y);
            f.y += e.height;
        }
    }

    void runStep(Flow &f, const Step &st)
    {
        switch (st.kind) {
        case RowStep: {
            // A record's row uses the scope of that one record.
            Scope s;
            s.first = int(st.index);
            s.last = s.first + 1;
            s.row = s.first;
            columnsRow(f, s, true);
            break;
        }
        case GroupRowStep:
            columnsRow(f, groupScope(st), false);
            break;
        case GapStep:
            // A gap is added only for groups with a header, and not at the top of a page. It asks
            // for room for the gap plus two rows, so the page breaks here rather than leaving a
            // heading at the bottom.
            if (!m_def.groups.at(st.level).header.isEmpty() && f.y > m_bodyTop + 0.5) {
                if (need(f, kGroupGap + typicalRowHeight() * 2))
                    return;
                // need() may have begun a new page, and then no gap is added.
                if (f.y > m_bodyTop + 0.5)
                    f.y += kGroupGap;
            }
            break;
        case HeaderStep:
            rowsBlock(f, m_def.groups.at(st.level).header, groupScope(st), typicalRowHeight());
            break;
        case FooterStep:
            rowsBlock(f, m_def.groups.at(st.level).footer, groupScope(st));
            break;
        case LabelStep:
            labelRow(f, int(st.index));
            break;
        case RuleStep:
            // The rule needs room for its padding and for one summary row.
            if (need(f, kCellPadY * 4 + typicalRowHeight()))
                return;
            f.y += kCellPadY * 2;
            if (f.placing())
                f.page.rules << QLineF(m_left, f.y, m_right, f.y);
            f.y += kCellPadY * 2;
            break;
        case SummaryStep: {
            Scope s;
            s.first = 0;
            s.last = m_count;
            // Summary totals run over all records, and fields are read from the first record, or
            // from none when there are no records.
            s.row = s.last > 0 ? 0 : -1;
            rowsBlock(f, m_def.summary, s);
            break;
        }
        }
    }

    // ---- labels

    void labelRow(Flow &f, int k)
    {
        const ReportLabels &l = m_def.labels;
        const double gap = l.gapMm * kTwipsPerMm;
        // Lays one row of labels. On a body of about 10205 twips, three labels across with a 4 mm
        // gap (about 227 twips) are about 3250 twips wide each; a height of 35 mm is about 1984
        // twips.
        const double width = ((m_right - m_left) - gap * (l.across - 1)) / l.across;
        const double height = l.heightMm * kTwipsPerMm;
        if (need(f, height))
            return;
        if (f.placing()) {
            for (int col = 0; col < l.across; ++col) {
                const int r = k * l.across + col;
                // The last row may be short: 7 records three across leave one label in row 2.
                if (r >= m_count)
                    break;
                Scope s;
                s.first = r;
                s.last = r + 1;
                s.row = r;
                layLabel(f.page, s, m_left + col * (width + gap), f.y, width, height);
            }
        }
        // The gap also goes below each row, the last row on a page included.
        f.y += height + gap;
    }

    // One label. Lines wrap inside its width; when they do not all fit its
    // height, the whole label is set smaller, never a line left out. Past
    // the smallest size, the line that reaches the bottom ends in "..." so
    // the cut shows.
    void layLabel(ReportPage &page, const Scope &s, double x, double top, double width, double height)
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
        // Inner width, inside the cell padding on both sides.
        const double inner = width - 2 * kCellPadX;
        const double bottom = top + height;
        constexpr double kSmallestScale = 0.5;
        auto styleAt = [this](ReportStyle st, double scale) {
            st.size = (st.size > 0 ? st.size : m_def.fontSize) * scale;
            return st;
        };
        double scale = 1.0;
        // The scales tried are 1, 0.9, 0.81 and so on down to about 0.53. The next one, about
        // 0.48, is below the smallest, so the loop ends there even if the lines still overflow.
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
            // The line that would cross the bottom is cut to one line ending in an ellipsis
            // (U+2026), and no line after it is placed.
            if (y + h > bottom) {
                const QString cut = m_fonts.at(font).metrics.elidedText(
                    QString(line.text).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, inner);
                t = measure(cut.endsWith(QChar(0x2026)) ? cut : cut + QChar(0x2026), font, line.align, inner, &h);
                place(page, t, x + kCellPadX, y);
                break;
            }
            place(page, t, x + kCellPadX, y);
            y += h;
        }
    }

    // ---- page heading and footing

    void finishPage(ReportPage &pg, int p)
    {
        // Totals here span the whole report, and page numbers are 1-based, with the count found in
        // prepare().
        Scope s;
        s.first = 0;
        s.last = m_count;
        s.page = p + 1;
        s.pages = pageCount();
        double y = m_top;
        for (const ReportRow &r : m_def.pageHeader) {
            const EvaluatedRow e = evaluateRow(r, s);
            placeRow(pg, e, y);
            y += e.height;
        }
        // Column headings over no rows (a summary carried to a page of its
        // own) would read as an empty table.
        if (!m_def.columns.isEmpty() && pg.hasRows) {
            // Headings sit just below the header band, between two rules, in the height reserved
            // on every page.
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
            // The footer rule stands one padding above the first footer line, and the footer text
            // ends one padding above the bottom margin.
            double fy = m_bottom - m_footerHeight + kCellPadY * 2;
            pg.rules << QLineF(m_left, fy - kCellPadY, m_right, fy - kCellPadY);
            for (const ReportRow &r : m_def.pageFooter) {
                const EvaluatedRow e = evaluateRow(r, s);
                placeRow(pg, e, fy);
                fy += e.height;
            }
        }
    }

    // Kept as copies because the layout lives on in the RenderedReport after LayoutReport returns;
    // the rows are shared with the caller.
    const ReportDefinition m_def;
    const std::shared_ptr<const ReportRows> m_rows;
    const QHash<QString, QString> m_formulas;
    const QDateTime m_printedAt;
    int m_count = 0;

    std::deque<FontEntry> m_fonts; // a deque: entries stay where they are as fonts are added
    QHash<QString, int> m_fontIndex;
    QList<ReportText> m_headings;
    int m_baseFont = 0;
    int m_headingFont = 0;
    double m_baseHeight = 0;
    QList<double> m_columnX;
    QList<double> m_columnW;
    std::vector<ColumnHeights> m_columnHeights;
    double m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    // Heights of the header, headings and footer bands, fixed by prepare().
    double m_headerHeight = 0, m_headingsHeight = 0, m_footerHeight = 0;
    // The area that the steps fill on every page.
    double m_bodyTop = 0, m_bodyBottom = 0;

    std::vector<Step> m_steps;
    std::vector<std::vector<int>> m_groupStarts; // per level: each group's first record, then the end
    std::vector<quint32> m_pageStarts;           // per page: its first step
    // Whole-report totals, keyed by kind, field and decimals, as total() builds the key.
    QHash<QString, QString> m_totals;
    // Pages laid out recently for page(), oldest first.
    std::deque<std::pair<int, ReportPage>> m_cache;
};

// ---------------------------------------------------------------------------

qsizetype ReportPages::size() const
{
    // A page set with no layout has no pages.
    return m_layout ? m_layout->pageCount() : 0;
}

ReportPage ReportPages::at(qsizetype page) const
{
    return m_layout ? m_layout->page(int(page)) : ReportPage{};
}

QString RenderedReport::pageText(int page) const
{
    // Plain text of a page in reading order. Texts whose tops are within one twip of each other
    // form a line, read left to right; lines are joined by newlines, and texts within a line by
    // spaces.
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

QFont RenderedReport::font(int index) const
{
    return layout ? layout->font(index) : QFont();
}

std::shared_ptr<RenderedReport> LayoutReport(const ReportDefinition &definition,
                                             std::shared_ptr<const ReportRows> rows,
                                             const QHash<QString, QString> &formulas, const QString &title,
                                             const QDateTime &printedAt, const ReportProgress &progress)
{
    // The count is read before the rows are moved into the layout.
    const int count = rows->size();
    auto layout = std::make_shared<ReportLayout>(definition, std::move(rows), formulas, printedAt);
    // Only a stop from progress makes prepare() fail, and the caller then gets no report.
    if (!layout->prepare(progress))
        return {};
    auto out = std::make_shared<RenderedReport>();
    out->title = title;
    out->pageLayout = layout->pageLayout;
    out->pageSize = layout->pageSize;
    out->recordCount = count;
    // No page is laid out here; ReportPages asks the layout for each page when it is needed.
    out->pages = ReportPages(layout);
    out->layout = layout;
    return out;
}

std::shared_ptr<RenderedReport> ProduceReport(const QString &definitionPath, const ReportRequest &request,
                                              QString *error, const ReportProgress &progress, bool *stopped)
{
    // Reads the definition, collects the formula settings, fetches the rows with the selection and
    // sort, then lays them out. The first step that fails returns null, with *error set by that
    // step.
    if (stopped)
        *stopped = false;
    ReportDefinition def;
    if (!ReportDefinition::load(definitionPath, &def, error))
        return {};
    QHash<QString, QString> formulas;
    if (!CollectFormulas(request.formulas, &formulas, error))
        return {};
    auto rows = std::make_shared<ReportRows>();
    if (!FetchReportRows(def, request.selectionFormula, request.sortFields, rows.get(), error, PrintedFields(def),
                         progress, stopped))
        return {};
    auto out = LayoutReport(def, std::move(rows), formulas, request.windowTitle, request.printedAt, progress);
    // Layout fails only when stopped, so a null result here is reported as a stop.
    if (!out) {
        if (stopped)
            *stopped = true;
        if (error)
            *error = QStringLiteral("The report was stopped.");
    }
    return out;
}

bool ForEachReportPage(const RenderedReport &report, int first, int last,
                       const std::function<bool(int, const ReportPage &)> &callback)
{
    // False for a report without a layout, or when callback asked to stop.
    return report.layout && report.layout->forEachPage(first, last, callback);
}

// ---------------------------------------------------------------------------
// Painting

void PaintReportPage(QPainter *painter, const RenderedReport &report, const ReportPage &laid)
{
    if (report.layout)
        report.layout->paint(painter, laid);
}

void PaintReportPage(QPainter *painter, const RenderedReport &report, int page)
{
    // A page number out of range draws nothing.
    if (page < 0 || page >= report.pages.size())
        return;
    PaintReportPage(painter, report, report.pages.at(page));
}

QImage RenderReportPage(const RenderedReport &report, int page, double pixelsPerTwip)
{
    // The image size comes from twips: an A4 width of about 11906 twips at 96 pixels an inch
    // (96/1440 a twip) gives 794 pixels. Neither side is ever below 1.
    const QSize size(qMax(1, qCeil(report.pageSize.width() * pixelsPerTwip)),
                     qMax(1, qCeil(report.pageSize.height() * pixelsPerTwip)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Scaled so that the page is drawn in twips.
    p.scale(pixelsPerTwip, pixelsPerTwip);
    PaintReportPage(&p, report, page);
    return image;
}

bool WriteReportPdf(const RenderedReport &report, const QString &path, QString *error, const ReportProgress &progress,
                    bool *stopped)
{
    if (stopped)
        *stopped = false;
    auto cannotWrite = [&] {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written.").arg(path);
        return false;
    };
    // Written beside the target and put in its place only when complete, so
    // a stop or a failure half-way never leaves half a report under its name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite();
    QPdfWriter writer(&file);
    // One unit a twip, the layout's own: the writer then places each glyph
    // without scaling it, which is a good part of its work on a long report.
    writer.setResolution(1440);
    writer.setPageLayout(report.pageLayout);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Quillmere"));
    QPainter p;
    if (!p.begin(&writer)) {
        file.cancelWriting();
        return cannotWrite();
    }
    // Converts twips to device units; the factor is 1 when the writer keeps the resolution of
    // 1440.
    const double scale = writer.resolution() / 1440.0;
    const qint64 total = report.pages.size();
    bool halted = false;
    // Progress is told the page about to be drawn. False stops the export before that page and
    // returns false out of the layout loop.
    ForEachReportPage(report, 0, int(total) - 1, [&](int page, const ReportPage &laid) {
        if (progress && !progress(page, total)) {
            halted = true;
            return false;
        }
        // The writer opens with a page already, so only later pages start a new one.
        if (page > 0)
            writer.newPage();
        p.save();
        p.scale(scale, scale);
        PaintReportPage(&p, report, laid);
        p.restore();
        return true;
    });
    // A last call reports every page done, and it can still stop the export.
    if (!halted && progress && !progress(total, total))
        halted = true;
    // The painter is ended before the file is either kept or dropped.
    const bool ended = p.end();
    if (halted) {
        // Discards what was written, leaving the target as it was.
        file.cancelWriting();
        if (stopped)
            *stopped = true;
        if (error)
            *error = QStringLiteral("The export was stopped.");
        return false;
    }
    if (!ended || !file.commit())
        return cannotWrite();
    return true;
}

bool PrintReport(const RenderedReport &report, QPrinter *printer, QString *error)
{
    // Full page, so coordinates start at the paper's edge, since the layout places its own
    // margins.
    printer->setFullPage(true);
    printer->setDocName(report.title);
    int from = 1;
    int to = int(report.pages.size());
    // The printer's page range is 1-based, and a to-page of 0 means through the last page. A range
    // of 3 to 5 lays out pages 2 to 4 counted from 0.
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
    ForEachReportPage(report, from - 1, to - 1, [&](int page, const ReportPage &laid) {
        // No new page before the first page printed, which is from - 1 rather than 0.
        if (page > from - 1)
            printer->newPage();
        p.save();
        p.scale(scale, scale);
        PaintReportPage(&p, report, laid);
        p.restore();
        return true;
    });
    // The result is whether the painter ended well; drawing is not otherwise checked.
    return p.end();
}
