/*
 * Formats amounts held in paise as Indian figures and as words, and reads, writes and cancels rows
 * of the receipt table. WriteReceipt takes its number from receiptcounter inside the caller's
 * transaction and inserts the row through BindMarkers. CancelReceipt opens a transaction of its
 * own and locks the receipt, then reads it with ReadReceipt. It refuses a cancelling row or one
 * already reversed, writes the reversing row through WriteReceipt and links it back. For a late
 * fee it also clears the loan's fee before committing.
 */
#include "data/ledger.h"

#include "data/clock.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/statements.h"

#include <QTime>

#include <cmath>

qint64 ToPaise(double rupees)
{
    // A product such as rupees * 100 need not come out whole in floating point; rounding rather
    // than truncating keeps the intended paisa.
    return qRound64(rupees * 100);
}

QString RupeesFigure(qint64 paise)
{
    const bool negative = paise < 0;
    // The sign is set aside so grouping works on digits alone, and it is put back in front at the
    // end.
    const quint64 whole = quint64(negative ? -paise : paise);
    QString digits = QString::number(whole / 100);
    // Indian grouping: the last three digits, then pairs.
    QString grouped = digits.right(3);
    digits.chop(3);
    while (!digits.isEmpty()) {
        grouped.prepend(digits.right(2) + QLatin1Char(','));
        digits.chop(2);
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char('.')
           + QStringLiteral("%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
}

namespace {

const char *const kOnes[] = {"",        "One",     "Two",       "Three",    "Four",    "Five",    "Six",
                             "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",  "Twelve",  "Thirteen",
                             "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
const char *const kTens[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

QString belowHundred(int n)
{
    // 0 maps to the empty entry; every caller checks that its part is nonzero before calling.
    if (n < 20)
        return QString::fromLatin1(kOnes[n]);
    const QString tens = QString::fromLatin1(kTens[n / 10]);
    // Tens and units join with a hyphen: 45 gives "Forty-Five", while 40 gives just "Forty".
    return n % 10 ? tens + QLatin1Char('-') + QString::fromLatin1(kOnes[n % 10]) : tens;
}

QString belowThousand(int n)
{
    QStringList parts;
    // n is at most 999 here, so n / 100 picks One to Nine.
    if (n >= 100)
        parts << QString::fromLatin1(kOnes[n / 100]) + QStringLiteral(" Hundred");
    if (n % 100)
        parts << belowHundred(n % 100);
    return parts.join(QLatin1Char(' '));
}

// In crores, lakhs, thousands and hundreds, as amounts are read in India.
QString wholeInWords(quint64 n)
{
    if (n == 0)
        return QStringLiteral("Zero");
    QStringList parts;
    // Crores are not capped but read recursively: 200 crore rupees gives "Two Hundred Crore".
    const quint64 crores = n / 10000000;
    if (crores)
        parts << wholeInWords(crores) + QStringLiteral(" Crore");
    n %= 10000000;
    // After the crore remainder, lakhs and thousands are each at most 99 and fit belowHundred. For
    // example, 105000 gives "One Lakh Five Thousand".
    if (n / 100000)
        parts << belowHundred(int(n / 100000)) + QStringLiteral(" Lakh");
    n %= 100000;
    if (n / 1000)
        parts << belowHundred(int(n / 1000)) + QStringLiteral(" Thousand");
    n %= 1000;
    if (n)
        parts << belowThousand(int(n));
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString RupeesInWords(qint64 paise)
{
    const bool negative = paise < 0;
    const quint64 amount = quint64(negative ? -paise : paise);
    // Zero rupees still reads "Rupees Zero". Paise are added only when nonzero, so 2500 paise
    // gives "Rupees Twenty-Five only".
    QString words = QStringLiteral("Rupees ") + wholeInWords(amount / 100);
    if (amount % 100)
        words += QStringLiteral(" and Paise ") + belowHundred(int(amount % 100));
    return (negative ? QStringLiteral("Minus ") : QString()) + words + QStringLiteral(" only");
}

qint64 WriteReceipt(const QString &kind, const QString &memberId, qint64 paise, QString *error, qlonglong accession,
                    const QDate &loanIssued, const QString &remarks)
{
    // The increment and the read are one statement, so the number is taken and reserved together;
    // an empty result means the counter row is absent.
    const Recordset number =
        OpenRecordset(QStringLiteral("update receiptcounter set lastno = lastno + 1 returning lastno"), {}, error);
    if (number.failed())
        return 0;
    if (number.isEmpty()) {
        if (error)
            *error = QStringLiteral("the library's receipt counter is missing");
        return 0;
    }
    const qint64 receipt = number.valueAt(0, 0).toLongLong();
    // An accession of 0 or an invalid loan date is bound as Absent() instead of a zero or a blank
    // date.
    const BoundStatement b = BindMarkers(
        QStringLiteral("insert into receipt (receiptno,receiptdt,receipttime,operator,memberid,kind,paise,accessionno,"
                       "loanissuedt,remarks) values (?,#?#,'?','?','?','?',?,?,#?#,'?')"),
        {receipt, Today(), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), globals().UserName, memberId,
         kind, paise, accession ? QVariant(accession) : Absent(), loanIssued.isValid() ? QVariant(loanIssued) : Absent(),
         remarks});
    // A binding failure is reported as a failed result without running anything on the engine.
    const DbResult w = b.error.isEmpty() ? Db::exec(b.sql, b.binds) : DbResult{false, b.error, 0, {}};
    if (!w.ok) {
        if (error)
            *error = w.error;
        return 0;
    }
    return receipt;
}

bool ReadReceipt(qint64 number, Receipt *receipt, QString *error)
{
    const Recordset rs = OpenRecordset(
        QStringLiteral("select receiptno,receiptdt,receipttime,operator,memberid,kind,paise,accessionno,loanissuedt,"
                       "cancels,remarks from receipt where receiptno = ?"),
        {number}, error);
    if (rs.failed())
        return false;
    if (rs.isEmpty()) {
        if (error)
            *error = QStringLiteral("There is no receipt %1.").arg(number);
        return false;
    }
    *receipt = Receipt{rs.valueAt(0, 0).toLongLong(), rs.valueAt(0, 1).toDate(), displayText(rs.valueAt(0, 2)),
                       displayText(rs.valueAt(0, 3)), displayText(rs.valueAt(0, 4)), displayText(rs.valueAt(0, 5)),
                       rs.valueAt(0, 6).toLongLong(), rs.valueAt(0, 7).toLongLong(), rs.valueAt(0, 8).toDate(),
                       rs.valueAt(0, 9).toLongLong(), displayText(rs.valueAt(0, 10))};
    return true;
}

qint64 CancelReceipt(qint64 number, const QString &why, QString *error)
{
    // A transaction that cannot begin or commit says so itself; the caller
    // is handed no text to show again.
    DbTransaction tx;
    if (!tx.begun()) {
        if (error)
            error->clear();
        return 0;
    }
    // The receipt's row is held first (a change that changes nothing), so a
    // second desk cancelling it at the same moment waits here and then
    // finds it cancelled.
    const DbResult held = Db::exec(QStringLiteral("update receipt set cancels = cancels where receiptno = ?"), {number});
    if (!held.ok) {
        if (error)
            *error = held.error;
        return 0;
    }
    Receipt r;
    if (!ReadReceipt(number, &r, error))
        return 0;
    // Only original receipts are cancelled, so reversals never chain.
    if (r.kind == ReceiptKind::Cancel) {
        if (error)
            *error = QStringLiteral("Receipt %1 cancels another; it cannot be cancelled.").arg(number);
        return 0;
    }
    // The cancels link on a later row is what marks a receipt as cancelled; the original row
    // itself is left unchanged.
    const Recordset already = OpenRecordset(QStringLiteral("select receiptno from receipt where cancels = ?"), {number},
                                            error);
    if (already.failed())
        return 0;
    if (!already.isEmpty()) {
        if (error)
            *error = QStringLiteral("Receipt %1 was cancelled by receipt %2.")
                         .arg(number)
                         .arg(already.valueAt(0, 0).toLongLong());
        return 0;
    }
    // The reversal keeps the member, accession and loan date and negates the amount, so the two
    // rows sum to zero. A blank reason becomes "cancels receipt N".
    const qint64 reversal = WriteReceipt(ReceiptKind::Cancel, r.memberId, -r.paise, error, r.accession, r.loanIssued,
                                         why.trimmed().isEmpty() ? QStringLiteral("cancels receipt %1").arg(number)
                                                                 : why.trimmed());
    if (!reversal)
        return 0;
    // The row just written names the receipt it reverses.
    const DbResult w = Db::exec(QStringLiteral("update receipt set cancels = ? where receiptno = ?"), {number, reversal});
    if (!w.ok) {
        if (error)
            *error = w.error;
        return 0;
    }
    // A late fee given up is owed no more: the loan's history says so too.
    if (r.kind == ReceiptKind::LateFee) {
        // The loan is matched on accession, member and issue date, the three fields the receipt
        // carries.
        const DbResult fee = Db::exec(QStringLiteral("update bookissue set latefee = 0 where accessionno = ? and memberid = ?"
                                                     " and issuedt = ?"),
                                      {r.accession, r.memberId, r.loanIssued});
        if (!fee.ok) {
            if (error)
                *error = fee.error;
            return 0;
        }
    }
    if (!tx.commit()) {
        if (error)
            error->clear();
        return 0;
    }
    return reversal;
}
