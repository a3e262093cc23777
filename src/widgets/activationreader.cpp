/*
 * Rereads a window's record whenever it becomes active, either on its own activation or on its MDI
 * frame's. Every trigger goes through schedule, where m_queued merges repeated triggers into one
 * deferred call and lets cancel drop it.
 */
#include "widgets/activationreader.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

ActivationReader::ActivationReader(QWidget *window, std::function<void()> read)
    : QObject(window), m_window(window), m_read(std::move(read))
{
    // The reader is the window's child, so it is destroyed with the window.
    window->installEventFilter(this);
}

void ActivationReader::schedule()
{
    if (m_queued)
        return;
    m_queued = true;
    // The timer is bound to this object, so no read runs after it is gone; m_queued is checked
    // again because cancel may have cleared it.
    QTimer::singleShot(0, this, [this] {
        if (m_queued) {
            m_queued = false;
            m_read();
        }
    });
}

bool ActivationReader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        // Inside an MDI area the widget is not a window, so its frame's state signal is used
        // instead.
        if (event->type() == QEvent::WindowActivate && m_window->isWindow()) {
            schedule();
        } else if (event->type() == QEvent::ParentChange) {
            // Connects to each new frame once; m_frame is a QPointer, so it clears when that frame
            // is deleted.
            auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget());
            if (frame && frame != m_frame) {
                m_frame = frame;
                connect(frame, &QMdiSubWindow::windowStateChanged, this,
                        [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                            if ((newState & Qt::WindowActive) && !(oldState & Qt::WindowActive))
                                schedule();
                        });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
