#pragma once

#include "widgets/barcode.h"
#include "widgets/pagedoutput.h"

#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>

// Membership cards of ID-1 size (85.6 x 54 mm), ten to an A4 page with cut
// marks: the library's name, address and logo; the member's name, photo,
// membership date and validity, cards held; the id as a barcode.
struct MemberCard
{
    QString id;
    QString name;
    QDate since;
    QDate validTill; // invalid: no end
    int cardsHeld = 0;
    QString photo;   // a picture file, or empty
};

struct CardIssuer
{
    QString name;
    QString address;
    QString logo; // a picture file, or empty
};

// Where each card went: its page and its rectangle in millimetres.
struct DrawnCard
{
    int page = 0;
    QRectF card;
    QRectF code;
};

inline constexpr double kCardWidth = 85.6;
inline constexpr double kCardHeight = 54;

// Writes the cards to a PDF (replaced whole or not at all).
bool WriteMemberCards(const QString &path, const CardIssuer &issuer, const QList<MemberCard> &cards, BarcodeKind kind,
                      QString *error, QList<DrawnCard> *drawn = nullptr);

// The same pages for a preview or a printer.
PagePainter MemberCardPainter(const CardIssuer &issuer, const QList<MemberCard> &cards, BarcodeKind kind,
                              QList<DrawnCard> *drawn = nullptr);
