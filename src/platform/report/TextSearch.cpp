#include "TextSearch.h"

#include "PreparedReport.h"
#include "TextLayout.h"

#include <QFontMetricsF>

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
    const qreal x0 = fm.horizontalAdvance(run.text.left(start)) / whole * run.width;
    const qreal x1 = fm.horizontalAdvance(run.text.left(start + length)) / whole * run.width;
    return QRectF(line.left() + x0, line.top(), x1 - x0, line.height());
}

} // namespace

std::optional<TextMatch> findText(const PreparedReport& report, const QString& text, TextPosition from)
{
    const int pages = report.pageCount();
    if (text.isEmpty() || pages == 0)
        return std::nullopt;
    if (from.page < 0 || from.page >= pages)
        from = TextPosition{};

    // from the position to the end, then from the first sheet up to the position's run
    for (int step = 0; step <= pages; ++step) {
        const int page = (from.page + step) % pages;
        const bool first = step == 0;
        const bool last = step == pages;
        const auto content = report.page(page);
        const int items = int(content->items.size());
        for (int item = first ? from.item : 0; item < items; ++item) {
            if (last && item > from.item)
                break;
            const auto* run = std::get_if<TextRun>(&content->items[size_t(item)]);
            if (!run)
                continue;
            const int start = first && item == from.item ? from.start : 0;
            const qsizetype found = run->text.indexOf(text, start, Qt::CaseInsensitive);
            if (found < 0 || (last && item == from.item && found >= from.start))
                continue;
            TextMatch match;
            match.at = TextPosition{page, item, int(found)};
            match.length = int(text.size());
            match.box = matchBox(report, *run, int(found), int(text.size()));
            match.wrapped = !first && page <= from.page;
            return match;
        }
    }
    return std::nullopt;
}

} // namespace report
