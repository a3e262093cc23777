/*
 * Finds catalogue copies by any mix of title (English or Hindi), author, publisher, subject and
 * status, or by one accession number, shows them in a paged grid, and lets one copy be corrected,
 * deleted or marked lost; it also books titles in advance for a member and lists a day's bookings.
 * Choosing a criteria entry runs runSearch only while m_search is true. Return in the accession
 * box loads one copy, sets m_loadedAccession, turns m_search off and enables the buttons, and
 * cancelEditing puts the window back into searching mode. m_settingFields keeps the almirah
 * handler quiet while fields are filled in code. Each save, delete or loss repeats its status
 * condition inside the writing statement and checks the rows changed, because another desk may
 * have changed the copy since it was read.
 */
#include "books/frmquery.h"

#include "data/clock.h"
#include "data/database.h"
#include "data/keyedpages.h"
#include "data/statements.h"
#include "data/typednumbers.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "widgets/combolistmodel.h"
#include "widgets/controls.h"
#include "widgets/flexgrid.h"
#include "widgets/hinditext.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

QUILLMERE_CHILD_WINDOW(FrmQuery)

namespace {

// Indexes into OptTitle. HindiTitle also selects CmbTitleHnd and m_hindiTitles wherever the title
// language matters.
enum { HindiTitle = 0, EnglishTitle = 1 };

// The exit button's caption doubles as the mode flag: onCmdexitClicked compares it with kCancel to
// choose between cancelling the edit and closing the window. The text set and the text compared
// must therefore stay identical, ampersand included.
const QString kExit = QStringLiteral("E&xit");
const QString kCancel = QStringLiteral("&Cancel");
// The grid is padded to at least this many data rows, plus its header row. The padding rows carry
// no accession number, and onGridClicked ignores them.
constexpr int kMinGridRows = 50;
// Grid columns as the window counts them (0 is the narrow fixed column).
constexpr int kTitleCol = 2;
// The unnamed last column holds the copy's medium. layoutGrid hides it and gives it width 0, and
// it is read only to choose how the title column is drawn.
constexpr int kMediumCol = 10;

// Every criteria combo takes typed text. NoInsert keeps typed text from ever becoming an entry.
// Completion is done by AutoCompleteCombo from eventFilter, not by a QCompleter.
QComboBox *makeCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    // Sized by a fixed length: measuring thousands of titles would hold up
    // the window each time a list is shown.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Wide enough for 24 characters whatever the entries are. Longer texts show in full in the
    // tooltip set by onCriteriaActivated.
    c->setMinimumContentsLength(24);
    return c;
}

// The empty first entry of a criteria combo stands for "any".
void addAnyEntry(QComboBox *combo)
{
    // Inserting at 0 shifts every loaded entry down by one, and its item data moves with it.
    // criteria() and saveBook's idOf both treat index 0 as "any" or "no choice".
    combo->insertItem(0, QString());
    combo->setCurrentIndex(0);
}

// The entry of a list whose text was typed or chosen; -1 when the text is no
// entry.
int entryOf(const QComboBox *combo)
{
    // MatchFixedString compares without case, so typing "rama" finds the entry "Rama". Empty text
    // matches the empty entry and gives 0, not -1, so a caller must treat 0 as "nothing chosen".
    return combo->findText(combo->currentText(), Qt::MatchFixedString);
}

// A failed read has been shown by OpenRecordset, once; the caller ends.
bool readFailed(const Recordset &rs)
{
    // Callers only return on true and show nothing more.
    return rs.failed();
}

// Keeps a NULL column apart from a stored 0, which toLongLong would also give. NextTagNo receives
// nullopt both for a NULL counter and for a missing almirah row.
std::optional<qint64> optionalNumber(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

} // namespace

FrmQuery::FrmQuery(QWidget *parent) : QWidget(parent)
{
    setupUi();
    InstallUpperCaseKeys(this);
    // Made after the upper-case keys: Hindi is typed on the legacy keyboard,
    // whose small and capital letters are different characters.
    buildHindiTitleCombo();

    // Searching mode from the start, so the first choice in any criteria combo runs a search.
    m_search = true;
    fillLists();
    emptyGrid();
    // This toggles the English option on and fires onOptTitleToggled through the signal. The
    // explicit call below sets the combos' visibility whether or not a toggle fired.
    OptTitle[EnglishTitle]->setChecked(true);
    onOptTitleToggled();
}

