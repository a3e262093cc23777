#pragma once

#include <QDate>
#include <QString>

// The receipts ledger: every rupee the desk takes or pays back is one row,
// written in the same transaction as the payment it records. Amounts are
// kept in paise; refunds are negative; a mistaken receipt is cancelled by a
// reversing row, never changed or removed.
namespace ReceiptKind {
inline const QString Deposit = QStringLiteral("DEPOSIT");   // at registration, or a deposit changed later
inline const QString Card = QStringLiteral("CARD");         // deposit taken with more cards
inline const QString Refund = QStringLiteral("REFUND");     // deposit paid back with cards returned
inline const QString LateFee = QStringLiteral("LATEFEE");   // at a book's return
inline const QString Opening = QStringLiteral("OPENING");   // deposits held when the ledger began
inline const QString Cancel = QStringLiteral("CANCEL");     // reverses an earlier receipt
} // namespace ReceiptKind

struct Receipt
{
    qint64 number = 0;
    QDate day;
    QString time;     // hh:mm:ss
    QString operatorName;
    QString memberId;
    QString kind;
    qint64 paise = 0;
    qlonglong accession = 0; // the loan a late fee belongs to
    QDate loanIssued;
    qint64 cancels = 0;      // the receipt a cancelling row reverses
    QString remarks;
};

// Rupees to paise, to the nearest paisa.
qint64 ToPaise(double rupees);
// "25.00", "-1,05,000.50": Indian grouping, two decimals, for receipts.
QString RupeesFigure(qint64 paise);
// "Rupees Twenty-Five only", "Rupees One Lakh Five Thousand and Paise Fifty only".
QString RupeesInWords(qint64 paise);

// Writes a receipt inside the caller's open transaction on the shared
// connection, numbered from the library's counter. Returns its number, or 0
// with the engine's reason in *error (the caller's transaction must then be
// rolled back). Day and time are the desk's now; the operator the user
// logged in.
qint64 WriteReceipt(const QString &kind, const QString &memberId, qint64 paise, QString *error,
                    qlonglong accession = 0, const QDate &loanIssued = {}, const QString &remarks = {});

// Reads one receipt; false when it is not there or cannot be read (*error).
bool ReadReceipt(qint64 number, Receipt *receipt, QString *error);

// Cancels a receipt by a reversing row in a transaction of its own; the
// number of the cancelling row, or 0 with the reason (already cancelled, a
// cancelling row itself, not found, or the engine's; empty when the
// transaction itself failed, which has been shown).
qint64 CancelReceipt(qint64 number, const QString &why, QString *error);
