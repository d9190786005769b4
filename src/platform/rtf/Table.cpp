/*
 * Turns cell paragraphs that already sit in the document into a QTextTable. buildTable first works
 * out a column grid from every row's left edge and cell right edges, and merges edges that lie
 * within a few twips of each other. It places each cell over the columns between its edges, or one
 * cell per column in order when that fails. It copies each cell's runs out of the document,
 * inserts the table, pastes the copies into the cells and removes the old text. Only then does it
 * apply horizontal and vertical merges, all within one edit block.
 */
#include "platform/rtf/Table.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace rtf {

namespace {

// Cell edges closer than this (twips) are one column edge: writers round the edges of each row
// on their own.
constexpr int EdgeTolerance = 8;

// A cell's place in the grid: its row, first column and column span, its definition (null when the
// row defines fewer cells than it holds) and where its text lies.
struct Placement
{
    int Row = 0;
    int Column = 0;
    int Span = 1;
    const TableCellDefinition* Definition = nullptr;
    TableCellContent Content;
};

// The right edges of a row's cells, rising.
std::vector<int> rightEdges(const TableRow& Row)
{
    // A cell with no definition is 1440 twips wide. Each edge is pushed more than EdgeTolerance
    // past the one before, so edges strictly rise. For example, with Left 0 and \cellx 2000, 2005,
    // the edges come out as 2000, 2009.
    std::vector<int> edges;
    int previous = Row.Definition.Left;
    for (std::size_t i = 0; i < Row.Cells.size(); ++i) {
        int right = i < Row.Definition.Cells.size() ? Row.Definition.Cells[i].Right : previous + 1440;
        right = std::max(right, previous + EdgeTolerance + 1);
        edges.push_back(right);
        previous = right;
    }
    return edges;
}

// Index of the first edge not below Edge minus the tolerance; an Edge past every edge gives the
// last index. With edges {0, 2000, 4000}, 1995 looks for 1987 and gives 1; 5000 gives 2.
int edgeIndex(const std::vector<int>& Edges, int Edge)
{
    const auto at = std::lower_bound(Edges.begin(), Edges.end(), Edge - EdgeTolerance);
    return at == Edges.end() ? int(Edges.size()) - 1 : int(at - Edges.begin());
}

void applyBorder(QTextTableCellFormat& Format, TableSide Side, const TableBorder& Border)
{
    // Twips become document units at 15 twips each. A set border is at least 1 twip wide, and
    // \brdrnone gives width 0.
    const qreal width =
        Border.Style == QTextFrameFormat::BorderStyle_None ? 0 : std::max(Border.Width, 1) / 15.0;
    const auto style = QTextFrameFormat::BorderStyle(Border.Style);
    switch (Side) {
    case SideLeft:
        Format.setLeftBorder(width);
        Format.setLeftBorderStyle(style);
        // With no valid colour, the brush already on the format stays.
        if (Border.Colour.isValid())
            Format.setLeftBorderBrush(Border.Colour);
        break;
    case SideTop:
        Format.setTopBorder(width);
        Format.setTopBorderStyle(style);
        if (Border.Colour.isValid())
            Format.setTopBorderBrush(Border.Colour);
        break;
    case SideRight:
        Format.setRightBorder(width);
        Format.setRightBorderStyle(style);
        if (Border.Colour.isValid())
            Format.setRightBorderBrush(Border.Colour);
        break;
    case SideBottom:
        Format.setBottomBorder(width);
        Format.setBottomBorderStyle(style);
        if (Border.Colour.isValid())
            Format.setBottomBorderBrush(Border.Colour);
        break;
    default:
        break;
    }
}

// One paragraph of a cell, held apart from the document so that it outlives the replaced text: its
// formats, the list it belongs to and its text runs.
struct CopiedBlock
{
    QTextBlockFormat Format;
    QTextCharFormat CharFormat;
    QTextList* List = nullptr;
    std::vector<std::pair<QString, QTextCharFormat>> Runs;
};

// The document's text from Start to End as blocks of runs with their formats.
std::vector<CopiedBlock> copyRange(const QTextDocument& Document, int Start, int End)
{
    std::vector<CopiedBlock> blocks;
    for (QTextBlock block = Document.findBlock(Start); block.isValid() && block.position() <= End;
         block = block.next()) {
        CopiedBlock copy;
        copy.Format = block.blockFormat();
        // The object index ties the format to the source's list; paste rebuilds list membership
        // through List.
        copy.Format.clearProperty(QTextFormat::ObjectIndex);
        copy.CharFormat = block.charFormat();
        copy.List = block.textList();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments are clipped to [Start, End). An empty range still yields one block with no
            // runs.
            const int from = std::max(fragment.position(), Start);
            const int to = std::min(fragment.position() + fragment.length(), End);
            if (to > from)
                copy.Runs.emplace_back(fragment.text().mid(from - fragment.position(), to - from),
                                       fragment.charFormat());
        }
        blocks.push_back(std::move(copy));
        // Stops at the block that holds End, so the paragraph after the cell is not copied.
        if (block.position() + block.length() > End)
            break;
    }
    return blocks;
}

