/*
 * Turns filter text into a tree and evaluates it against one record at a time. Lexer splits the
 * text into tokens that end in an End token. Parser builds Criterion::Node trees by recursive
 * descent: or binds looser than and, and and binds looser than not. Criterion::parse joins the two
 * steps and keeps the root. matches walks that tree and asks the caller's FieldLookup for each
 * field's value. compare and likeMatch hold the value rules that eval uses, and they are public as
 * well.
 */
#include "data/criteria.h"

#include <QDate>
#include <QRegularExpression>

#include <vector>

namespace {

// End always closes the token list, so the parser can read the current token without a bounds
// check.
enum class Tok { End, Ident, Text, Number, Date, Op, LParen, RParen };

// value holds the parsed literal: the text for Text, a double for Number, a QDate for Date, and
// nothing for the other kinds.
struct Token
{
    Tok kind = Tok::End;
    QString text;
    QVariant value;
};

// Scans the criterion once, left to right. The first character decides the kind of token, and the
// first error stops the scan.
class Lexer
{
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    // Appends the tokens to out, then one End token. On failure it returns false with the reason
    // in error, and out keeps the tokens read so far with no End token.
    bool tokenize(std::vector<Token> &out, QString *error)
    {
        const int n = int(m_s.size());
        int i = 0;
        while (i < n) {
            const QChar c = m_s.at(i);
            if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('(')) {
                out.push_back({Tok::LParen, QStringLiteral("("), {}});
                ++i;
            } else if (c == QLatin1Char(')')) {
                out.push_back({Tok::RParen, QStringLiteral(")"), {}});
                ++i;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                // Either quote opens text, and only the same quote closes it. A doubled quote
                // inside stands for one quote, so 'it''s' reads as it's.
                const QChar quote = c;
                QString text;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (m_s.at(i) == quote) {
                        if (i + 1 < n && m_s.at(i + 1) == quote) {
                            text += quote;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    text += m_s.at(i++);
                }
                if (!closed)
                    return fail(error, QStringLiteral("unterminated text"));
                out.push_back({Tok::Text, text, text});
            } else if (c == QLatin1Char('#')) {
                // A date runs to the next '#'. Its body is tried as dd/MM/yyyy, then d/M/yyyy,
                // then ISO, and the first valid reading becomes the token's QDate.
                const int end = m_s.indexOf(QLatin1Char('#'), i + 1);
                if (end < 0)
                    return fail(error, QStringLiteral("unterminated date"));
                const QString body = m_s.mid(i + 1, end - i - 1).trimmed();
                QDate d = QDate::fromString(body, QStringLiteral("dd/MM/yyyy"));
                if (!d.isValid())
                    d = QDate::fromString(body, QStringLiteral("d/M/yyyy"));
                if (!d.isValid())
                    d = QDate::fromString(body, Qt::ISODate);
                if (!d.isValid())
                    return fail(error, QStringLiteral("bad date %1").arg(body));
                out.push_back({Tok::Date, body, d});
                i = end + 1;
            } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n
                                       && m_s.at(i + 1).isDigit())) {
                int j = i + 1;
                while (j < n && (m_s.at(j).isDigit() || m_s.at(j) == QLatin1Char('.')))
                    ++j;
                bool ok = false;
                const double v = m_s.mid(i, j - i).toDouble(&ok);
                if (!ok)
                    return fail(error, QStringLiteral("bad number"));
                out.push_back({Tok::Number, m_s.mid(i, j - i), v});
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('[')) {
                int j = i;
                QString name;
                // A bracketed name may hold spaces, as in [due date], and the brackets are
                // dropped. An unbracketed name also takes digits, underscores and dots after its
                // first character.
                if (c == QLatin1Char('[')) {
                    const int end = m_s.indexOf(QLatin1Char(']'), i);
                    if (end < 0)
                        return fail(error, QStringLiteral("unterminated name"));
                    name = m_s.mid(i + 1, end - i - 1);
                    j = end + 1;
                } else {
                    while (j < n && (m_s.at(j).isLetterOrNumber() || m_s.at(j) == QLatin1Char('_')
                                     || m_s.at(j) == QLatin1Char('.')))
                        ++j;
                    name = m_s.mid(i, j - i);
                }
                // Keywords such as and, or, not, is, like, null, true and false stay Ident tokens;
                // the parser tells them apart by their text through isWord.
                out.push_back({Tok::Ident, name, {}});
                i = j;
            } else {
                // Two-character operators are tried first, so <= is never read as < followed by =.
                static const char *const ops[] = {"<>", "<=", ">=", "=", "<", ">"};
                bool matched = false;
                for (const char *op : ops) {
                    const QString o = QString::fromLatin1(op);
                    if (m_s.mid(i, o.size()) == o) {
                        out.push_back({Tok::Op, o, {}});
                        i += int(o.size());
                        matched = true;
                        break;
                    }
                }
                if (!matched)
                    return fail(error, QStringLiteral("unexpected '%1'").arg(c));
            }
        }
        out.push_back({Tok::End, {}, {}});
        return true;
    }

