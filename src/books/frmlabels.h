#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Spine labels for the copies chosen by accession range, purchase bill,
// almirah, or those never labelled, on a sheet of labels from a chosen
// first place; the copies are remembered as labelled once written.
class FrmLabels : public QWidget
{
    Q_OBJECT
public:
    explicit FrmLabels(QWidget *parent = nullptr);

private:
    void setupUi();
    void fillChoices();
    bool chosen(QString *condition, QVariantList *values);
    void countChosen();
    void writeLabels();

    QRadioButton *OptRange, *OptBill, *OptAlmirah, *OptUnlabelled;
    QLineEdit *txtFromAcc, *txtToAcc;
    QComboBox *cmbBill, *cmbAlmirah, *cmbLayout;
    QSpinBox *txtFirst;
    QLabel *lblCount;
    QPushButton *cmdPdf, *CmdExit;
};