void FrmQuery::setupUi()
{
    setWindowTitle(QStringLiteral("Find and Update Book "));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(MakeHeading(this, "lblHeading", QStringLiteral("FIND AND UPDATE BOOK")));

    auto *frame = new QGroupBox(
        QStringLiteral("*Select any combination of (Title, Subject, Author, Publisher, Status) or Accession No"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *grid = new QGridLayout(frame);

    OptTitle[HindiTitle] = new QRadioButton(QStringLiteral("Hindi Title"), frame);
    OptTitle[EnglishTitle] = new QRadioButton(QStringLiteral("English Title"), frame);
    for (int i : {HindiTitle, EnglishTitle})
        OptTitle[i]->setObjectName(QStringLiteral("OptTitle") + QString::number(i));
    CmbTitle = makeCombo(frame, "CmbTitle");
    CmbAuthor = makeCombo(frame, "CmbAuthor");
    CmbPublisher = makeCombo(frame, "CmbPublisher");
    CmbSubject = makeCombo(frame, "CmbSubject");
    CmbStatus = makeCombo(frame, "CmbStatus");
    TxtAccession = MakeLineEdit(frame, "TxtAccession");
    TxtEdition = MakeLineEdit(frame, "TxtEdition");
    TxtPrice = MakeLineEdit(frame, "TxtPrice");
    TxtAlmirah = MakeLineEdit(frame, "TxtAlmirah");
    TxtTagNo = MakeLineEdit(frame, "TxtTagNo");

    auto label = [frame](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, frame);
        l->setBuddy(buddy);
        return l;
    };
    auto *options = new QHBoxLayout;
    options->addWidget(OptTitle[HindiTitle]);
    options->addWidget(OptTitle[EnglishTitle]);
    options->addStretch(1);
    m_titleRow = new QHBoxLayout;
    m_titleRow->addWidget(CmbTitle, 1);

    int row = 0;
    // Row 0 holds only the language options above the title. The grid rows after it pair a label
    // with its field, with up to three pairs in columns 0-5.
    grid->addLayout(options, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Title "), CmbTitle), row, 0);
    grid->addLayout(m_titleRow, row, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Accession No "), TxtAccession), row, 4);
    grid->addWidget(TxtAccession, row++, 5);
    grid->addWidget(label(QStringLiteral("Author "), CmbAuthor), row, 0);
    grid->addWidget(CmbAuthor, row, 1);
    grid->addWidget(label(QStringLiteral("Publisher "), CmbPublisher), row, 2);
    grid->addWidget(CmbPublisher, row, 3);
    grid->addWidget(label(QStringLiteral("Edition "), TxtEdition), row, 4);
    grid->addWidget(TxtEdition, row++, 5);
    grid->addWidget(label(QStringLiteral("Subject "), CmbSubject), row, 0);
    grid->addWidget(CmbSubject, row, 1);
    grid->addWidget(label(QStringLiteral("Status "), CmbStatus), row, 2);
    grid->addWidget(CmbStatus, row, 3);
    grid->addWidget(label(QStringLiteral("Price "), TxtPrice), row, 4);
    grid->addWidget(TxtPrice, row++, 5);
    grid->addWidget(label(QStringLiteral("Almirah No. "), TxtAlmirah), row, 0);
    grid->addWidget(TxtAlmirah, row, 1);
    grid->addWidget(label(QStringLiteral("Tag No. "), TxtTagNo), row, 2);
    grid->addWidget(TxtTagNo, row++, 3);
    outer->addWidget(frame);

    auto *buttons = new QHBoxLayout;
    auto *found = new QLabel(QStringLiteral("Books Found :"), this);
    LblTot = new QLabel(this);
    LblTot->setObjectName(QStringLiteral("LblTot"));
    LblTot->setMinimumWidth(TwipsToPixels(1000));
    buttons->addWidget(found);
    buttons->addWidget(LblTot);
    buttons->addStretch(1);
    CmdSave = MakeButton(this, "CmdSave", QStringLiteral("&Save"));
    CmdDelete = MakeButton(this, "CmdDelete", QStringLiteral("&Delete Book"));
    CmdLost = MakeButton(this, "CmdLost", QStringLiteral("Book &Lost"));
    cmdexit = MakeButton(this, "cmdexit", kExit);
    for (QPushButton *b : {CmdSave, CmdDelete, CmdLost, cmdexit})
        buttons->addWidget(b);
    outer->addLayout(buttons);

    MSFDtl = new FlexGrid(this);
    MSFDtl->setObjectName(QStringLiteral("MSFDtl"));
    Class1::AddColumn(MSFDtl, {QStringLiteral("Acc No"), QStringLiteral("Title"), QStringLiteral("Author"),
                               QStringLiteral("Publisher"), QStringLiteral("Subject"), QStringLiteral("Edition"),
                               QStringLiteral("Price"), QStringLiteral("Almirah No."), QStringLiteral("Tag No"),
                               QString()});
    // Titles show in the form of their medium: Hindi rows as Devanagari.
    setHindiGridColumnByMedium(MSFDtl, kTitleCol, kMediumCol);
    // Tooltips over the grid cells are handled in eventFilter, which shows a full title.
    MSFDtl->viewport()->installEventFilter(this);
    // The books found take most of the height; the tabs below need a few lines.
    outer->addWidget(MSFDtl, 3);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto *query = new QWidget(SSTab1);
    auto *queryLayout = new QHBoxLayout(query);
    txtmemberid = MakeLineEdit(query, "txtmemberid");
    lblmemberid = new QLabel(QStringLiteral("Member ID :"), query);
    lblmemberid->setObjectName(QStringLiteral("lblmemberid"));
    lblmemberid->setBuddy(txtmemberid);
    queryLayout->addWidget(lblmemberid);
    queryLayout->addWidget(txtmemberid);
    queryLayout->addStretch(1);
    SSTab1->addTab(query, QStringLiteral("Query"));

    auto *advance = new QWidget(SSTab1);
    auto *advanceLayout = new QVBoxLayout(advance);
    auto *dateRow = new QHBoxLayout;
    DTPadvance = MakeDateEdit(advance, "DTPadvance");
    auto *dateLabel = new QLabel(QStringLiteral("Booking Date :"), advance);
    dateLabel->setBuddy(DTPadvance);
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(DTPadvance);
    dateRow->addStretch(1);
    advanceLayout->addLayout(dateRow);
    // Six columns, in the same order as the select in onDTPadvanceDateChanged, which fills one
    // item per field.
    m_bookings = new QStandardItemModel(0, 6, this);
    m_bookings->setHorizontalHeaderLabels({QStringLiteral("Booking ID"), QStringLiteral("memberid"),
                                           QStringLiteral("title"), QStringLiteral("publisher"),
                                           QStringLiteral("author"), QStringLiteral("subject")});
    Lvwadvance = MakeListView(advance, "Lvwadvance", m_bookings);
    advanceLayout->addWidget(Lvwadvance);
    SSTab1->addTab(advance, QStringLiteral("Tab 1"));
    outer->addWidget(SSTab1, 1);

    // Nothing can be saved, deleted or lost until one copy has been loaded by its accession
    // number.
    CmdSave->setEnabled(false);
    CmdDelete->setEnabled(false);
    CmdLost->setEnabled(false);

    for (QComboBox *c : {CmbTitle, CmbAuthor, CmbPublisher, CmbSubject, CmbStatus}) {
        // activated is emitted only for a choice made by the user, so the setCurrentIndex calls in
        // cancelEditing and addAnyEntry never start a search.
        connect(c, &QComboBox::activated, this, [this, c] { onCriteriaActivated(c); });
        // Keys reach the combo (its box's focus proxy), which hands them to
        // the box past the box's filters; keys sent to the box come there.
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }
    // Both options are connected, so one switch calls the handler twice, once for each button. It
    // reads the current state each time, so the repeat changes nothing.
    for (QRadioButton *o : OptTitle)
        connect(o, &QRadioButton::toggled, this, &FrmQuery::onOptTitleToggled);
    connect(TxtAccession, &QLineEdit::returnPressed, this, &FrmQuery::onTxtAccessionReturnPressed);
    // textEdited fires only for typing, never for setText. The setText in onTxtAccessionEdited
    // therefore does not call the handler again.
    connect(TxtAccession, &QLineEdit::textEdited, this, &FrmQuery::onTxtAccessionEdited);
    TxtAccession->installEventFilter(this);
    // textChanged also fires for setText, which is why the handler checks m_settingFields and
    // m_search.
    connect(TxtAlmirah, &QLineEdit::textChanged, this, &FrmQuery::onTxtAlmirahTextChanged);
    connect(CmdSave, &QPushButton::clicked, this, &FrmQuery::onCmdSaveClicked);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmQuery::onCmdDeleteClicked);
    connect(CmdLost, &QPushButton::clicked, this, &FrmQuery::onCmdLostClicked);
    connect(cmdexit, &QPushButton::clicked, this, &FrmQuery::onCmdexitClicked);
    connect(MSFDtl, &QAbstractItemView::clicked, this, &FrmQuery::onGridClicked);
    connect(txtmemberid, &QLineEdit::returnPressed, this, &FrmQuery::onTxtmemberidReturnPressed);
    connect(DTPadvance, &QDateEdit::dateChanged, this, &FrmQuery::onDTPadvanceDateChanged);
}

void FrmQuery::buildHindiTitleCombo()
{
    // Sits beside CmbTitle in the same row, and onOptTitleToggled shows only one of the two.
    CmbTitleHnd = makeCombo(this, "CmbTitleHnd");
    // Typed legacy keys show as Devanagari; hindiComboLegacyText() gives
    // back the stored form.
    CmbTitleHnd->setLineEdit(new HindiLineEdit(CmbTitleHnd));
    // Repeated after the line edit is replaced, so the new edit keeps no completer and typed text
    // still adds no entry.
    CmbTitleHnd->setInsertPolicy(QComboBox::NoInsert);
    CmbTitleHnd->setCompleter(nullptr);
    m_titleRow->addWidget(CmbTitleHnd, 1);
    connect(CmbTitleHnd, &QComboBox::activated, this, [this] { onCriteriaActivated(CmbTitleHnd); });
    CmbTitleHnd->installEventFilter(this);
    CmbTitleHnd->lineEdit()->installEventFilter(this);
}

void FrmQuery::fillLists()
{
    FillComboWithIds(CmbSubject, QStringLiteral("select subname,subid from subjects order by subname"));
    FillComboWithIds(CmbAuthor, QStringLiteral("select name,authorid from author order by name"));
    FillComboWithIds(CmbPublisher, QStringLiteral("select name,publisherid from publisher order by name"));
    FillComboWithIds(CmbTitle,
                     QStringLiteral("select name,titleid from booktitle where inenglish = ? order by name"), {true});
    fillHindiTitles();
    FillCombo(CmbStatus, QStringLiteral("select status from Bookstatus order by status"));
    // After this, index 0 of every list is the empty "any" entry.
    for (QComboBox *c : {CmbTitle, CmbTitleHnd, CmbAuthor, CmbPublisher, CmbSubject, CmbStatus})
        addAnyEntry(c);
    // Keeps m_hindiTitles index for index with CmbTitleHnd after its empty entry was inserted. For
    // example, combo entry 3 is m_hindiTitles[3], the stored text of that title.
    m_hindiTitles.prepend(QString());
    showHindiComboItems(CmbTitleHnd);
}

void FrmQuery::fillHindiTitles()
{
    // Ordered by the text shown (Devanagari, by character code), since the
    // completion searches the list by halves comparing the shown texts.
    struct Title
    {
        QString legacy;
        QString shown;
        QVariant id;
    };
    QList<Title> titles;
    const Recordset rs = OpenRecordset(QStringLiteral("select name,titleid from booktitle where inenglish = ?"), {false});
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString legacy = displayText(rs.valueAt(r, 0));
        // Each title keeps its stored legacy text, its Devanagari form for sorting, and its id as
        // an int.
        titles.append({legacy, hindiDisplayText(legacy), QVariant(int(rs.valueAt(r, 1).toLongLong()))});
    }
    // stable_sort keeps titles whose shown texts are equal in the order they were read.
    std::stable_sort(titles.begin(), titles.end(),
                     [](const Title &a, const Title &b) { return a.shown.compare(b.shown, Qt::CaseSensitive) < 0; });
    QStringList texts;
    QVariantList ids;
    m_hindiTitles.clear();
    for (const Title &t : std::as_const(titles)) {
        // The combo entries and m_hindiTitles both hold the stored legacy text in the sorted
        // order. criteria() and the booking read the stored form from m_hindiTitles by index.
        texts << t.legacy;
        ids << t.id;
        m_hindiTitles << t.legacy;
    }
    ComboListModel::install(CmbTitleHnd)->reset(std::move(texts), std::move(ids));
    // No entry is chosen until addAnyEntry selects the empty one.
    CmbTitleHnd->setCurrentIndex(-1);
}

void FrmQuery::layoutGrid()
{
    // One width per grid column from 0 to 10, counting the narrow fixed column 0. The last width
    // is the hidden medium column.
    static const int widths[] = {300, 900, 2800, 1400, 1400, 1400, 1250, 1250, 1250, 1250, 0};
    for (int c = 0; c < int(std::size(widths)); ++c)
        MSFDtl->setColWidth(c, widths[c]);
    // Model column kMediumCol - 1 is grid column kMediumCol.
    MSFDtl->setColumnHidden(kMediumCol - 1, true);
    // Only the title column gives up width when the window is narrow.
    MSFDtl->setShrinkableCol(kTitleCol);
    MSFDtl->verticalHeader()->setDefaultSectionSize(TwipsToPixels(350));
}

void FrmQuery::showRows(const Recordset &rows)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    Class1::FillGrid(MSFDtl, rows);
    // rows() counts the header row. With 3 copies found, 3 < 50, so the grid gets 51 rows: the
    // header, 3 copies and 47 blank rows.
    if (MSFDtl->rows() - 1 < kMinGridRows)
        MSFDtl->setRows(kMinGridRows + 1);
    // Reapplied after every fill, both for a loaded recordset and for a paged source.
    layoutGrid();
    QApplication::restoreOverrideCursor();
}

