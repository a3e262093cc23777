/*
 * Imports one library from an Access file into a new library database and lists it in the import
 * registry so it appears at the login. The user picks a file (a library, or a registry file
 * listing libraries), picks a library from the list if there is one, gives the library a name and,
 * optionally, a photographs folder. fileChosen keeps the chosen path in m_chosen and the library
 * file in m_library; import calls fileChosen first and relies on both. Inside one registry
 * transaction, import checks the name, inserts the company row, moves aside any file already at
 * the target and runs the import with a progress dialog. It then commits or rolls back, and shows
 * a summary that can be saved as text.
 */
#include "admin/frmimportaccess.h"

#include "data/accessimport.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/apphome.h"
#include "shell/childwindows.h"
#include "shell/frmlogin.h"
#include "widgets/controls.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmImportAccess)

namespace {

// Connection name under which the registry database is opened for one import; each path out of
// import after the open closes it again.
const QString kRegistry = QStringLiteral("import-registry");

} // namespace

FrmImportAccess::FrmImportAccess(QWidget *parent) : QWidget(parent)
{
    setupUi();
}

void FrmImportAccess::setupUi()
{
    setObjectName(QStringLiteral("FrmImportAccess"));
    setWindowTitle(QStringLiteral("Import from Access"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("IMPORT FROM ACCESS")));
    auto *form = new QFormLayout;
    // Puts a field and its button on one row, the field taking the spare width (stretch 1) so the
    // button keeps its natural size.
    auto withButton = [&](QLineEdit *field, QPushButton *button) {
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(button);
        return row;
    };
    txtFile = MakeLineEdit(this, "txtFile");
    cmdBrowse = MakeButton(this, "cmdBrowse", QStringLiteral("&Browse..."));
    auto *fileLabel = new QLabel(QStringLiteral("Access &file"), this);
    fileLabel->setBuddy(txtFile);
    form->addRow(fileLabel, withButton(txtFile, cmdBrowse));
    cmbLibrary = new QComboBox(this);
    cmbLibrary->setObjectName(QStringLiteral("cmbLibrary"));
    lblLibrary = new QLabel(QStringLiteral("Librar&y in the list"), this);
    lblLibrary->setBuddy(cmbLibrary);
    form->addRow(lblLibrary, cmbLibrary);
    txtLibName = MakeLineEdit(this, "txtLibName");
    auto *nameLabel = new QLabel(QStringLiteral("&Name of the library"), this);
    nameLabel->setBuddy(txtLibName);
    form->addRow(nameLabel, txtLibName);
    txtPictures = MakeLineEdit(this, "txtPictures");
    txtPictures->setPlaceholderText(QStringLiteral("where the old PC's member photographs were copied (optional)"));
    cmdPictures = MakeButton(this, "cmdPictures", QStringLiteral("Pic&tures..."));
    auto *picturesLabel = new QLabel(QStringLiteral("&Photographs folder"), this);
    picturesLabel->setBuddy(txtPictures);
    form->addRow(picturesLabel, withButton(txtPictures, cmdPictures));
    layout->addLayout(form);
    // The library choice stays hidden until fileChosen finds that the file is a registry.
    lblLibrary->setVisible(false);
    cmbLibrary->setVisible(false);

    txtSummary = new QPlainTextEdit(this);
    txtSummary->setObjectName(QStringLiteral("txtSummary"));
    txtSummary->setReadOnly(true);
    layout->addWidget(txtSummary, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdImport = MakeButton(this, "cmdImport", QStringLiteral("&Import"));
    cmdSaveSummary = MakeButton(this, "cmdSaveSummary", QStringLiteral("&Save Summary..."));
    // Enabled only once an import has filled the summary, whether that import succeeded, failed or
    // was cancelled.
    cmdSaveSummary->setEnabled(false);
    CmdExit = MakeButton(this, "CmdExit", QStringLiteral("E&xit"));
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdSaveSummary);
    buttons->addWidget(CmdExit);
    layout->addLayout(buttons);

    connect(cmdBrowse, &QPushButton::clicked, this, &FrmImportAccess::browse);
    connect(txtFile, &QLineEdit::editingFinished, this, &FrmImportAccess::fileChosen);
    connect(cmbLibrary, &QComboBox::activated, this, &FrmImportAccess::libraryChosen);
    connect(cmdPictures, &QPushButton::clicked, this, &FrmImportAccess::choosePictures);
    connect(cmdImport, &QPushButton::clicked, this, &FrmImportAccess::import);
    connect(cmdSaveSummary, &QPushButton::clicked, this, &FrmImportAccess::saveSummary);
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
    resize(TwipsToPixels(9000), TwipsToPixels(6600));
}

