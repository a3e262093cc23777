/*
 * Shows one rendered page at a time in a scroll area, with buttons, a page box, a zoom list and
 * keys for moving, printing, exporting and closing. Every page or zoom change ends in refresh(),
 * which works out the zoom, renders the current page to an image and updates the page box and the
 * button states. The fitting zooms depend on the viewport's size, so a viewport resize re-renders
 * while one of them is chosen. The report is shared and only read, and printing and export hand
 * all of it to the engine.
 */
#include "reports/reportpreview.h"

#include "reports/reportengine.h"
#include "reports/reportjob.h"
#include "data/globals.h"
#include "widgets/message.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Zoom choices: fitting modes first, then fixed factors.
constexpr double kFitPage = -1;
// Negative factors mark the fitting modes. updateZoom, eventFilter and stepZoom tell them from
// fixed factors by sign alone.
constexpr double kFitWidth = -2;

struct ZoomChoice
{
    const char *text;
    double factor;
};

// stepZoom walks these entries in order, so the fixed factors must stay ascending.
const ZoomChoice kZoomChoices[] = {
    {"Whole Page", kFitPage}, {"Page Width", kFitWidth}, {"50%", 0.5},  {"75%", 0.75},
    {"100%", 1.0},            {"125%", 1.25},            {"150%", 1.5}, {"200%", 2.0},
};

} // namespace

ReportPreview::ReportPreview(std::shared_ptr<const RenderedReport> report, QWidget *parent)
    : QWidget(parent), m_report(std::move(report))
{
    Q_ASSERT(m_report);
    setupUi();
    refresh();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setupUi()
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_report->title);
    setFocusPolicy(Qt::StrongFocus);

    auto makeButton = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_cmdFirst = makeButton("CmdFirst", QStringLiteral("|<"));
    m_cmdFirst->setToolTip(QStringLiteral("First page"));
    m_cmdPrevious = makeButton("CmdPrevious", QStringLiteral("<"));
    m_cmdPrevious->setToolTip(QStringLiteral("Previous page"));
    m_txtPage = new QLineEdit(this);
    m_txtPage->setObjectName(QStringLiteral("TxtPage"));
    m_txtPage->setMaximumWidth(60);
    m_txtPage->setAlignment(Qt::AlignRight);
    // The validator's upper bound is fixed here from the page count. qMax keeps the range valid
    // (1..1) for a report with no pages.
    m_txtPage->setValidator(new QIntValidator(1, qMax(1, pageCount()), m_txtPage));
    m_lblPages = new QLabel(this);
    m_lblPages->setObjectName(QStringLiteral("LblPages"));
    m_cmdNext = makeButton("CmdNext", QStringLiteral(">"));
    m_cmdNext->setToolTip(QStringLiteral("Next page"));
    m_cmdLast = makeButton("CmdLast", QStringLiteral(">|"));
    m_cmdLast->setToolTip(QStringLiteral("Last page"));
    m_cmbZoom = new QComboBox(this);
    m_cmbZoom->setObjectName(QStringLiteral("CmbZoom"));
    for (const ZoomChoice &z : kZoomChoices)
        m_cmbZoom->addItem(QLatin1String(z.text), z.factor);
    // The starting zoom is looked up by its text, so this string must match its entry in
    // kZoomChoices.
    m_cmbZoom->setCurrentIndex(m_cmbZoom->findText(QStringLiteral("Page Width")));
    m_cmdPrint = makeButton("CmdPrint", QStringLiteral("&Print"));
    m_cmdExport = makeButton("CmdExport", QStringLiteral("E&xport PDF"));
    m_cmdClose = makeButton("CmdClose", QStringLiteral("&Close"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_cmdFirst);
    bar->addWidget(m_cmdPrevious);
    bar->addWidget(m_txtPage);
    bar->addWidget(m_lblPages);
    bar->addWidget(m_cmdNext);
    bar->addWidget(m_cmdLast);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Zoom"), this));
    bar->addWidget(m_cmbZoom);
    bar->addStretch(1);
    bar->addWidget(m_cmdPrint);
    bar->addWidget(m_cmdExport);
    bar->addWidget(m_cmdClose);

    // It has no parent because setWidget hands it to the scroll area.
    m_imgPage = new QLabel;
    m_imgPage->setObjectName(QStringLiteral("ImgPage"));
    m_imgPage->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrPage"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_imgPage);
    // The label keeps the size of the rendered page, so a large zoom scrolls instead of being
    // squeezed.
    m_scroll->setWidgetResizable(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_cmdFirst, &QPushButton::clicked, this, &ReportPreview::onCmdFirstClicked);
    connect(m_cmdPrevious, &QPushButton::clicked, this, &ReportPreview::onCmdPreviousClicked);
    connect(m_cmdNext, &QPushButton::clicked, this, &ReportPreview::onCmdNextClicked);
    connect(m_cmdLast, &QPushButton::clicked, this, &ReportPreview::onCmdLastClicked);
    connect(m_txtPage, &QLineEdit::returnPressed, this, &ReportPreview::onTxtPageReturnPressed);
    connect(m_cmbZoom, &QComboBox::activated, this, &ReportPreview::onCmbZoomActivated);
    connect(m_cmdPrint, &QPushButton::clicked, this, &ReportPreview::onCmdPrintClicked);
    connect(m_cmdExport, &QPushButton::clicked, this, &ReportPreview::onCmdExportClicked);
    connect(m_cmdClose, &QPushButton::clicked, this, &ReportPreview::onCmdCloseClicked);
    // Resizes of the viewport are watched so that the fitting zooms can be worked out again.
    m_scroll->viewport()->installEventFilter(this);

    // Keys that work wherever the focus is in the preview.
    auto key = [this](const QKeySequence &sequence, auto slot) {
        auto *shortcut = new QShortcut(sequence, this);
        // The keys act only while the focus is in this preview or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_Escape), &ReportPreview::onCmdCloseClicked);
    key(QKeySequence::Print, &ReportPreview::onCmdPrintClicked);
    key(QKeySequence::ZoomIn, [this] { stepZoom(1); });
    // Ctrl+= is added so zooming in also works without Shift.
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { stepZoom(1); });
    key(QKeySequence::ZoomOut, [this] { stepZoom(-1); });
}