void FrmQuery::emptyGrid()
{
    // An empty recordset leaves the header and 50 blank rows.
    showRows(Recordset());
}

// The books found, read a page at a time as the grid shows them: a search
// over the whole catalogue costs its keys and one page, not every row.
void FrmQuery::showPages(const std::shared_ptr<KeyedPages> &pages)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // A page the engine refuses while the grid is drawn is told once, after
    // the drawing.
    auto told = std::make_shared<bool>(false);
    // The callback can run while the grid is painted. The guard keeps a message from being posted
    // to a window that is already gone.
    QPointer<FrmQuery> self(this);
    MSFDtl->gridModel()->setRowSource(pages->count(), [pages, told, self](int row) {
        Recordset::Row values = pages->row(row);
        if (values.isEmpty() && !pages->error().isEmpty() && !*told) {
            *told = true;
            const QString error = pages->error();
            if (self)
                QTimer::singleShot(0, self.data(), [error] { ShowMessage(QStringLiteral("Error :") + error); });
        }
        // A failed page gives an empty row, which the grid shows blank.
        return values;
    });
    if (MSFDtl->rows() - 1 < kMinGridRows)
        MSFDtl->setRows(kMinGridRows + 1);
    layoutGrid();
    QApplication::restoreOverrideCursor();
}

