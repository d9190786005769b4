/*
 * Edits rich text as it would lie on a printed sheet. PageTextEdit is a QTextEdit with no scroll
 * bars of its own: it draws merge fields through MergeFieldDrawer and selects a picture on a
 * click. It also scales a picture by a corner drag (m_resize holds the drag from press to
 * release), copies and pastes RTF, and moves Tab between table cells. PageView holds the edit in a
 * graphics scene through a proxy: updateSheet sizes it from the document's page layout, and
 * updateZoom scales it to the view's width.
 */
#include "platform/richedit/PageView.h"

#include "platform/richedit/TableEdit.h"

#include "platform/rtf/MergeField.h"
#include "platform/rtf/Picture.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Side, in viewport pixels, of the square handle on each corner of a selected picture; a press up
// to 2 pixels outside a handle still hits it.
constexpr qreal HandleSize = 7.0;
// During a drag, the scale never makes either side of a picture shorter than this.
constexpr qreal MinPictureSide = 8.0; // pixels
constexpr int SheetGap = 10;          // pixels of the view around the sheet

// One font both measures a merge field (intrinsicSize) and paints it (drawObject), so the two
// agree on its size.
QFont fieldFont(const QTextDocument* doc, const QTextFormat& format)
{
    QFont font = format.toCharFormat().font().resolve(doc->defaultFont());
    // Every property counts as set: a painter resolves a font against its own default font, which
    // would otherwise replace what the format and the document leave unmarked.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// The format of the character at Position.
QTextCharFormat formatAt(const QTextDocument* doc, int position)
{
    // characterCount includes the final paragraph separator, so the last real character is at
    // characterCount - 2: in "ab" (count 3) only 0 and 1 are valid. Any other position gives an
    // empty format, which is no image.
    if (position < 0 || position >= doc->characterCount() - 1)
        return {};
    QTextCursor cursor(const_cast<QTextDocument*>(doc));
    // A cursor reports the format of the character before it, so it is placed just after the one
    // asked for.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

bool isPictureAt(const QTextDocument* doc, int position)
{
    return formatAt(doc, position).isImageFormat();
}

// Copy offers both RTF types with the same data, and paste accepts either one.
const QString RtfMime = QStringLiteral("text/rtf");
const QString RtfApplicationMime = QStringLiteral("application/rtf");

} // namespace

// ---- merge fields

QString MergeFieldDrawer::label(const QTextFormat& format)
{
    // A name set under MergeFieldNameProperty is shown as it is; without one, the label comes from
    // the field's RTF text.
    const QString name = format.stringProperty(MergeFieldNameProperty);
    return name.isEmpty() ? rtf::mergeFieldName(format.stringProperty(rtf::MergeFieldTextProperty)) : name;
}

QSizeF MergeFieldDrawer::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    const QFont font = fieldFont(doc, format);
    QPaintDevice* device = doc->documentLayout()->paintDevice();
    // The layout's paint device, when there is one, gives the metrics the layout itself measured
    // with.
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    // as high as the font's ascent: the field's bottom is the line's baseline
    return {metrics.horizontalAdvance(label(format)), metrics.ascent()};
}

void MergeFieldDrawer::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                                  const QTextFormat& format)
{
    // The sheet may be painted on a device of another resolution than the one the layout measured
    // with (the zoomed view paints through a proxy): scale the name so that it fills exactly the
    // width the layout gave it, as the glyphs of the text around it do.
    const QFont font = fieldFont(doc, format);
    const QString text = label(format);
    const qreal painted = QFontMetricsF(font, painter->device()).horizontalAdvance(text);
    // Example: the layout gave the field 60 px and the painter's device measures the name at 75
    // px, so it is drawn at 0.8 in both directions. A name of no measurable width keeps a scale of
    // 1.
    const qreal scale = painted > 0 ? rect.width() / painted : 1.0;
    painter->save();
    painter->setFont(font);
    painter->setPen(Qt::red);
    // The origin is the rect's bottom left, which intrinsicSize put on the baseline. Save and
    // restore keep this font, pen and transform from reaching the rest of the sheet.
    painter->translate(rect.left(), rect.bottom());
    painter->scale(scale, scale);
    painter->drawText(QPointF(0, 0), text);
    painter->restore();
}

// ---- the text edit

