#pragma once

#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;

// Moves the open library onto a PostgreSQL server, where several desks
// share it: every table is copied into an empty server database and the
// registry then lists the library at the server's address. The library's
// file is kept as it was.
class FrmMoveLibrary : public QWidget
{
    Q_OBJECT
public:
    explicit FrmMoveLibrary(QWidget *parent = nullptr);

    bool move();

private:
    QLineEdit *m_txtServer;
    QProgressBar *m_progress;
    QPushButton *m_cmdMove;
    QPushButton *m_cmdCancel;
};
