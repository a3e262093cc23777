#pragma once

#include "reports/repwindow.h"

class QRadioButton;

// The books bought, by vendor or by date, in detail or as a summary, for all
// or hand-picked vendors, over all time or between two dates.
class RepPurchase : public RepWindow
{
    Q_OBJECT
public:
    explicit RepPurchase(QWidget *parent = nullptr);

protected:
    void print() override;

private:
    QRadioButton *OptVendor = nullptr;
    QRadioButton *OptDate = nullptr;
    QRadioButton *OptDetail = nullptr;
    QRadioButton *OptSummary = nullptr;
};
