/*
 * Translates a report selection formula into an SQL condition with markers plus the list of values
 * to bind, and parses the sort and formula settings the selection windows write. SelectionToSql
 * first tokenizes the whole text. A recursive-descent Parser then reads or-terms of and-terms,
 * each a not, a parenthesis or one comparison, and resolves each {field} through the caller's
 * resolver. Constants never enter the SQL text: each becomes a marker and its value joins the list
 * in marker order. Errors carry a 1-based character position, and only the first is kept.
 */
#include "reports/selectionformula.h"

#include <QDate>
#include <QList>

#include <cmath>

namespace {

enum class Tok { End, Field, Text, Number, Word, LParen, RParen, Comma, Op, Bad };

struct Token
{
    Tok kind = Tok::End;
    QString text; // field name, text value, number text, word (lower case), operator
    int pos = 0;  // 0-based start in the formula
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Splits a formula into tokens; stops at the first character it cannot read
// and leaves a Bad token there with the reason in its text.
QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == QLatin1Char('{')) {
            // A field runs to the next closing brace, with no nesting. Its name is trimmed, so "{
            // book.vendor }" reads as book.vendor, and "{ }" gives an empty name that operand()
            // later refuses.
            const int close = s.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0) {
                t.kind = Tok::Bad;
                t.text = QStringLiteral("a field has no closing brace");
                out << t;
                return out;
            }
            t.kind = Tok::Field;
            t.text = s.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled delimiter inside the constant stands for one.
            QString value;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s.at(j) == c) {
                    // The constant 'it''s' yields it's. A quote of the other kind needs no
                    // doubling, so "it's" yields it's too.
                    if (j + 1 < n && s.at(j + 1) == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += s.at(j);
                ++j;
            }
            if (!closed) {
                t.kind = Tok::Bad;
                t.text = QStringLiteral("a text has no closing quote");
                out << t;
                return out;
            }
            t.kind = Tok::Text;
            t.text = value;
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && (s.at(i + 1).isDigit() || s.at(i + 1) == QLatin1Char('.')))
                   || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            // A number takes at most one dot, and a leading '-' or '.' belongs to it. So "-1.5" is
            // one token, while "1.2.3" reads as 1.2 followed by .3.
            int j = i + 1;
            bool dot = c == QLatin1Char('.');
            while (j < n && (s.at(j).isDigit() || (!dot && s.at(j) == QLatin1Char('.')))) {
                if (s.at(j) == QLatin1Char('.'))
                    dot = true;
                ++j;
            }
            t.kind = Tok::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter()) {
            int j = i + 1;
            while (j < n && isWordChar(s.at(j)))
                ++j;
            t.kind = Tok::Word;
            // Words are lower-cased, so AND, And and and are the same keyword, and TRUE reads as
            // true.
            t.text = s.mid(i, j - i).toLower();
            i = j;
        } else if (c == QLatin1Char('(')) {
            t.kind = Tok::LParen;
            t.text = c;
            ++i;
        } else if (c == QLatin1Char(')')) {
            t.kind = Tok::RParen;
            t.text = c;
            ++i;
        } else if (c == QLatin1Char(',')) {
            t.kind = Tok::Comma;
            t.text = c;
            ++i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            // Only <=, <> and >= are read as two characters. "=<" becomes "=" then "<", and the
            // parser refuses the second as a value.
            QString op = c;
            if (i + 1 < n) {
                const QChar d = s.at(i + 1);
                if ((c == QLatin1Char('<') && (d == QLatin1Char('=') || d == QLatin1Char('>')))
                    || (c == QLatin1Char('>') && d == QLatin1Char('=')))
                    op += d;
            }
            t.kind = Tok::Op;
            t.text = op;
            i += int(op.size());
        } else {
            t.kind = Tok::Bad;
            t.text = QStringLiteral("the character %1 is not understood").arg(c);
            out << t;
            return out;
        }
        out << t;
    }
    // On success the list ends with one End token. On failure it ends with the Bad token instead,
    // which run() checks before reading anything.
    Token end;
    end.kind = Tok::End;
    end.pos = n;
    out << end;
    return out;
}

