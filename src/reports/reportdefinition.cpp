/*
 * Turns the text of a report definition into a ReportDefinition. The text is made of [section]
 * headers, key = value settings and templates with brace references. DefinitionReader::read walks
 * the lines, joins indented continuation lines onto the setting before them, and collects each
 * section's settings. When the next header or the end of the text arrives, it hands them to that
 * section's handler, which fills the definition. Only after every section is read does resolve
 * turn field names into indices into [fields] and check the report as a whole. The first error is
 * kept, with the source name and line, and parse fills the caller's definition only when
 * everything succeeded.
 */
#include "reports/reportdefinition.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// True when any part is something other than literal text, so the template prints record, page or
// total values; a template with no parts, or only literals, gives false.
bool ReportTemplate::namesValues() const
{
    for (const TemplatePart &p : parts) {
        if (p.kind != TemplatePart::Literal)
            return true;
    }
    return false;
}

// The name is trimmed and lowercased before a linear search, and fieldsSection stores every name
// lowercased, so " Book.Title " finds "book.title"; -1 when no field has that name.
int ReportDefinition::fieldIndex(const QString &name) const
{
    const QString key = name.trimmed().toLower();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name == key)
            return i;
    }
    return -1;
}

namespace {

// Exactly two identifiers joined by one dot, each starting with a letter or underscore:
// "loan.due_date" passes, while "due_date", "a.b.c" and "1x.y" do not. The expression is compiled
// once and reused.
bool isFieldName(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\.[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

// Reads the text between one pair of braces into a part. The ",N" suffix is removed first, then
// the rest is tried, in order, as a formula, a special word, a total and a field. On failure the
// error is set and the part may already hold some of its values.
bool parseReference(const QString &inner, TemplatePart *part, QString *error)
{
    QString body = inner.trimmed();
    // ",N": decimals for a number.
    const int comma = body.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool ok = false;
        const int d = body.mid(comma + 1).trimmed().toInt(&ok);
        if (!ok || d < 0 || d > 6) {
            *error = QStringLiteral("{%1}: the decimals after the comma must be a number from 0 to 6").arg(inner);
            return false;
        }
        part->decimals = d;
        body = body.left(comma).trimmed();
    }
    const QString lower = body.toLower();
    // The '@' test uses the body as written, while the formula name after it is trimmed and
    // lowercased.
    if (body.startsWith(QLatin1Char('@'))) {
        part->kind = TemplatePart::Formula;
        part->text = body.mid(1).trimmed().toLower();
        if (part->text.isEmpty()) {
            *error = QStringLiteral("{@} names no formula");
            return false;
        }
        return true;
    }
    // Compared with the lowercased body, so "{Page}" and "{PRINTDATE}" match too; these parts keep
    // empty text, which resolveTemplate relies on to skip them.
    static const struct { const char *word; TemplatePart::Kind kind; } specials[] = {
        {"page", TemplatePart::Page},           {"pages", TemplatePart::Pages},
        {"printdate", TemplatePart::PrintDate}, {"printtime", TemplatePart::PrintTime},
        {"count", TemplatePart::Count},
    };
    for (const auto &s : specials) {
        if (lower == QLatin1String(s.word)) {
            part->kind = s.kind;
            return true;
        }
    }
    // Every prefix is four characters long, which is what mid(4) below assumes: "{Sum: Loan.Fee}"
    // gives kind Sum and text "loan.fee". A prefix of another length would need its own cut.
    static const struct { const char *prefix; TemplatePart::Kind kind; } totals[] = {
        {"sum:", TemplatePart::Sum}, {"min:", TemplatePart::Min},
        {"max:", TemplatePart::Max}, {"avg:", TemplatePart::Average},
    };
    for (const auto &t : totals) {
        if (lower.startsWith(QLatin1String(t.prefix))) {
            part->kind = t.kind;
            part->text = lower.mid(4).trimmed();
            if (!isFieldName(part->text)) {
                *error = QStringLiteral("{%1}: a total needs a field written table.field").arg(inner);
                return false;
            }
            return true;
        }
    }
    // A plain field reference keeps the lowercased name; its index is found later, in
    // resolveTemplate.
    if (isFieldName(body)) {
        part->kind = TemplatePart::Field;
        part->text = lower;
        return true;
    }
    *error = QStringLiteral("{%1} is neither a field (table.field), a formula ({@name}) nor one of "
                            "page, pages, printdate, printtime, count, sum:, min:, max:, avg:").arg(inner);
    return false;
}

} // namespace

// Splits a template into literal and reference parts. Doubled braces stand for one brace and the
// two characters backslash-n for a line break. Runs of plain characters between references become
// one Literal part each. For example, "Due {loan.due} {{x}}" gives the literal "Due ", a Field
// part for loan.due, and the literal " {x}". The parts are cleared and the source is set first, so
// after an error the template holds only what was parsed up to that point.
bool ParseTemplate(const QString &text, ReportTemplate *tpl, QString *error)
{
    tpl->parts.clear();
    tpl->source = text;
    QString literal;
    const int n = int(text.size());
    // Called before each reference and once at the end: it merges neighbouring plain characters
    // into one part and never adds an empty literal.
    auto flush = [&] {
        if (!literal.isEmpty()) {
            TemplatePart p;
            p.text = literal;
            tpl->parts << p;
            literal.clear();
        }
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Doubled braces are tested before a single one, so "{{" never opens a reference and "}}"
        // never counts as a stray close.
        if (c == QLatin1Char('{') && i + 1 < n && text.at(i + 1) == QLatin1Char('{')) {
            literal += c;
            ++i;
        } else if (c == QLatin1Char('}') && i + 1 < n && text.at(i + 1) == QLatin1Char('}')) {
            literal += c;
            ++i;
        } else if (c == QLatin1Char('{')) {
            // A reference ends at the first '}', so "{a{b}" hands "a{b" to parseReference, which
            // refuses it.
            const int close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0) {
                *error = QStringLiteral("a { has no closing }");
                return false;
            }
            TemplatePart p;
            if (!parseReference(text.mid(i + 1, close - i - 1), &p, error))
                return false;
            flush();
            tpl->parts << p;
            // Jumping to the closing brace lets the loop's increment resume just after it.
            i = close;
        } else if (c == QLatin1Char('}')) {
            *error = QStringLiteral("a } has no opening {");
            return false;
        } else if (c == QLatin1Char('\\') && i + 1 < n && text.at(i + 1) == QLatin1Char('n')) {
            literal += QLatin1Char('\n'); // a line break inside one setting
            ++i;
        } else {
            literal += c;
        }
    }
    flush();
    return true;
}

