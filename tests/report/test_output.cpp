/*
 * Checks the output side of reports. It covers how layoutText breaks, cuts and places lines in a
 * box, and how black-and-white pictures are read as grids of modules and drawn without grey edges.
 * It also checks how a picture column becomes a symbol item, an image item or nothing, and how
 * prepared sheets are written to PDF, kept in large numbers and painted at a device's own
 * resolution. All sizes are in millimetres. The TextLayout fixture measures its bold Courier New
 * font on report::layoutDevice, so boxes can be given in characters and lines.
 */
#include "PdfProbe.h"
#include "ReportFixture.h"
#include "platform/report/Picture.h"
#include "platform/report/TextLayout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// --- texts in their boxes --------------------------------------------------------------------

class TextLayout : public ::testing::Test
{
protected:
    // Font metrics come in device units and are divided by units per millimetre: at 96 dpi that is
    // 96 / 25.4, about 3.78 units a mm. The line height is converted with the horizontal dpi as
    // well.
    TextLayout()
    {
        report::FontStyle style;
        style.family = QStringLiteral("Courier New");
        style.pointSize = 6.75;
        style.bold = true;
        font = style.font();
        const QFontMetricsF fm(QFont(font, &report::layoutDevice()), &report::layoutDevice());
        const qreal unitsPerMm = report::layoutDevice().logicalDpiX() / 25.4;
        advance = fm.horizontalAdvance(u'M') / unitsPerMm;
        lineHeight = fm.height() / unitsPerMm;
    }
    // A box n characters wide.
    qreal chars(int n) const { return n * advance + 0.01; }

    // Keeps only the text of each laid line, in order, for comparison with the expected lines.
    std::vector<QString> texts(const QString& text, QSizeF box, bool wrap,
                               Qt::Alignment a = Qt::AlignLeft | Qt::AlignTop)
    {
        std::vector<QString> out;
        for (const report::LaidLine& l : report::layoutText(text, font, box, wrap, a))
            out.push_back(l.text);
        return out;
    }

    QFont font;
    qreal advance = 0;
    qreal lineHeight = 0;
};

TEST_F(TextLayout, TheTemplatesMonospacedFontKeepsItsDesignWidth)
{
    // Courier New and its metric twin: 1229/2048 of the size, so 35 characters fill the receipt's 51 mm
    EXPECT_NEAR(advance, 0.600098 * 6.75 * 25.4 / 72, 1e-4);
    // The expected advance is about 1.429 mm, and 51 / 1.429 is about 35.7, which truncates to 35.
    EXPECT_EQ(int(51 / advance), 35);
}

TEST_F(TextLayout, WrapsCutsAndLeavesOutWhatDoesNotFit)
{
    // Widths are in characters and heights in lines of the fixture's font. Each box gets the extra
    // 0.01 mm on both sides, so the counts are exact limits.
    const struct
    {
        const char* what;
        const char* text;
        int width, lines; // in characters and lines of the font
        bool wrap;
        std::vector<QString> expected;
    } cases[] = {
        {"wraps at word boundaries", "aaa bbb ccc", 8, 5, true, {"aaa bbb", "ccc"}},
        {"breaks a word longer than the box", "abcdefghijkl", 5, 5, true, {"abcde", "fghij", "kl"}},
        {"no wrap cuts at the right edge", "abcdefghij klm", 5, 5, false, {"abcde"}},
        {"no wrap keeps each line", "abc def\nghi", 20, 5, false, {"abc def", "ghi"}},
        {"lines below the bottom are left out", "one\ntwo\nthree", 10, 2, true, {"one", "two"}},
        {"a wrapped line below the bottom too", "aaa bbb ccc", 4, 2, true, {"aaa", "bbb"}},
        {"nothing when not one line fits", "aaa", 10, 0, true, {}},
        {"an empty text", "", 10, 3, true, {}},
    };
    for (const auto& c : cases) {
        // For example, "aaa bbb ccc" in a 4-character, 2-line box wraps into three lines, and the
        // third, "ccc", falls below the bottom and is left out.
        const QSizeF box(chars(c.width), c.lines * lineHeight + 0.01);
        EXPECT_EQ(texts(QString::fromUtf8(c.text), box, c.wrap), c.expected) << c.what;
    }
}

