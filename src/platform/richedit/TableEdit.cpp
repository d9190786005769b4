/*
 * Edits tables through a text cursor: inserting a table, finding the selected block of cells,
 * inserting and deleting rows and columns, merging and splitting cells, applying border presets,
 * asking for a table's size, and stepping from cell to cell. Borders are kept on each cell's own
 * format, and the table's own border is set to zero. For that reason, new and freed cells copy
 * their neighbours' borders. Every change runs inside edit(), so one action undoes in a single
 * step. Column widths are rescaled after column changes so that the table keeps its total width.
 */
#include "platform/richedit/TableEdit.h"
#include "platform/richedit/DialogButtons.h"

#include <QDialog>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>

namespace ui::tables {

namespace {

enum class Edge
{
    Left,
    Right,
    Top,
    Bottom
};

void setEdge(QTextTableCellFormat& format, Edge edge, bool on)
{
    // Switching an edge off sets its width to 0 and its style to none. The brush is set to black
    // in both cases.
    const qreal width = on ? BorderWidth : 0.0;
    const auto style = on ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
    const QBrush brush(Qt::black);
    switch (edge) {
    case Edge::Left:
        format.setLeftBorder(width);
        format.setLeftBorderStyle(style);
        format.setLeftBorderBrush(brush);
        break;
    case Edge::Right:
        format.setRightBorder(width);
        format.setRightBorderStyle(style);
        format.setRightBorderBrush(brush);
        break;
    case Edge::Top:
        format.setTopBorder(width);
        format.setTopBorderStyle(style);
        format.setTopBorderBrush(brush);
        break;
    case Edge::Bottom:
        format.setBottomBorder(width);
        format.setBottomBorderStyle(style);
        format.setBottomBorderBrush(brush);
        break;
    }
}

void setCellEdge(QTextTableCell cell, Edge edge, bool on)
{
    if (!cell.isValid())
        return;
    // The cell's format is read, changed and set back, so all its other properties stay as they
    // were.
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    setEdge(format, edge, on);
    cell.setFormat(format);
}

// The border and padding properties of a cell, for a new cell beside it.
void copyBorders(const QTextTableCell& from, QTextTableCell to)
{
    if (!from.isValid() || !to.isValid())
        return;
    static const int properties[] = {
        QTextFormat::TableCellLeftBorder,      QTextFormat::TableCellRightBorder,
        QTextFormat::TableCellTopBorder,       QTextFormat::TableCellBottomBorder,
        QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellRightBorderStyle,
        QTextFormat::TableCellTopBorderStyle,  QTextFormat::TableCellBottomBorderStyle,
        QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellRightBorderBrush,
        QTextFormat::TableCellTopBorderBrush,  QTextFormat::TableCellBottomBorderBrush,
        QTextFormat::TableCellLeftPadding,     QTextFormat::TableCellRightPadding,
        QTextFormat::TableCellTopPadding,      QTextFormat::TableCellBottomPadding,
        QTextFormat::BackgroundBrush,
    };
    const QTextCharFormat source = from.format();
    QTextCharFormat target = to.format();
    // A property the source lacks is cleared on the target, so the target ends up with exactly the
    // source's borders, padding and background. Properties outside the list are left alone.
    for (const int property : properties) {
        if (source.hasProperty(property))
            target.setProperty(property, source.property(property));
        else
            target.clearProperty(property);
    }
    to.setFormat(target);
}

// The sum of the columns' widths when they are all of one kind (fixed pixels or shares of the
// text's width), else 0.
qreal columnsTotal(const QTextTable* table)
{
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    if (widths.isEmpty())
        return 0;
    qreal total = 0;
    for (const QTextLength& width : widths) {
        // Mixed kinds, or any variable width, make a total meaningless. The 0 returned then tells
        // keepColumnsTotal to do nothing.
        if (width.type() != widths.front().type() || width.type() == QTextLength::VariableLength)
            return 0;
        total += width.rawValue();
    }
    return total;
}

// A column in or out leaves the table as wide as it was: the columns share the same total.
void keepColumnsTotal(QTextTable* table, qreal total)
{
    const qreal now = columnsTotal(table);
    if (total <= 0 || now <= 0)
        return;
    QTextTableFormat format = table->format();
    QList<QTextLength> widths = format.columnWidthConstraints();
    for (QTextLength& width : widths)
        width = QTextLength(width.type(), width.rawValue() * total / now);
    format.setColumnWidthConstraints(widths);
    table->setFormat(format);
}

void removeTable(QTextTable* table)
{
    QTextCursor cursor = table->firstCursorPosition();
    // One position before the table and one after it take in the table's whole frame, so removing
    // the selection deletes the table itself, not just its cells' text.
    cursor.setPosition(table->firstPosition() - 1);
    cursor.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Runs Change as one step of undo.
template <typename Change>
void edit(const QTextCursor& at, Change change)
{
    // The cursor is copied because the parameter is const. The edit block covers every document
    // change made in between, including changes made through other cursors or the table.
    QTextCursor cursor = at;
    cursor.beginEditBlock();
    change();
    cursor.endEditBlock();
}

} // namespace

QTextTable* insertTable(QTextCursor& cursor, int rows, int columns)
{
    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setCellPadding(3);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Columns start as equal shares of the width; three columns get 33.33% each. Columns must be
    // above zero, because it is the divisor.
    format.setColumnWidthConstraints(
        QList<QTextLength>(columns, QTextLength(QTextLength::PercentageLength, 100.0 / columns)));
    cursor.beginEditBlock();
    QTextTable* table = cursor.insertTable(rows, columns, format);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            for (const Edge edge : {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom})
                setCellEdge(table->cellAt(row, column), edge, true);
    cursor.endEditBlock();
    // The caller's cursor is moved into the first cell of the new table.
    cursor = table->cellAt(0, 0).firstCursorPosition();
    return table;
}

bool cellRange(const QTextCursor& cursor, CellRange* range)
{
    QTextTable* table = cursor.currentTable();
    if (table == nullptr)
        return false;
    range->Table = table;
    // With a selection across cells, the range is the selected block. Otherwise, it is the caret's
    // cell together with its spans.
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&range->Row, &range->Rows, &range->Column, &range->Columns);
        return range->Rows > 0 && range->Columns > 0;
    }
    const QTextTableCell cell = table->cellAt(cursor);
    if (!cell.isValid())
        return false;
    range->Row = cell.row();
    range->Column = cell.column();
    range->Rows = cell.rowSpan();
    range->Columns = cell.columnSpan();
    return true;
}

