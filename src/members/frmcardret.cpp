/*
 * Issues cards to library members, takes cards back with a refund, and records lost cards, above a
 * list of every member's card counters. The operator finds a member by typing, scanning or
 * clicking an id, then picks an operation with a radio button. That enables only the chosen
 * operation's boxes and button. Each button first reads the member again through checkMember. It
 * then runs one database transaction: a guarded counter update that refuses stale counters, any
 * card row and receipt, then a commit. transactionDone clears the amounts and redraws only that
 * member's line. m_member holds the member looked up; m_lookedUpId and m_lookingUp stop a
 * focus-out from repeating a look-up or starting one during another.
 */
#include "members/frmcardret.h"

#include "data/clock.h"
#include "data/ledger.h"
#include "data/scancodes.h"

#include "members/frmmemdtl.h"
#include "members/listviewmodel.h"
#include "widgets/recordlistmodel.h"
#include "members/memberrules.h"
#include "shell/childwindows.h"
#include "data/database.h"
#include "shell/mdimain.h"
#include "widgets/message.h"
#include "widgets/receiptslip.h"
#include "widgets/routines.h"
#include "widgets/controls.h"

#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

QUILLMERE_CHILD_WINDOW(Frmcardret)

namespace {

// The member id is bound into the '?' as text.
const QString kMemberById = QStringLiteral("select * from libmember where memberid ='?'");

// The list's columns, in the order of its fields; ids are whole numbers
// kept as text, listed in number order.
const char *const kListFields[] = {"memberid", "name", "cardsissued", "cardsreturned", "cardslost", "cardsavailable",
                                   "deposit", "refund"};
// ListField indexes both kListFields and the query's columns, which are in the same order;
// refreshMember and the list's column map depend on this.
enum ListField { LId, LName, LIssued, LReturned, LLost, LAvailable, LDeposit, LRefund };
// Sorting by length and then by text puts numeric ids in number order: "9" (length 1) comes before
// "10" (length 2).
const QString kListQuery = QStringLiteral(
    "select memberid,name,cardsissued,cardsreturned,cardslost,cardsavailable,deposit,refund from libmember"
    " order by length(memberid), memberid");





// Puts a caption label and its field in one margin-less row; the label is the field's buddy and
// the field takes the spare width.
QWidget *labelled(QWidget *parent, const QString &caption, QWidget *field)
{
    auto *box = new QWidget(parent);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, box);
    label->setBuddy(field);
    l->addWidget(label);
    l->addWidget(field, 1);
    return box;
}

// Whole cards from a typed number; fractions of a card do not count.
// A typed card count; anything but a whole number is refused with a message
// and the focus goes back to the box. Empty counts as 0.
std::optional<qint64> cardsTyped(QLineEdit *box)
{
    // An empty box gives 0 with no message; each button then refuses 0 with its own message.
    if (box->text().trimmed().isEmpty())
        return 0;
    const std::optional<qint64> n = WholeCardCount(box->text());
    if (!n) {
        ShowMessage(CardCountMessage(box->text()));
        box->setFocus();
        box->selectAll();
    }
    return n;
}

} // namespace

Frmcardret::Frmcardret(QWidget *parent) : QWidget(parent)
{
    setupUi();
    ReserveStatusLine(this);
    InstallUpperCaseKeys(this);

    // Everything is disabled first and only the typing boxes are enabled again. The deposit and
    // issue-count boxes stay disabled until the Issue option enables them.
    DisableControls(this);
    for (QLineEdit *e : {txtmemberid, txtmemid, txtcardreturn, txtrefund, txtcardlost, txtremark})
        e->setEnabled(true);
    // Both date pickers start on today's date.
    DTPreturn->setDate(Today());
    DTPlost->setDate(Today());
    // The list is read and then handed to the model, which keeps the rows; fillList drops the
    // recordset afterwards.
    readMembers();
    fillList();
    // Lost stays disabled until the lost tab finds a member or the Lost option is picked.
    Cmdlost->setEnabled(false);
    // The first thing typed is a member id.
    txtmemberid->setFocus();
}

