/*
 * Draws the program's picture in code and shows, behind the task windows, the library's logo or
 * that picture above its name and address. refresh() reads the first row of libdtl in the library
 * in use: a failed read leaves every label and the picture as they were, an empty table clears the
 * text, and the drawn picture is used whenever no logo file loads. The constructor calls
 * refresh(), so building the widget reads the database.
 */
#include "shell/frmbkground.h"

#include "widgets/routines.h"

#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Every length is a fraction of size, so the same drawing serves any size; the corners outside the
// rounded square stay transparent.
QPixmap QuillmerePicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // An open book with a quill.
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, QColor(0x2f, 0x6f, 0x8f));
    g.setColorAt(1, QColor(0x1d, 0x45, 0x5a));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.12, s * 0.12);
    p.setBrush(QColor(0xfa, 0xf3, 0xe0));
    // The two pages mirror each other about x = 0.5 s and meet at the spine from 0.38 s down to
    // 0.78 s.
    QPainterPath left, right;
    left.moveTo(s * 0.50, s * 0.78);
    left.cubicTo(s * 0.38, s * 0.70, s * 0.24, s * 0.70, s * 0.12, s * 0.74);
    left.lineTo(s * 0.12, s * 0.34);
    left.cubicTo(s * 0.24, s * 0.30, s * 0.38, s * 0.30, s * 0.50, s * 0.38);
    left.closeSubpath();
    right.moveTo(s * 0.50, s * 0.78);
    right.cubicTo(s * 0.62, s * 0.70, s * 0.76, s * 0.70, s * 0.88, s * 0.74);
    right.lineTo(s * 0.88, s * 0.34);
    right.cubicTo(s * 0.76, s * 0.30, s * 0.62, s * 0.30, s * 0.50, s * 0.38);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(0xe0, 0x9a, 0x2b), s * 0.035, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.56, s * 0.60), QPointF(s * 0.84, s * 0.14));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0x9a, 0x2b));
    QPainterPath feather;
    feather.moveTo(s * 0.84, s * 0.14);
    feather.cubicTo(s * 0.90, s * 0.26, s * 0.80, s * 0.40, s * 0.64, s * 0.48);
    feather.cubicTo(s * 0.70, s * 0.34, s * 0.76, s * 0.22, s * 0.84, s * 0.14);
    p.drawPath(feather);
    return pm;
}

FrmBkGround::FrmBkGround(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBkGround"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    m_img = new QLabel(this);
    m_img->setObjectName(QStringLiteral("Img"));
    m_img->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_img);
    // Plain text, so a name holding markup characters shows as typed; labels join the layout in
    // call order, name first.
    auto makeLabel = [&](const char *name, int pointSize, bool bold) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setPointSize(pointSize);
        f.setBold(bold);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(0x1d, 0x45, 0x5a));
        l->setPalette(pal);
        layout->addWidget(l);
        return l;
    };
    m_name = makeLabel("LblLibName", 22, true);
    m_add1 = makeLabel("LblAdd1", 12, false);
    m_add2 = makeLabel("LblAdd2", 12, false);
    m_cityState = makeLabel("LblCityState", 12, false);
    layout->addStretch(1);
    refresh();
}

void FrmBkGround::refresh()
{
    const Recordset rs = OpenRecordset(QStringLiteral("select * from libdtl"));
    if (rs.failed())
        return;
    QPixmap logo;
    if (!rs.isEmpty()) {
        m_name->setText(rs.text(QStringLiteral("libname")));
        m_add1->setText(rs.text(QStringLiteral("add1")));
        m_add2->setText(rs.text(QStringLiteral("add2")));
        const QString city = rs.text(QStringLiteral("city")).trimmed();
        const QString state = rs.text(QStringLiteral("state")).trimmed();
        // A comma only when both parts are there: "Leeds" and "" give "Leeds", while "Leeds" and
        // "Yorkshire" give "Leeds, Yorkshire".
        m_cityState->setText(city.isEmpty() || state.isEmpty() ? city + state : city + QStringLiteral(", ") + state);
        const QString logoPath = rs.text(QStringLiteral("logopath"));
        // A logo path naming no file, or a file that will not load, leaves logo null for the
        // fallback below.
        if (!logoPath.isEmpty() && QFileInfo::exists(logoPath))
            logo.load(logoPath);
    } else {
        for (QLabel *l : {m_name, m_add1, m_add2, m_cityState})
            l->clear();
    }
    // A loaded logo is fitted within 240 by 240 with its shape kept; the drawn picture is made at
    // 160.
    if (logo.isNull())
        logo = QuillmerePicture(160);
    else
        logo = logo.scaled(240, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_img->setPixmap(logo);
}
