/*
 * Lays membership cards out on A4 pages in millimetres and draws each one through a painter. Every
 * measure is scaled by the dots-per-millimetre factor that comes with the device.
 * MemberCardPainter returns a page-painting function that places card i in one of ten cells and
 * starts a new page after every tenth. It draws each card and, when asked, records the card's page
 * and its card and barcode rectangles. WriteMemberCards passes that function to WritePagedPdf; the
 * same function can drive other paged devices. Drawing stops at the first card whose barcode
 * fails.
 */
#include "members/membercards.h"

#include "data/scancodes.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {

constexpr int kColumns = 2;
constexpr int kRows = 5;
constexpr double kGap = 4; // between cards, for the scissors

// Cells of a 2 x 5 grid centred on a 210 x 297 mm sheet. The left margin is (210 - 171.2 - 4) / 2
// = 17.4 mm and the top margin (297 - 270 - 16) / 2 = 5.5 mm. Position 3 is row 1, column 1, at
// (17.4 + 89.6, 5.5 + 58) = (107, 63.5).
QRectF cardCell(int position)
{
    const double left = (210 - kColumns * kCardWidth - (kColumns - 1) * kGap) / 2;
    const double top = (297 - kRows * kCardHeight - (kRows - 1) * kGap) / 2;
    const int row = position / kColumns;
    const int column = position % kColumns;
    return QRectF(left + column * (kCardWidth + kGap), top + row * (kCardHeight + kGap), kCardWidth, kCardHeight);
}

// Converts millimetre geometry to device units; every drawing call goes through it, so the whole
// layout is written in millimetres.
struct Dots
{
    double perMm;
    QRectF operator()(const QRectF &mm) const
    {
        return QRectF(mm.x() * perMm, mm.y() * perMm, mm.width() * perMm, mm.height() * perMm);
    }
    QPointF operator()(const QPointF &mm) const { return mm * perMm; }
};

void text(QPainter &p, const Dots &dots, const QRectF &box, double heightMm, const QString &s, int flags, bool bold = false)
{
    QFont f(QStringLiteral("Noto Sans"));
    // Devanagari is a fallback family, so names in Hindi still draw.
    f.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Devanagari")});
    // The pixel size comes from the text height in mm and is at least 1, so a very low resolution
    // still gives a valid font.
    f.setPixelSize(std::max(1, int(heightMm * dots.perMm)));
    f.setBold(bold);
    p.setFont(f);
    // Text wider than its box is cut with an ellipsis instead of running off the card.
    p.drawText(dots(box), flags, QFontMetricsF(f).elidedText(s, Qt::ElideRight, dots(box).width()));
}

// Short marks outside each corner, where the card is cut.
void cutMarks(QPainter &p, const Dots &dots, const QRectF &card)
{
    const double len = 1.5;
    QPen pen(Qt::black);
    pen.setWidthF(0.1 * dots.perMm);
    p.setPen(pen);
    for (const QPointF &c : {card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight()}) {
        // Each corner's marks point away from the card: the top-left corner gets dx = -1 and dy =
        // -1. Each mark starts 0.5 mm out and runs 1.5 mm, so it never touches the card edge.
        const double dx = c.x() <= card.left() ? -1 : 1;
        const double dy = c.y() <= card.top() ? -1 : 1;
        p.drawLine(dots(c + QPointF(dx * 0.5, 0)), dots(c + QPointF(dx * (0.5 + len), 0)));
        p.drawLine(dots(c + QPointF(0, dy * 0.5)), dots(c + QPointF(0, dy * (0.5 + len))));
    }
}

