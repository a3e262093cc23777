/*
 * Records a book purchase. The operator fills in the bill (vendor, bill number, date), then adds
 * books one at a time to the MSFDtl grid. Save writes each grid line as its own transaction
 * through SavePurchaseLine: it checks the accession number, finds or creates the title, author and
 * publisher ids, steps the almirah's tag counter, and inserts the book. Lines fill grid rows 1 to
 * m_nextRow - 1, with blank rows below. m_undoCount counts the latest lines Undo may take back.
 * The name combos are read from their tables and completed on key release. After the operator goes
 * to a master window and comes back, the list named by m_lastMaster is read again.
 */
#include "books/frmbookpurchase.h"

#include "books/purchaserules.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/statements.h"
#include "data/typednumbers.h"
#include "hindi/hindisort.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "widgets/combolistmodel.h"
#include "widgets/controls.h"
#include "widgets/flexgrid.h"
#include "widgets/hinditext.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

QUILLMERE_CHILD_WINDOW(FrmBookPurchase)

namespace {

// Read by both nextAccessionNo and RefreshSno. When the read returns no row, a Null QVariant is
// passed on instead.
const QString kLargestAccession = QStringLiteral("select max(accessionno) from book");

// Runs a statement that returns no rows, without a message of its own: the
// line it belongs to is named in one message when anything fails.
bool run(const QString &statement, const QVariantList &values, QString *error)
{
    // error must not be null. It is written on a bind or run failure and left alone on success.
    const BoundStatement b = BindMarkers(statement, values);
    if (!b.error.isEmpty()) {
        *error = b.error;
        return false;
    }
    const DbResult r = Db::exec(b.sql, b.binds);
    if (!r.ok)
        *error = r.error;
    return r.ok;
}

// The id in the first row of a read, or none with *error set.
std::optional<qint64> firstId(const Recordset &rs, QString *error)
{
    // Used after an insert with returning: the new id is the first column of the first row. No row
    // at all counts as a failure with its own reason.
    if (rs.failed()) {
        *error = rs.error();
        return std::nullopt;
    }
    if (rs.isEmpty()) {
        *error = QStringLiteral("no id came back");
        return std::nullopt;
    }
    return rs.valueAt(0, 0).toLongLong();
}

// A name's id from its master table, the row created when there is none.
// New ids come from the engine (the largest present plus one) through the
// insert itself, so no second desk can take the same one in between.
std::optional<qint64> nameId(const QString &findStatement, const QString &insertStatement, const QString &name,
                             QString *error)
{
    // OpenRecordset writes the reason through error, so a failed find returns none with it already
    // set. The insert is only tried when the name is absent.
    const Recordset found = OpenRecordset(findStatement, {name}, error);
    if (found.failed())
        return std::nullopt;
    if (!found.isEmpty())
        return found.valueAt(0, 0).toLongLong();
    return firstId(OpenRecordset(insertStatement, {name}, error), error);
}

// A read of the window's own: a failure is shown once, naming what was read,
// and the caller ends its action.
Recordset readOrSay(const QString &statement, const QVariantList &values, const QString &what, QWidget *parent)
{
    QString error;
    // The reason is shown after what, as in "The largest accession number could not be read: ...".
    // The failed recordset is still returned so the caller can test it and stop.
    Recordset rs = OpenRecordset(statement, values, &error);
    if (rs.failed())
        ShowMessage(what + QStringLiteral(" could not be read: ") + error, kAppTitle, MsgButtons::Ok, MsgIcon::None,
                    parent);
    return rs;
}

QWidget *labelled(QWidget *parent, const QString &caption, QWidget *field, QLabel **label = nullptr)
{
    auto *box = new QWidget(parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    auto *lbl = new QLabel(caption, box);
    // The buddy lets the caption's & mnemonic focus the field. When field is a wrapper, the caller
    // uses label to point the buddy at the combo inside it.
    lbl->setBuddy(field);
    l->addWidget(lbl);
    l->addWidget(field);
    if (label)
        *label = lbl;
    return box;
}

QComboBox *makeCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr); // completion is AutoCompleteCombo's, on key release
    c->setMaxVisibleItems(20);
    return c;
}

QPushButton *makeMasterButton(QWidget *parent, const char *name, const QString &tip)
{
    auto *b = MakeButton(parent, name, QStringLiteral("..."));
    b->setToolTip(tip);
    b->setFixedWidth(TwipsToPixels(400));
    // ClickFocus keeps the ... buttons out of the Tab chain that setupUi sets from field to field.
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

// One row of a name list: the stored text, its id when the list has ids, and the key it sorts by.
struct ComboItem
{
    QString text;
    QVariant id;
    QString key; // what the list is ordered by
};

// Reads a name list; the combo's completion searches it by halves, so it is
// sorted the way that search compares (by character code) the texts shown.
bool readComboItems(const QString &statement, bool withIds, QList<ComboItem> *items,
                    QString (*shownAs)(const QString &) = nullptr)
{
    QString error;
    const Recordset rs = OpenRecordset(statement, {}, &error);
    if (rs.failed()) {
        ShowMessage(QStringLiteral("Error :") + error);
        return false;
    }
    items->clear();
    items->reserve(rs.recordCount());
    // Column 0 is the name and column 1 the id when withIds. Without shownAs the key is the text
    // itself.
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString text = displayText(rs.valueAt(r, 0));
        items->append({text, withIds ? QVariant(rs.valueAt(r, 1).toLongLong()) : QVariant(),
                       shownAs ? shownAs(text) : text});
    }
    // Example: "Zebra" sorts before "apple" because 'Z' (90) is below 'a' (97). The stable sort
    // keeps the query's order among equal keys.
    std::stable_sort(items->begin(), items->end(), [](const ComboItem &a, const ComboItem &b) {
        return a.key.compare(b.key, Qt::CaseSensitive) < 0;
    });
    return true;
}

