#pragma once

#include "shell/frmlogin.h"
#include "data/recordset.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

// Creates a library: a company row in the registry, a copy of the registry
// as the library's database, and its name in libdtl.
class FrmAddLib : public QWidget
{
    Q_OBJECT
public:
    explicit FrmAddLib(QWidget *parent = nullptr);
    ~FrmAddLib() override;

    // "&Add Library". True when the library was created.
    bool addLibrary();

    bool wasFirstLibrary() const { return m_firstLibrary; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void onDriveChosen(int index);
    void onFolderChosen();
    void onCmdExitClicked();
    // Writes the new library's file at target, whole or not at all.
    bool createLibraryFile(const QString &target, const QVariant &serial, const QString &folder, QString *error);

    QLineEdit *m_txtLibname;
    QLineEdit *m_txtDBPath;
    QComboBox *m_drive1;
    QTreeView *m_dir1;
    QFileSystemModel *m_folders;
    QCheckBox *m_chkShow;
    QCheckBox *m_chkDefault;
    QPushButton *m_cmdAdd;
    QPushButton *m_cmdExit;
    QPushButton *m_cmdSample;

    Recordset m_companies;
    bool m_firstLibrary = false;
    bool m_registryUnreadable = false;
    bool m_added = false;
    bool m_switched = false;      // the shared connection moved to a new library
    LibraryLocation m_previous;   // what was open before the window came up
};
