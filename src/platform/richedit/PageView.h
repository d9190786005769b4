#pragma once

// The editor's inner parts: the text edit that is the sheet (its viewport the area between the
// margins), and the view that shows the sheet scaled to its width.

#include "platform/rtf/Document.h"

#include <QGraphicsView>
#include <QTextEdit>
#include <QTextObjectInterface>

#include <optional>

class QGraphicsProxyWidget;

namespace ui {

// One twip in the document's pixels (96 per inch).
inline constexpr qreal TwipsPerPixel = 15.0;

// The name a merge field was inserted with (the editor's own; read fields show their text's name).
inline constexpr int MergeFieldNameProperty = QTextFormat::UserProperty + 40;

// Draws a merge field as its name in red, in the field's font, standing on the baseline.
class MergeFieldDrawer : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    // The name a field of this format shows.
    static QString label(const QTextFormat& format);
};

// The text edit of the sheet: RTF on the clipboard, pictures selected by a click and resized by
// their corner handles.
class PageTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit PageTextEdit(QWidget* parent = nullptr);

    // The sheet's margins around the text, in pixels.
    void setPageMargins(const QMargins& margins) { setViewportMargins(margins); }

    // The picture selected (the selection is exactly one picture): its position, or -1.
    int selectedPicture() const;
    // Where the picture at Position is drawn, in the viewport's coordinates.
    QRectF pictureRect(int position) const;
    // The picture drawn at Point of the viewport, or -1.
    int pictureAtPoint(const QPointF& point) const;
    // The corner handles of the selected picture, in the viewport's coordinates.
    QList<QRectF> pictureHandles() const;

    // Gives each picture of the document whose image the document lacks (one pasted from another
    // document) its image again, drawn from the bytes it carries.
    void restorePictureImages();

signals:
    void pictureSelectionChanged();
    // Pictures of pasted RTF could not be read: a sentence in Slovenian for each.
    void picturesUnreadable(const QStringList& problems);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Resize
    {
        int Position;
        QRectF Start;
        QPointF Anchor; // the corner opposite the one dragged
        QRectF Current;
    };
    std::optional<Resize> m_resize;
    QPointF m_pressAt;
};

// Shows the sheet (the text edit, at the page's size in pixels) scaled so that it fills the
// view's width; scrolls vertically only.
class PageView : public QGraphicsView
{
    Q_OBJECT
public:
    PageView(PageTextEdit* edit, QWidget* parent = nullptr);

    qreal zoom() const { return m_zoom; }
    // Sizes the sheet for the page and the document's height.
    void updateSheet();
    // Scrolls so that the caret is in sight.
    void showCaret();
    // Where the sheet's top left corner is, in global coordinates.
    QPointF sheetOrigin() const;

signals:
    // The zoom or the scroll position changed: the sheet moved on the screen.
    void sheetMoved();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateZoom();

    PageTextEdit* m_edit;
    QGraphicsProxyWidget* m_proxy;
    qreal m_zoom = 1.0;
};

} // namespace ui
