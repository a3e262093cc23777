#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariant>
#include <QWidget>

#include <optional>

enum class PurchaseField;
class FlexGrid;
class HindiLineEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;

// One line of the purchase list as the save takes it.
struct PurchaseLine
{
    QString accNo; // as typed
    QString title;
    QString author;
    QString publisher;
    QString subject;
    QString edition;
    QString price;
    QString almirahNo;
    bool hindi = false;
};

// The bill the lines belong to.
struct PurchaseBill
{
    QString vendor;
    QString billNo;
    QDate date;
};

// Result of saving one line.
enum class LineSave { Saved, Refused, Failed };

// Saves one line as one transaction: its new title, author and publisher,
// the almirah's counter and the book row are written together or not at
// all. A refused or failed line has been named in a message.
LineSave SavePurchaseLine(const PurchaseBill &bill, const PurchaseLine &line, QWidget *parent = nullptr);

// Ids of a title (matched within its language: English ignoring case,
// Hindi exactly), an author and a publisher by name, creating the row when
// there is none. Empty with *error set when the database refused. Meant to
// run inside the line's transaction.
std::optional<qint64> GetTitleId(const QString &name, bool hindi, QString *error);
std::optional<qint64> GetAuthId(const QString &name, QString *error);
std::optional<qint64> GetPublId(const QString &name, QString *error);

// Book purchase: one vendor bill and a list of the books on it, each given
// an accession number and a place in an almirah when saved.
class FrmBookPurchase : public QWidget
{
    Q_OBJECT
public:
    // Grid columns as the window counts them (0 is the fixed column).
    enum Column { ColAccNo = 1, ColTitle, ColAuthor, ColPublisher, ColSubject, ColEdition, ColPrice,
                  ColAlmirah, ColTag, ColMedium };
    static constexpr int kMinimumRows = 50;

    explicit FrmBookPurchase(QWidget *parent = nullptr);

    int lineCount() const { return m_nextRow - 1; }
    PurchaseLine lineAt(int row) const; // row 1..lineCount()

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void fillLists();
    void fillTitleCombos();
    void fillAuthors();
    void fillPublishers();
    void fillSubjects();

    void onChkAutoAcClicked();
    void onTxtAlmirahNoTextChanged(const QString &text);
    void onOptTitleToggled();
    void onCmdToListClicked();
    void onCmdFromListClicked();
    void onCmdUndoClicked();
    void onCmdSaveClicked();
    void onCmdExitClicked();
    void openMaster(const QString &master, const char *className);
    void onSubWindowActivated(QMdiSubWindow *window);
    void returnFromMaster();

    // Move2List and its parts.
    void Move2List();
    void MoveFromList();
    bool ExistsinList() const;
    void RefreshSno();
    void nextAccessionNo();
    void focusTitle();
    void focusField(PurchaseField field);
    void updateTotal();
    bool hindiChosen() const;
    QString titleText() const;
    QString hindiTitleText() const;
    void setTitleText(bool hindi, const QString &title);
    QStringList listAccessionNos() const;
    void removeGridRow(int row);
    QVariantList rowValues(int row) const;
    void connectToArea();

    QComboBox *CmbVendor = nullptr;
    QLineEdit *TxtBill = nullptr;
    QDateEdit *DtpDt = nullptr;
    QCheckBox *ChkAutoAc = nullptr;
    QLineEdit *TxtAccNo = nullptr;
    QRadioButton *OptTitle[2] = {nullptr, nullptr}; // 0 Hindi, 1 English
    QComboBox *CmbTitleEng = nullptr;
    QComboBox *CmbTitleHnd = nullptr;
    HindiLineEdit *m_hindiTitleEdit = nullptr;
    QComboBox *CmbAuthor = nullptr;
    QComboBox *CmbPublisher = nullptr;
    QComboBox *CmbSubject = nullptr;
    QPushButton *CmdTitle = nullptr;
    QPushButton *CmdAuthor = nullptr;
    QPushButton *CmdPublisher = nullptr;
    QPushButton *CmdSubject = nullptr;
    QLineEdit *TxtEdition = nullptr;
    QLineEdit *TxtPrice = nullptr;
    QLineEdit *TxtAlmirahNo = nullptr;
    QLineEdit *TxtTag = nullptr;
    FlexGrid *MSFDtl = nullptr;
    QPushButton *CmdToList = nullptr;
    QPushButton *CmdFromList = nullptr;
    QPushButton *CmdUndo = nullptr;
    QLineEdit *TxtTotal = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdExit = nullptr;

    int m_nextRow = 1;   // next free row of the list
    int m_undoCount = 0; // lines the undo button takes back
    QString m_lastMaster;
    QPointer<QMdiSubWindow> m_subWindow;
    bool m_awayFromWindow = false; // another child window has been active since
    bool m_settingAlmirah = false;
    QStringList m_hindiTitles; // stored (legacy) texts of CmbTitleHnd's items, in its order
};
