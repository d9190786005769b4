/*
 * Lays a prepared report's sheets out one below the other in a scroll area, keeping their tops in
 * millimetres and turning them into pixels at the current zoom on each call, so a zoom change only
 * has to reset the scroll bars. Scrolling, resizing, zooming and jumping all end in
 * updateCurrentPage, which picks the sheet near the top of the view and signals when it changes.
 * Painting takes each sheet in view from a kept picture (pageImage), or draws only its visible
 * part anew when the whole sheet would be too large. Kept pictures are dropped when the scale
 * changes or their bytes pass a budget. A found text is marked over its sheet from its millimetre
 * box.
 */
#include "PreviewPages.h"

#include "PreparedReport.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace report {

namespace {
// Each sheet has one gap above it, so sheet i's top is its millimetre top in pixels plus (i + 1)
// gaps.
constexpr int kGap = 12;                        // pixels between the sheets and above the first
// 12 << 20 is 12,582,912 device pixels; a sheet of 2000 by 3000 device pixels (6,000,000) is still
// drawn and kept whole.
constexpr qsizetype kWholePageLimit = 12 << 20; // device pixels: larger sheets are drawn a part at a time
// RGB32 takes 4 bytes a pixel, so a sheet at kWholePageLimit takes 48 MiB and two of them fit in
// this budget.
constexpr qsizetype kPicturesBudget = 96 << 20; // bytes of sheet pictures kept
// Ascending; zoomStep walks it, and its ends equal kMinZoom and kMaxZoom.
constexpr std::array kZoomSteps = {0.1, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};
const QColor kBackground(128, 128, 128);
// Alpha 110, so the text under the mark still shows through.
const QColor kMatchFill(255, 190, 0, 110);
const QColor kMatchLine(230, 120, 0);
} // namespace

// Sums the paper heights once; the widest and the tallest sheet decide the content width and the
// fitted zoom.
PreviewPages::PreviewPages(const PreparedReport& report, QWidget* parent)
    : QAbstractScrollArea(parent), m_report(report)
{
    setObjectName(QStringLiteral("pages"));
    // Takes focus from both clicks and Tab, so that keyPressEvent gets the zoom and Home/End keys.
    setFocusPolicy(Qt::StrongFocus);
    // always there, so that fitting the width does not take the bar's room away again
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills every rect it is given with kBackground itself, so Qt need not clear the
    // viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);

    // One entry more than there are sheets: the last is the bottom of the column. With no sheets
    // only the 0 remains, and pageCount() gives 0.
    m_topsMm.reserve(size_t(report.pageCount()) + 1);
    m_topsMm.push_back(0);
    for (int i = 0; i < report.pageCount(); ++i) {
        const QSizeF paper = report.paperSize(i);
        m_topsMm.push_back(m_topsMm.back() + paper.height());
        m_widestMm = std::max(m_widestMm, paper.width());
        m_tallestMm = std::max(m_tallestMm, paper.height());
    }
}

int PreviewPages::pageCount() const
{
    return int(m_topsMm.size()) - 1;
}

// --- layout ----------------------------------------------------------------------------------

qreal PreviewPages::pixelsPerMm() const
{
    // At 96 dpi and zoom 1 this gives 96 / 25.4, about 3.78 pixels per millimetre.
    return m_zoom * viewport()->logicalDpiX() / 25.4;
}

int PreviewPages::pageTop(int page) const
{
    // With A4 sheets at 3.78 px/mm, sheet 1's top is qRound(297 × 3.78) = 1123 plus 2 gaps, 1147.
    return qRound(m_topsMm[size_t(page)] * pixelsPerMm()) + (page + 1) * kGap;
}

int PreviewPages::pageHeight(int page) const
{
    const qreal k = pixelsPerMm();
    // The difference of two rounded tops, not a rounded height, so neighbouring sheets meet
    // without a pixel lost or doubled; equal sheets may differ by one pixel.
    return qRound(m_topsMm[size_t(page) + 1] * k) - qRound(m_topsMm[size_t(page)] * k);
}

