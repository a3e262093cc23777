/*
 * Builds the three plain name-list families (subjects, authors and publishers) and the window that
 * shows any one of them. Each family function fills a NameListFamily on its first call and returns
 * a reference to that same static object on every later call. The window keeps that reference and
 * builds its heading, caption, name box and grid from the family's texts. It then gives the box,
 * the grid, the family's rules and its own rename state to a NameListSide and opens it. The window
 * itself handles only the layout, the focus and the key handlers.
 */
#include "masters/namelistwindow.h"

#include "widgets/flexgrid.h"
#include "widgets/routines.h"
#include "widgets/controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The three lists follow one pattern; everything that differs is here.
// Names are always bound values, never joined into the statement text.

const NameListFamily &SubjectFamily()
{
    // The lambda runs once, under C++'s thread-safe initialisation of local statics. Every caller
    // therefore shares one family, and the reference the window stores stays valid for the rest of
    // the program.
    static const NameListFamily f = [] {
        NameListFamily x;
        x.caption = QStringLiteral("Subjects");
        x.heading = QStringLiteral("SUBJECTS");
        x.label = QStringLiteral("Subject Name :");
        // The grid's object name; the subject and author families share MSFAuthor, so the object
        // name alone does not tell their grids apart.
        x.gridName = QStringLiteral("MSFAuthor");
        x.columnHeading = QStringLiteral("Subject Name");
        NameListRules &r = x.rules;
        r.filterColumn = QStringLiteral("subname");
        r.listQuery = QStringLiteral("select subname from subjects order by subname");
        // The filtered query starts as a copy of the plain list query; of the three families, only
        // publishers give it a text of their own.
        r.filteredListQuery = r.listQuery;
        r.openingWidth = 6000;
        // Each '?' is filled with a bound name; in the rename statements the first slot takes the
        // new name (set) and the second the old one (where).
        r.renameStatement = QStringLiteral("update subjects set subname='?' where subname='?'");
        // Books hold the subject by name, so they follow a rename.
        r.renameBooksStatement = QStringLiteral("update book set subject = '?' where subject = '?'");
        // The lookup by exact name that goes with duplicateMessage; the insert below returns the
        // new row's id column.
        r.existsQuery = QStringLiteral("select * from subjects where subname='?'");
        r.duplicateMessage = QStringLiteral("Subject already exist!");
        r.insertStatement = QStringLiteral("insert into subjects (subname) values ('?') returning Subid");
        r.deleteQuestion = QStringLiteral("Are you sure about deleting Subject ");
        r.deleteStatement = QStringLiteral("delete from subjects where subname = '?'");
        r.blankMessage = QStringLiteral("Subject Name Can't be Blank");
        return x;
    }();
    return f;
}

const NameListFamily &AuthorFamily()
{
    static const NameListFamily f = [] {
        NameListFamily x;
        x.caption = QStringLiteral("Authors");
        x.heading = QStringLiteral("AUTHORS");
        x.label = QStringLiteral("Author Name :");
        x.gridName = QStringLiteral("MSFAuthor");
        x.columnHeading = QStringLiteral("Author Name");
        NameListRules &r = x.rules;
        r.filterColumn = QStringLiteral("name");
        r.listQuery = QStringLiteral("select name from author  ORDER BY NAME");
        r.filteredListQuery = r.listQuery;
        // Author-only switches: typed-text filtering, a trimmed old name on rename, and a full
        // stop removing a row. Subjects and publishers leave these unset.
        r.filterOnTypedText = true;
        r.openingWidth = 5800;
        r.renameStatement = QStringLiteral("update author set name='?' where name='?'");
        r.renameTrimsOldName = true;
        r.existsQuery = QStringLiteral("select * from author where name='?'");
        r.duplicateMessage = QStringLiteral("Author already exist!");
        r.insertStatement = QStringLiteral("insert into author (name) values ('?') returning authorid");
        r.deleteQuestion = QStringLiteral("Are you sure about deleting author ");
        r.deleteStatement = QStringLiteral("delete from author where name = '?'");
        r.blankMessage = QStringLiteral("Author Name Can't be Blank");
        r.fullStopRemovesRow = true;
        return x;
    }();
    return f;
}

const NameListFamily &PublisherFamily()
{
    static const NameListFamily f = [] {
        NameListFamily x;
        x.caption = QStringLiteral("Publishers");
        x.heading = QStringLiteral("PUBLISHERS");
        x.label = QStringLiteral("Publisher Name :");
        x.gridName = QStringLiteral("MSFPub");
        x.columnHeading = QStringLiteral("Publisher Name");
        NameListRules &r = x.rules;
        r.filterColumn = QStringLiteral("name");
        r.listQuery = QStringLiteral("select name from publisher order by name");
        r.filteredListQuery = QStringLiteral("select name from publisher order by name ");
        r.openingWidth = 6000;
        r.renameStatement = QStringLiteral("update publisher set name='?' where name='?'");
        r.existsQuery = QStringLiteral("select * from publisher where name='?'");
        r.duplicateMessage = QStringLiteral("Publisher already exist!");
        r.insertStatement = QStringLiteral("insert into publisher (name) values ('?') returning publisherid");
        r.deleteQuestion = QStringLiteral("Are you sure about deleting Publisher ");
        r.deleteStatement = QStringLiteral("delete from publisher where name = '?'");
        r.blankMessage = QStringLiteral("Publisher Name Can't be Blank");
        // Only the publisher family sets sortsGrid.
        r.sortsGrid = true;
        return x;
    }();
    return f;
}

// ---------------------------------------------------------------------------

NameListWindow::NameListWindow(const NameListFamily &family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    // setupUi must run first, because NameListSide is given TxtName and m_grid, which are null
    // until the widgets exist.
    setupUi();
    // The side gets this window's own m_rename, so the rename state lives exactly as long as the
    // window. The rules come from the static family by reference.
    m_list = new NameListSide(this, TxtName, m_grid, m_family.rules, &m_rename);
    // The grid's single column is titled from the family, for example "Author Name".
    m_list->open(m_family.columnHeading);
    InstallUpperCaseKeys(this);
    InstallEscapeCloses(this);
}

void NameListWindow::setupUi()
{
    setWindowTitle(m_family.caption);

    Label1 = MakeHeading(this, "Label1", m_family.heading);

    Label3 = new QLabel(m_family.label, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    TxtName = new QLineEdit(this);
    TxtName->setObjectName(QStringLiteral("TxtName"));
    // The buddy ties the caption to the name box, so the label refers to the box for focus and
    // accessibility.
    Label3->setBuddy(TxtName);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(m_family.gridName);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(Label3);
    // Stretch 1 gives the name box the row's spare width; the grid below takes the window's spare
    // height the same way.
    nameRow->addWidget(TxtName, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(nameRow);
    layout->addWidget(m_grid, 1);

    // Focusing the window sends the focus on to the name box.
    setFocusProxy(TxtName);
    // The opening size is given in twips and converted by TwipsToPixels.
    resize(TwipsToPixels(7200), TwipsToPixels(7800));
}

void NameListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This runs after the base handler on every show, so reopening the window puts the cursor back
    // in the name box even if the grid had the focus before.
    TxtName->setFocus();
}
