#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QMdiSubWindow;
class ActivationReader;
class QPushButton;

// One member's address and free cards, read each time the window becomes
// active, with a way on to issuing a book to the member.
class FrmMemDtl : public QWidget
{
    Q_OBJECT
public:
    explicit FrmMemDtl(QWidget *parent = nullptr);

    // Opens the window on a member: the id goes into LblMemId and the
    // member is read at once.
    Q_INVOKABLE void showMember(const QString &memberId);

    // Reads the member named by LblMemId; closes the window when there is
    // none.
    void readMember();

protected:

private:
    void setupUi();
    void onCmdIssueClicked();
    void closeWindow();

    QLabel *LblMemId = nullptr;
    QLabel *LblName = nullptr;
    QLabel *LblCards = nullptr;
    QLabel *LblAdd = nullptr;
    QLabel *LblCity = nullptr;
    QLabel *LblState = nullptr;
    QLabel *LblPhone = nullptr;
    QPushButton *CmdIssue = nullptr;

    ActivationReader *m_reader = nullptr;
};
