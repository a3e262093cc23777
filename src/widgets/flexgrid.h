#pragma once

#include "data/recordset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QTableView>

#include <functional>

// Cells of a grid: a heading row and data rows, each row a shared list of
// values (rows taken from a record set are shared, not copied cell by cell).
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    using TextTransform = std::function<QString(const QString &)>;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setColumnCount(int columns);
    void setHeading(int column, const QString &text);
    QString heading(int column) const { return m_headings.value(column); }

    // Rows of a long list read only when shown: how many there are and how
    // to get one by its index. They come before any rows set or appended
    // afterwards (padding lines); changing one of them first reads them all.
    using RowReader = std::function<QVariantList(int row)>;
    void setRowSource(int count, RowReader reader);

    void setRowCount(int rows);
    void setRows(QList<QVariantList> rows);
    void appendRow(const QVariantList &row);
    void removeRowAt(int row);
    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant &value);
    void sortRows(const std::function<bool(const QVariantList &, const QVariantList &)> &less);

    // Shows a column's stored text through a conversion and in its own font
    // (Hindi titles are stored in the legacy font encoding).
    // With a row rule, only the rows it accepts are shown that way (a title
    // column whose rows are English or Hindi by their medium).
    using RowRule = std::function<bool(const QVariantList &row)>;
    void setColumnDisplay(int column, TextTransform transform, const QFont &font, RowRule rule = {});
    // Rows the rule accepts show their text in colour (overdue loans in red).
    void setRowForeground(RowRule rule, const QColor &colour);

private:
    bool ruleAccepts(int row, int column) const;
    QVariantList rowValues(int row) const;
    // Reads the source's rows into the grid's own, so they can be changed.
    void takeSourceRows();

    int m_columns = 0;
    QStringList m_headings;
    int m_sourceRows = 0;
    RowReader m_source;
    QList<QVariantList> m_rows; // after the source's rows
    QHash<int, TextTransform> m_transforms;
    QHash<int, QFont> m_fonts;
    QHash<int, RowRule> m_rules;
    RowRule m_foregroundRule;
    QColor m_foreground;
};

// The flexible grid: row 0 is the heading row and column 0 the narrow fixed
// column, as the windows count them; data cells start at row 1, column 1.
class FlexGrid : public QTableView
{
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);

    GridModel *gridModel() const { return m_model; }

    int rows() const;            // data rows + the heading row
    void setRows(int rows);
    int cols() const;            // data columns + the fixed column
    void setCols(int cols);

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QVariant &value);
    QVariant valueMatrix(int row, int col) const;

    void setColWidth(int col, int twips);
    // A column that gives up width (down to 40% of its own) when the grid is
    // too narrow for all its columns, so the others stay in view.
    void setShrinkableCol(int col);

    // Wide enough for every column, so a window opens showing them all.
    QSize sizeHint() const override;
    int currentRowNumber() const; // 0 when no data row is current
    void setCurrentRowNumber(int row);
    void removeItem(int row);
    void addItem(const QVariantList &cells);

signals:
    void keyReleased(int key);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitShrinkableColumn();

    GridModel *m_model;
    int m_shrinkable = -1;  // model column, -1 for none
    int m_fullWidth = 0;    // its width when there is room
};

// Heading and filling of grids.
class Class1
{
public:
    static void AddColumn(FlexGrid *grid, const QStringList &headings);
    // False (after the message) when the set has more fields than the grid
    // has columns.
    static bool FillGrid(FlexGrid *grid, const Recordset &rs);
};