void fillSortedCombo(QComboBox *combo, const QString &statement, bool withIds)
{
    QList<ComboItem> items;
    // On a failed read the combo keeps its old list; readComboItems has already shown the error.
    if (!readComboItems(statement, withIds, &items))
        return;
    QStringList texts;
    QVariantList ids;
    texts.reserve(items.size());
    for (const ComboItem &i : std::as_const(items)) {
        texts << i.text;
        if (withIds)
            ids << i.id;
    }
    // Saved before the model is replaced and put back as edit text afterwards, so what the
    // operator had typed survives the refill.
    const QString kept = combo->currentText();
    ComboListModel::install(combo)->reset(std::move(texts), std::move(ids));
    // No item is current, so Down reaches the first one.
    combo->setCurrentIndex(-1);
    combo->setEditText(kept);
}

} // namespace

// ---------------------------------------------------------------------------
// Saving

std::optional<qint64> GetTitleId(const QString &name, bool hindi, QString *error)
{
    // Within its language only: an English title never takes a Hindi line.
    // English names compare without regard to case (the column's rule);
    // legacy Hindi text changes letter with case, so Hindi is matched exactly.
    const Recordset found = OpenRecordset(
        QStringLiteral("select titleid,name from booktitle where name = '?' and inenglish = ?"), {name, !hindi}, error);
    if (found.failed())
        return std::nullopt;
    // English takes the first row found, since the column compares without regard to case. Hindi
    // walks the rows for one whose text is exactly name, so of two stored titles differing only in
    // case, only the identical one is taken.
    for (int r = 0; r < found.recordCount(); ++r) {
        if (!hindi || displayText(found.valueAt(r, 1)) == name)
            return found.valueAt(r, 0).toLongLong();
    }
    // With no match the title is inserted with its language. A sort key is computed for Hindi
    // titles only, and the new id comes back through returning.
    return firstId(OpenRecordset(QStringLiteral("insert into booktitle (name,inenglish,sortkey) values ('?',?,nullif('?',''))"
                                                " returning titleid"),
                                 {name, !hindi, hindi ? HindiSortKey(name) : QString()}, error),
                   error);
}

std::optional<qint64> GetAuthId(const QString &name, QString *error)
{
    // Authors and publishers differ only in table and column, so both go through nameId.
    return nameId(QStringLiteral("select authorid from author where name = '?'"),
                  QStringLiteral("insert into author (name) values ('?') returning authorid"), name, error);
}

std::optional<qint64> GetPublId(const QString &name, QString *error)
{
    return nameId(QStringLiteral("select publisherid from publisher where name = '?'"),
                  QStringLiteral("insert into publisher (name) values ('?') returning publisherid"), name, error);
}

LineSave SavePurchaseLine(const PurchaseBill &bill, const PurchaseLine &line, QWidget *parent)
{
    QString error;
    // Both are parsed from the grid's text before any write. An invalid value stops the line with
    // its own reason.
    const QVariant accessionNo = AccessionValue(line.accNo);
    const std::optional<qint64> pricePaise = PricePaise(line.price);

    DbTransaction tx;
    // Every failure path rolls back, shows LineNotSavedMessage with the line's accession number
    // and the reason, and reports Failed so onCmdSaveClicked keeps the line.
    auto failed = [&](const QString &reason) {
        tx.rollback();
        ShowMessage(LineNotSavedMessage(line.accNo, reason), kAppTitle, MsgButtons::Ok, MsgIcon::None, parent);
        return LineSave::Failed;
    };
    if (!tx.isActive())
        return failed(tx.error());
    // The add checked both; a line is never saved as something else.
    if (accessionNo.isNull())
        return failed(QStringLiteral("Provide valid Accession No"));
    if (!pricePaise)
        return failed(QString::fromLatin1(kPriceFormMessage));

    // Checked first, so that a refused line creates no title or author.
    const Recordset taken = OpenRecordset(QStringLiteral("select count(*) from book where accessionno = ?"),
                                          {accessionNo}, &error);
    if (taken.failed())
        return failed(error);
    // A number taken since the line was added is Refused, not Failed. It gets a different message
    // with an information icon, and the line stays in the list.
    if (taken.valueAt(0, 0).toLongLong() != 0) {
        tx.rollback();
        ShowMessage(AccessionTakenAtSaveMessage(line.accNo), kAppTitle, MsgButtons::Ok, MsgIcon::Information,
                    parent);
        return LineSave::Refused;
    }

    // Looked up in the order title, author, publisher; each is found or created, and the first one
    // that fails ends the line.
    const std::optional<qint64> titleId = GetTitleId(line.title, line.hindi, &error);
    if (!titleId)
        return failed(error);
    const std::optional<qint64> authorId = GetAuthId(line.author, &error);
    if (!authorId)
        return failed(error);
    const std::optional<qint64> publisherId = GetPublId(line.publisher, &error);
    if (!publisherId)
        return failed(error);

    // The almirah's counter steps in the statement itself, so two lines (or
    // two desks) never get the same tag.
    const Recordset stepped = OpenRecordset(
        QStringLiteral("update almirah set lasttagno = lasttagno + 1 where almirahno = '?' returning lasttagno"),
        {line.almirahNo}, &error);
    if (stepped.failed())
        return failed(error);
    qint64 tagNo = 0;
    // No almirah row matched, so the almirah is new. It starts at NextTagNo(nullopt) and its row
    // is inserted with that as its last tag. Example: an existing almirah whose last tag is 7 is
    // stepped to 8, and the book gets tag 8.
    if (stepped.isEmpty()) {
        tagNo = NextTagNo(std::nullopt);
        if (!run(QStringLiteral("insert into almirah (almirahno,lasttagno) values ('?',?)"), {line.almirahNo, tagNo},
                 &error))
            return failed(error);
    } else {
        tagNo = stepped.valueAt(0, 0).toLongLong();
    }

    // Thirteen markers take thirteen values in the same order. inenglish is the opposite of
    // line.hindi, and the price goes back from paise to rupees.
    if (!run(QStringLiteral("insert into book (accessionno,titleid,publisherid,authorid,subject,edition,price,"
                            "inenglish,vendor,purchasedate,billno,almirahno,tagno)"
                            " values (?,?,?,?,'?','?',?,?,'?','?','?','?',?)"),
             {accessionNo, *titleId, *publisherId, *authorId, line.subject, line.edition, PaiseToRupees(*pricePaise),
              !line.hindi, bill.vendor, bill.date, bill.billNo, line.almirahNo, tagNo},
             &error))
        return failed(error);

    if (!tx.commit()) {
        // The engine's reason has been told; the line stays for another try.
        ShowMessage(LineNotSavedMessage(line.accNo, tx.error()), kAppTitle, MsgButtons::Ok, MsgIcon::None, parent);
        return LineSave::Failed;
    }
    return LineSave::Saved;
}

