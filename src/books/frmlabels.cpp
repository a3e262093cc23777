/*
 * Lets the user pick book copies and print spine labels for them on a sheet of labels. A radio
 * option picks the copies: an accession range, a bill, purchase dates, an almirah, or copies never
 * labelled. chosen() turns that option into an SQL condition with bound values, and both
 * countChosen() and readLabels() append it to a query that skips copies with status 'L'.
 * readLabels() feeds writeLabels() (PDF) and previewLabels(). Once labels have gone out,
 * rememberLabelled() records each copy in booklabel, so the "Not yet labelled" option leaves them
 * out from then on. The custom sheet's measurements persist in the "labels" group of the home
 * settings file.
 */
#include "books/frmlabels.h"

#include "books/spinelabels.h"
#include "data/clock.h"
#include "data/globals.h"
#include "data/statements.h"
#include "hindi/devlys.h"
#include "shell/childwindows.h"
#include "widgets/controls.h"
#include "widgets/datefield.h"
#include "widgets/message.h"
#include "widgets/pagedoutput.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmLabels)

namespace {

// This one text is both the last item of cmbLayout and the name given to a custom LabelLayout;
// saveCustomSheet compares a layout's name against it to decide whether to store anything.
const QString kCustom = QStringLiteral("Custom sheet");

// The desk's own sheet, kept in the data home's settings; the first common
// sheet until one is saved.
LabelLayout savedCustomSheet()
{
    // Starting from the first standard layout means any key missing from the file keeps that
    // layout's value, so this relies on StandardLabelLayouts() never being empty.
    LabelLayout l = StandardLabelLayouts().first();
    l.name = kCustom;
    QSettings ini(HomeSettingsFile(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("labels"));
    l.columns = ini.value(QStringLiteral("columns"), l.columns).toInt();
    l.rows = ini.value(QStringLiteral("rows"), l.rows).toInt();
    l.width = ini.value(QStringLiteral("width"), l.width).toDouble();
    l.height = ini.value(QStringLiteral("height"), l.height).toDouble();
    l.left = ini.value(QStringLiteral("left"), l.left).toDouble();
    l.top = ini.value(QStringLiteral("top"), l.top).toDouble();
    l.pitchX = ini.value(QStringLiteral("pitchX"), l.pitchX).toDouble();
    l.pitchY = ini.value(QStringLiteral("pitchY"), l.pitchY).toDouble();
    return l;
}

} // namespace

// The order matters: setupUi creates the widgets fillChoices fills, and countChosen fills lblCount
// for the option checked by default.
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
    OptDate = option("OptDate", QStringLiteral("Purchase &date"), 2);
    dtFrom = new DateField(Today(), which);
    dtFrom->setObjectName(QStringLiteral("dtFrom"));
    dtTo = new DateField(Today(), which);
    dtTo->setObjectName(QStringLiteral("dtTo"));
    auto *dates = new QHBoxLayout;
    dates->addWidget(dtFrom);
    dates->addWidget(new QLabel(QStringLiteral("to"), which));
    dates->addWidget(dtTo);
    grid->addLayout(dates, 2, 1);
    OptAlmirah = option("OptAlmirah", QStringLiteral("Al&mirah"), 3);
    cmbAlmirah = new QComboBox(which);
    cmbAlmirah->setObjectName(QStringLiteral("cmbAlmirah"));
    grid->addWidget(cmbAlmirah, 3, 1);
    OptUnlabelled = option("OptUnlabelled", QStringLiteral("&Not yet labelled"), 4);
    // This is checked before the toggled connections below exist, so no signal counts it; the
    // constructor calls countChosen itself.
    OptUnlabelled->setChecked(true);
    layout->addWidget(which);

    auto *sheet = new QFormLayout;
    cmbLayout = new QComboBox(this);
    cmbLayout->setObjectName(QStringLiteral("cmbLayout"));
    for (const LabelLayout &l : StandardLabelLayouts())
        cmbLayout->addItem(l.name);
    // The custom entry's index equals StandardLabelLayouts().size(), so sheet() and sheetChosen
    // treat any index at or past that count as the custom sheet.
    cmbLayout->addItem(kCustom);
    auto *sheetLabel = new QLabel(QStringLiteral("&Sheet"), this);
    sheetLabel->setBuddy(cmbLayout);
    sheet->addRow(sheetLabel, cmbLayout);
    txtFirst = new QSpinBox(this);
    txtFirst->setObjectName(QStringLiteral("txtFirst"));
    // The combo starts on the first standard layout, so the maximum starts from that layout;
    // sheetChosen resets it on every later change.
    txtFirst->setRange(1, StandardLabelLayouts().first().perPage());
    auto *firstLabel = new QLabel(QStringLiteral("First &label on the sheet"), this);
    firstLabel->setBuddy(txtFirst);
    sheet->addRow(firstLabel, txtFirst);
    layout->addLayout(sheet);