BookCriteria FrmQuery::criteria() const
{
    // A combo counts when one of its entries other than the empty first one
    // is chosen.
    auto chosen = [](const QComboBox *c) {
        const int i = c->currentIndex();
        // An entry counts only while the edit text still equals it. For example, choosing "Ramesh"
        // and then typing "Ramesh K" keeps currentIndex but the texts differ, so the author is no
        // criterion.
        return i >= 1 && c->currentText() == c->itemText(i) ? c->itemText(i) : QString();
    };
    BookCriteria c;
    if (OptTitle[HindiTitle]->isChecked()) {
        c.titleHindi = true;
        if (!chosen(CmbTitleHnd).isEmpty())
            c.title = m_hindiTitles.value(CmbTitleHnd->currentIndex());
    } else {
        c.title = chosen(CmbTitle);
    }
    c.author = chosen(CmbAuthor);
    c.publisher = chosen(CmbPublisher);
    c.subject = chosen(CmbSubject);
    c.status = chosen(CmbStatus);
    return c;
}

void FrmQuery::runSearch()
{
    const BookSearch search = BookSearchStatements(criteria());
    auto pages = std::make_shared<KeyedPages>();
    QString error;
    // The statement for keys and the statement for rows are paged by the accession column. A
    // failure here shows the error and leaves the grid as it was.
    if (!pages->open(search.keys, search.rows, search.values, BlAccessionNo, &error)) {
        ShowMessage(QStringLiteral("Error :") + error);
        return;
    }
    showPages(pages);
    // The total comes from the key count, not from the rows read so far.
    LblTot->setText(QString::number(pages->count()));
}

void FrmQuery::onCriteriaActivated(QComboBox *combo)
{
    // While a copy is loaded, choosing an author, publisher or subject edits that copy and does
    // not search.
    if (!m_search)
        return;
    runSearch();
    // The full choice shows as a tooltip, since the combo may be narrower than its text.
    combo->setToolTip(combo->currentText());
}

void FrmQuery::onOptTitleToggled()
{
    const bool hindi = OptTitle[HindiTitle]->isChecked();
    CmbTitleHnd->setVisible(hindi);
    CmbTitle->setVisible(!hindi);
    // Only the English combo is re-enabled here. Loading a copy disables both combos, and
    // cancelEditing enables them again.
    if (!hindi)
        CmbTitle->setEnabled(true);
}

bool FrmQuery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TxtAccession && event->type() == QEvent::MouseButtonPress) {
        // Clearing the form does not swallow the press: the event still reaches the box so it can
        // take focus.
        onTxtAccessionClicked();
    } else if (watched == MSFDtl->viewport() && event->type() == QEvent::ToolTip) {
        // Hovering over a title shows it whole.
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex i = MSFDtl->indexAt(help->pos());
        // The view's model columns start one to the left of the grid's own column count, so this
        // is the title column.
        if (i.isValid() && i.column() == kTitleCol - 1) {
            const QString text = i.data(Qt::DisplayRole).toString();
            if (!text.isEmpty()) {
                QToolTip::showText(help->globalPos(), text, MSFDtl->viewport());
                return true;
            }
        }
        QToolTip::hideText();
        // Every tooltip event on the viewport is consumed, and off a title any tooltip showing is
        // hidden.
        return true;
    } else if (event->type() == QEvent::KeyRelease) {
        for (QComboBox *c : {CmbTitle, CmbTitleHnd, CmbAuthor, CmbPublisher, CmbSubject, CmbStatus}) {
            // Only keys that type complete: Backspace and Delete take a
            // completion back.
            if ((watched == c || watched == c->lineEdit()) && KeyTypesText(static_cast<QKeyEvent *>(event))) {
                // Stops after the first combo that matches, since a key event has only one target.
                AutoCompleteCombo(c);
                break;
            }
        }
    }
    // Everything except viewport tooltips goes on to the watched object.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// One book

