#include "EditorFixture.h"

#include <QImage>
#include <QPainter>

namespace {

// The columns of an image in which any pixel is clearly red.
std::pair<int, int> redColumns(const QImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

} // namespace

// A field's name fills the width the layout reserved for it on any device it is painted on: the zoomed
// sheet is painted through a proxy whose resolution differs from the one the layout measured with, and
// a name drawn smaller left a gap before the text after it.
TEST_F(EditorTest, AFieldsNameFillsTheWidthTheLayoutGaveItOnAnyDevice)
{
    editor.insertMergeField(QStringLiteral("PLAČNIK NAZIV"), QStringLiteral("[OBRAZCI.\"PLACNIK_NAZIV\"]"));
    const QTextCharFormat format = formatAt(0);
    ASSERT_TRUE(rtf::isMergeField(format));
    ui::MergeFieldDrawer drawer;
    const QSizeF size = drawer.intrinsicSize(editor.document(), 0, format);
    ASSERT_GT(size.width(), 40);
    for (const int dotsPerInch : {72, 96, 144}) {
        SCOPED_TRACE(dotsPerInch);
        QImage image(int(size.width()) + 40, int(size.height()) + 20, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
        image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            drawer.drawObject(&painter, QRectF(QPointF(10, 10), size), editor.document(), 0, format);
        }
        const auto [first, last] = redColumns(image);
        ASSERT_GE(first, 0);
        EXPECT_NEAR(last - first + 1, size.width(), size.width() * 0.08);
    }
}
