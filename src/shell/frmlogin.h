#pragma once

#include "data/recordset.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Folder (ending in a separator) and file name of a library's database:
// databasepath + separator when missing, "Library" + serial + ".mdb".
struct LibraryLocation
{
    QString folder;
    QString fileName;
};
LibraryLocation LibraryDatabaseLocation(const QString &databasePath, const QVariant &serialNo);

// Chooses the library, checks the user and opens the main window.
class FrmLogin : public QWidget
{
    Q_OBJECT
public:
    explicit FrmLogin(QWidget *parent = nullptr);

    // Login button / Enter. True when the main window was opened.
    bool login();

    QString frameCaption() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void load();
    void showHintFor(const QString &libraryName);
    bool openMainWindow(const QString &userName, const QString &permission, bool applyRights,
                        QString *error = nullptr);
    void refuse(QLineEdit *field, const QString &caption);

    QComboBox *m_cmbLib;
    QLineEdit *m_txtUserName;
    QLineEdit *m_txtPassword;
    QLabel *m_hint = nullptr;
    QGroupBox *m_frame2;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    Recordset m_companies;
    bool m_registryUnreadable = false;
};