void FrmQuery::onTxtAccessionReturnPressed()
{
    if (TxtAccession->text().trimmed().isEmpty())
        return;
    Recordset rs;
    // A text that is no accession number leaves rs empty and ends in the "Invalid Accession No."
    // branch below.
    if (const auto acc = AccessionNumber(TxtAccession->text())) {
        rs = OpenRecordset(BookListStatement(true), {*acc});
        if (readFailed(rs))
            return;
    }
    // Shows the one copy found, or only blank rows when none was found.
    showRows(rs);
    if (rs.isEmpty()) {
        // Nothing to edit: the window stays in searching mode.
        ShowMessage(QStringLiteral("Invalid Accession No."));
        CmdDelete->setEnabled(false);
        CmdLost->setEnabled(false);
        CmdSave->setEnabled(false);
        LblTot->setText(QStringLiteral("0"));
        return;
    }
    // Edit mode: criteria choices stop searching, and the almirah handler starts working once
    // m_settingFields is false.
    m_search = false;
    // Guards onTxtAlmirahTextChanged while the stored almirah and tag are written into their
    // boxes.
    m_settingFields = true;
    rs.moveFirst();
    m_loadedAccession = rs.value(BlAccessionNo).toLongLong();
    const QString title = rs.text(BlTitle);
    if (rs.text(BlMedium).toLower() == QLatin1String("hindi")) {
        OptTitle[HindiTitle]->setChecked(true);
        // Hindi titles are stored in the legacy form and shown converted to Devanagari.
        CmbTitleHnd->setEditText(hindiDisplayText(title));
    } else {
        OptTitle[EnglishTitle]->setChecked(true);
        CmbTitle->setEditText(title);
    }
    onOptTitleToggled();
    // The title is shown only: the update never changes it.
    CmbTitle->setEnabled(false);
    CmbTitleHnd->setEnabled(false);
    // The stored author and publisher let saveBook tell an untouched name from a changed one.
    m_storedAuthor = rs.text(BlAuthor);
    m_storedPublisher = rs.text(BlPublisher);
    CmbAuthor->setEditText(m_storedAuthor);
    CmbPublisher->setEditText(m_storedPublisher);
    CmbSubject->setEditText(rs.text(BlSubject));
    CmbStatus->setEditText(rs.text(BlStatus));
    for (QWidget *w : std::initializer_list<QWidget *>{CmbAuthor, CmbPublisher, CmbSubject, CmdSave})
        w->setEnabled(true);
    // The status is not edited here. A loss goes through CmdLost, and a return or issue is handled
    // elsewhere.
    CmbStatus->setEnabled(false);
    TxtPrice->setText(rs.text(BlPrice));
    TxtEdition->setText(rs.text(BlEdition));
    // The stored almirah is what onTxtAlmirahTextChanged and saveBook compare with to decide
    // whether the book moves.
    m_storedAlmirah = rs.text(BlAlmirahNo);
    m_storedTag = rs.text(BlTagNo);
    TxtAlmirah->setText(m_storedAlmirah);
    TxtTagNo->setText(m_storedTag);
    m_settingFields = false;
    cmdexit->setText(kCancel);

    // An issued copy can still be corrected but not deleted or lost. A lost copy can do neither.
    // Any other status leaves the buttons as they were.
    switch (StateOfStatusText(rs.text(BlStatus))) {
    case BookState::Inside:
        CmdDelete->setEnabled(true);
        CmdLost->setEnabled(true);
        break;
    case BookState::Issued:
        ShowMessage(QStringLiteral("Book is issued"));
        CmdDelete->setEnabled(false);
        CmdLost->setEnabled(false);
        break;
    case BookState::Lost:
        ShowMessage(QStringLiteral("Book is Lost"));
        CmdDelete->setEnabled(false);
        CmdLost->setEnabled(false);
        CmdSave->setEnabled(false);
        break;
    case BookState::Other:
        break;
    }
    LblTot->setText(QStringLiteral("1"));
}

void FrmQuery::onTxtAccessionEdited()
{
    // Another number typed: the copy shown is no longer the one in the box,
    // so nothing acts on it until the new number is looked up.
    if (!m_loadedAccession)
        return;
    const QString typed = TxtAccession->text();
    const int cursor = TxtAccession->cursorPosition();
    // cancelEditing also clears the accession box, so the typed text and cursor are put back. For
    // example, with copy 120 loaded, typing a 5 leaves "1205" in the box, the cursor after the 5
    // and the form empty.
    cancelEditing();
    TxtAccession->setText(typed);
    TxtAccession->setCursorPosition(cursor);
    LblTot->clear();
}

void FrmQuery::onTxtAccessionClicked()
{
    // A click starts afresh: no copy is loaded and the grid is empty, though m_search is left as
    // it was.
    m_loadedAccession.reset();
    m_settingFields = true;
    ClearControls(this);
    m_settingFields = false;
    emptyGrid();
    CmdSave->setEnabled(false);
    CmdDelete->setEnabled(false);
    CmdLost->setEnabled(false);
    LblTot->clear();
}

