/*
 * Draws a ruler along one side of the editor's page and turns drags of its margin markers into new
 * page layouts. Each paint or mouse event reads the layout from the editor, maps twips to ruler
 * pixels through the editor's zoom and the sheet's on-screen origin, and writes a changed layout
 * back through setPageLayout. A press near a marker starts a drag, moves change that margin, and a
 * release ends it. When the editor is gone, the guarded pointer is null and every method falls
 * back to doing nothing or returning zero.
 */
#include "platform/richedit/Ruler.h"

#include "platform/richedit/RichEditPrivate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>

namespace ui {

namespace {

constexpr qreal TwipsPerCentimetre = 1440.0 / 2.54;
constexpr int MinTextTwips = 567; // the text keeps at least a centimetre between the margins
// How near a marker, in ruler pixels, a press or hover must land to catch it.
constexpr qreal MarkerReach = 5.0;

} // namespace

RichEditRuler::RichEditRuler(RichEdit* editor, Qt::Orientation orientation)
    : m_editor(editor), m_orientation(orientation)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("horizontalRuler")
                                                : QStringLiteral("verticalRuler"));
    setMouseTracking(true);
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize RichEditRuler::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(200, 22) : QSize(22, 200);
}

qreal RichEditRuler::scale() const
{
    // Pixels per twip: the editor's zoom divided by TwipsPerPixel, so the ruler keeps the same
    // scale as the page view.
    return m_editor ? m_editor->zoom() / TwipsPerPixel : 1.0 / TwipsPerPixel;
}

qreal RichEditRuler::paperStart() const
{
    if (!m_editor)
        return 0;
    // The sheet's origin is given in global coordinates, so mapping it into the ruler makes the
    // ruler follow the page as it scrolls.
    const QPointF local = mapFromGlobal(m_editor->d->View->sheetOrigin());
    return m_orientation == Qt::Horizontal ? local.x() : local.y();
}

qreal RichEditRuler::along(const QPointF& point) const
{
    return m_orientation == Qt::Horizontal ? point.x() : point.y();
}

qreal RichEditRuler::markerPosition(Marker marker) const
{
    if (!m_editor)
        return 0;
    const rtf::PageLayout page = m_editor->pageLayout();
    const bool horizontal = m_orientation == Qt::Horizontal;
    // End is measured from the paper's far edge; for example, width 11906 with right margin 1134
    // puts the marker at 10772 twips.
    const int twips = marker == Marker::Start ? (horizontal ? page.MarginLeft : page.MarginTop)
                                              : (horizontal ? page.PaperWidth - page.MarginRight
                                                            : page.PaperHeight - page.MarginBottom);
    return paperStart() + twips * scale();
}

std::optional<RichEditRuler::Marker> RichEditRuler::markerAt(qreal position) const
{
    // Start is tried first, so when both markers lie within reach of the point, Start is the one
    // caught.
    for (const Marker marker : {Marker::Start, Marker::End})
        if (std::abs(markerPosition(marker) - position) <= MarkerReach)
            return marker;
    return std::nullopt;
}

void RichEditRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!m_editor)
        return;
    const rtf::PageLayout page = m_editor->pageLayout();
    const bool horizontal = m_orientation == Qt::Horizontal;
    const qreal start = paperStart();
    const qreal s = scale();
    const int length = horizontal ? page.PaperWidth : page.PaperHeight;
    const qreal textStart = markerPosition(Marker::Start);
    const qreal textEnd = markerPosition(Marker::End);
    const qreal breadth = horizontal ? height() : width();
    const auto band = [&](qreal from, qreal to) {
        return horizontal ? QRectF(from, 3, to - from, breadth - 6) : QRectF(3, from, breadth - 6, to - from);
    };
    // The whole paper is drawn grey and the text area white, each inset 3 pixels from the ruler's
    // long edges.
    painter.fillRect(band(start, start + length * s), QColor(0xb8, 0xb8, 0xb8));
    painter.fillRect(band(textStart, textEnd), Qt::white);

    // a mark each half centimetre, the centimetres numbered from the paper's edge
    QFont small = font();
    // The digits are 40% of the ruler's breadth, but never below 7 pixels; a breadth of 22 gives
    // 8.
    small.setPixelSize(std::max(7, static_cast<int>(breadth * 0.4)));
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::WindowText));
    // Each half centimetre is about 283.5 twips, so an 11906-twip width gives 42 steps, with the
    // numbers 1 to 21 on the even ones and short ticks on the odd ones.
    for (int half = 1; half * TwipsPerCentimetre / 2 < length; ++half) {
        const qreal at = start + half * TwipsPerCentimetre / 2 * s;
        if (half % 2 == 0) {
            const QString number = QString::number(half / 2);
            const QRectF box = horizontal ? QRectF(at - 10, 0, 20, breadth) : QRectF(0, at - 10, breadth, 20);
            painter.drawText(box, Qt::AlignCenter, number);
        } else {
            const qreal tick = breadth / 6;
            if (horizontal)
                painter.drawLine(QPointF(at, breadth / 2 - tick), QPointF(at, breadth / 2 + tick));
            else
                painter.drawLine(QPointF(breadth / 2 - tick, at), QPointF(breadth / 2 + tick, at));
        }
    }

    // the margins' markers: a small triangle at each, pointing into the ruler
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.setPen(Qt::NoPen);
    for (const qreal at : {textStart, textEnd}) {
        QPolygonF marker;
        if (horizontal)
            marker << QPointF(at - 4, breadth) << QPointF(at + 4, breadth) << QPointF(at, breadth - 6);
        else
            marker << QPointF(breadth, at - 4) << QPointF(breadth, at + 4) << QPointF(breadth - 6, at);
        painter.drawPolygon(marker);
    }
}

void RichEditRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_editor)
        m_drag = markerAt(along(event->position()));
    event->accept();
}

void RichEditRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_editor)
        return;
    const qreal position = along(event->position());
    if (!m_drag) {
        if (markerAt(position))
            setCursor(m_orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    rtf::PageLayout page = m_editor->pageLayout();
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int length = horizontal ? page.PaperWidth : page.PaperHeight;
    int& start = horizontal ? page.MarginLeft : page.MarginTop;
    int& end = horizontal ? page.MarginRight : page.MarginBottom;
    // Turns the mouse position back into twips from the paper's edge.
    const int twips = static_cast<int>(std::lround((position - paperStart()) / scale()));
    // Each margin is clamped so that it never goes below 0 and the text keeps MinTextTwips. For
    // example, with width 11906 and right margin 1134, the left margin can reach at most 11906 −
    // 1134 − 567 = 10205.
    if (*m_drag == Marker::Start)
        start = std::clamp(twips, 0, std::max(0, length - end - MinTextTwips));
    else
        end = std::clamp(length - twips, 0, std::max(0, length - start - MinTextTwips));
    // Rounding can leave the layout unchanged; in that case the document is not marked modified.
    if (page != m_editor->pageLayout()) {
        m_editor->setPageLayout(page);
        m_editor->document()->setModified(true);
    }
    event->accept();
}

void RichEditRuler::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.reset();
    event->accept();
}

} // namespace ui
