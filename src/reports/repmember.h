#pragma once

#include "reports/repwindow.h"

class QComboBox;
class QRadioButton;

// Member details or mailing labels for all members, the members of a city or
// state, or hand-picked members.
class RepMember : public RepWindow
{
    Q_OBJECT
public:
    explicit RepMember(QWidget *parent = nullptr);

protected:
    void print() override;

private:
    void fillMembers();
    void onCmbNameActivated(int index);

    QComboBox *CmbCity = nullptr;
    QComboBox *CmbState = nullptr;
    QComboBox *CmbName = nullptr;
    QRadioButton *OptRpt = nullptr;
    QRadioButton *RptLabel = nullptr;
};
