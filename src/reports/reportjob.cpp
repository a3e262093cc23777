/*
 * Runs a progress window for long report jobs. producing() and writing() hand the engine callbacks
 * that take done and total counts, and both go through step(). step() updates the label and range,
 * pumps events and returns false once Cancel has been pressed. The callbacks capture this, so they
 * must not be called after the job is destroyed. ExportReportPdf runs one PDF write under such a
 * job and then tells the operator how it ended.
 */
#include "reports/reportjob.h"

#include "reports/reportengine.h"
#include "widgets/controls.h"
#include "widgets/message.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressDialog>

ReportJob::ReportJob(QWidget *parent)
    : m_dialog(MakeProgressDialog(parent, "PrgReport", QStringLiteral("Reading the records...")))
{
    // Starts the clock that shows the window once the job runs long.
    m_dialog->setValue(0);
}

ReportJob::~ReportJob()
{
    delete m_dialog;
}

bool ReportJob::step(const QString &label, qint64 done, qint64 total)
{
    if (m_dialog->labelText() != label)
        m_dialog->setLabelText(label);
    // A negative total means the count is not known yet, so a range of 0..0 turns the dialog into
    // a busy indicator. The dialog takes int, so larger totals are clipped to INT_MAX.
    const int maximum = total < 0 ? 0 : int(qMin<qint64>(total, INT_MAX));
    if (m_dialog->maximum() != maximum)
        m_dialog->setRange(0, maximum);
    if (maximum > 0)
        m_dialog->setValue(int(qBound(qint64(0), done, qint64(maximum))));
    // Lets the window appear, repaint and take the press of Cancel.
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

ReportProgress ReportJob::producing()
{
    return [this](qint64 done, qint64 total) {
        return step(total < 0 ? QStringLiteral("Reading the records... %1").arg(done)
                              : QStringLiteral("Counting the pages..."),
                    done, total);
    };
}

ReportProgress ReportJob::writing()
{
    return [this](qint64 done, qint64 total) {
        // done + 1 is the page about to be written. qMin keeps it at total on a last call with
        // done equal to total, so 10 of 10 never reads 11 of 10.
        return step(QStringLiteral("Writing page %1 of %2...").arg(qMin(done + 1, total)).arg(total), done, total);
    };
}

bool ReportJob::cancelled() const
{
    return m_dialog->wasCanceled();
}

QString ExportCancelledMessage(const QString &path)
{
    return QStringLiteral("The export was cancelled; %1 was not written.").arg(QDir::toNativeSeparators(path));
}

bool ExportReportPdf(const RenderedReport &report, const QString &path, QWidget *parent)
{
    QString error;
    bool stopped = false;
    bool written = false;
    {
        ReportJob job(parent);
        written = WriteReportPdf(report, path, &error, job.writing(), &stopped);
    }
    if (written) {
        ShowDone(QStringLiteral("Report written to %1").arg(QDir::toNativeSeparators(path)), parent);
        return true;
    }
    ShowMessage(stopped ? ExportCancelledMessage(path) : error, kAppTitle, MsgButtons::Ok, MsgIcon::None, parent);
    return false;
}
