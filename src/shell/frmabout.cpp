/*
 * Builds the About dialog: the program picture, name and version, a sentence of features and the
 * data folder. The sentence is made from the child-window registry, so it names only windows whose
 * registrations have run. A 40 ms timer moves the picture to and fro along a track of its own
 * above the text.
 */
#include "shell/frmabout.h"

#include "data/globals.h"
#include "shell/childwindows.h"
#include "shell/frmbkground.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Joins the present features with commas and "and" before the last: with only FrmMember and
// FrmIssueBook registered it gives "Runs a lending library: members and their cards, issue and
// return of books with late fees and list reports."
QString AboutDescription()
{
    // Only what this build can do: a feature shows once its window exists.
    struct Feature
    {
        const char *window;
        const char *text;
    };
    static const Feature features[] = {
        {"FrmAuthor", "catalogue masters"},
        {"FrmVendor", "vendors"},
        {"FrmMember", "members and their cards"},
        {"FrmBookPurchase", "accessioning purchased books"},
        {"FrmQuery", "finding and correcting books, lost books and advance bookings"},
        {"FrmIssueBook", "issue and return of books with late fees"},
        {"RepMember", "member, book and purchase reports"},
        {"FrmCreateUser", "software users and their rights"},
    };
    QStringList parts;
    for (const Feature &f : features) {
        if (isChildWindowRegistered(QString::fromLatin1(f.window)))
            parts << QString::fromLatin1(f.text);
    }
    // Always added, so takeLast never meets an empty list; parts is empty after it only when no
    // listed window is registered.
    parts << QStringLiteral("list reports");
    QString last = parts.takeLast();
    return QStringLiteral("Runs a lending library: ") + (parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last)
        + QLatin1Char('.');
}

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Quillmere"));
    auto *layout = new QVBoxLayout(this);
    // A plain widget with no layout, so step() can place the picture by position; its 72 pixels
    // leave 4 above and below the 64-pixel picture.
    auto *track = new QWidget(this);
    track->setFixedHeight(72);
    m_picture = new QLabel(track);
    m_picture->setObjectName(QStringLiteral("picIcon"));
    m_picture->setPixmap(QuillmerePicture(64));
    m_picture->setGeometry(0, 4, 64, 64);
    layout->addWidget(track);
    auto *title = new QLabel(QStringLiteral("<b>Quillmere</b> %1").arg(QCoreApplication::applicationVersion()), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    layout->addWidget(title);
    auto *text = new QLabel(AboutDescription(), this);
    text->setObjectName(QStringLiteral("lblDescription"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *folder = new QLabel(QStringLiteral("Data folder: ") + QDir::toNativeSeparators(globals().AppFolder), this);
    folder->setObjectName(QStringLiteral("lblDataFolder"));
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder->setWordWrap(true);
    layout->addWidget(folder);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // Wrapped labels of a known width, so the dialog is as tall as its text.
    for (QLabel *wrapped : {text, folder})
        wrapped->setFixedWidth(396);
    // Fixes the dialog at its layout's size, so the track step() moves along keeps one width while
    // the dialog is open.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &frmAbout::step);
    m_timer->start(40);
}

// Moves the picture by m_dx each tick and turns it at either end. The limit is the dialog's width
// less the picture's 64 and 20 more: a 440-pixel dialog gives 356, so x runs 0 to 356 in steps of
// 2. qBound keeps an overshoot, or a dialog narrower than 84 pixels, from pushing the picture off
// the track.
void frmAbout::step()
{
    const int limit = width() - 64 - 20;
    m_x += m_dx;
    if (m_x <= 0 || m_x >= limit)
        m_dx = -m_dx;
    m_picture->move(qBound(0, m_x, qMax(0, limit)), 4);
}