void FrmQuery::onTxtAlmirahTextChanged(const QString &text)
{
    // While searching, the almirah box is no criterion and shows no tag preview.
    if (m_settingFields || m_search)
        return;
    // The typed number in its stored form; going by the comment below, blanks are removed.
    const QString almirah = AlmirahNoFromTyped(text);
    if (almirah != text) {
        const int cursor = TxtAlmirah->cursorPosition();
        TxtAlmirah->setText(almirah); // comes back here with the blanks gone
        // Clamped to the shorter text. For example, "A 12" with the cursor at 4 becomes "A12" with
        // the cursor at 3.
        TxtAlmirah->setCursorPosition(std::min<int>(cursor, int(almirah.size())));
        return;
    }
    // While the book moves the tag shown is a preview: the save takes the
    // new almirah's next tag as it stands then.
    const bool moves = almirah.compare(m_storedAlmirah, Qt::CaseInsensitive) != 0;
    TxtTagNo->setReadOnly(moves);
    if (!moves) {
        // Back at the stored almirah, the copy keeps its own tag and the box can be typed in
        // again.
        TxtTagNo->setText(m_storedTag);
        return;
    }
    const Recordset rs = OpenRecordset(QStringLiteral("select lasttagno from almirah where almirahno = '?'"), {almirah});
    if (readFailed(rs))
        return;
    // Preview only. A missing almirah row or a NULL counter gives NextTagNo nullopt.
    m_proposedTag = QString::number(NextTagNo(rs.isEmpty() ? std::nullopt : optionalNumber(rs.value(0))));
    TxtTagNo->setText(m_proposedTag);
}

void FrmQuery::onCmdSaveClicked()
{
    // Pending date edits are settled first, and a refusal stops the save.
    if (!SettleDateFields(this))
        return;
    QString message;
    if (!saveBook(&message))
        return;
    ShowMessage(message);
    // After a save the window returns to searching mode.
    cancelEditing();
}

bool FrmQuery::saveBook(QString *message)
{
    if (!m_loadedAccession) {
        ShowMessage(QStringLiteral("Enter Valid Accession No."));
        TxtAccession->setFocus();
        return false;
    }
    const qint64 accession = *m_loadedAccession;

    // Ids come from the lists: a name typed that is no entry has none. A
    // name left as it was keeps the copy's own (Null below), even the empty
    // name of a copy bought without an author or publisher.
    auto idOf = [](QComboBox *combo, const QString &stored, QVariant *id) {
        // Unchanged text keeps id Null, so coalesce in the update keeps the copy's own id, even
        // for an empty stored name.
        if (combo->currentText().compare(stored, Qt::CaseInsensitive) == 0)
            return true;
        const int entry = entryOf(combo);
        // -1 (text that is no entry) and 0 (the empty entry) are both refused. For example,
        // clearing a stored author gives entry 0 and the message below.
        if (entry < 1)
            return false;
        *id = combo->itemData(entry);
        return true;
    };
    QVariant authorId;
    if (!idOf(CmbAuthor, m_storedAuthor, &authorId)) {
        ShowMessage(QStringLiteral("Select an Author from the list"));
        CmbAuthor->setFocus();
        return false;
    }
    QVariant publisherId;
    if (!idOf(CmbPublisher, m_storedPublisher, &publisherId)) {
        ShowMessage(QStringLiteral("Select a Publisher from the list"));
        CmbPublisher->setFocus();
        return false;
    }
    QVariant price;
    if (!TxtPrice->text().trimmed().isEmpty()) {
        // The price is parsed into whole paise and written in rupees. An empty box leaves price
        // Null and writes NULL.
        const std::optional<qint64> paise = ParseRupees(TxtPrice->text());
        if (!paise) {
            ShowMessage(QString::fromLatin1(kPriceFormMessage));
            TxtPrice->setFocus();
            TxtPrice->selectAll();
            return false;
        }
        price = PaiseToRupees(*paise);
    }
    const QString almirah = AlmirahNoFromTyped(TxtAlmirah->text());
    if (almirah.isEmpty()) {
        ShowMessage(QStringLiteral("Enter Almirah No."));
        TxtAlmirah->setFocus();
        return false;
    }
    const bool moves = almirah.compare(m_storedAlmirah, Qt::CaseInsensitive) != 0;
    QVariant tag;
    // A tag typed by hand counts only when the copy stays in its almirah. An empty box writes
    // NULL.
    if (!moves && !TxtTagNo->text().trimmed().isEmpty()) {
        // Accepted only as a whole number from 1 to kLargestColumnNumber.
        const std::optional<qint64> typed = ParseWholeNumber(TxtTagNo->text(), 1, kLargestColumnNumber);
        if (!typed) {
            ShowMessage(QStringLiteral("Enter valid Tag No."));
            TxtTagNo->setFocus();
            TxtTagNo->selectAll();
            return false;
        }
        tag = *typed;
    }

    // The move of a book and its almirah counters stand or fall together.
    DbTransaction tx;
    if (!tx.begun())
        return false;
    if (moves) {
        const Recordset old = OpenRecordset(QStringLiteral("select lasttagno from almirah where almirahno = '?'"),
                                            {m_storedAlmirah});
        if (readFailed(old))
            return false;
        // A stored tag that is not a number is taken as 0.
        const qint64 storedTag = ParseWholeNumber(m_storedTag, 0, kLargestColumnNumber).value_or(0);
        // OldAlmirahStepsBack decides from the old counter and the copy's tag whether the old
        // almirah's counter is stepped back.
        if (!old.isEmpty() && OldAlmirahStepsBack(optionalNumber(old.value(0)), storedTag)) {
            // Only while the tag is still the last given out there.
            if (!ExecuteStatement(QStringLiteral("update almirah set lasttagno = lasttagno - 1"
                                                 " where almirahno = '?' and lasttagno = ?"),
                                  {m_storedAlmirah, storedTag}))
                return false;
        }
        // The tag is taken from the counter in the statement that steps it,
        // as the purchase does: the tag shown while typing was a preview,
        // and another desk may have taken it since.
        const Recordset stepped = OpenRecordset(
            QStringLiteral("update almirah set lasttagno = lasttagno + 1 where almirahno = '?' returning lasttagno"),
            {almirah});
        if (readFailed(stepped))
            return false;
        // No row for the new almirah: it is created with its first tag, which the copy gets.
        if (stepped.isEmpty()) {
            tag = NextTagNo(std::nullopt);
            if (!ExecuteStatement(QStringLiteral("INSERT INTO ALMIRAH (ALMIRAHNO,lasttagno) values ('?',?)"),
                                  {almirah, tag}))
                return false;
        } else {
            tag = stepped.value(0).toLongLong();
        }
    }
    // Rows changed by the update; 0 means that no copy with this number is left that is not lost.
    qint64 changed = 0;
    // A lost book is no longer corrected, even when another desk marked it
    // lost after it was called up here.
    if (!ExecuteStatement(QStringLiteral("update book set subject='?',authorid=coalesce(?,authorid),"
                                         "publisherid=coalesce(?,publisherid),edition ='?',price=?,"
                                         "Almirahno='?',TagNo=? where accessionno =? and statusid <> 'L'"),
                          {CmbSubject->currentText(), authorId, publisherId, TxtEdition->text(), price, almirah, tag,
                           accession},
                          &changed))
        return false;
    if (changed == 0) {
        // The rollback also undoes any counter stepped above, so no tag is used up.
        tx.rollback();
        const QVariant status =
            Db::scalar(QStringLiteral("select statusid from book where accessionno = ?"), {accession});
        // No status means the copy is gone; otherwise it was lost.
        ShowMessage(status.isNull() ? QStringLiteral("Invalid Accession No.") : QStringLiteral("Book is Lost"));
        return false;
    }
    if (!tx.commit())
        return false;
    *message = QStringLiteral("Book Detail Updated");
    // The tag shown was taken meanwhile: say which one the book got.
    if (moves && tag.toString() != TxtTagNo->text().trimmed())
        *message += QStringLiteral("\rTag No. ") + tag.toString();
    return true;
}