private:
    static bool fail(QString *error, const QString &why)
    {
        if (error)
            *error = why;
        return false;
    }
    QString m_s;
};

// Keywords match without regard to case, so AND and And both work as and.
bool isWord(const Token &t, const char *word)
{
    return t.kind == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Reads a field value as true or false. Null is false. Text is true when it says true in any case,
// or when it is a number other than zero, so 'false' and 'yes' are both false. Any other value is
// true when it is numerically non-zero or when toBool says so.
bool truthOf(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0;
    }
    return v.toDouble() != 0 || v.toBool();
}

} // namespace

// One node of the parsed tree. And and Or use left and right; Not uses left; Compare uses field,
// op and literal; IsNull uses field and negate. All is the default kind, matches every record, and
// is what empty text parses to.
struct Criterion::Node
{
    enum Kind { And, Or, Not, Compare, IsNull, All } kind = All;
    std::unique_ptr<Node> left, right;
    QString field;
    QString op;
    QVariant literal;
    bool negate = false;

    // And and Or stop at the first term that settles the result, so the right term's fields are
    // not looked up when the left one decides.
    bool eval(const FieldLookup &lookup) const
    {
        switch (kind) {
        case All:
            return true;
        case And:
            return left->eval(lookup) && right->eval(lookup);
        case Or:
            return left->eval(lookup) || right->eval(lookup);
        case Not:
            return !left->eval(lookup);
        case IsNull: {
            bool found = false;
            const QVariant v = lookup(field, &found);
            // With negate false this is true for a null value (is null); with negate true it is
            // true for a non-null value (is not null).
            return v.isNull() != negate;
        }
        case Compare:
            break;
        }
        bool found = false;
        const QVariant v = lookup(field, &found);
        // A field the lookup does not know fails every comparison, <> included.
        if (!found)
            return false;
        // like compares the value's text with the pattern, and a null value never matches.
        if (op == QLatin1String("like"))
            return !v.isNull() && Criterion::likeMatch(v.toString(), literal.toString());
        // Any other comparison with a null on either side is false, even <>, so x = null matches
        // no record.
        if (v.isNull() || literal.isNull())
            return false;
        // Against true or false only = and <> get an answer, through truthOf; x < true is always
        // false.
        if (literal.typeId() == QMetaType::Bool) {
            const bool eq = truthOf(v) == literal.toBool();
            return op == QLatin1String("=") ? eq : (op == QLatin1String("<>") ? !eq : false);
        }
        bool comparable = false;
        const int c = Criterion::compare(v, literal, &comparable);
        // When compare cannot order the two values, they count as different: <> is true and every
        // other operator is false.
        if (!comparable)
            return op == QLatin1String("<>");
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        return c >= 0;
    }
};

namespace {

// Recursive descent over the token list: parseOr calls parseAnd, which calls parseUnary, which
// calls parseComparison, with m_i at the current token. Each function returns null on failure
// after putting its reason in m_error.
class Parser
{
public:
    Parser(std::vector<Token> toks) : m_t(std::move(toks)) {}

    // Parses the whole criterion. Tokens left over after a complete expression, as in a = 1 b,
    // make it fail, and the first of them is named.
    std::unique_ptr<Criterion::Node> parseAll(QString *error)
    {
        auto n = parseOr();
        if (n && m_t[m_i].kind != Tok::End) {
            m_error = QStringLiteral("unexpected '%1'").arg(m_t[m_i].text);
            n.reset();
        }
        if (!n && error)
            *error = m_error;
        return n;
    }

private:
    using NodeP = std::unique_ptr<Criterion::Node>;

    // Long runs of "or" / "and" become balanced trees, so that evaluating and
    // freeing them recurses with the logarithm of the terms, not their number.
    NodeP balanced(Criterion::Node::Kind kind, std::vector<NodeP> &terms, size_t from, size_t to)
    {
        // Example with five terms t0 to t4: the range 0..5 splits at 2 into (t0 op t1) and t2 op
        // (t3 op t4), so joins nest three deep instead of four.
        if (to - from == 1)
            return std::move(terms[from]);
        const size_t mid = from + (to - from) / 2;
        NodeP left = balanced(kind, terms, from, mid);
        return join(kind, std::move(left), balanced(kind, terms, mid, to));
    }

