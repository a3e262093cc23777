#pragma once

#include "data/recordset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

class FlexGrid;
class QLineEdit;
class QModelIndex;
class QWidget;

// The master tables' ids are 32-bit signed whole numbers: a library has far
// more titles than 16 bits would hold.
inline constexpr int kLargestMasterId = 2147483647;

inline const QString kMasterIdsExhausted =
    QStringLiteral("Cannot add: the largest possible id (%1) is already in use.").arg(kLargestMasterId);

// Publishers' grid order: empty names last, others by character code.
bool PublisherNameBefore(const QString &a, const QString &b);

// Releasing Esc anywhere in the window closes it.
void InstallEscapeCloses(QWidget *window);

// What sets one name list apart from another: its texts and its statements.
// Statements use the program's markers; `languageValues` are appended to the
// values of the existence, insert, rename and delete statements (the titles'
// inenglish flag).
struct NameListRules
{
    QString filterColumn;           // column named in the filter expression
    QString listQuery;              // full list
    QString filteredListQuery;      // the filtered copy
    bool filterOnTypedText = false; // filter on the text as typed, not trimmed
    bool legacyHindi = false;       // names in the legacy Hindi encoding: compared by
                                    // character code, shown converted in messages
    int openingWidth = 6000;        // column 1 on opening; 5800 after every refill
    QString renameStatement;        // values: new name, old name
    bool renameTrimsOldName = false;
    QString renameBooksStatement;   // values: new name, old name; empty when books hold ids
    QString existsQuery;            // value: name
    QString duplicateMessage;
    QString insertStatement;        // value: name; returns the id the engine gave
    QString deleteQuestion;         // followed by the name
    QString deleteStatement;        // value: name
    QString blankMessage;
    QVariantList languageValues;
    // When set, the insert and rename statements take the name's sort key
    // as their first value.
    std::function<QString(const QString &)> sortKey;
    bool fullStopRemovesRow = false;
    bool sortsGrid = false;
};

// The rename in progress. One window may share it between several lists:
// a double-click on any of them suspends filtering on all.
struct RenameState
{
    bool active = false;
    QString oldName;
    QObject *list = nullptr; // the list whose row is being renamed
};

// One name list of a window: a text box that filters while typing and takes
// new or corrected names on Enter, and a grid of names whose rows are
// renamed on a double-click and deleted with the Delete key.
class NameListSide : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinimumRows = 50;
    static constexpr int kRefillWidth = 5800;

    NameListSide(QWidget *window, QLineEdit *txtName, FlexGrid *grid, NameListRules rules,
                 RenameState *renameState);

    // Reads the lists and fills the grid (the window opening).
    void open(const QString &columnHeading);

    // Titles: filter on names containing the text instead of starting with it.
    void setContainsMode(bool contains) { m_contains = contains; }

    QString nameText() const;
    void setNameText(const QString &text);

    const Recordset &fullList() const { return m_full; }
    const Recordset &filteredList() const { return m_filtered; }
    QString filterExpression() const { return m_filterExpression; }
    int lastId() const { return m_lastId; } // the id given by the last add
    const NameListRules &rules() const { return m_rules; }

    // Handlers of the text box and the grid.
    void onTxtNameTextChanged();
    void onTxtNameReturnPressed();
    void onGridDblClick(const QModelIndex &index);
    void onGridKeyUp(int key);
    bool onGridKeyPress(const QString &typed); // true when the key was used

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readLists();
    void fillGrid(const Recordset &rs, int width);
    void applyFilter(const QString &text);
    void refillAfterChange();
    bool addName(const QString &name);
    bool renameName(const QString &name, const QString &oldName);
    QVariantList withLanguage(QVariantList values) const;
    QVariantList withKey(const QString &name, QVariantList values) const;
    QString readable(const QString &name) const;

    QWidget *m_window;
    QPointer<QLineEdit> m_txtName;
    QPointer<FlexGrid> m_grid;
    NameListRules m_rules;
    RenameState *m_rename;
    Recordset m_full;
    Recordset m_filteredSource; // the filtered copy as read
    Recordset m_filtered;       // and with the filter applied
    QString m_filterExpression;
    int m_lastId = 0;
    bool m_contains = false;
};
