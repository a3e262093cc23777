#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Rules of the purchase entry that need neither widgets nor the database.

// The entry field a refused add sends the operator to.
enum class PurchaseField { None, Vendor, AccNo, Title, Price, Almirah };

struct PurchaseRefusal
{
    PurchaseField field = PurchaseField::None;
    QString message;
    bool information = false; // shown with the information icon
    bool refused() const { return field != PurchaseField::None; }
};

// What the operator typed for one line, as the add checks see it.
struct PurchaseEntry
{
    QString vendor;
    QString accNo;
    QString title; // of the title combo shown
    QString price;
    QString almirahNo;
};

// The add checks that need no database, in their order: vendor, accession
// number, title, price, almirah. The first that fails is returned.
PurchaseRefusal CheckPurchaseEntry(const PurchaseEntry &entry);
// The two checks after them: the number is in the book table, or in the list.
PurchaseRefusal AccessionInBookRefusal();
PurchaseRefusal AccessionInListRefusal();

// A typed accession number: a whole number from 1 to the column's largest,
// digits only; none for anything else ("-7", "1.5", "12abc", "1e5").
std::optional<qint64> AccessionNumberOf(const QString &typed);

// Value of a typed accession number for look-ups and the insert; Null when
// the text is no accession number.
QVariant AccessionValue(const QString &text);

// A typed price in paise: rupees with at most two decimals, above 0.
std::optional<qint64> PricePaise(const QString &typed);
// The refusal of a typed price, naming the field; none for a valid one.
PurchaseRefusal PriceRefusal(const QString &typed);
inline const char *const kPriceFormMessage =
    "Enter Price in rupees with at most two decimals, such as 1250 or 125.50";

// Text of a whole or fractional number without trailing zeros ("121", "12.5").
QString PurchaseNumberText(double value);

// The next accession number after the largest present; "1" for an empty
// book table (a Null largest).
QString NextAccessionText(const QVariant &largest);

// The accession number that follows a typed one: its numeric value plus 1.
QString FollowingAccessionText(const QString &typed);

// Numbers for `lines` lines renumbered from the next free accession number
// (largest + 1, largest + 2, ...); a Null largest counts as 0.
QStringList RenumberedAccessions(const QVariant &largest, int lines);

// Whether accNo is among the list's accession numbers, compared by numeric
// value. The list ends at its first empty number.
bool ExistsInList(const QString &accNo, const QStringList &listAccNos);

// The almirah number as stored: every blank removed.
QString AlmirahNoFromTyped(const QString &typed);

// The tag number the next book of an almirah gets: 1 for a new almirah (no
// last tag number), else the last one plus 1.
qint64 NextTagNo(std::optional<qint64> lastTagNo);

// Total price of the lines, each price as the save reads it.
double TotalPrice(const QStringList &prices);

// Refusal of a line at save time whose accession number has been taken.
QString AccessionTakenAtSaveMessage(const QString &accNo);
// A line the database did not take: named, with the engine's reason.
QString LineNotSavedMessage(const QString &accNo, const QString &reason);
