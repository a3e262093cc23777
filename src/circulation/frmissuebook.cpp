/*
 * Runs the book transactions window. Its first tab looks up a member and a book, lends copies and
 * takes them back; the other two tabs list a member's or a copy's loan history. eventFilter
 * receives key and focus events from the member id and accession boxes. It times the keys to tell
 * a scanner from a person and, on Enter, readFacts reads the library, DeskRules decides what the
 * text means, and perform carries out the step. loadMember, showBook, issueBook and returnCopy
 * read and write the library and tell m_desk what became of each step. m_busy keeps a member load
 * from re-entering through the focus events it causes itself.
 */
#include "circulation/frmissuebook.h"

#include "circulation/circulationrules.h"
#include "circulation/loans.h"
#include "widgets/recordlistmodel.h"
#include "data/clock.h"
#include "data/globals.h"
#include "data/statements.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "widgets/controls.h"
#include "widgets/datefield.h"
#include "widgets/flexgrid.h"
#include "widgets/hinditext.h"
#include "widgets/message.h"
#include "widgets/receiptslip.h"
#include "widgets/routines.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

QUILLMERE_CHILD_WINDOW(FrmIssueBook)

namespace {

const QString kExit = QStringLiteral("&Exit");
const QString kCancel = QStringLiteral("&Cancel");
// The hints are shown in the sunken Frame1 panel while the matching box has the focus, and cleared
// when it leaves.
const QString kMemberHint = QStringLiteral("Type Memberid and press Enter or show list by clicking on button in front of");
const QString kAccessionHint = QStringLiteral("Type Accession No. and press Enter");

// loadMember reads these columns back by name: memberid, cardsavailable, cardsissued,
// cardsreturned, cardslost, phone and name.
const QString kMemberQuery = QStringLiteral(
    "select memberid,type,deposit,refund,cardsissued,remarks,name,cardsavailable,cardsreturned,cardslost,phone"
    " from libmember where memberid ='?'");
const QString kMemberExistsQuery = QStringLiteral("select memberid from libmember where memberid ='?'");
// From the member's loans to their copies, in that order: left to choose,
// the engine starts from every copy out of the library and takes far longer.
const QString kOpenLoansQuery = QStringLiteral(
    "select bi.Accessionno,bi.Issuedt,bi.Duedt from bookissue as bi cross join book as bk where bi.memberId = '?'"
    " and bk.statusid='O' and bi.accessionno=bk.accessionno and bi.returndt is null"
    " order by bi.Issuedt, bi.Accessionno");
// showBook uses statusid to refuse a copy that is L or O, and inenglish to choose the Hindi font
// for the title. The other columns are read by their aliases.
const QString kBookQuery = QStringLiteral(
    " select a.name as author,p.name as publisher,Subject,bt.name as title,b.statusid,b.inenglish"
    " from author as a,publisher as p,book as b,booktitle as bt"
    " where a.authorid = b.authorid and p.publisherid = b.publisherid and bt.titleid = b.titleid"
    " and b.accessionno = ?");

// Open loans are shown in at least this many rows of the grid.
constexpr int kGridRows = 9;

// Both the main Return key and the keypad Enter count. Any event other than a key press is no
// Enter.
bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Focus that leaves for a message box, a menu or another window has not
// left the box.
bool leftForAnotherWindow(const QEvent *event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// Closing the window takes the focus from its boxes too; that is no lookup.
bool closing(const QWidget *window)
{
    return !window->isVisible();
}

// The label becomes the field's buddy, so its & mnemonic moves the focus into the field. The field
// takes all the spare width.
QWidget *labelled(QWidget *parent, QLabel *label, QWidget *field)
{
    auto *box = new QWidget(parent);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    label->setParent(box);
    label->setBuddy(field);
    l->addWidget(label);
    l->addWidget(field, 1);
    return box;
}

QWidget *labelled(QWidget *parent, const QString &caption, QWidget *field)
{
    return labelled(parent, new QLabel(caption), field);
}

// Shown, and can be selected with the mouse to copy, but Tab passes it by.
QLineEdit *readOnlyBox(QWidget *parent, const char *name)
{
    QLineEdit *e = MakeLineEdit(parent, name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

// Used on both history tabs, where rows with no return date are drawn red by setRedWhenNull.
QWidget *legend(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    auto *issued = new QLabel(QStringLiteral("Issued Books"), box);
    issued->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    l->addWidget(issued);
    l->addWidget(new QLabel(QStringLiteral("Books Inside Library"), box));
    return box;
}

// Opens the book detail window and calls its showBook slot by name. With no main window, or when
// the child does not open, nothing happens.
void openBookDetail(qlonglong accessionNo)
{
    MDIMain *main = MDIMain::instance();
    if (!main)
        return;
    if (QWidget *w = main->showChild(QStringLiteral("FrmBookDtl")))
        QMetaObject::invokeMethod(w, "showBook", Q_ARG(qlonglong, accessionNo));
}

} // namespace

FrmIssueBook::FrmIssueBook(QWidget *parent) : QWidget(parent)
{
    setupUi();
    InstallUpperCaseKeys(this);

    move(TwipsToPixels(200), TwipsToPixels(200));
    SSTab1->setCurrentIndex(0);
    // The rules are read before the desk is cleared, so the first due date offered follows the
    // library's loan period. A read failure is shown and the desk keeps its default rules.
    readRules();
    // memberCleared also offers today's dates, which showDates then puts into the two date boxes.
    m_desk.memberCleared(Today());
    showDates();
    // Every control is disabled, and then the three entry boxes are enabled again: the member id
    // box and the boxes of the two history tabs.
    DisableControls(this);
    for (QLineEdit *e : {TxtMemberId, txtmemid, txtaccno})
        e->setEnabled(true);

    Class1::AddColumn(MSFMember, {QStringLiteral("Accession No"), QStringLiteral("Issue Date"), QStringLiteral("Due Date")});
    MSFMember->setColWidth(0, 200);
    MSFMember->setColWidth(1, 1200);
    MSFMember->setColWidth(2, 1300);
    MSFMember->setColWidth(3, 1330);
    // The row before the loans is counted too. chooseLoanRow and askReturn read loans from matrix
    // row 1 on.
    MSFMember->setRows(kGridRows + 1);
    // The dates of a loan are read without scrolling.
    MSFMember->setMinimumWidth(MSFMember->sizeHint().width());

    // Loaded once, in name order. searchMemberList's halving search relies on this order. A failed
    // read leaves the list empty.
    const Recordset members = OpenRecordset(QStringLiteral("select memberid,name from libmember order by name,memberid"));
    if (members.failed())
        ShowMessage(QStringLiteral("Error :") + members.error());
    else
        m_memberList->setRecords(members);
    ReserveStatusLine(this);
    TxtMemberId->setFocus();
}

void FrmIssueBook::setupUi()
{
    // Builds the three tabs and connects every signal. The event filter installed near the end
    // sends the desk boxes' keys and focus to eventFilter.
    setWindowTitle(QStringLiteral("Book Transactions"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(MakeHeading(this, "lblHeading", QStringLiteral("BOOK TRANSACTIONS")));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    outer->addWidget(SSTab1, 1);

    // Tab 0: the member, the book and the buttons.
    auto *desk = new QWidget(SSTab1);
    auto *deskLayout = new QVBoxLayout(desk);

    auto *memberBox = new QGroupBox(desk);
    auto *memberLayout = new QGridLayout(memberBox);
    TxtMemberId = MakeLineEdit(memberBox, "TxtMemberId");
    CmdHelp = MakeButton(memberBox, "CmdHelp", QStringLiteral("..."));
    CmdHelp->setFixedWidth(TwipsToPixels(400));
    Label4 = new QLabel(QStringLiteral("&Member Id"));
    Label4->setObjectName(QStringLiteral("Label4"));
    // Mouse tracking lets eventFilter change Label4's cursor on each MouseMove. It shows a
    // pointing hand only while a member id is typed, since a click then opens that member.
    Label4->setMouseTracking(true);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(labelled(memberBox, Label4, TxtMemberId), 1);
    idRow->addWidget(CmdHelp);
    TxtMemberName = readOnlyBox(memberBox, "TxtMemberName");
    TxtPhone = readOnlyBox(memberBox, "TxtPhone");
    lblFree = new QLabel(memberBox);
    lblFree->setObjectName(QStringLiteral("lblFree"));
    lblavail = new QLabel(memberBox);
    lblavail->setObjectName(QStringLiteral("lblavail"));
    for (QLabel *l : {lblFree, lblavail}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(TwipsToPixels(600));
    }
    memberLayout->addLayout(idRow, 0, 0);
    memberLayout->addWidget(labelled(memberBox, QStringLiteral("Member Name "), TxtMemberName), 1, 0);
    memberLayout->addWidget(labelled(memberBox, QStringLiteral("Phone No.  "), TxtPhone), 2, 0);
    auto *counters = new QHBoxLayout;
    counters->addWidget(labelled(memberBox, QStringLiteral("Cards Free"), lblFree));
    counters->addWidget(labelled(memberBox, QStringLiteral("Currently Issued "), lblavail));
    memberLayout->addLayout(counters, 3, 0);

    auto *loansBox = new QGroupBox(QStringLiteral("Book Issued (Click on approprite book to return)"), memberBox);
    auto *loansLayout = new QVBoxLayout(loansBox);
    MSFMember = new FlexGrid(loansBox);
    MSFMember->setObjectName(QStringLiteral("MSFMember"));
    MSFMember->verticalHeader()->setDefaultSectionSize(TwipsToPixels(350));
    MSFMember->setAlternatingRowColors(false);
    loansLayout->addWidget(MSFMember);
    // The fee of the loan chosen for return, seen before it is taken.
    lblFee = new QLabel(loansBox);
    lblFee->setObjectName(QStringLiteral("lblFee"));
    loansLayout->addWidget(lblFee);
    // A row is drawn red when its due-date value is a date before today. Padding rows hold no date
    // and stay plain.
    MSFMember->gridModel()->setRowForeground(
        [](const QVariantList &row) {
            const QVariant due = row.value(2); // the grid's column 3
            return due.typeId() == QMetaType::QDate && due.toDate() < Today();
        },
        QColor(Qt::red));
    memberLayout->addWidget(loansBox, 0, 1, 5, 1);
    memberLayout->setColumnStretch(1, 1);

    auto *bookBox = new QGroupBox(desk);
    auto *bookLayout = new QGridLayout(bookBox);
    TxtAccession = MakeLineEdit(bookBox, "TxtAccession");
    TxtAccession->setToolTip(QStringLiteral("Enter Accession No of book to issue"));
    txtTitle = readOnlyBox(bookBox, "txtTitle");
    txtAuthor = readOnlyBox(bookBox, "txtAuthor");
    txtPublisher = readOnlyBox(bookBox, "txtPublisher");
    txtSubject = readOnlyBox(bookBox, "txtSubject");
    DTPIssue = MakeDateEdit(bookBox, "DTPIssue");
    DTPDue = MakeDateEdit(bookBox, "DTPDue");
    bookLayout->addWidget(labelled(bookBox, QStringLiteral("&Accession No "), TxtAccession), 0, 0);
    bookLayout->addWidget(labelled(bookBox, QStringLiteral("Title "), txtTitle), 1, 0, 1, 2);
    bookLayout->addWidget(labelled(bookBox, QStringLiteral("Author "), txtAuthor), 2, 0);
    bookLayout->addWidget(labelled(bookBox, QStringLiteral("Publisher "), txtPublisher), 2, 1);
    bookLayout->addWidget(labelled(bookBox, QStringLiteral("Subject "), txtSubject), 3, 0);
    bookLayout->addWidget(labelled(bookBox, QStringLiteral("Issue Date "), DTPIssue), 4, 0);
    bookLayout->addWidget(labelled(bookBox, QStringLiteral("Due Date "), DTPDue), 4, 1);

    // With a scanner, a book scanned for the member at the desk goes out at
    // once. Off whenever the desk opens, so a tick left by another user or
    // another day lends nothing by surprise.
    chkIssueOnScan = new QCheckBox(QStringLiteral("Issue on sca&n"), bookBox);
    chkIssueOnScan->setObjectName(QStringLiteral("chkIssueOnScan"));
    // Ticked by a click or Alt+N, it leaves the cursor where the scanner types.
    chkIssueOnScan->setFocusPolicy(Qt::NoFocus);
    // The rules, not the window, decide what a scan does, so the tick is handed to m_desk at once,
    // together with the banner.
    connect(chkIssueOnScan, &QCheckBox::toggled, this, [this](bool on) {
        m_desk.setIssueOnScan(on);
        lblIssueOnScan->setVisible(on);
    });
    bookLayout->addWidget(chkIssueOnScan, 0, 1);

    auto *buttons = new QHBoxLayout;
    cmdIssueBook = MakeButton(desk, "cmdIssueBook", QStringLiteral("&Issue Book"));
    cmdreturn = MakeButton(desk, "cmdreturn", QStringLiteral("&Return Book"));
    CmdExit = MakeButton(desk, "CmdExit", kExit);
    buttons->addStretch(1);
    for (QPushButton *b : {cmdIssueBook, cmdreturn, CmdExit})
        buttons->addWidget(b);
    cmdIssueBook->setEnabled(false);
    cmdreturn->setEnabled(false);
    // Said beside the buttons while it is on; its room is kept, so nothing
    // moves when it shows.
    lblIssueOnScan = new QLabel(QStringLiteral("ISSUE ON SCAN is on: a book scanned is lent at once"), desk);
    lblIssueOnScan->setObjectName(QStringLiteral("lblIssueOnScan"));
    lblIssueOnScan->setStyleSheet(QStringLiteral("QLabel { color: #0d47a1; font-weight: bold; }"));
    QSizePolicy keepRoom = lblIssueOnScan->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    lblIssueOnScan->setSizePolicy(keepRoom);
    lblIssueOnScan->hide();
    buttons->insertWidget(0, lblIssueOnScan);

    Frame1 = new QLabel(desk);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Panel);
    Frame1->setFrameShadow(QFrame::Sunken);
    Frame1->setMinimumHeight(TwipsToPixels(300));

    deskLayout->addWidget(memberBox, 1);
    deskLayout->addWidget(bookBox);
    deskLayout->addLayout(buttons);
    deskLayout->addWidget(Frame1);

    // The member list pops up over the desk, under the member id box.
    FrameMem = new QFrame(desk);
    FrameMem->setObjectName(QStringLiteral("FrameMem"));
    FrameMem->setFrameShape(QFrame::Box);
    FrameMem->setAutoFillBackground(true);
    auto *memLayout = new QVBoxLayout(FrameMem);
    memLayout->addWidget(new QLabel(QStringLiteral("Member List"), FrameMem));
    TxtMem = MakeLineEdit(FrameMem, "TxtMem");
    TxtMem->setToolTip(QStringLiteral("Enter member name to select from list"));
    memLayout->addWidget(TxtMem);
    // Shows the query's name, then its id. searchMemberList searches the records by name, and
    // chooseListedMember takes the id from the second column.
    m_memberList = new RecordListModel({QStringLiteral("Name"), QStringLiteral("ID")}, {1, 0}, this);
    lvwMember = MakeListView(FrameMem, "lvwMember", m_memberList);
    lvwMember->setSelectionMode(QAbstractItemView::SingleSelection);
    memLayout->addWidget(lvwMember);
    FrameMem->resize(TwipsToPixels(4500), TwipsToPixels(3600));
    FrameMem->hide();

    SSTab1->addTab(desk, QStringLiteral("Issue/Return"));

    // Tab 1: every book a member has borrowed.
    auto *byMember = new QWidget(SSTab1);
    auto *byMemberLayout = new QVBoxLayout(byMember);
    txtmemid = MakeLineEdit(byMember, "txtmemid");
    auto *memTop = new QHBoxLayout;
    memTop->addWidget(labelled(byMember, QStringLiteral("Member Id "), txtmemid));
    memTop->addStretch(1);
    memTop->addWidget(legend(byMember));
    byMemberLayout->addLayout(memTop);
    m_memberHistory = new RecordListModel({QStringLiteral("Accession Number"), QStringLiteral("Issue Date"),
                                           QStringLiteral("Due Date"), QStringLiteral("Return Date"),
                                           QStringLiteral("Fine")},
                                          {0, 1, 2, 3, 4}, this);
    // Loans with no return date, copies still out, are drawn red, as the legend explains.
    m_memberHistory->setRedWhenNull(3);
    lvwissue = MakeListView(byMember, "lvwissue", m_memberHistory);
    byMemberLayout->addWidget(lvwissue, 1);
    SSTab1->addTab(byMember, QStringLiteral("Book Issue Detail (Member wise)"));

    // Tab 2: every member who has borrowed a book.
    auto *byBook = new QWidget(SSTab1);
    auto *byBookLayout = new QVBoxLayout(byBook);
    txtaccno = MakeLineEdit(byBook, "txtaccno");
    auto *accTop = new QHBoxLayout;
    accTop->addWidget(labelled(byBook, QStringLiteral("Accession Number "), txtaccno));
    accTop->addStretch(1);
    accTop->addWidget(legend(byBook));
    byBookLayout->addLayout(accTop);
    m_bookHistory = new RecordListModel({QStringLiteral("MemberId"), QStringLiteral("Issue Date"),
                                         QStringLiteral("Due Date"), QStringLiteral("Return Date"),
                                         QStringLiteral("Fine")},
                                        {0, 1, 2, 3, 4}, this);
    m_bookHistory->setRedWhenNull(3);
    lvwbooklog = MakeListView(byBook, "lvwbooklog", m_bookHistory);
    byBookLayout->addWidget(lvwbooklog, 1);
    SSTab1->addTab(byBook, QStringLiteral("Book Issue Detail (Book wise)"));

    // These are installed after every widget exists. eventFilter tells the watched objects apart
    // by pointer.
    for (QObject *o : std::initializer_list<QObject *>{TxtMemberId, TxtAccession, Label4, lvwMember, txtmemid,
                                                       txtaccno, TxtMem})
        o->installEventFilter(this);

    // A changed issue date moves the due date at once, so the dates shown
    // are the dates written.
    connect(DTPIssue, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        // showDates sets both boxes under m_showingDates, so its own dateChanged signals are not
        // taken for the operator's edits.
        if (m_showingDates)
            return;
        // setIssueDate has moved the due date by the loan period, so both boxes are shown again.
        m_desk.setIssueDate(d);
        showDates();
    });
    connect(DTPDue, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        // A due date set by hand is kept as it is; the issue date is not touched.
        if (!m_showingDates)
            m_desk.setDueDate(d);
    });
    connect(CmdHelp, &QPushButton::clicked, this, &FrmIssueBook::onCmdHelpClicked);
    connect(cmdIssueBook, &QPushButton::clicked, this, &FrmIssueBook::onCmdIssueBookClicked);
    connect(cmdreturn, &QPushButton::clicked, this, &FrmIssueBook::onCmdreturnClicked);
    connect(CmdExit, &QPushButton::clicked, this, &FrmIssueBook::onCmdExitClicked);
    connect(MSFMember, &QAbstractItemView::clicked, this, &FrmIssueBook::onMSFMemberClicked);
    // A number typed over the book looked up is not that book any more:
    // nothing is issued until it has been looked up in its turn.
    connect(TxtAccession, &QLineEdit::textEdited, this, [this] {
        m_bookLookedUp.clear();
        cmdIssueBook->setEnabled(false);
        clearBookFields();
    });
    // Likewise a member id typed over the member at the desk: the loans
    // shown are the old member's until the new one is looked up.
    connect(TxtMemberId, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Typing the same id again (case ignored) leaves the desk as it is.
        if (text.trimmed().compare(m_memberId, Qt::CaseInsensitive) == 0)
            return;
        cmdIssueBook->setEnabled(false);
        cmdreturn->setEnabled(false);
        // The loan picked for return belonged to the old member. Forgetting it keeps Return Book
        // from returning that loan in the new member's name.
        m_selectedAccession = 0;
        m_selectedDue = QDate();
    });
    connect(lvwMember, &QAbstractItemView::doubleClicked, this, &FrmIssueBook::chooseListedMember);
    connect(lvwissue, &QAbstractItemView::clicked, this, &FrmIssueBook::onLvwissueClicked);
    connect(lvwbooklog, &QAbstractItemView::clicked, this, &FrmIssueBook::onLvwbooklogClicked);
    // Emptying the box empties its list; eventFilter also empties it on any key.
    connect(txtmemid, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.isEmpty())
            m_memberHistory->clear();
    });
    connect(txtaccno, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.isEmpty())
            m_bookHistory->clear();
    });
    // Tabs 1 and 2 enable their entry box and give it the focus. Switching to tab 0 leaves the
    // focus alone.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int tab) {
        QLineEdit *entry = tab == 1 ? txtmemid : tab == 2 ? txtaccno : nullptr;
        if (entry) {
            entry->setEnabled(true);
            entry->setFocus();
        }
    });
}

