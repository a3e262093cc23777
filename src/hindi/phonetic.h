#pragma once

#include <QList>
#include <QString>

// Latin phonetic typing for operators without a legacy-layout keyboard: a
// scheme close to ITRANS, read into Unicode Devanagari (store it with
// Devlys::inputToLegacy like any other Unicode input).
//
//   consonants (each with its inherent a):
//     k kh g gh ~N|N^ (ङ)   ch|c Ch|chh j jh ~n|JN (ञ)
//     T Th D Dh N (retroflex ट ठ ड ढ ण)   t th d dh n   p ph b bh m
//     y r l v|w   sh (श) Sh|shh (ष) s h
//     x|kSh (क्ष)  GY|j~n (ज्ञ)  q K G z f .D .Dh (क़ ख़ ग़ ज़ फ़ ड़ ढ़)
//   vowels (a letter at a word's start or after a vowel, else a sign):
//     a  aa|A  i  ii|I|ee  u  uu|U|oo  e  ai  o  au  RRi|R^i|R (ऋ)
//   .n|M anusvara ं   .N candrabindu ँ   H visarga ः   .h virama ्
//   _ separates (ka_i = कइ; after a consonant it keeps its a)   | ।
//   (|| gives two dandas, as typists write ॥ in the legacy font, which has no ॥)
//   Capitals the scheme does not use (B, E, O, ...) are read as small letters.
//
// Rules where a typist leaves out a vowel (spelled as Hindi is written):
//   1. Consonants with no vowel between them join: pr = प्र, kt = क्त,
//      rm = र्म (reph), ddh = द्ध. ".h" joins explicitly.
//   2. A consonant at the end of a word keeps its inherent a: bhaarat = भारत
//      (type ".h" for a final virama).
//   3. After a vowel, n before a stop (k..bh, x, GY, z, f) or a sibilant
//      (sh Sh s), and m before p ph b bh, are written as anusvara:
//      hindii = हिंदी, chand = चंद, sampuurN = संपूर्ण.
//   4. After a vowel, m before any other stop keeps its inherent a, since
//      such clusters hardly occur in Hindi and the vowel is usually just not
//      pronounced: premchand = प्रेमचंद, samjhautaa = समझौता.
//   Type the "a" where these rules guess wrong: rangabhuumi = रंगभूमि,
//   darabaarii = दरबारी.
namespace Phonetic {

QString toDevanagari(const QString &latin);

// The scheme as the table the operator opens from the field: what to type,
// what it gives, a short note or example.
struct SchemeRow
{
    QString latin;
    QString devanagari;
    QString note;
};
const QList<SchemeRow> &schemeTable();

} // namespace Phonetic
