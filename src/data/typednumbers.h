#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Numbers as the operator types them into the desk's fields. A text means a
// number only when all of it does: "12abc", "1e5", "-7" or "1.5" in a field
// of whole numbers mean nothing, so nothing other than what is shown is ever
// saved.

// The largest accession number, tag number or count a column holds (a
// 32-bit integer column, on every engine the program runs on).
constexpr qint64 kLargestColumnNumber = 2147483647;

// Sane bounds for rupee amounts and membership cards typed at the desk.
constexpr qint64 kLargestRupees = 10000000; // one crore
constexpr qint64 kMostCards = 100;

// A whole number written with digits only (leading zeros allowed, blanks
// around it ignored) and within minimum..maximum; none otherwise.
std::optional<qint64> ParseWholeNumber(const QString &text, qint64 minimum, qint64 maximum);

// Rupees with at most two decimals, in paise. Digits may be grouped by commas
// the Western way (1,250 / 12,500) or the Indian way (1,25,000); anything
// else (a sign, an exponent, a badly placed comma such as "12,50", letters)
// or an amount above maximumRupees means none. Zero is a valid amount.
std::optional<qint64> ParseRupees(const QString &text, qint64 maximumRupees = kLargestRupees);

// Paise as rupees, for a column of rupees.
double PaiseToRupees(qint64 paise);

// Paise as the desk writes rupees: "1250", "125.50".
QString RupeesText(qint64 paise);