void Frmcardret::setupUi()
{
    setWindowTitle(QStringLiteral("Card Transactions"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(MakeHeading(this, "lblHeading", QStringLiteral("CARD TRANSACTIONS")));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    outer->addWidget(SSTab1);

    // Tab 0: issue, return and lost.
    auto *ret = new QWidget(SSTab1);
    auto *retLayout = new QVBoxLayout(ret);
    auto *top = new QHBoxLayout;
    txtmemberid = MakeLineEdit(ret, "txtmemberid");
    DTPreturn = MakeDateEdit(ret, "DTPreturn");
    top->addWidget(labelled(ret, QStringLiteral("Member Id :"), txtmemberid));
    // The name tells the operator the right member was found.
    lblMemberName = new QLabel(ret);
    lblMemberName->setObjectName(QStringLiteral("lblMemberName"));
    lblMemberName->setMinimumWidth(200);
    top->addWidget(lblMemberName, 1);
    top->addWidget(labelled(ret, QStringLiteral("Date "), DTPreturn));
    retLayout->addLayout(top);

    auto *middle = new QHBoxLayout;
    fraOperation = new QGroupBox(QStringLiteral("Operation"), ret);
    fraOperation->setObjectName(QStringLiteral("fraOperation"));
    auto *opLayout = new QVBoxLayout(fraOperation);
    ChkIssue = new QRadioButton(QStringLiteral("Issue"), fraOperation);
    ChkIssue->setObjectName(QStringLiteral("ChkIssue"));
    ChkReturn = new QRadioButton(QStringLiteral("Return"), fraOperation);
    ChkReturn->setObjectName(QStringLiteral("ChkReturn"));
    ChkLost = new QRadioButton(QStringLiteral("Lost"), fraOperation);
    ChkLost->setObjectName(QStringLiteral("ChkLost"));
    opLayout->addWidget(ChkIssue);
    opLayout->addWidget(ChkReturn);
    opLayout->addWidget(ChkLost);
    middle->addWidget(fraOperation);

    auto *fields = new QGridLayout;
    TxtCardIssued = MakeLineEdit(ret, "TxtCardIssued");
    txtDeposit = MakeLineEdit(ret, "txtDeposit");
    txtcardreturn = MakeLineEdit(ret, "txtcardreturn");
    txtrefund = MakeLineEdit(ret, "txtrefund");
    txtcardlost = MakeLineEdit(ret, "txtcardlost");
    fields->addWidget(labelled(ret, QStringLiteral("Issued "), TxtCardIssued), 0, 0);
    fields->addWidget(labelled(ret, QStringLiteral("Deposit "), txtDeposit), 0, 1);
    fields->addWidget(labelled(ret, QStringLiteral("Returned "), txtcardreturn), 1, 0);
    fields->addWidget(labelled(ret, QStringLiteral("Refund "), txtrefund), 1, 1);
    fields->addWidget(labelled(ret, QStringLiteral("Lost "), txtcardlost), 2, 0);
    middle->addLayout(fields, 1);

    auto *buttons = new QVBoxLayout;
    CmdIssue = MakeButton(ret, "CmdIssue", QStringLiteral("&Issue"));
    CmdReturn = MakeButton(ret, "CmdReturn", QStringLiteral("&Return"));
    Cmdlost = MakeButton(ret, "Cmdlost", QStringLiteral("&Lost"));
    Cmdexit = MakeButton(ret, "Cmdexit", QStringLiteral("E&xit"));
    for (QPushButton *b : {CmdIssue, CmdReturn, Cmdlost, Cmdexit})
        buttons->addWidget(b);
    buttons->addStretch(1);
    middle->addLayout(buttons);
    retLayout->addLayout(middle);

    // Nine headings but only eight fields: -1 marks column 5 (Occupied), which is computed from
    // the row rather than read from it.
    m_list = new RecordListModel({QStringLiteral("MemberId"), QStringLiteral("Name"), QStringLiteral("Issued"),
                                  QStringLiteral("Returned"), QStringLiteral("Lost"), QStringLiteral("Occupied"),
                                  QStringLiteral("Available"), QStringLiteral("Deposit"), QStringLiteral("Refund")},
                                 {LId, LName, LIssued, LReturned, LLost, -1, LAvailable, LDeposit, LRefund}, this);
    // Occupied comes from CardsOccupied over issued, available, returned and lost, rounded to a
    // whole card before it is formatted.
    m_list->setColumnFunction(5, [](const Recordset::Row &r) {
        return QVariant(NumberText(std::round(CardsOccupied(r.value(LIssued).toDouble(), r.value(LAvailable).toDouble(),
                                                            r.value(LReturned).toDouble(), r.value(LLost).toDouble()))));
    });
    Lvwreturn = MakeListView(ret, "Lvwreturn", m_list);
    retLayout->addWidget(Lvwreturn, 1);
    SSTab1->addTab(ret, QStringLiteral("Card Return"));

    // Tab 1: look-up of a member whose card is lost.
    auto *lost = new QWidget(SSTab1);
    auto *lostLayout = new QVBoxLayout(lost);
    auto *lostTop = new QHBoxLayout;
    txtmemid = MakeLineEdit(lost, "txtmemid");
    DTPlost = MakeDateEdit(lost, "DTPlost");
    txtremark = MakeLineEdit(lost, "txtremark");
    lostTop->addWidget(labelled(lost, QStringLiteral("Member Id :"), txtmemid));
    lostTop->addWidget(DTPlost);
    lostLayout->addLayout(lostTop);
    lostLayout->addWidget(labelled(lost, QStringLiteral("Remark :"), txtremark));
    m_lostList = new ListViewModel({QStringLiteral("MemberId"), QStringLiteral("Name"),
                                    QStringLiteral("Membership Date"), QStringLiteral("Cards Issued"),
                                    QStringLiteral("Cards Available"), QStringLiteral("Cards Returned"),
                                    QStringLiteral("Cards Lost"), QStringLiteral("Deposit"), QStringLiteral("Refund")},
                                   this);
    Lvwlost = MakeListView(lost, "Lvwlost", m_lostList);
    lostLayout->addWidget(Lvwlost, 1);
    SSTab1->addTab(lost, QStringLiteral("Card Lost"));

    // Both id boxes are watched so that leaving one looks its id up, as Enter does.
    txtmemberid->installEventFilter(this);
    txtmemid->installEventFilter(this);

    connect(txtmemberid, &QLineEdit::returnPressed, this, &Frmcardret::onTxtmemberidReturnPressed);
    // Another id typed over the member looked up leaves no member to work
    // on (nor to propose a refund from) until it is looked up in its turn.
    connect(txtmemberid, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The check ignores case and spaces around the typed text, so retyping the same id keeps
        // the member.
        if (!m_member.isEmpty()
            && m_member.text(QStringLiteral("memberid")).compare(text.trimmed(), Qt::CaseInsensitive) != 0)
        {
            m_member = Recordset();
            lblMemberName->clear();
        }
    });
    connect(txtmemid, &QLineEdit::returnPressed, this, &Frmcardret::onTxtmemidReturnPressed);
    // Each radio button passes itself, so one handler can tell the three operations apart.
    for (QRadioButton *option : {ChkIssue, ChkReturn, ChkLost})
        connect(option, &QRadioButton::toggled, this,
                [this, option](bool checked) { onOperationToggled(option, checked); });
    // textChanged fires on setText as well as on typing, so each handler's own reset to "0" runs
    // the same handler again with that text.
    connect(txtcardreturn, &QLineEdit::textChanged, this, &Frmcardret::onTxtcardreturnTextChanged);
    connect(txtcardlost, &QLineEdit::textChanged, this, &Frmcardret::onTxtcardlostTextChanged);
    connect(CmdIssue, &QPushButton::clicked, this, &Frmcardret::onCmdIssueClicked);
    connect(Cmdlost, &QPushButton::clicked, this, &Frmcardret::onCmdlostClicked);
    connect(CmdReturn, &QPushButton::clicked, this, &Frmcardret::onCmdReturnClicked);
    connect(Cmdexit, &QPushButton::clicked, this, &Frmcardret::onCmdexitClicked);
    connect(Lvwreturn, &QTreeView::clicked, this, &Frmcardret::onLvwreturnClicked);
}

bool Frmcardret::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == txtmemberid || watched == txtmemid)) {
        // The reason and the widget receiving focus decide whether this focus loss counts as
        // leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Leaving for a message box or another window, or for a button
        // (which checks the id itself), is not leaving the box.
        const bool away = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
                          || qobject_cast<QPushButton *>(QApplication::focusWidget());
        auto *box = static_cast<QLineEdit *>(watched);
        const QString text = box->text().trimmed();
        // m_lookingUp blocks a focus-out caused during a look-up, for example by its message box,
        // from starting a second one. An empty box is never looked up.
        if (!away && !m_lookingUp && !text.isEmpty()) {
            if (watched == txtmemberid) {
                // Enter has looked this id up already, found or not.
                if (m_lookedUpId.compare(text, Qt::CaseInsensitive) != 0)
                    lookUpMember();
            } else {
                // The lost tab keeps no last id, so every focus-out with text looks it up again.
                lookUpLostMember();
            }
        }
    }
    // The event is passed on unchanged, so the box still loses focus normally.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Look-ups and the list

