#include "hindi/devlys.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QtDebug>

#include <algorithm>
#include <string>
#include <unordered_map>

// Q_INIT_RESOURCE may not appear inside a namespace. Calling it makes the
// tables available even when this file ends up in a static library.
static void initDevlysResources()
{
    Q_INIT_RESOURCE(devlys);
}

namespace Devlys {
namespace {

// Signs still waiting for their place. Outside the Unicode range so that
// no character of the text can be mistaken for them.
constexpr char32_t ShortIMark = 0x110000;
constexpr char32_t RephMark = 0x110001;

constexpr char32_t Candrabindu = 0x0901;
constexpr char32_t Anusvara = 0x0902;
constexpr char32_t Visarga = 0x0903;
constexpr char32_t Ra = 0x0930;
constexpr char32_t Nukta = 0x093C;
constexpr char32_t ShortI = 0x093F;
constexpr char32_t Virama = 0x094D;

bool isDevanagari(char32_t c) { return c >= 0x0900 && c <= 0x097F; }

bool isConsonant(char32_t c)
{
    return (c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F);
}

bool isVowelSign(char32_t c)
{
    return c == 0x093A || c == 0x093B || (c >= 0x093E && c <= 0x094C) || c == 0x094E
        || c == 0x094F || (c >= 0x0955 && c <= 0x0957) || c == 0x0962 || c == 0x0963;
}

bool isNasal(char32_t c) { return c == Anusvara || c == Candrabindu; }

std::u32string toUcs4(const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.cbegin(), ucs4.cend());
}

QString fromUcs4(const std::u32string &text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

// Consonant + nukta as the single letters where Unicode has them, so that
// typed and precomposed text look the same to the tables.
std::u32string composeNukta(const std::u32string &text)
{
    static const std::unordered_map<char32_t, char32_t> precomposed = {
        {0x0915, 0x0958}, {0x0916, 0x0959}, {0x0917, 0x095A}, {0x091C, 0x095B},
        {0x0921, 0x095C}, {0x0922, 0x095D}, {0x092B, 0x095E}, {0x092F, 0x095F},
        {0x0928, 0x0929}, {0x0930, 0x0931}, {0x0933, 0x0934},
    };
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c == Nukta && !out.empty()) {
            if (auto it = precomposed.find(out.back()); it != precomposed.end()) {
                out.back() = it->second;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// End of the consonant cluster starting at `from`: consonants joined by
// virama, each with its nukta. Returns `from` when no consonant is there.
size_t clusterEnd(const std::u32string &s, size_t from)
{
    size_t k = from;
    while (k < s.size() && isConsonant(s[k])) {
        ++k;
        if (k < s.size() && s[k] == Nukta)
            ++k;
        if (k + 1 < s.size() && s[k] == Virama && isConsonant(s[k + 1])) {
            ++k;
            continue;
        }
        break;
    }
    return k;
}

// Start of the cluster whose last consonant (with its nukta) ends right
// before `end`. Returns `end` when no consonant is there.
size_t clusterStart(const std::u32string &s, size_t end)
{
    size_t k = end;
    if (k > 0 && s[k - 1] == Nukta)
        --k;
    if (k == 0 || !isConsonant(s[k - 1]))
        return end;
    --k;
    for (;;) {
        if (k >= 2 && s[k - 1] == Virama && isConsonant(s[k - 2]))
            k -= 2;
        else if (k >= 3 && s[k - 1] == Virama && s[k - 2] == Nukta && isConsonant(s[k - 3]))
            k -= 3;
        else
            return k;
    }
}

class Table
{
public:
    void add(std::u32string key, std::u32string value)
    {
        if (key.empty())
            return;
        m_longest = std::max(m_longest, key.size());
        m_rows.emplace(std::move(key), std::move(value)); // first row wins
    }

    void replace(const std::u32string &key, const std::u32string &value)
    {
        m_longest = std::max(m_longest, key.size());
        m_rows[key] = value;
    }

    // Longest key matching at `pos`; its length, or 0.
    size_t match(const std::u32string &s, size_t pos, const std::u32string **value) const
    {
        for (size_t len = std::min(m_longest, s.size() - pos); len > 0; --len) {
            auto it = m_rows.find(s.substr(pos, len));
            if (it != m_rows.end()) {
                *value = &it->second;
                return len;
            }
        }
        return 0;
    }

    bool isEmpty() const { return m_rows.empty(); }

private:
    std::unordered_map<std::u32string, std::u32string> m_rows;
    size_t m_longest = 0;
};

// A cell holds blank-separated characters: ASCII as itself, SP for a
// blank, U+XXXX for anything else, [I] and [REPH] for the unplaced signs.
bool parseCell(const QString &cell, std::u32string *out)
{
    out->clear();
    const QStringList parts = cell.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part.size() == 1 && part.at(0).unicode() < 0x80) {
            *out += char32_t(part.at(0).unicode());
        } else if (part == QLatin1String("SP")) {
            *out += U' ';
        } else if (part == QLatin1String("[I]")) {
            *out += ShortIMark;
        } else if (part == QLatin1String("[REPH]")) {
            *out += RephMark;
        } else if (part.startsWith(QLatin1String("U+"))) {
            bool ok = false;
            const uint code = part.mid(2).toUInt(&ok, 16);
            if (!ok || code > 0x10FFFF)
                return false;
            *out += char32_t(code);
        } else {
            return false;
        }
    }
    return !out->empty();
}

// Rows of "from<TAB>to<TAB>note" below a header line.
Table loadTable(const QString &path, bool composeKeys)
{
    initDevlysResources();
    Table table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Devlys: cannot read %s; text is left unconverted", qPrintable(path));
        return table;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        std::u32string key, value;
        if (cells.size() < 2 || !parseCell(cells.at(0), &key) || !parseCell(cells.at(1), &value)) {
            qWarning("Devlys: %s line %lld unreadable", qPrintable(path), qint64(i + 1));
            continue;
        }
        table.add(composeKeys ? composeNukta(key) : key, value);
    }
    return table;
}

const Table &legacyTable()
{
    static const Table table = loadTable(QStringLiteral(":/devlys/legacy-to-unicode.tsv"), false);
    return table;
}

const Table &unicodeTable()
{
    static const Table table = [] {
        Table t = loadTable(QStringLiteral(":/devlys/unicode-to-legacy.tsv"), true);
        if (t.isEmpty())
            return t;
        // Spellings preferred over the table's own; see devlys.h.
        t.replace(U"\u092A\u094D\u0930", U"iz");
        t.replace(U"\u0915\u094D\u0924", U"Dr");
        t.replace(U"\u095E\u094D", U"\u00B6+");
        return t;
    }();
    return table;
}

// Raw bytes 0x80..0x9F read as Latin-1; the typist's keyboard produced the
// Windows-1252 characters there. The five unassigned bytes stay as they are.
void mapWindows1252(std::u32string &s)
{
    static constexpr char16_t cp1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    for (char32_t &c : s) {
        if (c >= 0x80 && c <= 0x9F)
            c = cp1252[c - 0x80];
    }
}

// ि is typed before the cluster it belongs to; it goes after the cluster's
// last consonant (and its nukta or subscript ra/ya). An anusvara typed
// together with it goes along.
void placeShortI(std::u32string &s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != ShortIMark)
            continue;
        s[i] = ShortI;
        const size_t signs = (i + 1 < s.size() && s[i + 1] == Anusvara) ? 2 : 1;
        const size_t end = clusterEnd(s, i + signs);
        if (end == i + signs)
            continue; // nothing to sit on: leave it where it was typed
        std::rotate(s.begin() + i, s.begin() + i + signs, s.begin() + end);
        i = end - 1;
    }
}