    // Millimetres from the top left of the page, as the sheet's maker gives them.
    fraCustom = new QGroupBox(kCustom, this);
    fraCustom->setObjectName(QStringLiteral("fraCustom"));
    auto *custom = new QGridLayout(fraCustom);
    auto count = [&](const char *name, const QString &caption, int row, int column) {
        auto *box = new QSpinBox(fraCustom);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(1, 30);
        custom->addWidget(new QLabel(caption, fraCustom), row, column);
        custom->addWidget(box, row, column + 1);
        return box;
    };
    auto mm = [&](const char *name, const QString &caption, int row, int column) {
        auto *box = new QDoubleSpinBox(fraCustom);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, 297);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" mm"));
        custom->addWidget(new QLabel(caption, fraCustom), row, column);
        custom->addWidget(box, row, column + 1);
        return box;
    };
    txtColumns = count("txtColumns", QStringLiteral("Columns"), 0, 0);
    txtRows = count("txtRows", QStringLiteral("Rows"), 0, 2);
    txtWidth = mm("txtWidth", QStringLiteral("Label width"), 1, 0);
    txtHeight = mm("txtHeight", QStringLiteral("Label height"), 1, 2);
    txtLeft = mm("txtLeft", QStringLiteral("Left margin"), 2, 0);
    txtTop = mm("txtTop", QStringLiteral("Top margin"), 2, 2);
    txtPitchX = mm("txtPitchX", QStringLiteral("Across pitch"), 3, 0);
    txtPitchY = mm("txtPitchY", QStringLiteral("Down pitch"), 3, 2);
    // The boxes get the stored values even while the frame is disabled, so choosing the custom
    // sheet shows the last saved measurements.
    const LabelLayout saved = savedCustomSheet();
    txtColumns->setValue(saved.columns);
    txtRows->setValue(saved.rows);
    txtWidth->setValue(saved.width);
    txtHeight->setValue(saved.height);
    txtLeft->setValue(saved.left);
    txtTop->setValue(saved.top);
    txtPitchX->setValue(saved.pitchX);
    txtPitchY->setValue(saved.pitchY);
    fraCustom->setEnabled(false);
    layout->addWidget(fraCustom);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    layout->addWidget(lblCount);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdPreview = MakeButton(this, "cmdPreview", QStringLiteral("Pre&view..."));
    cmdPdf = MakeButton(this, "cmdPdf", QStringLiteral("&PDF..."));
    CmdExit = MakeButton(this, "CmdExit", QStringLiteral("E&xit"));
    buttons->addWidget(cmdPreview);
    buttons->addWidget(cmdPdf);
    buttons->addWidget(CmdExit);
    layout->addLayout(buttons);

    // Switching options also emits toggled(false) from the button switched off; acting only on
    // true counts once per change.
    for (QRadioButton *o : {OptRange, OptBill, OptDate, OptAlmirah, OptUnlabelled})
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                countChosen();
        });
    for (QLineEdit *e : {txtFromAcc, txtToAcc})
        connect(e, &QLineEdit::editingFinished, this, &FrmLabels::countChosen);
    for (QComboBox *c : {cmbBill, cmbAlmirah})
        connect(c, &QComboBox::currentIndexChanged, this, &FrmLabels::countChosen);
    for (DateField *d : {dtFrom, dtTo})
        connect(d, &QDateEdit::dateChanged, this, &FrmLabels::countChosen);
    connect(cmbLayout, &QComboBox::currentIndexChanged, this, &FrmLabels::sheetChosen);
    // Columns and rows change how many labels a page holds, so they rerun sheetChosen to move
    // txtFirst's maximum; the millimetre boxes do not.
    for (QSpinBox *box : {txtColumns, txtRows})
        connect(box, &QSpinBox::valueChanged, this, [this] { sheetChosen(cmbLayout->currentIndex()); });
    connect(cmdPreview, &QPushButton::clicked, this, &FrmLabels::previewLabels);
    connect(cmdPdf, &QPushButton::clicked, this, &FrmLabels::writeLabels);
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

