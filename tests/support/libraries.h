#pragma once

#include <QString>
#include <QVariantList>

class FrmLogin;
class TestHome;

// Adds a library through the add-library window, as a user would, into
// folder (the data home when empty). Returns the new database file's path,
// or an empty text when the window refused.
QString AddLibraryThroughWindow(TestHome &home, const QString &name, const QString &folder = QString(),
                                bool show = true);

// Runs statements on a library's database file without touching the
// shared connection.
bool ExecOnFile(const QString &file, const QString &sql, const QVariantList &binds = {});

// A login window, shown, with the library, user name and password typed in
// as a person does. The caller deletes it.
FrmLogin *FillLogin(const QString &library, const QString &user, const QString &password);
// Clicks Login; true when the main window came up and the login window closed.
bool PressLogin(FrmLogin *login);

// A library added through the window, then logged into as user A: the
// main window shown and active, or null when a step refused.
class MDIMain;
MDIMain *LoggedIntoNewLibrary(TestHome &home, const QString &name);

// Closes and deletes the main window if one exists.
void DisposeMainWindow();