QString describe(const Token &t)
{
    // Names a token in error messages: fields in braces, texts in single quotes, everything else
    // in double quotes.
    switch (t.kind) {
    case Tok::End: return QStringLiteral("the end of the formula");
    case Tok::Field: return QStringLiteral("{%1}").arg(t.text);
    case Tok::Text: return QStringLiteral("'%1'").arg(t.text);
    default: return QStringLiteral("\"%1\"").arg(t.text);
    }
}

// One side of a comparison: a field expression, or a value that goes in
// through a marker.
struct Operand
{
    enum Kind { Field, Text, Number, Date, Boolean } kind = Text;
    QString expression; // Field only
    QVariant value;     // everything else
};

class Parser
{
public:
    Parser(const QString &formula, const ReportFieldResolver &resolve)
        : m_tokens(tokenize(formula)), m_resolve(resolve)
    {
    }

    SelectionSql run()
    {
        SelectionSql out;
        // A tokenizer error is reported as it stands, at the character where reading stopped.
        if (!m_tokens.isEmpty() && m_tokens.last().kind == Tok::Bad) {
            const Token &bad = m_tokens.last();
            out.error = message(bad.pos, bad.text);
            return out;
        }
        // A formula that is empty or only spaces gives an empty condition, no values and no error.
        if (peek().kind == Tok::End)
            return out;
        QString sql;
        // Requiring End after the top-level expression catches trailing text, such as an unmatched
        // ")".
        if (!orExpr(&sql) || !expect(Tok::End, QStringLiteral("\"and\", \"or\" or the end of the formula"))) {
            out.error = m_error;
            return out;
        }
        out.condition = sql;
        out.values = m_values;
        return out;
    }

private:
    const Token &peek() const { return m_tokens.at(m_at); }
    // Never moves past the last token, so peek() stays valid at the end and further take() calls
    // keep returning End.
    const Token &take() { return m_tokens.at(m_at < m_tokens.size() - 1 ? m_at++ : m_at); }
    bool isWord(const char *w) const { return peek().kind == Tok::Word && peek().text == QLatin1String(w); }

    static QString message(int pos, const QString &what)
    {
        return QStringLiteral("Error in the selection formula at character %1: %2.").arg(pos + 1).arg(what);
    }

    bool fail(const Token &at, const QString &what)
    {
        // Only the first failure is kept; outer rules that then fail do not overwrite the more
        // precise message.
        if (m_error.isEmpty())
            m_error = message(at.pos, what);
        return false;
    }

    bool expect(Tok kind, const QString &what)
    {
        if (peek().kind != kind)
            return fail(peek(), QStringLiteral("%1 is expected, not %2").arg(what, describe(peek())));
        take();
        return true;
    }

    // The engine nests "a or b or c ..." one level per term and refuses a
    // thousand of them (a report on a thousand checked members): long runs
    // are joined as a balanced tree, whose depth grows with the logarithm.
    // Terms stay in their order, so the values keep the order of the markers.
    static QString joinTerms(const QStringList &terms, int from, int to, const QString &word)
    {
        if (to - from == 1)
            return terms.at(from);
        // For three terms the middle index is 1, giving "t0 or (t1 or t2)". A 100-term run splits
        // into two 50-term halves, each parenthesized, and so on down.
        const int mid = from + (to - from) / 2;
        auto part = [&](int a, int b) {
            const QString s = joinTerms(terms, a, b, word);
            // A part of one term stays bare; a larger part is parenthesized, so each join has
            // exactly two operands.
            return b - a > 1 ? QStringLiteral("(%1)").arg(s) : s;
        };
        return part(from, mid) + QLatin1Char(' ') + word + QLatin1Char(' ') + part(mid, to);
    }

    static QString joinAll(const QStringList &terms, const QString &word)
    {
        constexpr int kFlatTerms = 64; // short runs read as written
        if (terms.size() <= kFlatTerms)
            return terms.join(QLatin1Char(' ') + word + QLatin1Char(' '));
        return joinTerms(terms, 0, int(terms.size()), word);
    }

    bool orExpr(QString *sql)
    {
        QStringList terms;
        if (!andExpr(sql))
            return false;
        // Each side of an or is a whole and-expression, so and binds tighter: a or b and c means a
        // or (b and c).
        terms << *sql;
        while (isWord("or")) {
            take();
            QString rhs;
            if (!andExpr(&rhs))
                return false;
            terms << rhs;
        }
        *sql = joinAll(terms, QStringLiteral("or"));
        return true;
    }