void FrmImportAccess::browse()
{
    const QString path = AskFileName({FileDialogKind::Open, QStringLiteral("Import from Access"), QDir::homePath(),
                                      QStringLiteral("Access files (*.mdb *.MDB)")},
                                     this);
    if (path.isEmpty())
        return;
    txtFile->setText(QDir::toNativeSeparators(path));
    // Called directly because setText does not emit editingFinished.
    fileChosen();
}

// A library file names itself; a registry lists its libraries to choose from.
void FrmImportAccess::fileChosen()
{
    const QString path = QDir::fromNativeSeparators(txtFile->text().trimmed());
    // Returning on an unchanged path keeps the current library choice when editingFinished fires
    // again or when import calls this.
    if (path.isEmpty() || path == m_chosen)
        return;
    // Clearing before the open means a file that fails leaves m_chosen and m_library empty, so
    // import answers "Choose the Access file to import".
    m_chosen.clear();
    m_library.clear();
    cmbLibrary->clear();
    QString error;
    const auto source = OpenAccessFile(path, &error);
    if (!source) {
        ShowMessage(error);
        return;
    }
    m_chosen = path; // a file that failed is read again when asked again
    const bool registry = IsAccessRegistry(*source);
    lblLibrary->setVisible(registry);
    cmbLibrary->setVisible(registry);
    if (!registry) {
        // A library file is its own source, and the name it carries is offered as the library's
        // name.
        m_library = path;
        txtLibName->setText(AccessLibraryName(*source));
        return;
    }
    // Each entry keeps its file as item data. An empty file means the library is not beside the
    // list, and its text gets a note that libraryChosen strips off.
    for (const AccessListedLibrary &l : AccessRegistryLibraries(*source, path))
        cmbLibrary->addItem(l.file.isEmpty() ? QStringLiteral("%1 (its file is not beside the list)").arg(l.name) : l.name,
                            l.file);
    // Takes the first entry at once, because activated fires only on a user pick. With an empty
    // list, currentData is invalid and m_library stays empty.
    libraryChosen();
}

void FrmImportAccess::libraryChosen()
{
    m_library = cmbLibrary->currentData().toString();
    // For "Main (its file is not beside the list)" the cut is 4, giving "Main". That entry's data
    // is empty, so import refuses it as not beside the list.
    const int cut = cmbLibrary->currentText().indexOf(QStringLiteral(" (its file"));
    txtLibName->setText(cut < 0 ? cmbLibrary->currentText() : cmbLibrary->currentText().left(cut));
}

void FrmImportAccess::choosePictures()
{
    const QString picture = AskFileName({FileDialogKind::Open, QStringLiteral("Any photograph in the folder"),
                                         QDir::homePath(), QStringLiteral("Pictures (*.jpg *.jpeg *.bmp *.png *.gif)")},
                                        this);
    if (!picture.isEmpty())
        txtPictures->setText(QDir::toNativeSeparators(QFileInfo(picture).absolutePath()));
}