int PreviewPages::pageWidth(int page) const
{
    return qRound(m_report.paperSize(page).width() * pixelsPerMm());
}

int PreviewPages::contentWidth() const
{
    // Never narrower than the view, so pageRect centres narrow sheets in it.
    return std::max(viewport()->width(), qRound(m_widestMm * pixelsPerMm()));
}

int PreviewPages::contentHeight() const
{
    const int n = pageCount();
    if (n == 0)
        return 0;
    // n sheets have n + 1 gaps: one above each and one below the last.
    const int natural = qRound(m_topsMm.back() * pixelsPerMm()) + (n + 1) * kGap;
    // room below the last sheet to bring its top to the top of the view, as with any other sheet
    return std::max(natural, pageTop(n - 1) - kGap + viewport()->height());
}

// A binary search, valid because the tops grow with the index. A y below the last sheet gives the
// last sheet; with no sheets the result is -1, so every caller checks pageCount() first.
int PreviewPages::pageAt(int y) const
{
    const int n = pageCount();
    int low = 0, high = n; // the first sheet whose bottom lies below y
    while (low < high) {
        const int mid = (low + high) / 2;
        // A y in the gap above a sheet gives that sheet, because the previous sheet's bottom lies
        // above y.
        if (pageTop(mid) + pageHeight(mid) > y)
            high = mid;
        else
            low = mid + 1;
    }
    return std::min(low, n - 1);
}

QRect PreviewPages::pageRect(int page) const
{
    // The sheet is centred in the content width and then shifted by both scroll values. Content
    // 1000 wide, sheet 794 wide and no horizontal scroll give x = 103.
    return QRect((contentWidth() - pageWidth(page)) / 2 - horizontalScrollBar()->value(),
                 pageTop(page) - verticalScrollBar()->value(), pageWidth(page), pageHeight(page));
}

void PreviewPages::updateScrollBars()
{
    const QSize view = viewport()->size();
    // Clamped at 0 for content smaller than the view.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
}

void PreviewPages::updateCurrentPage()
{
    if (pageCount() == 0)
        return;
    // the sheet a little below the top of the view: the one brought there, or the one read now
    const int tallest = qRound(m_tallestMm * pixelsPerMm());
    // With a 900-pixel view and a 1123-pixel tallest sheet, the probe is 300 pixels below the gap.
    // After goToPage(3) the scroll value is pageTop(3) − 12, so the probe lands inside sheet 3
    // when that sheet is taller than 300 pixels.
    const int probe = verticalScrollBar()->value() + kGap + std::min(viewport()->height() / 3, tallest / 2);
    const int page = pageAt(probe);
    // The signal goes out only on a change, not on every scroll.
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

void PreviewPages::goToPage(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    // The gap above the sheet stays in view. For the last sheets, contentHeight leaves room enough
    // for this value to be reached.
    verticalScrollBar()->setValue(pageTop(page) - kGap);
    updateCurrentPage();
}

// --- zoom ------------------------------------------------------------------------------------

qreal PreviewPages::fittedZoom() const
{
    // Returns a zoom and not pixels per mm: the pixels per mm that fill the view, divided by those
    // of zoom 1. A 800-pixel view, a 210 mm widest sheet and 96 dpi give 3.81 / 3.78, about 1.01.
    // Only the height loses the two gaps; the 0.01 floor keeps a view with no room above zero.
    if (pageCount() == 0 || m_widestMm <= 0 || m_tallestMm <= 0)
        return m_zoom;
    const qreal dotsPerMm = viewport()->logicalDpiX() / 25.4;
    const qreal width = viewport()->width() / m_widestMm;
    const qreal height = (viewport()->height() - 2 * kGap) / m_tallestMm;
    const qreal k = m_mode == ZoomMode::FitPage ? std::min(width, height) : width;
    return std::max(k, 0.01) / dotsPerMm;
}

void PreviewPages::applyZoom(qreal zoom, QPointF anchor)
{
    // With no sheets there is nothing to keep in place; only the zoom is stored and announced.
    if (pageCount() == 0) {
        m_zoom = zoom;
        emit zoomChanged();
        return;
    }
    // the point of the sheets under the anchor stays where it is
    const qreal x = horizontalScrollBar()->value() + anchor.x();
    const int y = verticalScrollBar()->value() + qRound(anchor.y());
    const int page = pageAt(y);
    // Down is a fraction of the sheet's height and across a fraction of the content width, both
    // taken before the zoom and applied after it. A point halfway down sheet 1 at the anchor stays
    // at the anchor after doubling; max(1, …) keeps the division away from zero.
    const qreal down = qreal(y - pageTop(page)) / std::max(1, pageHeight(page));
    const qreal across = x / std::max(1, contentWidth());

    m_zoom = zoom;
    // The ranges have to grow first; otherwise the scroll bars would clamp the new values to the
    // old ranges.
    updateScrollBars();
    verticalScrollBar()->setValue(pageTop(page) + qRound(down * pageHeight(page) - anchor.y()));
    horizontalScrollBar()->setValue(qRound(across * contentWidth() - anchor.x()));
    updateCurrentPage();
    viewport()->update();
    emit zoomChanged();
}

// Fixed keeps the present zoom; the fit modes compute it now and again on each resize
// (resizeEvent). FitPage also brings the current sheet's top up, so the sheet is seen whole.
void PreviewPages::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    if (mode == ZoomMode::Fixed) {
        emit zoomChanged();
        return;
    }
    applyZoom(fittedZoom(), QPointF(viewport()->width() / 2.0, 0));
    if (mode == ZoomMode::FitPage)
        goToPage(m_current);
}

