#pragma once

#include "TextSearch.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <deque>
#include <optional>
#include <vector>

namespace report {

class PreparedReport;

// The sheets of a prepared report one below the other, as the preview shows them. A sheet is drawn
// through the report's own drawing path at the resolution it takes on the screen, only when it comes
// into view; the pictures of the sheets last seen are kept until the zoom changes.
class PreviewPages : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode
    {
        FitWidth, // the widest sheet fills the width of the view
        FitPage,  // the current sheet is seen whole
        Fixed     // zoom() times the sheet's real size on this screen
    };

    explicit PreviewPages(const PreparedReport& report, QWidget* parent = nullptr);

    int pageCount() const;
    // The sheet at the top of the view, from 0.
    int currentPage() const { return m_current; }
    // Brings the sheet's top to the top of the view.
    void goToPage(int page);

    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    // 1 is the sheet's real size: a millimetre on paper is a millimetre on the screen.
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    void zoomIn();
    void zoomOut();
    static constexpr qreal kMinZoom = 0.1;
    static constexpr qreal kMaxZoom = 8.0;
    // Screen pixels per millimetre of the sheet.
    qreal pixelsPerMm() const;

    // Where a sheet is in the view, in the viewport's pixels.
    QRect pageRect(int page) const;

    // Marks a found text and scrolls to it; clearMatch() takes the mark away.
    void showMatch(const TextMatch& match);
    void clearMatch();
    const std::optional<TextMatch>& match() const { return m_match; }

    // How many times a sheet was drawn for the view (each sheet once per zoom while it stays kept).
    int renderCount() const { return m_renders; }

signals:
    void currentPageChanged(int page);
    void zoomChanged();
    // The view showed at least one sheet.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The layout at the current zoom, in pixels of the whole column of sheets.
    int pageTop(int page) const;
    int pageHeight(int page) const;
    int pageWidth(int page) const;
    int contentWidth() const;
    int contentHeight() const;
    int pageAt(int y) const;

    void applyZoom(qreal zoom, QPointF anchor);
    // To the next zoom step, in or out; the point under the anchor stays.
    void zoomStep(bool in, QPointF anchor);
    qreal fittedZoom() const;
    void updateScrollBars();
    void updateCurrentPage();
    const QImage& pageImage(int page);

    const PreparedReport& m_report;
    std::vector<qreal> m_topsMm; // the sheets' heights summed up, m_topsMm[i] above sheet i
    qreal m_widestMm = 0;
    qreal m_tallestMm = 0;
    ZoomMode m_mode = ZoomMode::Fixed;
    qreal m_zoom = 1;
    int m_current = 0;
    std::optional<TextMatch> m_match;
    int m_wheel = 0; // wheel turns with Ctrl not yet taken as a zoom step

    struct Picture
    {
        int page;
        QImage image;
    };
    std::deque<Picture> m_pictures; // the most recently used last
    qreal m_picturesScale = 0;      // the device pixels per mm they were drawn at
    int m_renders = 0;
};

} // namespace report