void Frmcardret::readMembers()
{
    // Only what the list shows: the window opens on the whole membership.
    m_members = OpenRecordset(kListQuery);
    // A member being worked on is read again too, so its counters match the fresh list; if that
    // read fails, the old record is kept.
    if (!m_member.isEmpty()) {
        Recordset again = OpenRecordset(kMemberById, {m_member.text(QStringLiteral("memberid"))});
        if (!again.failed())
            m_member = std::move(again);
    }
}

void Frmcardret::fillList()
{
    m_list->setRecords(m_members);
    // The list keeps the rows; the set is not needed any more.
    m_members = Recordset();
}

void Frmcardret::onTxtmemberidReturnPressed()
{
    // Enter on a blank box does nothing.
    if (!txtmemberid->text().trimmed().isEmpty())
        lookUpMember();
}

void Frmcardret::onTxtmemidReturnPressed()
{
    if (!txtmemid->text().trimmed().isEmpty())
        lookUpLostMember();
}

void Frmcardret::lookUpMember()
{
    m_lookingUp = true;
    Cmdexit->setText(QStringLiteral("&Cancel"));
    // A card scanned carries its member's id behind a prefix.
    const QString carded = MemberOfCardPayload(txtmemberid->text());
    // An empty result leaves the box as it was typed.
    if (!carded.isEmpty())
        txtmemberid->setText(carded);
    // The id is recorded before the read, so a later focus-out with the same id does not repeat
    // the look-up, whether the member was found or not.
    m_lookedUpId = txtmemberid->text().trimmed();
    m_member = OpenRecordset(kMemberById, {m_lookedUpId});
    lblMemberName->clear();
    // A failed read has already shown its error; m_member is emptied so that no operation uses
    // stale data.
    if (m_member.failed()) {
        m_member = Recordset();
    } else if (!m_member.isEmpty()) {
        lblMemberName->setText(m_member.text(QStringLiteral("name")));
        // Return becomes available once a member is found; Cancel disables it again.
        CmdReturn->setEnabled(true);
        Lvwreturn->setFocus();
    } else {
        RefuseScan(txtmemberid);
        ShowMessage(QStringLiteral("MemberID does not exist"));
    }
    m_lookingUp = false;
}

