#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <vector>

class QPaintDevice;

namespace report {

// A line of a text object as it is set in its box: where its baseline begins, its width, its
// font's ascent and descent, in mm from the box's top left corner.
struct LaidLine
{
    qreal x = 0;
    qreal baseline = 0;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    QString text;
};

// The device texts are measured on: fine enough that fonts keep their design metrics, so that a
// line breaks and is cut the same on every output.
const QPaintDevice& layoutDevice();

// Sets a text into a box: paragraphs at '\n', each wrapped at word boundaries (a word longer than
// the box broken anywhere) when wordWrap is on, else kept on one line; characters beyond the box's
// right edge and lines below its bottom are left out. Lines follow each other at the font's height
// (ascent plus descent) and take the box's alignment.
std::vector<LaidLine> layoutText(const QString& text, const QFont& font, const QSizeF& box, bool wordWrap,
                                 Qt::Alignment alignment);

} // namespace report
