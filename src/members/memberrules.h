#pragma once

#include "data/recordset.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// Rules of member registration and card transactions, kept free of windows.

// The id for a new member: 101 for the first one, otherwise one more than the
// largest id present, compared as numbers (1000 follows 999).
QString NextMemberId(const QVariant &largestId);

// Reads the largest member id and proposes the next one; empty when the read
// failed (the error has been shown).
QString ProposeMemberId();

// A count of cards as typed: only plain digits make one (no "1.5", no "-1"),
// and no more than a desk ever hands over at once (kMostCards).
std::optional<qint64> WholeCardCount(const QString &text);
inline const QString kWholeCardsMessage = QStringLiteral("Enter a whole number of cards");
// The refusal of a typed count that is no card count.
QString CardCountMessage(const QString &text);

// A deposit as typed: whole rupees from 0 to kLargestRupees, digits only; an
// empty box is no deposit (0).
std::optional<qint64> DepositTyped(const QString &text);

// Rounds to a whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2).
double RoundHalfEven(double value);

// A number as a text box shows it: 12, 12.5, 66.6666666666667.
QString NumberText(double value);

// A day's collection with one more member's deposit: kept in whole rupees,
// halves to the even rupee, as each deposit is added.
double AddToDayCollection(double dayTotal, double deposit);

// Deposit refunded for cards handed back: the deposit shared equally over all
// cards ever issued, times the cards returned. No card ever issued gives 0.
double RefundProposal(double deposit, double cardsIssued, double cardsReturned);
// The refund proposed for cards handed back, in whole paise: the deposit's
// share of the cards, never more than the deposit still held, so that cards
// returned one by one pay back no more than was paid in.
qint64 RefundProposalPaise(double deposit, double cardsIssued, double cardsReturned, qint64 heldPaise);
// The proposal as the refund box shows it: rupees with two decimals.
QString RefundProposalText(double deposit, double cardsIssued, double cardsReturned, qint64 heldPaise);
// A refund as typed: rupees with at most two decimals, not below 0, in
// paise; an empty box is no refund (0).
std::optional<qint64> RefundTyped(const QString &text);
// Why a refund cannot be paid back: more than the deposit held. Empty when
// it can.
QString RefundRefusal(qint64 refundPaise, qint64 heldPaise);
// Paise as the money boxes show them: "66.67", "100.00".
QString PaiseText(qint64 paise);

// Cards held by books on loan.
double CardsOccupied(double issued, double available, double returned, double lost);

// A where-clause for the member search by parts of the name, phone, address,
// city and state (blank fields are left out), with its bound values.
struct SqlCondition
{
    QString text;         // empty, or " where ..." with '?' markers
    QVariantList values;  // one per marker
};
SqlCondition MemberFieldCondition(const QString &name, const QString &phone, const QString &address,
                                  const QString &city, const QString &state);

// Where member photographs are kept, and the name of a copy for a member:
// the member id with the chosen file's extension (pictures/105.jpg).
QString PhotoFolder();
QString PhotoFilePath(const QString &memberId, const QString &chosenFile);
