#pragma once

#include "reports/reportdata.h"

#include <QString>

class QProgressDialog;
class QWidget;
struct RenderedReport;

// The progress window of a long report job: reading the records, counting
// the pages, writing a file. Cancel stops the job where it is; the window
// appears only when the job takes more than a moment.
class ReportJob
{
public:
    explicit ReportJob(QWidget *parent = nullptr);
    ~ReportJob();
    ReportJob(const ReportJob &) = delete;
    ReportJob &operator=(const ReportJob &) = delete;

    // Progress of reading the records and counting the pages.
    ReportProgress producing();
    // Progress of writing pages to a file.
    ReportProgress writing();
    bool cancelled() const;

private:
    bool step(const QString &label, qint64 done, qint64 total);

    QProgressDialog *m_dialog = nullptr;
};

// Writes the report to a PDF file under a progress window. A cancelled or
// failed export leaves whatever was at the path as it was and says so; true
// when the file was written.
bool ExportReportPdf(const RenderedReport &report, const QString &path, QWidget *parent = nullptr);

// What the operator is told when an export is cancelled.
QString ExportCancelledMessage(const QString &path);
