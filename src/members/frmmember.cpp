/*
 * Runs the member window: operators add, search, browse, edit and delete library members, see one
 * member's lendings on a second tab and deposits by membership date on a third. m_mode is false
 * while idle or adding and true once a query has begun. A search fills m_browse, which Next and
 * Previous walk. showMember copies the current row into the controls and records the shown
 * deposit, cards, dates and title, and updateMember writes changes as differences from those.
 * Saves run in a DbTransaction together with any deposit receipt, and afterwards only the
 * membership dates they touched are re-read into the collection list.
 */
#include "members/frmmember.h"

#include "data/clock.h"
#include "data/ledger.h"

#include "data/typednumbers.h"

#include "members/collectionmodel.h"
#include "members/listviewmodel.h"
#include "members/memberrules.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "data/database.h"
#include "hindi/devlys.h"
#include "widgets/message.h"
#include "widgets/receiptslip.h"
#include "widgets/routines.h"
#include "widgets/controls.h"
#include "widgets/datefield.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

QUILLMERE_CHILD_WINDOW(FrmMember)

namespace {

// The column order here is the order of BrowseField below; the enum indexes these columns, so a
// column added or moved here must move there too.
const QString kBrowseSelect = QStringLiteral(
    "select memberid,issuedt,deposit,refund,cardsissued,remarks,name,cardsavailable,cardsreturned,"
    "cardslost,address,city,state,phone,title,dob,months,photopath from libmember");
// Ids are whole numbers kept as text; list them in number order.
const QString kByIdOrder = QStringLiteral(" order by length(memberid), memberid");
// The collection list's columns, as its model takes them.
const QString kCollectionSelect = QStringLiteral("select issuedt,memberid,name,cardsissued,deposit from libmember");

// BShownFields equals BPhotoPath, 17, so currentRow keeps columns 0 to 16, one per control in the
// list that showMember passes to RecordToControls; the photo path is shown by loadPhoto instead.
enum BrowseField {
    BMemberId, BIssueDt, BDeposit, BRefund, BCardsIssued, BRemarks, BName, BCardsAvailable,
    BCardsReturned, BCardsLost, BAddress, BCity, BState, BPhone, BTitle, BDob, BMonths, BPhotoPath,
    BShownFields = BPhotoPath // every field before the photo path has a control
};





// The current record of a set as a set of its own, cut to its first fields.
Recordset currentRow(const Recordset &rs, int fields)
{
    // mid(0, fields) keeps the first fields names; with 17 it keeps memberid through months and
    // drops photopath.
    QStringList names = rs.fieldNames().mid(0, fields);
    // Only the row at the current position is copied, so the caller must be on a record;
    // showMember checks bof and eof before calling.
    Recordset::Row row = rs.rowAt(rs.position()).mid(0, fields);
    return Recordset(std::move(names), {std::move(row)});
}

} // namespace

FrmMember::FrmMember(QWidget *parent) : QWidget(parent)
{
    // The widgets must exist before anything below touches SSTab1, txtMemberId or the collection
    // model.
    setupUi();
    InstallUpperCaseKeys(this);

    move(TwipsToPixels(200), TwipsToPixels(200));
    SSTab1->setCurrentIndex(0);
    // The form opens idle, not in query mode; Save then treats the fields as a new member.
    m_mode = false;
    // Once every control is disabled, the member id box on the history tab is enabled again, so a
    // member's lendings can be looked up at once.
    DisableControls(this);
    txtMemberId->setEnabled(true);
    // The whole collection list is read once here; saves and deletes later re-read only the days
    // they change.
    fillCollectionList();
}