int ReportPreview::pageCount() const
{
    return int(m_report->pages.size());
}

void ReportPreview::showPage(int page)
{
    // Clamps into 0..pageCount-1, so asking for index 7 of 5 pages shows index 4. With no pages
    // the index is 0. The early return skips re-rendering the page already shown, unless nothing
    // has been drawn yet.
    page = qBound(0, page, qMax(0, pageCount() - 1));
    if (page == m_page && !m_imgPage->pixmap().isNull())
        return;
    m_page = page;
    refresh();
    // A newly shown page starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::updateZoom()
{
    const double factor = m_cmbZoom->currentData().toDouble();
    // Screen pixels per twip at 100%: at 96 dpi this is 96/1440, about 0.0667.
    const double screenPerTwip = logicalDpiX() / 1440.0;
    if (factor > 0) {
        m_zoom = factor;
        return;
    }
    // Leaves 12 pixels free on each side of the fitted page.
    const QSize room = m_scroll->viewport()->size() - QSize(24, 24);
    const double byWidth = room.width() / (m_report->pageSize.width() * screenPerTwip);
    const double byHeight = room.height() / (m_report->pageSize.height() * screenPerTwip);
    // Whole Page takes the smaller ratio so that both sides fit, and the result is clamped to
    // 0.1..8. Example: a viewport 800 wide gives 776 of room, and a page 12240 twips wide is 816
    // pixels at 96 dpi, so the zoom is 776/816, about 0.95.
    m_zoom = qBound(0.1, factor == kFitPage ? qMin(byWidth, byHeight) : byWidth, 8.0);
}

void ReportPreview::refresh()
{
    updateZoom();
    const double ratio = devicePixelRatioF();
    const double pixelsPerTwip = m_zoom * logicalDpiX() / 1440.0;
    // The image is rendered in device pixels and tagged with the ratio, which keeps it sharp on
    // high-density screens. The label is then sized in logical pixels.
    QImage image = RenderReportPage(*m_report, m_page, pixelsPerTwip * ratio);
    image.setDevicePixelRatio(ratio);
    m_imgPage->setPixmap(QPixmap::fromImage(image));
    m_imgPage->resize(image.size() / ratio);

    const int n = pageCount();
    m_txtPage->setText(QString::number(m_page + 1));
    m_lblPages->setText(QStringLiteral("of %1").arg(n));
    // With no pages n is 0, so all four buttons are disabled, the box shows 1 and the label shows
    // "of 0".
    m_cmdFirst->setEnabled(m_page > 0);
    m_cmdPrevious->setEnabled(m_page > 0);
    m_cmdNext->setEnabled(m_page + 1 < n);
    m_cmdLast->setEnabled(m_page + 1 < n);
}

// The fitting zooms follow the page's viewport, not the window: the
// viewport gets its size only after the window's first resize.
bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Only a fitting mode (negative data) needs a refit, because fixed zooms do not depend on the
    // viewport.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_cmbZoom->currentData().toDouble() < 0)
        refresh();
    return QWidget::eventFilter(watched, event);
}

