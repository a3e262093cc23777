/*
 * Shows a frameless splash window, centred on the primary screen, that deletes itself when closed.
 * A one-second single-shot timer started in the constructor emits finished and closes the window,
 * handing over to the login. A key or mouse press first stops that timer, emits dismissed, closes
 * the window and ends the event loop with code 0, so finished is then never emitted.
 */
#include "shell/frmsplash.h"

#include "shell/frmbkground.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

frmSplash::frmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xfa, 0xf3, 0xe0));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QuillmerePicture(128));
    picture->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Quillmere"), this);
    title->setObjectName(QStringLiteral("lblProductName"));
    QFont f = title->font();
    f.setPointSize(26);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto *sub = new QLabel(QStringLiteral("Library management"), this);
    sub->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    layout->addWidget(title);
    layout->addWidget(sub);
    // The fixed size is the layout's preferred size grown to at least 420x300, so the centring
    // below already uses the final rect.
    setFixedSize(sizeHint().expandedTo(QSize(420, 300)));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &frmSplash::onTimer);
    m_timer->start();
}

void frmSplash::onTimer()
{
    // The single-shot timer has already fired, so stopping it changes nothing here; close then
    // deletes the window and the timer with it.
    m_timer->stop();
    emit finished();
    close();
}

void frmSplash::keyPressEvent(QKeyEvent *)
{
    dismiss();
}

void frmSplash::mousePressEvent(QMouseEvent *)
{
    dismiss();
}

// The login never opens and no window is left: the program ends. A splash
// window does not count for the application's last-window rule, so it says so.
void frmSplash::dismiss()
{
    m_timer->stop();
    emit dismissed();
    close();
    QCoreApplication::exit(0);
}