PageTextEdit::PageTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The edit does not scroll itself: PageView makes the sheet at least as tall as the text and
    // scrolls it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAutoFillBackground(true);
    QPalette sheet = palette();
    sheet.setColor(QPalette::Window, Qt::white);
    sheet.setColor(QPalette::Base, Qt::white);
    sheet.setColor(QPalette::Text, Qt::black);
    setPalette(sheet);
    // a floating picture deleted or moved by undo leaves no gap in the text
    connect(this, &QTextEdit::textChanged, this, [this] { rtf::forgetRemovedFloats(document()); });
}

int PageTextEdit::selectedPicture() const
{
    // A picture counts as selected only when the selection is exactly one character and that
    // character is an image; the result is its position, or -1.
    const QTextCursor cursor = textCursor();
    if (cursor.selectionEnd() - cursor.selectionStart() == 1 &&
        isPictureAt(document(), cursor.selectionStart()))
        return cursor.selectionStart();
    return -1;
}

// The picture's rectangle in viewport coordinates, or an empty rect when the position holds no
// image or has not been laid out.
QRectF PageTextEdit::pictureRect(int position) const
{
    const QTextDocument* doc = document();
    const QTextCharFormat format = formatAt(doc, position);
    if (!format.isImageFormat())
        return {};
    const QTextBlock block = doc->findBlock(position);
    const QTextLayout* layout = block.layout();
    if (layout == nullptr)
        return {};
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // a picture with text around it is drawn where its frame floats
    if (QTextFrame* floating = rtf::floatingFrame(doc, position))
        return doc->documentLayout()->frameBoundingRect(floating).translated(-scroll);
    const QTextImageFormat image = format.toImageFormat();
    QSizeF size(image.width(), image.height());
    // A format with no usable width or height takes the image resource's size; without a resource
    // that size is empty too.
    if (size.width() <= 0 || size.height() <= 0) {
        const QImage resource =
            doc->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
        size = resource.size();
    }
    const QPointF origin = doc->documentLayout()->blockBoundingRect(block).topLeft();
    const qreal x = origin.x() + line.cursorToX(inBlock);
    // An inline picture stands on the baseline: with the line at y 100, ascent 12 and a picture 50
    // high, its top is at 62.
    const qreal top = origin.y() + line.y() + line.ascent() - size.height();
    return QRectF(QPointF(x, top), size).translated(-scroll);
}

int PageTextEdit::pictureAtPoint(const QPointF& point) const
{
    // The cursor nearest the point may fall before or after the picture's character, so both
    // neighbours are tried, each only if the point lies on its rectangle.
    const int hit = cursorForPosition(point.toPoint()).position();
    for (const int position : {hit - 1, hit})
        if (isPictureAt(document(), position) && pictureRect(position).contains(point))
            return position;
    // a floating picture stands beside the text the point is at
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            // A fragment may hold several image characters in a row, so each one that floats is
            // tried.
            for (int position = fragment.position(); position < fragment.position() + fragment.length();
                 ++position)
                if (rtf::floatingFrame(document(), position) != nullptr &&
                    pictureRect(position).contains(point))
                    return position;
        }
    }
    return -1;
}

QList<QRectF> PageTextEdit::pictureHandles() const
{
    const int picture = selectedPicture();
    if (picture < 0)
        return {};
    const QRectF r = pictureRect(picture);
    QList<QRectF> handles;
    // The corners go clockwise from the top left, so the handle two places on is always the
    // opposite corner, which a drag keeps fixed.
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
        handles.append(
            QRectF(corner - QPointF(HandleSize / 2, HandleSize / 2), QSizeF(HandleSize, HandleSize)));
    return handles;
}

// Gives each picture whose image is not yet a resource of the document one decoded from the data
// and kind stored in its format. A picture that cannot be decoded stays without one.
void PageTextEdit::restorePictureImages()
{
    QTextDocument* doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            if (doc->resource(QTextDocument::ImageResource, name).isValid())
                continue;
            const auto image =
                rtf::decodePicture(format.property(rtf::PictureDataProperty).toByteArray(),
                                   rtf::PictureKind(format.intProperty(rtf::PictureKindProperty)));
            if (image)
                doc->addResource(QTextDocument::ImageResource, name, *image);
        }
    }
}