void Frmcardret::lookUpLostMember()
{
    m_lookingUp = true;
    Cmdexit->setText(QStringLiteral("&Cancel"));
    // Only a check that the member exists: the operations act on the member
    // looked up on the first tab.
    const QString carded = MemberOfCardPayload(txtmemid->text());
    if (!carded.isEmpty())
        txtmemid->setText(carded);
    // The result is only checked and then discarded; m_member is left as it was.
    const Recordset rs = OpenRecordset(kMemberById, {txtmemid->text().trimmed()});
    if (rs.failed()) {
        // shown already
    } else if (!rs.isEmpty()) {
        Cmdlost->setEnabled(true);
        Lvwlost->viewport()->update();
        Lvwlost->setFocus();
    } else {
        ShowMessage(QStringLiteral("MemberID does not exist"));
    }
    m_lookingUp = false;
}

void Frmcardret::onLvwreturnClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Column 0 of the list holds the member id.
    const QString id = m_list->text(index.row(), 0);
    txtmemberid->setText(id);
    // The look-up takes the focus; the detail window opened after it stays in front.
    lookUpMember();
    openMemberDetail(id);
}

void Frmcardret::openMemberDetail(const QString &memberId)
{
    MDIMain *main = MDIMain::instance();
    if (!main)
        return;
    // The child is looked up by name; if it is not a FrmMemDtl, the cast gives null and no member
    // is shown.
    if (auto *detail = qobject_cast<FrmMemDtl *>(main->showChild(QStringLiteral("FrmMemDtl"))))
        detail->showMember(memberId);
}

