/*
 * Maintains the vendor table from one window: picking a name in CmbName loads its address, logo
 * path and purchase summary, Save either updates that vendor or inserts a new one, and Delete
 * removes it. Whether Save updates or inserts rests on m_loaded, which a pick sets and a save,
 * delete or cancel clears. The bottom button doubles as Exit and Cancel. Its caption is the state:
 * a typed key, a pick or a new logo flips it to Cancel, and the click handler reads it back.
 * Purchase lines come from ReadPurchaseSummary over the book table.
 */
#include "masters/frmvendor.h"

#include "masters/namelist.h"
#include "shell/childwindows.h"
#include "widgets/flexgrid.h"
#include "widgets/message.h"
#include "widgets/routines.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmVendor)

namespace {

// Fills CmbName with every vendor name, sorted by the name itself.
const QString kVendorList = QStringLiteral("select libname from vendors order by 1");
// The captions double as the Exit/Cancel state: eventFilter and onCommand2Clicked compare
// Command2's text against them, so the two must stay distinct.
const QString kExitCaption = QStringLiteral("E&xit");
const QString kCancelCaption = QStringLiteral("&Cancel");

} // namespace

// Books sharing a purchase date and bill number collapse into one line: three books on one bill
// priced 100, 150 and 250 give count 3 and sum 500. The columns come in the order of the Purchase
// Detail headings.
Recordset ReadPurchaseSummary(const QString &vendorName)
{
    // Books name their vendor; the names are compared trimmed and, as
    // everywhere, without regard to case.
    return OpenRecordset(QStringLiteral("select purchasedate,billno,count(*),sum(price) from book"
                                        " where lower(trim(vendor)) = lower('?') group by purchasedate,billno"),
                         {vendorName.trimmed()});
}

FrmVendor::FrmVendor(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // Opens on Vendor Detail, with the vendor names loaded before any pick can happen.
    SSTab1->setCurrentIndex(0);
    fillVendorList();

    connect(CmbName, &QComboBox::activated, this, &FrmVendor::onCmbNameActivated);
    connect(Command1, &QPushButton::clicked, this, &FrmVendor::onCommand1Clicked);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmVendor::onCmdDeleteClicked);
    connect(CmdRefresh, &QPushButton::clicked, this, &FrmVendor::onCmdRefreshClicked);
    connect(Command2, &QPushButton::clicked, this, &FrmVendor::onCommand2Clicked);
    connect(CmdLogo, &QPushButton::clicked, this, &FrmVendor::onCmdLogoClicked);

    // Any key typed in the window means there is input to discard.
    installEventFilter(this);
    // The filter goes on the window and on every child widget setupUi has created, since key
    // presses reach the focused child rather than the window; widgets created later are not
    // watched.
    const auto children = findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);
}