TEST_F(TextLayout, LinesFollowEachOtherAndTakeTheAlignment)
{
    const QSizeF box(chars(10), 5 * lineHeight);
    // The empty middle line produces no laid line, yet "cd" still sits two line heights below
    // "ab". The first baseline lies one ascent below the box top.
    const auto top = report::layoutText("ab\n\ncd", font, box, true, Qt::AlignLeft | Qt::AlignTop);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_NEAR(top[0].x, 0, 1e-9);
    EXPECT_NEAR(top[0].baseline, top[0].ascent, 1e-9);
    EXPECT_NEAR(top[1].baseline - top[0].baseline, 2 * lineHeight, 1e-6) << "an empty line keeps its place";
    EXPECT_NEAR(top[0].width, 2 * advance, 1e-6);

    const auto right = report::layoutText("ab", font, box, true, Qt::AlignRight | Qt::AlignBottom);
    ASSERT_EQ(right.size(), 1u);
    // Right and bottom alignment put the text's right end on the box's right edge and its descent
    // on the box's bottom.
    EXPECT_NEAR(right[0].x + right[0].width, box.width(), 1e-6);
    EXPECT_NEAR(right[0].baseline + right[0].descent, box.height(), 1e-6);

    const auto centre = report::layoutText("ab", font, box, true, Qt::AlignHCenter | Qt::AlignVCenter);
    ASSERT_EQ(centre.size(), 1u);
    // The box is 10 advances plus 0.01 mm wide and "ab" is 2 advances, so x is 4 advances plus
    // 0.005 mm.
    EXPECT_NEAR(centre[0].x, (box.width() - 2 * advance) / 2, 1e-6);
}

// --- pictures --------------------------------------------------------------------------------

// A random grid of modules, as QImage::Format_Mono (1 dark), and its picture at a scale with a
// border of white modules.
QImage randomGrid(int size)
{
    // Colour index 0 is white and 1 is black. The fixed seed 7 gives the same grid on every run,
    // and the pixel at (0, 0) is always set dark.
    QImage grid(size, size, QImage::Format_Mono);
    grid.setColorCount(2);
    grid.setColor(0, qRgb(255, 255, 255));
    grid.setColor(1, qRgb(0, 0, 0));
    QRandomGenerator random(7);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            grid.setPixel(x, y, random.bounded(2));
    grid.setPixel(0, 0, 1);
    return grid;
}

// FastTransformation copies each module into a scale × scale block of pure black or white, so no
// grey pixels appear at module edges.
QImage picture(const QImage& grid, int scale)
{
    return grid.convertToFormat(QImage::Format_RGB32)
        .scaled(grid.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Encodes the image into memory through a QBuffer, in the given format such as "BMP" or "PNG".
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Compares colour indices pixel by pixel, so both images must be indexed like the grid from
// randomGrid.
bool sameModules(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelIndex(x, y) != b.pixelIndex(x, y))
                return false;
    return true;
}

TEST(Pictures, ABlackAndWhitePictureIsReadAsItsGridOfModules)
{
    const QImage grid = randomGrid(21);
    // At each scale the picture must reduce back to the 21 × 21 grid, one pixel per module.
    for (int scale : {1, 2, 3, 5})
        EXPECT_TRUE(sameModules(report::moduleGrid(picture(grid, scale)), grid)) << "scale " << scale;

    QImage grey = picture(grid, 2);
    // A single grey or red pixel in an otherwise black-and-white picture means no grid is
    // returned; a null image gives none either.
    grey.setPixel(3, 3, qRgb(128, 128, 128));
    EXPECT_TRUE(report::moduleGrid(grey).isNull()) << "a grey pixel: not a symbol";
    QImage red = picture(grid, 2);
    red.setPixel(3, 3, qRgb(255, 0, 0));
    EXPECT_TRUE(report::moduleGrid(red).isNull());
    EXPECT_TRUE(report::moduleGrid(QImage()).isNull());
}

TEST(Pictures, ModulesAreDrawnSharpOnWhiteThatStaysPaper)
{
    const QImage grid = randomGrid(21);
    // 10 pixels a module at an offset of a quarter pixel: every module whole, no grey
    QImage page(240, 240, QImage::Format_ARGB32);
    page.fill(Qt::transparent);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        report::drawModules(painter, QRectF(10.25, 10.25, 210, 210), grid);
    }
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const QRgb centre = page.pixel(15 + x * 10, 15 + y * 10);
            EXPECT_EQ(centre, grid.pixelIndex(x, y) ? qRgb(0, 0, 0) : qRgba(0, 0, 0, 0)) << x << ", " << y;
        }
    }
    // Despite the antialiasing hint and the quarter-pixel offset, every pixel must be either full
    // black or fully transparent.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ASSERT_TRUE(page.pixel(x, y) == qRgb(0, 0, 0) || qAlpha(page.pixel(x, y)) == 0) << x << ", " << y;

    // With proportions kept, a 200 × 100 picture fitted into a 40 mm square gets 40 × 20 at the
    // box's top left; without, it fills the whole box.
    EXPECT_EQ(report::fitPicture(QRectF(5, 5, 40, 40), QSizeF(200, 100), true), QRectF(5, 5, 40, 20));
    EXPECT_EQ(report::fitPicture(QRectF(5, 5, 40, 40), QSizeF(200, 100), false), QRectF(5, 5, 40, 40));
}