// ---------------------------------------------------------------------------
// Operations

void Frmcardret::onOperationToggled(QRadioButton *option, bool checked)
{
    // toggled fires for the button turned off as well as the one turned on; only the newly checked
    // one is acted on.
    if (!checked)
        return;
    // Every operation's boxes are cleared and disabled first, so amounts typed for another
    // operation never carry over.
    for (QLineEdit *e : {TxtCardIssued, txtDeposit, txtcardreturn, txtcardlost, txtrefund}) {
        e->clear();
        e->setEnabled(false);
    }
    for (QPushButton *b : {CmdIssue, Cmdlost, CmdReturn})
        b->setEnabled(false);

    // The operation is chosen from the button's caption in lower case: "Issue", "Return" or
    // "Lost".
    const QString op = option->text().toLower();
    if (op == QLatin1String("issue")) {
        CmdIssue->setEnabled(true);
        TxtCardIssued->setEnabled(true);
        txtDeposit->setEnabled(true);
        TxtCardIssued->setFocus();
    } else if (op == QLatin1String("return")) {
        CmdReturn->setEnabled(true);
        txtcardreturn->setEnabled(true);
        txtrefund->setEnabled(true);
        txtcardreturn->setFocus();
    } else if (op == QLatin1String("lost")) {
        Cmdlost->setEnabled(true);
        txtcardlost->setEnabled(true);
        txtcardlost->setFocus();
    }
}

void Frmcardret::onTxtcardreturnTextChanged(const QString &text)
{
    // No refund is proposed until an id is present and a member is looked up.
    if (text.isEmpty() || txtmemberid->text().isEmpty() || m_member.isEmpty())
        return;
    // A refund is proposed only for whole cards.
    const std::optional<qint64> whole = WholeCardCount(text);
    if (!whole) {
        txtrefund->clear();
        ShowMessage(CardCountMessage(text));
        txtcardreturn->setText(QStringLiteral("0"));
        txtcardreturn->selectAll();
        return;
    }
    const double returned = double(*whole);
    // If the count fits within the available cards, a refund is proposed from the deposit, the
    // cards issued, the cards returned and the paise still held.
    if (m_member.value(QStringLiteral("cardsavailable")).toDouble() >= returned) {
        txtrefund->setText(RefundProposalText(m_member.value(QStringLiteral("deposit")).toDouble(),
                                              m_member.value(QStringLiteral("cardsissued")).toDouble(), returned,
                                              heldPaise()));
        return;
    }
    // Too many cards: the box is reset to "0", which runs this handler again with that text.
    ShowMessage(QStringLiteral("Cards returned cannot be greater than available"));
    txtcardreturn->setText(QStringLiteral("0"));
    txtcardreturn->selectAll();
}

void Frmcardret::onTxtcardlostTextChanged(const QString &text)
{
    if (text.isEmpty() || m_member.isEmpty())
        return;
    if (!WholeCardCount(text)) {
        ShowMessage(CardCountMessage(text));
        txtcardlost->setText(QStringLiteral("0"));
        return;
    }
    // The whole-number check has passed, so the count's value is compared with the cards
    // available.
    if (NumericValue(text) > m_member.value(QStringLiteral("cardsavailable")).toDouble()) {
        ShowMessage(QStringLiteral("Cards lost cannot be greater than available"));
        txtcardlost->setText(QStringLiteral("0"));
    }
}

