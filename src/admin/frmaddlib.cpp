#include "admin/frmaddlib.h"

#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/mdimain.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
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
    m_cmdSample->setVisible(m_firstLibrary);
    connect(m_cmdSample, &QPushButton::clicked, this, [this] {
        if (!LaunchSampleLibrary(QDir(globals().AppFolder).absolutePath())) {
            ShowMessage(QStringLiteral("The sample library could not be started."));
            return;
        }
        QApplication::exit(0);
    });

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
    // Offered on the first run only: a look around before the first library.
    m_cmdSample = new QPushButton(QStringLiteral("Try with a &sample library"), this);
    m_cmdSample->setObjectName(QStringLiteral("cmdSample"));
    m_cmdSample->setVisible(false);
    buttons->insertWidget(0, m_cmdSample);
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
    // Enter in either box adds, as the window's one action.
    for (QLineEdit *e : {m_txtLibname, m_txtDBPath})
        connect(e, &QLineEdit::returnPressed, m_cmdAdd, &QPushButton::click);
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
    // A listed library whose file is gone (a kill while it was added, a
    // deleted folder) may be listed again with a new file.
    QVariant staleSerial;
    if (!m_companies.isEmpty()) {
        m_companies.moveFirst();
        if (m_companies.find(QStringLiteral("companyname = '") + EscapeValue(name) + QLatin1Char('\''))) {
            const LibraryLocation listed = LibraryDatabaseLocation(m_companies.text(QStringLiteral("databasepath")),
                                                                   m_companies.value(QStringLiteral("serialno")));
            const QString listedFile = listed.folder + listed.fileName;
            if (QFileInfo::exists(listedFile)) {
                ShowMessage(QStringLiteral("Library Already Exists"));
                m_txtLibname->setFocus();
                return false;
            }
            if (!AskYesNo(QStringLiteral("Library %1 is listed, but its database file %2 is missing.\n"
                                         "List the library again with a new database file?")
                              .arg(m_companies.text(QStringLiteral("companyname")),
                                   QDir::toNativeSeparators(listedFile)),
                          QStringLiteral("Library File Missing"), this)) {
                m_txtLibname->setFocus();
                return false;
            }
            staleSerial = m_companies.value(QStringLiteral("serialno"));
        }
    }
    const QString folder = m_txtDBPath->text();
    if (folder.trimmed().isEmpty() || !QFileInfo(QDir::fromNativeSeparators(folder)).isDir()) {
        ShowMessage(QStringLiteral("Path is invalid"));
        return false;
    }

    // The registry row is written last: it takes its number now, inside a
    // transaction that is committed only once the library's file is whole.
    // A kill before the commit leaves at most a file nobody lists, which the
    // next attempt offers to use; never a listed library without its file.
    DbTransaction registry(kRegistryConnection);
    if (!registry.isActive()) {
        ShowMessage(QStringLiteral("Error :the list of libraries cannot be written"));
        return false;
    }
    if (staleSerial.isValid()) {
        const DbResult r = Db::exec(QStringLiteral("delete from company where serialno = ?"), {staleSerial},
                                    kRegistryConnection);
        if (!r.ok) {
            ShowMessage(QStringLiteral("Error :") + r.error);
            return false;
        }
    }
    QString error;
    const Recordset inserted = Db::query(QStringLiteral("insert into company (companyname,databasepath,show)"
                                                        " values (?,?,?) returning serialno"),
                                         {name, folder, m_chkShow->isChecked()}, kRegistryConnection, &error);
    if (inserted.failed() || inserted.isEmpty()) {
        ShowMessage(QStringLiteral("Error :") + error);
        return false;
    }
    const QVariant serial = inserted.valueAt(0, 0);
    const LibraryLocation where = LibraryDatabaseLocation(QDir::fromNativeSeparators(folder), serial);
    const QString target = where.folder + where.fileName;

    // An existing file is never deleted: it is used as it is, or kept under
    // a dated name before the new library takes its place.
    bool useExisting = false;
    QString kept;
    if (QFileInfo::exists(target)) {
        const QString exists = QStringLiteral("Database with name ") + where.fileName
            + QStringLiteral(" already exists in the directory.");
        if (IsLibraryDatabase(target)) {
            useExisting = ShowMessage(exists + QStringLiteral(" Use it for this library, as it is?"),
                                      QStringLiteral("File Already Exists"), MsgButtons::YesNo, MsgIcon::Question,
                                      this) == MsgAnswer::Yes;
        }
        if (!useExisting) {
            kept = KeptName(target, QStringLiteral("kept"));
            if (!AskBeforeDestroying(exists + QStringLiteral(" Overwrite the database?\nThe existing file is kept as ")
                                         + QDir::toNativeSeparators(kept) + QLatin1Char('.'),
                                     QStringLiteral("File Already Exists"), this)) {
                registry.rollback();
                return false;
            }
            if (!QFile::rename(target, kept)) {
                registry.rollback();
                ShowMessage(QStringLiteral("Cannot keep %1 as %2")
                                .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(kept)));
                return false;
            }
        }
    }

    if (!useExisting && !createLibraryFile(target, serial, folder, &error)) {
        registry.rollback();
        if (!kept.isEmpty())
            QFile::rename(kept, target);
        ShowMessage(error);
        return false;
    }
    if (!registry.commit()) {
        // Shown by the transaction. A file made here goes again; one that
        // was there before is put back.
        if (!useExisting)
            QFile::remove(target);
        if (!kept.isEmpty())
            QFile::rename(kept, target);
        return false;
    }

    m_added = true;
    if (m_firstLibrary) {
        globals().DbFolder = where.folder;
        globals().DbFileName = where.fileName;
        OpenLibraryDatabase();
        m_switched = true;
        const Recordset dtl = OpenRecordset(QStringLiteral("select libname from libdtl"));
        globals().LibraryName = useExisting && !dtl.failed() && !dtl.isEmpty() ? dtl.text(QStringLiteral("libname"))
                                                                               : m_txtLibname->text();
        if (MDIMain *main = MDIMain::instance())
            main->setLibraryCaption(globals().LibraryName);
    }
    close();
    return true;
}