// From the zoom in use to the next fixed factor up or down.
void ReportPreview::stepZoom(int steps)
{
    // Going up takes the first fixed factor above the current zoom, and going down keeps the last
    // one below it. The 1e-6 margin counts a zoom equal to a factor as that factor, so up from
    // 100% goes to 125%. From a fitted 0.95, down gives 75% and up gives 100%. Past either end
    // nothing changes.
    int index = -1;
    for (int i = 0; i < m_cmbZoom->count(); ++i) {
        const double factor = m_cmbZoom->itemData(i).toDouble();
        if (factor <= 0)
            continue;
        if (steps > 0 && factor > m_zoom + 1e-6) {
            index = i;
            break;
        }
        if (steps < 0 && factor < m_zoom - 1e-6)
            index = i;
    }
    if (index < 0)
        return;
    // setCurrentIndex does not emit activated, so refresh is called here. Choosing a fixed factor
    // also leaves the fitting mode, so later resizes no longer refit.
    m_cmbZoom->setCurrentIndex(index);
    refresh();
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        onCmdNextClicked();
        return;
    case Qt::Key_PageUp:
        onCmdPreviousClicked();
        return;
    case Qt::Key_Home:
        // Home and End move between pages only with Ctrl. Without it they go on to the base
        // handler.
        if (event->modifiers() & Qt::ControlModifier) {
            onCmdFirstClicked();
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            onCmdLastClicked();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void ReportPreview::onCmdFirstClicked()
{
    showPage(0);
}

void ReportPreview::onCmdPreviousClicked()
{
    showPage(m_page - 1);
}

void ReportPreview::onCmdNextClicked()
{
    showPage(m_page + 1);
}

void ReportPreview::onCmdLastClicked()
{
    showPage(pageCount() - 1);
}

void ReportPreview::onTxtPageReturnPressed()
{
    bool ok = false;
    // Text that does not read as a number is put back to the current page number. showPage still
    // clamps whatever number arrives.
    const int page = m_txtPage->text().toInt(&ok);
    if (ok)
        showPage(page - 1);
    else
        m_txtPage->setText(QString::number(m_page + 1));
}

void ReportPreview::onCmbZoomActivated(int)
{
    refresh();
}

bool ReportPreview::exportTo(const QString &path, QString *error)
{
    // Writes with no progress window and no message, and leaves the error for the caller to show.
    return WriteReportPdf(*m_report, path, error);
}

bool ReportPreview::printTo(QPrinter *printer, QString *error)
{
    return PrintReport(*m_report, printer, error);
}

void ReportPreview::onCmdPrintClicked()
{
    // The printer takes the report's own page size and orientation. The dialog's range is limited
    // to the report's pages, and PrintReport prints the range chosen there.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_report->pageLayout);
    printer.setDocName(m_report->title);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, qMax(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!printTo(&printer, &error))
        ShowMessage(error, kAppTitle, MsgButtons::Ok, MsgIcon::None, this);
}

void ReportPreview::onCmdExportClicked()
{
    QString name = m_report->title.isEmpty() ? QStringLiteral("report") : m_report->title;
    // Strips the characters that file names do not allow, and the apostrophe, from the suggested
    // name.
    name.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|']")));
    // The suggestion goes in the application folder, or in the home folder when that folder is not
    // set.
    const QString suggested = QDir(globals().AppFolder.isEmpty() ? QDir::homePath() : globals().AppFolder)
                                  .absoluteFilePath(name + QStringLiteral(".pdf"));
    QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Export to PDF"), suggested,
                                QStringLiteral("PDF files (*.pdf)")},
                               this);
    if (path.isEmpty())
        return;
    // Appends .pdf when the chosen name lacks it in any letter case.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // ExportReportPdf shows its own progress, result and cancel messages, so its return value is
    // not needed here.
    ExportReportPdf(*m_report, path, this);
}

void ReportPreview::onCmdCloseClicked()
{
    // Inside an MDI area this closes the sub-window holding the preview, not only the preview.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
