/*
 * Shows one library copy by accession number: its title, author, publisher, subject, price,
 * almirah and tag, its status, and how many bookissue rows there are across all copies of its
 * title. showBook stores the number and calls readBook, which is also the ActivationReader's
 * callback. readBook closes the window when the copy no longer joins to its title, author and
 * publisher rows. txtScan switches to another copy after checking that copy with the same joins.
 * The Issue button rereads the copy, then opens the issue window with its number typed in and
 * Enter sent.
 */
#include "books/frmbookdtl.h"

#include "books/bookrules.h"
#include "data/statements.h"
#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "widgets/controls.h"
#include "widgets/hinditext.h"
#include "widgets/activationreader.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmBookDtl)

namespace {

// The issue window's registered class name. It is used both to see whether the program has such a
// window and to open it.
const QString kIssueWindow = QStringLiteral("FrmIssueBook");

} // namespace

FrmBookDtl::FrmBookDtl(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // readBook is handed to the reader as its callback, so the copy can be read again without a
    // caller asking.
    m_reader = new ActivationReader(this, [this] { readBook(); });
}

void FrmBookDtl::setupUi()
{
    setWindowTitle(QStringLiteral("Book Detail"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);

    // Each value label is sunken and selectable by mouse so its text can be copied. Its caption
    // sits beside it in the grid below.
    auto value = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(TwipsToPixels(1800));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    LblAccNo = value("LblAccNo");
    LblTitle = value("LblTitle");
    LblAuth = value("LblAuth");
    LblPubl = value("LblPubl");
    LblSub = value("LblSub");
    LblPrice = value("LblPrice");
    LblAlmirah = value("LblAlmirah");
    LblTag = value("LblTag");
    LblStatus = value("LblStatus");
    LblIssued = new QLabel(this);
    LblIssued->setObjectName(QStringLiteral("LblIssued"));

    const std::pair<const char *, QLabel *> rows[] = {
        {"Acc. No.", LblAccNo},  {"Title", LblTitle},     {"Author", LblAuth},  {"Publisher", LblPubl},
        {"Subject", LblSub},     {"Price", LblPrice},     {"Almirah", LblAlmirah}, {"Tag No.", LblTag},
        {"Status", LblStatus},
    };
    int row = 0;
    // Captions go in column 0 and values in column 1, one grid row per pair, in the array's order.
    for (const auto &[caption, label] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        grid->addWidget(label, row++, 1);
    }
    auto *issued = new QHBoxLayout;
    issued->addWidget(new QLabel(QStringLiteral("Book Issued"), this));
    issued->addWidget(LblIssued);
    issued->addWidget(new QLabel(QStringLiteral("Time(s)"), this));
    issued->addWidget(new QLabel(QStringLiteral("of this title"), this));
    issued->addStretch(1);
    outer->addLayout(issued);

    CmdIssue = MakeButton(this, "CmdIssue", QStringLiteral("&Issue Book"));
    CmdIssue->setEnabled(false);
    // Another copy, typed or scanned, without going back to the query.
    txtScan = MakeLineEdit(this, "txtScan");
    txtScan->setPlaceholderText(QStringLiteral("Acc. No., then Enter"));
    auto *scanLabel = new QLabel(QStringLiteral("&Show Acc. No."), this);
    scanLabel->setBuddy(txtScan);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(scanLabel);
    buttons->addWidget(txtScan);
    buttons->addStretch(1);
    buttons->addWidget(CmdIssue);
    outer->addLayout(buttons);

    connect(CmdIssue, &QPushButton::clicked, this, &FrmBookDtl::onCmdIssueClicked);
    connect(txtScan, &QLineEdit::returnPressed, this, &FrmBookDtl::onTxtScanReturnPressed);
}

void FrmBookDtl::onTxtScanReturnPressed()
{
    bool number = false;
    // Text such as "abc", "0" or "-5" fails the test below and runs no query. found then stays
    // default-constructed, and the emptiness test treats that as not found.
    const qlonglong accession = txtScan->text().trimmed().toLongLong(&number);
    Recordset found;
    if (number && accession > 0) {
        // The same joins the window reads with: a copy it could not show is
        // refused here rather than closing the window.
        found = OpenRecordset(QStringLiteral("select b.accessionno from author as a,publisher as p,book as b,"
                                             "booktitle as bt where a.authorid = b.authorid and p.publisherid ="
                                             " b.publisherid and bt.titleid = b.titleid and b.accessionno = ?"),
                              {accession});
        if (found.failed())
            return; // the engine's reason has been shown
    }
    // An empty result and a bad number end the same way: the scan is refused and the text is
    // selected for retyping.
    if (found.isEmpty()) {
        RefuseScan(txtScan);
        ShowMessage(QStringLiteral("Invalid Accession No"));
        txtScan->selectAll();
        return;
    }
    // Cleared before the copy is shown, so the box is empty for the next scan.
    txtScan->clear();
    showBook(accession);
}

void FrmBookDtl::showBook(qlonglong accessionNo)
{
    // m_accessionNo is what readBook binds, so it is set before the read. LblAccNo shows the
    // number even if the read then closes the window.
    m_accessionNo = accessionNo;
    LblAccNo->setText(QString::number(accessionNo));
    readBook();
}

bool FrmBookDtl::readBook()
{
    m_reader->cancel();
    // The same joins as the scan check, so a copy that passed the scan is found here unless it
    // changed in between.
    const Recordset rs = OpenRecordset(
        QStringLiteral(" select a.name as author,p.name as publisher,Subject,bt.name as title,b.almirahno,b.tagno,"
                       "b.statusid,b.inenglish,b.price,b.titleid from author as a,publisher as p,book as b,"
                       "booktitle as bt  where a.authorid = b.authorid and p.publisherid = b.publisherid and"
                       " bt.titleid = b.titleid and b.accessionno = ?"),
        {m_accessionNo});
    if (rs.failed()) {
        ShowMessage(QStringLiteral("Error :") + rs.error());
        return false;
    }
    // readBook reports false here as well, so onCmdIssueClicked stops on a window that has just
    // closed.
    if (rs.isEmpty()) {
        // The copy is gone (or lost its title, author or publisher row).
        closeWindow();
        return false;
    }
    LblAccNo->setText(QString::number(m_accessionNo));
    LblAuth->setText(rs.text(QStringLiteral("author")));
    LblPubl->setText(rs.text(QStringLiteral("publisher")));
    LblSub->setText(rs.text(QStringLiteral("subject")));
    LblAlmirah->setText(rs.text(QStringLiteral("almirahno")));
    LblTag->setText(rs.text(QStringLiteral("tagno")));
    LblPrice->setText(rs.text(QStringLiteral("price")));

    const QString title = rs.text(QStringLiteral("title"));
    const QVariant english = rs.value(QStringLiteral("inenglish"));
    // A Null inenglish counts as English; only a stored false gives the Hindi label.
    if (!english.isNull() && !english.toBool()) {
        setHindiLabel(LblTitle, title);
    } else {
        LblTitle->setFont(QFont(QStringLiteral("verdana"), 8));
        LblTitle->setText(title);
        // Clearing legacyText drops whatever an earlier Hindi title may have left on the label.
        LblTitle->setProperty("legacyText", QVariant());
    }

    const QString status = DetailStatusText(rs.text(QStringLiteral("statusid")));
    // For a code other than I, O or L, the status label and the Issue button keep what they showed
    // before.
    if (!status.isEmpty()) {
        LblStatus->setText(status);
        // Issuing goes through the book transactions window, when the
        // program has one.
        CmdIssue->setEnabled(status == DetailStatusText(QStringLiteral("I")) && isChildWindowRegistered(kIssueWindow));
    }

    // Counts issue rows of every copy sharing this titleid, not of this copy alone. The titleid
    // comes from the read just made.
    const Recordset count = OpenRecordset(
        QStringLiteral("select count(*) from bookissue bi, book b where b.titleid = ? and b.accessionno = bi.accessionno"),
        {rs.value(QStringLiteral("titleid"))});
    if (count.failed()) {
        ShowMessage(QStringLiteral("Error :") + count.error());
        // Still true, because the copy itself has been shown and only the count is missing.
        return true;
    }
    LblIssued->setText(count.text(0));

    // Raises the MDI sub-window when the widget lives in one, otherwise the widget itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->raise();
    else
        raise();
    return true;
}

void FrmBookDtl::closeWindow()
{
    m_reader->cancel();
    CloseChildWindow(this);
}

void FrmBookDtl::onCmdIssueClicked()
{
    // The copy may have gone out (or away) since it was shown: read it again
    // and hand it over only while it is still in the library.
    if (!readBook() || !CmdIssue->isEnabled())
        return;
    MDIMain *main = MDIMain::instance();
    if (!main)
        return;
    // showChild gives the window or null; nothing more is done when it cannot be opened.
    QWidget *issue = main->showChild(kIssueWindow);
    if (!issue)
        return;
    // The accession box is found by its object name, TxtAccession. If the issue window has none,
    // it is left open with no copy entered.
    if (auto *accession = issue->findChild<QLineEdit *>(QStringLiteral("TxtAccession"))) {
        accession->setText(LblAccNo->text());
        // Looked up as if the operator had pressed Enter there.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // sendEvent delivers the event at once, so the issue window handles the Return before this
        // method ends. That is why the event can live on the stack.
        QCoreApplication::sendEvent(accession, &press);
    }
}
