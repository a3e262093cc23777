#include "widgets/message.h"

#include "data/statements.h"

#include <QApplication>
#include <QMessageBox>

namespace {
MessageHandler &handlerSlot()
{
    static MessageHandler h;
    return h;
}
} // namespace

bool IsDestructiveQuestion(const MessageRecord &message)
{
    if (message.buttons != MsgButtons::YesNo)
        return false;
    return message.title.contains(QLatin1String("Confirmation"), Qt::CaseInsensitive)
        || message.text.trimmed().startsWith(QLatin1String("Are you sure"), Qt::CaseInsensitive);
}

void setMessageHandler(MessageHandler handler)
{
    handlerSlot() = std::move(handler);
}

MsgAnswer ShowMessage(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon,
                      QWidget *parent)
{
    const MessageRecord rec{text, title, buttons, icon};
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

bool AskYesNo(const QString &text, const QString &title, QWidget *parent)
{
    return ShowMessage(text, title, MsgButtons::YesNo, MsgIcon::Question, parent) == MsgAnswer::Yes;
}

namespace {
// Engine errors from the statement routines reach the operator as a message.
const bool kDataErrorsShown = (setDataErrorReporter([](const QString &text) { ShowMessage(text); }), true);
} // namespace
