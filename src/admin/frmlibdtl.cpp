/*
 * Shows the single libdtl row in seven text boxes with a logo picture, and lets the user edit and
 * save it. The constructor builds the widgets and then loads the row. Loading fills the boxes and
 * the logo and leaves the form read-only. The first press of the command button unlocks the form,
 * and the button then reads Save. Pressing it again calls save, which writes an update if a row
 * exists or an insert if it doesn't. The logo path is held in m_logoPath, taken from the stored
 * row or from a picture chosen while editing, and is written with the text fields.
 */
#include "admin/frmlibdtl.h"

#include "shell/childwindows.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/mdimain.h"
#include "widgets/message.h"
#include "widgets/routines.h"
#include "widgets/controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmLibDtl)

FrmLibDtl::FrmLibDtl(QWidget *parent) : QWidget(parent)
{
    // setupUi must run first: load writes into the boxes and label it creates, and setEditing
    // enables them.
    setupUi();
    load();
}

void FrmLibDtl::setupUi()
{
    setObjectName(QStringLiteral("FrmLibDtl"));
    setWindowTitle(QStringLiteral("Library Detail"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("LIBRARY DETAIL")));

    auto *body = new QHBoxLayout;
    auto *form = new QFormLayout;
    // Makes a line edit with the given object name, adds it as a form row under the given label,
    // and returns it so the caller keeps the pointer.
    auto box = [&](const char *name, const char *label) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromLatin1(label), e);
        return e;
    };
    m_txtName = box("TxtName", "Library Name");
    m_txtAdd1 = box("TxtAdd1", "Address Line 1");
    m_txtAdd2 = box("TxtAdd2", "Address Line 2");
    m_txtCity = box("TxtCity", "City");
    m_txtState = box("TxtState", "State");
    m_txtPhone = box("TxtPhone", "Phone No.");
    m_txtContactPerson = box("TxtContactPerson", "Contact Person");
    body->addLayout(form, 1);
    m_picture1 = new QLabel(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    // showLogo scales pictures to this fixed size less a 4-pixel margin, so changing it changes
    // the logo size too.
    m_picture1->setFixedSize(160, 160);
    m_picture1->setFrameShape(QFrame::StyledPanel);
    m_picture1->setAlignment(Qt::AlignCenter);
    m_picture1->setToolTip(QStringLiteral("Click while editing to choose the logo"));
    // Releases of the mouse on the picture reach eventFilter, which opens the picture dialog only
    // while editing.
    m_picture1->installEventFilter(this);
    // A visible way to the picture dialog, besides the click on the picture.
    m_cmdLogo = new QPushButton(QStringLiteral("&Logo..."), this);
    m_cmdLogo->setObjectName(QStringLiteral("CmdLogo"));
    // Starts disabled; setEditing turns it on and off together with the text boxes.
    m_cmdLogo->setEnabled(false);
    connect(m_cmdLogo, &QPushButton::clicked, this, &FrmLibDtl::onPictureClicked);
    auto *logo = new QVBoxLayout;
    logo->addWidget(m_picture1);
    logo->addWidget(m_cmdLogo);
    logo->addStretch(1);
    body->addLayout(logo);
    layout->addLayout(body);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_command1 = new QPushButton(QStringLiteral("&Edit"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command2 = new QPushButton(QStringLiteral("E&xit"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(m_command1);
    buttons->addWidget(m_command2);
    layout->addLayout(buttons);

    connect(m_command1, &QPushButton::clicked, this, &FrmLibDtl::onCommand1Clicked);
    connect(m_command2, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

void FrmLibDtl::load()
{
    // An empty result means the library has no details row yet. A failed query returns before any
    // box is touched.
    const Recordset rs = OpenRecordset(QStringLiteral("select * from libdtl"));
    if (rs.failed())
        return;
    m_hasRow = !rs.isEmpty();
    // The two lists run in parallel, so box i is filled from column i; their orders must stay
    // matched.
    const QList<QLineEdit *> boxes{m_txtName, m_txtAdd1, m_txtAdd2, m_txtCity, m_txtState, m_txtPhone, m_txtContactPerson};
    const char *const columns[] = {"libname", "add1", "add2", "city", "State", "phone", "contactperson"};
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setText(m_hasRow ? rs.text(QString::fromLatin1(columns[i])) : QString());
    // The stored logo stays unless another one is chosen.
    m_logoPath = m_hasRow ? rs.text(QStringLiteral("logopath")) : QString();
    // An empty or unreadable path leaves the picture blank rather than failing.
    showLogo(m_logoPath);
    // After a load the form is always read-only and the button reads Edit.
    setEditing(false);
    if (!m_hasRow)
        ShowMessage(QStringLiteral("The details of this library are missing. Click Edit to enter them."));
}

void FrmLibDtl::showLogo(const QString &path)
{
    QPixmap pm;
    if (!path.isEmpty())
        pm.load(path);
    // pm stays null when the path is empty or the file can't be read as an image, and the label is
    // then cleared. Otherwise the picture is shrunk to fit while keeping its proportions: a
    // 640x320 logo in the 156x156 space becomes 156x78.
    if (pm.isNull())
        m_picture1->clear();
    else
        m_picture1->setPixmap(pm.scaled(m_picture1->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void FrmLibDtl::setEditing(bool editing)
{
    m_editing = editing;
    for (QLineEdit *e : {m_txtName, m_txtAdd1, m_txtAdd2, m_txtCity, m_txtState, m_txtPhone, m_txtContactPerson})
        e->setEnabled(editing);
    m_cmdLogo->setEnabled(editing);
    m_command1->setText(editing ? QStringLiteral("&Save") : QStringLiteral("&Edit"));
}

void FrmLibDtl::onCommand1Clicked()
{
    // First press: the fields unlock and the main window's caption takes the current name.
    if (!m_editing) {
        setEditing(true);
        if (MDIMain *main = MDIMain::instance())
            main->setLibraryCaption(m_txtName->text());
        return;
    }
    // Second press: the caption follows the name only when save succeeds. On failure the form
    // stays in editing so the user can correct it.
    if (save()) {
        if (MDIMain *main = MDIMain::instance())
            main->setLibraryCaption(m_txtName->text());
    }
}

bool FrmLibDtl::save()
{
    // Reads the table again rather than trusting load, so m_hasRow reflects what is there at save
    // time.
    const Recordset rs = OpenRecordset(QStringLiteral("select * from libdtl"));
    if (rs.failed())
        return false;
    m_hasRow = !rs.isEmpty();
    if (m_hasRow) {
        const QString stored = rs.text(QStringLiteral("libname"));
        // Once a row exists the name is fixed, but only up to case. For example, "city library"
        // may be saved over "City Library". Any other change is put back to the stored name, and
        // the save stops.
        if (stored.compare(m_txtName->text(), Qt::CaseInsensitive) != 0) {
            ShowMessage(QStringLiteral("You can't change name of library"));
            m_txtName->setText(stored);
            m_txtName->setFocus();
            return false;
        }
    }
    const struct { QLineEdit *box; const char *message; } required[] = {
        {m_txtName, "Enter Library Name"}, {m_txtAdd1, "Enter Address"},
        {m_txtCity, "Enter City Name"}, {m_txtState, "Enter State Name"}};
    for (const auto &r : required) {
        if (r.box->text().trimmed().isEmpty()) {
            ShowMessage(QString::fromLatin1(r.message));
            r.box->setFocus();
            return false;
        }
    }
    // The values follow the same column order that both statements list, with m_logoPath last.
    const QVariantList values{m_txtName->text(), m_txtAdd1->text(), m_txtAdd2->text(), m_txtCity->text(),
                              m_txtState->text(), m_txtPhone->text(), m_txtContactPerson->text(), m_logoPath};
    // A library made without its row gets one now rather than an update of nothing.
    const QString statement = m_hasRow
        ? QStringLiteral("update libdtl set libname='?',add1='?',add2='?',city='?',state='?',phone='?',contactperson='?',logopath='?'")
        : QStringLiteral("insert into libdtl (libname,add1,add2,city,state,phone,contactperson,logopath) values ('?','?','?','?','?','?','?','?')");
    // On failure m_hasRow and the editing state stay as they were, so Save can be pressed again.
    if (!ExecuteStatement(statement, values))
        return false;
    m_hasRow = true;
    setEditing(false);
    // Keeps the program-wide library name in step with what was written.
    globals().LibraryName = m_txtName->text();
    return true;
}

void FrmLibDtl::onPictureClicked()
{
    // Picture clicks do nothing outside editing; the Logo button is disabled then as well.
    if (!m_editing)
        return;
    const QString file = AskFileName({FileDialogKind::Open, QStringLiteral("Library Logo"), QString(),
                                      QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)")},
                                     this);
    if (file.isEmpty())
        return;
    // A cancelled dialog gives an empty name and changes nothing. Otherwise the file is decoded
    // once, so that anything that is not an image is refused before it replaces m_logoPath.
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
        ShowMessage(QStringLiteral("Not a valid picture file , Try again"));
        return;
    }
    // The path is only kept and shown here; it reaches the table when the form is saved.
    m_logoPath = file;
    showLogo(file);
}

bool FrmLibDtl::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on to the base filter, which doesn't swallow it, so the label still gets
    // the release.
    if (watched == m_picture1 && event->type() == QEvent::MouseButtonRelease)
        onPictureClicked();
    return QWidget::eventFilter(watched, event);
}