// ---------------------------------------------------------------------------
// Keys and focus

bool FrmIssueBook::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The two desk boxes are handled here. Every key is timed, Enter ends a code, and a focus
    // change either shows a hint or looks up what the box holds.
    if (watched == TxtMemberId || watched == TxtAccession) {
        const DeskBox box = watched == TxtMemberId ? DeskBox::MemberId : DeskBox::Accession;
        auto *field = static_cast<QLineEdit *>(watched);
        if (isEnterKey(event)) {
            // A scanner ends its code with Enter at once; a person takes a
            // moment after the last key.
            noteKey(box, event);
            // Also reached while the box is disabled: another window hands a
            // member or a book over this way.
            if (!field->text().trimmed().isEmpty())
                entered(box);
            // Enter is consumed in every case, so the line edit never sees it, even when the box
            // is empty.
            return true;
        }
        // Every key press is timed; noteKey itself skips keys that type nothing.
        if (type == QEvent::KeyPress)
            noteKey(box, event);
        // Emptying the accession box, seen on key release after the text has changed, forgets the
        // book and turns Issue off.
        if (type == QEvent::KeyRelease && box == DeskBox::Accession && field->text().trimmed().isEmpty()) {
            cmdIssueBook->setEnabled(false);
            clearBookFields();
            m_bookLookedUp.clear();
        } else if (type == QEvent::FocusIn) {
            setHint(box == DeskBox::MemberId ? kMemberHint : kAccessionHint);
            if (box == DeskBox::Accession) {
                // Back from the grid of loans to the book looked up.
                cmdIssueBook->setEnabled(!m_memberId.isEmpty() && m_cardsFree > 0 && m_desk.bookShown() > 0);
                cmdreturn->setEnabled(false);
            }
        } else if (type == QEvent::FocusOut && !leftForAnotherWindow(event) && !closing(this)) {
            // A move to the list button keeps the typed id un-looked-up, so the list can open. The
            // hint also stays.
            if (box == DeskBox::MemberId && QApplication::focusWidget() == CmdHelp)
                return QWidget::eventFilter(watched, event);
            setHint(QString());
            // Nothing is looked up while a load runs, since its own focus moves would re-enter.
            // Nothing is looked up either when the focus goes to Exit/Cancel, so cancelling loads
            // nobody.
            if (!m_busy && QApplication::focusWidget() != CmdExit)
                left(box);
        }
    } else if (watched == Label4) {
        if (type == QEvent::Enter || type == QEvent::MouseMove)
            Label4->setCursor(TxtMemberId->text().trimmed().isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        else if (type == QEvent::MouseButtonRelease)
            onLabel4Clicked();
    } else if (watched == TxtMem) {
        if (type == QEvent::KeyRelease)
            onTxtMemKeyReleased();
    } else if (watched == lvwMember && type == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (isEnterKey(event)) {
            chooseListedMember();
            return true;
        }
        // Letters, dots and spaces typed in the list are added to the search text, and the list
        // jumps to the first match. Other keys go to the list itself.
        const QString t = ke->text().toUpper();
        if (t.size() == 1
            && ((t.at(0) >= QLatin1Char('A') && t.at(0) <= QLatin1Char('Z')) || t.at(0) == QLatin1Char('.')
                || t.at(0) == QLatin1Char(' '))) {
            TxtMem->setText(TxtMem->text() + t);
            searchMemberList();
            return true;
        }
    } else if (watched == txtmemid || watched == txtaccno) {
        if (type == QEvent::KeyPress) {
            // Any key empties the list; it comes back on Enter.
            (watched == txtmemid ? m_memberHistory : m_bookHistory)->clear();
            if (isEnterKey(event)) {
                if (watched == txtmemid)
                    showMemberHistory();
                else
                    showBookHistory();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A scanner types a whole code within a few milliseconds a key; a person
// takes longer between keys, and corrects with Backspace.
void FrmIssueBook::noteKey(DeskBox box, QEvent *event)
{
    // A gap over 50 ms between keys, or a Backspace or Delete, marks the burst slow, which means
    // typed by hand.
    constexpr ulong kScannerGap = 50; // ms
    auto *ke = static_cast<QKeyEvent *>(event);
    QLineEdit *field = box == DeskBox::MemberId ? TxtMemberId : TxtAccession;
    KeyBurst &k = m_keys[int(box)];
    // This is read before the key reaches the box, so it describes the text the key is about to
    // replace or extend.
    const bool replacesAll = field->text().isEmpty() || field->selectedText() == field->text();
    if (ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete) {
        k.slow = true;
        return;
    }
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
        // Enter is not counted; it only checks the last gap. Example: keys at 0, 8 and 16 ms with
        // Enter at 20 ms stay a scan, but Enter at 300 ms marks the burst slow.
        if (k.keys > 0 && ke->timestamp() > k.last + kScannerGap)
            k.slow = true;
        return;
    }
    // Keys that type nothing printable, and Ctrl or Alt shortcuts, neither count nor reset the
    // burst.
    if (ke->text().isEmpty() || !ke->text().at(0).isPrint() || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    // A key typed into an empty box, or over a selection of the whole text, starts a new burst. A
    // key added to existing text keeps counting, but a late one marks the burst slow.
    if (replacesAll)
        k = KeyBurst();
    else if (k.keys > 0 && ke->timestamp() > k.last + kScannerGap)
        k.slow = true;
    ++k.keys;
    k.last = ke->timestamp();
}

Keying FrmIssueBook::keying(DeskBox box) const
{
    // Scanned only when at least one key was counted and none came slowly. An empty burst, as
    // after a reset, counts as by hand.
    const KeyBurst &k = m_keys[int(box)];
    // A text put there by another window was typed by nobody: it is taken
    // as typed by hand.
    return k.keys > 0 && !k.slow ? Keying::Scanned : Keying::ByHand;
}

void FrmIssueBook::setHint(const QString &hint)
{
    Frame1->setText(hint);
}

// The member id box with its text selected, so that the next id typed or
// scanned replaces the last one.
void FrmIssueBook::focusMemberId()
{
    // Enabled first, because a loaded member leaves this box disabled.
    TxtMemberId->setEnabled(true);
    TxtMemberId->setFocus();
    TxtMemberId->selectAll();
}

// With a member at the desk the cursor waits here: the next scan is a book
// to lend or to take back, or another member's card.
void FrmIssueBook::focusAccession()
{
    TxtAccession->setEnabled(true);
    TxtAccession->setFocus();
    TxtAccession->selectAll();
}

// ---------------------------------------------------------------------------
// What was entered

bool FrmIssueBook::readFacts(const QString &text, DeskBox box, DeskFacts *facts)
{
    const DeskText t = ReadDeskText(text);
    // A card names its member in either box. A plain text is looked up as a member id only when it
    // was typed in the member id box.
    const QString memberId = !t.cardMember.isEmpty() ? t.cardMember : box == DeskBox::MemberId ? t.asMemberId : QString();
    if (!memberId.isEmpty()) {
        const Recordset member = OpenRecordset(kMemberExistsQuery,
                                               {memberId});
        if (member.failed()) {
            ShowMessage(QStringLiteral("Error :") + member.error());
            return false;
        }
        facts->member = !member.isEmpty();
        // The id as stored replaces the one typed, so later comparisons and loads use the
        // library's spelling.
        facts->memberId = facts->member ? member.text(0) : QString();
    }
    // Returns true with the facts partly filled. Finding no member or no copy is not an error;
    // only a failed read stops with false.
    if (!t.accession)
        return true;
    const Recordset copy = OpenRecordset(QStringLiteral("select statusid from book where accessionno = ?"), {*t.accession});
    if (copy.failed()) {
        ShowMessage(QStringLiteral("Error :") + copy.error());
        return false;
    }
    if (copy.isEmpty())
        return true;
    facts->copy = true;
    const QString status = copy.text(0).trimmed().toUpper();
    // Only the first letter of the status is kept, upper-cased. An empty status becomes a null
    // QChar, which matches none of I, O and L.
    facts->status = status.isEmpty() ? QChar() : status.at(0);
    // The borrower and due date are read only for a copy that is out.
    if (facts->status != QLatin1Char('O'))
        return true;
    const Recordset loan = OpenRecordset(
        QStringLiteral("select MemberId, Duedt from bookissue where Accessionno = ? and returnDt is null"), {*t.accession});
    if (loan.failed()) {
        ShowMessage(QStringLiteral("Error :") + loan.error());
        return false;
    }
    // An O copy with no open loan keeps an empty borrower, which DeskRules does not treat as out.
    if (!loan.isEmpty()) {
        facts->borrower = displayText(loan.valueAt(0, 0)).trimmed();
        facts->due = loan.valueAt(0, 1).toDate();
    }
    return true;
}

void FrmIssueBook::entered(DeskBox box)
{
    // No decision is made during a member load, which can itself reach here through the focus
    // moves it causes.
    if (m_busy)
        return;
    QLineEdit *field = box == DeskBox::MemberId ? TxtMemberId : TxtAccession;
    const QString text = field->text().trimmed();
    // The keying is read before the burst is reset, so the next code is timed from scratch.
    const Keying how = keying(box);
    m_keys[int(box)] = KeyBurst();
    // The raw text is remembered, so left() does not look the same book up again when the focus
    // leaves.
    if (box == DeskBox::Accession)
        m_bookLookedUp = field->text();
    DeskFacts facts;
    // The rules are read again on every entry, so a changed fee or loan period applies at once.
    // Any failed read stops here, with its error shown.
    if (!readRules() || !readFacts(text, box, &facts))
        return;
    perform(m_desk.entered(text, box, how, facts), box, facts);
}

// Leaving a box looks up what it holds, and no more: a return is offered
// and a book lent only on Enter.
void FrmIssueBook::left(DeskBox box)
{
    if (box == DeskBox::MemberId) {
        const QString id = TxtMemberId->text().trimmed();
        // A disabled box means a member is already at the desk; the same id (case ignored) needs
        // no reload.
        if (!TxtMemberId->isEnabled() || id.isEmpty() || id.compare(m_memberId, Qt::CaseInsensitive) == 0)
            return;
        DeskFacts facts;
        if (!readFacts(id, box, &facts))
            return;
        // This only looks the member up. A copy's number scanned into this box is not offered for
        // return on leaving.
        if (facts.member)
            loadMember(facts.memberId);
        else
            refuse(kNoMemberText, TxtMemberId, false);
        return;
    }
    const QString text = TxtAccession->text();
    // Compared with the exact untrimmed text last looked up, so only a changed text is looked up
    // again.
    if (text.trimmed().isEmpty() || text == m_bookLookedUp)
        return;
    m_bookLookedUp = text;
    // Leaving reads the leading number loosely. A text with no number gives 0, for which showBook
    // runs no query.
    const std::optional<qlonglong> accession = AccessionFromText(text, AccessionEntry::Leaving);
    // With leaving true, a refusal does not pull the focus back into the box, and the title takes
    // the leaving font size.
    showBook(accession.value_or(0), true);
}

void FrmIssueBook::perform(const DeskOutcome &outcome, DeskBox box, const DeskFacts &facts)
{
    QLineEdit *field = box == DeskBox::MemberId ? TxtMemberId : TxtAccession;
    switch (outcome.step) {
    case DeskStep::Nothing:
        return;
    case DeskStep::Refuse:
        // A refusal in the accession box also forgets the book shown, so Issue cannot lend it
        // afterwards.
        if (box == DeskBox::Accession) {
            cmdIssueBook->setEnabled(false);
            clearBookFields();
            m_desk.bookCleared();
        }
        refuse(outcome.message, field);
        return;
    case DeskStep::LoadMember: {
        // A member's card scanned into the accession box is not left there to be read as an
        // accession number.
        if (field == TxtAccession)
            TxtAccession->clear();
        // A book handed over before the member is looked up once they come.
        const bool bookWaiting = m_memberId.isEmpty() && m_desk.bookShown() > 0;
        if (loadMember(outcome.member) && bookWaiting)
            entered(DeskBox::Accession);
        return;
    }
    case DeskStep::AskReturn:
        // alsoMember is passed only when the number went into the member id box and is also a
        // member's id. On No, that member is then brought to the desk.
        askReturn(outcome.accession, outcome.member, facts.due,
                  box == DeskBox::MemberId && facts.member ? facts.memberId : QString());
        return;
    case DeskStep::ShowBook:
        showBook(outcome.accession);
        return;
    case DeskStep::IssueBook:
        // showBook reads the copy again first. A copy that is no longer lendable is refused there,
        // and nothing is issued.
        if (showBook(outcome.accession))
            issueBook(outcome.accession);
        return;
    case DeskStep::ReturnCopy:
        returnCopy(outcome.accession, outcome.member);
        return;
    }
}

void FrmIssueBook::refuse(const QString &message, QLineEdit *field, bool refocus)
{
    RefuseScan(field);
    ShowRefused(message, this);
    // An id handed over for nobody leaves the member at the desk as it was.
    if (field == TxtMemberId && !TxtMemberId->isEnabled() && !m_memberId.isEmpty())
        TxtMemberId->setText(m_memberId);
    // With refocus false, the focus stays where the operator moved it, as when leaving a box.
    if (refocus && field->isEnabled()) {
        field->setFocus();
        field->selectAll();
    }
}

// ---------------------------------------------------------------------------
// Member

bool FrmIssueBook::loadMember(const QString &id, bool refresh)
{
    // m_busy guards against re-entry, since the focus moves and text changes below raise events
    // that would start another load.
    if (m_busy || id.trimmed().isEmpty())
        return false;
    // The rollback resets m_busy on every return path, early ones included.
    QScopedValueRollback<bool> busy(m_busy, true);
    const Recordset member = OpenRecordset(kMemberQuery, {id.trimmed()});
    if (member.failed()) {
        ShowMessage(QStringLiteral("Error :") + member.error());
        return false;
    }
    if (member.isEmpty()) {
        // With the member id box disabled, because a member is already here, the refusal goes to
        // the accession box instead.
        refuse(kNoMemberText, TxtMemberId->isEnabled() ? TxtMemberId : TxtAccession);
        return false;
    }
    // From here on the id as stored is used, not the text passed in.
    const QString memberId = member.text(QStringLiteral("memberid"));
    const Recordset loans = OpenRecordset(kOpenLoansQuery, {memberId});
    if (loans.failed()) {
        ShowMessage(QStringLiteral("Error :") + loans.error());
        return false;
    }
    // Compared with the member before this load. It decides whether the dates restart and the
    // chosen loan is dropped.
    const bool otherMember = memberId.compare(m_memberId, Qt::CaseInsensitive) != 0;
    m_cardsFree = member.value(QStringLiteral("cardsavailable")).toLongLong();
    // A refresh keeps the operator's dates only for the same member; a refresh naming someone else
    // loads them as a new member.
    if (refresh && !otherMember) {
        m_desk.memberRefreshed(m_cardsFree);
    } else {
        // Each member who comes to the desk starts from today's dates.
        m_desk.memberLoaded(memberId, m_cardsFree, Today());
        showDates();
    }
    m_memberId = memberId;
    lblFree->setText(QString::number(m_cardsFree));
    // Books out are worked out from the card counters. Example: 5 issued, 2 free, 2 returned and 0
    // lost shows 1.
    lblavail->setText(QString::number(BooksOut(member.value(QStringLiteral("cardsissued")).toLongLong(), m_cardsFree,
                                               member.value(QStringLiteral("cardsreturned")).toLongLong(),
                                               member.value(QStringLiteral("cardslost")).toLongLong())));
    TxtPhone->setText(member.text(QStringLiteral("phone")));
    TxtMemberName->setText(member.text(QStringLiteral("name")));
    for (QLineEdit *e : {TxtMemberName, TxtPhone})
        e->setEnabled(true);
    if (otherMember) {
        m_selectedAccession = 0;
        m_selectedDue = QDate();
        lblFee->clear();
    }
    // Refills the loans grid and drops any loan row chosen before.
    showOpenLoans(loans);
    TxtMemberId->setText(memberId);
    // A member with no free card may still hand books back by scan.
    if (!refresh || !TxtAccession->hasFocus())
        focusAccession();
    // The id box stays locked while a member is at the desk. Cancel, the renamed Exit, unlocks it
    // through resetMemberPanel.
    TxtMemberId->setEnabled(false);
    CmdExit->setText(kCancel);
    // Return Book is enabled for any member at the desk; onCmdreturnClicked still asks for a
    // picked row.
    cmdreturn->setEnabled(true);
    // Issue is offered only when a book is already shown and a card is free, as happens when a
    // book was handed over first.
    cmdIssueBook->setEnabled(m_cardsFree > 0 && m_desk.bookShown() > 0);

    // The member-wise tab follows the member at the desk.
    txtmemid->setText(memberId);
    showMemberHistory();
    return true;
}

void FrmIssueBook::showOpenLoans(const Recordset &loans)
{
    // The grid is filled anew: no loan row is chosen any more, so Return
    // Book never takes back a copy nobody picked since.
    m_selectedAccession = 0;
    m_selectedDue = QDate();
    lblFee->clear();
    Class1::FillGrid(MSFMember, loans);
    // A short list is padded back to kGridRows + 1 rows, so the grid keeps its height.
    if (MSFMember->rows() < kGridRows + 1)
        MSFMember->setRows(kGridRows + 1);
    MSFMember->clearSelection();
    MSFMember->setCurrentIndex(QModelIndex());
}

void FrmIssueBook::resetMemberPanel()
{
    ClearControls(this);
    lblFree->clear();
    lblavail->clear();
    lblFee->clear();
    // The rows are emptied and then the count is restored, so an empty grid keeps its height.
    MSFMember->gridModel()->setRows({});
    MSFMember->setRows(kGridRows + 1);
    DisableControls(this);
    m_memberId.clear();
    m_cardsFree = 0;
    m_selectedAccession = 0;
    m_selectedDue = QDate();
    // The looked-up text is forgotten, so the next time the focus leaves the accession box it
    // looks its text up afresh.
    m_bookLookedUp.clear();
    // Both key bursts are reset, so the next code in either box is timed afresh.
    m_keys[0] = m_keys[1] = KeyBurst();
    m_desk.memberCleared(Today());
    showDates();
    cmdIssueBook->setEnabled(false);
    cmdreturn->setEnabled(false);
    CmdExit->setText(kExit);
    FrameMem->hide();
    focusMemberId();
}

void FrmIssueBook::onCmdHelpClicked()
{
    // The button toggles the list: a second click hides it.
    if (FrameMem->isVisible()) {
        FrameMem->hide();
        return;
    }
    // Placed just under the member id box, in the coordinates of FrameMem's parent.
    const QPoint under = TxtMemberId->mapTo(FrameMem->parentWidget(),
                                            QPoint(TwipsToPixels(20), TxtMemberId->height() + TwipsToPixels(20)));
    FrameMem->move(under);
    FrameMem->show();
    FrameMem->raise();
    TxtMem->setEnabled(true);
    // The search text starts empty each time the list opens.
    TxtMem->clear();
    TxtMem->setFocus();
}

void FrmIssueBook::onTxtMemKeyReleased()
{
    // An empty search text moves nothing.
    if (!TxtMem->text().isEmpty())
        searchMemberList();
}

// The list is in name order: the first name beginning with the typed text
// is found by halving.
void FrmIssueBook::searchMemberList()
{
    const QString typed = TxtMem->text();
    const Recordset &rs = m_memberList->records();
    // A lower-bound search with a case-insensitive comparison: lo ends at the first name not less
    // than the text. Example: ANU, BALA, BINA with BI typed. mid 1 is BALA, less than BI, so lo
    // becomes 2; mid 2 is BINA, not less, so hi becomes 2; lo 2 is BINA, which starts with BI.
    int lo = 0, hi = rs.recordCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (displayText(rs.valueAt(mid, 1)).compare(typed, Qt::CaseInsensitive) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // When no name begins with the text, the current row stays where it was.
    if (lo >= rs.recordCount() || !displayText(rs.valueAt(lo, 1)).startsWith(typed, Qt::CaseInsensitive))
        return;
    const QModelIndex found = m_memberList->index(lo, 0);
    lvwMember->setCurrentIndex(found);
    lvwMember->scrollTo(found);
    // The focus moves to the list, where Enter chooses the member and more letters keep searching.
    lvwMember->setFocus();
}

void FrmIssueBook::chooseListedMember()
{
    // The pop-up closes whether or not a member is chosen. With no current row, or a failed load,
    // the cursor goes back to the member id box.
    FrameMem->hide();
    const QModelIndex current = lvwMember->currentIndex();
    TxtMem->clear();
    if (current.isValid()) {
        // The id is taken from the list's second column; loadMember reads it back as stored.
        TxtMemberId->setText(m_memberList->text(current.row(), 1));
        if (loadMember(TxtMemberId->text()))
            return;
    }
    focusMemberId();
}

void FrmIssueBook::onLabel4Clicked()
{
    // A click on the Member Id caption opens the member window on the typed id, even one not yet
    // looked up.
    const QString id = TxtMemberId->text().trimmed();
    MDIMain *main = MDIMain::instance();
    if (id.isEmpty() || !main)
        return;
    if (QWidget *w = main->showChild(QStringLiteral("FrmMember")))
        QMetaObject::invokeMethod(w, "openOnMember", Q_ARG(QString, id));
}

// ---------------------------------------------------------------------------
// Book

void FrmIssueBook::clearBookFields()
{
    for (QLineEdit *e : {txtTitle, txtAuthor, txtPublisher, txtSubject}) {
        e->clear();
        e->setToolTip(QString());
    }
    // The desk is told that no book is shown, so a later Issue or member load cannot lend it.
    m_desk.bookCleared();
}

// Shows a copy in the library for the Issue button; refuses one that is
// missing, lost or out. False when it is not to be lent.
bool FrmIssueBook::showBook(qlonglong accession, bool leaving)
{
    // An accession of 0 or below runs no query.
    const Recordset book = accession > 0 ? OpenRecordset(kBookQuery, {accession}) : Recordset();
    if (book.failed()) {
        ShowMessage(QStringLiteral("Error :") + book.error());
        return false;
    }
    // Issue is turned off before anything is known, and turned on again only at the end for a
    // lendable copy.
    cmdIssueBook->setEnabled(false);
    const QString status = book.isEmpty() ? QString() : book.text(QStringLiteral("statusid")).trimmed().toUpper();
    // Any status other than L or O counts as lendable here.
    if (book.isEmpty() || status == QLatin1String("L") || status == QLatin1String("O")) {
        clearBookFields();
        refuse(UnlendableCopyText(!book.isEmpty(), status), TxtAccession, !leaving);
        return false;
    }
    const QString title = book.text(QStringLiteral("title"));
    // isHindiMedium on the inenglish value chooses the Hindi font and the display form of the
    // title, with a readable form as the tool tip.
    if (isHindiMedium(book.value(QStringLiteral("inenglish")))) {
        QFont f = hindiFont();
        f.setPointSize(leaving ? 12 : 11);
        txtTitle->setFont(f);
        txtTitle->setText(hindiDisplayText(title));
        txtTitle->setToolTip(hindiReadableText(title));
    } else {
        txtTitle->setFont(QFont(QStringLiteral("verdana"), leaving ? 8 : 10));
        txtTitle->setText(title);
        txtTitle->setToolTip(title);
    }
    const std::pair<QLineEdit *, const char *> fields[] = {
        {txtAuthor, "author"}, {txtPublisher, "publisher"}, {txtSubject, "Subject"}};
    for (const auto &[box, field] : fields) {
        // Each value is read by the alias kBookQuery gives it, and the tool tip holds the full
        // text for a narrow box.
        const QString value = book.text(QLatin1String(field));
        box->setText(value);
        box->setToolTip(value);
    }
    for (QLineEdit *e : {txtTitle, txtAuthor, txtPublisher, txtSubject}) {
        e->setEnabled(true);
        e->setReadOnly(true);
    }
    m_desk.bookShownAt(accession);
    // Remembered so that leaving the box does not look the same text up again.
    m_bookLookedUp = TxtAccession->text();
    // Issuing needs a member with a free card; a book handed over first
    // waits for one.
    cmdIssueBook->setEnabled(!m_memberId.isEmpty() && m_cardsFree > 0);
    // With no member yet, the cursor goes to the member id box for a card. The book waits, and
    // perform's LoadMember enters it again once the member is loaded.
    if (m_memberId.isEmpty())
        focusMemberId();
    else if (!leaving)
        TxtAccession->selectAll(); // the next scan replaces it
    return true;
}

void FrmIssueBook::showDates()
{
    // m_showingDates stops the dateChanged handlers from feeding these values back into the desk.
    // The rollback clears it on return.
    QScopedValueRollback<bool> showing(m_showingDates, true);
    DTPIssue->setDate(m_desk.issueDate());
    DTPDue->setDate(m_desk.dueDate());
}

bool FrmIssueBook::readRules()
{
    LoanRules rules;
    QString why;
    // On failure the error is shown and the desk keeps the rules it had.
    if (!ReadLoanRules(&rules, &why)) {
        ShowMessage(QStringLiteral("Error :") + why);
        return false;
    }
    m_desk.setRules(rules);
    return true;
}

void FrmIssueBook::onCmdIssueBookClicked()
{
    if (!SettleDateFields(this))
        return;
    // Issuing needs a member; the refusal puts the cursor into the member id box.
    if (m_memberId.isEmpty()) {
        refuse(kNoMemberText, TxtMemberId);
        return;
    }
    // A number typed since the book was looked up is looked up first.
    if (TxtAccession->text() != m_bookLookedUp || m_desk.bookShown() == 0) {
        // The text is entered as if Enter were pressed, and the look-up's outcome decides what
        // happens. With issue on scan it may lend at once; otherwise the book is only shown, and a
        // second press lends it.
        if (!TxtAccession->text().trimmed().isEmpty())
            entered(DeskBox::Accession);
        return;
    }
    // The book shown is issued, not the box text; the two were just checked to match.
    issueBook(m_desk.bookShown());
}

void FrmIssueBook::issueBook(qlonglong accession)
{
    // The rules are read again so the dates are checked against the library's current loan period.
    if (!SettleDateFields(this) || !readRules())
        return;
    // m_cardsFree is the count read at the last load. WriteIssue's own NoFreeCard outcome covers a
    // change since then.
    if (m_cardsFree < 1) {
        refuse(kNoCardText, TxtAccession);
        return;
    }
    // A desk left open past midnight lends on the day of the issue; the
    // dates are shown before they are written.
    if (m_desk.followToday(Today()))
        showDates();
    // An issue date after today, or a due date before the issue date, stops the issue and puts the
    // cursor into the wrong date box.
    const QString wrongDates = m_desk.datesRefusal(Today());
    if (!wrongDates.isEmpty()) {
        ShowMessage(wrongDates);
        (m_desk.issueDate() > Today() ? DTPIssue : DTPDue)->setFocus();
        return;
    }
    const QDate issued = m_desk.issueDate();
    const QDate due = m_desk.dueDate();

    // The outcome tells whether the copy was still in the library and a card still free when the
    // loan was written.
    const LoanOutcome outcome = WriteIssue(accession, m_memberId, issued, due);
    switch (outcome) {
    case LoanOutcome::Done:
        break;
    case LoanOutcome::CopyNotInLibrary: {
        // Another desk issued the copy, or marked it lost or removed it,
        // since the look-up.
        const Recordset now = OpenRecordset(QStringLiteral("select statusid from book where accessionno = ?"), {accession});
        // The status read now chooses the message: missing, lost or already issued.
        const QString status = now.isEmpty() ? QString() : now.text(0).trimmed().toUpper();
        clearBookFields();
        refuse(UnlendableCopyText(!now.isEmpty(), status), TxtAccession);
        cmdIssueBook->setEnabled(false);
        return;
    }
    case LoanOutcome::NoFreeCard: {
        const Recordset member = OpenRecordset(kMemberExistsQuery,
                                               {m_memberId});
        // A member deleted since the load is cleared from the desk. A failed read is taken as the
        // member still being there, and they are reloaded.
        if (!member.failed() && member.isEmpty()) {
            resetMemberPanel();
            refuse(kNoMemberText, TxtMemberId);
            return;
        }
        // Reloaded to show the true free count before the refusal is shown.
        loadMember(m_memberId, true);
        refuse(kNoCardText, TxtAccession);
        return;
    }
    default:
        return; // the engine's error has been shown; nothing was written
    }

    // The member stays at the desk for the next book.
    cmdIssueBook->setEnabled(false);
    TxtAccession->clear();
    clearBookFields();
    m_bookLookedUp.clear();
    // Reloaded as a refresh: the same member keeps the dates, and the grid and counters show the
    // new loan.
    loadMember(m_memberId, true);
    ShowDone(QStringLiteral("ISSUE DONE"), this);
    focusAccession();
}

// ---------------------------------------------------------------------------
// Return

void FrmIssueBook::onMSFMemberClicked()
{
    chooseLoanRow(MSFMember->currentRowNumber());
}

void FrmIssueBook::chooseLoanRow(int r)
{
    // Picking a loan turns the desk to a return, so Issue is turned off.
    cmdIssueBook->setEnabled(false);
    // Matrix column 1 holds the accession and column 3 the due date. A row with no date, such as a
    // padding row, turns Return off.
    m_selectedAccession = MSFMember->valueMatrix(r, 1).toLongLong();
    const QVariant due = MSFMember->valueMatrix(r, 3);
    m_selectedDue = due.typeId() == QMetaType::QDate ? due.toDate() : QDate();
    cmdreturn->setEnabled(m_selectedDue.isValid());
    if (!m_selectedDue.isValid()) {
        lblFee->clear();
        return;
    }
    if (!readRules()) {
        lblFee->clear();
        return;
    }
    // The fee is shown before the return is taken. Example: if the rules charge one rupee a day, a
    // loan 3 days overdue shows Rs 3.
    const int fee = m_desk.feeOn(m_selectedDue, Today());
    lblFee->setText(fee > 0 ? QStringLiteral("Accession %1: late fee Rs %2").arg(m_selectedAccession).arg(fee)
                            : QStringLiteral("Accession %1: no late fee").arg(m_selectedAccession));
}

// One question per return, naming the copy, whose it is when that is not
// the member at the desk, and the fee; its answer does what it asked.
void FrmIssueBook::askReturn(qlonglong accession, const QString &borrower, const QDate &due, const QString &alsoMember)
{
    // With nobody at the desk, the borrower is loaded first; if they cannot be loaded, nothing is
    // asked.
    if (m_memberId.isEmpty() && !loadMember(borrower))
        return;
    // When the copy is the desk member's, its row in the grid is selected so the operator sees it.
    // Matrix row r is view row r - 1.
    if (m_memberId.compare(borrower, Qt::CaseInsensitive) == 0) {
        for (int r = 1; r < MSFMember->rows(); ++r) {
            if (MSFMember->valueMatrix(r, 1).toLongLong() == accession) {
                MSFMember->selectRow(r - 1);
                break;
            }
        }
    }
    clearBookFields();
    // The desk builds the question with the late days and the fee, and remembers which copy and
    // borrower it concerns.
    answerReturnQuestion(m_desk.askReturn(accession, borrower, due, Today(), alsoMember));
}

// The question put to the operator; the rules say what its answer does.
void FrmIssueBook::answerReturnQuestion(const DeskOutcome &question)
{
    const bool yes = AskYesNo(question.message, QStringLiteral("Return"));
    const DeskOutcome next = m_desk.answer(yes);
    // Nothing more to do, as on a plain No: the grid is left unselected and the cursor waits for
    // the next scan.
    if (next.step == DeskStep::Nothing) {
        MSFMember->clearSelection();
        focusAccession();
        return;
    }
    // A Yes or the other member is performed as if from the accession box with empty facts, since
    // ReturnCopy and LoadMember need none.
    perform(next, DeskBox::Accession, DeskFacts());
}

void FrmIssueBook::onCmdreturnClicked()
{
    if (!SettleDateFields(this))
        return;
    // A picked row with a due date, and a member, are required. m_selectedDue is cleared whenever
    // the grid refills.
    if (!m_selectedDue.isValid() || m_selectedAccession == 0 || m_memberId.isEmpty()) {
        ShowMessage(QStringLiteral("Select the issued book to return"));
        return;
    }
    if (!readRules())
        return;
    // A loan with a fee goes through the question; one without a fee is returned at once.
    const DeskOutcome picked = m_desk.returnPicked(m_selectedAccession, m_selectedDue, Today());
    if (picked.step == DeskStep::AskReturn)
        answerReturnQuestion(picked);
    else
        perform(picked, DeskBox::Accession, DeskFacts());
}

void FrmIssueBook::returnCopy(qlonglong accession, const QString &borrower)
{
    const ReturnResult result = WriteReturn(accession, borrower, Today());
    // The copy was returned elsewhere since the grid was read. The choice is forgotten, the grid
    // read again and the operator told.
    if (result.outcome == LoanOutcome::NoOpenLoan) {
        m_selectedDue = QDate();
        m_selectedAccession = 0;
        lblFee->clear();
        loadMember(m_memberId, true);
        refuse(QStringLiteral("Book %1 has already been returned").arg(accession), TxtAccession);
        return;
    }
    if (result.outcome != LoanOutcome::Done)
        return; // the engine's error has been shown; nothing was written

    OfferReceipt(this, result.receipt);
    loadMember(m_memberId, true);
    QString done = QStringLiteral("Return Done");
    // A copy taken back from another member is named in the message, with that member's id.
    if (borrower.compare(m_memberId, Qt::CaseInsensitive) != 0)
        done += QStringLiteral(" (%1 from member %2)").arg(accession).arg(borrower);
    if (result.lateFee > 0)
        done += QStringLiteral(", fee Rs %1, receipt %2").arg(result.lateFee).arg(result.receipt);
    MSFMember->clearSelection();
    MSFMember->setCurrentIndex(QModelIndex());
    m_selectedDue = QDate();
    m_selectedAccession = 0;
    lblFee->clear();
    TxtAccession->clear();
    m_bookLookedUp.clear();
    clearBookFields();
    // Told where the operator looks, with a beep, not in a box the next
    // scan would close unread.
    if (!result.bookedBy.isEmpty())
        done += QStringLiteral(" \u2014 keep it aside: booked in advance by member id ") + result.bookedBy.join(QStringLiteral(", "));
    if (result.bookedBy.isEmpty())
        ShowDone(done, this);
    else
        ShowRefused(done, this);
    focusAccession();
}

void FrmIssueBook::onCmdExitClicked()
{
    // The button reads Exit with no member at the desk and Cancel with one; Cancel only clears the
    // desk.
    if (CmdExit->text() == kExit) {
        CloseChildWindow(this);
        return;
    }
    resetMemberPanel();
}

// ---------------------------------------------------------------------------
// Histories

void FrmIssueBook::showMemberHistory()
{
    // Cleared first, so an unknown id or a failed read leaves the list empty.
    m_memberHistory->clear();
    const QString id = txtmemid->text().trimmed();
    if (id.isEmpty())
        return;
    const Recordset member = OpenRecordset(kMemberExistsQuery, {id});
    if (member.failed()) {
        ShowMessage(QStringLiteral("Error :") + member.error());
        return;
    }
    if (member.isEmpty()) {
        ShowMessage(kNoMemberText);
        cmdIssueBook->setEnabled(false);
        return;
    }
    // Every loan, returned or not, with its fee and title, oldest issue first.
    const Recordset loans = OpenRecordset(
        QStringLiteral("select bi.Accessionno,bi.Issuedt,bi.Duedt,bi.returndt,bi.latefee,bt.name"
                       " from bookissue as bi,booktitle as bt,book as bk where bi.memberId = '?'"
                       " and bi.accessionno = bk.accessionno and bk.titleid = bt.titleid"
                       " order by bi.Issuedt, bi.Accessionno"),
        {id});
    if (loans.failed()) {
        ShowMessage(QStringLiteral("Error :") + loans.error());
        return;
    }
    m_memberHistory->setRecords(loans);
}

void FrmIssueBook::showBookHistory()
{
    m_bookHistory->clear();
    const QString text = txtaccno->text().trimmed();
    if (text.isEmpty())
        return;
    // Read strictly: a text that is no whole number, such as 12a or -5, gives no accession. book
    // then stays empty and is reported as not existing.
    const std::optional<qlonglong> accession = AccessionFromText(text, AccessionEntry::Enter);
    Recordset book;
    if (accession) {
        // The copy's existence is asked first, so an unknown number is told apart from a copy that
        // was never lent.
        book = OpenRecordset(QStringLiteral("select accessionno from book where accessionno = ?"), {*accession});
        if (book.failed()) {
            ShowMessage(QStringLiteral("Error :") + book.error());
            return;
        }
    }
    if (book.isEmpty()) {
        ShowMessage(QStringLiteral("Accession Number does not exist"));
        return;
    }
    const Recordset loans = OpenRecordset(
        QStringLiteral("select Memberid,Issuedt,Duedt,Returndt,latefee from bookissue where accessionno = ?"
                       " order by Issuedt"),
        {*accession});
    if (loans.failed()) {
        ShowMessage(QStringLiteral("Error :") + loans.error());
        return;
    }
    if (loans.isEmpty()) {
        ShowMessage(QStringLiteral("The book has not been issued till now "));
        return;
    }
    m_bookHistory->setRecords(loans);
}

void FrmIssueBook::onLvwissueClicked()
{
    const QModelIndex current = lvwissue->currentIndex();
    if (!current.isValid())
        return;
    // Column 0 of the records is the accession; a value of 0, or one that cannot be read as a
    // number, opens nothing.
    const qlonglong accession = m_memberHistory->records().valueAt(current.row(), 0).toLongLong();
    if (accession > 0)
        openBookDetail(accession);
}

void FrmIssueBook::onLvwbooklogClicked()
{
    const QModelIndex current = lvwbooklog->currentIndex();
    MDIMain *main = MDIMain::instance();
    if (!current.isValid() || !main)
        return;
    // The member id is handed to the member detail window through its showMember slot, called by
    // name.
    const QString memberId = m_bookHistory->text(current.row(), 0).trimmed();
    if (memberId.isEmpty())
        return;
    if (QWidget *w = main->showChild(QStringLiteral("FrmMemDtl")))
        QMetaObject::invokeMethod(w, "showMember", Q_ARG(QString, memberId));
}
