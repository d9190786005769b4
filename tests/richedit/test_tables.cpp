/*
 * Tests table editing in the rich editor: creating a table through its dialog, inserting and
 * deleting rows and columns, merging and splitting cells, the border choices, and moving between
 * cells with Tab. The fixture acts as a user would. It answers each dialog with whenModal before
 * triggering the action that opens it, and places the caret or a cell selection with QTextCursor.
 * Each cell's borders are read back by edges as a four-character string, and allEdges collects
 * them row by row, so a whole table compares as one vector.
 */
#include "EditorFixture.h"

#include <QSpinBox>
#include <QTextTable>

#include <utility>

namespace {

// The edges of a cell that draw a line, as "LRTB" with a dash for each one off.
std::string edges(const QTextTableCell& cell)
{
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    // A side counts as drawn only when its width is positive and its style isn't None. Either
    // alone hides the line.
    const auto on = [](qreal width, QTextFrameFormat::BorderStyle style) {
        return width > 0 && style != QTextFrameFormat::BorderStyle_None;
    };
    std::string result = "----";
    if (on(f.leftBorder(), f.leftBorderStyle()))
        result[0] = 'L';
    if (on(f.rightBorder(), f.rightBorderStyle()))
        result[1] = 'R';
    if (on(f.topBorder(), f.topBorderStyle()))
        result[2] = 'T';
    if (on(f.bottomBorder(), f.bottomBorderStyle()))
        result[3] = 'B';
    return result;
}

class TableTest : public EditorTest
{
protected:
    // Creates a table through its action and dialog.
    QTextTable* createTable(int rows, int columns)
    {
        // The handler must be registered before trigger opens the modal dialog, or nothing would
        // answer it.
        whenModal([rows, columns](QWidget* dialog) {
            dialog->findChild<QSpinBox*>("spinRows")->setValue(rows);
            dialog->findChild<QSpinBox*>("spinColumns")->setValue(columns);
            QTest::mouseClick(dialog->findChild<QAbstractButton*>("btnOk"), Qt::LeftButton);
        });
        trigger(A::CreateTable);
        // Null when the dialog was cancelled, since the caret is then not in a table.
        return edit()->textCursor().currentTable();
    }
    void caretIn(QTextTable* table, int row, int column)
    {
        edit()->setTextCursor(table->cellAt(row, column).firstCursorPosition());
    }
    void selectCells(QTextTable* table, int row, int column, int lastRow, int lastColumn)
    {
        // Anchoring at the first cell and ending at the start of the last cell makes the cursor
        // span a rectangle of cells.
        QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
        cursor.setPosition(table->cellAt(lastRow, lastColumn).firstCursorPosition().position(),
                           QTextCursor::KeepAnchor);
        edit()->setTextCursor(cursor);
    }
    std::vector<std::string> allEdges(QTextTable* table)
    {
        std::vector<std::string> result;
        // Row-major order, so a 2 x 2 table lists (0,0), (0,1), (1,0), (1,1), the order the
        // expected vectors use.
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column)
                result.push_back(edges(table->cellAt(row, column)));
        return result;
    }
};

