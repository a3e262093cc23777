#pragma once

#include "reports/repwindow.h"

class QComboBox;

// The issue and return history of all books or of one accession number, over
// all time or between two dates.
class RepBookHistory : public RepWindow
{
    Q_OBJECT
public:
    explicit RepBookHistory(QWidget *parent = nullptr);

protected:
    void print() override;

private:
    QComboBox *CmbAccession = nullptr;
};