    bool andExpr(QString *sql)
    {
        QStringList terms;
        if (!notExpr(sql))
            return false;
        terms << *sql;
        while (isWord("and")) {
            take();
            QString rhs;
            if (!notExpr(&rhs))
                return false;
            terms << rhs;
        }
        *sql = joinAll(terms, QStringLiteral("and"));
        return true;
    }

    // Each "not" and each parenthesis nests one level deeper in the parser and
    // in the engine; past this a formula is refused instead of exhausting the stack.
    static constexpr int kMaxNesting = 100;

    bool notExpr(QString *sql)
    {
        // The limit is checked before descending, so 100 nested levels are accepted and the 101st
        // "not" or "(" is refused at its own position.
        if ((isWord("not") || peek().kind == Tok::LParen) && m_depth >= kMaxNesting)
            return fail(peek(), QStringLiteral("the formula is nested too deeply (more than %1 levels of \"not\" and "
                                               "parentheses)").arg(kMaxNesting));
        // Level raises m_depth for the nested call and lowers it on every return, failures
        // included.
        struct Level
        {
            int &depth;
            explicit Level(int &d) : depth(d) { ++depth; }
            ~Level() { --depth; }
        };
        if (isWord("not")) {
            take();
            const Level level(m_depth);
            QString inner;
            // not covers only the next not-expression, so "not a = 1 and b = 2" negates just the
            // first comparison.
            if (!notExpr(&inner))
                return false;
            *sql = QStringLiteral("not %1").arg(inner);
            return true;
        }
        if (peek().kind == Tok::LParen) {
            take();
            const Level level(m_depth);
            QString inner;
            if (!orExpr(&inner))
                return false;
            if (!expect(Tok::RParen, QStringLiteral("a closing parenthesis")))
                return false;
            *sql = QStringLiteral("(%1)").arg(inner);
            return true;
        }
        return comparison(sql);
    }

    bool comparison(QString *sql)
    {
        Operand left;
        if (!operand(&left))
            return false;
        // A bare field or value is not a condition. The message names the token just read, which
        // is m_tokens.at(m_at - 1).
        if (peek().kind != Tok::Op)
            return fail(peek(), QStringLiteral("a comparison (=, <>, <, >, <= or >=) is expected after %1, not %2")
                                    .arg(describe(m_tokens.at(m_at - 1)), describe(peek())));
        const QString op = take().text;
        Operand right;
        if (!operand(&right))
            return false;
        // Only a field against a date literal becomes a day range. A date against another date or
        // a text goes through side() as an ordinary comparison.
        if (left.kind == Operand::Field && right.kind == Operand::Date) {
            *sql = dayComparison(left.expression, op, right.value.toDate());
            return true;
        }
        if (left.kind == Operand::Date && right.kind == Operand::Field) {
            *sql = dayComparison(right.expression, mirrored(op), left.value.toDate());
            return true;
        }
        // Values are listed in marker order, so the left side goes first.
        const QString lhs = side(left);
        const QString rhs = side(right);
        *sql = QStringLiteral("%1 %2 %3").arg(lhs, op, rhs);
        return true;
    }

    // The comparison read from the other side: date(...) <= {field} is
    // {field} >= date(...).
    static QString mirrored(const QString &op)
    {
        if (op == QLatin1String("<"))
            return QStringLiteral(">");
        if (op == QLatin1String(">"))
            return QStringLiteral("<");
        if (op == QLatin1String("<="))
            return QStringLiteral(">=");
        if (op == QLatin1String(">="))
            return QStringLiteral("<=");
        return op;
    }

