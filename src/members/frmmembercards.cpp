/*
 * Prints member cards for members listed by city and state, either as a preview or as a PDF file.
 * The operator ticks members in the list by scanning a card or typing an id or a name, and ticking
 * any member switches the choice to ticked members. Picking a city or state refills the list and
 * returns the choice to all listed members. Preview and PDF both call readCards first, which
 * gathers the chosen members' card details and the library's name, address and logo; output stops
 * when it returns false. The QR check box, read at output time, chooses between QR codes and Code
 * 128 bar codes.
 */
#include "members/frmmembercards.h"

#include "data/globals.h"
#include "data/scancodes.h"
#include "data/statements.h"
#include "members/membercards.h"
#include "shell/childwindows.h"
#include "widgets/checklistmodel.h"
#include "widgets/controls.h"
#include "widgets/memberpicklist.h"
#include "widgets/message.h"
#include "widgets/pagedoutput.h"
#include "widgets/routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmMemberCards)

namespace {

// Put first in each place combo; while it is current, an empty string goes to MembersByPlace for
// that place instead of the text.
const QString kAll = QStringLiteral("ALL");

} // namespace

FrmMemberCards::FrmMemberCards(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // Each combo gets the distinct non-blank values stored in libmember, then "ALL" is inserted at
    // the top and selected, so the first fillMembers call passes empty strings for both places.
    for (auto [combo, statement] :
         {std::pair{CmbCity, QStringLiteral("select distinct city from libmember where trim(city) <> '' order by city")},
          std::pair{CmbState,
                    QStringLiteral("select distinct state from libmember where trim(state) <> '' order by state")}}) {
        FillCombo(combo, statement);
        combo->insertItem(0, kAll);
        combo->setCurrentIndex(0);
    }
    fillMembers();
}

void FrmMemberCards::setupUi()
{
    setObjectName(QStringLiteral("FrmMemberCards"));
    setWindowTitle(QStringLiteral("Print Member Cards"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("MEMBER CARDS")));

    auto *where = new QFormLayout;
    CmbCity = new QComboBox(this);
    CmbCity->setObjectName(QStringLiteral("CmbCity"));
    CmbState = new QComboBox(this);
    CmbState->setObjectName(QStringLiteral("CmbState"));
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setPlaceholderText(QStringLiteral("Member id or name, then Enter"));
    auto row = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        where->addRow(label, field);
    };
    row(QStringLiteral("C&ity"), CmbCity);
    row(QStringLiteral("S&tate"), CmbState);
    row(QStringLiteral("&Find Member"), txtFind);
    layout->addLayout(where);

    auto *which = new QGroupBox(QStringLiteral("Members"), this);
    auto *whichLayout = new QHBoxLayout(which);
    OptAll = new QRadioButton(QStringLiteral("&All in the list"), which);
    OptAll->setObjectName(QStringLiteral("OptAll"));
    OptAll->setChecked(true);
    OptSelected = new QRadioButton(QStringLiteral("Tic&ked members"), which);
    OptSelected->setObjectName(QStringLiteral("OptSelected"));
    whichLayout->addWidget(OptAll);
    whichLayout->addWidget(OptSelected);
    layout->addWidget(which);

    // Column 0 holds the name and column 1 the member id; findMember and readCards use these
    // column numbers.
    m_list = new CheckListModel({QStringLiteral("Name"), QStringLiteral("Member Id")}, this);
    LvwName = MakeListView(this, "LvwName", m_list);
    layout->addWidget(LvwName, 1);

    chkQr = new QCheckBox(QStringLiteral("&QR codes instead of bar codes"), this);
    chkQr->setObjectName(QStringLiteral("chkQr"));
    layout->addWidget(chkQr);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdPreview = MakeButton(this, "cmdPreview", QStringLiteral("Pre&view..."));
    cmdPdf = MakeButton(this, "cmdPdf", QStringLiteral("&PDF..."));
    CmdExit = MakeButton(this, "CmdExit", QStringLiteral("E&xit"));
    buttons->addWidget(cmdPreview);
    buttons->addWidget(cmdPdf);
    buttons->addWidget(CmdExit);
    layout->addLayout(buttons);

    for (QComboBox *place : {CmbCity, CmbState})
        connect(place, &QComboBox::activated, this, &FrmMemberCards::fillMembers);
    connect(txtFind, &QLineEdit::returnPressed, this, &FrmMemberCards::findMember);
    // Only switches to ticked members; clearing every tick leaves the Ticked option set.
    connect(m_list, &CheckListModel::checkChanged, this, [this] {
        if (m_list->anyChecked())
            OptSelected->setChecked(true);
    });
    connect(cmdPreview, &QPushButton::clicked, this, &FrmMemberCards::previewCards);
    connect(cmdPdf, &QPushButton::clicked, this, &FrmMemberCards::writeCards);
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

void FrmMemberCards::fillMembers()
{
    const Recordset rs = MembersByPlace(CmbCity->currentText() == kAll ? QString() : CmbCity->currentText(),
                                        CmbState->currentText() == kAll ? QString() : CmbState->currentText());
    // The list is emptied before the failure check, so a failed read leaves no rows rather than
    // the old ones.
    m_list->clear();
    if (rs.failed())
        return;
    m_list->setRows(rs);
    // A refilled list starts again from all listed members.
    OptAll->setChecked(true);
}

