/*
 * Copies the open library into an empty PostgreSQL database and then opens it from there. move
 * runs its steps in order: it checks the address, opens the server under the kTarget connection,
 * copies the library with CopyLibrary while the progress bar follows, changes the library's
 * databasepath in the registry, and reopens the library from the server. Each step stops at its
 * first failure with its own message. The registry and the reopening are touched only after the
 * copy has succeeded.
 */
#include "admin/frmmovelibrary.h"

#include "data/database.h"
#include "data/globals.h"
#include "data/librarycopy.h"
#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmMoveLibrary)

namespace {

// These are the connection names for the server and the registry. Each connection is closed again
// right after its step.
const QString kTarget = QStringLiteral("move-target");
const QString kRegistry = QStringLiteral("move-registry");

} // namespace

FrmMoveLibrary::FrmMoveLibrary(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMoveLibrary"));
    setWindowTitle(QStringLiteral("Move Library to Server"));
    // The window is deleted when closed, so each opening starts with an empty address and a zero
    // progress bar.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *about = new QLabel(QStringLiteral("Copies library %1 into an empty database on a PostgreSQL server, where "
                                            "several desks can work on it at once. The library's file is kept as "
                                            "it is; from then on the library opens from the server.")
                                 .arg(globals().LibraryName),
                             this);
    about->setWordWrap(true);
    layout->addWidget(about);
    auto *form = new QFormLayout;
    m_txtServer = new QLineEdit(this);
    m_txtServer->setObjectName(QStringLiteral("txtServer"));
    m_txtServer->setPlaceholderText(QStringLiteral("postgresql://user@host/database"));
    // Wide enough to show the whole placeholder address plus a margin.
    m_txtServer->setMinimumWidth(fontMetrics().horizontalAdvance(m_txtServer->placeholderText()) + 40);
    auto *label = new QLabel(QStringLiteral("&Server database:"), this);
    label->setBuddy(m_txtServer);
    form->addRow(label, m_txtServer);
    layout->addLayout(form);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("PrgCopy"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdMove = new QPushButton(QStringLiteral("&Move"), this);
    m_cmdMove->setObjectName(QStringLiteral("CmdMove"));
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    buttons->addWidget(m_cmdMove);
    buttons->addWidget(m_cmdCancel);
    layout->addLayout(buttons);
    connect(m_cmdMove, &QPushButton::clicked, this, [this] { move(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

bool FrmMoveLibrary::move()
{
    const QString address = m_txtServer->text().trimmed();
    // An address the check refuses stops the move here, before any connection is made.
    if (!Db::isServerAddress(address)) {
        ShowMessage(QStringLiteral("Give the server database as postgresql://user@host/database."),
                    QStringLiteral("Move Library to Server"), MsgButtons::Ok, MsgIcon::None, this);
        m_txtServer->setFocus();
        return false;
    }
    // The registry keeps the address without a password given in it; the
    // password serves this run only.
    const QString kept = Db::keepServerPassword(address);
    AppGlobals &g = globals();
    const QString library = g.LibraryName;
    const QString file = Db::filePath();
    QString error;
    // Opening the server before the copy means a wrong address or login fails before the button is
    // disabled and the wait cursor is shown.
    if (!Db::openServer(kTarget, kept, &error)) {
        ShowMessage(QStringLiteral("The server database could not be opened.\n%1").arg(error),
                    QStringLiteral("Move Library to Server"), MsgButtons::Ok, MsgIcon::Critical, this);
        return false;
    }
    m_cmdMove->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Reads through the library's own connection and writes to kTarget. The callback always
    // returns true, so the copy is never cancelled from here. Progress is the percentage done: 30
    // of 120 gives 25, and a total of 0 shows 100.
    const bool copied = CopyLibrary(QLatin1String(Db::LibraryConnection), kTarget,
                                    [this](qint64 done, qint64 total) {
                                        m_progress->setValue(total > 0 ? int(100 * done / total) : 100);
                                        return true;
                                    },
                                    &error, kept);
    // The server connection, cursor and button are restored before the result is checked, so each
    // path below finds them as they were.
    Db::close(kTarget);
    QApplication::restoreOverrideCursor();
    m_cmdMove->setEnabled(true);
    if (!copied) {
        ShowMessage(QStringLiteral("The library was not moved; nothing was changed.\n%1").arg(error),
                    QStringLiteral("Move Library to Server"), MsgButtons::Ok, MsgIcon::Critical, this);
        return false;
    }
    // The registry lists the library at its new place.
    bool listed = Db::open(kRegistry, withTrailingSeparator(g.AppFolder) + kRegistryFileName, &error);
    if (listed) {
        const DbResult r = Db::exec(QStringLiteral("update company set databasepath = ? where companyname = ?"),
                                    {kept, library}, kRegistry);
        // Exactly one row must change. If no row changes, no registry entry has this library's
        // name, and the error says so.
        listed = r.ok && r.rowsAffected == 1;
        if (!r.ok)
            error = r.error;
        else if (!listed)
            error = QStringLiteral("The registry does not list library %1.").arg(library);
    }
    Db::close(kRegistry);
    if (!listed) {
        ShowMessage(QStringLiteral("The library was copied to the server, but the registry could not be changed, so "
                                   "it still opens from its file.\n%1")
                        .arg(error),
                    QStringLiteral("Move Library to Server"), MsgButtons::Ok, MsgIcon::Critical, this);
        return false;
    }
    // The old location is kept so the library can be reopened from it if the server can't be
    // opened.
    const QString before = g.DbFolder, beforeFile = g.DbFileName;
    g.DbFolder = kept;
    // The server address takes the place of the folder and the file name is cleared before the
    // library is reopened.
    g.DbFileName.clear();
    if (!OpenLibraryDatabase(&error)) {
        g.DbFolder = before;
        g.DbFileName = beforeFile;
        // Reopens from the file so the program is left with its library; the result of this call
        // is not checked.
        OpenLibraryDatabase();
        ShowMessage(QStringLiteral("Library %1 was moved to the server, but could not be opened there.\n%2")
                        .arg(library, error),
                    QStringLiteral("Move Library to Server"), MsgButtons::Ok, MsgIcon::Critical, this);
        return false;
    }
    ShowMessage(QStringLiteral("Library %1 now lives on the server. Its file %2 is kept as it was; it is no longer "
                               "used.")
                    .arg(library, QDir::toNativeSeparators(file)),
                QStringLiteral("Move Library to Server"), MsgButtons::Ok, MsgIcon::Information, this);
    CloseChildWindow(this);
    return true;
}