void FrmVendor::setupUi()
{
    setWindowTitle(QStringLiteral("Vendors"));

    Label1 = MakeHeading(this, "Label1", QStringLiteral("VENDORS"));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));

    // "Vendor Detail"
    auto *detail = new QWidget(SSTab1);
    CmbName = new QComboBox(detail);
    CmbName->setObjectName(QStringLiteral("CmbName"));
    CmbName->setEditable(true);
    // Typing a new vendor name leaves the drop-down list as it is; new names reach it only through
    // fillVendorList after an insert.
    CmbName->setInsertPolicy(QComboBox::NoInsert);
    CmbName->setCompleter(nullptr); // the typed name stays as typed
    auto lineEdit = [detail](const char *name) {
        auto *e = new QLineEdit(detail);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    TxtAdd1 = lineEdit("TxtAdd1");
    TxtAdd2 = lineEdit("TxtAdd2");
    TxtCity = lineEdit("TxtCity");
    TxtState = lineEdit("TxtState");
    TxtPhone = lineEdit("TxtPhone");
    TxtContactPerson = lineEdit("TxtContactPerson");

    ImgLogo = new QLabel(detail);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    // This fixed size is what setLogo scales pictures to.
    ImgLogo->setFixedSize(TwipsToPixels(1800), TwipsToPixels(1350));
    ImgLogo->setFrameShape(QFrame::StyledPanel);
    ImgLogo->setAlignment(Qt::AlignCenter);
    CmdLogo = new QPushButton(QStringLiteral("&Logo..."), detail);
    CmdLogo->setObjectName(QStringLiteral("CmdLogo"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Vendor Name"), CmbName);
    form->addRow(QStringLiteral("Address Line 1"), TxtAdd1);
    form->addRow(QStringLiteral("Address Line 2"), TxtAdd2);
    form->addRow(QStringLiteral("City"), TxtCity);
    form->addRow(QStringLiteral("State"), TxtState);
    form->addRow(QStringLiteral("Phone No."), TxtPhone);
    form->addRow(QStringLiteral("Contact Person"), TxtContactPerson);

    Command1 = new QPushButton(QStringLiteral("&Save"), detail);
    Command1->setObjectName(QStringLiteral("Command1"));
    CmdDelete = new QPushButton(QStringLiteral("&Delete"), detail);
    CmdDelete->setObjectName(QStringLiteral("CmdDelete"));

    auto *logo = new QVBoxLayout;
    logo->addWidget(ImgLogo);
    logo->addWidget(CmdLogo);
    logo->addStretch(1);
    auto *fields = new QHBoxLayout;
    fields->addLayout(form, 1);
    fields->addLayout(logo);
    auto *detailButtons = new QHBoxLayout;
    detailButtons->addStretch(1);
    detailButtons->addWidget(Command1);
    detailButtons->addWidget(CmdDelete);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->addLayout(fields);
    detailLayout->addStretch(1);
    detailLayout->addLayout(detailButtons);
    SSTab1->addTab(detail, QStringLiteral("Vendor Detail"));

    // "Purchase Detail"
    auto *purchases = new QWidget(SSTab1);
    lvwPurchDtl = new QTreeView(purchases);
    lvwPurchDtl->setObjectName(QStringLiteral("lvwPurchDtl"));
    lvwPurchDtl->setRootIsDecorated(false);
    lvwPurchDtl->setItemsExpandable(false);
    lvwPurchDtl->setUniformRowHeights(true);
    // A flat, read-only list of whole rows: the purchase summary is only shown here, never edited.
    lvwPurchDtl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwPurchDtl->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_purchaseModel = new GridModel(lvwPurchDtl);
    // Four columns, in the order of ReadPurchaseSummary's select list.
    m_purchaseModel->setColumnCount(4);
    const QStringList headings = {QStringLiteral("Purchase Date"), QStringLiteral("Bill No."),
                                  QStringLiteral("No. of Books"), QStringLiteral("Total Amount")};
    for (int c = 0; c < headings.size(); ++c)
        m_purchaseModel->setHeading(c, headings.at(c));
    lvwPurchDtl->setModel(m_purchaseModel);
    CmdRefresh = new QPushButton(QStringLiteral("&Refresh List"), purchases);
    CmdRefresh->setObjectName(QStringLiteral("CmdRefresh"));
    auto *purchaseButtons = new QHBoxLayout;
    purchaseButtons->addStretch(1);
    purchaseButtons->addWidget(CmdRefresh);
    auto *purchaseLayout = new QVBoxLayout(purchases);
    purchaseLayout->addWidget(lvwPurchDtl, 1);
    purchaseLayout->addLayout(purchaseButtons);
    SSTab1->addTab(purchases, QStringLiteral("Purchase Detail"));

    Command2 = new QPushButton(kExitCaption, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Command2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(SSTab1, 1);
    layout->addLayout(bottom);

    resize(TwipsToPixels(9000), TwipsToPixels(6600));
}

void FrmVendor::fillVendorList()
{
    FillCombo(CmbName, kVendorList);
}

void FrmVendor::setCommand2Cancel(bool cancel)
{
    Command2->setText(cancel ? kCancelCaption : kExitCaption);
}

// Only keys that produce text count, so arrows or a bare Shift leave the caption alone. The event
// is always passed on, so typing still works as usual.
bool FrmVendor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(event)->text().isEmpty()
        && Command2->text() == kExitCaption)
        setCommand2Cancel(true);
    return QWidget::eventFilter(watched, event);
}

void FrmVendor::onCmbNameActivated(int)
{
    // Set before the lookup, so the next Save updates an existing vendor instead of inserting one.
    m_loaded = true;
    // The lookup trims and ignores case, so picking or typing " acme books" finds "Acme Books".
    const Recordset rs = OpenRecordset(
        QStringLiteral("select * from Vendors where lower(trim(libname)) = lower('?')"), {CmbName->currentText().trimmed()});
    if (rs.failed())
        return;
    // Null fields come back as empty texts.
    TxtAdd1->setText(rs.text(QStringLiteral("add1")));
    TxtAdd2->setText(rs.text(QStringLiteral("add2")));
    TxtCity->setText(rs.text(QStringLiteral("city")));
    TxtState->setText(rs.text(QStringLiteral("State")));
    TxtPhone->setText(rs.text(QStringLiteral("phone")));
    TxtContactPerson->setText(rs.text(QStringLiteral("contactperson")));
    // A save writes the logo back, so it starts from the stored one.
    setLogo(rs.text(QStringLiteral("logopath")));
    // Loading a vendor also refreshes the Purchase Detail tab and offers Cancel to drop the loaded
    // details.
    fillPurchaseSummary();
    setCommand2Cancel(true);
}

void FrmVendor::fillPurchaseSummary()
{
    // Rows are copied one by one into the model, which replaces all earlier rows, so an empty
    // result empties the list.
    const Recordset rs = ReadPurchaseSummary(CmbName->currentText());
    QList<QVariantList> lines;
    lines.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r)
        lines.append(rs.rowAt(r));
    m_purchaseModel->setRows(std::move(lines));
}

