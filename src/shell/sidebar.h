#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QPushButton;
class QVBoxLayout;

// The bar of picture buttons at the main window's left edge: three groups
// (General, Books, Members) of which one is open at a time.
class SideBar : public QWidget
{
    Q_OBJECT
public:
    explicit SideBar(QWidget *parent = nullptr);

    // Opens group i: headers 0..i at the top, the later ones at the bottom.
    void ShowDetail(int index);
    int openGroup() const { return m_open; }
    QCheckBox *autoHideBox() const { return m_autoHide; }
    // Hides the items of windows the user may not open.
    void applyRights();

signals:
    // The class name of the window to open, or "exit".
    void itemChosen(const QString &target);

private:
    struct Item
    {
        const char *image;
        const char *label;
        const char *caption;
        const char *target;
    };
    QFrame *buildGroup(int index, const QList<Item> &items);

    QPushButton *m_headers[3] = {};
    QFrame *m_frames[3] = {};
    QVBoxLayout *m_layout = nullptr;
    QCheckBox *m_autoHide = nullptr;
    QList<QPair<QString, QList<QWidget *>>> m_items; // target -> picture and label
    int m_open = -1;
};