// There is no blank entry, so the bill and almirah options always use a listed value, or an empty
// text when the table has no rows.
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

// Fails only for an unreadable or reversed accession range or date range; otherwise fills a
// condition whose '?' marks match the order of values. Example: from "100" and an empty to gives
// 100 to 100; from "120" to "100" returns false.
bool FrmLabels::chosen(QString *condition, QVariantList *values)
{
    if (OptRange->isChecked()) {
        bool okFrom = false, okTo = false;
        const qlonglong from = txtFromAcc->text().trimmed().toLongLong(&okFrom);
        // An empty to means a single number; okTo then stays false, which is why the test below
        // consults it only when to has text.
        const qlonglong to = txtToAcc->text().trimmed().isEmpty() ? from : txtToAcc->text().trimmed().toLongLong(&okTo);
        if (!okFrom || (!txtToAcc->text().trimmed().isEmpty() && !okTo) || to < from)
            return false;
        *condition = QStringLiteral("b.accessionno >= ? and b.accessionno <= ?");
        *values = {from, to};
    } else if (OptBill->isChecked()) {
        *condition = QStringLiteral("b.billno = '?'");
        *values = {cmbBill->currentText()};
    } else if (OptDate->isChecked()) {
        // A to date earlier than the from date is refused the same way as an invalid one.
        if (!dtFrom->date().isValid() || !dtTo->date().isValid() || dtTo->date() < dtFrom->date())
            return false;
        *condition = QStringLiteral("b.purchasedate >= #?# and b.purchasedate <= #?#");
        *values = {dtFrom->date(), dtTo->date()};
    } else if (OptAlmirah->isChecked()) {
        *condition = QStringLiteral("b.almirahno = '?'");
        *values = {cmbAlmirah->currentText()};
    } else {
        *condition = QStringLiteral("not exists (select 1 from booklabel l where l.accessionno = b.accessionno)");
        // Cleared so no parameters stay behind for a condition that has none.
        values->clear();
    }
    return true;
}

// When the query fails, the label keeps its previous text.
void FrmLabels::countChosen()
{
    QString condition;
    QVariantList values;
    if (!chosen(&condition, &values)) {
        // Only the range and date options can fail in chosen(), so the message follows which of
        // them is checked.
        lblCount->setText(OptDate->isChecked() ? QStringLiteral("Choose the first and last purchase dates.")
                                               : QStringLiteral("Type the first and last accession numbers."));
        return;
    }
    const Recordset rs = OpenRecordset(
        QStringLiteral("select count(*) from book b where b.statusid <> 'L' and ") + condition, values);
    if (!rs.failed())
        lblCount->setText(QStringLiteral("%1 copies chosen").arg(rs.valueAt(0, 0).toLongLong()));
}

// Any index past the standard layouts is built from the custom boxes as they stand now.
LabelLayout FrmLabels::sheet() const
{
    if (cmbLayout->currentIndex() < StandardLabelLayouts().size())
        return StandardLabelLayouts().value(cmbLayout->currentIndex());
    LabelLayout l;
    l.name = kCustom;
    l.columns = txtColumns->value();
    l.rows = txtRows->value();
    l.width = txtWidth->value();
    l.height = txtHeight->value();
    l.left = txtLeft->value();
    l.top = txtTop->value();
    l.pitchX = txtPitchX->value();
    l.pitchY = txtPitchY->value();
    return l;
}

// QSpinBox clamps its value to a lowered maximum: first label 20, then a sheet of 10 per page,
// leaves 10.
void FrmLabels::sheetChosen(int index)
{
    fraCustom->setEnabled(index >= StandardLabelLayouts().size());
    txtFirst->setMaximum(sheet().perPage());
}

