#pragma once

#include <QWidget>

class QTimer;

// Shown for a second at start; then the login window opens. A key or a
// click on it ends the program instead.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    QTimer *timer() const { return m_timer; }

signals:
    void finished();   // the time is up: go on to the login
    void dismissed();  // key or click: the program ends

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void onTimer();
    void dismiss();
    QTimer *m_timer;
};
