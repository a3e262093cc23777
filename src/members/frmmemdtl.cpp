/*
 * Shows one member's details in a grid of selectable labels and reads them again from libmember
 * whenever the ActivationReader built in the constructor calls back. showMember puts the id into
 * LblMemId and reads at once. readMember takes the id back from that label, clears the old values,
 * fills them from the record and enables the issue button only when at least one card is free.
 * Every path that closes the window cancels the reader first. Issuing hands the id to the
 * book-issue window, then closes this one.
 */
#include "members/frmmemdtl.h"

#include "shell/childwindows.h"
#include "shell/mdimain.h"
#include "widgets/activationreader.h"
#include "widgets/message.h"
#include "data/recordset.h"
#include "widgets/routines.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmMemDtl)

FrmMemDtl::FrmMemDtl(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // Built after setupUi because readMember, which the reader calls, uses the labels and the
    // button that setupUi creates.
    m_reader = new ActivationReader(this, [this] { readMember(); });
    move(TwipsToPixels(200), TwipsToPixels(200));
}

void FrmMemDtl::setupUi()
{
    setWindowTitle(QStringLiteral("Member Detail"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);

    // Each value label is framed sunken, at least 1800 twips wide, and selectable with the mouse
    // so an id or phone number can be copied out.
    auto value = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(TwipsToPixels(1800));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    LblMemId = value("LblMemId");
    LblName = value("LblName");
    LblCards = value("LblCards");
    LblAdd = value("LblAdd");
    LblCity = value("LblCity");
    LblState = value("LblState");
    LblPhone = value("LblPhone");

    // Each value under its caption.
    const std::pair<const char *, QLabel *> cells[] = {
        {"Member Id", LblMemId}, {"Name", LblName},   {"Cards Free", LblCards}, {"Address", LblAdd},
        {"City", LblCity},       {"State", LblState}, {"Phone No", LblPhone},
    };
    int i = 0;
    for (const auto &[caption, label] : cells) {
        // Three cells to a pair of grid rows, each caption on an even row with its value under it.
        // For example i = 4 (City) gives row 2, column 1, with its value at row 3; the seventh
        // cell, Phone, sits alone at row 4, column 0.
        const int row = (i / 3) * 2;
        const int col = i % 3;
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, col);
        grid->addWidget(label, row + 1, col);
        ++i;
    }

    CmdIssue = new QPushButton(QStringLiteral("&Issue Book"), this);
    CmdIssue->setObjectName(QStringLiteral("CmdIssue"));
    // Stays disabled until a read finds at least one free card.
    CmdIssue->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdIssue);
    outer->addLayout(buttons);

    connect(CmdIssue, &QPushButton::clicked, this, &FrmMemDtl::onCmdIssueClicked);
}

void FrmMemDtl::showMember(const QString &memberId)
{
    // Trimmed here because readMember reads the label's text back as the id to look up.
    LblMemId->setText(memberId.trimmed());
    readMember();
}

void FrmMemDtl::readMember()
{
    m_reader->cancel();
    const QString id = LblMemId->text().trimmed();
    // A blank id closes the window instead of querying.
    if (id.isEmpty()) {
        closeWindow();
        return;
    }
    const Recordset rs = OpenRecordset(QStringLiteral("select memberid,name,cardsavailable,address,city,state,phone"
                                                      " from libmember where memberid = '?' order by memberid"),
                                       {id});
    // On a failed read the window stays open with the values it already shows.
    if (rs.failed())
        return;
    // No member with that id: the operator is told, and the window closes.
    if (rs.isEmpty()) {
        ShowMessage(QStringLiteral(" NO RECORD EXISTS "));
        closeWindow();
        return;
    }
    // Labels keep their text for a Null field, so the last member's details
    // go first.
    for (QLabel *l : {LblName, LblCards, LblAdd, LblCity, LblState, LblPhone})
        l->clear();
    // The seven labels are listed in the same order as the seven columns of the select, memberid
    // first.
    RecordToControls(rs, {LblMemId, LblName, LblCards, LblAdd, LblCity, LblState, LblPhone});
    // Issuing needs a free card: a count of 0 leaves the button disabled, while 2 enables it.
    CmdIssue->setEnabled(NumericValue(LblCards->text()) >= 1);

    // Inside the MDI area it is the subwindow frame that stacks, so the frame is raised rather
    // than this widget.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->raise();
    else
        raise();
}

void FrmMemDtl::closeWindow()
{
    m_reader->cancel();
    // Closing the MDI subwindow removes its frame as well; a window shown on its own closes
    // itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void FrmMemDtl::onCmdIssueClicked()
{
    // Without a main window there is no place to open the issue form, so nothing happens.
    MDIMain *main = MDIMain::instance();
    if (!main)
        return;
    // Null until the book transactions window is part of the program.
    QWidget *issue = main->showChild(QStringLiteral("FrmIssueBook"));
    if (!issue)
        return;
    // Only when the issue form has a TxtMemberId box is the id passed on. Either way, this window
    // closes afterwards.
    if (auto *memberId = issue->findChild<QLineEdit *>(QStringLiteral("TxtMemberId"))) {
        memberId->setText(LblMemId->text());
        // Looked up as if the operator had pressed Enter there.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // sendEvent delivers the key press synchronously, so the issue form handles it before this
        // window closes.
        QCoreApplication::sendEvent(memberId, &press);
    }
    closeWindow();
}
