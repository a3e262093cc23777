/*
 * Shows the user guide, an HTML page in the program's resources, with its parts listed at the
 * side, Back and Forward, and a search that wraps round. sections() and pictures() read the guide
 * again and parse it with regular expressions on each call; sectionFor() uses the data-windows
 * list of each h2 heading to pick the part about a window. m_section follows the browser's source,
 * so currentSection() reports where the reader is after any navigation.
 */
#include "shell/frmhelp.h"

#include "shell/childwindows.h"
#include "widgets/routines.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

// Registers the window, so the main window can open it by the name FrmHelp.
QUILLMERE_CHILD_WINDOW(FrmHelp)

namespace {

const QString kGuide = QStringLiteral(":/guide/guide.html");

// An unreadable resource gives an empty text, and so empty lists from sections() and pictures().
QString guideText()
{
    QFile file(kGuide);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QList<FrmHelp::Section> FrmHelp::sections()
{
    // The attributes must come in this order and form: <h2 id="members" data-windows="FrmMember
    // RepMember">Members</h2> gives anchor members, heading Members and windows FrmMember and
    // RepMember. The heading keeps any markup inside it, and the dot does not cross a line break,
    // so a heading split over lines is missed.
    static const QRegularExpression part(
        QStringLiteral("<h2 id=\"([^\"]+)\"(?: data-windows=\"([^\"]*)\")?>(.*?)</h2>"));
    QList<Section> out;
    auto it = part.globalMatch(guideText());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A heading without data-windows captures nothing there, giving an empty windows list.
        out.append({m.captured(1), m.captured(3), m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)});
    }
    return out;
}

QStringList FrmHelp::pictures()
{
    static const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
    QStringList out;
    auto it = img.globalMatch(guideText());
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

QString FrmHelp::sectionFor(const QString &windowName)
{
    const QList<Section> all = sections();
    // The first part naming the window wins; names compare exactly, case included.
    for (const Section &s : all) {
        if (s.windows.contains(windowName))
            return s.anchor;
    }
    // Empty when the guide has no parts.
    return all.isEmpty() ? QString() : all.first().anchor;
}

FrmHelp::FrmHelp(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // Each row carries its anchor in UserRole, which clicks and showSection() match on.
    for (const Section &s : sections()) {
        auto *item = new QListWidgetItem(s.heading, lstContents);
        item->setData(Qt::UserRole, s.anchor);
    }
    txtGuide->setSource(QUrl(QStringLiteral("qrc") + kGuide));
}

void FrmHelp::setupUi()
{
    setObjectName(QStringLiteral("FrmHelp"));
    setWindowTitle(QStringLiteral("User Guide"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    cmdBack = new QPushButton(QStringLiteral("&Back"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdForward = new QPushButton(QStringLiteral("&Forward"), this);
    cmdForward->setObjectName(QStringLiteral("cmdForward"));
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setPlaceholderText(QStringLiteral("Find in the guide"));
    auto *findLabel = new QLabel(QStringLiteral("F&ind"), this);
    findLabel->setBuddy(txtFind);
    cmdFind = new QPushButton(QStringLiteral("Find &Next"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    bar->addWidget(cmdBack);
    bar->addWidget(cmdForward);
    bar->addStretch(1);
    bar->addWidget(findLabel);
    bar->addWidget(txtFind);
    bar->addWidget(cmdFind);
    layout->addLayout(bar);
    auto *body = new QHBoxLayout;
    lstContents = new QListWidget(this);
    lstContents->setObjectName(QStringLiteral("lstContents"));
    lstContents->setMaximumWidth(TwipsToPixels(3600));
    txtGuide = new QTextBrowser(this);
    txtGuide->setObjectName(QStringLiteral("txtGuide"));
    txtGuide->setOpenExternalLinks(true);
    body->addWidget(lstContents);
    body->addWidget(txtGuide, 1);
    layout->addLayout(body, 1);
    // Off at first; the browser's history signals keep them in step afterwards.
    cmdBack->setEnabled(false);
    cmdForward->setEnabled(false);

    connect(cmdBack, &QPushButton::clicked, txtGuide, &QTextBrowser::backward);
    connect(cmdForward, &QPushButton::clicked, txtGuide, &QTextBrowser::forward);
    connect(txtGuide, &QTextBrowser::backwardAvailable, cmdBack, &QPushButton::setEnabled);
    connect(txtGuide, &QTextBrowser::forwardAvailable, cmdForward, &QPushButton::setEnabled);
    // Back, Forward and links inside the guide all update m_section, not only showSection().
    connect(txtGuide, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) { m_section = url.fragment(); });
    connect(lstContents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { showSection(item->data(Qt::UserRole).toString()); });
    // Return in the field and the button run the same forward search.
    connect(txtFind, &QLineEdit::returnPressed, this, [this] { find(false); });
    connect(cmdFind, &QPushButton::clicked, this, [this] { find(false); });
    resize(TwipsToPixels(11000), TwipsToPixels(8000));
}

void FrmHelp::showSection(const QString &anchor)
{
    QUrl url(QStringLiteral("qrc") + kGuide);
    url.setFragment(anchor);
    txtGuide->setSource(url);
    // Set here as well as through sourceChanged, so currentSection() holds the anchor as soon as
    // this returns.
    m_section = anchor;
    // An anchor that no row carries leaves the current row as it was.
    for (int i = 0; i < lstContents->count(); ++i) {
        if (lstContents->item(i)->data(Qt::UserRole).toString() == anchor)
            lstContents->setCurrentRow(i);
    }
}

void FrmHelp::find(bool backwards)
{
    const QString wanted = txtFind->text().trimmed();
    if (wanted.isEmpty())
        return;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // Searches on from the cursor; a miss moves the cursor to the far end and tries once more, and
    // a second miss beeps. Text that is empty after trimming does nothing.
    if (!txtGuide->find(wanted, flags)) {
        // Round again from the top.
        txtGuide->moveCursor(backwards ? QTextCursor::End : QTextCursor::Start);
        if (!txtGuide->find(wanted, flags))
            QApplication::beep();
    }
}
