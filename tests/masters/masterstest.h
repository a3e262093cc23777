#pragma once

// Helpers shared by the catalogue masters' tests: reading the database and
// driving grids like a user.

#include "data/database.h"
#include "support/testhome.h"
#include "widgets/flexgrid.h"

#include <QStringList>
#include <QTest>
#include <QVariant>

namespace MastersTest {

inline QVariant scalar(const QString &sql, const QVariantList &binds = {})
{
    return Db::scalar(sql, binds);
}

inline int count(const QString &sql, const QVariantList &binds = {})
{
    return scalar(sql, binds).toInt();
}

inline bool exec(const QString &sql, const QVariantList &binds = {})
{
    const DbResult r = Db::exec(sql, binds);
    if (!r.ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(r.error));
    // Rows written with their ids: the windows' new ids come after them.
    return r.ok && (!sql.startsWith(QLatin1String("insert")) || IdsFollowRows());
}

// The names the grid shows in column 1, filler rows left out.
inline QStringList gridNames(const FlexGrid *grid)
{
    QStringList names;
    for (int r = 1; r < grid->rows(); ++r) {
        const QString n = grid->textMatrix(r, 1);
        if (!n.isEmpty())
            names << n;
    }
    return names;
}

// Data row (1-based) showing the name, or 0.
inline int gridRowOf(const FlexGrid *grid, const QString &name)
{
    for (int r = 1; r < grid->rows(); ++r) {
        if (grid->textMatrix(r, 1) == name)
            return r;
    }
    return 0;
}

// The point of a data row (1-based), scrolled into view as a user would.
inline QPoint rowPoint(FlexGrid *grid, int row)
{
    const QModelIndex index = grid->gridModel()->index(row - 1, 0);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

inline void doubleClickRow(FlexGrid *grid, int row)
{
    const QPoint at = rowPoint(grid, row);
    // A double-click is a press and release followed by the double-click event.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// A click on the row, which gives the grid the focus, then the key.
inline void pressOnRow(FlexGrid *grid, int row, Qt::Key key)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(grid, row));
    QTest::keyClick(grid, key);
}

} // namespace MastersTest
