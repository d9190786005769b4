/*
 * Turns black-and-white pictures, such as barcode symbols stored as bitmaps, into grids of modules
 * and draws them with sharp edges, and fits and prepares other pictures for drawing. darkPixels
 * reads a picture into one byte per pixel. moduleGrid reduces that to one bit per module, using
 * the greatest common divisor of all run lengths. drawModules merges the grid's dark modules into
 * rectangles and scales them onto a box.
 */
#include "Picture.h"

#include <QPainter>

#include <numeric>
#include <vector>

namespace report {

namespace {
// The dark pixels of a picture of pure black and pure white, one byte each; empty for any other.
std::vector<quint8> darkPixels(const QImage& picture)
{
    const int w = picture.width(), h = picture.height();
    std::vector<quint8> dark(size_t(w) * h);
    const bool twoColours =
        (picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_MonoLSB) &&
        picture.colorCount() == 2;
    // Alpha is masked off, so a colour counts as black or white by its RGB alone.
    const QRgb c0 = twoColours ? picture.color(0) & 0xffffff : 0;
    const QRgb c1 = twoColours ? picture.color(1) & 0xffffff : 0;
    // Either colour order is accepted; any other two-colour table falls through to the per-pixel
    // check below.
    if (twoColours && ((c0 == 0 && c1 == 0xffffff) || (c0 == 0xffffff && c1 == 0))) {
        // a bitmap, as the stored symbols are: read its bits
        const QImage mono = picture.convertToFormat(QImage::Format_Mono);
        // The conversion keeps the colour table and puts each byte's first pixel in its highest
        // bit. The dark bit is black's index: table (white, black) gives 1.
        const quint8 darkBit = c1 == 0 ? 1 : 0;
        for (int y = 0; y < h; ++y) {
            const uchar* line = mono.constScanLine(y);
            quint8* out = dark.data() + size_t(y) * w;
            for (int x = 0; x < w; ++x)
                out[x] = ((line[x >> 3] >> (7 - (x & 7))) & 1) == darkBit;
        }
        return dark;
    }
    // For any other format, each pixel must be pure black or pure white; the first other colour
    // gives an empty result.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        quint8* out = dark.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x] & 0xffffff;
            if (c == 0)
                out[x] = 1;
            else if (c != 0xffffff)
                return {};
        }
    }
    return dark;
}
} // namespace

QImage moduleGrid(const QImage& picture)
{
    if (picture.isNull())
        return QImage();
    const int w = picture.width(), h = picture.height();
    const std::vector<quint8> dark = darkPixels(picture);
    if (dark.empty())
        return QImage();
    // the module: the greatest common divisor of every run's length across and down
    int module = 0;
    // gcd(0, run) is run, so the first run seeds the module. Once it reaches 1 nothing can raise
    // it, and the scan stops. Rows with runs 4, 2, 6 give 2.
    for (int y = 0; y < h && module != 1; ++y) {
        const quint8* line = dark.data() + size_t(y) * w;
        int run = 1;
        // x == w closes the row's last run, so a row of one colour also counts as a run.
        for (int x = 1; x <= w; ++x) {
            if (x < w && line[x] == line[x - 1]) {
                ++run;
            } else {
                module = std::gcd(module, run);
                run = 1;
            }
        }
    }
    for (int x = 0; x < w && module > 1; ++x) {
        int run = 1;
        for (int y = 1; y <= h; ++y) {
            if (y < h && dark[size_t(y) * w + x] == dark[size_t(y - 1) * w + x]) {
                ++run;
            } else {
                module = std::gcd(module, run);
                run = 1;
            }
        }
    }
    module = std::max(module, 1);
    // Each row's runs add up to w and each column's to h, so a module above 1 divides both
    // exactly: 42×42 pixels in runs of 2 give 21×21.
    QImage grid(w / module, h / module, QImage::Format_Mono);
    grid.setColorCount(2);
    grid.setColor(0, qRgb(255, 255, 255));
    grid.setColor(1, qRgb(0, 0, 0));
    grid.fill(0);
    for (int y = 0; y < grid.height(); ++y) {
        uchar* line = grid.scanLine(y);
        // A module is sampled at its top-left pixel, which stands for the whole square because
        // every run is a multiple of the module.
        const quint8* in = dark.data() + size_t(y) * module * w;
        for (int x = 0; x < grid.width(); ++x)
            if (in[size_t(x) * module])
                line[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return grid;
}

void drawModules(QPainter& painter, const QRectF& box, const QImage& modules)
{
    const int w = modules.width(), h = modules.height();
    if (w == 0 || h == 0)
        return;
    // runs of dark modules in each row; a run that continues one of the row above lengthens it
    std::vector<QRect> rects;
    std::vector<int> open, next; // indexes into rects of the previous row's runs, left to right
    for (int y = 0; y < h; ++y) {
        const uchar* line = modules.constScanLine(y);
        auto isDark = [line](int x) { return (line[x >> 3] >> (7 - (x & 7))) & 1; };
        next.clear();
        // o only moves forward: both rows' runs come left to right, so each run above is passed at
        // most once per row.
        size_t o = 0;
        for (int x = 0; x < w;) {
            if (!isDark(x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && isDark(x))
                ++x;
            while (o < open.size() && rects[open[o]].left() < start)
                ++o;
            // Only a run with both ends matching lengthens the rectangle above. Row 0110 under
            // 0110 grows one 2×2 rectangle, while 0111 under 0110 starts a new one.
            if (o < open.size() && rects[open[o]].left() == start && rects[open[o]].right() == x - 1) {
                rects[open[o]].setBottom(y);
                next.push_back(open[o]);
            } else {
                rects.emplace_back(start, y, x - start, 1);
                next.push_back(int(rects.size()) - 1);
            }
        }
        open.swap(next);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.translate(box.topLeft());
    painter.scale(box.width() / w, box.height() / h);
    painter.drawRects(rects.data(), int(rects.size()));
    painter.restore();
}

QRectF fitPicture(const QRectF& box, const QSizeF& pictureSize, bool keepAspect)
{
    if (!keepAspect || pictureSize.isEmpty())
        return box;
    // A box of 100×50 for a 200×200 picture gives a scale of 0.25, so the result is 50×50 at the
    // box's top left.
    const qreal scale = std::min(box.width() / pictureSize.width(), box.height() / pictureSize.height());
    return QRectF(box.topLeft(), pictureSize * scale);
}

QImage withWhiteTransparent(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xffffff) == 0xffffff)
                line[x] = 0;
    }
    return image;
}

} // namespace report