namespace {

// One setting with its 1-based line in the source, kept so that errors found later, even while
// resolving, can name the line.
struct Line
{
    int number = 0;
    QString key;
    QString value;
};

// Fills the definition it is given and keeps the source name for messages and the first error met.
class DefinitionReader
{
public:
    DefinitionReader(ReportDefinition *d, const QString &source) : m_def(d), m_source(source) {}

    bool read(const QString &text)
    {
        // Splitting on '\n' and dropping a trailing '\r' below lets files with either line ending
        // read the same.
        const QStringList raw = text.split(QLatin1Char('\n'));
        QList<Line> pending; // the lines of the current section, continuation lines joined
        QString section;
        int sectionLine = 0;
        // Runs when a header or the end of the text arrives; before the first header both the
        // section and pending are empty, so nothing is handled.
        auto finishSection = [&]() {
            if (section.isEmpty() && pending.isEmpty())
                return true;
            return handleSection(section, sectionLine, pending);
        };
        for (int i = 0; i < raw.size(); ++i) {
            QString line = raw.at(i);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const QString trimmed = line.trimmed();
            // Blank lines and '#' lines are dropped before the indentation test, so an indented
            // '#' line is a comment and does not break a continuation.
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            const int number = i + 1;
            if (trimmed.startsWith(QLatin1Char('['))) {
                if (!trimmed.endsWith(QLatin1Char(']')))
                    return fail(number, QStringLiteral("a section name ends with ]"));
                if (!finishSection())
                    return false;
                pending.clear();
                // The name between the brackets is simplified and lowercased, so "[ Page   Header
                // ]" becomes "page header". Because the bracket test comes first, an indented
                // header is still a header.
                section = trimmed.mid(1, trimmed.size() - 2).simplified().toLower();
                sectionLine = number;
                continue;
            }
            // The trimmed line is not empty, so line.at(0) exists. An indented line, even one
            // holding '=', is added to the previous setting's value after a single space.
            if (line.at(0).isSpace()) {
                if (pending.isEmpty())
                    return fail(number, QStringLiteral("an indented line continues a setting, but none comes before it"));
                pending.last().value += QLatin1Char(' ') + trimmed;
                continue;
            }
            // The key runs up to the first '=', so values may hold further '=' signs; eq of 0
            // means an empty key.
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return fail(number, QStringLiteral("a setting is written key = value"));
            if (section.isEmpty())
                return fail(number, QStringLiteral("settings belong in a [section]"));
            pending << Line{number, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
        }
        if (!finishSection())
            return false;
        return resolve();
    }

    QString error() const { return m_error; }

private:
    bool fail(int line, const QString &what)
    {
        if (m_error.isEmpty()) {
            m_error = line > 0 ? QStringLiteral("%1, line %2: %3.").arg(m_source).arg(line).arg(what)
                               : QStringLiteral("%1: %2.").arg(m_source, what);
        }
        return false;
    }

    bool unknownKey(const Line &l, const QString &section)
    {
        return fail(l.number, QStringLiteral("\"%1\" is not a setting of [%2]").arg(l.key, section));
    }

    // Each time a header is met, its settings go to one handler, so a second [group] adds a second
    // group and a repeated [fields] adds more fields. An unknown name is reported at its header
    // line.
    bool handleSection(const QString &section, int sectionLine, const QList<Line> &lines)
    {
        if (section == QLatin1String("report"))
            return reportSection(lines);
        if (section == QLatin1String("data"))
            return dataSection(lines);
        if (section == QLatin1String("fields"))
            return fieldsSection(lines);
        if (section == QLatin1String("columns"))
            return columnsSection(lines);
        if (section == QLatin1String("group"))
            return groupSection(sectionLine, lines);
        if (section == QLatin1String("labels"))
            return labelsSection(lines);
        if (section == QLatin1String("hindi"))
            return hindiSection(lines);
        if (section == QLatin1String("page header"))
            return rowsSection(section, lines, &m_def->pageHeader);
        if (section == QLatin1String("page footer"))
            return rowsSection(section, lines, &m_def->pageFooter);
        if (section == QLatin1String("summary"))
            return rowsSection(section, lines, &m_def->summary);
        return fail(sectionLine, QStringLiteral("[%1] is not a section of a report definition").arg(section));
    }

    // The range is inclusive and the message names both bounds: a font size of 80 fails against 4
    // to 72.
    bool number(const Line &l, const QString &text, double *out, double min, double max)
    {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok || v < min || v > max)
            return fail(l.number, QStringLiteral("\"%1\" is not a number from %2 to %3").arg(text.trimmed()).arg(min).arg(max));
        *out = v;
        return true;
    }

