#pragma once

// Tables of the RTF reader. The reader first puts the cells' paragraphs into the document one
// after another and notes where each cell's content lies and the definition of each row; when the
// table ends, buildTable puts a QTextTable in their place.

#include <QColor>
#include <QTextDocument>

#include <vector>

namespace rtf {

struct TableBorder
{
    bool Set = false; // the side has a border definition of its own
    int Style = 0;    // a QTextFrameFormat::BorderStyle; BorderStyle_None for \brdrnone
    int Width = 0;    // twips
    QColor Colour;
};

enum TableSide
{
    SideLeft,
    SideTop,
    SideRight,
    SideBottom,
    SideInsideHorizontal, // between rows (row borders only)
    SideInsideVertical,   // between cells (row borders only)
};

struct TableCellDefinition
{
    int Right = 0; // \cellx: the cell's right edge in twips
    bool MergeFirst = false;
    bool Merged = false; // merged into the cell on its left
    bool VerticalFirst = false;
    bool VerticalMerged = false; // merged into the cell above
    int VerticalAlign = 0;       // 0 top, 1 centre, 2 bottom
    QColor Background;
    TableBorder Borders[4];
};

struct TableRowDefinition
{
    int Gap = 0;  // \trgaph: half the space between cells, twips
    int Left = 0; // \trleft: where the row starts, twips
    Qt::Alignment Align = Qt::AlignLeft;
    TableBorder Borders[6];
    std::vector<TableCellDefinition> Cells;
};

struct TableCellContent
{
    int Start = 0; // the cell's text in the document: [Start, End)
    int End = 0;
};

struct TableRow
{
    TableRowDefinition Definition;
    std::vector<TableCellContent> Cells;
};

// The most cells of a row and of a table; what goes beyond stays paragraphs.
inline constexpr int MaxTableColumns = 64;
inline constexpr int MaxTableCells = 100'000;

// Replaces the document's text from Start to End (the cells' content, which Rows point into, and
// the paragraph break after the last cell) with a table of these rows. False, with the document
// unchanged, when the rows make no table within the limits above.
bool buildTable(QTextDocument& Document, int Start, int End, const std::vector<TableRow>& Rows);

} // namespace rtf
