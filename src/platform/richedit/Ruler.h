#pragma once

// A ruler of the letter editor: the page's width (or height) in centimetres at the editor's zoom
// and scroll position, the margins shaded, and a marker at each margin that is dragged to move it.

#include <QPointer>
#include <QWidget>

#include <optional>

namespace ui {

class RichEdit;

class RichEditRuler : public QWidget
{
    Q_OBJECT
public:
    // Start: the left (top) margin; End: the right (bottom) one.
    enum class Marker
    {
        Start,
        End
    };

    RichEditRuler(RichEdit* editor, Qt::Orientation orientation);

    Qt::Orientation orientation() const { return m_orientation; }
    // Where the marker stands along the ruler, in the ruler's coordinates.
    qreal markerPosition(Marker marker) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The paper's edge along the ruler, in the ruler's coordinates, and pixels per twip.
    qreal paperStart() const;
    qreal scale() const;
    qreal along(const QPointF& point) const;
    std::optional<Marker> markerAt(qreal position) const;

    QPointer<RichEdit> m_editor;
    Qt::Orientation m_orientation;
    std::optional<Marker> m_drag;
};

} // namespace ui