    // Settings apply in order, so a later one overrides an earlier one. The words of page may come
    // in any order and mix size and orientation, as in "A4 landscape".
    bool reportSection(const QList<Line> &lines)
    {
        for (const Line &l : lines) {
            const QString key = l.key.toLower();
            if (key == QLatin1String("page")) {
                const QStringList words = l.value.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (const QString &w : words) {
                    if (w == QLatin1String("portrait"))
                        m_def->orientation = QPageLayout::Portrait;
                    else if (w == QLatin1String("landscape"))
                        m_def->orientation = QPageLayout::Landscape;
                    else if (w == QLatin1String("a4"))
                        m_def->pageSize = QPageSize::A4;
                    else if (w == QLatin1String("a3"))
                        m_def->pageSize = QPageSize::A3;
                    else if (w == QLatin1String("a5"))
                        m_def->pageSize = QPageSize::A5;
                    else if (w == QLatin1String("letter"))
                        m_def->pageSize = QPageSize::Letter;
                    else if (w == QLatin1String("legal"))
                        m_def->pageSize = QPageSize::Legal;
                    else
                        return fail(l.number, QStringLiteral("\"%1\" is not a paper size (A3, A4, A5, Letter, Legal) "
                                                             "or orientation (portrait, landscape)").arg(w));
                }
            } else if (key == QLatin1String("margins")) {
                // Either one number for every side or four in the order left, top, right, bottom,
                // each from 0 to 100. Only the entries that were read from v are used below.
                const QStringList parts = l.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (parts.size() != 1 && parts.size() != 4)
                    return fail(l.number, QStringLiteral("margins take one number, or four: left top right bottom"));
                double v[4];
                for (int i = 0; i < int(parts.size()); ++i) {
                    if (!number(l, parts.at(i), &v[i], 0, 100))
                        return false;
                }
                m_def->marginsMm = parts.size() == 1 ? QMarginsF(v[0], v[0], v[0], v[0]) : QMarginsF(v[0], v[1], v[2], v[3]);
            } else if (key == QLatin1String("font")) {
                // The last word is the size and all the words before it form the family, so "Times
                // New Roman 10" gives the family "Times New Roman" and size 10.
                QStringList words = l.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (words.size() < 2)
                    return fail(l.number, QStringLiteral("font is written family size, for example Verdana 9"));
                if (!number(l, words.takeLast(), &m_def->fontSize, 4, 72))
                    return false;
                m_def->fontFamily = words.join(QLatin1Char(' '));
            } else if (key == QLatin1String("rows")) {
                const QString v = l.value.toLower();
                if (v == QLatin1String("records"))
                    m_def->rows = ReportDefinition::Rows::Records;
                else if (v == QLatin1String("groups"))
                    m_def->rows = ReportDefinition::Rows::Groups;
                else
                    return fail(l.number, QStringLiteral("rows is records or groups"));
            } else {
                return unknownKey(l, QStringLiteral("report"));
            }
        }
        return true;
    }

