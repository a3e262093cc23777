#pragma once

#include <QString>

// One text as a field of a CSV line: quoted when it holds a comma, quote or
// line break; one a spreadsheet would take for a formula stays text.
inline QString CsvField(QString v)
{
    if (v.startsWith(QLatin1Char('=')) || v.startsWith(QLatin1Char('+')) || v.startsWith(QLatin1Char('-'))
        || v.startsWith(QLatin1Char('@')))
        v.prepend(QLatin1Char('\''));
    if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return v;
}