TEST_F(TableTest, CreatedFromTheDialogWithEveryBorder)
{
    // Actions that need the caret in a table. They must be disabled before one exists and after
    // the caret leaves it.
    const A tableActions[] = {A::InsertRow, A::DeleteRow, A::InsertColumn, A::DeleteColumn, A::BordersAll};
    for (const A which : tableActions)
        EXPECT_FALSE(editor.action(which)->isEnabled());

    whenModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("btnCancel"), Qt::LeftButton);
    });
    // Cancelling the dialog must create no table.
    trigger(A::CreateTable);
    EXPECT_EQ(edit()->textCursor().currentTable(), nullptr);

    type("x");
    QTextTable* table = createTable(3, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);
    // A new table collapses its borders, and every cell draws all four sides.
    EXPECT_TRUE(table->format().borderCollapse());
    EXPECT_EQ(table->cellAt(edit()->textCursor()).row(), 0);
    for (const std::string& e : allEdges(table))
        EXPECT_EQ(e, "LRTB");
    for (const A which : tableActions)
        EXPECT_TRUE(editor.action(which)->isEnabled());
    // A single, unmerged cell gives nothing to merge or split.
    EXPECT_FALSE(editor.action(A::MergeCells)->isEnabled());
    EXPECT_FALSE(editor.action(A::SplitCell)->isEnabled());

    // the table and its borders are stored with the letter
    type("a");
    editor.setRtf(editor.rtf());
    QTextCursor cursor(editor.document());
    // A position past the typed "x" that the test expects to lie inside the reloaded table.
    cursor.setPosition(3);
    ASSERT_NE(cursor.currentTable(), nullptr);
    EXPECT_EQ(cursor.currentTable()->rows(), 3);
    for (const std::string& e : allEdges(cursor.currentTable()))
        EXPECT_EQ(e, "LRTB");

    // The end of the document is after the table, so the table actions turn off again.
    edit()->moveCursor(QTextCursor::End);
    for (const A which : tableActions)
        EXPECT_FALSE(editor.action(which)->isEnabled());
}

TEST_F(TableTest, RowsAndColumnsInAndOut)
{
    QTextTable* table = createTable(2, 2);
    selectCells(table, 0, 0, 1, 1);
    // Clears all borders, then gives only (1,1) a bottom line, so a copied border is easy to spot.
    trigger(A::BordersNone);
    caretIn(table, 1, 1);
    trigger(A::BordersBottom);
    trigger(A::InsertRow);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(edges(table->cellAt(2, 1)), "---B"); // the new row has the borders of the one above
    trigger(A::InsertColumn);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(edges(table->cellAt(1, 2)), "---B");
    qreal total = 0;
    // The column widths are expected to add up to 100, that is, to still fill the whole text width
    // after a column is added.
    for (const QTextLength& width : table->format().columnWidthConstraints())
        total += width.rawValue();
    EXPECT_NEAR(total, 100, 0.01); // still the text's width

    caretIn(table, 0, 0);
    type("first");
    trigger(A::DeleteRow);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_FALSE(editor.document()->toPlainText().contains("first"));
    selectCells(table, 0, 0, 0, 1);
    // The selection spans two of the three columns, so both are deleted and one remains.
    trigger(A::DeleteColumn);
    EXPECT_EQ(table->columns(), 1);

    // deleting the last rows deletes the table
    selectCells(table, 0, 0, 1, 0);
    trigger(A::DeleteRow);
    EXPECT_EQ(edit()->textCursor().currentTable(), nullptr);
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::End);
    EXPECT_EQ(cursor.currentTable(), nullptr);
    trigger(A::Undo);
    cursor.setPosition(1);
    EXPECT_NE(cursor.currentTable(), nullptr);
}

TEST_F(TableTest, MergeAndSplitCells)
{
    QTextTable* table = createTable(2, 3);
    // Merges the top left 2 x 2 block of the 2 x 3 table into (0,0), which then spans two rows and
    // two columns.
    selectCells(table, 0, 0, 1, 1);
    trigger(A::MergeCells);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    caretIn(table, 0, 0);
    EXPECT_FALSE(editor.action(A::MergeCells)->isEnabled());
    // Splitting returns every covered cell to spans of 1. A cell that was covered, (1,1), comes
    // back with all four borders.
    trigger(A::SplitCell);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 1);
    EXPECT_EQ(table->cellAt(1, 1).columnSpan(), 1);
    EXPECT_EQ(edges(table->cellAt(1, 1)), "LRTB");
    EXPECT_FALSE(editor.action(A::SplitCell)->isEnabled());
}

