#include "data/typednumbers.h"

#include <QRegularExpression>

namespace {

bool asciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Digits only, no more than fit: none when the text is anything else.
std::optional<qint64> digitsValue(const QString &digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (!asciiDigit(c))
            return std::nullopt;
        // Past this no column or bound of the desk is near; stop before overflow.
        if (value > 100000000000000LL)
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

std::optional<qint64> ParseWholeNumber(const QString &text, qint64 minimum, qint64 maximum)
{
    const std::optional<qint64> value = digitsValue(text.trimmed());
    if (!value || *value < minimum || *value > maximum)
        return std::nullopt;
    return value;
}

std::optional<qint64> ParseRupees(const QString &text, qint64 maximumRupees)
{
    // Plain digits, or groups of three (Western), or of two before the last
    // three (Indian); then at most two decimals.
    static const QRegularExpression amount(QStringLiteral(
        "^(\\d+|\\d{1,3}(?:,\\d{3})+|\\d{1,2}(?:,\\d{2})+,\\d{3})?(?:\\.(\\d{1,2}))?$"));
    const QString s = text.trimmed();
    if (s.isEmpty() || s == QLatin1String("."))
        return std::nullopt;
    const QRegularExpressionMatch m = amount.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    // \d also takes digits of other scripts; the desk writes ASCII digits.
    QString whole = m.captured(1);
    whole.remove(QLatin1Char(','));
    QString decimals = m.captured(2);
    const std::optional<qint64> rupees = whole.isEmpty() ? std::optional<qint64>(0) : digitsValue(whole);
    if (!rupees)
        return std::nullopt;
    while (decimals.size() < 2)
        decimals += QLatin1Char('0');
    const std::optional<qint64> paise = digitsValue(decimals);
    if (!paise || *rupees > maximumRupees || (*rupees == maximumRupees && *paise > 0))
        return std::nullopt;
    return *rupees * 100 + *paise;
}

double PaiseToRupees(qint64 paise)
{
    return double(paise) / 100.0;
}

QString RupeesText(qint64 paise)
{
    const qint64 rupees = paise / 100;
    const qint64 rest = paise % 100;
    if (rest == 0)
        return QString::number(rupees);
    return QStringLiteral("%1.%2").arg(rupees).arg(rest, 2, 10, QLatin1Char('0'));
}
