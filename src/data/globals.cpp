/*
 * Keeps one AppGlobals for the whole run, built on first call, and builds paths from its folders.
 */
#include "data/globals.h"

AppGlobals &globals()
{
    static AppGlobals g;
    return g;
}

QString withTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    // A folder written with backslashes only (D:\LIB) keeps its own style.
    if (folder.contains(QLatin1Char('\\')) && !folder.contains(QLatin1Char('/')))
        return folder + QLatin1Char('\\');
    return folder + QLatin1Char('/');
}

QString HomeSettingsFile()
{
    const QString home = globals().AppFolder;
    // The empty check matters here, because withTrailingSeparator turns "" into "/", which would
    // name a file at the root.
    return home.isEmpty() ? QString() : withTrailingSeparator(home) + QStringLiteral("quillmere.ini");
}
