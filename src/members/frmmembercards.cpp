#include "members/frmmembercards.h"

#include "data/globals.h"
#include "data/statements.h"
#include "members/membercards.h"
#include "shell/childwindows.h"
#include "widgets/controls.h"
#include "widgets/message.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmMemberCards)

FrmMemberCards::FrmMemberCards(QWidget *parent) : QWidget(parent)
{
    setupUi();
    const Recordset cities = OpenRecordset(QStringLiteral("select distinct city from libmember where city is not null"
                                                          " and city <> '' order by city"));
    for (int r = 0; r < cities.recordCount(); ++r)
        cmbCity->addItem(displayText(cities.valueAt(r, 0)));
}

void FrmMemberCards::setupUi()
{
    setObjectName(QStringLiteral("FrmMemberCards"));
    setWindowTitle(QStringLiteral("Print Member Cards"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("MEMBER CARDS")));
    auto *which = new QGroupBox(QStringLiteral("Members"), this);
    auto *grid = new QGridLayout(which);
    OptAll = new QRadioButton(QStringLiteral("&All members"), which);
    OptAll->setObjectName(QStringLiteral("OptAll"));
    OptAll->setChecked(true);
    OptCity = new QRadioButton(QStringLiteral("&City"), which);
    OptCity->setObjectName(QStringLiteral("OptCity"));
    cmbCity = new QComboBox(which);
    cmbCity->setObjectName(QStringLiteral("cmbCity"));
    OptMember = new QRadioButton(QStringLiteral("&One member"), which);
    OptMember->setObjectName(QStringLiteral("OptMember"));
    txtMemberId = new QLineEdit(which);
    txtMemberId->setObjectName(QStringLiteral("txtMemberId"));
    grid->addWidget(OptAll, 0, 0);
    grid->addWidget(OptCity, 1, 0);
    grid->addWidget(cmbCity, 1, 1);
    grid->addWidget(OptMember, 2, 0);
    grid->addWidget(txtMemberId, 2, 1);
    layout->addWidget(which);
    chkQr = new QCheckBox(QStringLiteral("&QR codes instead of bar codes"), this);
    chkQr->setObjectName(QStringLiteral("chkQr"));
    layout->addWidget(chkQr);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdPdf = new QPushButton(QStringLiteral("&PDF..."), this);
    cmdPdf->setObjectName(QStringLiteral("cmdPdf"));
    CmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    buttons->addWidget(cmdPdf);
    buttons->addWidget(CmdExit);
    layout->addLayout(buttons);
    connect(cmdPdf, &QPushButton::clicked, this, &FrmMemberCards::writeCards);
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

void FrmMemberCards::writeCards()
{
    QString where;
    QVariantList values;
    if (OptCity->isChecked()) {
        where = QStringLiteral(" where city = '?'");
        values << cmbCity->currentText();
    } else if (OptMember->isChecked()) {
        if (txtMemberId->text().trimmed().isEmpty()) {
            ShowMessage(QStringLiteral("Enter Member Id"));
            txtMemberId->setFocus();
            return;
        }
        where = QStringLiteral(" where memberid = '?'");
        values << txtMemberId->text().trimmed();
    }
    const Recordset rs = OpenRecordset(
        QStringLiteral("select memberid,title,name,IssueDt,months,cardsissued,cardsreturned,cardslost,photopath"
                       " from libmember")
            + where + QStringLiteral(" order by length(memberid), memberid"),
        values);
    if (rs.failed())
        return;
    if (rs.isEmpty()) {
        ShowMessage(OptMember->isChecked() ? QStringLiteral("MemberID does not exist") : QStringLiteral("No members"));
        return;
    }
    QList<MemberCard> cards;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QDate since = rs.valueAt(r, 3).toDate();
        const int months = rs.valueAt(r, 4).toInt();
        cards << MemberCard{displayText(rs.valueAt(r, 0)).trimmed(),
                            (displayText(rs.valueAt(r, 1)) + QLatin1Char(' ') + displayText(rs.valueAt(r, 2))).trimmed(),
                            since, since.isValid() && months > 0 ? since.addMonths(months) : QDate(),
                            rs.valueAt(r, 5).toInt() - rs.valueAt(r, 6).toInt() - rs.valueAt(r, 7).toInt(),
                            displayText(rs.valueAt(r, 8))};
    }
    const Recordset lib = OpenRecordset(QStringLiteral("select libname,add1,add2,city,state,logopath from libdtl"));
    if (lib.failed())
        return;
    CardIssuer issuer{globals().LibraryName, {}, {}};
    if (!lib.isEmpty()) {
        QStringList address;
        for (int c = 1; c <= 4; ++c) {
            if (!displayText(lib.valueAt(0, c)).trimmed().isEmpty())
                address << displayText(lib.valueAt(0, c)).trimmed();
        }
        issuer = {displayText(lib.valueAt(0, 0)), address.join(QStringLiteral(", ")), displayText(lib.valueAt(0, 5))};
    }
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Member Cards"),
                                      QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Member Cards.pdf")),
                                      QStringLiteral("PDF files (*.pdf)")},
                                     this);
    if (path.isEmpty())
        return;
    QString why;
    if (!WriteMemberCards(path, issuer, cards, chkQr->isChecked() ? BarcodeKind::QrCode : BarcodeKind::Code128, &why)) {
        ShowMessage(why);
        return;
    }
    ShowDone(QStringLiteral("%1 cards written to %2").arg(cards.size()).arg(QDir::toNativeSeparators(path)), this);
}