void FrmImportAccess::import()
{
    // Picks up a path that was typed but never confirmed with Enter or a focus change.
    fileChosen();
    const QString name = txtLibName->text().trimmed();
    if (m_library.isEmpty()) {
        ShowMessage(m_chosen.isEmpty() ? QStringLiteral("Choose the Access file to import")
                                       : QStringLiteral("The file of this library is not beside the list"));
        txtFile->setFocus();
        return;
    }
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Enter the Name of the library"));
        txtLibName->setFocus();
        return;
    }
    const QString pictures = QDir::fromNativeSeparators(txtPictures->text().trimmed());
    // The folder is optional; an empty field skips this check and is passed on empty.
    if (!pictures.isEmpty() && !QFileInfo(pictures).isDir()) {
        ShowMessage(QStringLiteral("The photographs folder does not exist"));
        txtPictures->setFocus();
        return;
    }
    QString error;
    // Opened again here because the source read in fileChosen is not kept.
    const auto source = OpenAccessFile(m_library, &error);
    if (!source) {
        ShowMessage(error);
        return;
    }

    const AppGlobals &g = globals();
    if (!Db::open(kRegistry, withTrailingSeparator(g.AppFolder) + kRegistryFileName, &error)) {
        ShowMessage(QStringLiteral("Error :") + error);
        return;
    }
    AccessImportSummary summary;
    bool imported = false;
    {
        DbTransaction registry(kRegistry);
        if (!registry.begun()) {
            Db::close(kRegistry);
            return; // the engine's reason has been shown
        }
        // A failed read and a name already listed both end the import. The transaction is rolled
        // back and the registry closed before the message is shown.
        const Recordset same = Db::query(QStringLiteral("select serialno from company where companyname = ?"), {name},
                                         kRegistry, &error);
        if (same.failed() || !same.isEmpty()) {
            registry.rollback();
            Db::close(kRegistry);
            ShowMessage(same.failed() ? QStringLiteral("Error :") + error
                                      : QStringLiteral("%1 is already imported. To import it again, give it a new Name.")
                                            .arg(name));
            txtLibName->setFocus();
            txtLibName->selectAll();
            return;
        }
        const QString folder = QDir::toNativeSeparators(QDir(g.AppFolder).absolutePath());
        // The new row points at the application folder. Its returned serialno decides, through
        // LibraryDatabaseLocation, the folder and file name of the library database.
        const Recordset inserted = Db::query(QStringLiteral("insert into company (companyname,databasepath,show)"
                                                            " values (?,?,?) returning serialno"),
                                             {name, folder, true}, kRegistry, &error);
        if (inserted.failed() || inserted.isEmpty()) {
            registry.rollback();
            Db::close(kRegistry);
            ShowMessage(QStringLiteral("Error :") + error);
            return;
        }
        const LibraryLocation where = LibraryDatabaseLocation(folder, inserted.valueAt(0, 0));
        // A file of that name nobody lists (a library made and never
        // listed) is kept aside, never written over.
        const QString target = where.folder + where.fileName;
        // If the old file cannot be renamed, the import stops before anything is written and the
        // new row is rolled back.
        if (QFileInfo::exists(target) && !QFile::rename(target, KeptName(target, QStringLiteral("kept")))) {
            registry.rollback();
            Db::close(kRegistry);
            ShowMessage(QStringLiteral("Cannot keep %1 aside").arg(QDir::toNativeSeparators(target)));
            return;
        }
        AccessImportRequest request{where.folder + where.fileName, name, inserted.valueAt(0, 0), folder, pictures,
                                    withTrailingSeparator(g.AppFolder) + QStringLiteral("pictures")};
        QProgressDialog *progress = MakeProgressDialog(this, "prgImport", QStringLiteral("Importing..."));
        // The callback runs for each step of each table. Total is raised to at least 1, so an
        // empty table with done 0 and total 0 gets maximum 1 and value 0 rather than a zero range.
        // Done is capped at that maximum. processEvents lets the Cancel click through, and
        // returning false asks the import to stop.
        imported = ImportAccessLibrary(*source, request, &summary, [progress](const QString &table, qint64 done,
                                                                              qint64 total) {
            progress->setLabelText(QStringLiteral("Importing %1...").arg(table));
            progress->setMaximum(int(std::max<qint64>(total, 1)));
            progress->setValue(int(std::min(done, std::max<qint64>(total, 1))));
            QCoreApplication::processEvents();
            return !progress->wasCanceled();
        });
        // Gone before any message, so it cannot come up over one.
        delete progress;
        // The registry row is committed only after the library file has been written. If that
        // commit fails, the written file is removed, so no library file stays behind without its
        // row. A failed import rolls the row back.
        if (imported && !registry.commit()) {
            QFile::remove(request.target);
            imported = false;
        } else if (!imported) {
            registry.rollback();
        }
    }
    // Closed after the transaction's scope has ended, whatever the outcome.
    Db::close(kRegistry);
    // The summary is shown even when the import failed or was cancelled, so its reasons can be
    // read and saved.
    txtSummary->setPlainText(summary.text());
    cmdSaveSummary->setEnabled(true);
    // Cancellation is tested first, because a cancelled import also reports imported as false.
    if (summary.cancelled) {
        ShowMessage(QStringLiteral("The import was cancelled. No library was written."));
    } else if (!imported) {
        ShowMessage(QStringLiteral("The import failed. No library was written.\n") + summary.error);
    } else {
        // Counts the rows refused and the rows that break the library's rules, as recorded in the
        // summary.
        ShowMessage(QStringLiteral("%1 was imported: %2 rows refused, %3 rows break its rules (see the summary). "
                                   "It is listed at the login.")
                        .arg(name)
                        .arg(summary.refused.size())
                        .arg(summary.disagreements.size()),
                    kAppTitle, MsgButtons::Ok, MsgIcon::Information, this);
    }
}

void FrmImportAccess::saveSummary()
{
    // Suggests "Import Summary.txt" in the application folder.
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Save Summary"),
                                      QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Import Summary.txt")),
                                      QStringLiteral("Text files (*.txt)")},
                                     this);
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves any
    // existing file at that path unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(txtSummary->toPlainText().toUtf8()) < 0 || !file.commit()) {
        ShowMessage(QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    ShowDone(QStringLiteral("Summary saved to %1").arg(QDir::toNativeSeparators(path)), this);
}
