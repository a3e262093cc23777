/*
 * Gives a table view a grid interface numbered from 1, with row 0 as headings and column 0 as the
 * row header. GridModel holds its first m_sourceRows rows as calls to a RowReader and the rest as
 * owned lists in m_rows; removing a row, editing a value, sorting or shrinking below the source
 * part first copies the source rows into m_rows (takeSourceRows). Per-column transforms, fonts and
 * row rules shape the shown text, and one row rule colours whole rows. FlexGrid maps its 1-based
 * calls onto the model's 0-based rows and columns, draws cells in another font on the row's
 * baseline, and can shrink one column to fit the viewport.
 */
#include "widgets/flexgrid.h"

#include "widgets/hinditext.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Source rows come first, then the owned rows: 100 source rows and 2 appended make 102.
    return parent.isValid() ? 0 : m_sourceRows + int(m_rows.size());
}

QVariantList GridModel::rowValues(int row) const
{
    if (row < 0)
        return {};
    // Each read of a source row calls the reader anew; nothing is cached.
    if (row < m_sourceRows)
        return m_source(row);
    row -= m_sourceRows;
    // A row past both parts gives an empty list.
    return row < m_rows.size() ? m_rows.at(row) : QVariantList();
}

void GridModel::setRowSource(int count, RowReader reader)
{
    beginResetModel();
    m_rows.clear();
    // Without a reader the source count is zero whatever count says, and a negative count becomes
    // zero. Owned rows are dropped, so the grid holds just the source rows.
    m_sourceRows = reader ? std::max(0, count) : 0;
    m_source = m_sourceRows ? std::move(reader) : RowReader();
    endResetModel();
}

void GridModel::takeSourceRows()
{
    if (!m_sourceRows)
        return;
    QList<QVariantList> rows;
    rows.reserve(m_sourceRows + m_rows.size());
    for (int r = 0; r < m_sourceRows; ++r)
        rows.append(m_source(r));
    // Source rows go ahead of the owned rows, the order rowCount and rowValues already present, so
    // no row index moves and no signal is needed.
    rows.append(m_rows);
    m_rows = std::move(rows);
    m_sourceRows = 0;
    m_source = RowReader();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        // The shown text is transformed only where the column has a transform and the column's
        // rule accepts the row.
        const QString text = displayText(value(index.row(), c));
        const auto t = m_transforms.constFind(c);
        return t != m_transforms.constEnd() && *t && ruleAccepts(index.row(), c) ? (*t)(text) : text;
    }
    case Qt::EditRole:
        // The edit role gives the raw value, untransformed.
        return value(index.row(), c);
    case Qt::FontRole: {
        const auto f = m_fonts.constFind(c);
        return f != m_fonts.constEnd() && ruleAccepts(index.row(), c) ? QVariant(*f) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The foreground rule is called with the whole row's values, once for each cell drawn.
        return m_foregroundRule && m_foregroundRule(rowValues(index.row())) ? QVariant(m_foreground) : QVariant();
    default:
        return {};
    }
}

void GridModel::setRowForeground(RowRule rule, const QColor &colour)
{
    m_foregroundRule = std::move(rule);
    m_foreground = colour;
    // With no rows, index(0, 0) would be invalid, so nothing is announced.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_headings.value(section);
    // Vertical headings are empty, so the row header shows no numbers.
    return QString();
}

void GridModel::setColumnCount(int columns)
{
    columns = std::max(0, columns);
    if (columns == m_columns)
        return;
    beginResetModel();
    m_columns = columns;
    // Headings are padded or cut to the column count so setHeading can index any column; values
    // already in the rows are not cut.
    while (m_headings.size() < columns)
        m_headings.append(QString());
    m_headings = m_headings.mid(0, columns);
    endResetModel();
}

