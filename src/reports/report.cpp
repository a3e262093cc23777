/*
 * Implements the shared report component that every report window fills and starts. Settings are
 * put on one Report, usually Report::main(), after PrepareReport has reset it; setAction(1) then
 * checks the data source, finds or restores the report file, produces the rendered report and
 * sends it to the preview, the printer or a PDF file. Report files are looked up ignoring case,
 * and when one of the program's own is missing from the data home it is copied back from the
 * program's resources.
 */
#include "reports/report.h"

#include "reports/reportengine.h"
#include "reports/reportjob.h"
#include "reports/reportpreview.h"
#include "data/database.h"
#include "data/globals.h"
#include "widgets/message.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

QString &ReportTexts::operator[](int index)
{
    Q_ASSERT(index >= 0);
    // A negative index is caught in debug builds and turned into 0 otherwise; example: writing
    // index 3 of an empty list appends four empty strings and returns the last.
    index = qMax(0, index);
    while (m_texts.size() <= index)
        m_texts.append(QString());
    return m_texts[index];
}

namespace {

QPointer<Report> &mainReport()
{
    // A QPointer becomes null when its report is deleted, so main() then makes a new one.
    static QPointer<Report> r;
    return r;
}

std::function<void(QWidget *)> &previewHost()
{
    static std::function<void(QWidget *)> host;
    return host;
}

const QString kShippedFolder = QStringLiteral(":/reports/");

// "dsn=library;uid=admin;pwd = secret": keys ignore case, blanks around the
// equals sign are allowed.
QString connectValue(const QString &connect, const QString &key)
{
    // Parts without an equals sign, or with nothing before it, are skipped; the first part whose
    // key matches wins, and a missing key gives an empty string.
    const QStringList parts = connect.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return {};
}

bool copyShipped(const QString &name, const QString &target, QString *error)
{
    // QFile::copy does not overwrite an existing file, so any old target is removed first.
    QFile::remove(target);
    if (!QFile::copy(kShippedFolder + name, target)) {
        if (error)
            *error = QStringLiteral("The report file %1 cannot be written.").arg(QDir::toNativeSeparators(target));
        return false;
    }
    // Copies out of the program's resources are read-only; the data home's
    // copy is the user's to change.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return true;
}

QString shippedName(const QString &fileName)
{
    // Gives the shipped file's own spelling of the name, or empty when the program ships no such
    // file.
    for (const QString &s : ShippedReportFiles()) {
        if (s.compare(fileName, Qt::CaseInsensitive) == 0)
            return s;
    }
    return {};
}

} // namespace

Report::Report(QObject *parent) : QObject(parent)
{
    // The component starts with the numbered settings callers clear.
    SortFields[3] = QString();
    Formulas[4] = QString();
}

Report::~Report() = default;

Report *Report::main()
{
    QPointer<Report> &r = mainReport();
    if (!r)
        r = new Report(QCoreApplication::instance());
    return r;
}

void Report::setMain(Report *report)
{
    mainReport() = report;
}

void Report::setPreviewHost(std::function<void(QWidget *)> host)
{
    previewHost() = std::move(host);
}

QString Report::resolvedReportFile(QString *error) const
{
    if (ReportFileName.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("No report file is given.");
        return {};
    }
    const QFileInfo info(ReportFileName);
    if (info.isFile())
        return info.absoluteFilePath();
    // The file names come from a system without case in file names.
    const QDir folder = info.absoluteDir();
    if (folder.exists()) {
        const QStringList entries = folder.entryList(QDir::Files);
        for (const QString &e : entries) {
            if (e.compare(info.fileName(), Qt::CaseInsensitive) == 0)
                return folder.absoluteFilePath(e);
        }
    }
    // A report of the program's own that is missing from the data home is
    // put back from the copy that comes with the program.
    const QString shipped = shippedName(info.fileName());
    const QString home = globals().AppFolder;
    // Only a file asked for inside the data home itself is restored; a missing file elsewhere is
    // an error, and a failed copy returns empty with copyShipped's message.
    if (!shipped.isEmpty() && !home.isEmpty()
        && QDir(home).absolutePath() == folder.absolutePath()) {
        const QString target = folder.absoluteFilePath(info.fileName());
        if (copyShipped(shipped, target, error))
            return target;
        return {};
    }
    if (error)
        *error = QStringLiteral("The report file %1 does not exist.").arg(QDir::toNativeSeparators(ReportFileName));
    return {};
}

std::shared_ptr<RenderedReport> Report::produce(QString *error, const ReportProgress &progress, bool *stopped) const
{
    if (stopped)
        *stopped = false;
    const QString dsn = connectValue(Connect, QStringLiteral("dsn"));
    // A connection text without a dsn passes; any other dsn must name the library connection,
    // ignoring case.
    if (!dsn.isEmpty() && dsn.compare(QLatin1String(Db::LibraryConnection), Qt::CaseInsensitive) != 0) {
        if (error)
            *error = QStringLiteral("The data source \"%1\" is not known.").arg(dsn);
        return {};
    }
    const QString file = resolvedReportFile(error);
    if (file.isEmpty())
        return {};
    ReportRequest request;
    request.selectionFormula = SelectionFormula;
    request.sortFields = SortFields.toList();
    request.formulas = Formulas.toList();
    request.windowTitle = WindowTitle;
    return ProduceReport(file, request, error, progress, stopped);
}