QMimeData* PageTextEdit::createMimeDataFromSelection() const
{
    // The selection is copied into a separate document with the same default font, so the RTF is
    // written from the selection alone.
    QTextDocument copy;
    copy.setDefaultFont(document()->defaultFont());
    QTextCursor cursor(&copy);
    cursor.insertFragment(textCursor().selection());
    const QByteArray rtf = rtf::writeRtf(copy);
    auto* mime = new QMimeData;
    mime->setData(RtfMime, rtf);
    mime->setData(RtfApplicationMime, rtf);
    QString text = rtf::textWithMergeFields(copy);
    // Pictures and other embedded objects leave a replacement character in the text, which the
    // plain-text copy drops.
    text.remove(QChar::ObjectReplacementCharacter);
    mime->setText(text);
    return mime;
}

bool PageTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasFormat(RtfMime) || source->hasFormat(RtfApplicationMime) || source->hasImage() ||
           QTextEdit::canInsertFromMimeData(source);
}

void PageTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    // RTF is preferred over an image and over plain text, and text/rtf over application/rtf.
    if (source->hasFormat(RtfMime) || source->hasFormat(RtfApplicationMime)) {
        QTextDocument pasted;
        pasted.setDefaultFont(document()->defaultFont());
        QStringList problems;
        rtf::readRtf(source->data(source->hasFormat(RtfMime) ? RtfMime : RtfApplicationMime), pasted,
                     &problems);
        // The reader's problems are passed on in one signal, and only when there are any.
        if (!problems.isEmpty())
            emit picturesUnreadable(problems);
        if (pasted.defaultTextOption().wrapMode() == QTextOption::WrapAnywhere)
            rtf::setLineBreaking(*document(), true); // it has an overlong word

        // One edit block makes the whole paste a single undo step.
        cursor.beginEditBlock();
        cursor.insertFragment(QTextDocumentFragment(&pasted));
        cursor.endEditBlock();
        // Pictures whose image is not yet a resource of this document get one from their stored
        // data.
        restorePictureImages();
    } else if (source->hasImage()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        qvariant_cast<QImage>(source->imageData()).save(&buffer, "PNG");
        rtf::insertPicture(cursor, png, rtf::PictureKind::Png);
    } else {
        if (source->hasText() && rtf::hasOverlongWord(source->text()))
            rtf::setLineBreaking(*document(), true);
        // The base class inserts other text at the edit's own cursor, so the cursor handling below
        // is skipped.
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // cursor is a copy, so the edit's own cursor is moved to where the insertion ended.
    setTextCursor(cursor);
    ensureCursorVisible();
}

