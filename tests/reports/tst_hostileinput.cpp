#include "data/criteria.h"
#include "data/statements.h"
#include "hindi/devlys.h"
#include "reports/reportdefinition.h"
#include "reports/selectionformula.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

// Fixed-seed random inputs for every reader of text that a user, a file or
// another desk can hand the program: each must answer, or refuse, without
// crashing, and no text of a value may reach a statement's text. A reader that
// runs away on some input never answers, and the suite's time-out for the
// whole test reports it; no input is timed, so a slow machine fails nothing.

namespace {

constexpr int kInputs = 3000;

// Runs the function in a child process: true when it returned normally
// (a crash or a stack overflow there is a failure here, not the end of the run).
bool runsCleanly(const std::function<void()> &fn)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The test library's crash handler would print a stack trace.
        for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
            std::signal(sig, SIG_DFL);
        fn();
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Fuzzer
{
public:
    explicit Fuzzer(quint32 seed) : m_rng(seed) {}
    int below(int n) { return int(m_rng.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T &pick(const QList<T> &list) { return list.at(below(int(list.size()))); }

    // Any character, leaning on the ones readers treat specially.
    QChar anyChar()
    {
        static const QString special = QStringLiteral("'\"?#{}()[]=<>!.,;:%*_-+/\\\n\t \u0000\u00a0\u00ff\u0900\u094d\u093f");
        switch (below(4)) {
        case 0: return special.at(below(int(special.size())));
        case 1: return QChar(char16_t(0x20 + below(0x5f)));
        case 2: return QChar(char16_t(0x80 + below(0x180)));
        default: return QChar(char16_t(0x900 + below(0x80)));
        }
    }
    QString noise(int maxLength)
    {
        QString s;
        const int n = below(maxLength + 1);
        for (int i = 0; i < n; ++i)
            s += anyChar();
        return s;
    }
    // Splices pieces of valid text with noise: most inputs are nearly valid.
    QString mixture(const QStringList &pieces, int count)
    {
        QString s;
        const int n = 1 + below(count);
        for (int i = 0; i < n; ++i)
            s += chance(80) ? pick(pieces) : noise(6);
        return s;
    }
    // Byte-level damage to a valid text: flips, drops, repeats.
    QString damage(const QString &text)
    {
        QString s = text;
        const int edits = 1 + below(8);
        for (int e = 0; e < edits && !s.isEmpty(); ++e) {
            const int at = below(int(s.size()));
            switch (below(4)) {
            case 0: s[at] = anyChar(); break;
            case 1: s.remove(at, 1 + below(20)); break;
            case 2: s.insert(at, s.mid(below(int(s.size())), below(40))); break;
            default: s.insert(at, noise(10)); break;
            }
        }
        return s;
    }

private:
    QRandomGenerator m_rng;
};

bool resolveField(const QString &name, ReportFieldRef *ref)
{
    static const QStringList known{"book.accessionno", "book.purchasedate", "libmember.city", "bookissue.issuedt",
                                   "author.name"};
    if (!known.contains(name.toLower()))
        return false;
    // One expression for every field: anything else in the condition came
    // from the statement's own grammar or, wrongly, from the formula.
    ref->expression = QStringLiteral("f.x");
    return true;
}

// The condition with the field expressions and the SQL words removed: what is
// left must be markers, operators and parentheses.
QString leftoverOf(const QString &condition)
{
    static const QRegularExpression words(
        QStringLiteral("\\b(f\\.x|and|or|not|date|is|null|like|in|between)\\b"), QRegularExpression::CaseInsensitiveOption);
    QString s = condition;
    s.remove(words);
    static const QRegularExpression allowed(QStringLiteral("[\\s()=<>!'?#]"));
    s.remove(allowed);
    return s;
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

private slots:
    void selectionFormula();
    void sortAndFormulaSettings();
    void criterion();
    void markerBinder();
    void markerBinderQuotedThenBare();
    void legacyConverter();
    void reportDefinition();
    void deepNesting_data();
    void deepNesting();
};

void TestHostileInput::selectionFormula()
{
    Fuzzer f(20261213);
    const QStringList pieces{"{book.accessionno}", "{BOOK.PurchaseDate}", "{libmember.city}", "{bookissue.issuedt}",
                             "{author.name}", "{no.such}", "{", "}", " = ", " <> ", " >= ", " < ", " and ", " or ",
                             " not ", "(", ")", "'PUNE'", "'O''NEIL'", "'", "\"RAO\"", "12", "-3.5", "1e308", "true",
                             "false", "date(2005,3,12)", "date(", "date(0,0,0)", "date(99999,1,1)", ",", " ",
                             "'; drop table book; --", "Z9", "\u0915\u0916"};
    for (int i = 0; i < kInputs; ++i) {
        const QString formula = f.chance(90) ? f.mixture(pieces, 14) : f.noise(60);
        const SelectionSql sql = SelectionToSql(formula, resolveField);
        if (!sql.ok()) {
            QVERIFY2(sql.condition.isEmpty(), qPrintable(formula));
            continue;
        }
        const QString left = leftoverOf(sql.condition);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("%1 -> %2 leaves %3").arg(formula, sql.condition, left)));
        QCOMPARE(sql.condition.count(QLatin1Char('?')), sql.values.size());
    }
}

void TestHostileInput::sortAndFormulaSettings()
{
    Fuzzer f(7);
    const QStringList pieces{"+", "-", "{", "}", "book.accessionno", "name", " = ", "'", "''", "O'NEIL", " ", "@x"};
    for (int i = 0; i < kInputs; ++i) {
        const QString text = f.chance(80) ? f.mixture(pieces, 8) : f.noise(40);
        SortTerm term;
        FormulaValue value;
        QString error;
        if (ParseSortField(text, &term, &error))
            QVERIFY2(!term.field.contains(QLatin1Char('{')) && !term.field.contains(QLatin1Char('}')), qPrintable(text));
        ParseFormulaSetting(text, &value, &error);
        QCOMPARE(FormulaQuote(text).count(QLatin1Char('\'')) % 2, 0);
    }
}

void TestHostileInput::criterion()
{
    Fuzzer f(42);
    const QStringList pieces{"name", "city", "id", " = ", " <> ", " <= ", " like ", " is ", " not ", " null ", " and ",
                             " or ", "(", ")", "'A%'", "'*x*'", "'_'", "'O''NEIL'", "'", "12", "-1.5", "true",
                             "#12/03/2005#", "#", "#31/02/2005#", " ", "%", "*", "\u0915"};
    const Criterion::FieldLookup lookup = [](const QString &field, bool *found) -> QVariant {
        *found = field.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 ||
                 field.compare(QLatin1String("city"), Qt::CaseInsensitive) == 0 ||
                 field.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
        if (field.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            return 12;
        return QStringLiteral("O'NEIL %%**__ PUNE");
    };
    int valid = 0;
    for (int i = 0; i < kInputs; ++i) {
        QString text;
        if (f.chance(50)) {
            // Well-formed clauses, sometimes damaged.
            const int clauses = 1 + f.below(4);
            for (int k = 0; k < clauses; ++k) {
                if (k)
                    text += f.chance(50) ? QStringLiteral(" and ") : QStringLiteral(" or ");
                text += f.pick(QStringList{"name", "city", "id"}) + f.pick(QStringList{" = ", " <> ", " like ", " >= "})
                        + f.pick(QStringList{"'A%'", "'O''NEIL'", "12", "#12/03/2005#", "'*'", "true"});
            }
            if (f.chance(30))
                text = f.damage(text);
        } else {
            text = f.chance(80) ? f.mixture(pieces, 14) : f.noise(60);
        }
        QString error;
        const Criterion c = Criterion::parse(text, &error);
        if (c.isValid()) {
            ++valid;
            c.matches(lookup);
        } else {
            QVERIFY2(!error.isEmpty(), qPrintable(text));
        }
        // A like pattern from the user, matched against a long text.
        Criterion::likeMatch(QString(200, QLatin1Char('a')), f.mixture({"%", "*", "_", "a", "b"}, 30));
    }
    QVERIFY(valid > 50); // the generator does reach the evaluator
}

void TestHostileInput::markerBinder()
{
    Fuzzer f(99);
    // Statements are the program's own; the values come from the desk.
    const QStringList statements{
        "select * from libmember where memberid = '?'",
        "insert into book (accessionno, price, purchasedate, vendor) values (?, ?, #?#, '?')",
        "update libmember set name = '?', city = '?' where memberid = '?' and cardsavailable > ?",
        "select * from book where purchasedate between #?# and #?# and vendor like '?'",
    };
    const QStringList valuePieces{"'", "''", "?", "'?'", "#?#", "#", "--", ";", "drop table book", "O'NEIL", " ",
                                  "12", "1e5", "nan", "inf", "31/12/2005", "2005-12-31", "\u0915", "\\", "\""};
    for (int i = 0; i < kInputs; ++i) {
        const QString statement = f.pick(statements);
        QVariantList values;
        const int n = f.below(7);
        for (int v = 0; v < n; ++v) {
            switch (f.below(6)) {
            case 0: values << QVariant(); break;
            case 1: values << f.below(100000) - 50000; break;
            case 2: values << QDate(1900 + f.below(300), 1 + f.below(12), 1 + f.below(28)); break;
            case 3: values << bool(f.below(2)); break;
            default: values << QStringLiteral("QZX") + f.mixture(valuePieces, 6) + QStringLiteral("QZX"); break;
            }
        }
        const BoundStatement b = BindMarkers(statement, values);
        if (!b.error.isEmpty())
            continue;
        QVERIFY2(!b.sql.contains(QLatin1String("QZX")), qPrintable(b.sql));
        QCOMPARE(b.sql.count(QLatin1Char('?')), b.binds.size());
        // The statement's own text is kept, markers aside.
        QString shape = statement;
        shape.replace(QLatin1String("#?#"), QLatin1String("?")).replace(QLatin1String("'?'"), QLatin1String("?"));
        QCOMPARE(b.sql, shape);
    }
}

void TestHostileInput::markerBinderQuotedThenBare()
{
    // Statement texts themselves, hostile: quotes and markers in any order.
    Fuzzer f(5);
    const QStringList pieces{"'", "?", "#", "'?'", "#?#", "a", " ", "''", "??"};
    int broken = 0;
    QString example;
    for (int i = 0; i < kInputs; ++i) {
        const QString statement = f.mixture(pieces, 12);
        QVariantList values;
        for (int v = 0; v < 12; ++v)
            values << (v % 2 ? QVariant(QStringLiteral("QZX")) : QVariant(7));
        const BoundStatement b = BindMarkers(statement, values);
        QVERIFY(!b.sql.contains(QLatin1String("QZX")));
        // Every marker read must leave exactly one parameter in the text.
        if (b.error.isEmpty() && b.sql.count(QLatin1Char('?')) != b.binds.size()) {
            ++broken;
            example = statement;
        }
    }
    // A quoted marker right before a bare one ('?'?) keeps both parameters.
    QVERIFY2(broken == 0, qPrintable(QStringLiteral("%1 statements, e.g. %2").arg(broken).arg(example)));
    const BoundStatement b = BindMarkers(QStringLiteral("'?'?"), {QStringLiteral("A"), 1});
    QVERIFY(!b.error.isEmpty() || b.sql.count(QLatin1Char('?')) == b.binds.size());
}

void TestHostileInput::legacyConverter()
{
    Fuzzer f(1010);
    const QStringList legacyPieces{"iz", "Dr", "¶+", "f", "Z", "a", "/keksZ", "O;fDr", "Vª", "J", "Üo", "Ø", "Ùk",
                                   "d", "k", "s", "S", "~", "Ç", "Æ", "±", "\u0080", "\u009f", "1", " "};
    const QStringList unicodePieces{"\u0915", "\u094d", "\u0937", "\u093f", "\u0930\u094d", "\u0902", "\u093c",
                                    "\u0948", "\u0943", "\u0901", "\u0964", "\u0966", "A", " ", ",", "\u200d",
                                    "\u0905", "\u0911", "\u0972"};
    for (int i = 0; i < kInputs; ++i) {
        const QString legacy = f.chance(85) ? f.mixture(legacyPieces, 30) : f.noise(80);
        const QString unicode = f.chance(85) ? f.mixture(unicodePieces, 30) : f.noise(80);
        const QString u = Devlys::toUnicode(legacy);
        const QString l = Devlys::toLegacy(unicode);
        // Both ways again on what came out: each reads the other's output.
        const QString back = Devlys::toLegacy(u);
        Devlys::toUnicode(l);
        // A converter that multiplies its input is writing garbage.
        QVERIFY2(u.size() <= 4 * legacy.size() + 4, qPrintable(legacy));
        QVERIFY2(l.size() <= 4 * unicode.size() + 4, qPrintable(unicode));
        QVERIFY2(back.size() <= 4 * u.size() + 4, qPrintable(legacy));
    }
}

void TestHostileInput::reportDefinition()
{
    Fuzzer f(314);
    QStringList originals;
    const QDir dir(QStringLiteral(":/reports"));
    for (const QString &name : dir.entryList({QStringLiteral("*.rpt")})) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            originals << QString::fromUtf8(file.readAll());
    }
    QVERIFY2(originals.size() >= 10, qPrintable(dir.entryList().join(QLatin1Char(' '))));
    const QStringList pieces{"[report]\n", "[data]\n", "[fields]\n", "[columns]\n", "[page header]\n",
                             "[groups]\n", "[labels]\n", "line = ", "column = ", " | ", "{", "}", "{@", "=",
                             " : number ", "page = A4 landscape\n", "font = Verdana 999999999\n", "\n", "#",
                             "from = x\n", "a.b = c\n", "across = -5\n", "height = 1e308\n"};
    int accepted = 0;
    for (int i = 0; i < kInputs; ++i) {
        QString text;
        switch (f.below(3)) {
        case 0: text = f.damage(f.pick(originals)); break;
        case 1: text = f.mixture(pieces, 40); break;
        default: {
            // Lines of two real files, shuffled together.
            QStringList lines = f.pick(originals).split(QLatin1Char('\n')) + f.pick(originals).split(QLatin1Char('\n'));
            for (int s = 0; s < lines.size(); ++s)
                lines.swapItemsAt(s, f.below(int(lines.size())));
            text = lines.mid(0, f.below(int(lines.size()) + 1)).join(QLatin1Char('\n'));
        }
        }
        ReportDefinition def;
        QString error;
        if (ReportDefinition::parse(text, &def, &error, QStringLiteral("fuzz.rpt"))) {
            ++accepted;
            for (const ReportField &field : def.fields)
                def.fieldIndex(field.name);
        } else {
            QVERIFY2(!error.isEmpty(), qPrintable(text.left(200)));
        }
        ReportTemplate tpl;
        ParseTemplate(f.mixture(pieces, 10), &tpl, &error);
    }
    QVERIFY(accepted > 0);
}

void TestHostileInput::deepNesting_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("text");
    const int depth = 200000;
    QTest::newRow("selection parentheses") << "selection" << QString(depth, QLatin1Char('(')) + "{book.accessionno} = 1"
                                                                 + QString(depth, QLatin1Char(')'));
    QTest::newRow("selection not") << "selection" << QStringLiteral("not ").repeated(depth) + "{book.accessionno} = 1";
    QTest::newRow("criterion parentheses") << "criterion" << QString(depth, QLatin1Char('(')) + "id = 1"
                                                                 + QString(depth, QLatin1Char(')'));
    QTest::newRow("criterion not") << "criterion" << QStringLiteral("not ").repeated(depth) + "id = 1";
}

void TestHostileInput::deepNesting()
{
    QFETCH(QString, reader);
    QFETCH(QString, text);
    // A pasted or crafted formula thousands of levels deep must be refused,
    // not overflow the stack.
    const bool clean = runsCleanly([&] {
        if (reader == QLatin1String("selection")) {
            const SelectionSql sql = SelectionToSql(text, resolveField);
            _exit(sql.ok() ? 3 : 0);
        }
        QString error;
        _exit(Criterion::parse(text, &error).isValid() ? 3 : 0);
    });
    QVERIFY2(clean, "crashed or accepted instead of a refusal");
}

QTEST_GUILESS_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