// The member id must be a number and the member must have been looked up;
// the member is then read again, so the checks see the counters as they are
// now, not as they were at the look-up.
bool Frmcardret::checkMember()
{
    const QString id = txtmemberid->text().trimmed();
    // An id whose numeric value is 0 is refused before any read.
    if (NumericValue(id) == 0) {
        ShowMessage(QStringLiteral("Enter Valid Member ID"));
        txtmemberid->setEnabled(true);
        txtmemberid->setFocus();
        txtmemberid->selectAll();
        return false;
    }
    // Only the member looked up under this same id is read again. A different id in the box leaves
    // m_member empty, so the click ends with "does not exist" until that id is looked up.
    if (!m_member.isEmpty() && m_member.text(QStringLiteral("memberid")).compare(id, Qt::CaseInsensitive) == 0) {
        // A read that fails (shown already) ends the click, but the member
        // stays looked up: the click works again once the library answers.
        Recordset again = OpenRecordset(kMemberById, {id});
        if (again.failed())
            return false;
        m_member = std::move(again);
    } else {
        m_member = Recordset();
    }
    if (m_member.isEmpty()) {
        ShowMessage(QStringLiteral("MemberID does not exist"));
        txtmemberid->setFocus();
        txtmemberid->selectAll();
        return false;
    }
    return true;
}

void Frmcardret::transactionDone(const QString &message)
{
    // Emptied, so a second click cannot repeat the transaction.
    for (QLineEdit *e : {TxtCardIssued, txtDeposit, txtcardreturn, txtcardlost, txtrefund})
        e->clear();
    // The member's list line is redrawn before the done message is shown.
    refreshMember();
    ShowDone(message, this);
}

qint64 Frmcardret::heldPaise() const
{
    // Example: a deposit of 500.00 and refunds of 120.50 leave 379.50 × 100 = 37950 paise.
    // qRound64 absorbs floating-point error such as 37949.999.
    return qRound64((m_member.value(QStringLiteral("deposit")).toDouble()
                     - m_member.value(QStringLiteral("refund")).toDouble())
                    * 100);
}

void Frmcardret::refreshMember()
{
    // Only the member just changed moved: read it again and redraw its line.
    const QString id = m_member.text(QStringLiteral("memberid"));
    m_member = OpenRecordset(kMemberById, {id});
    // Builds a line in kListFields order, matching the list's columns, and replaces the first row
    // whose id matches, ignoring case.
    if (!m_member.failed() && !m_member.isEmpty()) {
        Recordset::Row line;
        for (const char *field : kListFields)
            line.append(m_member.value(QLatin1String(field)));
        const Recordset &rows = m_list->records();
        for (int r = 0; r < rows.recordCount(); ++r) {
            if (displayText(rows.valueAt(r, LId)).compare(id, Qt::CaseInsensitive) == 0) {
                m_list->replaceRow(r, line);
                return;
            }
        }
    }
    // A member the list does not hold yet (registered since it was filled).
    readMembers();
    fillList();
}