bool Report::exportPdf(const QString &path, QString *error)
{
    const std::shared_ptr<RenderedReport> r = produce(error);
    return r && WriteReportPdf(*r, path, error);
}

bool Report::setAction(int action)
{
    // The action is recorded whatever it is, but only 1 does anything.
    m_action = action;
    if (action != 1)
        return false;
    QString error;
    // A file is written without a look at it first: the whole job, reading
    // included, runs under one progress window that can cancel it.
    std::unique_ptr<ReportJob> job;
    // Only a file destination gets a progress window; the other destinations pass a default
    // progress to produce.
    if (Destination == 2)
        job = std::make_unique<ReportJob>(QApplication::activeWindow());
    bool stopped = false;
    const std::shared_ptr<RenderedReport> r = produce(&error, job ? job->producing() : ReportProgress{}, &stopped);
    if (!r) {
        // The progress window is closed before the message is shown.
        job.reset();
        ShowMessage(stopped ? ExportCancelledMessage(PrintFileName) : error);
        return false;
    }
    // A report with no records is held back only when NothingFoundText is set; otherwise the empty
    // report goes on to its destination.
    if (r->recordCount == 0 && !NothingFoundText.isEmpty()) {
        job.reset();
        ShowMessage(NothingFoundText, WindowTitle.isEmpty() ? kAppTitle : WindowTitle, MsgButtons::Ok,
                    MsgIcon::Information);
        return false;
    }
    switch (Destination) {
    case 1: {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(r->pageLayout);
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(WindowTitle);
        dialog.setMinMax(1, int(r->pages.size()));
        // Cancelling the print dialog still counts as a produced report, so true is returned.
        if (dialog.exec() != QDialog::Accepted)
            return true;
        if (!PrintReport(*r, &printer, &error)) {
            ShowMessage(error);
            return false;
        }
        return true;
    }
    case 2:
        if (PrintFileType != 0) {
            job.reset();
            ShowMessage(QStringLiteral("Reports are written to PDF files only."));
            return false;
        }
        // job is set here, since Destination 2 made it above.
        if (!WriteReportPdf(*r, PrintFileName, &error, job->writing(), &stopped)) {
            job.reset();
            ShowMessage(stopped ? ExportCancelledMessage(PrintFileName) : error);
            return false;
        }
        return true;
    default:
        break;
    }
    auto *preview = new ReportPreview(r);
    preview->setWindowTitle(WindowTitle);
    // Example: WindowState 2 maximises, 1 minimises, and any other value, 0 included, gives a
    // normal window.
    const Qt::WindowStates state = WindowState == 2 ? Qt::WindowMaximized
                                   : WindowState == 1 ? Qt::WindowMinimized
                                                      : Qt::WindowNoState;
    preview->setWindowState(state);
    if (previewHost()) {
        previewHost()(preview);
    } else {
        // Without a host the preview is deleted when it is closed.
        preview->setAttribute(Qt::WA_DeleteOnClose);
        if (WindowState == 2)
            preview->showMaximized();
        else if (WindowState == 1)
            preview->showMinimized();
        else
            preview->show();
    }
    return true;
}

void PrepareReport()
{
    Report *r = Report::main();
    for (int i = 1; i <= 4; ++i)
        r->Formulas[i] = QString();
    r->SelectionFormula.clear();
    r->NothingFoundText.clear();
    const DataSourceCredentials c = dataSourceCredentials();
    // The connection names the library data source with the user and password from
    // dataSourceCredentials.
    r->Connect = QStringLiteral("dsn=library;uid=%1;pwd=%2").arg(c.user, c.password);
    for (int i = 0; i <= 3; ++i)
        r->SortFields[i] = QString();
    r->Destination = 0;
    r->PrintFileType = 0;
    r->WindowState = 2;
}

QStringList ShippedReportFiles()
{
    return QDir(kShippedFolder).entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name);
}

bool InstallReportFiles(const QString &folder, QString *error)
{
    const QString target = folder.isEmpty() ? globals().AppFolder : folder;
    if (target.isEmpty()) {
        if (error)
            *error = QStringLiteral("The data home is not known yet.");
        return false;
    }
    const QDir dir(target);
    for (const QString &name : ShippedReportFiles()) {
        const QString path = dir.absoluteFilePath(name);
        // Existing files are left as they are, so a report the user has changed is not
        // overwritten; the first failing copy stops the loop, and the copies made before it stay.
        if (QFileInfo::exists(path))
            continue;
        if (!copyShipped(name, path, error))
            return false;
    }
    return true;
}