// A member card scanned (or an id or a name typed) ticks its member.
void FrmMemberCards::findMember()
{
    const QString carded = MemberOfCardPayload(txtFind->text());
    // When the text is not a card payload, MemberOfCardPayload gives an empty string and the
    // trimmed text itself is looked up.
    const QString wanted = carded.isEmpty() ? txtFind->text().trimmed() : carded;
    if (wanted.isEmpty())
        return;
    // The id column is searched before the name column, so a value equal to one member's id and
    // another's name ticks the id's member.
    int row = m_list->findText(1, wanted);
    if (row < 0)
        row = m_list->findText(0, wanted);
    if (row < 0) {
        RefuseScan(txtFind);
        ShowMessage(QStringLiteral("%1 is not in the list").arg(wanted));
        // The rejected text stays selected so the next scan or typing replaces it.
        txtFind->selectAll();
        return;
    }
    m_list->setChecked(row, true);
    const QModelIndex at = m_list->index(row, 0);
    LvwName->scrollTo(at);
    LvwName->setCurrentIndex(at);
    // Cleared only after a match, ready for the next scan.
    txtFind->clear();
}

bool FrmMemberCards::readCards(CardIssuer *issuer, QList<MemberCard> *cards)
{
    QStringList ids;
    // Ticked mode takes the ids of ticked rows; otherwise every listed row's id is taken.
    if (OptSelected->isChecked()) {
        ids = m_list->checkedTexts(1);
        if (ids.isEmpty()) {
            ShowMessage(QStringLiteral("No Member Selected"));
            LvwName->setFocus();
            return false;
        }
    } else {
        for (int r = 0; r < m_list->rowCount(); ++r)
            ids << m_list->text(r, 1);
        if (ids.isEmpty()) {
            ShowMessage(QStringLiteral("No members"));
            return false;
        }
    }
    // One read of all members, keeping the chosen: a long pick list then
    // needs no long statement.
    QList<MemberCard> read;
    QSet<QString> wanted;
    // Ids are trimmed to match the trimmed ids read below, and the set collapses duplicates.
    for (const QString &id : ids)
        wanted.insert(id.trimmed());
    // Ordering by length first puts "9" before "10", so cards come out in this id order, not in
    // list order.
    const Recordset rs = OpenRecordset(
        QStringLiteral("select memberid,title,name,IssueDt,months,cardsissued,cardsreturned,cardslost,photopath"
                       " from libmember order by length(memberid), memberid"));
    if (rs.failed())
        return false;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString id = displayText(rs.valueAt(r, 0)).trimmed();
        if (!wanted.contains(id))
            continue;
        const QDate since = rs.valueAt(r, 3).toDate();
        // Expiry is the issue date plus the months only when the date is valid and months is
        // positive; otherwise it is a null date. Cards held are issued minus returned minus lost:
        // 5 issued, 2 returned and 1 lost gives 2.
        const int months = rs.valueAt(r, 4).toInt();
        read << MemberCard{id,
                           (displayText(rs.valueAt(r, 1)) + QLatin1Char(' ') + displayText(rs.valueAt(r, 2))).trimmed(),
                           since, since.isValid() && months > 0 ? since.addMonths(months) : QDate(),
                           rs.valueAt(r, 5).toInt() - rs.valueAt(r, 6).toInt() - rs.valueAt(r, 7).toInt(),
                           displayText(rs.valueAt(r, 8))};
    }
    // Reached when none of the chosen ids is found in libmember.
    if (read.isEmpty()) {
        ShowMessage(QStringLiteral("No members"));
        return false;
    }
    const Recordset lib = OpenRecordset(QStringLiteral("select libname,add1,add2,city,state,logopath from libdtl"));
    if (lib.failed())
        return false;
    *issuer = CardIssuer{globals().LibraryName, {}, {}};
    if (!lib.isEmpty()) {
        QStringList address;
        // Columns 1 to 4 (add1, add2, city, state) are joined with ", ", skipping blanks: a blank
        // add2 gives "add1, city, state".
        for (int c = 1; c <= 4; ++c) {
            if (!displayText(lib.valueAt(0, c)).trimmed().isEmpty())
                address << displayText(lib.valueAt(0, c)).trimmed();
        }
        *issuer = {displayText(lib.valueAt(0, 0)), address.join(QStringLiteral(", ")), displayText(lib.valueAt(0, 5))};
    }
    *cards = read;
    // Issuer and cards are set only on success; on false the caller's values are left as they
    // were.
    return true;
}

void FrmMemberCards::writeCards()
{
    CardIssuer issuer;
    QList<MemberCard> cards;
    if (!readCards(&issuer, &cards))
        return;
    // Offers "Member Cards.pdf" in the application folder; an empty path means the dialog was
    // cancelled.
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Member Cards"),
                                      QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Member Cards.pdf")),
                                      QStringLiteral("PDF files (*.pdf)")},
                                     this);
    if (path.isEmpty())
        return;
    QString why;
    // A failed write reports its reason through why, which is shown as is.
    if (!WriteMemberCards(path, issuer, cards, chkQr->isChecked() ? BarcodeKind::QrCode : BarcodeKind::Code128, &why)) {
        ShowMessage(why);
        return;
    }
    ShowDone(QStringLiteral("%1 cards written to %2").arg(cards.size()).arg(QDir::toNativeSeparators(path)), this);
}

void FrmMemberCards::previewCards()
{
    CardIssuer issuer;
    QList<MemberCard> cards;
    if (!readCards(&issuer, &cards))
        return;
    // The preview uses the same issuer, cards and barcode choice that the PDF writer would
    // receive.
    PreviewPages(QStringLiteral("Member Cards"),
                 MemberCardPainter(issuer, cards, chkQr->isChecked() ? BarcodeKind::QrCode : BarcodeKind::Code128),
                 this);
}
