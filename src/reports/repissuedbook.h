#pragma once

#include "reports/repwindow.h"

// The books that are out, in the sort order chosen.
class RepIssuedBook : public RepWindow
{
    Q_OBJECT
public:
    explicit RepIssuedBook(QWidget *parent = nullptr);

protected:
    void print() override;
};
