#include "widgets/message.h"

#include "data/statements.h"

#include "data/database.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

namespace {

// Room a title bar takes beside its text: the icon and the three buttons.
constexpr int kTitleBarButtons = 150;

MessageHandler &handlerSlot()
{
    static MessageHandler h;
    return h;
}

// The engine error the data layer has just shown; a caller that shows the
// same text again for the same action is not shown it twice.
QString &justShownDataError()
{
    static QString text;
    return text;
}
} // namespace

bool IsDestructiveQuestion(const MessageRecord &message)
{
    if (message.buttons != MsgButtons::YesNo)
        return false;
    return message.destructive || message.title.contains(QLatin1String("Confirmation"), Qt::CaseInsensitive)
        || message.text.trimmed().startsWith(QLatin1String("Are you sure"), Qt::CaseInsensitive);
}

void setMessageHandler(MessageHandler handler)
{
    handlerSlot() = std::move(handler);
}

namespace {
MsgAnswer show(const MessageRecord &rec, QWidget *parent)
{
    const QString &text = rec.text;
    const QString &title = rec.title;
    const MsgButtons buttons = rec.buttons;
    const MsgIcon icon = rec.icon;
    if (!justShownDataError().isEmpty() && text == justShownDataError() && buttons == MsgButtons::Ok)
        return MsgAnswer::Ok;
    if (handlerSlot())
        return handlerSlot()(rec);

    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setText(text);
    box.setWindowTitle(title);
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    // Wide enough that the window manager shows the whole title beside its
    // buttons ("Add Confirmation", not "Add ... ation").
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        QFont bold = box.font();
        bold.setBold(true);
        const int width = QFontMetrics(bold).horizontalAdvance(title) + kTitleBarButtons;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter must never delete or exit by accident.
        box.setDefaultButton(IsDestructiveQuestion(rec) ? QMessageBox::No : QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MsgAnswer::Ok;
}

} // namespace

MsgAnswer ShowMessage(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon,
                      QWidget *parent)
{
    return show(MessageRecord{text, title, buttons, icon}, parent);
}

bool AskBeforeDestroying(const QString &text, const QString &title, QWidget *parent)
{
    return show(MessageRecord{text, title, MsgButtons::YesNo, MsgIcon::Question, true}, parent) == MsgAnswer::Yes;
}

namespace {
FileDialogHandler &fileDialogSlot()
{
    static FileDialogHandler h;
    return h;
}
} // namespace

void setFileDialogHandler(FileDialogHandler handler)
{
    fileDialogSlot() = std::move(handler);
}

QString AskFileName(const FileDialogRequest &request, QWidget *parent)
{
    if (fileDialogSlot())
        return fileDialogSlot()(request);
    QWidget *owner = parent ? parent : QApplication::activeWindow();
    return request.kind == FileDialogKind::Save
               ? QFileDialog::getSaveFileName(owner, request.caption, request.proposed, request.filter)
               : QFileDialog::getOpenFileName(owner, request.caption, request.proposed, request.filter);
}

namespace {

// The status line at the foot of a window, made when first asked for.
QLabel *statusLine(QWidget *window)
{
    if (!window)
        return nullptr;
    if (auto *line = window->findChild<QLabel *>(QStringLiteral("LblStatus")))
        return line;
    auto *box = qobject_cast<QBoxLayout *>(window->layout());
    if (!box)
        return nullptr;
    // A row of its own, with room for a button at its end (a receipt to
    // print): kept whether it says something or not, so nothing under the
    // operator's pointer moves when it does.
    auto *row = new QWidget(window);
    row->setObjectName(QStringLiteral("StatusRow"));
    auto *across = new QHBoxLayout(row);
    across->setContentsMargins(0, 0, 0, 0);
    auto *line = new QLabel(row);
    line->setObjectName(QStringLiteral("LblStatus"));
    across->addWidget(line, 1);
    const QPushButton probe(QStringLiteral("Print"));
    row->setMinimumHeight(std::max(line->fontMetrics().height() + 8, probe.sizeHint().height()));
    box->addWidget(row);
    return line;
}

void tellStatus(const QString &text, QWidget *window, bool refused)
{
    if (handlerSlot())
        handlerSlot()(MessageRecord{text, kAppTitle, MsgButtons::Ok, refused ? MsgIcon::Critical : MsgIcon::Information,
                                    false, true});
    QLabel *line = statusLine(window);
    if (!line) {
        if (!handlerSlot() && window)
            ShowMessage(text, kAppTitle, MsgButtons::Ok, MsgIcon::None, window);
        return;
    }
    line->setStyleSheet(refused ? QStringLiteral("QLabel { color: #b71c1c; font-weight: bold; padding: 2px 4px; }")
                                : QStringLiteral("QLabel { color: #1b5e20; font-weight: bold; padding: 2px 4px; }"));
    line->setText(QStringLiteral("%1   (%2)").arg(text.trimmed(), QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    line->show();
}

} // namespace

void ReserveStatusLine(QWidget *window)
{
    if (QLabel *line = statusLine(window))
        line->show();
}

void ShowDone(const QString &text, QWidget *window)
{
    tellStatus(text, window, false);
}

void ShowRefused(const QString &text, QWidget *window)
{
    QApplication::beep();
    tellStatus(text, window, true);
}

bool AskYesNo(const QString &text, const QString &title, QWidget *parent)
{
    return ShowMessage(text, title, MsgButtons::YesNo, MsgIcon::Question, parent) == MsgAnswer::Yes;
}

namespace {
void showDataError(const QString &text)
{
    justShownDataError().clear();
    ShowMessage(text);
    justShownDataError() = text;
    QTimer::singleShot(0, [] { justShownDataError().clear(); });
}

void showBusy(bool busy)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Engine errors from the statement routines reach the operator as a message;
// a wait on another desk's lock shows the busy cursor.
const bool kDataErrorsShown = (setDataErrorReporter(showDataError), setDataBusyHook(showBusy), true);
} // namespace
