#pragma once

#include <QString>
#include <QStringList>

// The list reports that the Report menu runs at once, with no selection
// window: authors, publishers, subjects, vendor details, vendor labels and
// lost books.
struct ListReport
{
    QString menuItem;    // objectName of the menu item
    QString fileName;    // report file in the data home
    QString windowTitle;
    QString formulaName; // formula 0 is set to "<name> = '<library name>'"; empty: not set
    bool clearsSortField = false;
};

// The list report behind a menu item (objectName, ignoring case); false when
// the item runs no list report.
bool FindListReport(const QString &menuItem, ListReport *report);
QStringList ListReportMenuItems();

// Runs the list report of a menu item on the main report component and shows
// it maximised. False when the item is not a list report or the report could
// not be produced (the reason has been shown).
bool RunListReport(const QString &menuItemName);