void PreviewPages::setZoom(qreal zoom)
{
    // A zoom set by hand leaves any fit mode, so a later resize does not override it.
    m_mode = ZoomMode::Fixed;
    applyZoom(std::clamp(zoom, kMinZoom, kMaxZoom), QPointF(viewport()->width() / 2.0, 0));
}

void PreviewPages::zoomIn()
{
    zoomStep(true, QPointF(viewport()->width() / 2.0, 0));
}

void PreviewPages::zoomOut()
{
    zoomStep(false, QPointF(viewport()->width() / 2.0, 0));
}

// The next step strictly above or below, with a 0.1% margin, so a zoom a hair off a step still
// moves on. Zoom 1.1 goes in to 1.25 and out to 1.0; at 8.0 going in finds nothing and the zoom
// stays.
void PreviewPages::zoomStep(bool in, QPointF anchor)
{
    qreal next = m_zoom;
    if (in) {
        const auto it = std::find_if(kZoomSteps.begin(), kZoomSteps.end(),
                                     [this](qreal step) { return step > m_zoom * 1.001; });
        if (it != kZoomSteps.end())
            next = *it;
    } else {
        const auto it = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(),
                                     [this](qreal step) { return step < m_zoom * 0.999; });
        if (it != kZoomSteps.rend())
            next = *it;
    }
    m_mode = ZoomMode::Fixed;
    applyZoom(next, anchor);
}

// --- found text ------------------------------------------------------------------------------

void PreviewPages::showMatch(const TextMatch& match)
{
    // A match outside the sheets is ignored, and the previous mark stays.
    if (match.at.page < 0 || match.at.page >= pageCount())
        return;
    m_match = match;
    // The jump comes first, so pageRect below is measured at the new scroll value.
    if (match.at.page != m_current)
        goToPage(match.at.page);
    // the mark in view, a third of the way down and across when it is not
    const qreal k = pixelsPerMm();
    const QRect page = pageRect(match.at.page);
    // The box, in millimetres from the sheet's corner, is scaled to pixels; toAlignedRect rounds
    // outward, so the whole mark counts.
    const QRect box = QRectF(page.x() + match.box.x() * k, page.y() + match.box.y() * k,
                             match.box.width() * k, match.box.height() * k)
                          .toAlignedRect();
    // Only an axis on which the box sticks out scrolls; it brings the box a third of the way into
    // the view on that axis.
    if (!viewport()->rect().contains(box)) {
        if (box.top() < 0 || box.bottom() >= viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + box.top() -
                                          viewport()->height() / 3);
        if (box.left() < 0 || box.right() >= viewport()->width())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + box.left() -
                                            viewport()->width() / 3);
    }
    updateCurrentPage();
    viewport()->update();
}

