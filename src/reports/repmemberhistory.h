#pragma once

#include "reports/repwindow.h"

// The issue and return history of all or hand-picked members, over all time
// or between two dates.
class RepMemberHistory : public RepWindow
{
    Q_OBJECT
public:
    explicit RepMemberHistory(QWidget *parent = nullptr);

protected:
    void print() override;
};