    // A stored date against a day. The column is compared as it is, so an
    // index on it serves the selection, and against the bounds of the day,
    // so a value that carries a time of day still counts as its day:
    //   = d   ->  col >= d and col < d+1      <= d  ->  col < d+1
    //   > d   ->  col >= d+1                  <> d  ->  col < d or col >= d+1
    QString dayComparison(const QString &expression, const QString &op, const QDate &day)
    {
        // Parenthesized so a resolved expression with operators of its own compares as one value.
        const QString col = QStringLiteral("(%1)").arg(expression);
        const QDate next = day.addDays(1);
        auto bound = [&](const char *cmp, const QDate &d) {
            // Each bound pushes its day when it is built, so the value order follows the order of
            // the bound() calls.
            m_values << d;
            return QStringLiteral("%1 %2 #?#").arg(col, QLatin1String(cmp));
        };
        if (op == QLatin1String(">="))
            return bound(">=", day);
        if (op == QLatin1String(">"))
            return bound(">=", next);
        if (op == QLatin1String("<"))
            return bound("<", day);
        if (op == QLatin1String("<="))
            return bound("<", next);
        if (op == QLatin1String("<>")) {
            // Built in its own statement because C++ leaves the order of argument evaluation
            // unspecified. This way the value for d is listed before d+1, matching the markers
            // from left to right.
            const QString before = bound("<", day);
            return QStringLiteral("(%1 or %2)").arg(before, bound(">=", next));
        }
        // Only = reaches here, since the tokenizer yields no operators other than the six handled.
        const QString from = bound(">=", day);
        return QStringLiteral("(%1 and %2)").arg(from, bound("<", next));
    }

    QString side(const Operand &o)
    {
        switch (o.kind) {
        case Operand::Field:
            return QStringLiteral("(%1)").arg(o.expression);
        case Operand::Text:
            m_values << o.value;
            return QStringLiteral("'?'");
        case Operand::Date:
            m_values << o.value;
            return QStringLiteral("#?#");
        case Operand::Number:
        case Operand::Boolean:
            m_values << o.value;
            return QStringLiteral("?");
        }
        return {};
    }

    bool operand(Operand *o)
    {
        const Token t = peek();
        switch (t.kind) {
        case Tok::Field: {
            take();
            if (t.text.startsWith(QLatin1Char('@')))
                return fail(t, QStringLiteral("the formula field %1 cannot be used in a selection").arg(describe(t)));
            ReportFieldRef ref;
            // An empty name, a missing resolver and a resolver returning false all give the same
            // "not in this report" error.
            if (t.text.isEmpty() || !m_resolve || !m_resolve(t.text, &ref))
                return fail(t, QStringLiteral("the field %1 is not in this report").arg(describe(t)));
            o->kind = Operand::Field;
            o->expression = ref.expression;
            return true;
        }
        case Tok::Text:
            take();
            o->kind = Operand::Text;
            o->value = t.text;
            return true;
        case Tok::Number: {
            take();
            bool ok = false;
            // Whole numbers bind as qlonglong, so "12" gives 12. "1.5", or an integer too large
            // for 64 bits, falls back to double; a value that fails to parse or is not finite is
            // refused.
            const qlonglong i = t.text.toLongLong(&ok);
            if (ok) {
                o->value = i;
            } else {
                const double d = t.text.toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    return fail(t, QStringLiteral("%1 is not a number").arg(describe(t)));
                o->value = d;
            }
            o->kind = Operand::Number;
            return true;
        }
        case Tok::Word:
            // true and false are the only bare words taken as values, and date starts a date
            // literal. Any other word, such as a misplaced and, is an error.
            if (t.text == QLatin1String("true") || t.text == QLatin1String("false")) {
                take();
                o->kind = Operand::Boolean;
                o->value = t.text == QLatin1String("true");
                return true;
            }
            if (t.text == QLatin1String("date"))
                return dateLiteral(o);
            return fail(t, QStringLiteral("a field or a value is expected, not %1").arg(describe(t)));
        default:
            return fail(t, QStringLiteral("a field or a value is expected, not %1").arg(describe(t)));
        }
    }

    bool dateLiteral(Operand *o)
    {
        const Token start = take();
        if (!expect(Tok::LParen, QStringLiteral("\"(\" after date")))
            return false;
        int parts[3] = {0, 0, 0};
        // Takes exactly three whole numbers in year, month, day order; a part written 2.5 fails
        // toInt and is refused.
        for (int k = 0; k < 3; ++k) {
            if (k > 0 && !expect(Tok::Comma, QStringLiteral("a comma between the parts of a date")))
                return false;
            const Token n = peek();
            bool ok = false;
            if (n.kind == Tok::Number)
                parts[k] = n.text.toInt(&ok);
            if (!ok)
                return fail(n, QStringLiteral("a whole number is expected in date(year,month,day), not %1").arg(describe(n)));
            take();
        }
        if (!expect(Tok::RParen, QStringLiteral("\")\" after the day of a date")))
            return false;
        // The parts are checked together only here, so a month of 13, or day 31 in a 30-day month,
        // parses but is refused. The error points at the word date.
        const QDate d(parts[0], parts[1], parts[2]);
        if (!d.isValid())
            return fail(start, QStringLiteral("date(%1,%2,%3) is not a valid date").arg(parts[0]).arg(parts[1]).arg(parts[2]));
        o->kind = Operand::Date;
        o->value = d;
        return true;
    }