void GridModel::setHeading(int column, const QString &text)
{
    if (column < 0 || column >= m_columns)
        return;
    m_headings[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridModel::setRowCount(int rows)
{
    rows = std::max(0, rows);
    // Shrinking below the source part copies the source rows in first so they can be cut like
    // owned ones; m_sourceRows is then zero.
    if (rows < m_sourceRows)
        takeSourceRows();
    // rows now counts the owned rows wanted: 10 source rows and a request for 12 give 2, so with
    // no owned rows, rows 10 and 11 are inserted.
    rows -= m_sourceRows;
    const int now = int(m_rows.size());
    if (rows > now) {
        beginInsertRows({}, m_sourceRows + now, m_sourceRows + rows - 1);
        m_rows.reserve(rows);
        // New rows are empty lists; value() gives an invalid QVariant for each of their cells.
        for (int i = now; i < rows; ++i)
            m_rows.append(QVariantList());
        endInsertRows();
    } else if (rows < now) {
        beginRemoveRows({}, m_sourceRows + rows, m_sourceRows + now - 1);
        m_rows.erase(m_rows.begin() + rows, m_rows.end());
        endRemoveRows();
    }
}

void GridModel::setRows(QList<QVariantList> rows)
{
    beginResetModel();
    // Replaces both parts; any reader is dropped.
    m_sourceRows = 0;
    m_source = RowReader();
    m_rows = std::move(rows);
    endResetModel();
}

void GridModel::appendRow(const QVariantList &row)
{
    // The appended row is owned, so the reader and the source rows stay as they are.
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_rows.append(row);
    endInsertRows();
}

void GridModel::removeRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Copying the source rows in first makes row, an index over the whole model, also its index in
    // m_rows.
    takeSourceRows();
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

QVariant GridModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // The whole row is fetched, a reader call for a source row, even to read one cell.
    const QVariantList r = rowValues(row);
    return column >= 0 && column < r.size() ? r.at(column) : QVariant();
}

void GridModel::setValue(int row, int column, const QVariant &value)
{
    // Unlike value(), the column must lie within the column count.
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return;
    takeSourceRows();
    QVariantList &r = m_rows[row];
    // A short row is padded with invalid values up to the column written.
    while (r.size() <= column)
        r.append(QVariant());
    r[column] = value;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}

void GridModel::sortRows(const std::function<bool(const QVariantList &, const QVariantList &)> &less)
{
    emit layoutAboutToBeChanged();
    takeSourceRows();
    // The stable sort keeps rows that compare equal in their present order.
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
    emit layoutChanged();
}

bool GridModel::ruleAccepts(int row, int column) const
{
    const auto r = m_rules.constFind(column);
    // A column with no rule, or an empty one, accepts every row.
    if (r == m_rules.constEnd() || !*r)
        return true;
    return row >= 0 && row < rowCount() && (*r)(rowValues(row));
}

void GridModel::setColumnDisplay(int column, TextTransform transform, const QFont &font, RowRule rule)
{
    // Replaces any earlier settings for the column; an empty transform leaves the text as is while
    // the font still applies where the rule accepts.
    m_transforms.insert(column, std::move(transform));
    m_fonts.insert(column, font);
    m_rules.insert(column, std::move(rule));
    // Only that column is announced as changed.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

// ---------------------------------------------------------------------------

namespace {

// A cell in another font (Devanagari titles) is drawn on the same baseline
// as the row's other cells: centred on its own taller line it would sit
// higher than its neighbours.
class BaselineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant font = index.data(Qt::FontRole);
        // Cells without their own font are painted the stock way.
        if (!font.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QFontMetrics row(option.font);
        const QFontMetrics own(font.value<QFont>());
        const int h = option.rect.height();
        // The difference between the row font's baseline and the cell font's, each line centred in
        // the cell: a 30-pixel cell, row font 16 high with ascent 13 gives 7 + 13 = 20; own font
        // 24 high with ascent 18 gives 3 + 18 = 21; shift -1 lifts the text one pixel.
        const int shift = ((h - row.height()) / 2 + row.ascent()) - ((h - own.height()) / 2 + own.ascent());
        QStyleOptionViewItem moved(option);
        moved.rect.translate(0, shift);
        painter->save();
        // Clipped to the cell so the shifted text never spills into the rows above or below.
        painter->setClipRect(option.rect);
        // The cell's background stays where the cell is.
        QStyleOptionViewItem background(option);
        initStyleOption(&background, index);
        // The first pass draws the cell's background, selection and focus with no text.
        background.text.clear();
        const QWidget *view = option.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
        initStyleOption(&moved, index);
        // The text pass drops the background, the selection state and the alternate colour so the
        // shifted rectangle repaints only the text; a selected cell keeps the highlighted text
        // colour.
        moved.backgroundBrush = Qt::NoBrush;
        moved.state &= ~QStyle::State_Selected;
        if (option.state & QStyle::State_Selected)
            moved.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
        moved.features &= ~QStyleOptionViewItem::Alternate;
        // A 3-pixel margin on each side, and the elided width takes off the same 6 pixels.
        style->drawItemText(painter, moved.rect.adjusted(3, 0, -3, 0), int(moved.displayAlignment), moved.palette,
                            true, moved.fontMetrics.elidedText(moved.text, moved.textElideMode, moved.rect.width() - 6),
                            QPalette::Text);
        painter->restore();
    }
};

} // namespace

FlexGrid::FlexGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    setItemDelegate(new BaselineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    // Devanagari reaches higher and lower than Latin: rows and the heading
    // row leave room for it in every grid, Hindi or not, so that two lists
    // side by side line up row for row.
    const int textHeight = std::max(fontMetrics().height(), QFontMetrics(hindiFont()).height());
    // Rows are at least 285 twips and at least the text height plus 4, fixed so the user cannot
    // resize them.
    verticalHeader()->setDefaultSectionSize(std::max(TwipsToPixels(285), textHeight + 4));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(TwipsToPixels(300));
    horizontalHeader()->setFixedHeight(std::max(TwipsToPixels(300), textHeight + 8));
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
}

int FlexGrid::rows() const
{
    // Counts the heading row as row 0: a grid with 5 data rows reports 6.
    return m_model->rowCount() + 1;
}

void FlexGrid::setRows(int rows)
{
    // One row or fewer leaves no data rows.
    m_model->setRowCount(std::max(0, rows - 1));
}

int FlexGrid::cols() const
{
    return m_model->columnCount() + 1;
}

void FlexGrid::setCols(int cols)
{
    // Column 0 is the vertical header, so the model has cols - 1 columns.
    m_model->setColumnCount(std::max(0, cols - 1));
}

QString FlexGrid::textMatrix(int row, int col) const
{
    // Column 0, the row header, has no text.
    if (col < 1)
        return QString();
    if (row == 0)
        return m_model->heading(col - 1);
    return displayText(m_model->value(row - 1, col - 1));
}

QVariant FlexGrid::valueMatrix(int row, int col) const
{
    // Row 0 and column 0 give their text as a QVariant.
    return row >= 1 && col >= 1 ? m_model->value(row - 1, col - 1) : QVariant(textMatrix(row, col));
}

void FlexGrid::setTextMatrix(int row, int col, const QVariant &value)
{
    if (col < 1)
        return;
    // Writes to column 0 are ignored.
    if (row == 0)
        m_model->setHeading(col - 1, value.toString());
    else
        m_model->setValue(row - 1, col - 1, value);
}

void FlexGrid::setColWidth(int col, int twips)
{
    // Column 0's width is the vertical header's width.
    if (col == 0) {
        verticalHeader()->setFixedWidth(TwipsToPixels(twips));
        return;
    }
    setColumnWidth(col - 1, TwipsToPixels(twips));
    // A new width for the shrinkable column becomes its full width before it is fitted.
    if (col - 1 == m_shrinkable) {
        m_fullWidth = TwipsToPixels(twips);
        fitShrinkableColumn();
    }
}

void FlexGrid::setShrinkableCol(int col)
{
    m_shrinkable = col - 1;
    // The column's present width becomes its full width, so its width must be set before this
    // call. fitShrinkableColumn does nothing while m_shrinkable is negative.
    m_fullWidth = columnWidth(m_shrinkable);
    fitShrinkableColumn();
}

void FlexGrid::fitShrinkableColumn()
{
    if (m_shrinkable < 0 || m_fullWidth <= 0)
        return;
    int others = 0;
    for (int c = 0; c < horizontalHeader()->count(); ++c) {
        if (c != m_shrinkable && !isColumnHidden(c))
            others += columnWidth(c);
    }
    const int room = viewport()->width() - others;
    // Takes the room the other visible columns leave, between two fifths of the full width and the
    // full width: full width 500, others 700, viewport 1000 gives room 300, so 300; room 100 gives
    // 200 and the grid scrolls.
    setColumnWidth(m_shrinkable, qBound(m_fullWidth * 2 / 5, room, m_fullWidth));
}

void FlexGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Fitted after the base resize so the viewport width is the new one.
    fitShrinkableColumn();
}

