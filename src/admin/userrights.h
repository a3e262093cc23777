#pragma once

#include <QList>
#include <QString>
#include <QVector>

// The menu rights of software users, kept free of windows: the items of the
// rights list and the rules that tie a parent item to its sub-items.

struct RightsItem
{
    QString text; // leading dots give the level
    QString menu; // main-window menu item the row of userdtl names
};

// The items of the rights list, in list order: the menu items of the main
// window that rights may hide, Back Up and Restore among them.
const QList<RightsItem> &RightsItems();

// Level of an item text by its leading dots: none 1, 4 dots 2, 5 to 8 dots 3,
// 9 to 12 dots 4, 13 to 16 dots 5, 17 or more 0.
int CountLevel(const QString &text);

// Check states after the user set item `index` to checked[index]:
// a parent stays checked only through a checked sub-item, checking an item
// checks its parent chain, unchecking it unchecks its sub-items.
QVector<bool> ApplyCheckRules(const QVector<int> &levels, QVector<bool> checked, int index);