// A standard layout is never written, so the stored custom sheet only changes when labels are
// produced with the custom sheet chosen.
void FrmLabels::saveCustomSheet()
{
    const LabelLayout l = sheet();
    if (l.name != kCustom)
        return;
    QSettings ini(HomeSettingsFile(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("labels"));
    ini.setValue(QStringLiteral("columns"), l.columns);
    ini.setValue(QStringLiteral("rows"), l.rows);
    ini.setValue(QStringLiteral("width"), l.width);
    ini.setValue(QStringLiteral("height"), l.height);
    ini.setValue(QStringLiteral("left"), l.left);
    ini.setValue(QStringLiteral("top"), l.top);
    ini.setValue(QStringLiteral("pitchX"), l.pitchX);
    ini.setValue(QStringLiteral("pitchY"), l.pitchY);
}

// The chosen copies as labels; false (with the reason shown) when there are none.
bool FrmLabels::readLabels(QList<SpineLabel> *labels)
{
    QString condition;
    QVariantList values;
    if (!chosen(&condition, &values)) {
        if (OptDate->isChecked()) {
            ShowMessage(QStringLiteral("Choose the first and last purchase dates."));
            dtFrom->setFocus();
        } else {
            ShowMessage(QStringLiteral("Type the first and last accession numbers."));
            txtFromAcc->setFocus();
        }
        return false;
    }
    // The sheet is checked only after the selection is valid, so a bad range is reported first.
    QString why;
    if (!sheet().fits(&why)) {
        ShowMessage(why);
        txtColumns->setFocus();
        return false;
    }
    // The left join keeps copies with no title row; their null inenglish counts as English below.
    const Recordset rs = OpenRecordset(
        QStringLiteral("select b.accessionno, b.almirahno, b.tagno, t.name, t.inenglish from book b"
                       " left join booktitle t on t.titleid = b.titleid where b.statusid <> 'L' and ")
            + condition + QStringLiteral(" order by b.accessionno"),
        values);
    if (rs.failed())
        return false;
    if (rs.isEmpty()) {
        ShowMessage(QStringLiteral("No copies to label"));
        return false;
    }
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString title = displayText(rs.valueAt(r, 3));
        // A title not marked English is stored in the Devlys encoding and is converted to Unicode
        // for printing.
        const bool english = rs.valueAt(r, 4).isNull() || rs.valueAt(r, 4).toBool();
        *labels << SpineLabel{rs.valueAt(r, 0).toLongLong(), displayText(rs.valueAt(r, 1)), rs.valueAt(r, 2).toInt(),
                              english ? title : Devlys::toUnicode(title), globals().LibraryName};
    }
    // Saved once labels were read, before the file dialog or preview, so a cancelled output still
    // keeps the sheet.
    saveCustomSheet();
    return true;
}

// Each copy gets a booklabel row dated today, all inside one transaction.
void FrmLabels::rememberLabelled(const QList<SpineLabel> &labels, const QString &done)
{
    // Only labels that went out are remembered, all in one save.
    DbTransaction tx;
    // If the transaction cannot start, nothing is recorded and no message from here is shown.
    if (!tx.begun())
        return;
    // A failed insert returns before commit, so none of the labels are committed.
    for (const SpineLabel &l : labels) {
        if (!ExecuteStatement(QStringLiteral("insert into booklabel (accessionno, printeddt) values (?, #?#)"),
                              {l.accession, Today()}))
            return;
    }
    if (!tx.commit())
        return; // the engine's reason has been shown
    // The recount after committing makes the "Not yet labelled" figure drop by the copies just
    // recorded.
    countChosen();
    ShowDone(done, this);
}

// An empty path means the dialog was cancelled, and then nothing is written or recorded.
void FrmLabels::writeLabels()
{
    QList<SpineLabel> labels;
    if (!readLabels(&labels))
        return;
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Spine Labels"),
                                      QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Spine Labels.pdf")),
                                      QStringLiteral("PDF files (*.pdf)")},
                                     this);
    if (path.isEmpty())
        return;
    QString why;
    // txtFirst is 1-based while the writer takes a count of places to skip: first label 3 leaves
    // two places empty.
    if (!WriteSpineLabels(path, sheet(), txtFirst->value() - 1, labels, &why)) {
        ShowMessage(why);
        return;
    }
    // Copies are recorded only after the PDF was written without error.
    rememberLabelled(labels,
                     QStringLiteral("%1 labels written to %2").arg(labels.size()).arg(QDir::toNativeSeparators(path)));
}

void FrmLabels::previewLabels()
{
    QList<SpineLabel> labels;
    if (!readLabels(&labels))
        return;
    // The callback is what records the labels; the QPointer skips it if the window has been
    // destroyed before it runs, and labels is captured by value so the list outlives this call.
    QPointer<FrmLabels> self(this);
    PreviewPages(QStringLiteral("Spine Labels"), SpineLabelPainter(sheet(), txtFirst->value() - 1, labels), this,
                 [self, labels] {
                     if (self)
                         self->rememberLabelled(labels, QStringLiteral("%1 labels printed").arg(labels.size()));
                 });
}
