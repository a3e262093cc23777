#pragma once

#include <QWidget>

class QLabel;

// Fills the main window's free area behind every task window with the
// library's picture, name and address, centred.
class FrmBkGround : public QWidget
{
    Q_OBJECT
public:
    explicit FrmBkGround(QWidget *parent = nullptr);

    // Reads libdtl of the library in use again.
    void refresh();

private:
    QLabel *m_img;
    QLabel *m_name;
    QLabel *m_add1;
    QLabel *m_add2;
    QLabel *m_cityState;
};

// The program's own picture, drawn rather than shipped as a file.
QPixmap QuillmerePicture(int size);