// ---------------------------------------------------------------------------
// The window

FrmBookPurchase::FrmBookPurchase(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // Removing a filter that was never installed on an object does nothing. Taking every
    // non-widget child off both Hindi boxes therefore has no effect for children that were not
    // filters there.
    InstallUpperCaseKeys(this);
    // Legacy Hindi keys make another letter in capitals: the Hindi title
    // takes its keys as typed.
    for (QObject *o : children()) {
        if (!o->isWidgetType()) {
            CmbTitleHnd->removeEventFilter(o);
            m_hindiTitleEdit->removeEventFilter(o);
        }
    }
    // The window itself filters these fields: Enter moves on, the name combos complete on key
    // release, and three line edits select all on focus.
    for (QWidget *w : std::initializer_list<QWidget *>{CmbTitleEng, CmbTitleHnd, CmbAuthor, CmbPublisher, CmbSubject,
                                                       TxtEdition, TxtPrice, TxtAlmirahNo})
        w->installEventFilter(this);

    DtpDt->setDate(Today());
    fillLists();
    // OptTitle[0] starts unchecked and stays so, so it emits no toggled. onOptTitleToggled is
    // called directly to hide the Hindi box and focus the English one.
    OptTitle[1]->setChecked(true);
    onOptTitleToggled();
    // Nothing has been added yet, so there is nothing to undo.
    CmdUndo->setEnabled(false);
    updateTotal();
}