void FrmQuery::onCmdexitClicked()
{
    // The caption is kCancel only while a copy is loaded, as set in onTxtAccessionReturnPressed.
    if (cmdexit->text() == kCancel) {
        cancelEditing();
        return;
    }
    CloseChildWindow(this);
}

void FrmQuery::cancelEditing()
{
    // Keeps onTxtAlmirahTextChanged from reading the almirah table while the boxes are cleared.
    m_settingFields = true;
    ClearControls(this);
    // The empty entry again, so no earlier choice counts as a criterion.
    for (QComboBox *c : {CmbTitle, CmbTitleHnd, CmbAuthor, CmbPublisher, CmbSubject, CmbStatus}) {
        // setCurrentIndex does not emit activated, so this starts no search.
        c->setCurrentIndex(0);
        c->setEnabled(true);
    }
    m_settingFields = false;
    emptyGrid();
    TxtAccession->setEnabled(true);
    TxtAccession->clear();
    TxtAccession->setFocus();
    cmdexit->setText(kExit);
    CmdSave->setEnabled(false);
    CmdLost->setEnabled(false);
    CmdDelete->setEnabled(false);
    // With no copy loaded, the buttons, the almirah handler and onTxtAccessionEdited all treat the
    // window as searching.
    m_loadedAccession.reset();
    TxtTagNo->setReadOnly(false);
    m_storedAlmirah.clear();
    m_storedTag.clear();
    m_storedAuthor.clear();
    m_storedPublisher.clear();
    m_search = true;
}

void FrmQuery::onGridClicked(const QModelIndex &index)
{
    // Model row 0 is grid row 1 because the header takes row 0, and grid column 1 holds the
    // accession number. The value is floored to a whole number.
    const qint64 accession = qint64(std::floor(NumericValue(MSFDtl->textMatrix(index.row() + 1, 1))));
    // The padding rows below the list name no book.
    if (accession <= 0)
        return;
    MDIMain *main = MDIMain::instance();
    if (!main)
        return;
    // The detail window is found by name, and showBook is called through the meta-object system,
    // so it must be an invokable slot taking a qlonglong.
    if (QWidget *detail = main->showChild(QStringLiteral("FrmBookDtl")))
        QMetaObject::invokeMethod(detail, "showBook", Q_ARG(qlonglong, accession));
}

// ---------------------------------------------------------------------------
// Delete, lost

std::optional<qint64> FrmQuery::bookInLibrary(const QString &notInLibraryMessage)
{
    // The copy looked up; a number typed since discarded it (the buttons
    // went off), so the box is read only when no copy is loaded.
    const qint64 accession = m_loadedAccession ? *m_loadedAccession : AccessionNumber(TxtAccession->text()).value_or(0);
    if (accession == 0) {
        ShowMessage(QStringLiteral("Enter Valid Accession No."));
        TxtAccession->setFocus();
        return std::nullopt;
    }
    const Recordset rs =
        OpenRecordset(QStringLiteral("select Accessionno,statusid from book where accessionno = ?"), {accession});
    if (readFailed(rs))
        return std::nullopt;
    if (rs.isEmpty()) {
        ShowMessage(QStringLiteral("Accession Number does not exist"), kAppTitle, MsgButtons::Ok, MsgIcon::Critical);
        TxtAccession->setFocus();
        return std::nullopt;
    }
    // Only status "I" counts as present in the library, the same status that the delete and loss
    // statements require.
    if (rs.text(1).trimmed().toUpper() != QLatin1String("I")) {
        ShowMessage(notInLibraryMessage, kAppTitle, MsgButtons::Ok, MsgIcon::Critical);
        TxtAccession->setFocus();
        return std::nullopt;
    }
    return accession;
}

