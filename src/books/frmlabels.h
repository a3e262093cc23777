#pragma once

#include <QWidget>

class DateField;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Spine labels for the copies chosen by accession range, purchase bill or
// date, almirah, or those never labelled, on a common or the desk's own
// sheet from a chosen first place; the copies are remembered as labelled
// once written to a file or printed.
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
    bool readLabels(QList<struct SpineLabel> *labels);
    struct LabelLayout sheet() const;
    void sheetChosen(int index);
    void saveCustomSheet();
    void rememberLabelled(const QList<struct SpineLabel> &labels, const QString &done);
    void writeLabels();
    void previewLabels();

    QRadioButton *OptRange, *OptBill, *OptDate, *OptAlmirah, *OptUnlabelled;
    DateField *dtFrom, *dtTo;
    QGroupBox *fraCustom;
    QSpinBox *txtColumns, *txtRows;
    QDoubleSpinBox *txtWidth, *txtHeight, *txtLeft, *txtTop, *txtPitchX, *txtPitchY;
    QLineEdit *txtFromAcc, *txtToAcc;
    QComboBox *cmbBill, *cmbAlmirah, *cmbLayout;
    QSpinBox *txtFirst;
    QLabel *lblCount;
    QPushButton *cmdPreview, *cmdPdf, *CmdExit;
};