void FrmVendor::onCmdRefreshClicked()
{
    fillPurchaseSummary();
}

void FrmVendor::onCommand1Clicked()
{
    // The six values keep the column order of both statements below: they fill the first six
    // markers of the update and markers two to seven of the insert.
    const QVariantList address = {TxtAdd1->text(), TxtAdd2->text(), TxtCity->text(),
                                  TxtState->text(), TxtPhone->text(), TxtContactPerson->text()};
    const QString name = CmbName->currentText().trimmed();
    if (m_loaded) {
        // The name may have been edited after the pick; saving must not
        // look done when there is no such vendor.
        const Recordset found = OpenRecordset(QStringLiteral("select * from vendors where libname = '?'"), {name});
        if (found.failed())
            return;
        if (found.isEmpty()) {
            ShowMessage(QStringLiteral("Vendor does not exist"), kAppTitle, MsgButtons::Ok, MsgIcon::None, this);
            CmbName->setFocus();
            return;
        }
        // Eight values for eight markers: the six address values, the logo path, then the name for
        // the where clause.
        if (!ExecuteStatement(QStringLiteral("update vendors set add1='?',add2='?',city='?',state='?',phone='?',"
                                             "contactperson='?',logopath='?' where libname='?'"),
                              address + QVariantList{m_logoPath, name}))
            return;
    } else {
        // A name of blanks only would be stored empty.
        if (name.isEmpty()) {
            ShowMessage(QStringLiteral("Vendor Name Can't be Blank"), kAppTitle, MsgButtons::Ok, MsgIcon::None, this);
            CmbName->setFocus();
            return;
        }
        // The check and the insert are one step: a vendor another desk added
        // meanwhile is found here, not refused by the engine.
        DbTransaction tx;
        // If the transaction cannot start, nothing is saved and the typed details stay on screen
        // for another try.
        if (!tx.begun())
            return;
        const Recordset found = OpenRecordset(QStringLiteral("select * from vendors where libname = '?'"), {name});
        if (found.failed())
            return;
        if (!found.isEmpty()) {
            // The rollback ends the transaction before the message box waits for the user.
            tx.rollback();
            ShowMessage(QStringLiteral("Vendor already exists"), kAppTitle, MsgButtons::Ok, MsgIcon::None, this);
            CmbName->setFocus();
            return;
        }
        if (!ExecuteStatement(QStringLiteral("insert into vendors (libname,add1,add2,city,state,phone,contactperson,"
                                             "logopath) values ('?','?','?','?','?','?','?','?')"),
                              QVariantList{name} + address + QVariantList{m_logoPath})
            || !tx.commit())
            return;
        // Refreshes CmbName so the new vendor can be picked.
        fillVendorList();
    }
    // Reached only after a successful save: the details are cleared, the caption returns to Exit
    // and the next save is an insert again. CmbName keeps its text.
    for (QLineEdit *e : {TxtAdd1, TxtAdd2, TxtCity, TxtState, TxtPhone, TxtContactPerson})
        e->clear();
    setLogo(QString());
    setCommand2Cancel(false);
    m_loaded = false;
}