void PreviewPages::clearMatch()
{
    // With no mark there is nothing to repaint.
    if (!m_match)
        return;
    m_match.reset();
    viewport()->update();
}

// --- drawing ---------------------------------------------------------------------------------

namespace {

// A part of a sheet (device pixels from the sheet's corner) drawn at the given device pixels per mm.
// Fonts are set for the resolution the sheet takes, not scaled from another one.
QImage drawSheet(const PreparedReport& report, int page, qreal devicePixelsPerMm, const QRect& part)
{
    // The image is filled white as paper, since the report draws only its contents.
    QImage image(part.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // the device's dots per inch are whole: the rest is a scale close to 1
    const qreal dpi = devicePixelsPerMm * 25.4;
    // 7.56 device pixels per mm gives dpi 192.02. The image claims 192 dpi (7559 dots per metre),
    // which sets the font sizes, and the painter scales by 192.02 / 192, about 1.0001.
    const int whole = std::max(1, int(std::floor(dpi)));
    image.setDotsPerMeterX(qRound(whole / 0.0254));
    image.setDotsPerMeterY(qRound(whole / 0.0254));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // The offset of the part is in device pixels. Painter transforms set later act on the
    // coordinates first, so translating before scaling leaves this offset unscaled.
    painter.translate(-part.topLeft());
    painter.scale(dpi / whole, dpi / whole);
    try {
        report.drawPage(painter, page);
    } catch (const std::exception& e) {
        // A failed sheet shows the error text in red in image pixels, and the paint event goes on
        // with the other sheets.
        painter.resetTransform();
        painter.setPen(Qt::red);
        painter.drawText(
            image.rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
            QStringLiteral("Strani ni mogoče prikazati: %1").arg(QString::fromStdString(e.what())));
    }
    return image;
}

} // namespace

const QImage& PreviewPages::pageImage(int page)
{
    const qreal ratio = viewport()->devicePixelRatioF();
    const qreal scale = pixelsPerMm() * ratio;
    // The scale includes the device pixel ratio, so both a zoom change and a move to a screen with
    // another ratio drop every kept picture.
    if (scale != m_picturesScale) {
        m_pictures.clear();
        m_picturesScale = scale;
    }
    const auto kept = std::find_if(m_pictures.begin(), m_pictures.end(),
                                   [page](const Picture& p) { return p.page == page; });
    // A hit moves to the back, as the most recently used. The reference returned is to be used
    // before the next call, which may erase from the deque and move it.
    if (kept != m_pictures.end()) {
        Picture picture = std::move(*kept);
        m_pictures.erase(kept);
        m_pictures.push_back(std::move(picture));
        return m_pictures.back().image;
    }
    // At least 1 by 1, so a zoom of a few pixels still gives a valid image.
    const QSize size(std::max(1, qRound(pageWidth(page) * ratio)),
                     std::max(1, qRound(pageHeight(page) * ratio)));
    QImage image = drawSheet(m_report, page, scale, QRect(QPoint(0, 0), size));
    image.setDevicePixelRatio(ratio);
    ++m_renders;
    m_pictures.push_back(Picture{page, std::move(image)});
    return m_pictures.back().image;
}

void PreviewPages::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kBackground);
    const int n = pageCount();
    if (n == 0) {
        painter.setPen(Qt::white);
        painter.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("Poročilo nima nobene strani."));
        return;
    }
    const qreal ratio = viewport()->devicePixelRatioF();
    const qreal k = pixelsPerMm();
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    int drawn = 0;
    // Starts at the sheet at the top of the view and stops at the first sheet whose top is below
    // the view's bottom.
    for (int page = pageAt(top); page < n && pageTop(page) < bottom; ++page) {
        const QRect r = pageRect(page);
        const QRect shown = r.intersected(event->rect());
        if (shown.isEmpty())
            continue;
        // A shadow 3 pixels down and to the right, clipped to the rect being painted.
        painter.fillRect(r.translated(3, 3).intersected(event->rect()), QColor(0, 0, 0, 70));
        // The area is counted in device pixels, so the same sheet may be kept on a plain screen
        // and drawn in parts on one with ratio 2.
        if (qsizetype(r.width() * ratio) * qsizetype(r.height() * ratio) <= kWholePageLimit) {
            painter.drawImage(r.topLeft(), pageImage(page));
        } else {
            // a sheet too large to keep whole at this zoom: only the part in view is drawn
            const QRect visible = r.intersected(viewport()->rect());
            // The visible part's offset from the sheet's corner and its size, turned into device
            // pixels for drawSheet; this image is not kept and counts as a new render on each
            // paint.
            const QRect part(QPointF((visible.topLeft() - r.topLeft()) * ratio).toPoint(),
                             QSize(qRound(visible.width() * ratio), qRound(visible.height() * ratio)));
            QImage image = drawSheet(m_report, page, k * ratio, part);
            image.setDevicePixelRatio(ratio);
            ++m_renders;
            painter.drawImage(visible.topLeft(), image);
        }
        ++drawn;
        if (m_match && m_match->at.page == page) {
            const QRectF box(r.x() + m_match->box.x() * k, r.y() + m_match->box.y() * k,
                             m_match->box.width() * k, m_match->box.height() * k);
            painter.fillRect(box.adjusted(-1, -1, 1, 1), kMatchFill);
            painter.setPen(kMatchLine);
            painter.drawRect(box.adjusted(-1, -1, 1, 1));
        }
    }
    painter.end();

    // older pictures go when the kept ones grow too large; those just shown stay
    qsizetype bytes = 0;
    for (const Picture& p : m_pictures)
        bytes += p.image.sizeInBytes();
    // The pictures of the sheets just shown are at the back, moved there by pageImage, and the
    // loop keeps as many pictures as sheets were drawn. Three kept pictures of 48 MiB (144 MiB)
    // with two drawn lose only the oldest.
    while (bytes > kPicturesBudget && m_pictures.size() > size_t(drawn)) {
        bytes -= m_pictures.front().image.sizeInBytes();
        m_pictures.pop_front();
    }
    if (drawn > 0)
        emit painted();
}