TEST(Pictures, APictureColumnGivesASymbolAPictureOrNothing)
{
    const QImage grid = randomGrid(25);
    QImage photo(20, 10, QImage::Format_RGB32);
    photo.fill(qRgb(200, 30, 30));
    photo.setPixel(0, 0, qRgb(255, 255, 255));

    RowsTable rows;
    // Row 1 holds the grid at scale 2 as BMP, row 2 holds no picture, and row 3 holds a red PNG
    // photo with one white pixel.
    rows.add(1, "symbol", QVariant(), QVariant(), encoded(picture(grid, 2), "BMP"));
    rows.add(2, "none");
    rows.add(3, "photo", QVariant(), QVariant(), encoded(photo, "PNG"));
    const auto r = reportOver(
        rows, templateText({"report R", "dataset Rows", "page P", "band M masterdata 50", "data Rows",
                            "picture Pic 61 4.5 32.59 32.59", "field Rows.PIC", "transparent white"}));
    ASSERT_TRUE(r->prepare()) << r->errors().join(u'\n').toStdString();
    ASSERT_EQ(r->prepared().pageCount(), 1);
    const auto items = r->prepared().page(0)->items;
    // Row 2's band still takes its 50 mm but adds no item, which is why the photo's box is 100 mm
    // lower.
    ASSERT_EQ(items.size(), 2u) << "nothing for the empty column";
    const auto* symbol = std::get_if<report::SymbolItem>(&items[0]);
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(sameModules(symbol->modules, grid));
    // The template sets no margins, yet both offsets are 5 mm larger than the picture's place in
    // its band.
    EXPECT_EQ(symbol->box, QRectF(5 + 61, 5 + 4.5, 32.59, 32.59));
    const auto* image = std::get_if<report::ImageItem>(&items[1]);
    ASSERT_TRUE(image);
    // The 20 × 10 photo keeps its proportions inside the 32.59 mm square, so its height is half
    // the width.
    EXPECT_EQ(image->box, QRectF(5 + 61, 5 + 100 + 4.5, 32.59, 32.59 / 2)) << "its proportions kept";
    // "transparent white" turns the photo's white corner pixel clear, while the red pixels keep
    // their colour.
    EXPECT_EQ(qAlpha(image->image.pixel(0, 0)), 0) << "white shows the paper";
    EXPECT_EQ(image->image.pixel(1, 0), qRgb(200, 30, 30));

    // Appending an undecodable blob makes the next prepare fail, with one error that names the
    // picture component.
    rows.add(4, "broken", QVariant(), QVariant(), QByteArray("not a picture"));
    EXPECT_FALSE(r->prepare());
    ASSERT_EQ(r->errors().size(), 1);
    EXPECT_TRUE(r->errors().front().contains(QLatin1String("Pic"))) << r->errors().front().toStdString();
}

// --- sheets on devices -----------------------------------------------------------------------