QSize FlexGrid::sizeHint() const
{
    // The shrinkable column counts at its full width, so a window sized to the hint opens without
    // shrinking it.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    if (!verticalHeader()->isHidden())
        width += verticalHeader()->width();
    for (int c = 0; c < horizontalHeader()->count(); ++c) {
        if (!isColumnHidden(c))
            width += c == m_shrinkable ? m_fullWidth : columnWidth(c);
    }
    // The height is left to QTableView.
    return {qMax(width, QTableView::sizeHint().width()), QTableView::sizeHint().height()};
}

int FlexGrid::currentRowNumber() const
{
    const QModelIndex i = currentIndex();
    // 1-based; 0 when there is no current cell.
    return i.isValid() ? i.row() + 1 : 0;
}

void FlexGrid::setCurrentRowNumber(int row)
{
    // Rows out of range are ignored; the current column is kept, or column 0 when there is none.
    if (row >= 1 && row <= m_model->rowCount())
        setCurrentIndex(m_model->index(row - 1, std::max(0, currentIndex().column())));
}

void FlexGrid::removeItem(int row)
{
    m_model->removeRowAt(row - 1);
}

void FlexGrid::addItem(const QVariantList &cells)
{
    m_model->appendRow(cells);
}

void FlexGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableView::keyReleaseEvent(event);
    // Emitted after the base handling, for every released key.
    emit keyReleased(event->key());
}

// ---------------------------------------------------------------------------

void Class1::AddColumn(FlexGrid *grid, const QStringList &headings)
{
    // One column more than the headings, for the row header.
    grid->setCols(int(headings.size()) + 1);
    for (int h = 0; h < headings.size(); ++h) {
        // Each heading column is 1200 twips wide.
        grid->setColWidth(h + 1, 1200);
        grid->setTextMatrix(0, h + 1, headings.at(h));
    }
}

bool Class1::FillGrid(FlexGrid *grid, const Recordset &rs)
{
    // A refused record set leaves the grid's rows as they were.
    if (rs.fieldCount() > grid->cols()) {
        ShowMessage(QStringLiteral("No of fields are more than grid columns"));
        return false;
    }
    QList<QVariantList> rows;
    rows.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r)
        rows.append(rs.rowAt(r));
    // Replaces all the model's rows and any reader at once; columns and headings stay.
    grid->gridModel()->setRows(std::move(rows));
    return true;
}
