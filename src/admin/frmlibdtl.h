#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// Shows and edits the library's own description (the one libdtl row).
class FrmLibDtl : public QWidget
{
    Q_OBJECT
public:
    explicit FrmLibDtl(QWidget *parent = nullptr);

    bool isEditing() const { return m_editing; }
    QString logoPath() const { return m_logoPath; }

    void onCommand1Clicked();
    void onPictureClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void load();
    bool save();
    void setEditing(bool editing);
    void showLogo(const QString &path);

    QLineEdit *m_txtName, *m_txtAdd1, *m_txtAdd2, *m_txtCity, *m_txtState, *m_txtPhone, *m_txtContactPerson;
    QLabel *m_picture1;
    QPushButton *m_command1;
    QPushButton *m_cmdLogo;
    QPushButton *m_command2;
    QString m_logoPath;   // chosen during this opening of the window
    bool m_editing = false;
    bool m_hasRow = false;
};
