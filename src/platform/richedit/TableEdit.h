#pragma once

// Editing tables at a cursor: creating one, rows and columns in and out, merging and splitting
// cells, and the cells' borders. The table's cells draw their own borders (border collapse), so
// each cell's four edges say which lines are drawn.

#include <QTextTable>

class QTextCursor;
class QWidget;

namespace ui::tables {

enum class Borders
{
    All,   // every edge of the cells
    None,  // no edge of the cells, the lines shared with their neighbours included
    Outer, // the outline of the cells
    Inner, // the lines between the cells
    Left,  // the outline's left, right, top or bottom line
    Right,
    Top,
    Bottom,
};

// The width of a cell's border line in pixels.
inline constexpr qreal BorderWidth = 1.0;

// A table of Rows x Columns at Cursor: the width of the text, equal columns, every border on.
QTextTable* insertTable(QTextCursor& cursor, int rows, int columns);

// The cells the cursor works on: the selected cells, or the caret's cell. False outside a table.
struct CellRange
{
    QTextTable* Table = nullptr;
    int Row = 0, Column = 0, Rows = 0, Columns = 0;
};
bool cellRange(const QTextCursor& cursor, CellRange* range);

// A row below the cells, a column to their right, each with the borders of its neighbour.
void insertRow(const QTextCursor& cursor);
void insertColumn(const QTextCursor& cursor);
// The cells' rows or columns removed; the whole table when they are all of it.
void deleteRows(const QTextCursor& cursor);
void deleteColumns(const QTextCursor& cursor);

bool canMerge(const QTextCursor& cursor);
void mergeCells(const QTextCursor& cursor);
bool canSplit(const QTextCursor& cursor);
void splitCell(const QTextCursor& cursor);

void applyBorders(const QTextCursor& cursor, Borders borders);

// Tab in a table's cell: the caret to the start of the next cell (Forward) or of the one before,
// its text selected as word processors do; from the last cell Forward adds a row and goes to its
// first cell. False, with nothing done, when the cursor is in no table or there is no cell before.
bool moveToCell(QTextCursor& cursor, bool forward);

// Asks for the size of a new table (2 x 2 at first); false when cancelled.
bool askTableSize(QWidget* parent, int* rows, int* columns);

} // namespace ui::tables
