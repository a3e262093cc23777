#pragma once

#include "data/recordset.h"

#include <QString>

// The members of a city and a state (an empty text: any), by name, as rows
// of name and member id for a pick list. A failed read is shown as
// OpenRecordset shows it, or handed back through *error.
Recordset MembersByPlace(const QString &city, const QString &state, QString *error = nullptr);
