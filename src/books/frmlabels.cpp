#include "books/frmlabels.h"

#include "books/spinelabels.h"
#include "data/clock.h"
#include "data/globals.h"
#include "data/statements.h"
#include "hindi/devlys.h"
#include "shell/childwindows.h"
#include "widgets/controls.h"
#include "widgets/message.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmLabels)

FrmLabels::FrmLabels(QWidget *parent) : QWidget(parent)
{
    setupUi();
    fillChoices();
    countChosen();
}

void FrmLabels::setupUi()
{
    setObjectName(QStringLiteral("FrmLabels"));
    setWindowTitle(QStringLiteral("Print Labels"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("SPINE LABELS")));

    auto *which = new QGroupBox(QStringLiteral("Copies"), this);
    auto *grid = new QGridLayout(which);
    auto option = [&](const char *name, const QString &caption, int row) {
        auto *o = new QRadioButton(caption, which);
        o->setObjectName(QString::fromLatin1(name));
        grid->addWidget(o, row, 0);
        return o;
    };
    OptRange = option("OptRange", QStringLiteral("&Accession numbers"), 0);
    txtFromAcc = new QLineEdit(which);
    txtFromAcc->setObjectName(QStringLiteral("txtFromAcc"));
    txtToAcc = new QLineEdit(which);
    txtToAcc->setObjectName(QStringLiteral("txtToAcc"));
    auto *range = new QHBoxLayout;
    range->addWidget(txtFromAcc);
    range->addWidget(new QLabel(QStringLiteral("to"), which));
    range->addWidget(txtToAcc);
    grid->addLayout(range, 0, 1);
    OptBill = option("OptBill", QStringLiteral("Purchase &bill"), 1);
    cmbBill = new QComboBox(which);
    cmbBill->setObjectName(QStringLiteral("cmbBill"));
    grid->addWidget(cmbBill, 1, 1);
    OptAlmirah = option("OptAlmirah", QStringLiteral("Al&mirah"), 2);
    cmbAlmirah = new QComboBox(which);
    cmbAlmirah->setObjectName(QStringLiteral("cmbAlmirah"));
    grid->addWidget(cmbAlmirah, 2, 1);
    OptUnlabelled = option("OptUnlabelled", QStringLiteral("&Not yet labelled"), 3);
    OptUnlabelled->setChecked(true);
    layout->addWidget(which);

    auto *sheet = new QFormLayout;
    cmbLayout = new QComboBox(this);
    cmbLayout->setObjectName(QStringLiteral("cmbLayout"));
    for (const LabelLayout &l : StandardLabelLayouts())
        cmbLayout->addItem(l.name);
    auto *sheetLabel = new QLabel(QStringLiteral("&Sheet"), this);
    sheetLabel->setBuddy(cmbLayout);
    sheet->addRow(sheetLabel, cmbLayout);
    txtFirst = new QSpinBox(this);
    txtFirst->setObjectName(QStringLiteral("txtFirst"));
    txtFirst->setRange(1, StandardLabelLayouts().first().perPage());
    auto *firstLabel = new QLabel(QStringLiteral("First &label on the sheet"), this);
    firstLabel->setBuddy(txtFirst);
    sheet->addRow(firstLabel, txtFirst);
    layout->addLayout(sheet);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    layout->addWidget(lblCount);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdPdf = new QPushButton(QStringLiteral("&PDF..."), this);
    cmdPdf->setObjectName(QStringLiteral("cmdPdf"));
    CmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    buttons->addWidget(cmdPdf);
    buttons->addWidget(CmdExit);
    layout->addLayout(buttons);

    for (QRadioButton *o : {OptRange, OptBill, OptAlmirah, OptUnlabelled})
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                countChosen();
        });
    for (QLineEdit *e : {txtFromAcc, txtToAcc})
        connect(e, &QLineEdit::editingFinished, this, &FrmLabels::countChosen);
    for (QComboBox *c : {cmbBill, cmbAlmirah})
        connect(c, &QComboBox::currentIndexChanged, this, &FrmLabels::countChosen);
    connect(cmbLayout, &QComboBox::currentIndexChanged, this, [this](int i) {
        txtFirst->setMaximum(StandardLabelLayouts().value(i).perPage());
    });
    connect(cmdPdf, &QPushButton::clicked, this, &FrmLabels::writeLabels);
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

