#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace report {

// The grid of modules of a black-and-white picture, such as a barcode symbol stored as a bitmap:
// one pixel per module (QImage::Format_Mono, index 1 dark). A module is the largest square of pixels
// that every run of dark and light pixels, across and down, is a whole number of. A null image when
// the picture holds any other colour.
QImage moduleGrid(const QImage& picture);

// Draws the dark modules of a grid over box (painter units) as filled rectangles, neighbours joined
// into one rectangle where they line up, without antialiasing: edges stay sharp at any resolution.
void drawModules(QPainter& painter, const QRectF& box, const QImage& modules);

// The part of box a picture of the given size takes: the whole box, or with keepAspect the largest
// rectangle of the picture's proportions at the box's top left.
QRectF fitPicture(const QRectF& box, const QSizeF& pictureSize, bool keepAspect);

// The picture with its white pixels transparent.
QImage withWhiteTransparent(const QImage& picture);

} // namespace report