    // The raw text is searched, so a question mark is refused even inside a quoted string.
    bool sqlText(const Line &l, const QString &text)
    {
        // The engine binds the selection's values through markers; a question
        // mark of the definition's own would be taken for one.
        if (text.contains(QLatin1Char('?')))
            return fail(l.number, QStringLiteral("a question mark cannot appear in the SQL of a report"));
        return true;
    }

    // from and where are kept as written, and a later one replaces an earlier one. Each order item
    // is a field with an optional asc or desc in any case, and every order line adds to the list:
    // "order = book.title desc, loan.due" adds two entries, the first descending.
    bool dataSection(const QList<Line> &lines)
    {
        for (const Line &l : lines) {
            const QString key = l.key.toLower();
            if (key == QLatin1String("from")) {
                if (!sqlText(l, l.value))
                    return false;
                m_def->from = l.value;
            } else if (key == QLatin1String("where")) {
                if (!sqlText(l, l.value))
                    return false;
                m_def->where = l.value;
            } else if (key == QLatin1String("order")) {
                const QStringList items = l.value.split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (const QString &item : items) {
                    QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    ReportOrder o;
                    if (words.size() == 2 && (words.at(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0
                                              || words.at(1).compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0)) {
                        o.descending = words.at(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
                        words.removeLast();
                    }
                    if (words.size() != 1 || !isFieldName(words.first()))
                        return fail(l.number, QStringLiteral("order lists fields as table.field [desc], separated by commas"));
                    o.fieldName = words.first().toLower();
                    o.line = l.number;
                    m_def->order << o;
                }
            } else {
                return unknownKey(l, QStringLiteral("data"));
            }
        }
        return true;
    }

    // Each key is a field name with an optional ":type"; without one the field keeps ReportField's
    // default type. id gives a text field with idOrder set, and dayslate or latefee give a date
    // field marked with the matching worked kind. Fields keep the order in which they are
    // declared, and that position is the index every resolved reference uses.
    bool fieldsSection(const QList<Line> &lines)
    {
        for (const Line &l : lines) {
            QString name = l.key;
            ReportField f;
            const int colon = name.indexOf(QLatin1Char(':'));
            if (colon >= 0) {
                const QString type = name.mid(colon + 1).trimmed().toLower();
                name = name.left(colon).trimmed();
                if (type == QLatin1String("text"))
                    f.type = ReportField::Text;
                else if (type == QLatin1String("number"))
                    f.type = ReportField::Number;
                else if (type == QLatin1String("date"))
                    f.type = ReportField::Date;
                else if (type == QLatin1String("boolean"))
                    f.type = ReportField::Boolean;
                else if (type == QLatin1String("id")) {
                    f.type = ReportField::Text;
                    f.idOrder = true;
                } else if (type == QLatin1String("dayslate") || type == QLatin1String("latefee")) {
                    f.type = ReportField::Date;
                    f.worked = type == QLatin1String("dayslate") ? ReportField::DaysLate : ReportField::FeeSoFar;
                } else
                    return fail(l.number,
                                QStringLiteral("\"%1\" is not a field type (text, number, date, boolean, id, dayslate,"
                                               " latefee)")
                                    .arg(type));
            }
            if (!isFieldName(name))
                return fail(l.number, QStringLiteral("\"%1\" is not a field name of the form table.field").arg(name));
            // fieldIndex lowercases and names are stored lowercased, so "Book.Title" after
            // "book.title" counts as declared twice.
            if (m_def->fieldIndex(name) >= 0)
                return fail(l.number, QStringLiteral("the field %1 is declared twice").arg(name));
            if (l.value.isEmpty())
                return fail(l.number, QStringLiteral("the field %1 has no expression").arg(name));
            if (!sqlText(l, l.value))
                return false;
            f.name = name.toLower();
            f.expression = l.value;
            m_def->fields << f;
        }
        return true;
    }

    // field = medium field: the field is legacy Hindi where the medium is false.
    bool hindiSection(const QList<Line> &lines)
    {
        // Both sides are only checked for their form here; resolve later requires each to be a
        // declared field.
        for (const Line &l : lines) {
            if (!isFieldName(l.key) || !isFieldName(l.value))
                return fail(l.number, QStringLiteral("[hindi] lists table.field = the table.field that is false for Hindi"));
            ReportHindiField h;
            h.fieldName = l.key.toLower();
            h.englishName = l.value.toLower();
            h.line = l.number;
            m_def->hindi << h;
        }
        return true;
    }

    bool alignment(const Line &l, const QString &text, ReportAlign *align)
    {
        const QString v = text.trimmed().toLower();
        if (v == QLatin1String("left"))
            *align = ReportAlign::Left;
        else if (v == QLatin1String("center") || v == QLatin1String("centre"))
            *align = ReportAlign::Center;
        else if (v == QLatin1String("right"))
            *align = ReportAlign::Right;
        else
            return fail(l.number, QStringLiteral("\"%1\" is not an alignment (left, center, right)").arg(text.trimmed()));
        return true;
    }

    // Words may come in any order; a word that is not bold, italic or underline must be a size
    // from 4 to 72, and a second size replaces the first. Flags are only ever set, never cleared.
    bool style(const Line &l, const QString &text, ReportStyle *st)
    {
        const QStringList words = text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &w : words) {
            if (w == QLatin1String("bold"))
                st->bold = true;
            else if (w == QLatin1String("italic"))
                st->italic = true;
            else if (w == QLatin1String("underline"))
                st->underline = true;
            else if (!number(l, w, &st->size, 4, 72))
                return false;
        }
        return true;
    }

    // The template keeps its line so that resolve can report an undeclared field at the right
    // line.
    bool templ(const Line &l, const QString &text, ReportTemplate *tpl)
    {
        QString err;
        if (!ParseTemplate(text, tpl, &err))
            return fail(l.number, err);
        tpl->line = l.number;
        return true;
    }

    // text | align | style  (align and style optional)
    bool item(const Line &l, ReportAlign defaultAlign, bool alignGiven, ReportItem *it)
    {
        const QStringList parts = l.value.split(QLatin1Char('|'));
        if (parts.size() > 3)
            return fail(l.number, QStringLiteral("a row is written text | alignment | style"));
        it->align = defaultAlign;
        if (!templ(l, parts.at(0).trimmed(), &it->text))
            return false;
        int next = 1;
        if (!alignGiven && parts.size() > next) {
            const QString a = parts.at(next).trimmed();
            if (!a.isEmpty() && !alignment(l, a, &it->align))
                return false;
            ++next;
        }
        if (parts.size() > next && !style(l, parts.at(next), &it->style))
            return false;
        // Reached with a third part only when the key gave the alignment, since two parts after
        // the text are then one too many.
        if (parts.size() > next + 1)
            return fail(l.number, QStringLiteral("%1 is written text | style").arg(l.key));
        return true;
    }

    // line = text | align | style starts a row of its own; consecutive
    // left / center / right share one row.
    bool rowsSection(const QString &section, const QList<Line> &lines, QList<ReportRow> *rows)
    {
        bool sharing = false;
        for (const Line &l : lines) {
            const QString key = l.key.toLower();
            ReportItem it;
            if (key == QLatin1String("line")) {
                if (!item(l, ReportAlign::Left, false, &it))
                    return false;
                rows->append(ReportRow{{it}});
                sharing = false;
                continue;
            }
            ReportAlign a;
            if (key == QLatin1String("left"))
                a = ReportAlign::Left;
            else if (key == QLatin1String("center") || key == QLatin1String("centre"))
                a = ReportAlign::Center;
            else if (key == QLatin1String("right"))
                a = ReportAlign::Right;
            else
                return unknownKey(l, section);
            if (!item(l, a, true, &it))
                return false;
            bool taken = false;
            if (sharing) {
                for (const ReportItem &other : rows->last().items)
                    taken = taken || other.align == a;
            }
            if (!sharing || taken)
                rows->append(ReportRow{});
            rows->last().items << it;
            sharing = true;
        }
        return true;
    }

    // Each part is split on '|', so neither the heading nor the content may contain one. A width
    // of "*" leaves widthMm untouched by the file, and more than four parts is refused only after
    // the first four have been checked.
    bool columnsSection(const QList<Line> &lines)
    {
        for (const Line &l : lines) {
            if (l.key.toLower() != QLatin1String("column"))
                return unknownKey(l, QStringLiteral("columns"));
            const QStringList parts = l.value.split(QLatin1Char('|'));
            if (parts.size() < 4)
                return fail(l.number, QStringLiteral("a column is written heading | width | alignment | content"));
            ReportColumn c;
            c.line = l.number;
            c.heading = parts.at(0).trimmed();
            const QString width = parts.at(1).trimmed();
            if (width != QLatin1String("*") && !number(l, width, &c.widthMm, 1, 1000))
                return false;
            if (!alignment(l, parts.at(2), &c.align) || !templ(l, parts.at(3).trimmed(), &c.content))
                return false;
            if (parts.size() > 4)
                return fail(l.number, QStringLiteral("a column is written heading | width | alignment | content"));
            m_def->columns << c;
        }
        return true;
    }

    // One [group] section makes exactly one group, whose line is the header's line for messages. A
    // later by replaces an earlier one, and each header or footer setting adds one row with a
    // single item. The group is added only when by was given.
    bool groupSection(int sectionLine, const QList<Line> &lines)
    {
        ReportGroup g;
        g.line = sectionLine;
        for (const Line &l : lines) {
            const QString key = l.key.toLower();
            if (key == QLatin1String("by")) {
                if (!isFieldName(l.value))
                    return fail(l.number, QStringLiteral("a group is by a field written table.field"));
                g.fieldName = l.value.toLower();
            } else if (key == QLatin1String("header") || key == QLatin1String("footer")) {
                ReportItem it;
                if (!item(l, ReportAlign::Left, false, &it))
                    return false;
                (key == QLatin1String("header") ? g.header : g.footer).append(ReportRow{{it}});
            } else if (key == QLatin1String("repeat")) {
                const QString v = l.value.trimmed().toLower();
                if (v != QLatin1String("yes") && v != QLatin1String("no"))
                    return fail(l.number, QStringLiteral("repeat is yes or no"));
                g.repeat = v == QLatin1String("yes");
            } else {
                return unknownKey(l, QStringLiteral("group"));
            }
        }
        if (g.fieldName.isEmpty())
            return fail(sectionLine, QStringLiteral("a [group] needs by = table.field"));
        m_def->groups << g;
        return true;
    }

    // across takes a number from 1 to 10 and truncates it, so 2.7 gives 2; heights and gaps keep
    // their fractions. Each line setting adds one row with a single item.
    bool labelsSection(const QList<Line> &lines)
    {
        for (const Line &l : lines) {
            const QString key = l.key.toLower();
            double v = 0;
            if (key == QLatin1String("across")) {
                if (!number(l, l.value, &v, 1, 10))
                    return false;
                m_def->labels.across = int(v);
            } else if (key == QLatin1String("height")) {
                if (!number(l, l.value, &m_def->labels.heightMm, 5, 500))
                    return false;
            } else if (key == QLatin1String("gap")) {
                if (!number(l, l.value, &m_def->labels.gapMm, 0, 100))
                    return false;
            } else if (key == QLatin1String("line")) {
                ReportItem it;
                if (!item(l, ReportAlign::Left, false, &it))
                    return false;
                m_def->labels.lines << ReportRow{{it}};
            } else {
                return unknownKey(l, QStringLiteral("labels"));
            }
        }
        // An across left at zero or below, as when the file never sets it, becomes one label per
        // row.
        if (m_def->labels.across <= 0)
            m_def->labels.across = 1;
        return true;
    }

    // Literal and Formula parts are skipped, and so are parts with empty text, which are the
    // special words. Field parts and totals get the index of their field, so "{sum:loan.fee}"
    // points at loan.fee.
    bool resolveTemplate(ReportTemplate &tpl)
    {
        for (TemplatePart &p : tpl.parts) {
            if (p.kind == TemplatePart::Literal || p.kind == TemplatePart::Formula || p.text.isEmpty())
                continue;
            p.field = m_def->fieldIndex(p.text);
            if (p.field < 0)
                return fail(tpl.line, QStringLiteral("the field %1 is not declared in [fields]").arg(p.text));
        }
        return true;
    }

    bool resolveRows(QList<ReportRow> &rows)
    {
        for (ReportRow &r : rows) {
            for (ReportItem &it : r.items) {
                if (!resolveTemplate(it.text))
                    return false;
            }
        }
        return true;
    }

    // Sets the index to -1 on failure as well, since it comes straight from fieldIndex.
    bool resolveField(const QString &name, int line, int *index)
    {
        *index = m_def->fieldIndex(name);
        if (*index < 0)
            return fail(line, QStringLiteral("the field %1 is not declared in [fields]").arg(name));
        return true;
    }

    // Names are looked up once every section is read, so the order of the
    // sections in the file does not matter.
    bool resolve()
    {
        // The checks run in a fixed order (from, fields, then templates, order, Hindi, groups and
        // columns), so the message names the first problem in that order.
        if (m_def->from.trimmed().isEmpty())
            return fail(0, QStringLiteral("[data] has no from"));
        if (m_def->fields.isEmpty())
            return fail(0, QStringLiteral("[fields] declares no field"));
        if (!resolveRows(m_def->pageHeader) || !resolveRows(m_def->pageFooter) || !resolveRows(m_def->summary)
            || !resolveRows(m_def->labels.lines))
            return false;
        for (ReportOrder &o : m_def->order) {
            if (!resolveField(o.fieldName, o.line, &o.field))
                return false;
        }
        for (ReportHindiField &h : m_def->hindi) {
            if (!resolveField(h.fieldName, h.line, &h.field) || !resolveField(h.englishName, h.line, &h.english))
                return false;
        }
        for (ReportGroup &g : m_def->groups) {
            if (!resolveField(g.fieldName, g.line, &g.field) || !resolveRows(g.header) || !resolveRows(g.footer))
                return false;
        }
        for (ReportColumn &c : m_def->columns) {
            if (!resolveTemplate(c.content))
                return false;
        }
        // A labels report may have neither groups nor columns and needs at least one label line.
        // Any other report needs columns.
        if (m_def->printsLabels()) {
            if (!m_def->groups.isEmpty() || !m_def->columns.isEmpty())
                return fail(0, QStringLiteral("a report of labels has no [group] and no [columns]"));
            if (m_def->labels.lines.isEmpty())
                return fail(0, QStringLiteral("[labels] has no line"));
        } else if (m_def->columns.isEmpty()) {
            return fail(0, QStringLiteral("the report has neither [columns] nor [labels]"));
        }
        if (m_def->rows == ReportDefinition::Rows::Groups && m_def->groups.isEmpty())
            return fail(0, QStringLiteral("rows = groups needs at least one [group]"));
        return true;
    }

    ReportDefinition *m_def;
    QString m_source;
    QString m_error;
};

} // namespace

// The reader fills a fresh definition, and only a full success moves it into the caller's, so a
// failed parse leaves the caller's definition as it was. error may be null, and an empty source
// name shows as "report definition" in messages.
bool ReportDefinition::parse(const QString &text, ReportDefinition *definition, QString *error,
                             const QString &sourceName)
{
    ReportDefinition fresh;
    DefinitionReader reader(&fresh, sourceName.isEmpty() ? QStringLiteral("report definition") : sourceName);
    if (!reader.read(text)) {
        if (error)
            *error = reader.error();
        return false;
    }
    *definition = std::move(fresh);
    return true;
}

// The file is read whole as UTF-8. A read failure names the full path, while parse messages name
// only the file name.
bool ReportDefinition::load(const QString &path, ReportDefinition *definition, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The report file %1 cannot be read: %2.").arg(path, f.errorString());
        return false;
    }
    return parse(QString::fromUtf8(f.readAll()), definition, error, QFileInfo(path).fileName());
}
