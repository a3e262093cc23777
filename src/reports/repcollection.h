#pragma once

#include <QWidget>

struct Receipt;
class QDateEdit;
class QLineEdit;
class QLabel;
class QPushButton;

// The money of a day or a period at the desk: receipts by what they were
// for and by who took them, the deposits held before and after, and the
// cancelled receipts; shown at once, previewed, or written to PDF or CSV.
class RepCollection : public QWidget
{
    Q_OBJECT
public:
    explicit RepCollection(QWidget *parent = nullptr);

    // Reads the period's totals again; false when they could not be read
    // (the reason has been shown).
    bool refresh();

private:
    void setupUi();
    bool period(QDate *from, QDate *to);
    bool prepareReport();
    void preview();
    void exportPdf();
    void exportCsv();
    bool typedReceipt(Receipt *receipt);
    void reprint();
    void cancelReceipt();

    QDateEdit *DtpFdt, *DtpTdt;
    QLabel *lblSummary;
    QPushButton *CmdPrint, *cmdPdf, *cmdCsv, *CmdExit;
    QLineEdit *txtReceiptNo;
    QPushButton *cmdReprint, *cmdCancelReceipt;
    QString m_opening, m_closing;
};