// --- events ----------------------------------------------------------------------------------

void PreviewPages::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Fixed keeps the zoom and only fits the ranges; the fit modes compute the zoom again for the
    // new size.
    if (m_mode == ZoomMode::Fixed) {
        updateScrollBars();
        updateCurrentPage();
    } else {
        applyZoom(fittedZoom(), QPointF(viewport()->width() / 2.0, 0));
    }
}

// The deltas are ignored: positions come from the scroll values at paint time, so the whole
// viewport is repainted rather than moved.
void PreviewPages::scrollContentsBy(int, int)
{
    updateCurrentPage();
    viewport()->update();
}

void PreviewPages::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Ctrl and the wheel zoom about the pointer, a step for each notch
    m_wheel += event->angleDelta().y();
    const QPointF at = event->position();
    while (std::abs(m_wheel) >= 120) {
        const bool in = m_wheel > 0;
        m_wheel += in ? -120 : 120;
        zoomStep(in, at);
    }
    event->accept();
}

void PreviewPages::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    // Also the Equal key, since plus shares that key on many keyboard layouts.
    case Qt::Key_Equal:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    case Qt::Key_Home:
        goToPage(0);
        break;
    case Qt::Key_End:
        // With no sheets this asks for sheet -1, and goToPage returns without doing anything.
        goToPage(pageCount() - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace report