void FrmQuery::onCmdDeleteClicked()
{
    if (!SettleDateFields(this))
        return;
    const QString notInLibrary = QStringLiteral("Only books present in library can be marked deleted");
    const auto accession = bookInLibrary(notInLibrary);
    if (!accession)
        return;
    if (!AskYesNo(QStringLiteral("Are you sure about deleting book of Accession No. ") + QString::number(*accession)
                      + QLatin1Char('?'),
                  kAppTitle, this))
        return;
    qint64 changed = 0;
    // Still in the library at the moment of writing: another desk may have
    // issued it since the check.
    if (!ExecuteStatement(QStringLiteral("delete from book where accessionno = ? and statusid = 'I'"), {*accession},
                          &changed))
        return;
    if (changed == 0) {
        ShowMessage(notInLibrary, kAppTitle, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    afterBookRemoved(QStringLiteral("Book Deleted"));
}

void FrmQuery::onCmdLostClicked()
{
    if (!SettleDateFields(this))
        return;
    const QString notInLibrary = QStringLiteral("Only books present in library can be marked lost");
    const auto accession = bookInLibrary(notInLibrary);
    if (!accession)
        return;
    if (!AskYesNo(QStringLiteral("Are you sure about marking lost book of Accession No. ") + QString::number(*accession)
                      + QLatin1Char('?'),
                  kAppTitle, this))
        return;
    // The status change and the booklost row are written together or not at all.
    DbTransaction tx;
    if (!tx.begun())
        return;
    qint64 changed = 0;
    if (!ExecuteStatement(QStringLiteral("update book set statusid = 'L' where accessionno = ? and statusid = 'I'"),
                          {*accession}, &changed))
        return;
    // The copy left the library after bookInLibrary checked it, so nothing is written.
    if (changed == 0) {
        tx.rollback();
        ShowMessage(notInLibrary, kAppTitle, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // The loss is recorded with today's date.
    if (!ExecuteStatement(QStringLiteral("insert into booklost(accessionno,lostdate)values(?,?)"),
                          {*accession, Today()})
        || !tx.commit())
        return;
    afterBookRemoved(QStringLiteral("Book Lost"));
}

void FrmQuery::afterBookRemoved(const QString &message)
{
    ShowMessage(message);
    TxtAccession->clear();
    TxtAccession->setFocus();
    // Back to searching mode with an empty grid, since the copy is no longer in the library.
    cancelEditing();
}

// ---------------------------------------------------------------------------
// Advance bookings

void FrmQuery::onTxtmemberidReturnPressed()
{
    if (!SettleDateFields(this))
        return;
    // The title of the chosen language; a Hindi one is booked by its stored
    // text, which is what the return compares.
    const bool hindi = OptTitle[HindiTitle]->isChecked();
    QComboBox *titleCombo = hindi ? CmbTitleHnd : CmbTitle;
    // A title typed that is no entry gives -1 and is refused. The empty entry gives 0, and with it
    // an empty title.
    const int titleEntry = entryOf(titleCombo);
    if (titleEntry < 0) {
        ShowMessage(QStringLiteral("Enter Title"));
        titleCombo->setFocus();
        return;
    }
    // A Hindi title is booked in its stored legacy form from m_hindiTitles, not in the Devanagari
    // edit text.
    const QString title = hindi ? m_hindiTitles.value(titleEntry) : titleCombo->itemText(titleEntry);
    const QString memberId = txtmemberid->text().trimmed();
    if (memberId.isEmpty()) {
        ShowMessage(QStringLiteral("Member id cannot be null"));
        txtmemberid->setFocus();
        return;
    }
    const Recordset member =
        OpenRecordset(QStringLiteral("select memberid from libmember where memberid = '?'"), {memberId});
    if (readFailed(member))
        return;
    if (member.isEmpty()) {
        ShowMessage(QStringLiteral("Member id does not exist"));
        txtmemberid->setFocus();
        return;
    }
    // A booking for any book at all would never be told to the member.
    if (title.isEmpty() && CmbAuthor->currentText().trimmed().isEmpty()
        && CmbPublisher->currentText().trimmed().isEmpty() && CmbSubject->currentText().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Choose the Title, Author, Publisher or Subject to book"));
        titleCombo->setFocus();
        return;
    }
    // The engine numbers the booking as it writes it (one more than the
    // highest), so two desks never get the same number.
    const Recordset booked = OpenRecordset(
        QStringLiteral("insert into advancedbooking (bookingdate,memberid,title,publisher,author,subject)"
                       " values (?,'?','?','?','?','?') returning bookingid"),
        {Today(), memberId, title, CmbPublisher->currentText(),
         CmbAuthor->currentText(), CmbSubject->currentText()});
    // An insert that returns no row ends silently.
    if (readFailed(booked) || booked.isEmpty())
        return;
    ShowMessage(BookingNumberMessage(booked.value(0).toLongLong()));
    // The member box is hidden once a booking is made.
    lblmemberid->hide();
    txtmemberid->hide();
}

void FrmQuery::onDTPadvanceDateChanged(const QDate &date)
{
    const Recordset rs = OpenRecordset(
        QStringLiteral("select bookingid,memberid,title,publisher,author,subject from advancedbooking"
                       " where bookingdate = ? order by bookingid"),
        {date});
    if (readFailed(rs))
        return;
    // The old day's list is cleared first, so a day without bookings shows an empty list.
    m_bookings->removeRows(0, m_bookings->rowCount());
    if (rs.isEmpty()) {
        ShowMessage(QStringLiteral("No Advance Booking"));
        return;
    }
    // One row per booking, with one item per selected field in the model's six columns.
    for (int r = 0; r < rs.recordCount(); ++r) {
        QList<QStandardItem *> items;
        for (int f = 0; f < rs.fieldCount(); ++f)
            items << new QStandardItem(displayText(rs.valueAt(r, f)));
        m_bookings->appendRow(items);
    }
}
