/*
 * Runs one editable name list of a master window: a text box that filters a grid as the user types
 * and takes names on Enter, and a grid whose rows are renamed on a double-click and deleted with
 * the Delete key. readLists loads the full list and a filtered copy; applyFilter narrows the copy
 * and fillGrid shows one list or the other, padded with empty rows. Adds, renames and deletes go
 * to the database through the statements in NameListRules, after which the lists are read again.
 * The lists of one window share a RenameState through a pointer, so that state must outlive them.
 */
#include "masters/namelist.h"

#include "shell/childwindows.h"
#include "data/database.h"
#include "widgets/flexgrid.h"
#include "widgets/hinditext.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QModelIndex>

// Empty names sort after all others and count as equal among themselves. The rest go by character
// code, so "Zed" comes before "apple" because 'Z' is 90 and 'a' is 97.
bool PublisherNameBefore(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return false;
    if (b.isEmpty())
        return true;
    return a.compare(b, Qt::CaseSensitive) < 0;
}

namespace {

class EscapeCloses : public QObject
{
public:
    // Parented to the window, so it is deleted along with it.
    explicit EscapeCloses(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Acts on the release rather than the press, and ignores auto-repeat so a held Esc closes
        // only once. The Esc release is consumed; every other event passes on.
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && !static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            CloseChildWindow(m_window);
            return true;
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

void InstallEscapeCloses(QWidget *window)
{
    if (!window)
        return;
    auto *filter = new EscapeCloses(window);
    window->installEventFilter(filter);
    // Installed on each child as well, since keys go to the focused widget; children created after
    // this call are not watched.
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(filter);
}

// ---------------------------------------------------------------------------

NameListSide::NameListSide(QWidget *window, QLineEdit *txtName, FlexGrid *grid, NameListRules rules,
                           RenameState *renameState)
    : QObject(window), m_window(window), m_txtName(txtName), m_grid(grid), m_rules(std::move(rules)),
      m_rename(renameState)
{
    // A Hindi box reports changes to its legacy-encoded text, which is the form the lists hold and
    // filter on.
    if (auto *hindi = qobject_cast<HindiLineEdit *>(txtName))
        connect(hindi, &HindiLineEdit::legacyTextChanged, this, &NameListSide::onTxtNameTextChanged);
    else
        connect(txtName, &QLineEdit::textChanged, this, &NameListSide::onTxtNameTextChanged);
    connect(txtName, &QLineEdit::returnPressed, this, &NameListSide::onTxtNameReturnPressed);
    connect(grid, &QAbstractItemView::doubleClicked, this, &NameListSide::onGridDblClick);
    connect(grid, &FlexGrid::keyReleased, this, &NameListSide::onGridKeyUp);
    // This filter exists only to catch the full stop on the grid.
    if (m_rules.fullStopRemovesRow)
        grid->installEventFilter(this);
}

void NameListSide::open(const QString &columnHeading)
{
    Class1::AddColumn(m_grid, {columnHeading});
    readLists();
    // The first fill uses the opening width; later refills use kRefillWidth.
    fillGrid(m_full, m_rules.openingWidth);
}

QString NameListSide::nameText() const
{
    // A Hindi box is read and written in the legacy encoding, so typed names compare directly with
    // the stored ones.
    if (auto *hindi = qobject_cast<HindiLineEdit *>(m_txtName.data()))
        return hindi->legacyText();
    return m_txtName ? m_txtName->text() : QString();
}

void NameListSide::setNameText(const QString &text)
{
    if (auto *hindi = qobject_cast<HindiLineEdit *>(m_txtName.data()))
        hindi->setLegacyText(text);
    else if (m_txtName)
        m_txtName->setText(text);
}

void NameListSide::readLists()
{
    m_full = OpenRecordset(m_rules.listQuery);
    m_filteredSource = OpenRecordset(m_rules.filteredListQuery);
    // The working copy starts unfiltered; applyFilter always restarts from m_filteredSource, so
    // filters never stack.
    m_filtered = m_filteredSource;
}

void NameListSide::fillGrid(const Recordset &rs, int width)
{
    Class1::FillGrid(m_grid, rs);
    // A list of 12 names shows 12 names followed by 38 empty rows.
    if (m_grid->rows() < kMinimumRows)
        m_grid->setRows(kMinimumRows);
    // Sorting comes after padding, and PublisherNameBefore keeps the empty rows last.
    if (m_rules.sortsGrid) {
        m_grid->gridModel()->sortRows([](const QVariantList &a, const QVariantList &b) {
            return PublisherNameBefore(displayText(a.value(0)), displayText(b.value(0)));
        });
    }
    m_grid->setColWidth(0, 300);
    m_grid->setColWidth(1, width);
}

void NameListSide::applyFilter(const QString &text)
{
    m_filtered = m_filteredSource;
    if (text.isEmpty()) {
        m_filterExpression.clear();
        m_filtered.setFilter(QString());
        return;
    }
    // For filter column "name" and text "ab", starts-with mode gives name like 'ab%' and contains
    // mode gives name like '%ab%'.
    m_filterExpression = m_rules.filterColumn + QStringLiteral(" like '") + (m_contains ? QStringLiteral("%") : QString())
        + EscapeValue(text) + QStringLiteral("%'");
    // The expression is kept for filterExpression() even on Hindi lists, where it is not applied.
    if (!m_rules.legacyHindi) {
        m_filtered.setFilter(m_filterExpression);
        return;
    }
    // In the legacy encoding a letter's case makes another Devanagari letter,
    // and % or _ may be letters too: match the characters exactly.
    QList<Recordset::Row> rows;
    for (int r = 0; r < m_filteredSource.recordCount(); ++r) {
        const QString name = displayText(m_filteredSource.valueAt(r, 0));
        if (m_contains ? name.contains(text, Qt::CaseSensitive) : name.startsWith(text, Qt::CaseSensitive))
            rows.append(m_filteredSource.rowAt(r));
    }
    // The filtered list is rebuilt from the matching rows, under the source's field names.
    m_filtered = Recordset(m_filteredSource.fieldNames(), std::move(rows));
}

void NameListSide::onTxtNameTextChanged()
{
    if (m_rename->active)
        return; // the box holds the name being corrected
    const QString text = nameText();
    const QString trimmed = text.trimmed();
    // A box holding only blanks counts as empty.
    if (trimmed.isEmpty()) {
        // An emptied box never leaves an old filter on screen.
        applyFilter(QString());
    } else {
        // With filterOnTypedText, " ab" matches only names that begin with a space followed by ab;
        // otherwise it is trimmed to "ab".
        applyFilter(m_rules.filterOnTypedText ? text : trimmed);
    }
    // When nothing matches, the grid keeps what it showed last.
    if (m_filtered.recordCount() > 0)
        fillGrid(m_filtered, kRefillWidth);
}

QVariantList NameListSide::withLanguage(QVariantList values) const
{
    // The rules' values go after the statement's own values.
    values += m_rules.languageValues;
    return values;
}

QVariantList NameListSide::withKey(const QString &name, QVariantList values) const
{
    // The key goes first: for a rename, [name, old] plus the language values becomes [key, name,
    // old, language values].
    if (m_rules.sortKey)
        values.prepend(m_rules.sortKey(name));
    return values;
}

QString NameListSide::readable(const QString &name) const
{
    return m_rules.legacyHindi ? hindiReadableText(name) : name;
}

void NameListSide::onTxtNameReturnPressed()
{
    const QString text = nameText();
    // Enter on an empty box does nothing and shows no message.
    if (text.isEmpty())
        return;
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        // A blank name could never be told from the grid's empty rows, nor
        // deleted from it.
        ShowMessage(m_rules.blankMessage, kAppTitle, MsgButtons::Ok, MsgIcon::None, m_window);
        m_txtName->setFocus();
        return;
    }

    // A rename started on an empty row, or on the other list of the window,
    // has nothing of this list to correct: the name is added instead.
    const bool renaming = m_rename->active && m_rename->list == this && !m_rename->oldName.trimmed().isEmpty();
    // A stale rename is dropped here, so this Enter adds the name.
    if (m_rename->active && !renaming)
        *m_rename = RenameState{};

    const bool done = renaming ? renameName(name, m_rename->oldName) : addName(name);
    if (!done)
        return;
    // While a rename is still marked active, clearing the box does not refilter; refillAfterChange
    // then shows the freshly read full list in either case.
    setNameText(QString());
    *m_rename = RenameState{};
    refillAfterChange();
}

bool NameListSide::renameName(const QString &name, const QString &oldName)
{
    const QString old = m_rules.renameTrimsOldName ? oldName.trimmed() : oldName;
    // The subject's books follow its name: both change or neither.
    DbTransaction tx;
    if (!tx.begun())
        return false;
    // Any failed step returns false before the commit, so the box and the rename stay as they were
    // and the user can retry.
    if (!ExecuteStatement(m_rules.renameStatement, withKey(name, withLanguage({name, old}))))
        return false;
    if (!m_rules.renameBooksStatement.isEmpty()
        && !ExecuteStatement(m_rules.renameBooksStatement, {name, old}))
        return false;
    return tx.commit(); // a refused commit has been told
}

bool NameListSide::addName(const QString &name)
{
    // Declining the question leaves everything as typed.
    if (!AskYesNo(QStringLiteral("Add Data to List"), QStringLiteral("Add Confirmation"), m_window))
        return false;
    // The check and the insert are one step against other desks: a name
    // another desk added since this list was read is found here, and the
    // engine gives the new id.
    DbTransaction tx;
    if (!tx.begun())
        return false;
    const Recordset existing = OpenRecordset(m_rules.existsQuery, withLanguage({name}));
    if (existing.failed())
        return false;
    if (existing.recordCount() > 0) {
        tx.rollback();
        ShowMessage(m_rules.duplicateMessage, kAppTitle, MsgButtons::Ok, MsgIcon::None, m_window);
        m_txtName->setFocus();
        return false;
    }
    const Recordset added = OpenRecordset(m_rules.insertStatement, withKey(name, withLanguage({name})));
    if (added.failed())
        return false;
    // An insert that returns no row gives id 0, which the range check refuses just like an id
    // beyond kLargestMasterId.
    const qint64 id = added.isEmpty() ? 0 : added.valueAt(0, 0).toLongLong();
    if (id < 1 || id > kLargestMasterId) {
        tx.rollback();
        ShowMessage(kMasterIdsExhausted, kAppTitle, MsgButtons::Ok, MsgIcon::None, m_window);
        m_txtName->setFocus();
        return false;
    }
    if (!tx.commit())
        return false;
    // Kept only once the commit has succeeded.
    m_lastId = int(id);
    return true;
}

void NameListSide::refillAfterChange()
{
    readLists();
    fillGrid(m_full, kRefillWidth);
}

void NameListSide::onGridDblClick(const QModelIndex &index)
{
    // An invalid index falls back to the grid's current row; a valid one is shifted by one to the
    // row numbering that textMatrix uses.
    const int row = index.isValid() ? index.row() + 1 : m_grid->currentRowNumber();
    const QString name = m_grid->textMatrix(row, 1);
    // Sets the state shared by the window's lists. A double-click on an empty padded row starts a
    // rename with no old name, which Enter then turns into an add.
    m_rename->active = true;
    m_rename->oldName = name;
    m_rename->list = this;
    setNameText(name);
    m_txtName->setFocus();
}

void NameListSide::onGridKeyUp(int key)
{
    if (key != Qt::Key_Delete)
        return;
    const int row = m_grid->currentRowNumber();
    // Row numbers below 1 and empty rows have no name to delete.
    if (row < 1)
        return;
    const QString name = m_grid->textMatrix(row, 1);
    if (name.isEmpty())
        return;
    if (!AskYesNo(m_rules.deleteQuestion + readable(name), QStringLiteral("Delete Confirmation"), m_window))
        return;
    if (!ExecuteStatement(m_rules.deleteStatement, withLanguage({name})))
        return; // the name is still there: keep its row
    // The lists are read again, but the grid only loses the deleted row and gains an empty one at
    // its end, so the row count and the other rows stay put.
    readLists();
    m_grid->removeItem(row);
    m_grid->addItem({});
    *m_rename = RenameState{};
}

bool NameListSide::onGridKeyPress(const QString &typed)
{
    // Other keys return false and reach the grid as usual.
    if (!m_rules.fullStopRemovesRow || typed != QLatin1String("."))
        return false;
    const int row = m_grid->currentRowNumber();
    if (row >= 1 && !m_grid->textMatrix(row, 1).isEmpty()) {
        // The full stop takes the row off the grid only, not out of the database. The key is
        // consumed even on an empty row.
        m_grid->removeItem(row);
        m_grid->addItem({});
    }
    return true;
}

bool NameListSide::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the grid are handled here.
    if (watched == m_grid && event->type() == QEvent::KeyPress)
        return onGridKeyPress(static_cast<QKeyEvent *>(event)->text());
    return QObject::eventFilter(watched, event);
}
