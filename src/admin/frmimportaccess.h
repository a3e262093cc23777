#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Brings a library kept in Microsoft Access files into a new library of
// this program: a library file, or the registry (libmain.mdb) of several,
// one library at a time, with a summary of what was refused and which
// counters disagree.
class FrmImportAccess : public QWidget
{
    Q_OBJECT
public:
    explicit FrmImportAccess(QWidget *parent = nullptr);

private:
    void setupUi();
    void browse();
    void fileChosen();
    void libraryChosen();
    void choosePictures();
    void import();
    void saveSummary();

    QLineEdit *txtFile, *txtLibName, *txtPictures;
    QComboBox *cmbLibrary;
    QLabel *lblLibrary;
    QPlainTextEdit *txtSummary;
    QPushButton *cmdBrowse, *cmdPictures, *cmdImport, *cmdSaveSummary, *CmdExit;
    QString m_chosen;  // the file the fields were filled from
    QString m_library; // the library file to import
};