void insertRow(const QTextCursor& cursor)
{
    CellRange range;
    if (!cellRange(cursor, &range))
        return;
    edit(cursor, [&] {
        // The new row goes below the range.
        const int row = range.Row + range.Rows;
        range.Table->insertRows(row, 1);
        for (int column = 0; column < range.Table->columns(); ++column) {
            const QTextTableCell cell = range.Table->cellAt(row, column);
            // A position whose cell starts in another row is covered by a merged cell that spans
            // across the new row. Such positions are skipped.
            if (cell.row() == row && cell.column() == column)
                copyBorders(range.Table->cellAt(row - 1, column), cell);
        }
    });
}

void insertColumn(const QTextCursor& cursor)
{
    CellRange range;
    if (!cellRange(cursor, &range))
        return;
    edit(cursor, [&] {
        const qreal total = columnsTotal(range.Table);
        // The new column goes right of the range and copies each row's cell to its left.
        const int column = range.Column + range.Columns;
        range.Table->insertColumns(column, 1);
        for (int row = 0; row < range.Table->rows(); ++row) {
            const QTextTableCell cell = range.Table->cellAt(row, column);
            if (cell.row() == row && cell.column() == column)
                copyBorders(range.Table->cellAt(row, column - 1), cell);
        }
        keepColumnsTotal(range.Table, total);
    });
}

