#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMdiSubWindow;
class QWidget;

// Reads a detail window's record again each time the window becomes active:
// its frame's activation inside the main window, its own when free-standing.
// The read waits for the event loop, so an opener that shows the window and
// then names the record is served with that record.
class ActivationReader : public QObject
{
public:
    ActivationReader(QWidget *window, std::function<void()> read);

    void schedule();
    // A read already done, or a window closing, needs no queued read.
    void cancel() { m_queued = false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void()> m_read;
    QPointer<QMdiSubWindow> m_frame;
    bool m_queued = false;
};