// Puts the copied blocks at Target, at the start of an empty cell.
void paste(const std::vector<CopiedBlock>& Blocks, QTextCursor& Target, QHash<QTextList*, QTextList*>& Lists)
{
    // The first copied block reuses the cell's own empty paragraph, so no blank paragraph opens
    // the cell.
    bool first = true;
    for (const CopiedBlock& block : Blocks) {
        if (first)
            Target.setBlockFormat(block.Format);
        else
            Target.insertBlock(block.Format, block.CharFormat);
        first = false;
        if (block.List != nullptr) {
            // Lists is shared by all cells of the table. Blocks of one source list join one new
            // list, even across cells, and the first such block creates it.
            QTextList*& copy = Lists[block.List];
            if (copy != nullptr)
                copy->add(Target.block());
            else
                copy = Target.createList(block.List->format());
        }
        for (const auto& [text, format] : block.Runs)
            Target.insertText(text, format);
    }
}

} // namespace

bool buildTable(QTextDocument& Document, int Start, int End, const std::vector<TableRow>& Rows)
{
    // Each check here and below comes before any edit, so returning false leaves the document
    // untouched.
    if (Rows.empty() || Start < 0 || End <= Start || End > Document.characterCount())
        return false;
    std::vector<std::vector<int>> rights;
    std::vector<int> edges;
    std::size_t cells = 0;
    for (const TableRow& row : Rows) {
        rights.push_back(rightEdges(row));
        cells += row.Cells.size();
        // A row wider than MaxTableColumns keeps the whole table as paragraphs.
        if (row.Cells.size() > std::size_t(MaxTableColumns))
            return false;
        edges.push_back(row.Definition.Left);
        edges.insert(edges.end(), rights.back().begin(), rights.back().end());
    }
    if (cells == 0)
        return false;
    // After sorting, an edge starts a new column only when it lies more than EdgeTolerance past
    // the last kept edge. For example, 0, 2000, 2004, 4000 gives 0, 2000, 4000, which is two
    // columns.
    std::sort(edges.begin(), edges.end());
    std::vector<int> columnEdges;
    for (const int edge : edges)
        if (columnEdges.empty() || edge - columnEdges.back() > EdgeTolerance)
            columnEdges.push_back(edge);

    // Each cell over the columns between its edges; when the edges make too many columns, or a
    // cell falls where another is, cells simply follow one another.
    int columns = int(columnEdges.size()) - 1;
    bool byEdges = columns >= 1 && columns <= MaxTableColumns;
    // next is the first free column of the row, so a cell never starts left of the cell before it.
    // One cell's right edge is the next cell's left edge.
    const auto place = [&]() {
        std::vector<Placement> placements;
        for (std::size_t r = 0; r < Rows.size(); ++r) {
            int next = 0;
            int left = Rows[r].Definition.Left;
            for (std::size_t i = 0; i < Rows[r].Cells.size(); ++i) {
                Placement placement;
                placement.Row = int(r);
                placement.Column = next;
                placement.Content = Rows[r].Cells[i];
                if (i < Rows[r].Definition.Cells.size())
                    placement.Definition = &Rows[r].Definition.Cells[i];
                if (byEdges) {
                    // Example: with column edges {0, 2000, 4000, 6000} and cells with right edges
                    // 4000 and 6000 from left 0, the first cell spans columns 0 to 1 (span 2) and
                    // the second covers column 2.
                    const int from = std::max(edgeIndex(columnEdges, left), next);
                    const int to = std::min(edgeIndex(columnEdges, rights[r][i]), columns);
                    // An empty placement list tells the caller that the edges could not be used.
                    if (to <= from)
                        return std::vector<Placement>();
                    placement.Column = from;
                    placement.Span = to - from;
                }
                next = placement.Column + placement.Span;
                left = rights[r][i];
                placements.push_back(placement);
            }
        }
        return placements;
    };
    std::vector<Placement> placements;
    if (byEdges)
        placements = place();
    if (placements.empty()) {
        // In the fallback there are as many columns as the widest row has cells, and each cell has
        // span 1.
        byEdges = false;
        columns = 0;
        for (const TableRow& row : Rows)
            columns = std::max(columns, int(row.Cells.size()));
        placements = place();
    }
    const int rows = int(Rows.size());
    if (placements.empty() || columns < 1 || qint64(rows) * columns > MaxTableCells)
        return false;

    QTextTableFormat format;
    // The table draws no borders, spacing or padding of its own; what shows comes from each cell's
    // format.
    format.setBorderCollapse(true);
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    if (byEdges) {
        QList<QTextLength> widths;
        for (int c = 0; c < columns; ++c)
            widths.append(
                QTextLength(QTextLength::FixedLength, (columnEdges[c + 1] - columnEdges[c]) / 15.0));
        format.setColumnWidthConstraints(widths);
        // Only a positive leftmost edge becomes a margin.
        if (columnEdges.front() > 0)
            format.setLeftMargin(columnEdges.front() / 15.0);
    }
    // Alignment is taken from the first row alone.
    format.setAlignment(Rows.front().Definition.Align);

    // The table goes in place of the paragraph break before the cells when there is one, so that
    // no empty paragraph is left between the text before and the table.
    const int at =
        Start > 0 && Document.characterAt(Start - 1) == QChar::ParagraphSeparator ? Start - 1 : Start;
    QTextCursor old(&Document);
    old.setPosition(at);
    old.setPosition(End, QTextCursor::KeepAnchor);
    // The copies are taken before the table goes in, because Content ranges are positions in the
    // document as it is now. An End before Start is read as an empty cell.
    std::vector<std::vector<CopiedBlock>> contents;
    for (const Placement& placement : placements)
        contents.push_back(copyRange(Document, placement.Content.Start,
                                     std::max(placement.Content.Start, placement.Content.End)));

    QTextCursor insert(&Document);
    insert.setPosition(at);
    // The table insertion, the pasting, the removal and the merges form one edit block.
    insert.beginEditBlock();
    QTextTable* table = insert.insertTable(rows, columns, format);
    QHash<QTextList*, QTextList*> lists;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& placement = placements[i];
        QTextTableCell cell = table->cellAt(placement.Row, placement.Column);
        const TableRowDefinition& row = Rows[placement.Row].Definition;
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        cellFormat.setLeftPadding(std::max(row.Gap, 0) / 15.0);
        cellFormat.setRightPadding(std::max(row.Gap, 0) / 15.0);
        // Placements are ordered row by row, so the neighbours in the list show whether a cell
        // begins or ends its row.
        const bool firstInRow = i == 0 || placements[i - 1].Row != placement.Row;
        const bool lastInRow = i + 1 == placements.size() || placements[i + 1].Row != placement.Row;
        // A side without its own border takes the row's: the outer side for cells at the table's
        // edge, the inside one otherwise. For a middle cell of a middle row, left takes
        // SideInsideVertical and top takes SideInsideHorizontal.
        for (int side = SideLeft; side <= SideBottom; ++side) {
            const TableBorder* border = placement.Definition ? &placement.Definition->Borders[side] : nullptr;
            if (border == nullptr || !border->Set) {
                // the row's border of that side
                const int rowSide = side == SideLeft    ? (firstInRow ? SideLeft : SideInsideVertical)
                                    : side == SideRight ? (lastInRow ? SideRight : SideInsideVertical)
                                    : side == SideTop
                                        ? (placement.Row == 0 ? SideTop : SideInsideHorizontal)
                                        : (placement.Row == rows - 1 ? SideBottom : SideInsideHorizontal);
                border = &row.Borders[rowSide];
            }
            // A side set in neither place keeps no border.
            if (border->Set)
                applyBorder(cellFormat, TableSide(side), *border);
        }
        if (placement.Definition != nullptr) {
            // Value 0 leaves the default top alignment.
            if (placement.Definition->VerticalAlign == 1)
                cellFormat.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            else if (placement.Definition->VerticalAlign == 2)
                cellFormat.setVerticalAlignment(QTextCharFormat::AlignBottom);
            if (placement.Definition->Background.isValid())
                cellFormat.setBackground(placement.Definition->Background);
        }
        cell.setFormat(cellFormat);
        QTextCursor target = cell.firstCursorPosition();
        paste(contents[i], target, lists);
    }
    // The old paragraphs are removed only after every cell has been filled from its copy.
    old.removeSelectedText();

    // Merges: horizontal ones of cells merged into the cell on their left, then vertical ones of
    // cells continued in the rows below at the same column.
    std::vector<std::pair<int, int>> spans(placements.size()); // columns, rows
    for (std::size_t i = 0; i < placements.size(); ++i)
        spans[i] = {placements[i].Span, 1};
    // Walking backwards lets a run of merged cells add up into its first cell. With A first and B,
    // C merged (span 1 each), C adds 1 to B, then B adds 2 to A, so A spans 3 and B and C span 0.
    for (std::size_t i = placements.size(); i-- > 1;) {
        const Placement& placement = placements[i];
        if (placement.Definition != nullptr && placement.Definition->Merged &&
            !placement.Definition->MergeFirst && placements[i - 1].Row == placement.Row) {
            spans[i - 1].first += spans[i].first;
            spans[i].first = 0;
        }
    }
    // A cell already absorbed into its left neighbour (span 0) starts no vertical merge.
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& placement = placements[i];
        if (placement.Definition == nullptr || !placement.Definition->VerticalFirst || spans[i].first == 0)
            continue;
        int below = 0;
        // The search runs down the rows one at a time at the same column. It stops at a cell that
        // does not continue the merge, or when a row has no cell at that column.
        for (std::size_t j = i + 1; j < placements.size(); ++j) {
            if (placements[j].Row > placement.Row + below + 1)
                break;
            if (placements[j].Row == placement.Row + below + 1 && placements[j].Column == placement.Column) {
                if (placements[j].Definition == nullptr || !placements[j].Definition->VerticalMerged)
                    break;
                ++below;
            }
        }
        spans[i].second += below;
    }
    // Merging waits until all spans are known. A cell whose span stays 1 by 1 is left alone.
    for (std::size_t i = 0; i < placements.size(); ++i)
        if (spans[i].first > 1 || spans[i].second > 1)
            table->mergeCells(placements[i].Row, placements[i].Column, spans[i].second,
                              std::max(spans[i].first, 1));
    insert.endEditBlock();
    return true;
}

} // namespace rtf