void deleteRows(const QTextCursor& cursor)
{
    CellRange range;
    if (!cellRange(cursor, &range))
        return;
    edit(cursor, [&] {
        // Deleting every row removes the whole table, so no table with no rows is left behind.
        if (range.Rows >= range.Table->rows())
            removeTable(range.Table);
        else
            range.Table->removeRows(range.Row, range.Rows);
    });
}

void deleteColumns(const QTextCursor& cursor)
{
    CellRange range;
    if (!cellRange(cursor, &range))
        return;
    edit(cursor, [&] {
        if (range.Columns >= range.Table->columns()) {
            removeTable(range.Table);
        } else {
            const qreal total = columnsTotal(range.Table);
            range.Table->removeColumns(range.Column, range.Columns);
            keepColumnsTotal(range.Table, total);
        }
    });
}

bool canMerge(const QTextCursor& cursor)
{
    CellRange range;
    // Merging needs a selection across cells that covers more than one cell.
    return cursor.hasComplexSelection() && cellRange(cursor, &range) && range.Rows * range.Columns > 1;
}

void mergeCells(const QTextCursor& cursor)
{
    CellRange range;
    // The range is fetched again because canMerge's own range is local to it.
    if (!canMerge(cursor) || !cellRange(cursor, &range))
        return;
    edit(cursor, [&] { range.Table->mergeCells(range.Row, range.Column, range.Rows, range.Columns); });
}

bool canSplit(const QTextCursor& cursor)
{
    QTextTable* table = cursor.currentTable();
    if (table == nullptr || cursor.hasComplexSelection())
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    return cell.isValid() && (cell.rowSpan() > 1 || cell.columnSpan() > 1);
}

void splitCell(const QTextCursor& cursor)
{
    if (!canSplit(cursor))
        return;
    QTextTable* table = cursor.currentTable();
    // The position and spans are read before splitting, because splitting changes the cell.
    const QTextTableCell cell = table->cellAt(cursor);
    const int row = cell.row();
    const int column = cell.column();
    const int rows = cell.rowSpan();
    const int columns = cell.columnSpan();
    edit(cursor, [&] {
        table->splitCell(row, column, 1, 1);
        // the cells set free take the merged cell's borders
        for (int r = row; r < row + rows; ++r)
            for (int c = column; c < column + columns; ++c)
                if (r != row || c != column)
                    copyBorders(table->cellAt(row, column), table->cellAt(r, c));
    });
}

