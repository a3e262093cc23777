#pragma once

#include "reports/reportdata.h"
#include "reports/reportdefinition.h"

#include <QWidget>

#include <memory>

class OverdueModel;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
struct LetterMember;

// Every open loan past its due date, the latest first, with the member to
// call and the fee so far; narrowed by days late and city. Prints, exports,
// and writes reminder letters and mailing labels for the members listed.
class FrmOverdue : public QWidget
{
    Q_OBJECT
public:
    explicit FrmOverdue(QWidget *parent = nullptr);
    ~FrmOverdue() override;

    // Reads the list again with the window's filters; false when it could
    // not be read (the reason has been shown).
    bool refresh();
    int rowCount() const;

private:
    void setupUi();
    void fillCities();
    QString selection(bool citiesToo = true) const;
    QString filterText() const;
    bool prepareReport(const QString &file, const QString &title);
    void preview();
    void exportPdf();
    void exportCsv();
    void letters(bool toPrinter);
    void labels();
    QList<LetterMember> letterMembers(bool *ok);

    QSpinBox *txtDaysLate;
    QComboBox *cmbCity;
    QComboBox *cmbLanguage;
    QTableView *grdOverdue;
    QLabel *lblTotals;
    QPushButton *cmdPreview, *cmdPdf, *cmdCsv, *cmdLetters, *cmdPrintLetters, *cmdLabels, *CmdExit;

    ReportDefinition m_definition;
    std::shared_ptr<ReportRows> m_rows;
    OverdueModel *m_model = nullptr;
    QDate m_dueBefore; // loans due on it or before are listed
};