TEST(Output, ThePdfHoldsPositionsAsTheTemplateAndTheMarginsGiveThem)
{
    RowsTable rows;
    rows.add(1, "Prva");
    rows.add(2, "Druga");
    // The margins are 7.7 mm left and 3.3 mm top, and the fonts are sized in pixels, one of them a
    // bold Courier New.
    const auto r =
        reportOver(rows, templateText({"report R", "dataset Rows", "page P", "margins 7.7 3.3 0 0",
                                       "band M masterdata 141.7", "data Rows", "text T 10.37 20.11 50 10",
                                       "font \"Courier New\" 9px bold", "line [Rows.\"NAME\"] x",
                                       "text U 133.33 0.07 50 10", "font Arial 13px", "line U"}));
    ASSERT_TRUE(r->prepare());
    QTemporaryDir dir;
    const QString file = dir.filePath("out.pdf");
    // The title passed here is read back below with pdfinfo.
    r->prepared().exportPdf(file, QStringLiteral("Naslov"));
    const PdfText text = readPdfText(file);
    ASSERT_EQ(text.pages.size(), 1u);
    // A4 as PDF files give it, in whole points: 595 x 842
    EXPECT_NEAR(text.pages[0].width(), 210, 0.1);
    EXPECT_NEAR(text.pages[0].height(), 297, 0.1);
    const struct
    {
        const char* word;
        QPointF at;
    } expected[] = {{"Prva", {7.7 + 10.37, 3.3 + 20.11}},
                    {"U", {7.7 + 133.33, 3.3 + 0.07}},
                    {"Druga", {7.7 + 10.37, 3.3 + 141.7 + 20.11}},
                    {"U", {7.7 + 133.33, 3.3 + 141.7 + 0.07}}};
    // Each word's nearest occurrence must start within 0.005 mm of margin plus offset. Row 2 is
    // shifted down by the 141.7 mm band, so "Druga" is expected at 18.07, 165.11.
    for (const auto& e : expected) {
        qreal best = 1e9;
        // find returns every occurrence of the word on the page; "U" appears once per band, so the
        // nearest one is taken.
        for (const PdfWord& w : text.find(0, QLatin1String(e.word)))
            best = std::min(best, QLineF(w.box.topLeft(), e.at).length());
        EXPECT_LT(best, 0.005) << e.word << " at " << e.at.x() << ", " << e.at.y();
    }
    EXPECT_TRUE(QString::fromUtf8(runTool("pdfinfo", {file})).contains(QLatin1String("Naslov")));
}

TEST(Output, ManySheetsAreStoredAndReadBackInAnyOrder)
{
    RowsTable rows;
    // A 280 mm band leaves room for one row on each sheet, so 600 rows give 600 sheets.
    for (int id = 1; id <= 600; ++id)
        rows.add(id, QStringLiteral("row%1").arg(id));
    const auto r = reportOver(
        rows, templateText({"report R", "dataset Rows", "page P", "band M masterdata 280", "data Rows",
                            "text T 0 0 50 10", "font Arial 10pt", "line [Rows.\"NAME\"]"}));
    ASSERT_TRUE(r->prepare());
    const report::PreparedReport& prepared = r->prepared();
    ASSERT_EQ(prepared.pageCount(), 600);
    // Sheets are read back out of order and sheet 300 twice, and each must still hold only its own
    // row's text, row number page + 1.
    for (int page : {599, 0, 300, 300, 17}) {
        const auto content = prepared.page(page);
        ASSERT_EQ(content->items.size(), 1u);
        EXPECT_EQ(std::get<report::TextRun>(content->items[0]).text, QStringLiteral("row%1").arg(page + 1));
    }
}

TEST(Output, ASheetDrawnAtAResolutionOfItsOwn)
{
    const QImage grid = randomGrid(21);
    RowsTable rows;
    rows.add(1, "Ime", QVariant(), QVariant(), encoded(picture(grid, 2), "BMP"));
    const auto r = reportOver(
        rows, templateText({"report R", "dataset Rows", "page P", "margins 0 0 0 0", "band M masterdata 50",
                            "data Rows", "picture Pic 10 10 21 21", "field Rows.PIC", "text T 40 10 50 10",
                            "font Arial 20pt", "line [Rows.\"NAME\"]"}));
    ASSERT_TRUE(r->prepare());
    // 254 dots per inch: 10 pixels a millimetre, and a module
    QImage sheet(2100, 600, QImage::Format_RGB32);
    sheet.setDotsPerMeterX(10000);
    sheet.setDotsPerMeterY(10000);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        r->prepared().drawPage(painter, 0);
    }
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            EXPECT_EQ(sheet.pixel(105 + x * 10, 105 + y * 10),
                      grid.pixelIndex(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    // Counts non-white pixels from 40 to 90 mm across and 10 to 20 mm down, where the text box
    // starts at 40, 10.
    int ink = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 400; x < 900; ++x)
            ink += sheet.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(ink, 500) << "the text is drawn beside the symbol";
}

} // namespace