void applyBorders(const QTextCursor& cursor, Borders borders)
{
    CellRange range;
    if (!cellRange(cursor, &range))
        return;
    QTextTable* table = range.Table;
    const int lastRow = range.Row + range.Rows;
    // These are one past the range's last row and column.
    const int lastColumn = range.Column + range.Columns;
    edit(cursor, [&] {
        for (int row = range.Row; row < lastRow; ++row) {
            for (int column = range.Column; column < lastColumn; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (!cell.isValid() || cell.row() != row || cell.column() != column)
                    continue; // covered by a merged cell, done at its own corner
                // Each entry says whether one side of the cell lies on the range's outline. The
                // entries are in the order left, right, top, bottom, matching edges below.
                const bool outer[] = {
                    cell.column() == range.Column,
                    cell.column() + cell.columnSpan() >= lastColumn,
                    cell.row() == range.Row,
                    cell.row() + cell.rowSpan() >= lastRow,
                };
                const Edge edges[] = {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom};
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                for (int i = 0; i < 4; ++i) {
                    switch (borders) {
                    case Borders::All:
                        setEdge(format, edges[i], true);
                        break;
                    case Borders::None:
                        setEdge(format, edges[i], false);
                        break;
                    case Borders::Outer:
                        // Outer and Inner only switch edges on. Edges already on stay as they
                        // were.
                        if (outer[i])
                            setEdge(format, edges[i], true);
                        break;
                    case Borders::Inner:
                        if (!outer[i])
                            setEdge(format, edges[i], true);
                        break;
                    case Borders::Left:
                    case Borders::Right:
                    case Borders::Top:
                    case Borders::Bottom:
                        // This relies on Borders' Left, Right, Top and Bottom following one
                        // another in the same order as edges. With Borders::Top, i must be 2.
                        if (outer[i] && static_cast<int>(borders) - static_cast<int>(Borders::Left) == i)
                            setEdge(format, edges[i], true);
                        break;
                    }
                }
                QTextTableCell target = cell;
                target.setFormat(format);
            }
        }
        // Only None reaches the neighbours.
        if (borders != Borders::None)
            return;
        // the neighbours' sides along the outline would still draw the shared lines
        for (int row = range.Row; row < lastRow; ++row) {
            if (range.Column > 0)
                setCellEdge(table->cellAt(row, range.Column - 1), Edge::Right, false);
            if (lastColumn < table->columns())
                setCellEdge(table->cellAt(row, lastColumn), Edge::Left, false);
        }
        for (int column = range.Column; column < lastColumn; ++column) {
            if (range.Row > 0)
                setCellEdge(table->cellAt(range.Row - 1, column), Edge::Bottom, false);
            if (lastRow < table->rows())
                setCellEdge(table->cellAt(lastRow, column), Edge::Top, false);
        }
    });
}

bool askTableSize(QWidget* parent, int* rows, int* columns)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgTable"));
    dialog.setWindowTitle(QStringLiteral("Vstavi tabelo"));
    auto* form = new QFormLayout(&dialog);
    auto* rowBox = new QSpinBox(&dialog);
    rowBox->setObjectName(QStringLiteral("spinRows"));
    // The dialog allows 1 to 100 rows and 1 to 30 columns, starting at 2 by 2. On cancel, rows and
    // columns are left unchanged.
    rowBox->setRange(1, 100);
    rowBox->setValue(2);
    auto* columnBox = new QSpinBox(&dialog);
    columnBox->setObjectName(QStringLiteral("spinColumns"));
    columnBox->setRange(1, 30);
    columnBox->setValue(2);
    form->addRow(QStringLiteral("Število vrstic:"), rowBox);
    form->addRow(QStringLiteral("Število stolpcev:"), columnBox);
    addConfirmButtons(dialog, *form);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *rows = rowBox->value();
    *columns = columnBox->value();
    return true;
}

bool moveToCell(QTextCursor& cursor, bool forward)
{
    QTextTable* table = cursor.currentTable();
    if (table == nullptr)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    // cells in reading order, a merged cell once, at its first row and column
    int row = cell.row();
    // Forward starts just past the cell's span, and back starts one column to its left. From
    // column 1 with span 2 in a three-column table, the next position is column 3, which wraps to
    // column 0 of the next row.
    int column = cell.column() + (forward ? cell.columnSpan() : -1);
    for (;;) {
        if (column >= table->columns()) {
            ++row;
            column = 0;
        } else if (column < 0) {
            --row;
            column = table->columns() - 1;
        }
        // Stepping back from the first cell yields row −1, and the cursor stays where it is.
        if (row < 0)
            return false;
        if (row >= table->rows()) {
            // Stepping forward past the last cell adds a row and lands in that row's first cell.
            table->appendRows(1);
            row = table->rows() - 1;
            column = 0;
            break;
        }
        const QTextTableCell next = table->cellAt(row, column);
        // A position covered by a merged cell is stepped over until a cell's own corner is found.
        if (next.row() == row && next.column() == column)
            break;
        column += forward ? 1 : -1;
    }
    const QTextTableCell target = table->cellAt(row, column);
    // The target cell's whole content is selected.
    cursor.setPosition(target.firstCursorPosition().position());
    cursor.setPosition(target.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return true;
}

} // namespace ui::tables
