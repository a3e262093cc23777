#pragma once

#include <QString>

class QWidget;
struct Receipt;

// The payer's slip of one receipt: the library's name, the receipt's number,
// date and time, the member, what it was for, the amount in figures and in
// words, and who took it; a page 80 mm wide, as slip printers take.
bool WriteReceiptSlip(const Receipt &receipt, const QString &path, QString *error);

// After a payment: a "Print Receipt" button at the foot of the window (made
// the first time), which writes the slip of that receipt to a PDF the
// operator names. Number 0 hides the button.
void OfferReceipt(QWidget *window, qint64 receipt);
