#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMdiSubWindow;
class ActivationReader;
class QPushButton;

// One copy at a glance: where it stands, its status and how often its
// title has been issued, with a way on to issuing it. Read again each time
// the window becomes active.
class FrmBookDtl : public QWidget
{
    Q_OBJECT
public:
    explicit FrmBookDtl(QWidget *parent = nullptr);

    // Opens the window on a copy: the number goes into LblAccNo and the
    // copy is read at once. Other windows call it by name.
    Q_INVOKABLE void showBook(qlonglong accessionNo);

    // Reads the copy named by LblAccNo; closes the window when there is none.
    // False when the copy could not be shown (gone, or the read failed).
    bool readBook();

protected:

private:
    void setupUi();
    void onCmdIssueClicked();
    void onTxtScanReturnPressed();
    void closeWindow();

    QLabel *LblAccNo = nullptr;
    QLabel *LblTitle = nullptr;
    QLabel *LblAuth = nullptr;
    QLabel *LblPubl = nullptr;
    QLabel *LblSub = nullptr;
    QLabel *LblPrice = nullptr;
    QLabel *LblAlmirah = nullptr;
    QLabel *LblTag = nullptr;
    QLabel *LblStatus = nullptr;
    QLabel *LblIssued = nullptr;
    QPushButton *CmdIssue = nullptr;
    QLineEdit *txtScan = nullptr;

    qlonglong m_accessionNo = 0;
    ActivationReader *m_reader = nullptr;
};
