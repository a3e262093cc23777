/*
 * Turns Latin phonetic typing into Unicode Devanagari by greedy longest-match over a key table
 * built on first use. Each key maps to a Token whose kind decides how toDevanagari writes it. A
 * consonant is held in a Pending slot until the next token shows whether it gets a vowel sign, a
 * virama, an anusvara or its bare letter. A flag recording whether a vowel came last in the word
 * gives the nasal rules their context, and any character outside the table ends the word.
 * schemeTable holds the operator's reference rows as fixed text.
 */
#include "hindi/phonetic.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Kind picks the branch of the switch in toDevanagari. Separator writes nothing and leaves the
// vowel flag as it is, while Sign writes its text and clears the flag.
enum class Kind { Consonant, Vowel, Mark, Virama, Separator, Sign };

// Where a consonant is made, for the nasal rules.
enum class Place { None, Velar, Palatal, Retroflex, Dental, Labial, Sibilant };

// One table entry. Consonants and vowels share the struct: sign is used only by vowels, and place
// only by consonants.
struct Token
{
    Kind kind;
    QString dev;  // consonant, independent vowel, mark or sign
    QString sign; // vowel sign after a consonant ("" for a)
    // Stays None for vowels, marks and the nasal, semivowel and h consonants, so isStop and the
    // nasal rules treat these as neither stop nor sibilant.
    Place place = Place::None;
};

const QChar kVirama(0x094D);
const QChar kAnusvara(0x0902);

// Built once, on first call, by the lambda. Keys are case-sensitive, so t and T are different
// consonants. Every key must be at most kLongestKey characters long, or toDevanagari can never
// match it.
const QHash<QString, Token> &tokens()
{
    static const QHash<QString, Token> table = [] {
        QHash<QString, Token> t;
        // cons and vowel insert one Token under each spelling in keys, so alternatives such as ch
        // and c give the same letter.
        auto cons = [&t](std::initializer_list<QString> keys, const QString &dev, Place place) {
            for (const QString &k : keys)
                t.insert(k, {Kind::Consonant, dev, {}, place});
        };
        auto vowel = [&t](std::initializer_list<QString> keys, const QString &dev, const QString &sign) {
            for (const QString &k : keys)
                t.insert(k, {Kind::Vowel, dev, sign});
        };
        cons({u"k"_s}, u"क"_s, Place::Velar);
        cons({u"kh"_s}, u"ख"_s, Place::Velar);
        cons({u"g"_s}, u"ग"_s, Place::Velar);
        cons({u"gh"_s}, u"घ"_s, Place::Velar);
        // ङ, ञ, ण, न and म get Place::None, so an n or m before them joins with a virama instead
        // of becoming anusvara.
        cons({u"~N"_s, u"N^"_s}, u"ङ"_s, Place::None);
        cons({u"ch"_s, u"c"_s}, u"च"_s, Place::Palatal);
        cons({u"Ch"_s, u"chh"_s}, u"छ"_s, Place::Palatal);
        cons({u"j"_s}, u"ज"_s, Place::Palatal);
        cons({u"jh"_s}, u"झ"_s, Place::Palatal);
        cons({u"~n"_s, u"JN"_s}, u"ञ"_s, Place::None);
        cons({u"T"_s}, u"ट"_s, Place::Retroflex);
        cons({u"Th"_s}, u"ठ"_s, Place::Retroflex);
        cons({u"D"_s}, u"ड"_s, Place::Retroflex);
        cons({u"Dh"_s}, u"ढ"_s, Place::Retroflex);
        cons({u"N"_s}, u"ण"_s, Place::None);
        cons({u"t"_s}, u"त"_s, Place::Dental);
        cons({u"th"_s}, u"थ"_s, Place::Dental);
        cons({u"d"_s}, u"द"_s, Place::Dental);
        cons({u"dh"_s}, u"ध"_s, Place::Dental);
        cons({u"n"_s}, u"न"_s, Place::None);
        cons({u"p"_s}, u"प"_s, Place::Labial);
        cons({u"ph"_s}, u"फ"_s, Place::Labial);
        cons({u"b"_s}, u"ब"_s, Place::Labial);
        cons({u"bh"_s}, u"भ"_s, Place::Labial);
        cons({u"m"_s}, u"म"_s, Place::None);
        cons({u"y"_s}, u"य"_s, Place::None);
        cons({u"r"_s}, u"र"_s, Place::None);
        cons({u"l"_s}, u"ल"_s, Place::None);
        cons({u"v"_s, u"w"_s}, u"व"_s, Place::None);
        cons({u"sh"_s}, u"श"_s, Place::Sibilant);
        cons({u"Sh"_s, u"shh"_s}, u"ष"_s, Place::Sibilant);
        cons({u"s"_s}, u"स"_s, Place::Sibilant);
        cons({u"h"_s}, u"ह"_s, Place::None);
        // क्ष and ज्ञ are single tokens written as the whole conjunct. Their Velar and Palatal
        // places make an n before them an anusvara.
        cons({u"x"_s, u"kSh"_s}, u"क्ष"_s, Place::Velar);
        cons({u"GY"_s, u"j~n"_s}, u"ज्ञ"_s, Place::Palatal);
        // Nukta letters as consonant + nukta, their normalised form.
        cons({u"q"_s}, u"क़"_s, Place::Velar);
        cons({u"K"_s}, u"ख़"_s, Place::Velar);
        cons({u"G"_s}, u"ग़"_s, Place::Velar);
        cons({u"z"_s}, u"ज़"_s, Place::Palatal);
        cons({u"f"_s}, u"फ़"_s, Place::Labial);
        // Longest match takes .Dh before .D, just as it takes .n, .N and .h before a bare dot.
        cons({u".D"_s}, u"ड़"_s, Place::Retroflex);
        cons({u".Dh"_s}, u"ढ़"_s, Place::Retroflex);

        // The sign of a is empty, so a consonant followed by a is written bare, with its inherent
        // vowel.
        vowel({u"a"_s}, u"अ"_s, QString());
        vowel({u"aa"_s, u"A"_s}, u"आ"_s, u"ा"_s);
        vowel({u"i"_s}, u"इ"_s, u"ि"_s);
        vowel({u"ii"_s, u"I"_s, u"ee"_s}, u"ई"_s, u"ी"_s);
        vowel({u"u"_s}, u"उ"_s, u"ु"_s);
        vowel({u"uu"_s, u"U"_s, u"oo"_s}, u"ऊ"_s, u"ू"_s);
        vowel({u"e"_s}, u"ए"_s, u"े"_s);
        vowel({u"ai"_s}, u"ऐ"_s, u"ै"_s);
        vowel({u"o"_s}, u"ओ"_s, u"ो"_s);
        vowel({u"au"_s}, u"औ"_s, u"ौ"_s);
        // R is itself a key and so is never lowered: kR gives कृ, not कर.
        vowel({u"RRi"_s, u"R^i"_s, u"R"_s}, u"ऋ"_s, u"ृ"_s);

        // Marks flush any waiting consonant with its a first, so kM gives कं.
        t.insert(u".n"_s, {Kind::Mark, u"ं"_s, {}});
        t.insert(u"M"_s, {Kind::Mark, u"ं"_s, {}});
        t.insert(u".N"_s, {Kind::Mark, u"ँ"_s, {}});
        t.insert(u"H"_s, {Kind::Mark, u"ः"_s, {}});
        // A waiting consonant gets its virama at once, so the consonant after it is not tested by
        // the nasal rules: n.hd gives न्द.
        t.insert(u".h"_s, {Kind::Virama, QString(kVirama), {}});
        t.insert(u"_"_s, {Kind::Separator, QString(), {}});
        t.insert(u"|"_s, {Kind::Sign, u"।"_s, {}});
        return t;
    }();
    return table;
}

