#pragma once

#include "reports/repwindow.h"

class QComboBox;
class QRadioButton;

// The stock grouped by author, publisher or subject, optionally for one of
// them, for English, Hindi or both kinds of title, and for all purchases or
// those between two dates.
class RepBookDtl : public RepWindow
{
    Q_OBJECT
public:
    explicit RepBookDtl(QWidget *parent = nullptr);

protected:
    void print() override;

private:
    void onGroupingChosen(int grouping);

    QRadioButton *OptAuth = nullptr;
    QRadioButton *OptPubl = nullptr;
    QRadioButton *OptSub = nullptr;
    QRadioButton *OptBoth = nullptr;
    QRadioButton *OptEnglish = nullptr;
    QRadioButton *OptHindi = nullptr;
    QComboBox *CmbSelected = nullptr;
};