void FrmBookPurchase::setupUi()
{
    setWindowTitle(QStringLiteral("Book Purchase"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(MakeHeading(this, "Label1", QStringLiteral("BOOK PURCHASE")));

    // Bill
    auto *bill = new QGroupBox(QStringLiteral("Bill Detail"), this);
    bill->setObjectName(QStringLiteral("FraBill"));
    CmbVendor = makeCombo(bill, "CmbVendor");
    TxtBill = MakeLineEdit(bill, "TxtBill");
    DtpDt = MakeDateEdit(bill, "DtpDt");
    auto *billLayout = new QHBoxLayout(bill);
    billLayout->addWidget(labelled(bill, QStringLiteral("Vendor"), CmbVendor), 3);
    billLayout->addWidget(labelled(bill, QStringLiteral("Bill No"), TxtBill), 1);
    billLayout->addWidget(labelled(bill, QStringLiteral("Date"), DtpDt), 1);
    outer->addWidget(bill);

    // Book
    auto *book = new QGroupBox(QStringLiteral("Book Detail"), this);
    book->setObjectName(QStringLiteral("FraBook"));
    ChkAutoAc = new QCheckBox(QStringLiteral("Assign Next Accession No."), book);
    ChkAutoAc->setObjectName(QStringLiteral("ChkAutoAc"));
    TxtAccNo = MakeLineEdit(book, "TxtAccNo");
    OptTitle[0] = new QRadioButton(QStringLiteral("Hindi Title"), book);
    OptTitle[0]->setObjectName(QStringLiteral("OptTitle0"));
    OptTitle[1] = new QRadioButton(QStringLiteral("English Title"), book);
    OptTitle[1]->setObjectName(QStringLiteral("OptTitle1"));
    CmbTitleEng = makeCombo(book, "CmbTitleEng");
    CmbTitleHnd = makeCombo(book, "CmbTitleHnd");
    // The Hindi combo edits through a HindiLineEdit; its legacyText is what hindiTitleText reads
    // and setTitleText writes.
    m_hindiTitleEdit = new HindiLineEdit(CmbTitleHnd);
    m_hindiTitleEdit->setObjectName(QStringLiteral("TxtTitleHnd"));
    CmbTitleHnd->setLineEdit(m_hindiTitleEdit);
    CmbTitleHnd->setFont(hindiFont());
    CmbTitleHnd->setCompleter(nullptr);
    CmbAuthor = makeCombo(book, "CmbAuthor");
    CmbPublisher = makeCombo(book, "CmbPublisher");
    CmbSubject = makeCombo(book, "CmbSubject");
    CmdTitle = makeMasterButton(book, "CmdTitle", QStringLiteral("Titles"));
    CmdAuthor = makeMasterButton(book, "CmdAuthor", QStringLiteral("Authors"));
    CmdPublisher = makeMasterButton(book, "CmdPublisher", QStringLiteral("Publishers"));
    CmdSubject = makeMasterButton(book, "CmdSubject", QStringLiteral("Subjects"));
    TxtEdition = MakeLineEdit(book, "TxtEdition");
    TxtPrice = MakeLineEdit(book, "TxtPrice");
    TxtAlmirahNo = MakeLineEdit(book, "TxtAlmirahNo");
    TxtTag = MakeLineEdit(book, "TxtTag");

    auto *titleBox = new QWidget(book);
    auto *titleLayout = new QVBoxLayout(titleBox);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(1);
    auto *titleLabel = new QLabel(QStringLiteral("&Title"), titleBox);
    titleLabel->setObjectName(QStringLiteral("LblTitle"));
    titleLabel->setBuddy(CmbTitleEng);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(CmbTitleEng, 1);
    titleRow->addWidget(CmbTitleHnd, 1);
    titleRow->addWidget(CmdTitle);
    titleLayout->addWidget(titleLabel);
    titleLayout->addLayout(titleRow);
    // The &Title mnemonic follows the chosen option, so Alt+T reaches the title box that is
    // visible.
    connect(OptTitle[0], &QRadioButton::toggled, titleLabel, [this, titleLabel] {
        titleLabel->setBuddy(hindiChosen() ? CmbTitleHnd : CmbTitleEng);
    });

    // Puts a combo and its ... button side by side. labelled then sets its buddy to this wrapper,
    // which the caller corrects through the returned label.
    auto withButton = [book](QComboBox *combo, QPushButton *button) {
        auto *w = new QWidget(book);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(combo, 1);
        l->addWidget(button);
        return w;
    };
    auto *bookLayout = new QGridLayout(book);
    auto *options = new QHBoxLayout;
    options->addWidget(OptTitle[0]);
    options->addWidget(OptTitle[1]);
    options->addStretch(1);
    bookLayout->addWidget(ChkAutoAc, 0, 0);
    bookLayout->addLayout(options, 0, 1, 1, 2);
    bookLayout->addWidget(labelled(book, QStringLiteral("&Acc No"), TxtAccNo), 1, 0);
    bookLayout->addWidget(titleBox, 1, 1, 1, 2);
    QLabel *label = nullptr;
    bookLayout->addWidget(labelled(book, QStringLiteral("Aut&hor"), withButton(CmbAuthor, CmdAuthor), &label), 2, 0);
    label->setBuddy(CmbAuthor);
    bookLayout->addWidget(labelled(book, QStringLiteral("&Publisher"), withButton(CmbPublisher, CmdPublisher), &label),
                          2, 1);
    label->setBuddy(CmbPublisher);
    bookLayout->addWidget(labelled(book, QStringLiteral("S&ubject"), withButton(CmbSubject, CmdSubject), &label), 2, 2);
    label->setBuddy(CmbSubject);
    auto *small = new QHBoxLayout;
    small->addWidget(labelled(book, QStringLiteral("&Edition"), TxtEdition));
    small->addWidget(labelled(book, QStringLiteral("P&rice"), TxtPrice));
    small->addWidget(labelled(book, QStringLiteral("Rac&k No."), TxtAlmirahNo));
    small->addWidget(labelled(book, QStringLiteral("Ta&g No."), TxtTag));
    bookLayout->addLayout(small, 3, 0, 1, 3);
    bookLayout->setColumnStretch(1, 2);
    bookLayout->setColumnStretch(2, 1);
    outer->addWidget(book);

    // The purchase list
    MSFDtl = new FlexGrid(this);
    MSFDtl->setObjectName(QStringLiteral("MSFDtl"));
    Class1::AddColumn(MSFDtl, {QStringLiteral("Acc No"), QStringLiteral("Title"), QStringLiteral("Author"),
                               QStringLiteral("Publisher"), QStringLiteral("Subject"), QStringLiteral("Edition"),
                               QStringLiteral("Price"), QStringLiteral("Almirah No."), QStringLiteral("Tag No"),
                               QString()});
    // The grid starts with kMinimumRows rows; Move2List adds a row whenever a line would go past
    // the last one.
    MSFDtl->setRows(kMinimumRows);
    const int widths[] = {300, 900, 2800, 1400, 1400, 1400, 1250, 1250, 1250};
    for (int c = 0; c < int(std::size(widths)); ++c)
        MSFDtl->setColWidth(c, widths[c]);
    // Tag and medium stay in the model, which saving and the Devanagari title drawing read, but
    // are hidden from view.
    MSFDtl->setColumnHidden(ColTag - 1, true);
    MSFDtl->setColumnHidden(ColMedium - 1, true);
    MSFDtl->setShrinkableCol(ColTitle);
    MSFDtl->verticalHeader()->setDefaultSectionSize(TwipsToPixels(350));
    // Hindi lines show their titles in Devanagari, drawn from the model on
    // every repaint, so scrolling never leaves a title in the wrong row.
    setHindiGridColumnByMedium(MSFDtl, ColTitle, ColMedium);
    outer->addWidget(MSFDtl, 1);

    // Buttons
    CmdToList = MakeButton(this, "CmdToList", QStringLiteral("A&dd to List"));
    CmdToList->setToolTip(QStringLiteral("Add  To List"));
    CmdFromList = MakeButton(this, "CmdFromList", QStringLiteral("Re&move from List"));
    CmdFromList->setToolTip(QStringLiteral("Remove Row from the list"));
    CmdUndo = MakeButton(this, "CmdUndo", QString());
    CmdUndo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    CmdUndo->setToolTip(QStringLiteral("Remove all rows added to list at last"));
    TxtTotal = MakeLineEdit(this, "TxtTotal");
    TxtTotal->setReadOnly(true);
    TxtTotal->setAlignment(Qt::AlignRight);
    TxtTotal->setFocusPolicy(Qt::ClickFocus);
    TxtTotal->setMaximumWidth(TwipsToPixels(1500));
    CmdSave = MakeButton(this, "CmdSave", QStringLiteral("&Save"));
    CmdExit = MakeButton(this, "CmdExit", QStringLiteral("E&xit"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdToList);
    buttons->addWidget(CmdFromList);
    buttons->addWidget(CmdUndo);
    buttons->addWidget(TxtTotal);
    buttons->addStretch(1);
    buttons->addWidget(CmdSave);
    buttons->addWidget(CmdExit);
    outer->addLayout(buttons);

    // Tab runs from the bill through the book fields to Add to List. Both title combos are in the
    // chain, but a hidden widget takes no focus, so only the visible one is reached.
    QWidget::setTabOrder(CmbVendor, TxtBill);
    QWidget::setTabOrder(TxtBill, DtpDt);
    QWidget::setTabOrder(DtpDt, TxtAccNo);
    QWidget::setTabOrder(TxtAccNo, CmbTitleEng);
    QWidget::setTabOrder(CmbTitleEng, CmbTitleHnd);
    QWidget::setTabOrder(CmbTitleHnd, CmbAuthor);
    QWidget::setTabOrder(CmbAuthor, CmbPublisher);
    QWidget::setTabOrder(CmbPublisher, CmbSubject);
    QWidget::setTabOrder(CmbSubject, TxtEdition);
    QWidget::setTabOrder(TxtEdition, TxtPrice);
    QWidget::setTabOrder(TxtPrice, TxtAlmirahNo);
    QWidget::setTabOrder(TxtAlmirahNo, TxtTag);
    QWidget::setTabOrder(TxtTag, CmdToList);

    connect(ChkAutoAc, &QCheckBox::clicked, this, &FrmBookPurchase::onChkAutoAcClicked);
    connect(TxtAlmirahNo, &QLineEdit::textChanged, this, &FrmBookPurchase::onTxtAlmirahNoTextChanged);
    connect(OptTitle[0], &QRadioButton::toggled, this, &FrmBookPurchase::onOptTitleToggled);
    connect(CmdToList, &QPushButton::clicked, this, &FrmBookPurchase::onCmdToListClicked);
    connect(CmdFromList, &QPushButton::clicked, this, &FrmBookPurchase::onCmdFromListClicked);
    connect(CmdUndo, &QPushButton::clicked, this, &FrmBookPurchase::onCmdUndoClicked);
    connect(CmdSave, &QPushButton::clicked, this, &FrmBookPurchase::onCmdSaveClicked);
    connect(CmdExit, &QPushButton::clicked, this, &FrmBookPurchase::onCmdExitClicked);
    // Each ... button records which list to refresh and opens its master window by class name.
    connect(CmdTitle, &QPushButton::clicked, this, [this] { openMaster(QStringLiteral("Title"), "FrmTitle"); });
    connect(CmdAuthor, &QPushButton::clicked, this, [this] { openMaster(QStringLiteral("Author"), "FrmAuthor"); });
    connect(CmdPublisher, &QPushButton::clicked, this,
            [this] { openMaster(QStringLiteral("Publisher"), "FrmPublisher"); });
    connect(CmdSubject, &QPushButton::clicked, this, [this] { openMaster(QStringLiteral("Subject"), "FrmSubject"); });

    resize(TwipsToPixels(13800), TwipsToPixels(9600));
}

// ---------------------------------------------------------------------------
// Lists

void FrmBookPurchase::fillLists()
{
    fillSortedCombo(CmbVendor, QStringLiteral("select libname from vendors order by 1"), false);
    fillTitleCombos();
    fillAuthors();
    fillPublishers();
    fillSubjects();
}

void FrmBookPurchase::fillTitleCombos()
{
    // English titles take the shared path: texts and ids sorted by the text itself.
    fillSortedCombo(CmbTitleEng, QStringLiteral("select name,titleid from booktitle where inenglish"), true);

    // Hindi titles are shown in Devanagari and ordered as shown, since the
    // completion compares the shown texts; the stored texts are kept aside.
    QList<ComboItem> items;
    if (!readComboItems(QStringLiteral("select name,titleid from booktitle where not inenglish"), true, &items,
                        &hindiDisplayText))
        return;
    // Read before the reset, because the stored text it finds depends on the old list's order.
    const QString kept = hindiTitleText();
    QStringList shown;
    QVariantList ids;
    m_hindiTitles.clear();
    // m_hindiTitles is built in the same order as the shown list, so item i of CmbTitleHnd and
    // m_hindiTitles.at(i) are the same title.
    for (const ComboItem &i : std::as_const(items)) {
        m_hindiTitles << i.text;
        shown << i.key;
        ids << i.id;
    }
    ComboListModel::install(CmbTitleHnd)->reset(std::move(shown), std::move(ids));
    CmbTitleHnd->setCurrentIndex(-1);
    m_hindiTitleEdit->setLegacyText(kept);
}

void FrmBookPurchase::fillAuthors()
{
    fillSortedCombo(CmbAuthor, QStringLiteral("select name,authorid from author"), true);
}

void FrmBookPurchase::fillPublishers()
{
    fillSortedCombo(CmbPublisher, QStringLiteral("select name,publisherid from publisher"), true);
}

void FrmBookPurchase::fillSubjects()
{
    fillSortedCombo(CmbSubject, QStringLiteral("select subname from subjects"), false);
}

// ---------------------------------------------------------------------------
// Entry fields

bool FrmBookPurchase::hindiChosen() const
{
    return OptTitle[0]->isChecked();
}

QString FrmBookPurchase::titleText() const
{
    return hindiChosen() ? hindiTitleText() : CmbTitleEng->currentText();
}

QString FrmBookPurchase::hindiTitleText() const
{
    // A title picked or completed from the list is that title's stored text;
    // a typed one is what the Hindi box made of the keys.
    const int i = CmbTitleHnd->findText(CmbTitleHnd->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0 && i < m_hindiTitles.size())
        return m_hindiTitles.at(i);
    return m_hindiTitleEdit->legacyText();
}

void FrmBookPurchase::setTitleText(bool hindi, const QString &title)
{
    if (hindi)
        m_hindiTitleEdit->setLegacyText(title);
    else
        CmbTitleEng->setEditText(title);
}

void FrmBookPurchase::onOptTitleToggled()
{
    const bool hindi = hindiChosen();
    // Only one title box shows at a time, and titleText reads the one the option names.
    CmbTitleHnd->setVisible(hindi);
    CmbTitleEng->setVisible(!hindi);
    focusTitle();
}

void FrmBookPurchase::focusTitle()
{
    (hindiChosen() ? CmbTitleHnd : CmbTitleEng)->setFocus();
}

void FrmBookPurchase::focusField(PurchaseField field)
{
    switch (field) {
    case PurchaseField::Vendor:
        CmbVendor->setFocus();
        break;
    case PurchaseField::AccNo:
        TxtAccNo->setFocus();
        break;
    case PurchaseField::Title:
        focusTitle();
        break;
    case PurchaseField::Price:
        TxtPrice->setFocus();
        break;
    case PurchaseField::Almirah:
        TxtAlmirahNo->setFocus();
        break;
    // None leaves the focus where it is.
    case PurchaseField::None:
        break;
    }
}

void FrmBookPurchase::onChkAutoAcClicked()
{
    nextAccessionNo();
}

void FrmBookPurchase::nextAccessionNo()
{
    // Acts only with Assign Next Accession No. checked; otherwise the typed number stays.
    if (!ChkAutoAc->isChecked())
        return;
    const Recordset rs = readOrSay(kLargestAccession, {}, QStringLiteral("The largest accession number"), this);
    if (rs.failed())
        return;
    TxtAccNo->setText(NextAccessionText(rs.isEmpty() ? QVariant() : rs.valueAt(0, 0)));
}

void FrmBookPurchase::onTxtAlmirahNoTextChanged(const QString &text)
{
    // setText below emits textChanged again; the flag keeps that from re-entering.
    if (m_settingAlmirah)
        return;
    const QString almirahNo = AlmirahNoFromTyped(text);
    if (almirahNo != text) {
        const int cursor = TxtAlmirahNo->cursorPosition();
        // The cursor moves back by the blanks before it. Example: "A 12" with the cursor at 4 has
        // one blank before it, so if the blank is dropped the cursor lands at 3 in "A12".
        const int blanksBefore = int(text.left(cursor).count(QLatin1Char(' ')));
        m_settingAlmirah = true;
        TxtAlmirahNo->setText(almirahNo);
        TxtAlmirahNo->setCursorPosition(cursor - blanksBefore);
        m_settingAlmirah = false;
    }
    // Read on every change of the text, so TxtTag previews the next tag from the stored counter.
    // An unknown almirah gives NextTagNo(nullopt). The tag actually given is stepped at save and
    // can differ from this preview.
    const Recordset rs = readOrSay(QStringLiteral("select lasttagno from almirah where almirahno = '?'"), {almirahNo},
                                   QStringLiteral("The last tag number of almirah ") + almirahNo, this);
    if (rs.failed())
        return;
    const std::optional<qint64> last = rs.isEmpty() ? std::nullopt : std::optional<qint64>(rs.valueAt(0, 0).toLongLong());
    TxtTag->setText(QString::number(NextTagNo(last)));
}

// ---------------------------------------------------------------------------
// The list

QStringList FrmBookPurchase::listAccessionNos() const
{
    QStringList out;
    // Stops at the first empty number but includes it. Example: rows "101", "102", "" give three
    // items.
    for (int r = 1; r < MSFDtl->rows(); ++r) {
        const QString n = MSFDtl->textMatrix(r, ColAccNo);
        out << n;
        if (n.isEmpty())
            break;
    }
    return out;
}

bool FrmBookPurchase::ExistsinList() const
{
    // Compares the typed number against the numbers already listed.
    return ExistsInList(TxtAccNo->text(), listAccessionNos());
}

PurchaseLine FrmBookPurchase::lineAt(int row) const
{
    PurchaseLine l;
    l.accNo = MSFDtl->textMatrix(row, ColAccNo);
    l.title = MSFDtl->textMatrix(row, ColTitle);
    l.author = MSFDtl->textMatrix(row, ColAuthor);
    l.publisher = MSFDtl->textMatrix(row, ColPublisher);
    l.subject = MSFDtl->textMatrix(row, ColSubject);
    l.edition = MSFDtl->textMatrix(row, ColEdition);
    l.price = MSFDtl->textMatrix(row, ColPrice);
    l.almirahNo = MSFDtl->textMatrix(row, ColAlmirah);
    // The medium comes from the hidden ColMedium cell, not from the option buttons.
    l.hindi = isHindiMedium(MSFDtl->valueMatrix(row, ColMedium));
    return l;
}

QVariantList FrmBookPurchase::rowValues(int row) const
{
    QVariantList values;
    // Covers ColAccNo through ColMedium, so a kept row is rebuilt whole, with its hidden tag and
    // medium.
    for (int c = ColAccNo; c <= ColMedium; ++c)
        values << MSFDtl->valueMatrix(row, c);
    return values;
}

void FrmBookPurchase::removeGridRow(int row)
{
    // An empty row is appended for each one removed, so the grid's row count stays the same.
    MSFDtl->removeItem(row);
    MSFDtl->addItem({});
}

void FrmBookPurchase::updateTotal()
{
    QStringList prices;
    // Only listed lines, rows 1 to m_nextRow - 1, count toward the total.
    for (int r = 1; r < m_nextRow; ++r)
        prices << MSFDtl->textMatrix(r, ColPrice);
    TxtTotal->setText(PurchaseNumberText(TotalPrice(prices)));
}

void FrmBookPurchase::onCmdToListClicked()
{
    if (!SettleDateFields(this))
        return;
    Move2List();
}

void FrmBookPurchase::Move2List()
{
    const PurchaseEntry entry{CmbVendor->currentText(), TxtAccNo->text(), titleText(), TxtPrice->text(),
                              TxtAlmirahNo->text()};
    // Checked in order: the entry rules, then the book table, then the list itself. The first
    // refusal found is the one shown, and its field gets the focus.
    PurchaseRefusal refusal = CheckPurchaseEntry(entry);
    if (!refusal.refused()) {
        const Recordset rs = readOrSay(QStringLiteral("select count(*) from book where accessionno = ?"),
                                       {AccessionValue(entry.accNo)},
                                       QStringLiteral("Whether Accession No ") + entry.accNo.trimmed()
                                           + QStringLiteral(" is taken"),
                                       this);
        if (rs.failed())
            return;
        // A stored number gives the book-table refusal even though the entry rules passed.
        if (rs.valueAt(0, 0).toLongLong() != 0)
            refusal = AccessionInBookRefusal();
    }
    if (!refusal.refused() && ExistsinList())
        refusal = AccessionInListRefusal();
    if (refusal.refused()) {
        ShowMessage(refusal.message, kAppTitle, MsgButtons::Ok,
                    refusal.information ? MsgIcon::Information : MsgIcon::None, this);
        focusField(refusal.field);
        return;
    }

    // The list takes as many lines as the operator adds.
    const int r = m_nextRow;
    // Example: with every row up to the last one filled, the next add grows the grid by one row.
    if (r >= MSFDtl->rows())
        MSFDtl->setRows(r + 1);
    const bool hindi = hindiChosen();
    MSFDtl->setTextMatrix(r, ColAccNo, TxtAccNo->text());
    MSFDtl->setTextMatrix(r, ColTitle, entry.title);
    MSFDtl->setTextMatrix(r, ColMedium, hindi ? QStringLiteral("hindi") : QStringLiteral("english"));
    MSFDtl->setTextMatrix(r, ColAuthor, CmbAuthor->currentText());
    MSFDtl->setTextMatrix(r, ColPublisher, CmbPublisher->currentText());
    MSFDtl->setTextMatrix(r, ColSubject, CmbSubject->currentText());
    MSFDtl->setTextMatrix(r, ColEdition, TxtEdition->text());
    // The price as it will be saved: "1,250" is listed as 1250.
    MSFDtl->setTextMatrix(r, ColPrice, RupeesText(*PricePaise(TxtPrice->text())));
    MSFDtl->setTextMatrix(r, ColAlmirah, TxtAlmirahNo->text());
    MSFDtl->setTextMatrix(r, ColTag, TxtTag->text());
    m_nextRow = r + 1;
    MSFDtl->scrollTo(MSFDtl->gridModel()->index(r - 1, 0));

    // The following number is offered at once for the next book.
    TxtAccNo->setText(FollowingAccessionText(TxtAccNo->text()));
    updateTotal();
    focusTitle();
    // Undo takes back only this latest add; each new add sets the count to 1 again.
    m_undoCount = 1;
    CmdUndo->setEnabled(true);
}

void FrmBookPurchase::onCmdFromListClicked()
{
    MoveFromList();
}

void FrmBookPurchase::MoveFromList()
{
    const int row = MSFDtl->currentRowNumber();
    // Only rows that hold a line qualify: row 0 and the blank rows from m_nextRow down are
    // ignored.
    if (row < 1 || row >= m_nextRow)
        return;
    const PurchaseLine line = lineAt(row);
    const QString tag = MSFDtl->textMatrix(row, ColTag);

    // The line comes back under the title option of its medium, so the next
    // add takes the title that is shown.
    OptTitle[line.hindi ? 0 : 1]->setChecked(true);
    setTitleText(line.hindi, line.title);
    CmbAuthor->setEditText(line.author);
    CmbPublisher->setEditText(line.publisher);
    CmbSubject->setEditText(line.subject);
    TxtEdition->setText(line.edition);
    TxtPrice->setText(line.price);
    TxtAlmirahNo->setText(line.almirahNo);
    // Set after TxtAlmirahNo, whose textChanged handler writes a freshly read tag into TxtTag.
    // This line puts the listed tag back.
    TxtTag->setText(tag);

    removeGridRow(row);
    --m_nextRow;
    // A count of 1 drops to 0 here, since the line Undo would take may be the very one just
    // removed.
    if (m_undoCount > 0)
        --m_undoCount;
    CmdUndo->setEnabled(m_undoCount > 0);
    focusTitle();
    // The remaining lines are renumbered, so removing one leaves no gap in the list's numbers.
    RefreshSno();
    updateTotal();
}

void FrmBookPurchase::RefreshSno()
{
    const Recordset rs = readOrSay(kLargestAccession, {}, QStringLiteral("The largest accession number"), this);
    if (rs.failed())
        return;
    // RenumberedAccessions derives the numbers from the largest stored number and lineCount().
    // Rows 1 to m_nextRow - 1 take numbers[0] onward.
    const QStringList numbers = RenumberedAccessions(rs.isEmpty() ? QVariant() : rs.valueAt(0, 0), lineCount());
    for (int i = 1; i < m_nextRow; ++i)
        MSFDtl->setTextMatrix(i, ColAccNo, numbers.at(i - 1));
}

void FrmBookPurchase::onCmdUndoClicked()
{
    // The number the undone line took is offered again, so no gap is left.
    const int first = m_nextRow - m_undoCount;
    if (m_undoCount > 0 && first >= 1)
        TxtAccNo->setText(MSFDtl->textMatrix(first, ColAccNo));
    // Rows are removed from the bottom up, so the rows still to be removed keep their indices
    // while the rows below shift.
    for (int r = m_nextRow - 1; r >= m_nextRow - m_undoCount && r >= 1; --r)
        removeGridRow(r);
    m_nextRow -= m_undoCount;
    m_undoCount = 0;
    CmdUndo->setEnabled(false);
    updateTotal();
    focusTitle();
}

// ---------------------------------------------------------------------------
// Save and exit

void FrmBookPurchase::onCmdSaveClicked()
{
    if (!SettleDateFields(this))
        return;
    // The bill fields are checked once for the whole list, before any line is written.
    if (CmbVendor->currentText().isEmpty()) {
        ShowMessage(QStringLiteral("select Vendor name"), kAppTitle, MsgButtons::Ok, MsgIcon::None, this);
        CmbVendor->setFocus();
        return;
    }
    if (TxtBill->text().isEmpty()) {
        ShowMessage(QStringLiteral("Enter Bill No."), kAppTitle, MsgButtons::Ok, MsgIcon::None, this);
        TxtBill->setFocus();
        return;
    }
    const PurchaseBill bill{CmbVendor->currentText(), TxtBill->text(), DtpDt->date()};

    // Lines refused or not taken stay in the list for correction.
    QList<QVariantList> kept;
    QList<qint64> saved;
    // Each line is a transaction of its own. A failure keeps that line and moves on to the next,
    // and lines already saved stay saved.
    for (int r = 1; r < m_nextRow; ++r) {
        const PurchaseLine line = lineAt(r);
        if (SavePurchaseLine(bill, line, this) == LineSave::Saved)
            saved << line.accNo.toLongLong();
        else
            kept.append(rowValues(r));
    }
    const int keptLines = int(kept.size());
    while (kept.size() < kMinimumRows - 1)
        kept.append(QVariantList());
    MSFDtl->gridModel()->setRows(std::move(kept));
    m_nextRow = keptLines + 1;
    // The rows have moved, so no earlier add can be undone.
    m_undoCount = 0;
    CmdUndo->setEnabled(false);
    updateTotal();
    if (!saved.isEmpty())
        ShowDone(PurchaseSavedMessage(saved), this);
    focusTitle();
}

void FrmBookPurchase::onCmdExitClicked()
{
    CloseChildWindow(this);
}

// ---------------------------------------------------------------------------
// Master windows

void FrmBookPurchase::openMaster(const QString &master, const char *className)
{
    // Remembered so that coming back to this window refills that one list.
    m_lastMaster = master;
    if (MDIMain *main = MDIMain::instance())
        main->showChild(QLatin1String(className));
}

void FrmBookPurchase::connectToArea()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // Connects once per sub-window. The method runs on every parent change and every show, and a
    // second connection would refill the lists twice.
    if (!sub || sub == m_subWindow || !sub->mdiArea())
        return;
    m_subWindow = sub;
    connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, &FrmBookPurchase::onSubWindowActivated);
}

void FrmBookPurchase::onSubWindowActivated(QMdiSubWindow *window)
{
    // Only a return from another child window counts; a message box taking
    // and giving back the focus is no return.
    if (!window)
        return;
    // Example: opening FrmAuthor activates its sub-window and sets the away flag. Activating this
    // window again then refills the authors once.
    if (window != m_subWindow) {
        m_awayFromWindow = true;
        return;
    }
    if (!m_awayFromWindow)
        return;
    m_awayFromWindow = false;
    if (!m_lastMaster.isEmpty())
        returnFromMaster();
}

void FrmBookPurchase::returnFromMaster()
{
    // Only the list of the last master opened is read again, and the fill functions keep the text
    // already typed.
    if (m_lastMaster == QLatin1String("Title"))
        fillTitleCombos();
    else if (m_lastMaster == QLatin1String("Author"))
        fillAuthors();
    else if (m_lastMaster == QLatin1String("Publisher"))
        fillPublishers();
    else if (m_lastMaster == QLatin1String("Subject"))
        fillSubjects();
    if (hindiChosen())
        onOptTitleToggled();
    else
        OptTitle[0]->setChecked(true);
    nextAccessionNo();
}

bool FrmBookPurchase::event(QEvent *e)
{
    // A parent change can put the window into a new QMdiSubWindow, and that sub-window's area is
    // where activation is watched.
    if (e->type() == QEvent::ParentChange)
        connectToArea();
    return QWidget::event(e);
}

void FrmBookPurchase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    connectToArea();
    // Every show lands on the title box of the chosen medium.
    focusTitle();
}

bool FrmBookPurchase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter and Return act as Tab in the filtered fields, and returning true consumes the key.
        // In TxtAlmirahNo the key passes on untouched.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != TxtAlmirahNo) {
            focusNextPrevChild(true);
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto *combo = qobject_cast<QComboBox *>(watched);
        // Only the title, author, publisher and subject combos complete names.
        if (combo && combo != CmbTitleEng && combo != CmbTitleHnd && combo != CmbAuthor && combo != CmbPublisher
            && combo != CmbSubject)
            combo = nullptr;
        // Only keys that type complete the name: Backspace and Delete take
        // a completion back, and the release of a key that moved the focus
        // here must not fill an empty box.
        if (combo && KeyTypesText(static_cast<QKeyEvent *>(event)) && !combo->currentText().isEmpty())
            AutoCompleteCombo(combo);
    } else if (event->type() == QEvent::FocusIn
               && (watched == TxtAlmirahNo || watched == TxtEdition || watched == TxtPrice)) {
        auto *edit = static_cast<QLineEdit *>(watched);
        // selectAll is deferred to the event loop's next turn, after the focus change and any
        // click that caused it have been handled, so they do not undo the selection.
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}
