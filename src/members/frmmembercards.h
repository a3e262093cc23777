#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Membership cards for every member, the members of a city, or one member,
// with the id as a Code 128 barcode or a QR code.
class FrmMemberCards : public QWidget
{
    Q_OBJECT
public:
    explicit FrmMemberCards(QWidget *parent = nullptr);

private:
    void setupUi();
    void writeCards();

    QRadioButton *OptAll, *OptCity, *OptMember;
    QComboBox *cmbCity;
    QLineEdit *txtMemberId;
    QCheckBox *chkQr;
    QPushButton *cmdPdf, *CmdExit;
};