void Frmcardret::onCmdIssueClicked()
{
    // If SettleDateFields refuses, nothing else is checked or written.
    if (!SettleDateFields(this))
        return;
    if (!checkMember())
        return;
    const std::optional<qint64> typed = cardsTyped(TxtCardIssued);
    if (!typed)
        return;
    const qint64 cards = *typed;
    // cardsTyped returns 0 for an empty box, so a blank count and a count of 0 both get this
    // message.
    if (TxtCardIssued->text().trimmed().isEmpty() || cards <= 0) {
        ShowMessage(QStringLiteral("Enter No. of Cards Issued"));
        TxtCardIssued->setFocus();
        return;
    }
    // Whole rupees as typed: "1,500" or "12abc" are refused, never read as 1 or 12.
    const std::optional<qint64> typedDeposit = DepositTyped(txtDeposit->text());
    if (!typedDeposit) {
        ShowMessage(QStringLiteral("enter valid deposit"));
        txtDeposit->setFocus();
        txtDeposit->selectAll();
        return;
    }
    const QString id = m_member.text(QStringLiteral("memberid"));

    // The counter update, the card row and the receipt share one transaction, so they are
    // committed together or not at all.
    DbTransaction tx;
    if (!tx.begun())
        return;
    qint64 changed = 0;
    // Guarded: another desk may have removed the member since the check; no
    // card row is written for a member who is not there.
    bool ok = ExecuteStatement(QStringLiteral("update libmember set cardsissued=cardsissued+?,"
                                              "cardsavailable=cardsavailable+?,deposit=deposit+? where memberid='?'"),
                               {cards, cards, *typedDeposit, id}, &changed);
    // A successful update that changed no row means the member no longer exists.
    if (ok && changed == 0) {
        tx.rollback();
        m_member = Recordset();
        ShowMessage(QStringLiteral("MemberID does not exist"));
        return;
    }
    ok = ok
        && ExecuteStatement(
            QStringLiteral("insert into cardsissued (memberid,cardsissued,issuedt,deposit) values('?',?,'?',?)"),
            {id, cards, DTPreturn->date(), *typedDeposit});
    // A receipt is written only for a nonzero deposit, in paise: 150 rupees becomes 15000. A
    // return of 0 means it failed.
    const qint64 receipt = ok && *typedDeposit != 0 ? writeReceipt(ReceiptKind::Card, id, *typedDeposit * 100) : 0;
    // The commit needs a receipt only when a deposit was taken.
    ok = ok && (*typedDeposit == 0 || receipt) && tx.commit();
    // Any failure rolls everything back and reads the members again, so the window matches the
    // database.
    if (!ok) {
        tx.rollback();
        readMembers();
        return;
    }
    transactionDone(QStringLiteral("Issue done"));
    OfferReceipt(this, receipt);
}

void Frmcardret::onCmdlostClicked()
{
    if (!SettleDateFields(this))
        return;
    if (!checkMember())
        return;
    const std::optional<qint64> typed = cardsTyped(txtcardlost);
    if (!typed)
        return;
    const qint64 lost = *typed;
    if (lost <= 0) {
        ShowMessage(QStringLiteral("Value Required"));
        txtcardlost->setFocus();
        return;
    }
    // The text is kept for the message; the check itself compares numbers.
    const QString available = m_member.text(QStringLiteral("cardsavailable"));
    if (double(lost) > m_member.value(QStringLiteral("cardsavailable")).toDouble()) {
        ShowMessage(QStringLiteral("Maximum cards can be lost are ") + available);
        return;
    }
    const QString id = m_member.text(QStringLiteral("memberid"));

    DbTransaction tx;
    if (!tx.begun())
        return;
    qint64 changed = 0;
    // Guarded: another desk may have taken cards since this one read them.
    bool ok = ExecuteStatement(QStringLiteral("update libmember set cardslost=cardslost+?,"
                                              "cardsavailable=cardsavailable-? where memberid='?'"
                                              " and cardsavailable >= ?"),
                               {lost, lost, id, lost}, &changed);
    if (ok && changed == 0) {
        tx.rollback();
        // The member is read again, so the message shows the current number of available cards.
        refreshMember();
        ShowMessage(QStringLiteral("Maximum cards can be lost are ") + m_member.text(QStringLiteral("cardsavailable")));
        return;
    }
    // Lost cards involve no money, so only the counters are committed.
    ok = ok && tx.commit();
    if (!ok) {
        tx.rollback();
        readMembers();
        return;
    }
    transactionDone(QStringLiteral("Lost card entry done"));
}