TEST_F(TableTest, BorderChoices)
{
    // a 2 x 2 table without borders; the choice applied to all four cells or to the caret's cell
    // (1, 1); the edges of (0,0) (0,1) (1,0) (1,1) after it
    using E = std::vector<std::string>;
    const struct
    {
        A Which;
        bool WholeTable;
        E Edges;
    } cases[] = {
        {A::BordersAll, true, {"LRTB", "LRTB", "LRTB", "LRTB"}},
        {A::BordersOuter, true, {"L-T-", "-RT-", "L--B", "-R-B"}},
        {A::BordersInner, true, {"-R-B", "L--B", "-RT-", "L-T-"}},
        {A::BordersLeft, true, {"L---", "----", "L---", "----"}},
        {A::BordersRight, true, {"----", "-R--", "----", "-R--"}},
        {A::BordersTop, true, {"--T-", "--T-", "----", "----"}},
        {A::BordersBottom, true, {"----", "----", "---B", "---B"}},
        {A::BordersAll, false, {"----", "----", "----", "LRTB"}},
        {A::BordersLeft, false, {"----", "----", "----", "L---"}},
        {A::BordersOuter, false, {"----", "----", "----", "LRTB"}},
        {A::BordersInner, false, {"----", "----", "----", "----"}},
    };
    QTextTable* table = createTable(2, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(ui::RichEdit::actionName(c.Which).toStdString() + (c.WholeTable ? " table" : " cell"));
        selectCells(table, 0, 0, 1, 1);
        // Each case starts from a table without borders.
        trigger(A::BordersNone);
        if (c.WholeTable)
            selectCells(table, 0, 0, 1, 1);
        else
            caretIn(table, 1, 1);
        trigger(c.Which);
        EXPECT_EQ(allEdges(table), c.Edges);
    }

    // none on one cell takes away the lines it shares with its neighbours as well
    selectCells(table, 0, 0, 1, 1);
    trigger(A::BordersAll);
    caretIn(table, 0, 0);
    trigger(A::BordersNone);
    // Clearing (0,0) also clears the left side of (0,1) and the top of (1,0), the sides they share
    // with it.
    EXPECT_EQ(allEdges(table), (E{"----", "-RTB", "LR-B", "LRTB"}));
}

// Tab goes to the next cell and Shift+Tab to the one before, selecting its text, as in word
// processors; Tab in the last cell adds a row. Outside a table Tab is a tab character.
TEST_F(TableTest, TabMovesBetweenCells)
{
    QTextTable* table = createTable(2, 2);
    ASSERT_NE(table, nullptr);
    // The row and column of the caret's cell, as a pair to compare directly.
    const auto cell = [&] {
        const QTextTableCell at = table->cellAt(edit()->textCursor());
        return std::make_pair(at.row(), at.column());
    };
    type("a");
    key(Qt::Key_Tab);
    type("b");
    key(Qt::Key_Tab);
    EXPECT_EQ(cell(), std::make_pair(1, 0));
    // Shift+Tab goes back from (1,0) to (0,1) and selects the cell's text "b".
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(cell(), std::make_pair(0, 1));
    EXPECT_EQ(edit()->textCursor().selectedText(), "b");
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(cell(), std::make_pair(1, 1));
    // Tab in the last cell, (1,1), adds a third row and moves the caret to its first cell.
    key(Qt::Key_Tab);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(cell(), std::make_pair(2, 0));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(cell(), std::make_pair(1, 1));
    // No Tab inside the table inserts a tab character. The cells hold only what was typed.
    EXPECT_FALSE(editor.document()->toPlainText().contains(u'\t'));
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(), "a");
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().block().text(), "b");

    QTextCursor after = edit()->textCursor();
    after.movePosition(QTextCursor::End);
    edit()->setTextCursor(after);
    // Past the table, Tab types a tab character.
    key(Qt::Key_Tab);
    EXPECT_TRUE(editor.document()->toPlainText().endsWith(u'\t'));
}

} // namespace
