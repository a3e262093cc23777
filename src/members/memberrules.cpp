/*
 * Holds the member and card rules as plain functions with no windows. They propose the next member
 * id from the stored ids, check typed card counts, deposits and refunds, and reckon money. Refunds
 * are handled in whole paise, as qint64, so typed amounts, proposals and the deposit held compare
 * exactly. Deposits and the day's collection stay doubles, rounded half to even. The member search
 * condition is built with bound values, and photo paths from the application folder.
 */
#include "members/memberrules.h"

#include "data/globals.h"
#include "data/ledger.h"
#include "data/typednumbers.h"
#include "widgets/routines.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kFirstMemberId = 101;
}

QString NextMemberId(const QVariant &largestId)
{
    // A missing or blank largest id means there are no members yet.
    if (largestId.isNull() || displayText(largestId).trimmed().isEmpty())
        return QString::number(kFirstMemberId);
    // Fractions are dropped, and the result never falls below 101: a largest id of 57 still gives
    // 101, while 1000 gives 1001.
    const qint64 largest = qint64(std::floor(NumericValue(displayText(largestId))));
    return QString::number(std::max(kFirstMemberId, largest + 1));
}

QString ProposeMemberId()
{
    // Ids are whole numbers kept as text: text order puts 999 after 1000,
    // but the longest ids in text order hold the largest number. A few are
    // read, since an odd id that is not a number may sort among them.
    const Recordset rs = OpenRecordset(
        QStringLiteral("select memberid from libmember order by length(memberid) desc, memberid desc limit 100"));
    if (rs.failed())
        return QString(); // shown already; a failed read proposes nothing
    QVariant largest;
    double largestValue = 0;
    // The first row seeds the comparison, and any later row with a larger numeric value replaces
    // it.
    for (int r = 0; r < rs.recordCount(); ++r) {
        const double value = NumericValue(displayText(rs.valueAt(r, 0)));
        if (largest.isNull() || value > largestValue) {
            largest = rs.valueAt(r, 0);
            largestValue = value;
        }
    }
    return NextMemberId(largest);
}

std::optional<qint64> WholeCardCount(const QString &text)
{
    return ParseWholeNumber(text, 0, kMostCards);
}

QString CardCountMessage(const QString &text)
{
    // Text that is a whole number within column range can only have failed for being above
    // kMostCards, so the message names the limit. Any other text gets the whole-number message.
    if (ParseWholeNumber(text, 0, kLargestColumnNumber))
        return QStringLiteral("No more than %1 cards at a time").arg(kMostCards);
    return kWholeCardsMessage;
}

std::optional<qint64> DepositTyped(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    return ParseWholeNumber(text, 0, kLargestRupees);
}

double RoundHalfEven(double value)
{
    // Works from the fraction above the floor. 2.5 has diff 0.5 and an even floor of 2, giving 2;
    // 3.5 gives 4; -0.5 has the odd floor -1, giving 0.
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1;
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

QString NumberText(double value)
{
    return displayText(QVariant(value));
}

double AddToDayCollection(double dayTotal, double deposit)
{
    // Rounded after each addition rather than at the end: 10 + 2.5 gives 12, then 12 + 0.5 gives
    // 12 again.
    return RoundHalfEven(dayTotal + deposit);
}

double RefundProposal(double deposit, double cardsIssued, double cardsReturned)
{
    if (cardsIssued <= 0)
        return 0;
    // A per-card share times the cards returned: a deposit of 200 over 3 cards, with 1 returned,
    // gives 66.666...
    return deposit / cardsIssued * cardsReturned;
}

qint64 RefundProposalPaise(double deposit, double cardsIssued, double cardsReturned, qint64 heldPaise)
{
    // Rounded to the nearest paisa, then held between 0 and the amount still held, with a negative
    // held amount taken as 0. For example, 66.666... becomes 6667 paise, cut to 5000 when only Rs.
    // 50 is still held.
    const qint64 share = qRound64(RefundProposal(deposit, cardsIssued, cardsReturned) * 100);
    return std::clamp<qint64>(share, 0, std::max<qint64>(heldPaise, 0));
}

QString RefundProposalText(double deposit, double cardsIssued, double cardsReturned, qint64 heldPaise)
{
    return PaiseText(RefundProposalPaise(deposit, cardsIssued, cardsReturned, heldPaise));
}

std::optional<qint64> RefundTyped(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return 0;
    // Allows 1 to 9 digits of rupees and up to two decimals; a sign, a leading dot or a third
    // decimal fails. Missing decimals are padded with zeros: "12.5" is 1250 paise, and both "12."
    // and "12" are 1200.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,9})(?:\\.(\\d{0,2}))?$"));
    const QRegularExpressionMatch m = form.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    const QString decimals = m.captured(2).leftJustified(2, QLatin1Char('0'));
    return m.captured(1).toLongLong() * 100 + decimals.toLongLong();
}

QString RefundRefusal(qint64 refundPaise, qint64 heldPaise)
{
    // A refund equal to the amount held is allowed.
    if (refundPaise <= heldPaise)
        return QString();
    return QStringLiteral("The refund cannot be more than the deposit held, Rs. %1").arg(RupeesFigure(heldPaise));
}

QString PaiseText(qint64 paise)
{
    const QString sign = paise < 0 ? QStringLiteral("-") : QString();
    // The sign is taken off first so that both parts print without it: -6667 gives "-66.67" and 5
    // gives "0.05".
    const qint64 a = paise < 0 ? -paise : paise;
    return QStringLiteral("%1%2.%3").arg(sign).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

double CardsOccupied(double issued, double available, double returned, double lost)
{
    // Cards that are not free, returned or lost count as out with books: 5 issued, 2 free, 1
    // returned and 0 lost gives 2.
    return issued - (available + returned + lost);
}

SqlCondition MemberFieldCondition(const QString &name, const QString &phone, const QString &address,
                                  const QString &city, const QString &state)
{
    SqlCondition c;
    QStringList parts;
    const std::pair<const char *, QString> fields[] = {
        {"name", name.trimmed()}, {"phone", phone.trimmed()}, {"address", address.trimmed()},
        {"city", city.trimmed()}, {"state", state.trimmed()},
    };
    for (const auto &[column, text] : fields) {
        // A blank field adds nothing. Each filled one adds a like test and its value wrapped in %,
        // so it matches anywhere in the column; marker and value are appended together, so they
        // stay in step.
        if (text.isEmpty())
            continue;
        parts << QStringLiteral(" %1 like '?'").arg(QLatin1String(column));
        c.values << QVariant(QLatin1Char('%') + text + QLatin1Char('%'));
    }
    // With every field blank, the text stays empty and the search has no where clause.
    if (!parts.isEmpty())
        c.text = QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    return c;
}

QString PhotoFolder()
{
    return withTrailingSeparator(globals().AppFolder) + QStringLiteral("pictures/");
}

QString PhotoFilePath(const QString &memberId, const QString &chosenFile)
{
    const QString suffix = QFileInfo(chosenFile).suffix();
    // The id is trimmed and the chosen file's extension kept: member " 105 " choosing photo.jpg
    // gives pictures/105.jpg, and a file with no extension gives a name with no dot.
    return PhotoFolder() + memberId.trimmed() + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}