bool FrmAddLib::createLibraryFile(const QString &target, const QVariant &serial, const QString &folder,
                                  QString *error)
{
    // The registry is the template: the new library starts as its copy,
    // written beside the target and renamed into place whole.
    const QString registry = withTrailingSeparator(globals().AppFolder) + kRegistryFileName;
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(registry, part)) {
        QFile::remove(part);
        *error = QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(target));
        return false;
    }
    QFile::setPermissions(part, QFile::permissions(part) | QFile::WriteOwner);
    bool ok = Db::open(kNewLibraryConnection, part, error);
    if (ok) {
        DbTransaction tx(kNewLibraryConnection);
        const Recordset dtl = Db::query(QStringLiteral("select * from libdtl"), {}, kNewLibraryConnection, error);
        DbResult r = dtl.failed() ? DbResult{false, *error, 0, {}}
                                  : Db::exec(dtl.isEmpty() ? QStringLiteral("insert into libdtl (libname) values(?)")
                                                           : QStringLiteral("update libdtl set libname = ?"),
                                             {m_txtLibname->text()}, kNewLibraryConnection);
        // The library's own copy of the list names the library itself, as
        // the registry will once the row is committed there.
        if (r.ok)
            r = Db::exec(QStringLiteral("delete from company where serialno = ? or companyname = ?"),
                         {serial, m_txtLibname->text().trimmed()}, kNewLibraryConnection);
        if (r.ok)
            r = Db::exec(QStringLiteral("insert into company (serialno,companyname,databasepath,show) values (?,?,?,?)"),
                         {serial, m_txtLibname->text().trimmed(), folder, m_chkShow->isChecked()},
                         kNewLibraryConnection);
        if (!r.ok)
            *error = r.error;
        ok = r.ok && tx.commit();
        Db::close(kNewLibraryConnection);
    }
    if (ok && !QFile::rename(part, target)) {
        *error = QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(target));
        ok = false;
    }
    if (!ok)
        QFile::remove(part);
    return ok;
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
