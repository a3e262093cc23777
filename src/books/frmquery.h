#pragma once

#include "books/bookrules.h"
#include "data/recordset.h"

#include <QWidget>

#include <memory>
#include <optional>

class FlexGrid;
class KeyedPages;
class QComboBox;
class QDate;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTreeView;

// Find and update book: lists the books by any mix of title, author,
// publisher, subject and status, or calls up one book by its accession
// number to correct it, delete it or mark it lost; also takes advance
// bookings and lists those of a day.
class FrmQuery : public QWidget
{
    Q_OBJECT
public:
    explicit FrmQuery(QWidget *parent = nullptr);

    // True while clicking a criteria combo runs the search (no book is
    // being edited).
    bool isSearching() const { return m_search; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void buildHindiTitleCombo();
    void fillLists();
    void layoutGrid();
    void showRows(const Recordset &rows);
    void showPages(const std::shared_ptr<KeyedPages> &pages);
    void emptyGrid();
    BookCriteria criteria() const;
    void runSearch();

    void onCriteriaActivated(QComboBox *combo);
    void onOptTitleToggled();
    void onTxtAccessionReturnPressed();
    void onTxtAccessionClicked();
    void onTxtAccessionEdited();
    void fillHindiTitles();
    void onTxtAlmirahTextChanged(const QString &text);
    void onCmdSaveClicked();
    void onCmdDeleteClicked();
    void onCmdLostClicked();
    void onCmdexitClicked();
    void onGridClicked(const QModelIndex &index);
    void onTxtmemberidReturnPressed();
    void onDTPadvanceDateChanged(const QDate &date);

    void cancelEditing();
    std::optional<qint64> bookInLibrary(const QString &notInLibraryMessage);
    void afterBookRemoved(const QString &message);
    bool saveBook(QString *message);

    // Criteria and the book's fields
    QRadioButton *OptTitle[2] = {};
    QComboBox *CmbTitle = nullptr;
    QComboBox *CmbTitleHnd = nullptr;
    QComboBox *CmbAuthor = nullptr;
    QComboBox *CmbPublisher = nullptr;
    QComboBox *CmbSubject = nullptr;
    QComboBox *CmbStatus = nullptr;
    QLineEdit *TxtAccession = nullptr;
    QLineEdit *TxtEdition = nullptr;
    QLineEdit *TxtPrice = nullptr;
    QLineEdit *TxtAlmirah = nullptr;
    QLineEdit *TxtTagNo = nullptr;
    QLabel *LblTot = nullptr;
    FlexGrid *MSFDtl = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdDelete = nullptr;
    QPushButton *CmdLost = nullptr;
    QPushButton *cmdexit = nullptr;
    QHBoxLayout *m_titleRow = nullptr;

    // Bookings
    QTabWidget *SSTab1 = nullptr;
    QLabel *lblmemberid = nullptr;
    QLineEdit *txtmemberid = nullptr;
    QDateEdit *DTPadvance = nullptr;
    QTreeView *Lvwadvance = nullptr;
    QStandardItemModel *m_bookings = nullptr;

    bool m_search = true;
    // Set while the window itself changes the almirah, so the tag number
    // is proposed only for what the operator types.
    bool m_settingFields = false;
    // The copy being edited, as looked up: Save, Delete and Lost act on it
    // alone, whatever the accession box shows meanwhile.
    std::optional<qint64> m_loadedAccession;
    // Almirah, tag, author and publisher of that copy as the database holds them.
    QString m_storedAlmirah;
    QString m_storedTag;
    QString m_storedAuthor;
    QString m_storedPublisher;
    // Stored texts of the Hindi titles, in the order of CmbTitleHnd's items.
    QStringList m_hindiTitles;
    QString m_proposedTag; // the next tag of the almirah typed, as proposed
};
