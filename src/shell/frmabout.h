#pragma once

#include <QDialog>

class QLabel;
class QTimer;

// The description shown in About: the features this build has.
QString AboutDescription();

// About the program, with its picture gently moving across the top.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

private:
    void step();
    QLabel *m_picture;
    QTimer *m_timer;
    int m_x = 0;
    int m_dx = 2;
};
