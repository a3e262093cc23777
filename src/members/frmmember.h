#pragma once

#include "data/recordset.h"

#include <QDate>
#include <QVariantList>
#include <QWidget>

class CollectionListModel;
class ListViewModel;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

// Member registration, search and browsing: the member's record with its
// photograph, the member's lendings, and the deposits collected by day.
class FrmMember : public QWidget
{
    Q_OBJECT
public:
    explicit FrmMember(QWidget *parent = nullptr);

    // Shows one member found by id, as the book transactions window asks.
    Q_INVOKABLE void openOnMember(const QString &memberId);

protected:
    // The picture file the operator chooses; empty when cancelled.
    QString choosePhotoFile();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();

    void onCmdaddClicked();
    void onCmdsaveClicked();
    void onCmdDelClicked();
    void onCmdqueryClicked();
    void onCmdNextClicked();
    void onCmdPrevClicked();
    void onCmdexitClicked();
    void onTxtMemidReturnPressed();
    void onFieldReturnPressed();
    void onTxtcardissueEditingFinished();
    void onImgPhotoClicked();
    void onTxtMemberIdTextEdited();
    void onTxtMemberIdReturnPressed();

    void cancelEditing();
    void clearDob();
    QVariant dobValue() const;
    void fillCollectionList();
    void refreshCollectionDay(const QVariant &day);
    bool runSearch(const QString &statement, const QVariantList &values);
    void enterEditing();
    void showMember();
    void showPosition();
    void rereadBrowseSet();
    void showCounters();
    void showMemberHistory();
    void loadPhoto(const QString &path);
    void clearPhoto();
    void setQueryColours(bool query);
    bool saveNewMember(double deposit, qint64 cards);
    bool updateMember(double deposit, qint64 cards);

    // Record
    QLineEdit *txtMemid = nullptr;
    QComboBox *CmbTitle = nullptr;
    QLabel *lblName = nullptr;
    QLineEdit *txtname = nullptr;
    QLineEdit *TxtAdd = nullptr;
    QLineEdit *TxtCity = nullptr;
    QLineEdit *TxtState = nullptr;
    QLineEdit *TxtPhone = nullptr;
    QDateEdit *dtpDOB = nullptr;
    QDateEdit *MemDt = nullptr;
    QLineEdit *TxtDuration = nullptr;
    QLineEdit *txtDeposit = nullptr;
    QLineEdit *txtcardissue = nullptr;
    QLineEdit *txtcardavail = nullptr;
    QLineEdit *txtcardret = nullptr;
    QLineEdit *txtcardlost = nullptr;
    QLineEdit *txtrefund = nullptr;
    QLineEdit *txtremark = nullptr;
    QLabel *ImgPhoto = nullptr;

    // Buttons
    QGroupBox *Frame1 = nullptr;
    QLabel *LblStatus = nullptr;
    QPushButton *cmdadd = nullptr;
    QPushButton *cmdsave = nullptr;
    QPushButton *CmdDel = nullptr;
    QPushButton *cmdquery = nullptr;
    QPushButton *CmdNext = nullptr;
    QPushButton *CmdPrev = nullptr;
    QPushButton *CmdIssueBook = nullptr;
    QPushButton *cmdexit = nullptr;

    QTabWidget *SSTab1 = nullptr;

    // Member History
    QLineEdit *txtMemberId = nullptr;
    QTreeView *lvwissue = nullptr;
    ListViewModel *m_history = nullptr;

    // Membership Detail
    QTreeView *lvwMember = nullptr;
    CollectionListModel *m_collection = nullptr;

    // True while the window works on existing members.
    bool m_mode = false;
    // The rows of the last search and how to read them again.
    Recordset m_browse;
    QString m_browseStatement;
    QVariantList m_browseValues;
    // Counters as last read, so a save moves them by the change made here
    // and keeps an issue or return made elsewhere meanwhile.
    double m_shownDeposit = 0;
    double m_shownCardsIssued = 0;
    // A photograph copied while a new member is being added; its path is
    // written together with the member.
    QString m_pendingPhoto;
    bool m_duplicateFound = false; // "Record Already Exists" shown since Add
    // The member as shown: Null dates and the stored title, and what the
    // date pickers showed for them.
    QVariant m_shownIssueDt;
    QVariant m_shownDob;
    QString m_shownTitle;
    QDate m_pickerIssueDt;
    QDate m_pickerDob;
};
