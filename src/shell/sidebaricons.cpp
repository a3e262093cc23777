/*
 * Paints every side bar picture at run time instead of loading files. Each call draws a rounded
 * tile on a transparent pixmap, then the shapes chosen by the name, using three helpers for a
 * book, a person and an arrow. Any name not listed gets the library building. The pen and brush
 * carry from one step to the next, so each branch sets them before it draws.
 */
#include "shell/sidebaricons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 32;

// Two mirrored pages meeting at the spine x + w/2. Their top edges bow up towards y and their
// bottom edges bow up from y + h, so the book looks open. Each page is filled with the current
// brush and outlined with the current pen.
void book(QPainter &p, qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath left;
    left.moveTo(x + w / 2, y + 2);
    left.cubicTo(x + w / 3, y, x + 2, y, x, y + 2);
    left.lineTo(x, y + h);
    left.cubicTo(x + 2, y + h - 2, x + w / 3, y + h - 2, x + w / 2, y + h);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(x + w / 2, y + 2);
    right.cubicTo(x + 2 * w / 3, y, x + w - 2, y, x + w, y + 2);
    right.lineTo(x + w, y + h);
    right.cubicTo(x + w - 2, y + h - 2, x + 2 * w / 3, y + h - 2, x + w / 2, y + h);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
}

// Head circle of radius 4.5 × scale centred 5 × scale below top, over a dome whose straight base
// lies 22 × scale below top. With top 5 and scale 1.0, the head centre is at y 10 and the base at
// y 27.
void person(QPainter &p, qreal cx, qreal top, qreal scale)
{
    p.drawEllipse(QPointF(cx, top + 5 * scale), 4.5 * scale, 4.5 * scale);
    QPainterPath body;
    body.moveTo(cx - 9 * scale, top + 22 * scale);
    body.cubicTo(cx - 9 * scale, top + 12 * scale, cx + 9 * scale, top + 12 * scale, cx + 9 * scale, top + 22 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

// d is the unit direction and n its perpendicular. The head's tip lies 2 units past to, and its
// base lies 4 units back with a half-width of 4. From (6,11) to (24,11): d = (1,0), n = (0,1),
// head points (26,11), (20,15), (20,7).
void arrow(QPainter &p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    QPolygonF head;
    head << to + d * 2 << to - d * 4 + n * 4 << to - d * 4 - n * 4;
    // Fills the head with the pen's colour and leaves that brush set for whatever the caller draws
    // next.
    p.setBrush(p.pen().color());
    p.drawPolygon(head);
}

} // namespace

QIcon SideBarIcon(const QString &name)
{
    // A 64-pixel pixmap at device pixel ratio 2 is 32 logical units across, so all coordinates
    // below are in a 32 × 32 space but render sharp on high-density screens.
    QPixmap pix(kSize * 2, kSize * 2);
    pix.setDevicePixelRatio(2);
    // Transparent, so the corners outside the rounded tile show the bar behind it.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tile(0x2d, 0x6a, 0x8c);
    const QColor ink(0xfb, 0xf6, 0xe9);
    const QColor accent(0xe3, 0xa0, 0x35);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(1, 1, kSize - 2, kSize - 2), 6, 6);
    // The default stroke: ink, 2 wide, with round ends; branches that switch to the accent or a
    // wider stroke do so with their own pens.
    QPen pen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    // A filled book with an accent magnifying glass over its right side.
    if (name == QLatin1String("ImgQuery")) {
        p.setBrush(ink);
        book(p, 4, 8, 16, 14);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(accent, 2.5));
        p.drawEllipse(QPointF(20, 17), 5.5, 5.5);
        p.drawLine(QPointF(24, 21), QPointF(28, 26));
    } else if (name == QLatin1String("ImgIssue")) {
        arrow(p, QPointF(6, 11), QPointF(24, 11));
        p.setPen(QPen(accent, 2));
        arrow(p, QPointF(26, 21), QPointF(8, 21));
    } else if (name == QLatin1String("ImgPurchase")) {
        // A filled book with an accent plus sign at its top right.
        p.setBrush(ink);
        book(p, 4, 9, 18, 15);
        p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(25, 6), QPointF(25, 16));
        p.drawLine(QPointF(20, 11), QPointF(30, 11));
    } else if (name.startsWith(QLatin1String("ImgExit"))) {
        p.drawRect(QRectF(7, 6, 12, 20));
        p.setPen(QPen(accent, 2.5));
        arrow(p, QPointF(14, 16), QPointF(26, 16));
    } else if (name == QLatin1String("ImgCards")) {
        // A card outline with an accent stripe across it and an ink dot below.
        p.drawRoundedRect(QRectF(5, 8, 22, 16), 2, 2);
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(5, 11, 22, 3));
        p.setBrush(ink);
        p.drawEllipse(QPointF(11, 19), 2.5, 2.5);
    } else if (name == QLatin1String("ImgMember")) {
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        person(p, 16, 5, 1.0);
    } else if (name == QLatin1String("ImgVendor")) {
        // A box with a cab outline beside it and two accent wheels under them.
        p.drawRect(QRectF(4, 10, 15, 11));
        p.drawPolyline(QPolygonF{QPointF(19, 13), QPointF(24, 13), QPointF(28, 17), QPointF(28, 21), QPointF(19, 21)});
        p.setBrush(accent);
        p.drawEllipse(QPointF(9, 23), 2.5, 2.5);
        p.drawEllipse(QPointF(23, 23), 2.5, 2.5);
    } else if (name == QLatin1String("ImgSub")) {
        // A five-sided tag pointing to the lower right, with an accent hole near its square end.
        QPainterPath tag;
        tag.moveTo(6, 8);
        tag.lineTo(17, 8);
        tag.lineTo(27, 18);
        tag.lineTo(18, 27);
        tag.lineTo(6, 16);
        tag.closeSubpath();
        p.drawPath(tag);
        p.setBrush(accent);
        p.drawEllipse(QPointF(11, 13), 2, 2);
    } else if (name == QLatin1String("ImgTitle")) {
        // A wide book with three short tile-coloured lines on its left page.
        p.setBrush(ink);
        book(p, 5, 8, 22, 17);
        p.setPen(QPen(tile, 1.2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(8, 13 + i * 3.5), QPointF(14, 13 + i * 3.5));
    } else if (name == QLatin1String("ImgPubl")) {
        // Three stacked outlines, each 2 units further right, 2 narrower and 6 lower: (7,7,18,5),
        // (9,13,16,5), (11,19,14,5); an accent line runs beneath them.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(7 + i * 2, 7 + i * 6, 18 - i * 2, 5));
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(6, 27), QPointF(26, 27));
    } else if (name == QLatin1String("ImgAuthor")) {
        // A thick ink stroke on the diagonal, with a short accent tip at its lower end and an
        // accent baseline.
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 24), QPointF(24, 8));
        p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 26), QPointF(9, 24));
        p.drawLine(QPointF(6, 27), QPointF(26, 27));
    } else {
        // The library: a building with columns.
        p.setBrush(ink);
        p.drawPolygon(QPolygonF{QPointF(5, 12), QPointF(16, 5), QPointF(27, 12)});
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8 + i * 5.3, 14), QPointF(8 + i * 5.3, 24));
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(5, 26), QPointF(27, 26));
    }
    // Ends painting on the pixmap before the icon is made from it.
    p.end();
    return QIcon(pix);
}
