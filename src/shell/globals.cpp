/*
 * Gives the single AppGlobals, built on first use, and makes folder paths end in a separator.
 */
#include "shell/globals.h"

AppGlobals &globals()
{
    static AppGlobals g;
    return g;
}

QString withTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}