void FrmLabels::fillChoices()
{
    const Recordset bills = OpenRecordset(QStringLiteral("select distinct billno from book where billno is not null"
                                                         " and billno <> '' order by billno"));
    const Recordset almirahs = OpenRecordset(QStringLiteral("select almirahno from almirah order by almirahno"));
    for (int r = 0; r < bills.recordCount(); ++r)
        cmbBill->addItem(displayText(bills.valueAt(r, 0)));
    for (int r = 0; r < almirahs.recordCount(); ++r)
        cmbAlmirah->addItem(displayText(almirahs.valueAt(r, 0)));
}

bool FrmLabels::chosen(QString *condition, QVariantList *values)
{
    if (OptRange->isChecked()) {
        bool okFrom = false, okTo = false;
        const qlonglong from = txtFromAcc->text().trimmed().toLongLong(&okFrom);
        const qlonglong to = txtToAcc->text().trimmed().isEmpty() ? from : txtToAcc->text().trimmed().toLongLong(&okTo);
        if (!okFrom || (!txtToAcc->text().trimmed().isEmpty() && !okTo) || to < from)
            return false;
        *condition = QStringLiteral("b.accessionno >= ? and b.accessionno <= ?");
        *values = {from, to};
    } else if (OptBill->isChecked()) {
        *condition = QStringLiteral("b.billno = '?'");
        *values = {cmbBill->currentText()};
    } else if (OptAlmirah->isChecked()) {
        *condition = QStringLiteral("b.almirahno = '?'");
        *values = {cmbAlmirah->currentText()};
    } else {
        *condition = QStringLiteral("not exists (select 1 from booklabel l where l.accessionno = b.accessionno)");
        values->clear();
    }
    return true;
}

void FrmLabels::countChosen()
{
    QString condition;
    QVariantList values;
    if (!chosen(&condition, &values)) {
        lblCount->setText(QStringLiteral("Type the first and last accession numbers."));
        return;
    }
    const Recordset rs = OpenRecordset(
        QStringLiteral("select count(*) from book b where b.statusid <> 'L' and ") + condition, values);
    if (!rs.failed())
        lblCount->setText(QStringLiteral("%1 copies chosen").arg(rs.valueAt(0, 0).toLongLong()));
}

void FrmLabels::writeLabels()
{
    QString condition;
    QVariantList values;
    if (!chosen(&condition, &values)) {
        ShowMessage(QStringLiteral("Type the first and last accession numbers."));
        txtFromAcc->setFocus();
        return;
    }
    const Recordset rs = OpenRecordset(
        QStringLiteral("select b.accessionno, b.almirahno, b.tagno, t.name, t.inenglish from book b"
                       " left join booktitle t on t.titleid = b.titleid where b.statusid <> 'L' and ")
            + condition + QStringLiteral(" order by b.accessionno"),
        values);
    if (rs.failed())
        return;
    if (rs.isEmpty()) {
        ShowMessage(QStringLiteral("No copies to label"));
        return;
    }
    QList<SpineLabel> labels;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString title = displayText(rs.valueAt(r, 3));
        const bool english = rs.valueAt(r, 4).isNull() || rs.valueAt(r, 4).toBool();
        labels << SpineLabel{rs.valueAt(r, 0).toLongLong(), displayText(rs.valueAt(r, 1)), rs.valueAt(r, 2).toInt(),
                             english ? title : Devlys::toUnicode(title), globals().LibraryName};
    }
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Spine Labels"),
                                      QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Spine Labels.pdf")),
                                      QStringLiteral("PDF files (*.pdf)")},
                                     this);
    if (path.isEmpty())
        return;
    QString why;
    const LabelLayout sheet = StandardLabelLayouts().value(cmbLayout->currentIndex());
    if (!WriteSpineLabels(path, sheet, txtFirst->value() - 1, labels, &why)) {
        ShowMessage(why);
        return;
    }
    // Only labels that were written are remembered, all in one save.
    DbTransaction tx;
    if (!tx.begun())
        return;
    for (const SpineLabel &l : labels) {
        if (!ExecuteStatement(QStringLiteral("insert into booklabel (accessionno, printeddt) values (?, #?#)"),
                              {l.accession, Today()}))
            return;
    }
    if (!tx.commit())
        return; // the engine's reason has been shown
    countChosen();
    ShowDone(QStringLiteral("%1 labels written to %2").arg(labels.size()).arg(QDir::toNativeSeparators(path)), this);
}