    // or binds loosest: a = 1 and b = 2 or c = 3 groups as (a = 1 and b = 2) or c = 3.
    NodeP parseOr()
    {
        std::vector<NodeP> terms;
        NodeP first = parseAnd();
        if (!first)
            return nullptr;
        terms.push_back(std::move(first));
        while (isWord(m_t[m_i], "or")) {
            ++m_i;
            NodeP right = parseAnd();
            if (!right)
                return nullptr;
            terms.push_back(std::move(right));
        }
        return balanced(Criterion::Node::Or, terms, 0, terms.size());
    }

    // Each term is one parseUnary, so not covers only the next term: not a = 1 and b = 2 means
    // (not a = 1) and b = 2.
    NodeP parseAnd()
    {
        std::vector<NodeP> terms;
        NodeP first = parseUnary();
        if (!first)
            return nullptr;
        terms.push_back(std::move(first));
        while (isWord(m_t[m_i], "and")) {
            ++m_i;
            NodeP right = parseUnary();
            if (!right)
                return nullptr;
            terms.push_back(std::move(right));
        }
        return balanced(Criterion::Node::And, terms, 0, terms.size());
    }

    // Each "not" and each parenthesis is one level deeper; past this the
    // criterion is refused instead of exhausting the stack.
    static constexpr int kMaxNesting = 100;

    // Holds one level for the lifetime of a parseUnary call and gives it back on every return,
    // failing returns included.
    struct Level
    {
        int &depth;
        explicit Level(int &d) : depth(d) { ++depth; }
        ~Level() { --depth; }
    };

    NodeP parseUnary()
    {
        // The limit is checked before a level is taken, so at most kMaxNesting nested not or
        // parentheses are accepted. A plain comparison at that depth still parses.
        if ((isWord(m_t[m_i], "not") || m_t[m_i].kind == Tok::LParen) && m_depth >= kMaxNesting) {
            m_error = QStringLiteral("nested too deeply (more than %1 levels)").arg(kMaxNesting);
            return nullptr;
        }
        const Level level(m_depth);
        if (isWord(m_t[m_i], "not")) {
            ++m_i;
            NodeP inner = parseUnary();
            if (!inner)
                return nullptr;
            auto n = std::make_unique<Criterion::Node>();
            n->kind = Criterion::Node::Not;
            n->left = std::move(inner);
            return n;
        }
        if (m_t[m_i].kind == Tok::LParen) {
            ++m_i;
            NodeP inner = parseOr();
            if (!inner)
                return nullptr;
            if (m_t[m_i].kind != Tok::RParen) {
                m_error = QStringLiteral("missing )");
                return nullptr;
            }
            ++m_i;
            // Parentheses leave no node of their own; the inner tree is returned as it is.
            return inner;
        }
        return parseComparison();
    }

    NodeP parseComparison()
    {
        const Token &f = m_t[m_i];
        // An and or or where a field should stand, as in a = 1 and or b = 2, is refused here.
        // Reaching End at this point gives the message about an incomplete expression.
        if (f.kind != Tok::Ident || isWord(f, "and") || isWord(f, "or")) {
            m_error = f.kind == Tok::End ? QStringLiteral("incomplete expression")
                                         : QStringLiteral("expected a field name at '%1'").arg(f.text);
            return nullptr;
        }
        ++m_i;
        auto n = std::make_unique<Criterion::Node>();
        n->kind = Criterion::Node::Compare;
        n->field = f.text;
        const Token &op = m_t[m_i];
        // field is [not] null turns the node into IsNull, and any word after it other than null is
        // refused.
        if (isWord(op, "is")) {
            ++m_i;
            n->kind = Criterion::Node::IsNull;
            if (isWord(m_t[m_i], "not")) {
                n->negate = true;
                ++m_i;
            }
            if (!isWord(m_t[m_i], "null")) {
                m_error = QStringLiteral("expected null");
                return nullptr;
            }
            ++m_i;
            return n;
        }
        if (isWord(op, "like")) {
            n->op = QStringLiteral("like");
        } else if (op.kind == Tok::Op) {
            n->op = op.text;
        } else {
            m_error = QStringLiteral("expected a comparison after %1").arg(f.text);
            return nullptr;
        }
        ++m_i;
        const Token &v = m_t[m_i];
        switch (v.kind) {
        case Tok::Text:
        case Tok::Number:
        case Tok::Date:
            // Text, number and date literals keep the value the lexer parsed: a QString, a double
            // or a QDate.
            n->literal = v.value;
            break;
        case Tok::Ident:
            // true and false become Bool literals, which eval compares through truthOf; null
            // leaves the literal empty.
            if (isWord(v, "true") || isWord(v, "false"))
                n->literal = isWord(v, "true");
            else if (isWord(v, "null"))
                n->literal = QVariant();
            else {
                m_error = QStringLiteral("expected a value at '%1'").arg(v.text);
                return nullptr;
            }
            break;
        default:
            m_error = QStringLiteral("expected a value after %1").arg(op.text);
            return nullptr;
        }
        // A like pattern is always kept as text, so like 5 matches the text 5, and a date pattern
        // matches by the date's ISO text.
        if (n->op == QLatin1String("like"))
            n->literal = n->literal.toString();
        ++m_i;
        return n;
    }

