#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QScrollArea;
struct RenderedReport;

// The preview window of a produced report: one page at a time with page
// navigation and zoom, printing through the print dialog and export to PDF.
// A plain widget, so the main window can host it in its MDI area.
class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPreview(std::shared_ptr<const RenderedReport> report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    const RenderedReport &report() const { return *m_report; }
    int pageCount() const;
    int currentPage() const { return m_page; } // from 0
    void showPage(int page);
    double zoom() const { return m_zoom; }     // 1.0 is the page at its real size

    bool exportTo(const QString &path, QString *error = nullptr);
    bool printTo(QPrinter *printer, QString *error = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupUi();
    void refresh();
    void updateZoom();
    void stepZoom(int steps);

    void onCmdFirstClicked();
    void onCmdPreviousClicked();
    void onCmdNextClicked();
    void onCmdLastClicked();
    void onTxtPageReturnPressed();
    void onCmbZoomActivated(int index);
    void onCmdPrintClicked();
    void onCmdExportClicked();
    void onCmdCloseClicked();

    std::shared_ptr<const RenderedReport> m_report;
    int m_page = 0;
    double m_zoom = 1.0;

    QPushButton *m_cmdFirst = nullptr;
    QPushButton *m_cmdPrevious = nullptr;
    QLineEdit *m_txtPage = nullptr;
    QLabel *m_lblPages = nullptr;
    QPushButton *m_cmdNext = nullptr;
    QPushButton *m_cmdLast = nullptr;
    QComboBox *m_cmbZoom = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdExport = nullptr;
    QPushButton *m_cmdClose = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_imgPage = nullptr;
};
