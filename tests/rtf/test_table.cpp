/*
 * Tests how readRtf builds QTextTable frames from RTF row definitions and cell markers, and that
 * tables survive a write followed by a read. tablesOf, describe and widthsOf reduce a table to
 * comparable values: a text map of cells with their spans, and fixed column widths in pixels at 15
 * twips each. ReadsTablesOfRtf places each RTF fragment between the paragraphs "pred" and "po" and
 * checks that the table lands between them with no extra paragraph. Other tests cover borders,
 * padding and margin read from twips, a full round trip of makeTable's table, and the widths
 * written for a table with percentage and variable columns.
 */
#include "RtfProbe.h"
#include "RtfSamples.h"

#include "platform/rtf/Picture.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"

#include <QTextFrame>
#include <QTextTable>

using namespace rtf;

namespace {

// The tables of a document's top level in order.
QList<QTextTable*> tablesOf(const QTextDocument& Document)
{
    // Only direct children of the root frame count, so a table nested in a cell is not listed, and
    // each case expects exactly one table.
    QList<QTextTable*> tables;
    for (QTextFrame* frame : Document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables.append(table);
    return tables;
}

QString cellText(const QTextTableCell& Cell)
{
    // Selects from the cell's first to its last cursor position. selectedText gives paragraph
    // breaks as U+2029, which become '+': paragraphs "a" and "b" give "a+b", and a cell whose text
    // ends in \par gives "a+".
    QTextCursor cursor = Cell.firstCursorPosition();
    cursor.setPosition(Cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'+');
}

// A table as text: rows split by "/", cells by "|"; a cell that spans more shows its rows x
// columns in brackets, a place covered by another cell is "-"; paragraphs within a cell are
// joined by "+".
QString describe(const QTextTable& Table)
{
    // cellAt on a covered position returns the spanning cell, whose row and column are its
    // top-left corner, so a mismatch marks a covered place. In "ab[1x2]|-|c", position (0,1)
    // returns the cell at (0,0) and prints "-".
    QStringList rows;
    for (int r = 0; r < Table.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < Table.columns(); ++c) {
            const QTextTableCell cell = Table.cellAt(r, c);
            if (cell.row() != r || cell.column() != c) {
                cells.append(QStringLiteral("-"));
                continue;
            }
            QString text = cellText(cell);
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                text += QStringLiteral("[%1x%2]").arg(cell.rowSpan()).arg(cell.columnSpan());
            cells.append(text);
        }
        rows.append(cells.join(u'|'));
    }
    return rows.join(u'/');
}

// A fixed-length column gives its raw pixel value; any other length type gives -1.
QList<qreal> widthsOf(const QTextTable& Table)
{
    QList<qreal> widths;
    for (const QTextLength& length : Table.format().columnWidthConstraints())
        widths.append(length.type() == QTextLength::FixedLength ? length.rawValue() : -1);
    return widths;
}

TEST(RtfTable, ReadsTablesOfRtf)
{
    // Right cell edges at 1500 and 4500 twips give columns of 1500/15 = 100 and 3000/15 = 200
    // pixels.
    const QByteArray twoCells = "\\trowd\\cellx1500\\cellx4500\n";
    // Cases cover row definitions before or after their cells, horizontal merges by flags or by a
    // wide cell, vertical merges, nested content, grouped cells, a missing \row, extra cells and
    // out-of-order edges. In the wide-cell case, the test expects an edge of 3003 to line up with
    // 3000, splitting the first row's wide cell into two columns of 100. For an undefined extra
    // cell it expects a width of 96, and for an edge left of the previous one a width of 0.6.
    const struct
    {
        const char* Name;
        QByteArray Rtf;
        QString Table;
        QList<qreal> Widths;
    } cases[] = {
        {"two rows",
         twoCells + "\\pard\\intbl a\\cell b\\cell\\row " + twoCells + "\\pard\\intbl c\\cell d\\cell\\row",
         "a|b/c|d",
         {100, 200}},
        {"definition after the cells",
         "\\pard\\intbl a\\cell b\\cell{" + twoCells + "\\row}",
         "a|b",
         {100, 200}},
        {"merged across by flags",
         "\\trowd\\clmgf\\cellx1500\\clmrg\\cellx3000\\cellx4500\\pard\\intbl ab\\cell\\cell c\\cell\\row"
         "\\trowd\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl d\\cell e\\cell f\\cell\\row",
         "ab[1x2]|-|c/d|e|f",
         {100, 100, 100}},
        {"merged across by a wide cell",
         "\\trowd\\cellx3000\\cellx4500\\pard\\intbl a\\cell b\\cell\\row"
         "\\trowd\\cellx1500\\cellx3003\\cellx4500\\pard\\intbl c\\cell d\\cell e\\cell\\row",
         "a[1x2]|-|b/c|d|e",
         {100, 100, 100}},
        {"merged down",
         "\\trowd\\clvmgf\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row"
         "\\trowd\\clvmrg\\cellx1500\\cellx3000\\pard\\intbl\\cell d\\cell\\row"
         "\\trowd\\clvmrg\\cellx1500\\cellx3000\\pard\\intbl\\cell e\\cell\\row",
         "a[3x1]|b/-|d/-|e",
         {100, 100}},
        {"paragraphs in a cell and a table in a cell",
         twoCells + "\\pard\\intbl a\\par b\\cell\\pard\\intbl\\itap2 x\\nestcell y\\nestcell"
                    "{\\*\\nesttableprops\\trowd\\cellx500\\cellx900\\nestrow}\\pard\\intbl\\cell\\row",
         "a+b|x+y+",
         {100, 200}},
        {"cells in groups",
         "{" + twoCells + "\\intbl{{\\pard\\intbl a\\par}\\cell}{{\\pard\\intbl b\\par}\\cell}\\intbl\\row}",
         "a+|b+",
         {100, 200}},
        {"a row without its end", twoCells + "\\pard\\intbl a\\cell b\\cell", "a|b", {100, 200}},
        {"more cells than defined", "\\trowd\\cellx1500\\pard\\intbl a\\cell b\\cell\\row", "a|b", {100, 96}},
        {"edges out of order",
         "\\trowd\\cellx3000\\cellx1500\\pard\\intbl a\\cell b\\cell\\row",
         "a|b",
         {200, 0.6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument document;
        // Each fragment is wrapped in a minimal RTF document with one paragraph before the table
        // and one after.
        readRtf("{\\rtf1\\ansi pred\\par " + c.Rtf + "\\pard po}", document);
        const auto tables = tablesOf(document);
        ASSERT_EQ(tables.size(), 1);
        EXPECT_EQ(describe(*tables[0]), c.Table);
        EXPECT_EQ(widthsOf(*tables[0]), c.Widths);
        // Border collapse is expected on every table read, whatever the RTF says.
        EXPECT_TRUE(tables[0]->format().borderCollapse());
        // the text around stays as it was, with no paragraph added
        EXPECT_EQ(document.begin().text(), QStringLiteral("pred"));
        EXPECT_EQ(document.lastBlock().text(), QStringLiteral("po"));
        // The block after "pred" must be the table's first cell, so the reader adds no empty
        // paragraph before the table.
        EXPECT_EQ(document.begin().next(), tables[0]->firstCursorPosition().block());
    }
}

TEST(RtfTable, ReadsCellBorders)
{
    QTextDocument document;
    // Worked values at 15 twips per pixel: \trgaph60 gives 4 px padding, \trleft300 a 20 px left
    // margin, and widths 45, 30 and 15 give 3, 2 and 1 px. The row's inside vertical border
    // (\trbrdrv) becomes the right border of the first cell and the left border of the second,
    // while the row's right border (\trbrdrr) lands on the last cell. \brdrcf1 picks colour table
    // entry 1, which is red.
    readRtf("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\trowd\\trgaph60\\trleft300"
            "\\trbrdrr\\brdrs\\brdrw45\\trbrdrv\\brdrdot\\brdrw15"
            "\\clbrdrl\\brdrs\\brdrw30\\clbrdrt\\brdrnone\\clbrdrb\\brdrdb\\brdrw15\\brdrcf1\\cellx1500"
            "\\cellx3000\\pard\\intbl a\\cell b\\cell\\row}",
            document);
    const auto tables = tablesOf(document);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_DOUBLE_EQ(tables[0]->format().leftMargin(), 20);
    const QTextTableCellFormat first = tables[0]->cellAt(0, 0).format().toTableCellFormat();
    const QTextTableCellFormat second = tables[0]->cellAt(0, 1).format().toTableCellFormat();
    const struct
    {
        const char* Name;
        qreal Width, ExpectedWidth;
        QTextFrameFormat::BorderStyle Style, ExpectedStyle;
    } cases[] = {
        {"own left", first.leftBorder(), 2, first.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid},
        {"own none on top", first.topBorder(), 0, first.topBorderStyle(), QTextFrameFormat::BorderStyle_None},
        {"own double bottom", first.bottomBorder(), 1, first.bottomBorderStyle(),
         QTextFrameFormat::BorderStyle_Double},
        {"row's inside", first.rightBorder(), 1, first.rightBorderStyle(),
         QTextFrameFormat::BorderStyle_Dotted},
        {"row's inside on the left", second.leftBorder(), 1, second.leftBorderStyle(),
         QTextFrameFormat::BorderStyle_Dotted},
        {"row's right", second.rightBorder(), 3, second.rightBorderStyle(),
         QTextFrameFormat::BorderStyle_Solid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_DOUBLE_EQ(c.Width, c.ExpectedWidth);
        EXPECT_EQ(c.Style, c.ExpectedStyle);
    }
    EXPECT_EQ(first.bottomBorderBrush().color(), QColor(Qt::red));
    // The second cell names no top border, so the property must be absent, unlike \brdrnone, which
    // stores an explicit zero-width None border.
    EXPECT_FALSE(second.hasProperty(QTextFormat::TableCellTopBorder)); // no border said
    EXPECT_DOUBLE_EQ(first.leftPadding(), 4);
}

// A table with merges both ways, fixed widths, borders of every kind, formatted Slovenian text, two
// paragraphs and a picture in a cell, between two paragraphs.
void makeTable(QTextDocument& Document)
{
    // Cells 0, 2, 4, 6 and 8 get a solid left border of 1, a dashed red top border of 2 and an
    // explicit none at the bottom. The other cells have padding only, so both set and unset border
    // properties must survive.
    QTextCursor cursor(&Document);
    cursor.insertText(QStringLiteral("Pred tabelo"));
    cursor.insertBlock();
    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setCellPadding(0);
    format.setCellSpacing(0);
    format.setBorder(0);
    // A left margin of 10 px is written as 150 twips and must read back as 10.
    format.setLeftMargin(10);
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                      QTextLength(QTextLength::FixedLength, 150),
                                      QTextLength(QTextLength::FixedLength, 50)});
    QTextTable* table = cursor.insertTable(3, 3, format);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const QStringList texts = {"čšž", "b", "c", "d", "e", "f", "g", "h", "i"};
    for (int i = 0; i < 9; ++i) {
        QTextTableCell cell = table->cellAt(i / 3, i % 3);
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        cellFormat.setLeftPadding(4);
        cellFormat.setRightPadding(4);
        if (i % 2 == 0) {
            cellFormat.setLeftBorder(1);
            cellFormat.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            cellFormat.setTopBorder(2);
            cellFormat.setTopBorderStyle(QTextFrameFormat::BorderStyle_Dashed);
            cellFormat.setTopBorderBrush(QColor(Qt::red));
            cellFormat.setBottomBorder(0);
            cellFormat.setBottomBorderStyle(QTextFrameFormat::BorderStyle_None);
        }
        if (i == 4)
            cellFormat.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        cell.setFormat(cellFormat);
        QTextCursor in = cell.firstCursorPosition();
        in.insertText(texts[i], i == 0 ? bold : QTextCharFormat());
        // Cell (1,0) gets a second paragraph ending in a picture, which shows in describe as
        // "d+drugi" followed by the object replacement character.
        if (i == 3) {
            in.insertBlock();
            in.insertText(QStringLiteral("drugi"));
            insertPicture(in, rtf_test::tinyPng(), PictureKind::Png, 12, 8, PictureWrap::Right);
        }
    }
    // The merges are done after the text is inserted, so each merged cell holds the text of both
    // cells it covers, as the expected string in the round-trip test shows.
    table->mergeCells(0, 0, 1, 2);
    table->mergeCells(1, 2, 2, 1);
    // Moving to the end places the cursor after the table, so the last text becomes a paragraph
    // after it.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("Za tabelo"));
}

TEST(RtfTable, RoundTripKeepsTheTable)
{
    QTextDocument document;
    makeTable(document);
    const QByteArray rtf = writeRtf(document);
    QTextDocument again;
    readRtf(rtf, again);

    const auto before = tablesOf(document);
    const auto after = tablesOf(again);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(describe(*after[0]), describe(*before[0]));
    // Fixes the exact layout: the 1x2 merge in the first row, the 2x1 merge down the last column
    // and the picture cell.
    EXPECT_EQ(describe(*after[0]), QString("čšž b[1x2]|-|c/d+drugi\uFFFC|e|f+i[2x1]/g|h|-"));
    EXPECT_EQ(widthsOf(*after[0]), widthsOf(*before[0]));
    EXPECT_DOUBLE_EQ(after[0]->format().leftMargin(), 10);
    EXPECT_EQ(again.toPlainText(), document.toPlainText());
    const QTextFormat::Property properties[] = {
        QTextFormat::TableCellLeftBorder,        QTextFormat::TableCellLeftBorderStyle,
        QTextFormat::TableCellTopBorder,         QTextFormat::TableCellTopBorderStyle,
        QTextFormat::TableCellTopBorderBrush,    QTextFormat::TableCellBottomBorder,
        QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellRightBorder,
        QTextFormat::TableCellLeftPadding,       QTextFormat::TableCellRightPadding,
        QTextFormat::TextVerticalAlignment,
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(QString("cell %1,%2").arg(r).arg(c).toStdString());
            const QTextFormat want = before[0]->cellAt(r, c).format();
            const QTextFormat got = after[0]->cellAt(r, c).format();
            // property() gives an invalid QVariant when a property is absent, so a property
            // present on only one side also fails.
            for (const auto property : properties)
                EXPECT_EQ(got.property(property), want.property(property)) << property;
        }
    EXPECT_EQ(rtf_test::formatOf(again, QStringLiteral("čšž")).fontWeight(), QFont::Bold);
    EXPECT_EQ(rtf_test::formatOf(again, QStringLiteral("e")).fontWeight(), QFont::Normal);
    // The picture is found by its object replacement character; its PNG bytes and wrap mode must
    // survive the round trip.
    const QTextCharFormat picture = rtf_test::formatOf(again, QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(picture.property(PictureDataProperty).toByteArray(), rtf_test::tinyPng());
    EXPECT_EQ(picture.intProperty(PictureWrapProperty), int(PictureWrap::Right));
    // Writing the read table again must give the same bytes.
    EXPECT_EQ(writeRtf(again), rtf);
}

// A percentage and a variable column have no fixed width, so the writer must work out the column
// edges from the page.
TEST(RtfTable, TableMadeInTheEditorIsWrittenWithItsBorder)
{
    // a table as inserted, with the table's border and no widths or borders of its cells
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 25), QTextLength(QTextLength::VariableLength, 0)});
    cursor.insertTable(1, 2, format)->cellAt(0, 1).firstCursorPosition().insertText("x");
    QTextDocument again;
    readRtf(writeRtf(document), again);
    const auto tables = tablesOf(again);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(describe(*tables[0]), QStringLiteral("|x"));
    // a quarter of the letter page's text width (8142 twips) and the rest
    const QList<qreal> widths = widthsOf(*tables[0]);
    ASSERT_EQ(widths.size(), 2);
    // 8142/4 = 2035 twips gives about 135.7 px, and the rest, 6106 twips, gives about 407.1 px.
    EXPECT_NEAR(widths[0], 8142 / 4 / 15.0, 0.1);
    EXPECT_NEAR(widths[1], 8142 * 3 / 4 / 15.0, 0.1);
    const QTextTableCellFormat cell = tables[0]->cellAt(0, 0).format().toTableCellFormat();
    // The table's solid border of 1 is expected on each cell's own borders after the round trip.
    EXPECT_DOUBLE_EQ(cell.leftBorder(), 1);
    EXPECT_EQ(cell.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
}

} // namespace