bool drawCard(QPainter &p, const Dots &dots, const QRectF &card, const CardIssuer &issuer, const MemberCard &m,
              BarcodeKind kind, QRectF *code, QString *error)
{
    cutMarks(p, dots, card);
    // All content sits inside a 3 mm margin.
    const QRectF in = card.adjusted(3, 3, -3, -3);
    // The library across the top, its logo at the left.
    double textLeft = in.left();
    // A logo file that is missing or unreadable is skipped, and the heading text then keeps the
    // full width.
    if (!issuer.logo.isEmpty()) {
        const QImage logo(issuer.logo);
        if (!logo.isNull()) {
            const QRectF box(in.left(), in.top(), 10, 10);
            p.drawImage(dots(box), logo);
            // 10 mm of logo plus a 1 mm gap.
            textLeft += 11;
        }
    }
    p.setPen(Qt::black);
    text(p, dots, QRectF(textLeft, in.top(), in.right() - textLeft, 4.5), 3.6, issuer.name, Qt::AlignLeft | Qt::AlignVCenter, true);
    text(p, dots, QRectF(textLeft, in.top() + 4.8, in.right() - textLeft, 3.5), 2.4, issuer.address,
         Qt::AlignLeft | Qt::AlignVCenter);
    const double bodyTop = in.top() + 11;
    // The photograph at the right.
    const QRectF photo(in.right() - 18, bodyTop, 18, 22);
    const QImage picture(m.photo);
    // The photo is scaled at device resolution, keeping its proportions, and drawn from the box's
    // top-left corner at its scaled size. With no photo, or an unreadable one, an empty grey frame
    // marks the place.
    if (!m.photo.isEmpty() && !picture.isNull()) {
        const QImage fitted = picture.scaled(int(dots(photo).width()), int(dots(photo).height()), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
        p.drawImage(dots(QRectF(photo.topLeft(), QSizeF(fitted.width() / dots.perMm, fitted.height() / dots.perMm))),
                    fitted);
    } else {
        QPen frame(Qt::gray);
        frame.setWidthF(0.2 * dots.perMm);
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        p.drawRect(dots(photo));
        p.setPen(Qt::black);
    }
    // The text column stops 2 mm short of the photo.
    const double textWidth = photo.left() - in.left() - 2;
    text(p, dots, QRectF(in.left(), bodyTop, textWidth, 5), 3.8, m.name, Qt::AlignLeft | Qt::AlignVCenter, true);
    text(p, dots, QRectF(in.left(), bodyTop + 5.5, textWidth, 3.5), 2.6,
         QStringLiteral("Member Id: %1").arg(m.id), Qt::AlignLeft | Qt::AlignVCenter);
    text(p, dots, QRectF(in.left(), bodyTop + 9, textWidth, 3.5), 2.6,
         QStringLiteral("Member since: %1").arg(m.since.isValid() ? m.since.toString(QStringLiteral("dd/MM/yyyy"))
                                                                 : QStringLiteral("-")),
         Qt::AlignLeft | Qt::AlignVCenter);
    text(p, dots, QRectF(in.left(), bodyTop + 12.5, textWidth, 3.5), 2.6,
         QStringLiteral("Valid till: %1    Cards: %2")
             .arg(m.validTill.isValid() ? m.validTill.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("-"))
             .arg(m.cardsHeld),
         Qt::AlignLeft | Qt::AlignVCenter);
    // The id to scan, along the foot of the card.
    *code = kind == BarcodeKind::QrCode ? QRectF(in.left(), in.bottom() - 14, 14, 14)
                                        : QRectF(in.left(), in.bottom() - 11, textWidth, 11);
    // The card succeeds or fails with its barcode, and the barcode's message is left in error.
    return DrawBarcode(&p, dots(*code), MemberCardPayload(m.id), kind, error);
}

} // namespace

PagePainter MemberCardPainter(const CardIssuer &issuer, const QList<MemberCard> &cards, BarcodeKind kind,
                              QList<DrawnCard> *drawn)
{
    // issuer and cards are captured by value, so the painter stays usable after the caller's lists
    // are gone. drawn is captured as a pointer and must outlive every call.
    return [issuer, cards, kind, drawn](QPagedPaintDevice *device, QPainter &p, double dotsPerMm, QString *error) {
        // The list is emptied on each run, so painting the pages again still leaves one entry per
        // card.
        if (drawn)
            drawn->clear();
        const Dots dots{dotsPerMm};
        for (qsizetype i = 0; i < cards.size(); ++i) {
            // Position on the page: card 12 is position 2 on page index 1, which is row 1, column
            // 0.
            const int position = int(i % (kColumns * kRows));
            // A new page comes before the first card of each page except the first, so no blank
            // page is added.
            if (i > 0 && position == 0)
                device->newPage();
            DrawnCard d{int(i / (kColumns * kRows)), cardCell(position), {}};
            // Stops at the first card that fails, with that card's message in error.
            if (!drawCard(p, dots, d.card, issuer, cards.at(i), kind, &d.code, error))
                return false;
            if (drawn)
                drawn->append(d);
        }
        return true;
    };
}

bool WriteMemberCards(const QString &path, const CardIssuer &issuer, const QList<MemberCard> &cards, BarcodeKind kind,
                      QString *error, QList<DrawnCard> *drawn)
{
    return WritePagedPdf(path, QStringLiteral("Member Cards"), MemberCardPainter(issuer, cards, kind, drawn), error);
}
