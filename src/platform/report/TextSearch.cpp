/*
 * Finds a text in a prepared report and measures where the match lies on the sheet. findText walks
 * each page's items from a starting position, going past the last page back to the first. It
 * searches text runs directly and measures them with matchBox. Rich items go to findInRich, which
 * searches each laid-out line of the item's document and turns its pixels into millimetres. No
 * match ever crosses a line.
 */
#include "TextSearch.h"

#include "PreparedReport.h"
#include "TextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace report {

namespace {

// The part of a run that characters [start, start + length) take, by the advances of its font.
QRectF matchBox(const PreparedReport& report, const TextRun& run, int start, int length)
{
    const QRectF line = run.box();
    const QFontMetricsF fm(QFont(report.fonts().at(size_t(run.font)).font(), &layoutDevice()),
                           &layoutDevice());
    const qreal whole = fm.horizontalAdvance(run.text);
    if (whole <= 0)
        return line;
    // The run keeps its stored width and the font's advances only give proportions within it.
    // Example: a 40 mm run of four equally wide letters, with start 1 and length 2, gives x0 = 10
    // and x1 = 30, so the box is 20 mm wide.
    const qreal x0 = fm.horizontalAdvance(run.text.left(start)) / whole * run.width;
    const qreal x1 = fm.horizontalAdvance(run.text.left(start + length)) / whole * run.width;
    return QRectF(line.left() + x0, line.top(), x1 - x0, line.height());
}

// The first occurrence of text at or after position Start of a laid-out rich text, within one of
// its lines: its position, and the box of the matched characters in mm on the sheet.
std::optional<std::pair<int, QRectF>> findInRich(const PreparedReport& report, const RichItem& rich,
                                                 const QString& text, int start)
{
    const QTextDocument& document = report.document(rich.document);
    constexpr qreal mmPerPixel = 25.4 / 96;
    // Start is a position in the whole document; the search begins in the block holding it, and a
    // negative start counts as 0.
    for (QTextBlock block = document.findBlock(std::max(start, 0)); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QString blockText = block.text();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            // Lines ending at or before start are skipped. In the line holding start, the search
            // begins at start's offset; in later lines it begins at their first character.
            if (lineEnd <= start)
                continue;
            const QString lineText = blockText.mid(line.textStart(), line.textLength());
            const qsizetype found =
                lineText.indexOf(text, std::max(start - lineStart, 0), Qt::CaseInsensitive);
            if (found < 0)
                continue;
            const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
            const qreal x0 = line.cursorToX(int(line.textStart() + found));
            const qreal x1 = line.cursorToX(int(line.textStart() + found + text.size()));
            // min and abs keep the width positive where x1 lies left of x0, as in right-to-left
            // text.
            const QRectF pixels(origin.x() + std::min(x0, x1), origin.y() + line.y(), std::abs(x1 - x0),
                                line.height());
            const QRectF box(rich.box.left() + pixels.left() * mmPerPixel,
                             rich.box.top() + pixels.top() * mmPerPixel, pixels.width() * mmPerPixel,
                             pixels.height() * mmPerPixel);
            return std::make_pair(int(lineStart + found), box);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<TextMatch> findText(const PreparedReport& report, const QString& text, TextPosition from)
{
    const int pages = report.pageCount();
    if (text.isEmpty() || pages == 0)
        return std::nullopt;
    // A page outside the report restarts the search at page 0, item 0, character 0.
    if (from.page < 0 || from.page >= pages)
        from = TextPosition{};

    // from the position to the end, then from the first sheet up to the position's run
    for (int step = 0; step <= pages; ++step) {
        // There are pages + 1 steps, and the last one revisits the starting page: with 3 pages,
        // starting from page 1, the pages go 1, 2, 0, 1.
        const int page = (from.page + step) % pages;
        const bool first = step == 0;
        const bool last = step == pages;
        const auto content = report.page(page);
        const int items = int(content->items.size());
        for (int item = first ? from.item : 0; item < items; ++item) {
            // On the second visit only items up to the starting one are searched, and in that item
            // only matches before from.start, so nothing after the position is reported twice.
            if (last && item > from.item)
                break;
            const PageItem& pageItem = content->items[size_t(item)];
            const int start = first && item == from.item ? from.start : 0;
            qsizetype found = -1;
            QRectF box;
            if (const auto* run = std::get_if<TextRun>(&pageItem)) {
                found = run->text.indexOf(text, start, Qt::CaseInsensitive);
                if (found >= 0)
                    box = matchBox(report, *run, int(found), int(text.size()));
            } else if (const auto* rich = std::get_if<RichItem>(&pageItem)) {
                if (const auto inRich = findInRich(report, *rich, text, start))
                    std::tie(found, box) = *inRich;
            }
            if (found < 0 || (last && item == from.item && found >= from.start))
                continue;
            TextMatch match;
            match.at = TextPosition{page, item, int(found)};
            match.length = int(text.size());
            match.box = box;
            // In the 3-page example, a match on page 2 is not wrapped, while one on page 0 or on
            // the revisited page 1 is.
            match.wrapped = !first && page <= from.page;
            return match;
        }
    }
    return std::nullopt;
}

} // namespace report
