/*
 * Builds the main window's left bar: three header buttons and three frames of picture-and-caption
 * items, one frame shown at a time. The constructor makes the headers, then each group through
 * buildGroup, and only then calls ShowDetail, which needs every header and frame to exist.
 * buildGroup records each item's target with its two widgets in m_items, so applyRights can later
 * show or hide them by the user's rights. Each picture and caption of an item emits itemChosen
 * with the same target.
 */
#include "shell/sidebar.h"

#include "shell/childwindows.h"
#include "shell/sidebaricons.h"
#include "widgets/routines.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A label that reports clicks, so the caption opens the same window as its picture.
class ClickLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // Run after the base handler on each mouse release; if left empty, the label stays a plain
    // label.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (onClick)
            onClick();
    }
};

} // namespace

// Opens with the Books group, so the bar starts as the General and Books headers, the Books frame,
// then the Members header.
SideBar::SideBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setFixedWidth(TwipsToPixels(1800));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x3a, 0x4a, 0x5c));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);

    // Each header's lambda captures its own index, so clicking header 2 calls ShowDetail(2).
    const char *headers[3] = {"General", "Books", "Members"};
    for (int i = 0; i < 3; ++i) {
        m_headers[i] = new QPushButton(QString::fromLatin1(headers[i]), this);
        m_headers[i]->setObjectName(QStringLiteral("Cmd%1").arg(i));
        connect(m_headers[i], &QPushButton::clicked, this, [this, i] { ShowDetail(i); });
    }

    // The groups are built in the order 1, 2, 0, so m_items lists Books items first; only the
    // array slot ties a frame to its header.
    m_frames[1] = buildGroup(1, {
        {"ImgQuery", "LblQuery", "Find && Update Book", "FrmQuery"},
        {"ImgIssue", "LblIssue", "Book Transactions", "FrmIssueBook"},
        {"ImgPurchase", "LblPurchase", "Book Purchase", "FrmBookPurchase"},
        {"ImgExit", "LblExit", "Exit", "exit"},
    });
    // Added after buildGroup's trailing stretch, so the check box sits at the bottom of the Books
    // frame, below the empty space.
    m_autoHide = new QCheckBox(QStringLiteral("Auto Hide"), m_frames[1]);
    m_autoHide->setObjectName(QStringLiteral("ChkAutoHide"));
    m_frames[1]->layout()->addWidget(m_autoHide);

    m_frames[2] = buildGroup(2, {
        {"ImgCards", "LblCards", "Card Transactions", "Frmcardret"},
        {"ImgMember", "LblMember", "Member Details", "FrmMember"},
        {"ImgExit", "LblExit", "Exit", "exit"},
    });
    m_frames[0] = buildGroup(0, {
        {"ImgVendor", "LblVendor", "Vendors", "FrmVendor"},
        {"ImgSub", "LblSub", "Subjects", "FrmSubject"},
        {"ImgTitle", "LblTitle", "Titles", "FrmTitle"},
        {"ImgPubl", "LblPubl", "Publishers", "FrmPublisher"},
        {"ImgAuthor", "LblAuthor", "Authors", "FrmAuthor"},
        {"Image1", "Label1", "Library Detail  ", "FrmLibDtl"},
        {"ImgExit", "LblExit", "Exit", "exit"},
    });
    ShowDetail(1);
}

QFrame *SideBar::buildGroup(int index, const QList<Item> &items)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame%1").arg(index));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(2);
    for (const Item &item : items) {
        const QString target = QString::fromLatin1(item.target);
        // Exit appears in every group, so its picture and label names get the group index appended
        // (ImgExit2, LblExit2 in group 2) to keep object names unique. The icon is still looked up
        // by the bare name.
        const bool isExit = target == QLatin1String("exit");
        auto *image = new QToolButton(frame);
        image->setObjectName(isExit ? QStringLiteral("%1%2").arg(QLatin1String(item.image)).arg(index)
                                    : QString::fromLatin1(item.image));
        image->setIcon(SideBarIcon(QString::fromLatin1(item.image)));
        image->setIconSize(QSize(32, 32));
        image->setAutoRaise(true);
        image->setCursor(Qt::PointingHandCursor);
        // The captions use "&&" as in menu text, but the label shows plain text, so "Find &&
        // Update Book" is displayed as "Find & Update Book".
        auto *label = new ClickLabel(QString::fromLatin1(item.caption).replace(QLatin1String("&&"), QLatin1String("&")), frame);
        label->setObjectName(isExit ? QStringLiteral("%1%2").arg(QLatin1String(item.label)).arg(index)
                                    : QString::fromLatin1(item.label));
        label->setAlignment(Qt::AlignCenter);
        label->setCursor(Qt::PointingHandCursor);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // A button that would open nothing is shown disabled, like its menu item.
        const bool available = isExit || isChildWindowRegistered(target);
        image->setEnabled(available);
        label->setEnabled(available);
        // An exit item is recorded once per group, three entries in all, each with its own picture
        // and label.
        m_items.append({target, {image, label}});
        // The lambda is stored in the label itself, so the label pointer it captures lives as long
        // as the lambda. Only an enabled label emits, matching its disabled picture.
        label->onClick = [this, target, label] {
            if (label->isEnabled())
                emit itemChosen(target);
        };
        connect(image, &QToolButton::clicked, this, [this, target] { emit itemChosen(target); });
        layout->addWidget(image, 0, Qt::AlignHCenter);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return frame;
}

void SideBar::applyRights()
{
    // Exit items are always shown. Rights change visibility only, so an item disabled at build
    // time stays disabled even when allowed.
    for (const auto &[target, widgets] : std::as_const(m_items)) {
        const bool allowed = target == QLatin1String("exit") || isChildWindowAllowed(target);
        for (QWidget *w : widgets)
            w->setVisible(allowed);
    }
}

void SideBar::ShowDetail(int index)
{
    // An index outside 0..2 changes nothing, m_open included.
    if (index < 0 || index > 2)
        return;
    m_open = index;
    // Empties the layout so the headers and the open frame can be re-added in a new order; the
    // widgets stay children of the bar.
    while (m_layout->count() > 0)
        m_layout->takeAt(0);
    // All frames are hidden first, so only the one added below is visible.
    for (int i = 0; i < 3; ++i)
        m_frames[i]->hide();
    // For index 1: General and Books headers at the top, the Books frame with stretch 1 taking the
    // spare height, then the Members header at the bottom.
    for (int i = 0; i <= index; ++i)
        m_layout->addWidget(m_headers[i]);
    m_layout->addWidget(m_frames[index], 1);
    m_frames[index]->show();
    for (int i = index + 1; i < 3; ++i)
        m_layout->addWidget(m_headers[i]);
}
