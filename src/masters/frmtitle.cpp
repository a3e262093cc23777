/*
 * Shows English and Hindi book titles side by side. Each side is a NameListSide that pairs a name
 * field with a FlexGrid and follows the rules from titleRules. setupUi must run before the sides
 * are built, because they take its widgets, and both sides share m_rename. The radio buttons
 * switch both lists between starts-with and contains filtering, and the Hindi field takes focus
 * whenever the window is shown.
 */
#include "masters/frmtitle.h"

#include "hindi/hindisort.h"
#include "shell/childwindows.h"
#include "widgets/flexgrid.h"
#include "widgets/hinditext.h"
#include "widgets/routines.h"
#include "widgets/controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmTitle)

QString FrmTitle::hindiHeading()
{
    // Kept in the legacy encoding, like the stored Hindi titles. It is used both to open the Hindi
    // list and as the Hindi grid's column heading.
    return QStringLiteral("'kh\"kZd");
}

// Both sides use the one booktitle table, told apart by inenglish. Only the Hindi side orders by
// hindikey and keeps a sortkey column.
NameListRules FrmTitle::titleRules(int side)
{
    NameListRules r;
    r.filterColumn = QStringLiteral("name");
    r.openingWidth = 5000;
    r.renameTrimsOldName = true;
    r.duplicateMessage = QStringLiteral("Title already exist!");
    // Ids are shared by both languages.
    r.insertStatement = QStringLiteral("insert into booktitle (name,inenglish) values ('?',?) returning titleid");
    r.blankMessage = QStringLiteral("Title Can't be Blank");
    if (side == English) {
        r.listQuery = QStringLiteral("select name from booktitle where inenglish order by name");
        // The English filtered list uses the same query as the full list.
        r.filteredListQuery = r.listQuery;
        r.renameStatement = QStringLiteral("update booktitle set name='?' where name='?' and inenglish = ?");
        r.existsQuery = QStringLiteral("select * from booktitle where name='?' and inenglish = ?");
        r.deleteQuestion = QStringLiteral("Are you sure about deleting English Title ");
        r.deleteStatement = QStringLiteral("delete from booktitle where name = '?' and inenglish = ?");
        r.languageValues = {true};
    } else {
        // Legacy Hindi text changes letter with the case of a character, so
        // Hindi titles are compared exactly: two titles that differ only
        // there are different titles. Concatenation drops the column's
        // case-blind collation, so the comparison is exact on every engine.
        r.listQuery = QStringLiteral("select name from booktitle where not inenglish order by hindikey(name)");
        // The filtered Hindi list keeps the same hindikey ordering as the full list.
        r.filteredListQuery = QStringLiteral("select name from booktitle where not inenglish  order by hindikey(name)");
        // Rename rewrites sortkey too, so the stored key follows the new name.
        r.renameStatement =
            QStringLiteral("update booktitle set sortkey='?', name='?' where name || '' = '?' and inenglish = ?");
        r.existsQuery = QStringLiteral("select * from booktitle where name || '' = '?' and inenglish = ?");
        r.deleteQuestion = QStringLiteral("Are you sure about deleting Hindi Title ");
        r.deleteStatement =
            QStringLiteral("delete from booktitle where name || '' = '?' and inenglish = ?");
        r.languageValues = {false};
        r.legacyHindi = true;
        // Replaces the shared insert above, so a new Hindi title is stored with its sortkey as
        // well.
        r.insertStatement =
            QStringLiteral("insert into booktitle (sortkey,name,inenglish) values ('?','?',?) returning titleid");
        // HindiSortKey gives the Unicode form of the legacy name, the same function that
        // hindikey(name) orders by.
        r.sortKey = &HindiSortKey;
    }
    return r;
}

FrmTitle::FrmTitle(QWidget *parent) : QWidget(parent)
{
    // setupUi creates TxtName and MSFTitle, which the sides below take, so it has to come first.
    setupUi();
    for (int side : {English, Hindi})
        m_lists[side] = new NameListSide(this, TxtName[side], MSFTitle[side], titleRules(side), &m_rename);
    m_lists[English]->open(QStringLiteral("Book Title"));
    m_lists[Hindi]->open(hindiHeading());
    // Applies the Hindi grid settings to column 1 and gives it the heading the list was opened
    // with.
    setHindiGridColumn(MSFTitle[Hindi], 1);
    setHindiGridHeading(MSFTitle[Hindi], 1, hindiHeading());
    // Only OptStart is connected. The two radio buttons share a parent and are auto-exclusive, so
    // choosing OptEmbed unchecks OptStart and emits toggled(false).
    connect(OptStart, &QRadioButton::toggled, this, &FrmTitle::onOptStartToggled);
    InstallEscapeCloses(this);
}

void FrmTitle::setupUi()
{
    setWindowTitle(QStringLiteral("Titles"));

    Label1 = MakeHeading(this, "Label1", QStringLiteral("TITLES"));

    OptStart = new QRadioButton(QStringLiteral("Show Titles Start with"), this);
    OptStart->setObjectName(QStringLiteral("OptStart"));
    OptEmbed = new QRadioButton(QStringLiteral("Show Titles Contain Text"), this);
    OptEmbed->setObjectName(QStringLiteral("OptEmbed"));
    // Checked before the constructor makes the connection, so this does not reach setContainsMode.
    OptStart->setChecked(true);

    const QString labels[2] = {QStringLiteral("English Titles"), QStringLiteral("Hindi Titles")};
    m_hindiName = new HindiLineEdit(this);
    TxtName[English] = new QLineEdit(this);
    // The Hindi side's field is the HindiLineEdit, also kept as m_hindiName.
    TxtName[Hindi] = m_hindiName;
    auto *sides = new QGridLayout;
    for (int side : {English, Hindi}) {
        // side serves both as the index into labels and as the grid column, and its number goes
        // into the object names.
        const QString index = QString::number(side);
        LblLanguage[side] = new QLabel(labels[side], this);
        LblLanguage[side]->setObjectName(QStringLiteral("LblLanguage") + index);
        TxtName[side]->setObjectName(QStringLiteral("TxtName") + index);
        LblLanguage[side]->setBuddy(TxtName[side]);
        MSFTitle[side] = new FlexGrid(this);
        MSFTitle[side]->setObjectName(QStringLiteral("MSFTitle") + index);
        sides->addWidget(LblLanguage[side], 0, side);
        sides->addWidget(TxtName[side], 1, side);
        sides->addWidget(MSFTitle[side], 2, side);
    }
    // Row 2 holds the grids, so they take the extra height.
    sides->setRowStretch(2, 1);

    auto *options = new QHBoxLayout;
    options->addWidget(OptStart);
    options->addWidget(OptEmbed);
    options->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(options);
    layout->addLayout(sides, 1);

    // Focus given to the window goes to the Hindi field.
    setFocusProxy(TxtName[Hindi]);
    resize(TwipsToPixels(12600), TwipsToPixels(7800));
}

void FrmTitle::onOptStartToggled(bool checked)
{
    // A checked OptStart means starts-with filtering, so contains mode is its opposite, on both
    // lists.
    for (NameListSide *list : m_lists)
        list->setContainsMode(!checked);
}

void FrmTitle::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, not only the first.
    TxtName[Hindi]->setFocus();
}