// The reph is typed after its syllable's vowel signs; it belongs before the
// whole cluster, not just its last consonant (वर्ल्ड, not वल्र्ड).
void placeReph(std::u32string &s)
{
    for (size_t i = 0; i < s.size();) {
        if (s[i] != RephMark) {
            ++i;
            continue;
        }
        s.erase(i, 1);
        size_t k = i;
        while (k > 0 && (isVowelSign(s[k - 1]) || isNasal(s[k - 1]) || s[k - 1] == Visarga
                         || s[k - 1] == Nukta))
            --k;
        const size_t start = clusterStart(s, k);
        if (start == k)
            continue; // no consonant to carry it: dropped
        s.insert(start, U"\u0930\u094D");
        i += 2;
    }
}

// An anusvara or candrabindu typed before a vowel sign belongs after it.
void moveNasalsAfterVowelSigns(std::u32string &s)
{
    for (size_t i = 1; i < s.size(); ++i) {
        for (size_t k = i; k > 0 && isVowelSign(s[k]) && isNasal(s[k - 1]); --k)
            std::swap(s[k], s[k - 1]);
    }
}

// Input order to typing order: र् before a cluster becomes a reph mark
// after the cluster and its vowel signs (an anusvara stays after the mark),
// and ि becomes a mark before its cluster.
void toTypingOrder(std::u32string &s)
{
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] != Ra || s[i + 1] != Virama || !isConsonant(s[i + 2]))
            continue;
        if (i > 0 && s[i - 1] == Virama)
            continue; // part of a conjunct, not a reph
        size_t end = clusterEnd(s, i + 2);
        while (end < s.size() && isVowelSign(s[end]))
            ++end;
        s.erase(i, 2);
        s.insert(end - 2, 1, RephMark);
        i = end - 2;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != ShortI)
            continue;
        const size_t start = clusterStart(s, i);
        s.erase(i, 1);
        s.insert(start, 1, ShortIMark);
    }
}

} // namespace

QString toUnicode(const QString &legacy)
{
    std::u32string in = toUcs4(legacy);
    mapWindows1252(in);

    const Table &table = legacyTable();
    std::u32string s;
    s.reserve(in.size() * 2);
    for (size_t i = 0; i < in.size();) {
        const std::u32string *value = nullptr;
        if (const size_t len = table.match(in, i, &value)) {
            s += *value;
            i += len;
        } else {
            s += in[i++];
        }
    }

    placeShortI(s);
    placeReph(s);
    moveNasalsAfterVowelSigns(s);
    // NFC splits the nukta letters and may reorder marks, so it has to wait
    // until every sign is in place.
    return fromUcs4(s).normalized(QString::NormalizationForm_C);
}

namespace {

QString convertToLegacy(const QString &unicode, bool punctuation)
{
    std::u32string s = composeNukta(toUcs4(unicode));
    toTypingOrder(s);

    const Table &table = unicodeTable();
    std::u32string out;
    out.reserve(s.size() * 2);
    for (size_t i = 0; i < s.size();) {
        const std::u32string *value = nullptr;
        if (s[i] == ShortIMark) {
            out += U'f';
            ++i;
        } else if (s[i] == RephMark) {
            out += U'Z';
            ++i;
        } else if (const size_t len = (punctuation || isDevanagari(s[i])) ? table.match(s, i, &value) : 0) {
            out += *value;
            i += len;
        } else {
            out += s[i++];
        }
    }
    return fromUcs4(out);
}

} // namespace

QString toLegacy(const QString &unicode)
{
    return convertToLegacy(unicode, false);
}

QString inputToLegacy(const QString &unicode)
{
    return convertToLegacy(unicode, true);
}

} // namespace Devlys
