#pragma once

// The pictures of a document at a cursor: which one the cursor is at, its size and how text
// flows around it.

#include "platform/rtf/Picture.h"

#include <QSizeF>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;
class QWidget;

namespace ui::pictures {

inline constexpr qreal MillimetresPerPixel = 25.4 / 96.0;

// The picture the cursor is at: the one selected, else the one just before or after the caret;
// its position, or -1.
int pictureAt(const QTextCursor& cursor);

bool isPicture(QTextDocument* document, int position);
QTextImageFormat pictureFormat(QTextDocument* document, int position);
// Sets the picture's size in pixels, or how text flows around it; each one step of undo. A change
// of wrap may move the picture (into or out of its own frame): its new position, or -1.
void setPictureSize(QTextDocument* document, int position, const QSizeF& size);
int setPictureWrap(QTextDocument* document, int position, rtf::PictureWrap wrap);

// Asks for the picture's size in millimetres, the ratio of its sides kept; false when cancelled.
bool askPictureSize(QWidget* parent, QSizeF* pixels);

} // namespace ui::pictures