void FrmVendor::onCmdDeleteClicked()
{
    // The question shows the name as typed, while the statement uses it trimmed, so leading or
    // trailing blanks still reach the stored name.
    const QString name = CmbName->currentText();
    if (!AskYesNo(QStringLiteral("Are you sure about deleting the vendor ") + name + QLatin1Char('?'),
                  QStringLiteral("Delete Confirmation"), this))
        return;
    // A failed or refused delete returns with the details still shown.
    if (!ExecuteStatement(QStringLiteral("delete from vendors  where libname = '?'"), {name.trimmed()}))
        return;
    fillVendorList();
    clearDetails();
}

void FrmVendor::clearDetails()
{
    // Returns the form to a fresh, unloaded state: the purchase list is emptied and the next Save
    // inserts.
    ClearControls(this);
    setLogo(QString());
    m_purchaseModel->setRows({});
    m_loaded = false;
    setCommand2Cancel(false);
}

void FrmVendor::onCommand2Clicked()
{
    // The caption decides: Cancel drops the typed or loaded details without saving, and Exit
    // closes the window.
    if (Command2->text() == kCancelCaption)
        clearDetails();
    else
        CloseChildWindow(this);
}

QString FrmVendor::chooseLogoFile(const QString &current)
{
    // The dialog opens in the folder of the current logo, or in its default folder when there is
    // no logo.
    return AskFileName({FileDialogKind::Open, QStringLiteral("Vendor Logo"),
                        current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
                        QStringLiteral("Pictures (*.bmp *.jpg *.jpeg *.gif *.png *.ico);;All Files (*)")},
                       this);
}

void FrmVendor::onCmdLogoClicked()
{
    const QString chosen = chooseLogoFile(m_logoPath);
    // A cancelled dialog leaves both the logo and the caption untouched.
    if (chosen.isEmpty())
        return;
    setLogo(chosen);
    // A new logo is unsaved input, so Cancel is offered.
    setCommand2Cancel(true);
}

void FrmVendor::setLogo(const QString &path)
{
    // The path is kept even when the picture fails to load: the label is then blank, but a save
    // still stores the path.
    m_logoPath = path;
    QPixmap picture;
    if (!path.isEmpty())
        picture.load(path);
    if (picture.isNull()) {
        ImgLogo->clear();
        return;
    }
    // Scaled to the label's fixed size with the aspect ratio kept: were the label 120 by 90
    // pixels, a 400 by 200 picture would show at 120 by 60.
    ImgLogo->setPixmap(picture.scaled(ImgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