// Length of the longest keys (.Dh, RRi, chh, kSh and others). The matching loop never tries longer
// substrings.
constexpr int kLongestKey = 3;

// True for velar, palatal, retroflex, dental and labial consonants, including क्ष, ज्ञ and the
// nukta letters by their place.
bool isStop(Place p)
{
    return p != Place::None && p != Place::Sibilant;
}

// A consonant still waiting to learn whether a vowel, another consonant or
// the end of the word follows it.
struct Pending
{
    const Token *token = nullptr;
    // Copies the word flag at the moment the consonant arrives, so the nasal rules can still see
    // what came before it after the flag has moved on.
    bool afterVowel = false;
};

} // namespace

namespace Phonetic {

QString toDevanagari(const QString &latin)
{
    const QHash<QString, Token> &table = tokens();
    QString out;
    out.reserve(latin.size());
    Pending pending;
    bool afterVowel = false; // a vowel (or a mark after one) was written last in this word

    auto flushBare = [&] { // the consonant keeps its inherent a
        if (pending.token) {
            out += pending.token->dev;
            pending = {};
            afterVowel = true;
        }
    };

    // Copied, because unused capitals are lowered in place and then looked up again.
    QString text = latin;
    int i = 0;
    while (i < text.size()) {
        const Token *token = nullptr;
        int length = 0;
        // Tries the longest substring first, down to one character, so kh wins over k.
        for (int n = std::min(kLongestKey, int(text.size()) - i); n > 0 && !token; --n) {
            const auto it = table.constFind(text.mid(i, n));
            if (it != table.constEnd()) {
                token = &it.value();
                length = n;
            }
        }
        if (!token) {
            const QChar c = text.at(i);
            // Retries at the same position without advancing i. The lowered letter is no longer a
            // capital, so this cannot repeat, and every ASCII small letter is a key.
            if (c.unicode() < 0x80 && c.isUpper()) {
                // Capitals the scheme does not use are read as small letters.
                text[i] = c.toLower();
                continue;
            }
            // For any other character, the waiting consonant keeps its a (bhaarat. gives भारत.),
            // the character is copied, and the next letter starts a new word.
            flushBare();
            out += c;
            afterVowel = false; // anything else ends the word
            ++i;
            continue;
        }
        i += length;

        switch (token->kind) {
        case Kind::Consonant:
            // The second consonant decides the form of the first. For hindii, the n follows i and
            // d is dental, so ं is written instead of न, giving हिंदी.
            if (pending.token) {
                const Token &prev = *pending.token;
                const bool n = prev.dev == u"न";
                const bool m = prev.dev == u"म";
                if (pending.afterVowel
                    && ((n && (isStop(token->place) || token->place == Place::Sibilant))
                        || (m && token->place == Place::Labial))) {
                    out += kAnusvara;
                    afterVowel = true;
                } else if (pending.afterVowel && m && isStop(token->place)) {
                    out += prev.dev;
                    afterVowel = true;
                } else {
                    out += prev.dev + kVirama;
                    afterVowel = false;
                }
            }
            // The new consonant waits. After the anusvara or bare-letter branches above, it counts
            // as following a vowel.
            pending = {token, afterVowel};
            break;
        case Kind::Vowel:
            // With a consonant waiting, the vowel becomes its sign (ki gives कि). Otherwise the
            // vowel is written as the independent letter: at a word's start, after a vowel, mark,
            // virama or _.
            if (pending.token) {
                out += pending.token->dev + token->sign;
                pending = {};
            } else {
                out += token->dev;
            }
            afterVowel = true;
            break;
        case Kind::Mark:
            flushBare();
            out += token->dev;
            afterVowel = true;
            break;
        case Kind::Virama:
            // With no consonant waiting, nothing is written, but the flag is still cleared.
            if (pending.token) {
                out += pending.token->dev + kVirama;
                pending = {};
            }
            afterVowel = false;
            break;
        case Kind::Separator:
            // The consonant before _ keeps its a, and the next vowel is written as a letter: k_i
            // and ka_i both give कइ.
            flushBare();
            break;
        case Kind::Sign:
            // Each | is its own token, so || gives two dandas.
            flushBare();
            out += token->dev;
            afterVowel = false;
            break;
        }
    }
    // A consonant left waiting at the end keeps its inherent a.
    flushBare();
    return out;
}

// These rows are fixed text, not output of toDevanagari, so a change to the rules needs its
// examples updated here.
const QList<SchemeRow> &schemeTable()
{
    static const QList<SchemeRow> rows = {
        {u"k kh g gh"_s, u"क ख ग घ"_s, u"every consonant has its a: kamal = कमल"_s},
        {u"ch Ch j jh"_s, u"च छ ज झ"_s, u"c = च, chh = छ"_s},
        {u"T Th D Dh N"_s, u"ट ठ ड ढ ण"_s, u"capitals: retroflex"_s},
        {u"t th d dh n"_s, u"त थ द ध न"_s, u""_s},
        {u"p ph b bh m"_s, u"प फ ब भ म"_s, u""_s},
        {u"y r l v"_s, u"य र ल व"_s, u"w = व"_s},
        {u"sh Sh s h"_s, u"श ष स ह"_s, u"shh = ष"_s},
        {u"x GY"_s, u"क्ष ज्ञ"_s, u"kSh = क्ष, j~n = ज्ञ"_s},
        {u"~N ~n"_s, u"ङ ञ"_s, u"N^ = ङ, JN = ञ"_s},
        {u"q K G z f .D .Dh"_s, u"क़ ख़ ग़ ज़ फ़ ड़ ढ़"_s, u""_s},
        {u"a aa i ii u uu"_s, u"अ आ इ ई उ ऊ"_s, u"A = aa, I = ee = ii, U = oo = uu"_s},
        {u"e ai o au RRi"_s, u"ए ऐ ओ औ ऋ"_s, u"R = R^i = RRi: kRShNa = कृष्ण"_s},
        {u"kaa ki kii ku kuu"_s, u"का कि की कु कू"_s, u"after a consonant: its sign"_s},
        {u"ke kai ko kau kR"_s, u"के कै को कौ कृ"_s, u""_s},
        {u".n M .N H"_s, u"ं ं ँ ः"_s, u"aa.Nchal = आँचल"_s},
        {u"premacha.nd"_s, u"प्रेमचंद"_s, u".n = M: anusvara"_s},
        {u"pr kt rm"_s, u"प्र क्त र्म"_s, u"consonants with no vowel between join"_s},
        {u"bhaarat"_s, u"भारत"_s, u"a final consonant keeps its a"_s},
        {u"k.h"_s, u"क्"_s, u".h: virama"_s},
        {u"hindii"_s, u"हिंदी"_s, u"after a vowel, n before a stop or sh/Sh/s: anusvara"_s},
        {u"sampuurN"_s, u"संपूर्ण"_s, u"after a vowel, m before p/ph/b/bh: anusvara"_s},
        {u"premchand"_s, u"प्रेमचंद"_s, u"after a vowel, m before another stop keeps its a"_s},
        {u"rangabhuumi"_s, u"रंगभूमि"_s, u"type the a where a vowel is written"_s},
        {u"ka_i"_s, u"कइ"_s, u"_ separates"_s},
        {u"| ||"_s, u"। ।।"_s, u"the font has no ॥: two dandas"_s},
    };
    return rows;
}

} // namespace Phonetic
