/*
 * Signs a user into one library. load() opens the registry database in the data home and reads its
 * company table, one row per library; login() finds the chosen library in that recordset, points
 * the globals at its database, checks the user name and password against its users table and opens
 * the main window under the user's rights. m_companies is shared by load(), showHintFor() and
 * login(), and each search in it starts with moveFirst(). A registry that cannot be read leaves
 * only Exit working, and a library with no software users admits any name with no permission.
 */
#include "shell/frmlogin.h"

#include "data/schema.h"

#include "shell/apphome.h"
#include "data/database.h"
#include "shell/frmbkground.h"
#include "data/globals.h"
#include "shell/mdimain.h"
#include "widgets/message.h"
#include "data/passwords.h"
#include "widgets/routines.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// A local library is a folder and a file named from its serial number: the folder passes through
// withTrailingSeparator and the file is "Library", the serial's text and ".mdb". A server address
// is kept whole as the folder with an empty file name, so folder + fileName is the thing to open
// either way.
LibraryLocation LibraryDatabaseLocation(const QString &databasePath, const QVariant &serialNo)
{
    // A library on a server is its address, with no file in it.
    if (Db::isServerAddress(databasePath.trimmed()))
        return {databasePath.trimmed(), QString()};
    return {withTrailingSeparator(databasePath),
            QStringLiteral("Library") + displayText(serialNo) + QStringLiteral(".mdb")};
}

FrmLogin::FrmLogin(QWidget *parent) : QWidget(parent)
{
    setupUi();
    load();
}

