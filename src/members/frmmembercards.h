#pragma once

#include <QWidget>

class CheckListModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
struct CardIssuer;
struct MemberCard;

// Membership cards chosen as the member report chooses its members: all of
// them, those of a city and state, or the ones ticked in the list (a card
// scanned or an id typed into Find ticks its member); the id as a Code 128
// barcode or a QR code.
class FrmMemberCards : public QWidget
{
    Q_OBJECT
public:
    explicit FrmMemberCards(QWidget *parent = nullptr);

private:
    void setupUi();
    void fillMembers();
    void findMember();
    bool readCards(CardIssuer *issuer, QList<MemberCard> *cards);
    void writeCards();
    void previewCards();

    QComboBox *CmbCity, *CmbState;
    QRadioButton *OptAll, *OptSelected;
    QLineEdit *txtFind;
    QTreeView *LvwName;
    CheckListModel *m_list;
    QCheckBox *chkQr;
    QPushButton *cmdPreview, *cmdPdf, *CmdExit;
};
