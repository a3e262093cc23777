#include "admin/frmaddlib.h"

#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/mdimain.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmAddLib)

namespace {
const QString kRegistryConnection = QStringLiteral("addlib-registry");
const QString kNewLibraryConnection = QStringLiteral("addlib-new");
} // namespace

FrmAddLib::FrmAddLib(QWidget *parent) : QWidget(parent)
{
    setupUi();

    // The window reads and writes the registry on a connection of its own;
    // the shared connection stays on the library in use, so the other
    // windows never write into the registry, the template of every library.
    AppGlobals &g = globals();
    m_previous = {g.DbFolder, g.DbFileName};
    QString error;
    if (Db::open(kRegistryConnection, withTrailingSeparator(g.AppFolder) + kRegistryFileName, &error)) {
        m_companies = Db::query(QStringLiteral("select * from company"), {}, kRegistryConnection, &error);
    } else {
        m_companies = Recordset::failure(error);
    }
    if (m_companies.failed()) {
        m_registryUnreadable = true;
        ShowMessage(QStringLiteral("Error :") + error);
        m_cmdAdd->setEnabled(false);
    }
    m_firstLibrary = !m_registryUnreadable && m_companies.isEmpty();

    // The folder model loads lazily: select the start folder once it is there.
    const QString start = ProposedLibraryFolder();
    auto selectStart = [this, start] {
        const QModelIndex home = m_folders->index(start);
        if (home.isValid() && m_dir1->currentIndex() != home) {
            m_dir1->setCurrentIndex(home);
            m_dir1->scrollTo(home);
        }
    };
    selectStart();
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this, selectStart, start](const QString &dir) {
        if (start.startsWith(dir) && m_txtDBPath->text() == QDir::toNativeSeparators(start))
            selectStart();
    });
    m_txtDBPath->setText(QDir::toNativeSeparators(start));
}

FrmAddLib::~FrmAddLib()
{
    Db::close(kRegistryConnection);
}

void FrmAddLib::setupUi()
{
    setObjectName(QStringLiteral("FrmAddLib"));
    setWindowTitle(QStringLiteral("Add Library"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_txtLibname = new QLineEdit(this);
    m_txtLibname->setObjectName(QStringLiteral("TxtLibname"));
    m_txtDBPath = new QLineEdit(this);
    m_txtDBPath->setObjectName(QStringLiteral("TxtDBPath"));
    form->addRow(QStringLiteral("Library Name"), m_txtLibname);
    form->addRow(QStringLiteral("Database Path"), m_txtDBPath);
    layout->addLayout(form);

    m_drive1 = new QComboBox(this);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    for (const QFileInfo &drive : QDir::drives())
        m_drive1->addItem(QDir::toNativeSeparators(drive.absoluteFilePath()), drive.absoluteFilePath());
    layout->addWidget(m_drive1);

    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(QString());
    m_dir1 = new QTreeView(this);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setModel(m_folders);
    for (int c = 1; c < m_folders->columnCount(); ++c)
        m_dir1->hideColumn(c);
    m_dir1->header()->hide();
    m_dir1->setMinimumHeight(220);
    layout->addWidget(m_dir1, 1);

    m_chkShow = new QCheckBox(QStringLiteral("Show in List"), this);
    m_chkShow->setObjectName(QStringLiteral("ChkShow"));
    m_chkShow->setChecked(true);
    m_chkDefault = new QCheckBox(QStringLiteral("Set as Default Library"), this);
    m_chkDefault->setObjectName(QStringLiteral("ChkDefault"));
    layout->addWidget(m_chkShow);
    layout->addWidget(m_chkDefault);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdAdd = new QPushButton(QStringLiteral("&Add Library"), this);
    m_cmdAdd->setObjectName(QStringLiteral("CmdAdd"));
    m_cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    m_cmdExit->setObjectName(QStringLiteral("CmdExit"));
    buttons->addWidget(m_cmdAdd);
    buttons->addWidget(m_cmdExit);
    layout->addLayout(buttons);

    connect(m_drive1, &QComboBox::currentIndexChanged, this, &FrmAddLib::onDriveChosen);
    connect(m_dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, &FrmAddLib::onFolderChosen);
    connect(m_chkDefault, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_chkShow->setChecked(true);
    });
    connect(m_chkShow, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            m_chkDefault->setChecked(false);
    });
    connect(m_cmdAdd, &QPushButton::clicked, this, [this] { addLibrary(); });
    connect(m_cmdExit, &QPushButton::clicked, this, &FrmAddLib::onCmdExitClicked);
    resize(480, 520);
}

void FrmAddLib::onDriveChosen(int index)
{
    const QString root = m_drive1->itemData(index).toString();
    const QModelIndex i = m_folders->index(root);
    m_dir1->setCurrentIndex(i);
    m_dir1->scrollTo(i);
}