    QList<Token> m_tokens;
    // Index of the next unread token.
    int m_at = 0;
    // Open not and parenthesis levels, bounded by kMaxNesting.
    int m_depth = 0;
    ReportFieldResolver m_resolve;
    // Values for the markers, in the order the markers appear in the SQL.
    QVariantList m_values;
    QString m_error;
};

} // namespace

SelectionSql SelectionToSql(const QString &formula, const ReportFieldResolver &resolve)
{
    // A fresh Parser per call, so no values, depth or error carry over between formulas.
    return Parser(formula, resolve).run();
}

bool ParseSortField(const QString &text, SortTerm *term, QString *error)
{
    if (error)
        error->clear();
    const QString s = text.trimmed();
    // Blank text returns false with the error left empty, unlike malformed text, which sets a
    // message.
    if (s.isEmpty())
        return false;
    int i = 0;
    bool descending = false;
    // A leading - means descending, and + or no sign means ascending: "-{bookissue.duedt}" gives
    // field bookissue.duedt, descending.
    if (s.at(0) == QLatin1Char('+') || s.at(0) == QLatin1Char('-')) {
        descending = s.at(0) == QLatin1Char('-');
        i = 1;
    }
    const QString rest = s.mid(i).trimmed();
    // The rest must be one braced name of at least one character: "{}" is too short, and "{a}{b}"
    // has two opening braces.
    if (rest.size() < 3 || !rest.startsWith(QLatin1Char('{')) || !rest.endsWith(QLatin1Char('}'))
        || rest.count(QLatin1Char('{')) != 1 || rest.count(QLatin1Char('}')) != 1) {
        if (error)
            *error = QStringLiteral("The sort field \"%1\" is not understood; it is written +{table.field} or -{table.field}.").arg(text);
        return false;
    }
    term->field = rest.mid(1, rest.size() - 2).trimmed();
    term->descending = descending;
    return true;
}

bool ParseFormulaSetting(const QString &text, FormulaValue *formula, QString *error)
{
    if (error)
        error->clear();
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    const int eq = s.indexOf(QLatin1Char('='));
    // The name is whatever precedes the first =, and eq > 0 also refuses text that starts with =.
    // The name may hold only letters, digits and underscores.
    const QString name = eq > 0 ? s.left(eq).trimmed() : QString();
    bool nameOk = !name.isEmpty();
    for (const QChar c : name)
        nameOk = nameOk && isWordChar(c);
    const QString rest = eq > 0 ? s.mid(eq + 1).trimmed() : QString();
    // A value counts as quoted when it starts and ends with the same kind of quote. Otherwise it
    // must parse as a number, which is still kept as text.
    const bool quoted = rest.size() >= 2
                        && ((rest.startsWith(QLatin1Char('\'')) && rest.endsWith(QLatin1Char('\'')))
                            || (rest.startsWith(QLatin1Char('"')) && rest.endsWith(QLatin1Char('"'))));
    bool number = false;
    rest.toDouble(&number);
    if (!nameOk || (!quoted && !number)) {
        if (error)
            *error = QStringLiteral("The formula \"%1\" is not understood; it is written name = 'value'.").arg(text);
        return false;
    }
    formula->name = name;
    if (quoted) {
        const QChar q = rest.at(0);
        // Only doubled outer quotes are undone: "libname = 'it''s'" gives name libname and value
        // it's.
        formula->value = rest.mid(1, rest.size() - 2).replace(QString(2, q), QString(q));
    } else {
        formula->value = rest;
    }
    return true;
}

QString FormulaQuote(const QString &value)
{
    QString v = value;
    // Single quotes are doubled, so it's becomes 'it''s', which the tokenizer reads back as the
    // single Text token it's.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString FormulaDate(const QDate &date)
{
    // Month and day are padded to two digits. dateLiteral reads each part with toInt, so 03 and 3
    // mean the same.
    return QStringLiteral("date(%1)").arg(date.toString(QStringLiteral("yyyy,MM,dd")));
}