void Frmcardret::onCmdReturnClicked()
{
    if (!SettleDateFields(this))
        return;
    if (!checkMember())
        return;
    const std::optional<qint64> typed = cardsTyped(txtcardreturn);
    if (!typed)
        return;
    const qint64 returned = *typed;
    if (returned <= 0) {
        ShowMessage(QStringLiteral("Enter No. of Cards Returned"));
        txtcardreturn->setFocus();
        return;
    }
    const QString available = m_member.text(QStringLiteral("cardsavailable"));
    if (double(returned) > m_member.value(QStringLiteral("cardsavailable")).toDouble()) {
        ShowMessage(QStringLiteral("Maximum cards can be returned are ") + available);
        return;
    }
    // RefundTyped gives the refund in whole paise, or nothing for text it cannot read.
    const std::optional<qint64> refundPaise = RefundTyped(txtrefund->text());
    if (!refundPaise) {
        ShowMessage(QStringLiteral("enter valid refund"));
        txtrefund->setFocus();
        txtrefund->selectAll();
        return;
    }
    // No more goes back than the member paid in and has not had back.
    if (const QString refused = RefundRefusal(*refundPaise, heldPaise()); !refused.isEmpty()) {
        ShowMessage(refused);
        txtrefund->setFocus();
        txtrefund->selectAll();
        return;
    }
    // Kept in whole paise, as its receipt is.
    const double refund = double(*refundPaise) / 100;
    const QString id = m_member.text(QStringLiteral("memberid"));

    DbTransaction tx;
    if (!tx.begun())
        return;
    qint64 changed = 0;
    // Another desk may have taken the cards or paid the deposit back since.
    bool ok = ExecuteStatement(QStringLiteral("update libmember set cardsreturned=cardsreturned+?,"
                                              "cardsavailable=cardsavailable-?,refund=refund+? where memberid='?'"
                                              " and cardsavailable >= ? and deposit - refund - ? > -0.005"),
                               {returned, returned, refund, id, returned, refund}, &changed);
    if (ok && changed == 0) {
        tx.rollback();
        refreshMember();
        // The freshly read member shows which guard failed: too few cards if the count is short,
        // otherwise the refund.
        if (m_member.value(QStringLiteral("cardsavailable")).toLongLong() < returned)
            ShowMessage(QStringLiteral("Maximum cards can be returned are ")
                        + m_member.text(QStringLiteral("cardsavailable")));
        else
            ShowMessage(RefundRefusal(*refundPaise, heldPaise()));
        return;
    }
    ok = ok
        && ExecuteStatement(QStringLiteral("insert into cardsreturned values('?',?,'?',?)"),
                            {id, returned, Today(), refund});
    // The refund paid goes into the ledger as money out.
    const qint64 receipt = ok && *refundPaise != 0 ? writeReceipt(ReceiptKind::Refund, id, -*refundPaise) : 0;
    ok = ok && (*refundPaise == 0 || receipt) && tx.commit();
    if (!ok) {
        tx.rollback();
        readMembers();
        return;
    }
    transactionDone(QStringLiteral("return done"));
    OfferReceipt(this, receipt);
}

// Returns WriteReceipt's number, where 0 means no receipt was written; callers treat 0 as a
// failure only when an amount was due.
qint64 Frmcardret::writeReceipt(const QString &kind, const QString &member, qint64 paise)
{
    QString why;
    const qint64 receipt = WriteReceipt(kind, member, paise, &why);
    if (!receipt)
        ReportDataError(QStringLiteral("Error :") + why); // shown once the transaction has ended
    return receipt;
}

void Frmcardret::onCmdexitClicked()
{
    // The caption doubles as state. A look-up sets it to "&Cancel", so the first press clears the
    // form and resets it, and the next press closes the window.
    if (Cmdexit->text() == QLatin1String("&Cancel")) {
        ClearControls(this);
        m_member = Recordset();
        m_lookedUpId.clear();
        // The focus and the button to disable depend on which tab is showing.
        if (SSTab1->currentIndex() == 1) {
            txtmemid->setFocus();
            Cmdlost->setEnabled(false);
        } else {
            txtmemberid->setFocus();
            CmdReturn->setEnabled(false);
        }
        Cmdexit->setText(QStringLiteral("E&xit"));
        return;
    }
    // Inside the MDI area the sub-window is closed, so its frame closes too; otherwise the widget
    // closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