void FrmMember::setupUi()
{
    setWindowTitle(QStringLiteral("Member Details"));
    auto *outer = new QVBoxLayout(this);

    outer->addWidget(MakeHeading(this, "lblHeading", QStringLiteral("MEMBER DETAILS")));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    outer->addWidget(SSTab1);
    // Says what the last save did, so the operator sees the new member's id.
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(LblStatus);

    // Tab 0: the record and the buttons.
    auto *info = new QWidget(SSTab1);
    auto *infoLayout = new QVBoxLayout(info);
    auto *record = new QHBoxLayout;
    auto *grid = new QGridLayout;

    txtMemid = MakeLineEdit(info, "txtMemid");
    CmbTitle = new QComboBox(info);
    CmbTitle->setObjectName(QStringLiteral("CmbTitle"));
    CmbTitle->addItems({QStringLiteral("MR."), QStringLiteral("MS."), QStringLiteral("DR."), QStringLiteral("ER.")});
    // No title is chosen until Add selects one or a member's record fills it.
    CmbTitle->setCurrentIndex(-1);
    txtname = MakeLineEdit(info, "txtname");
    TxtAdd = MakeLineEdit(info, "TxtAdd");
    TxtCity = MakeLineEdit(info, "TxtCity");
    TxtState = MakeLineEdit(info, "TxtState");
    TxtPhone = MakeLineEdit(info, "TxtPhone");
    dtpDOB = MakeDateEdit(info, "dtpDOB", QDate(2001, 10, 15));
    // A date of birth lies in the past, and may be unknown.
    dtpDOB->setMaximumDate(Today());
    // A blank date of birth is allowed only when MakeDateEdit gives a DateField; a plain QDateEdit
    // always holds some date.
    if (auto *dob = qobject_cast<DateField *>(dtpDOB))
        dob->setBlankAllowed(true);
    // A new membership begins on the day it is registered.
    MemDt = MakeDateEdit(info, "MemDt", Today());
    TxtDuration = MakeLineEdit(info, "TxtDuration");
    txtDeposit = MakeLineEdit(info, "txtDeposit");
    txtcardissue = MakeLineEdit(info, "txtcardissue");
    txtcardavail = MakeLineEdit(info, "txtcardavail");
    txtcardret = MakeLineEdit(info, "txtcardret");
    txtcardlost = MakeLineEdit(info, "txtcardlost");
    txtrefund = MakeLineEdit(info, "txtrefund");
    txtremark = MakeLineEdit(info, "txtremark");

    // Each label is made the buddy of its field, which links the caption to the control it names.
    auto label = [info](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, info);
        l->setBuddy(buddy);
        return l;
    };
    lblName = label(QStringLiteral("Member Name"), txtname);
    lblName->setToolTip(QStringLiteral("Member Name Consists of two parts first is the title (list is given of "
                                       "title like Mr./Ms.) and second is name"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(CmbTitle);
    nameRow->addWidget(txtname, 1);
    auto *durationRow = new QHBoxLayout;
    durationRow->addWidget(TxtDuration);
    durationRow->addWidget(new QLabel(QStringLiteral("Months"), info));

    // In each grid line, the widget in the last column is placed with row++, which moves the next
    // line down.
    int row = 0;
    grid->addWidget(label(QStringLiteral("MemberID"), txtMemid), row, 0);
    grid->addWidget(txtMemid, row, 1);
    grid->addWidget(label(QStringLiteral("Membership Date"), MemDt), row, 2);
    grid->addWidget(MemDt, row++, 3);
    grid->addWidget(lblName, row, 0);
    grid->addLayout(nameRow, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Address"), TxtAdd), row, 0);
    grid->addWidget(TxtAdd, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("City"), TxtCity), row, 0);
    grid->addWidget(TxtCity, row, 1);
    grid->addWidget(label(QStringLiteral("State"), TxtState), row, 2);
    grid->addWidget(TxtState, row++, 3);
    grid->addWidget(label(QStringLiteral("Phone No."), TxtPhone), row, 0);
    grid->addWidget(TxtPhone, row, 1);
    grid->addWidget(label(QStringLiteral("Date of Birth"), dtpDOB), row, 2);
    grid->addWidget(dtpDOB, row++, 3);
    grid->addWidget(label(QStringLiteral("Valid For"), TxtDuration), row, 0);
    grid->addLayout(durationRow, row, 1);
    grid->addWidget(label(QStringLiteral("Deposit"), txtDeposit), row, 2);
    grid->addWidget(txtDeposit, row++, 3);
    grid->addWidget(label(QStringLiteral("Cards Issued"), txtcardissue), row, 0);
    grid->addWidget(txtcardissue, row, 1);
    grid->addWidget(label(QStringLiteral("Available Cards"), txtcardavail), row, 2);
    grid->addWidget(txtcardavail, row++, 3);
    grid->addWidget(label(QStringLiteral("Cards Returned"), txtcardret), row, 0);
    grid->addWidget(txtcardret, row, 1);
    grid->addWidget(label(QStringLiteral("Cards Lost"), txtcardlost), row, 2);
    grid->addWidget(txtcardlost, row++, 3);
    grid->addWidget(label(QStringLiteral("Refund"), txtrefund), row, 0);
    grid->addWidget(txtrefund, row++, 1);
    grid->addWidget(label(QStringLiteral("Remarks"), txtremark), row, 0);
    grid->addWidget(txtremark, row++, 1, 1, 3);
    record->addLayout(grid, 1);

    ImgPhoto = new QLabel(info);
    ImgPhoto->setObjectName(QStringLiteral("ImgPhoto"));
    ImgPhoto->setFixedSize(TwipsToPixels(2000), TwipsToPixels(2400));
    ImgPhoto->setFrameShape(QFrame::Box);
    ImgPhoto->setScaledContents(true);
    ImgPhoto->setToolTip(QStringLiteral("Click to choose the member's photograph"));
    // The photo label has no click signal, so its mouse releases go through eventFilter below.
    ImgPhoto->installEventFilter(this);
    record->addWidget(ImgPhoto, 0, Qt::AlignTop);
    infoLayout->addLayout(record);

    Frame1 = new QGroupBox(info);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *buttons = new QHBoxLayout(Frame1);
    cmdadd = MakeButton(Frame1, "cmdadd", QStringLiteral("&Add"));
    cmdadd->setToolTip(QStringLiteral("To add a new member"));
    cmdsave = MakeButton(Frame1, "cmdsave", QStringLiteral("&Save"));
    CmdDel = MakeButton(Frame1, "CmdDel", QStringLiteral("&Delete"));
    cmdquery = MakeButton(Frame1, "cmdquery", QStringLiteral("&Query"));
    CmdPrev = MakeButton(Frame1, "CmdPrev", QStringLiteral("&Previous"));
    CmdNext = MakeButton(Frame1, "CmdNext", QStringLiteral("&Next"));
    CmdIssueBook = MakeButton(Frame1, "CmdIssueBook", QStringLiteral("&Issue Book"));
    cmdexit = MakeButton(Frame1, "cmdexit", QStringLiteral("&Exit"));
    for (QPushButton *b : {cmdadd, cmdsave, CmdDel, cmdquery, CmdPrev, CmdNext, CmdIssueBook, cmdexit})
        buttons->addWidget(b);
    infoLayout->addWidget(Frame1);
    SSTab1->addTab(info, QStringLiteral("Member Information"));

    // Tab 1: the member's lendings.
    auto *history = new QWidget(SSTab1);
    auto *historyLayout = new QVBoxLayout(history);
    auto *idRow = new QHBoxLayout;
    txtMemberId = MakeLineEdit(history, "txtMemberId");
    auto *idLabel = new QLabel(QStringLiteral("Member Id"), history);
    idLabel->setBuddy(txtMemberId);
    idRow->addWidget(idLabel);
    idRow->addWidget(txtMemberId);
    idRow->addStretch(1);
    auto *issued = new QLabel(QStringLiteral("Issued Books"), history);
    issued->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    idRow->addWidget(issued);
    idRow->addWidget(new QLabel(QStringLiteral("Books Inside Library"), history));
    historyLayout->addLayout(idRow);
    // The six columns are in the order of the six texts that showMemberHistory puts in each item.
    m_history = new ListViewModel({QStringLiteral("Accession Number"), QStringLiteral("Title"),
                                   QStringLiteral("Issue Date"), QStringLiteral("Due Date"),
                                   QStringLiteral("Return Date"), QStringLiteral("Fine")},
                                  this);
    lvwissue = MakeListView(history, "lvwissue", m_history);
    historyLayout->addWidget(lvwissue);
    SSTab1->addTab(history, QStringLiteral("Member History"));

    // Tab 2: deposits collected by day.
    auto *detail = new QWidget(SSTab1);
    auto *detailLayout = new QVBoxLayout(detail);
    m_collection = new CollectionListModel(this);
    lvwMember = MakeListView(detail, "lvwMember", m_collection);
    detailLayout->addWidget(lvwMember);
    SSTab1->addTab(detail, QStringLiteral("Membership Detail"));

    // These stay off until Add or a successful search gives them a member to act on.
    cmdsave->setEnabled(false);
    CmdDel->setEnabled(false);
    CmdNext->setEnabled(false);
    CmdPrev->setEnabled(false);
    CmdIssueBook->setEnabled(false);

    connect(cmdadd, &QPushButton::clicked, this, &FrmMember::onCmdaddClicked);
    connect(cmdsave, &QPushButton::clicked, this, &FrmMember::onCmdsaveClicked);
    connect(CmdDel, &QPushButton::clicked, this, &FrmMember::onCmdDelClicked);
    connect(cmdquery, &QPushButton::clicked, this, &FrmMember::onCmdqueryClicked);
    connect(CmdNext, &QPushButton::clicked, this, &FrmMember::onCmdNextClicked);
    connect(CmdPrev, &QPushButton::clicked, this, &FrmMember::onCmdPrevClicked);
    connect(cmdexit, &QPushButton::clicked, this, &FrmMember::onCmdexitClicked);
    // The book transactions window takes the member as if typed there and
    // looked up with Enter.
    connect(CmdIssueBook, &QPushButton::clicked, this, [this] {
        // With no main window, or no TxtMemberId box in the window it shows, the click does
        // nothing.
        QWidget *issue = MDIMain::instance() ? MDIMain::instance()->showChild(QStringLiteral("FrmIssueBook")) : nullptr;
        if (auto *box = issue ? issue->findChild<QLineEdit *>(QStringLiteral("TxtMemberId")) : nullptr) {
            box->setText(txtMemid->text().trimmed());
            // A Return key press is sent rather than only setting the text, so the other window's
            // own Enter handling runs its member lookup.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(box, &enter);
        }
    });
    connect(txtMemid, &QLineEdit::returnPressed, this, &FrmMember::onTxtMemidReturnPressed);
    for (QLineEdit *e : {txtname, TxtAdd, TxtCity, TxtState, TxtPhone})
        connect(e, &QLineEdit::returnPressed, this, &FrmMember::onFieldReturnPressed);
    // Available cards follow the issued count as it is typed; see onTxtcardissueEditingFinished.
    connect(txtcardissue, &QLineEdit::editingFinished, this, &FrmMember::onTxtcardissueEditingFinished);
    connect(txtMemberId, &QLineEdit::textEdited, this, &FrmMember::onTxtMemberIdTextEdited);
    connect(txtMemberId, &QLineEdit::returnPressed, this, &FrmMember::onTxtMemberIdReturnPressed);
}

bool FrmMember::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on the photo is consumed and opens the picture choice; any other event
    // goes on to the base class.
    if (watched == ImgPhoto && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            onImgPhotoClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString FrmMember::choosePhotoFile()
{
    // onImgPhotoClicked takes an empty name as no choice and clears the shown photo.
    return AskFileName({FileDialogKind::Open, QStringLiteral("Member Photograph"), QString(),
                        QStringLiteral("Pictures (*.jpg *.jpeg *.bmp *.gif *.png);;All files (*)")},
                       this);
}

// ---------------------------------------------------------------------------
// Adding, saving, deleting

void FrmMember::onCmdaddClicked()
{
    const QString proposed = ProposeMemberId();
    // An empty proposal leaves the form as it was.
    if (proposed.isEmpty())
        return; // the read failed and was shown
    // A duplicate found before this Add no longer blocks Save for the new id.
    m_duplicateFound = false;
    txtMemid->setText(proposed);
    // The id is fixed to the proposal; saveNewMember inserts only under this id.
    txtMemid->setEnabled(false);

    cmdexit->setText(QStringLiteral("&Cancel"));
    cmdsave->setEnabled(true);
    cmdadd->setEnabled(false);
    cmdquery->setEnabled(false);
    m_mode = false;
    // A photo chosen during an earlier, cancelled Add must not go in with this member.
    m_pendingPhoto.clear();

    for (QWidget *w : std::initializer_list<QWidget *>{TxtDuration, txtname, TxtAdd, TxtCity, TxtPhone, txtremark,
                                                       txtDeposit, txtcardissue, TxtState, CmbTitle})
        w->setEnabled(true);
    txtname->setFocus();

    // Defaults the operator can overwrite before saving.
    TxtCity->setText(QStringLiteral("JAIPUR"));
    TxtState->setText(QStringLiteral("RAJASTHAN"));
    CmbTitle->setCurrentIndex(CmbTitle->findText(QStringLiteral("MR.")));
    MemDt->setDate(Today());
    clearDob();
}

void FrmMember::clearDob()
{
    if (auto *dob = qobject_cast<DateField *>(dtpDOB))
        dob->clearDate();
}

QVariant FrmMember::dobValue() const
{
    // A blank DateField gives Absent(), stored as no date; otherwise the picker's date is used.
    auto *dob = qobject_cast<DateField *>(dtpDOB);
    return dob && dob->isBlank() ? Absent() : QVariant(dtpDOB->date());
}

void FrmMember::onCmdsaveClicked()
{
    // Save stops when SettleDateFields returns false.
    if (!SettleDateFields(this))
        return;
    if (txtname->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Enter Member Name"));
        txtname->setFocus();
        return;
    }
    // Cards and deposit are saved as typed or refused: "1.5" cards, "12abc"
    // or "1,500" rupees are never read as 1, 12 or 1.
    const std::optional<qint64> typedCards = ParseWholeNumber(txtcardissue->text(), 1, kMostCards);
    // Anything outside 1 to kMostCards, or not a plain whole number, stops the save with the focus
    // on the field.
    if (!typedCards) {
        ShowMessage(QStringLiteral("Enter No. of Cards Issued"));
        txtcardissue->setFocus();
        txtcardissue->selectAll();
        return;
    }
    const qint64 cards = *typedCards;
    std::optional<qint64> typedDeposit = DepositTyped(txtDeposit->text());
    double deposit = typedDeposit ? double(*typedDeposit) : 0;
    // A member's stored deposit in rupees and paise stays as it is when left alone.
    if (!typedDeposit && m_mode && txtDeposit->text().trimmed() == NumberText(m_shownDeposit)) {
        typedDeposit = 0;
        deposit = m_shownDeposit;
    }
    if (!typedDeposit) {
        ShowMessage(QStringLiteral("enter valid deposit"));
        txtDeposit->setFocus();
        txtDeposit->selectAll();
        return;
    }
    // The box is rewritten in the form NumberText gives, which updateMember also uses to compare
    // amounts.
    txtDeposit->setText(NumberText(deposit));

    // Only the days the save touched are read again for the collection list.
    if (m_mode) {
        // The day shown before the save is kept, so its lines can be re-read after the member has
        // moved off it.
        const QVariant oldDay = m_shownIssueDt;
        if (updateMember(deposit, cards)) {
            refreshCollectionDay(oldDay);
            // After updateMember re-reads the row, the stored date is read from m_browse. If the
            // member moved from day A to day B, A and then B are refreshed; if the date is
            // unchanged, only one day is re-read.
            const QVariant newDay = m_browse.bof() || m_browse.eof() ? oldDay : m_browse.value(BIssueDt);
            if (newDay != oldDay)
                refreshCollectionDay(newDay);
        }
    } else {
        // The date is read before saving, because a successful saveNewMember clears the controls.
        const QDate day = MemDt->date();
        if (saveNewMember(deposit, cards))
            refreshCollectionDay(day);
    }
}

bool FrmMember::saveNewMember(double deposit, qint64 cards)
{
    const QString id = txtMemid->text().trimmed();
    // A member is never written without the id that Add proposed.
    if (id.isEmpty() || m_duplicateFound) {
        cmdsave->setEnabled(false);
        return false;
    }
    // The member row, its photo path and its deposit receipt commit together or not at all.
    DbTransaction tx;
    if (!tx.begun())
        return false;
    // A new member has every card free; returned, lost and refund start at
    // the table's 0. The row goes in only while the id is free: another desk
    // may have saved a member under the same proposed id meanwhile.
    qint64 inserted = 0;
    // The values follow the placeholders in order: cards fill both Cardsissued and CardsAvailable,
    // and id appears twice, once for the row and once for the not-exists check; inserted receives
    // the number of rows written.
    bool ok = ExecuteStatement(
        QStringLiteral("insert into LibMember (MemberId,Deposit,Cardsissued,Remarks,name,CardsAvailable,IssueDt,"
                       "address,city,state,phone,title,months,dob) select "
                       "'?',?,?,'?','?',?,'?','?','?','?','?','?',?,?"
                       " where not exists (select 1 from libmember where memberid = '?')"),
        {id, deposit, cards, txtremark->text(), txtname->text().trimmed(), cards, MemDt->date(),
         TxtAdd->text().trimmed(), TxtCity->text().trimmed(), TxtState->text().trimmed(), TxtPhone->text(),
         CmbTitle->currentText().trimmed(), NumericValue(TxtDuration->text()), dobValue(), id},
        &inserted);
    // A statement that runs but inserts nothing means the id was taken. The transaction is undone,
    // the next free id is proposed, and the typed member stays for another Save.
    if (ok && inserted == 0) {
        tx.rollback();
        const QString next = ProposeMemberId();
        if (next.isEmpty())
            return false;
        txtMemid->setText(next);
        ShowMessage(QStringLiteral("Member ID %1 was taken meanwhile by another desk. The next free ID %2 is "
                                   "proposed; press Save again.")
                        .arg(id, next));
        return false;
    }
    // The photo chosen during Add was only remembered in m_pendingPhoto; it is written here,
    // inside the same transaction.
    if (ok && !m_pendingPhoto.isEmpty())
        ok = ExecuteStatement(QStringLiteral("update libmember set photopath = '?' where memberid ='?'"),
                              {m_pendingPhoto, id});
    // The deposit taken gets its receipt with the member, or neither is written.
    qint64 receipt = 0;
    // A deposit that comes to zero paise gets no receipt.
    if (ok && ToPaise(deposit) != 0) {
        QString why;
        receipt = WriteReceipt(ReceiptKind::Deposit, id, ToPaise(deposit), &why);
        if (!receipt) {
            ReportDataError(QStringLiteral("Error :") + why);
            ok = false;
        }
    }
    // A failed commit is treated like a failed statement, so every path that gives up here rolls
    // back.
    if (!ok || !tx.commit()) {
        // Nothing was written; the typed member stays on the screen.
        tx.rollback();
        return false;
    }

    // Only after the commit does the form return to idle; the status label keeps the saved id
    // visible.
    m_pendingPhoto.clear();
    LblStatus->setText(QStringLiteral("Member %1 saved.").arg(id));
    OfferReceipt(this, receipt);
    ClearControls(this);
    DisableControls(this);
    txtMemberId->setEnabled(true);
    cmdexit->setText(QStringLiteral("&Exit"));
    m_mode = false;
    cmdadd->setEnabled(true);
    cmdquery->setEnabled(true);
    cmdsave->setEnabled(false);
    clearPhoto();
    // An idle form shows nobody's date of birth.
    clearDob();
    return true;
}

bool FrmMember::updateMember(double deposit, qint64 cards)
{
    const QString id = txtMemid->text().trimmed();
    // The counters move by what was changed here, so a book issued or a card
    // transaction made elsewhere since the member was read is kept.
    const double depositChange = NumberText(deposit) == NumberText(m_shownDeposit) ? 0 : deposit - m_shownDeposit;
    // The card difference is added to both Cardsissued and CardsAvailable. With 2 shown and 3
    // typed, each gains 1, so a card that was out elsewhere still lowers the available count.
    const double cardsChange = double(cards) - m_shownCardsIssued;
    // A date picker keeps the last member's date over a Null field: unless the
    // date was changed here, a Null stays Null. A title that is not in the
    // list shows as none and is kept as stored.
    const QVariant issueDate = m_shownIssueDt.isNull() && MemDt->date() == m_pickerIssueDt ? Absent()
                                                                                          : QVariant(MemDt->date());
    const QVariant dob = m_shownDob.isNull() && dtpDOB->date() == m_pickerDob ? Absent() : dobValue();
    // A currentIndex below 0 means the stored title was not in the list, so the stored text from
    // m_shownTitle is written back.
    const QString title = CmbTitle->currentIndex() < 0 ? m_shownTitle : CmbTitle->currentText();
    DbTransaction tx;
    if (!tx.begun())
        return false;
    // Values bind in order: the deposit change, then the cards change twice, then the texts, dates
    // and id.
    bool ok = ExecuteStatement(
        QStringLiteral("update LibMember set Deposit=Deposit+?,Cardsissued=Cardsissued+?,Remarks='?',name='?',"
                       "CardsAvailable=CardsAvailable+?,IssueDt=?,address='?',city='?',state='?',phone='?',"
                       "title='?',months=?,dob=? where memberid='?'"),
        {depositChange, cardsChange, txtremark->text(), txtname->text().trimmed(), cardsChange, issueDate,
         TxtAdd->text().trimmed(), TxtCity->text().trimmed(), TxtState->text().trimmed(), TxtPhone->text(),
         title, NumericValue(TxtDuration->text()), dob, id});
    // A deposit changed here is money taken or paid back: it gets a receipt.
    qint64 receipt = 0;
    if (ok && ToPaise(depositChange) != 0) {
        QString why;
        // A negative change gives a receipt with a negative amount in paise, for money paid back.
        receipt = WriteReceipt(ReceiptKind::Deposit, id, ToPaise(depositChange), &why, 0, {},
                               QStringLiteral("deposit changed"));
        if (!receipt) {
            ReportDataError(QStringLiteral("Error :") + why);
            ok = false;
        }
    }
    ok = ok && tx.commit();
    if (!ok)
        tx.rollback();
    if (ok) {
        LblStatus->setText(QStringLiteral("Member %1 updated.").arg(id));
        OfferReceipt(this, receipt);
    }
    // These run even when the save failed, so the counters and the recorded deposit and cards
    // match what is stored. A second Save then finds no difference to apply again.
    rereadBrowseSet();
    showCounters();
    return ok;
}

void FrmMember::onCmdDelClicked()
{
    if (!AskYesNo(QStringLiteral("Deleting member will remove all the entries of this member. Do you want to DELETE?"),
                  QStringLiteral("Delete Confirmation"), this))
        return;
    // The day and id are read before cancelEditing clears the controls.
    const QVariant day = m_shownIssueDt;
    const QString member = txtMemid->text().trimmed();
    // A member who still holds books stays: deleting the row would leave
    // those copies out on loan to nobody. Checked in the statement itself,
    // so a book issued at another desk meanwhile counts too.
    qint64 rows = 0;
    // The held-books check sits in the delete statement, so the delete and the check see the same
    // data.
    if (!ExecuteStatement(QStringLiteral("delete from libmember where memberid = '?' and not exists"
                                         " (select 1 from bookissue where memberid = '?' and returndt is null)"),
                          {member, member}, &rows))
        return;
    // No row deleted has two causes; the count of open lendings tells them apart for the message.
    if (rows == 0) {
        const QVariant held = Db::scalar(
            QStringLiteral("select count(*) from bookissue where memberid = ? and returndt is null"), {member});
        ShowMessage(held.toLongLong() > 0
                        ? QStringLiteral("Member %1 still holds %2 book(s). Return them before deleting the member.")
                              .arg(member, held.toString())
                        : QStringLiteral("Member %1 is no longer in the library.").arg(member),
                    QStringLiteral("Delete"), MsgButtons::Ok, MsgIcon::Information, this);
        return;
    }
    // After a delete the form returns to idle, and only the deleted member's day is re-read.
    cancelEditing();
    refreshCollectionDay(day);
    ShowDone(QStringLiteral("Member %1 deleted.").arg(member), this);
}

void FrmMember::onCmdexitClicked()
{
    // The button's caption marks the state: it reads &Cancel while adding or querying, and then it
    // only leaves that state.
    if (cmdexit->text() == QLatin1String("&Cancel")) {
        cancelEditing();
        return;
    }
    // When hosted in an MDI subwindow, the subwindow is closed rather than only this widget.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void FrmMember::cancelEditing()
{
    // Returns the form to idle: the browse set, its statement and values, any pending photo and
    // the duplicate flag are dropped, so Next, Previous and rereadBrowseSet have no record to act
    // on.
    ClearControls(this);
    DisableControls(this);
    txtMemberId->setEnabled(true);
    cmdexit->setText(QStringLiteral("&Exit"));
    m_mode = false;
    cmdsave->setEnabled(false);
    cmdadd->setEnabled(true);
    cmdquery->setEnabled(true);
    CmdNext->setEnabled(false);
    CmdPrev->setEnabled(false);
    CmdIssueBook->setEnabled(false);
    CmdDel->setEnabled(false);
    Frame1->setTitle(QString());
    CmbTitle->setEnabled(false);
    setQueryColours(false);
    clearPhoto();
    clearDob();
    m_history->clear();
    m_browse = Recordset();
    m_browseStatement.clear();
    m_browseValues.clear();
    m_pendingPhoto.clear();
    m_duplicateFound = false;
}

void FrmMember::onTxtcardissueEditingFinished()
{
    // Available cards mirror the issued count while a member is typed; updateMember does not read
    // this box and moves the stored available count by the cards change instead.
    txtcardavail->setText(NumberText(NumericValue(txtcardissue->text())));
}

// ---------------------------------------------------------------------------
// Photograph

void FrmMember::onImgPhotoClicked()
{
    // A photo can be chosen only while Save is enabled, that is while adding a member or editing a
    // found one.
    if (!cmdsave->isEnabled())
        return;
    const QString chosen = choosePhotoFile();
    if (chosen.isEmpty()) {
        clearPhoto();
        return;
    }
    const QString id = txtMemid->text().trimmed();
    QPixmap picture;
    const QString target = PhotoFilePath(id, chosen);
    // The checks run in order and stop at the first failure: an id is needed to name the file, the
    // file must load as a picture, and the photo folder must exist.
    bool ok = !id.isEmpty() && picture.load(chosen) && QDir().mkpath(PhotoFolder());
    if (ok) {
        ImgPhoto->setPixmap(picture);
        // When the chosen file already is the target, it is neither removed nor copied onto
        // itself.
        const bool same = QFileInfo(chosen).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
        if (!same) {
            // QFile::copy does not overwrite an existing file, so an older photo under the same
            // name is removed first.
            if (QFileInfo::exists(target))
                QFile::remove(target);
            ok = QFile::copy(chosen, target);
        }
    }
    if (!ok) {
        ShowMessage(QStringLiteral("Not a valid picture file, try again"));
        return;
    }
    // While adding, the member row does not exist yet, so the path waits for saveNewMember.
    if (!m_mode) {
        // The member is not written yet: the path goes in with it.
        m_pendingPhoto = target;
        return;
    }
    // For an existing member the path is written at once, outside Save, and the row is re-read
    // into the browse set.
    ExecuteStatement(QStringLiteral("update libmember set photopath = '?' where memberid ='?'"), {target, id});
    rereadBrowseSet();
}

void FrmMember::loadPhoto(const QString &path)
{
    // A path that is empty or does not load as a picture leaves the photo blank rather than
    // showing the previous member's.
    clearPhoto();
    if (path.isEmpty())
        return;
    QPixmap picture;
    if (picture.load(path))
        ImgPhoto->setPixmap(picture);
}

void FrmMember::clearPhoto()
{
    ImgPhoto->clear();
}

// ---------------------------------------------------------------------------
// Collection list

void FrmMember::fillCollectionList()
{
    // Members are listed by membership date, then by id in number order.
    m_collection->setMembers(
        OpenRecordset(kCollectionSelect + QStringLiteral(" order by issuedt, length(memberid), memberid")));
}

// Reads the members of one membership date again, in place of that day's
// lines; day is the date as stored (Null for none).
void FrmMember::refreshCollectionDay(const QVariant &day)
{
    // A Null date needs "is null", because "=" matches no Null date; such members form their own
    // group of lines.
    const Recordset rs = day.isNull()
        ? OpenRecordset(kCollectionSelect + QStringLiteral(" where issuedt is null") + kByIdOrder)
        : OpenRecordset(kCollectionSelect + QStringLiteral(" where issuedt = '?'") + kByIdOrder, {day});
    // After a failed read, the list keeps that day's old lines.
    if (!rs.failed())
        m_collection->setDay(day, rs);
}

// ---------------------------------------------------------------------------
// Search and browsing

void FrmMember::onCmdqueryClicked()
{
    // Enters query mode: m_mode turns true, and Enter in the id box or in any of the five searched
    // fields runs a search.
    cmdexit->setText(QStringLiteral("&Cancel"));
    for (QLineEdit *e : {txtMemid, txtname, TxtPhone, TxtCity, TxtState, TxtAdd})
        e->setEnabled(true);
    cmdquery->setEnabled(false);
    cmdadd->setEnabled(false);
    m_mode = true;
    setQueryColours(true);
    txtname->setFocus();
    Frame1->setTitle(QStringLiteral("Provide values in boxes with yellow color and press Enter"));
}

void FrmMember::setQueryColours(bool query)
{
    // In query mode the searched boxes take the palette's tooltip background colour; leaving it
    // sets the default palette back.
    for (QLineEdit *e : {TxtPhone, TxtCity, TxtState, TxtAdd, txtMemid, txtname}) {
        if (query) {
            QPalette p = e->palette();
            p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
            e->setPalette(p);
        } else {
            e->setPalette(QPalette());
        }
    }
}

void FrmMember::openOnMember(const QString &memberId)
{
    // Follows the operator's steps: start a query, type the id and press Enter. If the id is not
    // found, the form ends idle.
    onCmdqueryClicked();
    txtMemid->setText(memberId);
    onTxtMemidReturnPressed();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->raise();
    else
        raise();
}

bool FrmMember::runSearch(const QString &statement, const QVariantList &values)
{
    // The statement and values are kept with the set; a failed read also returns false, so callers
    // check failed() before taking false as no match.
    m_browse = OpenRecordset(statement, values);
    m_browseStatement = statement;
    m_browseValues = values;
    return !m_browse.isEmpty();
}

void FrmMember::onTxtMemidReturnPressed()
{
    const QString id = txtMemid->text().trimmed();
    // An empty id lists every member, but only when the operator answers Yes.
    if (id.isEmpty()
        && ShowMessage(QStringLiteral("Do you want to see all records"), kAppTitle, MsgButtons::YesNo, MsgIcon::None,
                       this)
               != MsgAnswer::Yes)
        return;

    // The old set is dropped before the search.
    m_browse = Recordset();
    const bool found = id.isEmpty() ? runSearch(kBrowseSelect + kByIdOrder, {})
                                    : runSearch(kBrowseSelect + QStringLiteral(" where memberid = '?'") + kByIdOrder,
                                                {id});
    if (m_browse.failed()) {
        m_browse = Recordset();
        return;
    }
    if (!found) {
        ShowMessage(QStringLiteral(" NO RECORD EXISTS "));
        cancelEditing();
        return;
    }
    enterEditing();
}

void FrmMember::onFieldReturnPressed()
{
    // The condition is built from the five boxes, so any of them can narrow the search; matches
    // are ordered by name.
    const SqlCondition where = MemberFieldCondition(txtname->text(), TxtPhone->text(), TxtAdd->text(),
                                                    TxtCity->text(), TxtState->text());
    const bool found = runSearch(kBrowseSelect + where.text + QStringLiteral(" order by name"), where.values);

    if (m_browse.failed()) {
        m_browse = Recordset();
        return; // shown already; nothing is taken for "not registered"
    }
    // The same Enter does two jobs: while adding it checks for a registered duplicate, and while
    // querying it finds members to browse.
    if (!m_mode) {
        // Adding: the search tells whether the member is registered already.
        // After a duplicate, Save waits for Cancel and a fresh Add.
        if (!found) {
            // When no duplicate is found, Save is allowed only while no earlier duplicate blocks
            // it and Add has proposed an id.
            cmdsave->setEnabled(!m_duplicateFound && !txtMemid->text().trimmed().isEmpty());
            return;
        }
        // A duplicate clears the typed member and its photo, and m_duplicateFound keeps Save off
        // until Cancel and a new Add.
        ClearControls(this);
        m_pendingPhoto.clear();
        clearPhoto();
        clearDob();
        m_duplicateFound = true;
        ShowMessage(QStringLiteral("Record Already Exists"));
        cmdsave->setEnabled(false);
        return;
    }
    if (!found) {
        ClearControls(this);
        ShowMessage(QStringLiteral(" NO RECORD EXISTS "));
        cancelEditing();
        return;
    }
    enterEditing();
}

// The first member of a search is shown and can be edited.
void FrmMember::enterEditing()
{
    // The first match is shown, and Next and Previous are enabled only when there is more than
    // one.
    m_browse.moveFirst();
    showMember();
    const bool several = m_browse.recordCount() > 1;
    CmdNext->setEnabled(several);
    CmdPrev->setEnabled(several);
    for (QWidget *w : std::initializer_list<QWidget *>{txtname, TxtAdd, TxtCity, TxtState, TxtPhone, cmdsave,
                                                       CmbTitle, TxtDuration})
        w->setEnabled(true);
    // The id is locked while editing, because updateMember finds the row to change by this id.
    txtMemid->setEnabled(false);
    showPosition();
    CmdDel->setEnabled(true);
}

void FrmMember::showMember()
{
    if (m_browse.bof() || m_browse.eof())
        return;
    // The current row is read again first, so the controls show the stored data rather than data
    // as of the search.
    rereadBrowseSet();
    RecordToControls(currentRow(m_browse, BShownFields),
                     {txtMemid, MemDt, txtDeposit, txtrefund, txtcardissue, txtremark, txtname, txtcardavail,
                      txtcardret, txtcardlost, TxtAdd, TxtCity, TxtState, TxtPhone, CmbTitle, dtpDOB, TxtDuration});
    // These recorded values are what updateMember measures changes against, and what it keeps when
    // a Null date or an unlisted title was left alone.
    m_shownDeposit = m_browse.value(BDeposit).toDouble();
    m_shownCardsIssued = m_browse.value(BCardsIssued).toDouble();
    m_shownIssueDt = m_browse.value(BIssueDt);
    m_shownDob = m_browse.value(BDob);
    m_shownTitle = m_browse.text(BTitle).trimmed();
    // The picker dates are taken after filling the controls; updateMember writes Null again when
    // the field was Null and the picker still shows this date.
    m_pickerIssueDt = MemDt->date();
    // No date of birth shows as none, not as the previous member's.
    if (m_shownDob.isNull())
        clearDob();
    m_pickerDob = dtpDOB->date();
    loadPhoto(m_browse.text(BPhotoPath));
    // The history tab follows the member shown, and its lendings are read at once.
    txtMemberId->setText(m_browse.text(BMemberId));
    CmdIssueBook->setEnabled(true);
    showMemberHistory();
    showPosition();
}

void FrmMember::showPosition()
{
    // The position counts from 0, so the first of three records reads "1 of 3".
    Frame1->setTitle(QString::number(m_browse.position() + 1) + QStringLiteral(" of ")
                     + QString::number(m_browse.recordCount()));
}

// Reads the member shown again and puts the fresh row in its place in the
// browse set, which otherwise keeps the rows of the search.
void FrmMember::rereadBrowseSet()
{
    // With the set off its records there is no member to read again.
    if (m_browse.bof() || m_browse.eof())
        return;
    const int pos = m_browse.position();
    const Recordset fresh = OpenRecordset(kBrowseSelect + QStringLiteral(" where memberid = '?'"),
                                          {m_browse.text(BMemberId)});
    // When the read fails or the member is gone, the row from the search stays as it was.
    if (fresh.failed() || fresh.isEmpty())
        return;
    // In place: copying the whole set made every Next/Previous cost the
    // size of the search.
    m_browse.replaceRow(pos, fresh.rowAt(0));
}

void FrmMember::showCounters()
{
    // Only the counters and their recorded values change; the name, address and other typed fields
    // are left as they are.
    if (m_browse.bof() || m_browse.eof())
        return;
    txtDeposit->setText(m_browse.text(BDeposit));
    txtrefund->setText(m_browse.text(BRefund));
    txtcardissue->setText(m_browse.text(BCardsIssued));
    txtcardavail->setText(m_browse.text(BCardsAvailable));
    txtcardret->setText(m_browse.text(BCardsReturned));
    txtcardlost->setText(m_browse.text(BCardsLost));
    m_shownDeposit = m_browse.value(BDeposit).toDouble();
    m_shownCardsIssued = m_browse.value(BCardsIssued).toDouble();
}

void FrmMember::onCmdNextClicked()
{
    // Next stops at the last record: at position 2 of 3, 2 + 1 is not below 3.
    if (m_browse.position() + 1 >= m_browse.recordCount())
        return;
    m_browse.moveNext();
    showMember();
}

void FrmMember::onCmdPrevClicked()
{
    // Previous stops at the first record, position 0.
    if (m_browse.position() <= 0)
        return;
    m_browse.movePrevious();
    showMember();
}

// ---------------------------------------------------------------------------
// Member history

void FrmMember::onTxtMemberIdTextEdited()
{
    // textEdited fires only on typing, not on setText, so showMember's own setText keeps its
    // lendings while a typed change clears the list until Enter.
    m_history->clear();
}

void FrmMember::onTxtMemberIdReturnPressed()
{
    showMemberHistory();
}

void FrmMember::showMemberHistory()
{
    // The list is cleared first, so an id that is empty, unknown or fails to read leaves no old
    // lendings shown.
    m_history->clear();
    const QString id = txtMemberId->text().trimmed();
    if (id.isEmpty())
        return;
    // The member is checked first, so an unknown id gets a message and disables Issue Book instead
    // of showing an empty list.
    const Recordset member = OpenRecordset(QStringLiteral("select memberid from libmember where memberid ='?'"), {id});
    if (member.failed())
        return;
    if (member.isEmpty()) {
        ShowMessage(QStringLiteral(" NO MEMBER EXISTS "));
        CmdIssueBook->setEnabled(false);
        return;
    }
    const Recordset rs = OpenRecordset(
        QStringLiteral("select bi.Accessionno,bi.Issuedt,bi.Duedt,bi.returndt,bi.latefee,bt.name,bt.inenglish"
                       " from bookissue as bi,booktitle as bt,book as bk where bi.memberId = '?'"
                       " and bi.accessionno = bk.accessionno and bk.titleid = bt.titleid"
                       " order by bi.Issuedt, bi.Accessionno"),
        {id});
    if (rs.failed())
        return;
    QList<ListViewItem> items;
    items.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r) {
        // A Null or true inenglish shows the title as stored; false passes it through
        // Devlys::toUnicode.
        const bool english = rs.valueAt(r, 6).isNull() || rs.valueAt(r, 6).toBool();
        const QString title = displayText(rs.valueAt(r, 5));
        // A lending with no return date is still open and is shown in red, like the red "Issued
        // Books" caption above the list.
        const bool open = rs.valueAt(r, 3).isNull();
        items.append(ListViewItem{{displayText(rs.valueAt(r, 0)), english ? title : Devlys::toUnicode(title),
                                   displayText(rs.valueAt(r, 1)), displayText(rs.valueAt(r, 2)),
                                   displayText(rs.valueAt(r, 3)), displayText(rs.valueAt(r, 4))},
                                  open ? ListViewItem::allRed() : 0u});
    }
    m_history->setItems(std::move(items));
    // Opening the book detail from a clicked lending comes with the book
    // windows.
}
