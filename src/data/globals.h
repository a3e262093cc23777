#pragma once

#include <QString>

// Process-wide state shared by every window, kept for the whole run.
// Folders end in a separator so file names can be appended directly.
struct AppGlobals
{
    QString DbFolder;     // folder of the database in use
    QString DbFileName;   // "libmain.mdb" or "Library<serial>.mdb"
    QString AppFolder;    // the data home: libmain.mdb, report files, pictures/
    QString LibraryName;  // libname of the library in use
    QString UserName;     // the user logged in, for remembered choices
};

AppGlobals &globals();

// Appends a separator unless the folder already ends in one ('/' or '\').
QString withTrailingSeparator(const QString &folder);

// The one settings file of the data home ("quillmere.ini"), so two data homes
// never share remembered choices. Empty while no home is set.
QString HomeSettingsFile();
