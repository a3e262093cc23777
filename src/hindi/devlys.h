#pragma once

#include <QString>

// Hindi titles are stored in the "DevLys 010" font encoding (Kruti Dev 010
// uses the same one): Latin and Latin-1 characters that the font draws as
// Devanagari glyphs, typed in the order they are drawn. These functions
// convert between that and Unicode Devanagari. The correspondences are
// loaded from the :/devlys/*.tsv resources on first use.
//
// Where the encoding has two spellings of the same glyphs, toLegacy()
// writes this one (toUnicode() reads all of them):
//   - प्र is "iz" (प + subscript ra), not "ç" or "Á": प्रश्न -> "iz'u".
//   - क्त is "Dr" (half क + त), not "ä": व्यक्ति -> "O;fDr".
//   - फ़् is "¶+"; a bare "¶" would draw फ् and lose the nukta.
//   - ि is "f" before its cluster and a reph is "Z" after the cluster's
//     vowel signs, an anusvara coming after it: धर्मों -> "/keksZa". The
//     combined glyphs "Ç", "Æ", "É", "Ê" and "±" are never written.
//   - every other glyph as in unicode-to-legacy.tsv, e.g. ट्र "Vª",
//     श्र "J", श्व "Üo", क्र "Ø", त्त "Ùk".
namespace Devlys {

// Legacy-encoded text to Unicode Devanagari, in NFC (so nukta letters come
// out as consonant + nukta). Characters of no correspondence (Latin digits,
// the few unidentified glyphs) are kept as they are; a reph with no
// consonant before it is dropped. Text read as raw bytes may hold
// U+0080..U+009F; those are taken as the Windows-1252 characters the font
// was typed with.
QString toUnicode(const QString &legacy);

// Unicode Devanagari to the legacy encoding. Only Devanagari characters
// are converted; anything else (Latin letters and digits, blanks,
// punctuation) is kept, so legacy text already typed in a mixed string
// stays intact. ASCII punctuation is kept as well (the font draws some of
// it as letters, "," as ए): for typed Unicode text use inputToLegacy().
QString toLegacy(const QString &unicode);

// Text typed as Unicode (through an input method, or pasted): like
// toLegacy(), but punctuation is converted too ("-" to "&", "," to "]",
// "?" to a backslash, brackets and quotes), since such text holds no legacy keys.
// Latin letters and digits are kept.
QString inputToLegacy(const QString &unicode);

} // namespace Devlys