    static NodeP join(Criterion::Node::Kind k, NodeP l, NodeP r)
    {
        auto n = std::make_unique<Criterion::Node>();
        n->kind = k;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    std::vector<Token> m_t;
    // Index of the current token. It only moves past tokens that are not End, so it never leaves
    // the list.
    size_t m_i = 0;
    // Current nesting depth of not and parentheses, kept by Level.
    int m_depth = 0;
    // Reason for the last failure, which parseAll copies to the caller's error.
    QString m_error;
};

} // namespace

Criterion::Criterion() = default;
Criterion::~Criterion() = default;
Criterion::Criterion(Criterion &&) noexcept = default;
Criterion &Criterion::operator=(Criterion &&) noexcept = default;

// Text with only whitespace parses to a single All node and is valid. A lexer error leaves the
// root empty and the criterion invalid; otherwise the criterion is valid exactly when the parser
// returned a tree.
Criterion Criterion::parse(const QString &text, QString *error)
{
    Criterion c;
    if (text.trimmed().isEmpty()) {
        c.m_root = std::make_unique<Node>();
        c.m_valid = true;
        return c;
    }
    std::vector<Token> toks;
    if (!Lexer(text).tokenize(toks, error))
        return c;
    c.m_root = Parser(std::move(toks)).parseAll(error);
    c.m_valid = bool(c.m_root);
    return c;
}

bool Criterion::matches(const FieldLookup &lookup) const
{
    // An invalid criterion matches no record, and its empty root is never touched.
    return m_valid && m_root->eval(lookup);
}

// Returns -1, 0 or 1 and sets comparable to false when the two values have no order. Date rules
// come first, then number rules, then text.
int Criterion::compare(const QVariant &a, const QVariant &b, bool *comparable)
{
    *comparable = true;
    auto isNum = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
        case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    // When either side is a QDate, both are read as dates; text is tried as ISO, then dd/MM/yyyy.
    // If either side is unreadable, there is no order.
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate) {
        auto asDate = [](const QVariant &v) {
            if (v.typeId() == QMetaType::QDate)
                return v.toDate();
            const QString s = v.toString().trimmed();
            QDate d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid())
                d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
            return d;
        };
        const QDate da = asDate(a), db = asDate(b);
        if (!da.isValid() || !db.isValid()) {
            *comparable = false;
            return 0;
        }
        return da < db ? -1 : (da > db ? 1 : 0);
    }
    // When either side is numeric (Bool counts), both texts are read as numbers. Int 5 against the
    // text 10 gives -1; Int 5 against abc falls back to comparing text, and "5" sorts before
    // "abc".
    if (isNum(a) || isNum(b)) {
        bool okA = false, okB = false;
        const double x = a.toString().trimmed().toDouble(&okA);
        const double y = b.toString().trimmed().toDouble(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
        if (!isNum(a) || !isNum(b)) {
            // A number against a text that is not a number: compare as text.
            const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        *comparable = false;
        // Reached when both sides are of numeric types but one side's text does not read as a
        // number, so no order is given.
        return 0;
    }
    // All other values compare by their text without regard to case.
    const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Both sides are case-folded first. _ matches one character, and % or * match any run, the empty
// run included. After a mismatch that follows a run, the run grows by one character and matching
// starts again after it. Example: abcd against a%d. The a matches, and % marks text position 1.
// The d then fails against b and against c as the run grows, matches the final d, and the pattern
// ends together with the text, so the result is true.
bool Criterion::likeMatch(const QString &text, const QString &pattern)
{
    // Iterative wildcard match with backtracking on the last run.
    const QString t = text.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    // star is the pattern position of the last run, or -1 before any run. mark is the text
    // position where matching after that run starts again.
    int ti = 0, pi = 0, star = -1, mark = 0;
    auto isRun = [](QChar c) { return c == QLatin1Char('%') || c == QLatin1Char('*'); };
    while (ti < t.size()) {
        if (pi < p.size() && (p.at(pi) == QLatin1Char('_') || p.at(pi) == t.at(ti))) {
            ++ti;
            ++pi;
        } else if (pi < p.size() && isRun(p.at(pi))) {
            star = pi++;
            mark = ti;
        } else if (star >= 0) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    // Runs left at the end of the pattern match the empty rest of the text, so abc matches abc%.
    while (pi < p.size() && isRun(p.at(pi)))
        ++pi;
    return pi == p.size();
}