void PageTextEdit::keyPressEvent(QKeyEvent* event)
{
    // in a table Tab and Shift+Tab go from cell to cell, as in word processors
    const bool tab = event->key() == Qt::Key_Tab && !(event->modifiers() & ~Qt::KeypadModifier);
    const bool backtab = event->key() == Qt::Key_Backtab ||
                         (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ShiftModifier);
    if ((tab || backtab) && !isReadOnly() && textCursor().currentTable() != nullptr) {
        QTextCursor cursor = textCursor();
        if (tables::moveToCell(cursor, tab))
            setTextCursor(cursor);
        // Inside a table the key is consumed even when moveToCell returns false, so Tab never puts
        // a tab character into a cell.
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void PageTextEdit::mousePressEvent(QMouseEvent* event)
{
    // Each press is recorded so that the release can tell a click from a drag.
    m_pressAt = event->position();
    if (event->button() == Qt::LeftButton) {
        const QList<QRectF> handles = pictureHandles();
        for (int i = 0; i < handles.size(); ++i) {
            if (!handles[i].adjusted(-2, -2, 2, 2).contains(event->position()))
                continue;
            const int picture = selectedPicture();
            const QRectF r = pictureRect(picture);
            // The drag keeps the opposite corner fixed, and Current starts as the picture's
            // present rectangle.
            const QPointF anchor = handles[(i + 2) % 4].center(); // the opposite corner
            m_resize = Resize{picture, r, anchor, r};
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void PageTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_resize) {
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    // the picture scales as a whole: the drag's larger share decides, width and height follow it
    const QPointF p = event->position();
    const QPointF a = m_resize->Anchor;
    const QSizeF start = m_resize->Start.size();
    // Example: a 100×50 picture, anchor at (0,0) and pointer at (150,40) give ratios of 1.5 and
    // 0.8, so the scale is 1.5 and the rectangle is 150×75.
    qreal scale = std::max(std::abs(p.x() - a.x()) / start.width(), std::abs(p.y() - a.y()) / start.height());
    scale = std::max({scale, MinPictureSide / start.width(), MinPictureSide / start.height()});
    // For that picture the lower bound is 0.16 (8/50). A picture may not be dragged wider than the
    // viewport, but one already wider keeps at least scale 1.
    scale = std::min(scale, std::max<qreal>(1.0, viewport()->width() / start.width()));
    const QSizeF size = start * scale;
    // The rectangle grows from the anchor toward the side the pointer is on.
    const qreal x = p.x() < a.x() ? a.x() - size.width() : a.x();
    const qreal y = p.y() < a.y() ? a.y() - size.height() : a.y();
    m_resize->Current = QRectF(QPointF(x, y), size);
    viewport()->update();
    event->accept();
}

void PageTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_resize) {
        // The drag state is cleared before the document changes, so the repaint shows the handles
        // again and not the dashed outline.
        const Resize resize = *m_resize;
        m_resize.reset();
        QTextCursor cursor(document());
        cursor.setPosition(resize.Position);
        cursor.setPosition(resize.Position + 1, QTextCursor::KeepAnchor);
        // Width and height change only if the drag changed the size; either way the picture stays
        // selected.
        if (resize.Current.size() != resize.Start.size()) {
            QTextImageFormat format;
            format.setWidth(resize.Current.width());
            format.setHeight(resize.Current.height());
            cursor.mergeCharFormat(format);
        }
        setTextCursor(cursor);
        viewport()->update();
        emit pictureSelectionChanged();
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
    // A release counts as a click only for the left button within 3 pixels (Manhattan distance) of
    // the press; after a drag, the base class's text selection stands.
    if (event->button() != Qt::LeftButton || (event->position() - m_pressAt).manhattanLength() > 3)
        return;
    // a click on a picture selects it
    if (const int position = pictureAtPoint(event->position()); position >= 0) {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        emit pictureSelectionChanged();
    }
}

void PageTextEdit::paintEvent(QPaintEvent* event)
{
    // The text is painted first, and the outline and handles go over it with a cosmetic pen, one
    // device pixel wide at any zoom.
    QTextEdit::paintEvent(event);
    const QList<QRectF> handles = pictureHandles();
    if (handles.isEmpty() && !m_resize)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::black, 0));
    // During a drag only the dashed rectangle of the new size is drawn, without handles.
    if (m_resize) {
        painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter.drawRect(m_resize->Current);
        return;
    }
    painter.drawRect(pictureRect(selectedPicture()));
    painter.setBrush(Qt::white);
    for (const QRectF& handle : handles)
        painter.drawRect(handle);
}

// ---- the view

PageView::PageView(PageTextEdit* edit, QWidget* parent) : QGraphicsView(parent), m_edit(edit)
{
    // The edit sits in the scene through a proxy widget, so one view transform zooms the whole
    // sheet.
    auto* scene = new QGraphicsScene(this);
    setScene(scene);
    m_proxy = scene->addWidget(edit);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical scroll bar is always shown, so the viewport's width, which sets the zoom, does
    // not change when the sheet grows taller than the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundBrush(QColor(0xa0, 0xa0, 0xa0));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setFrameShape(QFrame::NoFrame);
    edit->viewport()->installEventFilter(this);
    scene->setFocusItem(m_proxy);
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::updateSheet()
{
    const rtf::PageLayout page = rtf::pageLayout(*m_edit->document());
    // Twips become view pixels, with a negative length counting as 0.
    const auto pixels = [](int twips) {
        return static_cast<int>(std::lround(std::max(twips, 0) / TwipsPerPixel));
    };
    // A sheet is never smaller than 40×40 pixels and the text never narrower than 20. The right
    // margin is whatever remains: width 800, left 100 and text 600 leave 100.
    const int width = std::max(pixels(page.PaperWidth), 40);
    const int height = std::max(pixels(page.PaperHeight), 40);
    // the text's width is that of the printed page, rounded once (not the two margins each)
    const int left = std::min(pixels(page.MarginLeft), width - 20);
    const int text =
        std::clamp(pixels(page.PaperWidth - page.MarginLeft - page.MarginRight), 20, width - left);
    const int top = std::min(pixels(page.MarginTop), height - 20);
    // Top and bottom margins together always leave at least 20 pixels of the sheet.
    const int bottom = std::clamp(pixels(page.MarginBottom), 0, height - 20 - top);
    const QMargins margins(left, top, width - left - text, bottom);
    m_edit->setPageMargins(margins);
    const qreal textHeight = m_edit->document()->documentLayout()->documentSize().height();
    // The sheet is at least one paper high and grows with the text, so a long document shows as
    // one tall sheet with page lines drawn over it.
    const int sheetHeight =
        std::max(height, static_cast<int>(std::ceil(margins.top() + textHeight + margins.bottom())));
    // The proxy is resized only when the size changes, since resizing the edit can reflow its
    // text.
    if (m_proxy->size() != QSizeF(width, sheetHeight))
        m_proxy->resize(width, sheetHeight);
    updateZoom();
    viewport()->update();
}

void PageView::updateZoom()
{
    const qreal width = std::max<qreal>(m_proxy->size().width(), 1);
    const qreal height = m_proxy->size().height();
    // The sheet's width plus SheetGap on each side fills the viewport: a 1020-pixel viewport and
    // an 800-pixel sheet give (1020 − 20) / 800 = 1.25. The zoom never drops below 0.05.
    const qreal zoom = std::max<qreal>(0.05, (viewport()->width() - 2 * SheetGap) / width);
    // The gap is divided by the zoom so that it stays SheetGap viewport pixels at any zoom.
    const QRectF area(-SheetGap / zoom, -SheetGap / zoom, width + 2 * SheetGap / zoom,
                      height + 2 * SheetGap / zoom);
    if (zoom == m_zoom && sceneRect() == area)
        return;
    m_zoom = zoom;
    setTransform(QTransform::fromScale(zoom, zoom));
    setSceneRect(area);
    emit sheetMoved();
}

void PageView::showCaret()
{
    // The caret rect is in the edit's viewport, so adding the viewport's position gives the edit's
    // coordinates, which the proxy maps into the scene. 16 pixels are kept visible above and below
    // it.
    const QRectF caret = QRectF(m_edit->cursorRect()).translated(m_edit->viewport()->pos());
    ensureVisible(m_proxy->mapRectToScene(caret), 0, 16);
}

QPointF PageView::sheetOrigin() const
{
    // The sheet's top left corner in global screen coordinates, after the view's zoom and scroll.
    return viewport()->mapToGlobal(viewportTransform().map(m_proxy->pos()));
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    updateZoom();
}

void PageView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // sheetMoved is emitted on scrolling as well as on a new zoom, whenever sheetOrigin may have
    // changed.
    emit sheetMoved();
}

void PageView::drawForeground(QPainter* painter, const QRectF&)
{
    // the margins as a faint frame around the text, and where each further page would begin
    const rtf::PageLayout page = rtf::pageLayout(*m_edit->document());
    const QRectF sheet(m_proxy->pos(), m_proxy->size());
    const QRect text = m_edit->viewport()->geometry();
    // The margins are read back from where the edit's viewport lies within the edit; QRect's right
    // and bottom are one less than left plus width.
    const QMargins margins(text.left(), text.top(), m_edit->width() - text.right() - 1,
                           m_edit->height() - text.bottom() - 1);
    painter->save();
    painter->setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 0, Qt::DotLine));
    const qreal pageHeight = page.PaperHeight / TwipsPerPixel;
    // The frame covers the first page's text only: it ends a bottom margin above the end of the
    // first page, or above the sheet's end if that comes first.
    const qreal textBottom = std::min(sheet.bottom(), sheet.top() + pageHeight) - margins.bottom();
    painter->drawRect(QRectF(QPointF(sheet.left() + margins.left(), sheet.top() + margins.top()),
                             QPointF(sheet.right() - margins.right(), textBottom)));
    painter->setPen(QPen(QColor(0x80, 0x80, 0x80), 0, Qt::DashLine));
    // A line is drawn at each further page height down the sheet; a paper height of 0 or less
    // draws none, and the guard keeps the loop from running forever.
    for (qreal y = sheet.top() + pageHeight; pageHeight > 0 && y < sheet.bottom(); y += pageHeight)
        painter->drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
    painter->restore();
}

bool PageView::eventFilter(QObject* watched, QEvent* event)
{
    // the sheet is never scrolled itself: the wheel scrolls the view
    if (watched == m_edit->viewport() && event->type() == QEvent::Wheel) {
        // The wheel event goes to the view's vertical scroll bar and is marked handled, so the
        // edit never receives it.
        QCoreApplication::sendEvent(verticalScrollBar(), event);
        return true;
    }
    return QGraphicsView::eventFilter(watched, event);
}

} // namespace ui