void FrmAddLib::onFolderChosen()
{
    const QString path = m_folders->filePath(m_dir1->currentIndex());
    if (!path.isEmpty())
        m_txtDBPath->setText(QDir::toNativeSeparators(path));
}

bool FrmAddLib::addLibrary()
{
    if (m_registryUnreadable)
        return false;
    const QString name = m_txtLibname->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Enter Library Name"));
        m_txtLibname->setFocus();
        return false;
    }
    if (!m_companies.isEmpty()) {
        m_companies.moveFirst();
        if (m_companies.find(QStringLiteral("companyname = '") + EscapeValue(name) + QLatin1Char('\''))) {
            ShowMessage(QStringLiteral("Library Already Exists"));
            m_txtLibname->setFocus();
            return false;
        }
    }
    const QString folder = m_txtDBPath->text();
    if (folder.trimmed().isEmpty() || !QFileInfo(QDir::fromNativeSeparators(folder)).isDir()) {
        ShowMessage(QStringLiteral("Path is invalid"));
        return false;
    }

    DbResult r = Db::exec(QStringLiteral("insert into company (companyname,databasepath,show) values (?,?,?)"),
                          {name, folder, m_chkShow->isChecked() ? 1 : 0}, kRegistryConnection);
    if (!r.ok) {
        ShowMessage(r.error);
        return false;
    }
    bool read = false;
    QString readError;
    const QVariant serial = Db::scalar(QStringLiteral("select max(serialno) from company"), {}, kRegistryConnection,
                                       &read, &readError);
    if (!read) {
        Db::exec(QStringLiteral("delete from company where companyname = ?"), {name}, kRegistryConnection);
        ShowMessage(QStringLiteral("Error :") + readError);
        return false;
    }
    const LibraryLocation where = LibraryDatabaseLocation(QDir::fromNativeSeparators(folder),
                                                          serial.isNull() ? QVariant(1) : serial);
    const QString target = where.folder + where.fileName;

    auto removeRow = [&] {
        Db::exec(QStringLiteral("delete from company where serialno = ?"), {serial}, kRegistryConnection);
    };
    if (QFileInfo::exists(target)) {
        const bool overwrite = ShowMessage(QStringLiteral("Database with name ") + where.fileName
                                               + QStringLiteral(" already exists in the directory. Overwrite the database?"),
                                           QStringLiteral("File Already Exists"), MsgButtons::YesNo,
                                           MsgIcon::Question, this) == MsgAnswer::Yes;
        if (!overwrite) {
            removeRow();
            return false;
        }
    }

    // The registry is the template: the new library starts as its copy.
    const QString registry = withTrailingSeparator(globals().AppFolder) + kRegistryFileName;
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        removeRow();
        ShowMessage(QStringLiteral("Cannot replace %1").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    if (!QFile::copy(registry, target)) {
        removeRow();
        ShowMessage(QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);

    QString error;
    if (Db::open(kNewLibraryConnection, target, &error)) {
        const Recordset dtl = Db::query(QStringLiteral("select * from libdtl"), {}, kNewLibraryConnection, &error);
        const bool hasRow = !dtl.isEmpty();
        r = dtl.failed() ? DbResult{false, error} : Db::exec(hasRow ? QStringLiteral("update libdtl set libname = ?")
                            : QStringLiteral("insert into libdtl (libname) values(?)"),
                     {m_txtLibname->text()}, kNewLibraryConnection);
        if (!r.ok)
            ShowMessage(r.error);
        Db::close(kNewLibraryConnection);
    } else {
        ShowMessage(error);
    }

    m_added = true;
    if (m_firstLibrary) {
        globals().DbFolder = where.folder;
        globals().DbFileName = where.fileName;
        OpenLibraryDatabase();
        m_switched = true;
        globals().LibraryName = m_txtLibname->text();
        if (MDIMain *main = MDIMain::instance())
            main->setLibraryCaption(m_txtLibname->text());
    }
    close();
    return true;
}

void FrmAddLib::onCmdExitClicked()
{
    if (m_firstLibrary) {
        // No library exists: there is nothing to work on.
        QApplication::exit(0);
        return;
    }
    close();
}

void FrmAddLib::closeEvent(QCloseEvent *event)
{
    // Put the shared connection back on the library that was open before,
    // so the windows still open keep working on it.
    if (!m_switched && !m_previous.fileName.isEmpty()
        && (m_previous.folder != globals().DbFolder || m_previous.fileName != globals().DbFileName)) {
        globals().DbFolder = m_previous.folder;
        globals().DbFileName = m_previous.fileName;
        OpenLibraryDatabase();
    }
    m_switched = true;
    QWidget::closeEvent(event);
    // Without a first library there is nothing to work on: closing the window
    // any way (the title bar's X as well) is Exit.
    if (m_firstLibrary && !m_added)
        QApplication::exit(0);
}
