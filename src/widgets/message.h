#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message box of the program goes through ShowMessage, so tests can
// read each message and give the answer instead of a person.
enum class MsgButtons { Ok, YesNo };
enum class MsgIcon { None, Question, Information, Critical };
enum class MsgAnswer { Ok, Yes, No };

struct MessageRecord
{
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    bool destructive = false; // Yes deletes or overwrites something
    bool status = false; // a status line (ShowDone), not a box
};

inline const QString kAppTitle = QStringLiteral("Quillmere");

MsgAnswer ShowMessage(const QString &text, const QString &title = kAppTitle,
                      MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                      QWidget *parent = nullptr);

// Yes/No with the question icon, the form every confirmation takes.
bool AskYesNo(const QString &text, const QString &title = kAppTitle, QWidget *parent = nullptr);

// Yes/No with the question icon for a step whose Yes deletes or overwrites
// something: No is the default, so Enter never destroys anything.
bool AskBeforeDestroying(const QString &text, const QString &title = kAppTitle, QWidget *parent = nullptr);

// Questions whose Yes cannot be taken back: those asked through
// AskBeforeDestroying, and the older "... Confirmation" titles and
// "Are you sure ..." texts. Their default is No.
bool IsDestructiveQuestion(const MessageRecord &message);

using MessageHandler = std::function<MsgAnswer(const MessageRecord &)>;

// Replaces the dialog by a handler (tests); an empty handler restores it.
void setMessageHandler(MessageHandler handler);

// A success the operator need not dismiss ("ISSUE DONE" between two scans):
// shown in a status line at the foot of window, not in a box. Tests read it
// through the message handler like any other message.
void ShowDone(const QString &text, QWidget *window);
// A refusal told the same way, in red with a beep, so that the next scan is
// not swallowed by a box waiting for OK. Tests read it as a status line.
void ShowRefused(const QString &text, QWidget *window);
// Makes the window's status line now, so that its first message moves
// nothing on the window.
void ReserveStatusLine(QWidget *window);

// File dialogs go through here as well, so a test can answer them.
enum class FileDialogKind { Open, Save };
struct FileDialogRequest
{
    FileDialogKind kind = FileDialogKind::Open;
    QString caption;
    QString proposed; // folder or file offered first
    QString filter;
};
// The chosen file, or an empty text when the dialog was cancelled.
QString AskFileName(const FileDialogRequest &request, QWidget *parent = nullptr);
using FileDialogHandler = std::function<QString(const FileDialogRequest &)>;
// Replaces the file dialogs by a handler (tests); an empty handler restores them.
void setFileDialogHandler(FileDialogHandler handler);
