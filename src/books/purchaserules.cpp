/*
 * Implements the purchase-entry rules that need no widgets or database: checking a typed line and
 * returning its first refusal, reading accession numbers and prices, numbering and number-to-text
 * helpers, and the message texts. CheckPurchaseEntry runs the field checks in a fixed order and
 * uses PriceRefusal, so a price is refused with the same text whether it is checked alone or as
 * part of a line. Accession numbers are compared and advanced by numeric value. When numbering, a
 * Null or unreadable largest number counts as 0. The functions share no state and can be called in
 * any order.
 */
#include "books/purchaserules.h"

#include "data/statements.h"
#include "data/typednumbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

PurchaseRefusal refusal(PurchaseField field, const char *message, bool information = false)
{
    return PurchaseRefusal{field, QString::fromLatin1(message), information};
}

// Largest present as a whole number; Null or unreadable counts as 0.
qint64 largestOf(const QVariant &largest)
{
    if (largest.isNull() || !largest.isValid())
        return 0;
    bool ok = false;
    // If toLongLong fails, for example on a fractional or text value, the fallback takes the
    // numeric value of its text, cut toward zero.
    const qint64 n = largest.toLongLong(&ok);
    return ok ? n : qint64(NumericValue(largest.toString()));
}

} // namespace

PurchaseRefusal CheckPurchaseEntry(const PurchaseEntry &entry)
{
    if (entry.vendor.isEmpty())
        return refusal(PurchaseField::Vendor, "select Vendor name");
    if (!AccessionNumberOf(entry.accNo))
        return refusal(PurchaseField::AccNo, "Provide valid Accession No");
    if (entry.title.isEmpty())
        return refusal(PurchaseField::Title, "select title");
    // Handing off to PriceRefusal lets the line tell a missing price apart from a malformed one.
    if (const PurchaseRefusal price = PriceRefusal(entry.price); price.refused())
        return price;
    if (entry.almirahNo.isEmpty())
        return refusal(PurchaseField::Almirah, "Enter Almirah No.");
    return {};
}

std::optional<qint64> AccessionNumberOf(const QString &typed)
{
    return ParseWholeNumber(typed, 1, kLargestColumnNumber);
}

std::optional<qint64> PricePaise(const QString &typed)
{
    const std::optional<qint64> paise = ParseRupees(typed);
    // A price that parses to 0, such as "0" or "0.00", is refused, so only amounts above 0 pass.
    if (!paise || *paise == 0)
        return std::nullopt;
    return paise;
}

PurchaseRefusal PriceRefusal(const QString &typed)
{
    if (PricePaise(typed))
        return {};
    // Nothing that reads as an amount: the plain request; a malformed
    // amount: what the field takes.
    const bool anyDigit = std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isDigit(); });
    // "abc" has no digit and "0.00" parses to 0, so both get "Enter Price". "12abc" has a digit
    // but does not parse, so it gets the message about the accepted form.
    if (!anyDigit || ParseRupees(typed) == std::optional<qint64>(0))
        return refusal(PurchaseField::Price, "Enter Price");
    return refusal(PurchaseField::Price, kPriceFormMessage);
}

PurchaseRefusal AccessionInBookRefusal()
{
    return refusal(PurchaseField::AccNo, "Book with this Accession No already exists", true);
}

PurchaseRefusal AccessionInListRefusal()
{
    return refusal(PurchaseField::AccNo, "You have added book with this Accession No in list already", true);
}

QVariant AccessionValue(const QString &text)
{
    const std::optional<qint64> n = AccessionNumberOf(text);
    return n ? QVariant(*n) : QVariant();
}

QString PurchaseNumberText(double value)
{
    // The 9e15 bound keeps the value in the range where a double holds every whole number exactly
    // before it is cast. 121.0 gives "121". 12.5 is formatted as "12.50", and the regex strips the
    // trailing zero to give "12.5".
    if (std::floor(value) == value && std::fabs(value) < 9.0e15)
        return QString::number(qint64(value));
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString NextAccessionText(const QVariant &largest)
{
    // An empty table gives "1". A non-Null but unreadable largest also gives "1", because
    // largestOf returns 0.
    if (largest.isNull() || !largest.isValid())
        return QStringLiteral("1");
    return QString::number(largestOf(largest) + 1);
}

QString FollowingAccessionText(const QString &typed)
{
    // Works through a double: "12" gives "13", and "12.5" gives "13.5".
    return PurchaseNumberText(NumericValue(typed) + 1);
}

QStringList RenumberedAccessions(const QVariant &largest, int lines)
{
    // With a largest of 40 and 3 lines, the result is "41", "42" and "43".
    const qint64 m = largestOf(largest);
    QStringList out;
    out.reserve(lines);
    for (int i = 1; i <= lines; ++i)
        out << QString::number(m + i);
    return out;
}

bool ExistsInList(const QString &accNo, const QStringList &listAccNos)
{
    const double wanted = NumericValue(accNo);
    for (const QString &n : listAccNos) {
        // Entries after the first empty number are never compared, so a match there still gives
        // false.
        if (n.isEmpty())
            return false;
        if (NumericValue(n) == wanted)
            return true;
    }
    return false;
}

QString AlmirahNoFromTyped(const QString &typed)
{
    QString out = typed;
    // Only the space character is removed: "A 12" becomes "A12".
    out.remove(QLatin1Char(' '));
    return out;
}

qint64 NextTagNo(std::optional<qint64> lastTagNo)
{
    return lastTagNo ? *lastTagNo + 1 : 1;
}

double TotalPrice(const QStringList &prices)
{
    double total = 0;
    for (const QString &p : prices)
        total += PaiseToRupees(ParseRupees(p).value_or(0));
    return total;
}

QString AccessionTakenAtSaveMessage(const QString &accNo)
{
    // QChar(13) splits the message into two lines.
    return QStringLiteral("Book with Accession No ") + accNo + QStringLiteral(" already exists") + QChar(13)
        + QStringLiteral("This entry will not be saved, Press Ok to save rest Entries");
}

QString LineNotSavedMessage(const QString &accNo, const QString &reason)
{
    return QStringLiteral("Book with Accession No ") + accNo + QStringLiteral(" was not saved: ") + reason
        + QChar(13) + QStringLiteral("It stays in the list for correction, Press Ok to save rest Entries");
}