void FrmLogin::setupUi()
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    // close() at the end of openMainWindow() therefore deletes this window.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    auto *banner = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setPixmap(QuillmerePicture(56));
    auto *title = new QLabel(QStringLiteral("<b>Quillmere</b><br>Library login"), this);
    banner->addWidget(picture);
    banner->addWidget(title, 1);
    layout->addLayout(banner);

    m_frame2 = new QGroupBox(this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    // Its title carries refusals, set by refuse(), in bold red.
    m_frame2->setStyleSheet(QStringLiteral("QGroupBox#Frame2 { font-weight: bold; }"
                                           "QGroupBox#Frame2::title { color: #b01010; }"));
    auto *form = new QFormLayout(m_frame2);
    m_cmbLib = new QComboBox(m_frame2);
    m_cmbLib->setObjectName(QStringLiteral("CmbLib"));
    // The user may type a name, but typing never adds it to the list; login() checks the text
    // against the company table.
    m_cmbLib->setEditable(true);
    m_cmbLib->setInsertPolicy(QComboBox::NoInsert);
    m_cmbLib->setMinimumWidth(240);
    m_txtUserName = new QLineEdit(m_frame2);
    m_txtUserName->setObjectName(QStringLiteral("txtUserName"));
    m_txtPassword = new QLineEdit(m_frame2);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Library"), m_cmbLib);
    form->addRow(QStringLiteral("User Name"), m_txtUserName);
    form->addRow(QStringLiteral("Password"), m_txtPassword);
    layout->addWidget(m_frame2);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->setWordWrap(true);
    m_hint->hide();
    layout->addWidget(m_hint);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdOK = new QPushButton(QStringLiteral("Login"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Exit"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    layout->addLayout(buttons);

    connect(m_cmdOK, &QPushButton::clicked, this, [this] { login(); });
    // Exit ends the whole program, not only this window.
    connect(m_cmdCancel, &QPushButton::clicked, this, [] { QApplication::exit(0); });

    // The filter selects a field's text on entry and upper-cases it on leaving.
    for (QLineEdit *e : {m_txtUserName, m_txtPassword})
        e->installEventFilter(this);

    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void FrmLogin::load()
{
    AppGlobals &g = globals();
    // Until a library is chosen the globals name the registry file, and OpenLibraryDatabase opens
    // whatever they name.
    g.DbFolder = withTrailingSeparator(g.AppFolder);
    g.DbFileName = kRegistryFileName;
    QString error;
    bool readable = OpenLibraryDatabase(&error);
    if (readable) {
        m_companies = OpenRecordset(QStringLiteral("select * from company"), {}, &error);
        readable = !m_companies.failed();
    }
    if (!readable) {
        // Without the list of libraries nobody can be checked: offer only Exit.
        m_registryUnreadable = true;
        m_companies = Recordset();
        ShowMessage(QStringLiteral("The list of libraries cannot be read from %1.\n%2")
                        .arg(QDir::toNativeSeparators(withTrailingSeparator(g.DbFolder) + g.DbFileName), error),
                    QStringLiteral("login error"), MsgButtons::Ok, MsgIcon::Critical, this);
        for (QWidget *w : {static_cast<QWidget *>(m_cmbLib), static_cast<QWidget *>(m_txtUserName),
                           static_cast<QWidget *>(m_txtPassword), static_cast<QWidget *>(m_cmdOK)})
            w->setEnabled(false);
        return;
    }
    // The list shows only libraries with show=true, but m_companies holds every row, so a hidden
    // library can still be typed and logged into.
    FillCombo(m_cmbLib, QStringLiteral("select companyname from company where show=true order by companyname"));
    m_cmbLib->setEditText(QString());
    if (!m_companies.isEmpty()) {
        m_companies.moveFirst();
        // The library flagged as default is offered with the name in its lastuser column.
        if (m_companies.find(QStringLiteral("defaultcompany = true"))) {
            m_cmbLib->setEditText(m_companies.text(QStringLiteral("companyname")));
            m_txtUserName->setText(m_companies.text(QStringLiteral("lastuser")));
        }
    }
    // With one library there is nothing to choose.
    if (m_cmbLib->currentText().isEmpty() && m_cmbLib->count() == 1)
        m_cmbLib->setCurrentIndex(0);
    // With nothing listed the hint explains the first login, and no hint probe is connected.
    if (m_cmbLib->count() == 0) {
        m_hint->setText(QStringLiteral("No library yet: log in with any user name and add one."));
        m_hint->show();
        return;
    }
    // Connected only after the list is filled, so filling it starts no probes.
    connect(m_cmbLib, &QComboBox::currentTextChanged, this, &FrmLogin::showHintFor);
    showHintFor(m_cmbLib->currentText());
}

// A library with no software users yet lets any name in: said before the
// operator wonders which name to type.
void FrmLogin::showHintFor(const QString &libraryName)
{
    // Probes the library under its own connection name, login-hint, closed straight after, so the
    // library connection is untouched. The hint shows only when the file exists, opens, and its
    // user count is read as 0; any failure hides it.
    bool anyName = false;
    m_companies.moveFirst();
    // The name goes through EscapeValue because it sits inside quotes in the find criterion.
    if (m_companies.find(QStringLiteral("companyname = '") + EscapeValue(libraryName) + QLatin1Char('\''))) {
        const LibraryLocation where = LibraryDatabaseLocation(m_companies.text(QStringLiteral("databasepath")),
                                                              m_companies.value(QStringLiteral("serialno")));
        const QString probe = QStringLiteral("login-hint");
        if (QFileInfo::exists(where.folder + where.fileName) && Db::open(probe, where.folder + where.fileName)) {
            bool read = false;
            const int users = Db::scalar(QStringLiteral("select count(*) from users"), {}, probe, &read).toInt();
            Db::close(probe);
            anyName = read && users == 0;
        }
    }
    m_hint->setText(QStringLiteral("Any user name works until Software Users are created (Tools, Software Users)."));
    m_hint->setVisible(anyName);
}

void FrmLogin::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Deferred with a zero timer so it runs after showing has finished.
    QTimer::singleShot(0, m_txtUserName, [this] { m_txtUserName->setFocus(); });
}

bool FrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Selection is deferred so it comes after the focus change has been handled.
    if (edit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    else if (edit && event->type() == QEvent::FocusOut)
        edit->setText(edit->text().toUpper());
    return QWidget::eventFilter(watched, event);
}

void FrmLogin::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter that reaches the window logs in, this being a plain widget and not a dialog
    // with a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        login();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString FrmLogin::frameCaption() const
{
    // The last refusal set by refuse(), empty until there is one.
    return m_frame2->title();
}

void FrmLogin::refuse(QLineEdit *field, const QString &caption)
{
    // The caption stays until the next refusal.
    m_frame2->setTitle(caption);
    field->setFocus();
    field->selectAll();
}

bool FrmLogin::login()
{
    // Checked here too, since Return still reaches keyPressEvent when every field is disabled.
    if (m_registryUnreadable)
        return false;
    if (m_companies.isEmpty()) {
        // No library yet: the main window opens on the registry so one can be added.
        openMainWindow(QString(), QString(), false);
        return true;
    }

    const QString libraryName = m_cmbLib->currentText();
    m_companies.moveFirst();
    // A name typed that is not in the registry stops here.
    if (!m_companies.find(QStringLiteral("companyname = '") + EscapeValue(libraryName) + QLatin1Char('\''))) {
        ShowMessage(QStringLiteral("Invalid Library"), QStringLiteral("login error"), MsgButtons::Ok, MsgIcon::None, this);
        m_cmbLib->setFocus();
        if (m_cmbLib->lineEdit())
            m_cmbLib->lineEdit()->selectAll();
        return false;
    }

    const LibraryLocation where = LibraryDatabaseLocation(m_companies.text(QStringLiteral("databasepath")),
                                                          m_companies.value(QStringLiteral("serialno")));
    AppGlobals &g = globals();
    // Kept so a failed open points the globals back at what they held.
    const LibraryLocation before{g.DbFolder, g.DbFileName};
    g.DbFolder = where.folder;
    g.DbFileName = where.fileName;
    QString error;
    if (!OpenLibraryDatabase(&error)) {
        g.DbFolder = before.folder;
        g.DbFileName = before.fileName;
        const QString file = where.folder + where.fileName;
        // A listed library without its file can be mended: say how.
        const QString text = Db::isServerAddress(where.folder) || QFileInfo::exists(file)
            ? QStringLiteral("The database of library %1 cannot be opened.\n%2")
                  .arg(m_companies.text(QStringLiteral("companyname")), error)
            : QStringLiteral("The database file of library %1 is missing: %2\nRestore a backup copy to that place, or "
                             "add the library again (Tools, Add New Library) to list it with a new file.")
                  .arg(m_companies.text(QStringLiteral("companyname")), QDir::toNativeSeparators(file));
        ShowMessage(text, QStringLiteral("login error"), MsgButtons::Ok, MsgIcon::Critical, this);
        m_cmbLib->setFocus();
        return false;
    }

    // A library that cannot be read admits nobody: a failed read is never "no users".
    const QString chosen = m_companies.text(QStringLiteral("companyname"));
    // Returns false, so each failed read below ends login() with return unreadable(error).
    auto unreadable = [this, chosen](const QString &why) {
        ShowMessage(QStringLiteral("The database of library %1 cannot be opened.\n%2").arg(chosen, why),
                    QStringLiteral("login error"), MsgButtons::Ok, MsgIcon::Critical, this);
        m_cmbLib->setFocus();
        return false;
    };
    // Upper-cased on both sides of the comparison below, so a user name matches in any case.
    const QString userName = m_txtUserName->text();
    // The hash is read apart, through the data layer's own routine: a
    // library on a server keeps the column from everyone but its owner.
    const Recordset users = OpenRecordset(QStringLiteral("select \"user\", permission from users where ucase(\"user\") = '?'"),
                                          {userName.toUpper()}, &error);
    if (users.failed())
        return unreadable(error);
    QString permission;
    // No such user: the library's user count decides, 0 admitting the name with an empty
    // permission and any other count refusing it.
    if (users.isEmpty()) {
        bool read = false;
        const int count = Db::scalar(QStringLiteral("select count(*) from users"), {},
                                     QLatin1String(Db::LibraryConnection), &read, &error).toInt();
        if (!read)
            return unreadable(error);
        if (count != 0) {
            refuse(m_txtUserName, QStringLiteral("User name is not correct"));
            return false;
        }
    } else {
        QString stored;
        bool found = false;
        // A failed hash read refuses entry like any other failed read.
        if (!Db::passwordHash(userName, &stored, &found, &error))
            return unreadable(error);
        if (!VerifyPassword(stored, m_txtPassword->text())) {
            refuse(m_txtPassword, QStringLiteral("Password is not correct"));
            return false;
        }
        // Reached only after the check passed, so the clear text replaced by its hash is the one
        // just accepted; an empty hash writes nothing.
        if (!IsPasswordHash(stored)) {
            // A library from before hashing: keep the password, not its clear text.
            const QString hash = HashPassword(stored);
            if (!hash.isEmpty())
                Db::exec(QStringLiteral("update users set password = ? where \"user\" = ?"),
                         {hash, users.value(QStringLiteral("user"))});
        }
        permission = users.text(QStringLiteral("permission"));
    }
    // libdtl gives the name the main window shows; an empty table leaves the previous name in
    // place.
    const Recordset dtl = OpenRecordset(QStringLiteral("select * from libdtl"), {}, &error);
    if (dtl.failed())
        return unreadable(error);
    if (!dtl.isEmpty())
        globals().LibraryName = dtl.text(QStringLiteral("libname"));
    // The global user name is upper-cased whatever was typed.
    globals().UserName = userName.toUpper();
    // A main window that cannot take the user's menu rights counts as an unreadable library.
    if (!openMainWindow(userName, permission, true, &error))
        return unreadable(error);
    // The day's figures greet a user who may see them.
    if (MDIMain *main = MDIMain::instance()) {
        // FrmToday opens only when its menu item exists, is enabled under the user's rights and
        // can be reached.
        QAction *today = main->menuAction(QStringLiteral("MnuToday"));
        if (today && today->isEnabled() && main->isReachable(today))
            main->showChild(QStringLiteral("FrmToday"));
    }
    if (Schema::takeOpenedLedger())
        ShowMessage(QStringLiteral("This library now keeps a receipt for every payment at the desk. The deposits its "
                                   "members hold today were entered as opening receipts."),
                    QStringLiteral("Receipts"), MsgButtons::Ok, MsgIcon::Information);
    return true;
}

bool FrmLogin::openMainWindow(const QString &userName, const QString &permission, bool applyRights, QString *error)
{
    // Reuses the main window when one exists, and deletes only one it created itself when menu
    // rights fail. Without applyRights, as for an empty registry, no rights, caption or permission
    // are applied. Closing this window deletes it.
    MDIMain *main = MDIMain::instance();
    const bool created = !main;
    if (!main)
        main = new MDIMain;
    if (applyRights) {
        if (!main->applyMenuRights(userName, error)) {
            if (created)
                delete main;
            return false;
        }
        main->setLibraryCaption(globals().LibraryName);
        main->applyPermission(permission);
    }
    main->show();
    close();
    return true;
}
