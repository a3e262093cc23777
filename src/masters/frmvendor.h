#pragma once

#include "data/recordset.h"

#include <QWidget>

class GridModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

// One line per purchase date and bill of the books bought from a vendor:
// date, bill number, number of books, total price. Vendor names are
// compared trimmed.
Recordset ReadPurchaseSummary(const QString &vendorName);

// The booksellers the library buys from ("Vendors"): their addresses, an
// optional logo picture, and a summary of the purchases booked against the
// vendor picked from CmbName.
class FrmVendor : public QWidget
{
    Q_OBJECT
public:
    explicit FrmVendor(QWidget *parent = nullptr);

    bool isVendorLoaded() const { return m_loaded; }
    QString logoPath() const { return m_logoPath; }
    GridModel *purchaseModel() const { return m_purchaseModel; }

protected:
    // Asks for a picture file; an empty result leaves the logo as it is.
    // Tests override it so that no dialog opens.
    QString chooseLogoFile(const QString &current);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void fillVendorList();
    void fillPurchaseSummary();
    void setLogo(const QString &path);
    void clearDetails();
    void setCommand2Cancel(bool cancel);

    void onCmbNameActivated(int index);
    void onCommand1Clicked();
    void onCmdDeleteClicked();
    void onCmdRefreshClicked();
    void onCommand2Clicked();
    void onCmdLogoClicked();

    QLabel *Label1 = nullptr;
    QTabWidget *SSTab1 = nullptr;
    QComboBox *CmbName = nullptr;
    QLineEdit *TxtAdd1 = nullptr;
    QLineEdit *TxtAdd2 = nullptr;
    QLineEdit *TxtCity = nullptr;
    QLineEdit *TxtState = nullptr;
    QLineEdit *TxtPhone = nullptr;
    QLineEdit *TxtContactPerson = nullptr;
    QLabel *ImgLogo = nullptr;
    QPushButton *CmdLogo = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *CmdDelete = nullptr;
    QTreeView *lvwPurchDtl = nullptr;
    GridModel *m_purchaseModel = nullptr;
    QPushButton *CmdRefresh = nullptr;
    QPushButton *Command2 = nullptr;

    bool m_loaded = false;
    QString m_logoPath; // the picture file chosen for the vendor's logo
};
