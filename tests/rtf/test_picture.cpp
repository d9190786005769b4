/*
 * Tests the picture support. decodePicture is checked on good and damaged PNG, DIB and metafile
 * bytes, and readRtf on \pict groups with their preferred and fallback forms. Further tests cover
 * a write-and-read round trip, the scaling down of large photos, and insertPictureFile with files
 * of each kind. Each picture is a QTextImageFormat: PictureDataProperty holds its stored bytes,
 * while PictureKindProperty and PictureWrapProperty hold its kind and wrap. picturesOf collects
 * them in document order. Unreadable pictures are reported in readRtf's problem list or in
 * insertPictureFile's error text.
 */
#include "RtfSamples.h"

#include "platform/rtf/Metafile.h"
#include "platform/rtf/Picture.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace rtf;
using namespace rtf_test;

namespace {

// The pictures of a document in order.
std::vector<QTextImageFormat> picturesOf(const QTextDocument& Document)
{
    std::vector<QTextImageFormat> pictures;
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    pictures.push_back(it.fragment().charFormat().toImageFormat());
    return pictures;
}

QByteArray hex(const QByteArray& Bytes)
{
    // Lower-case hex digits, the form a \pict group carries its bytes in.
    return Bytes.toHex();
}

TEST(RtfPicture, DecodesEachKindAndRefusesDamagedOnes)
{
    const QByteArray png = tinyPng();
    const QByteArray wmf = wmfRectangle();
    QByteArray oversized = tinyDib();
    oversized[4] = char(0xFF); // width 0x7FFF00FF-ish: far more pixels than the data holds
    oversized[7] = char(0x7F);
    QByteArray hugeRecord = wmf; // the header claims a record of two gigabytes
    hugeRecord[12] = hugeRecord[13] = hugeRecord[14] = char(0xFF);
    hugeRecord[15] = char(0x3F);
    QByteArray recordPastEnd = wmf;
    recordPastEnd[18] = char(0x40); // the first record claims more words than there are
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        PictureKind Kind;
        QSize Size; // invalid: no picture
    } cases[] = {
        {"png", png, PictureKind::Png, QSize(3, 2)},
        {"dib", tinyDib(), PictureKind::Dib, QSize(2, 2)},
        {"metafile", wmf, PictureKind::Metafile,
         decodePicture(wmf, PictureKind::Metafile).value_or(QImage()).size()},
        {"truncated png", png.left(png.size() / 2), PictureKind::Png, QSize()},
        {"png read as jpeg", png, PictureKind::Jpeg, QSize()},
        {"dib with a huge width", oversized, PictureKind::Dib, QSize()},
        {"dib of a header only", tinyDib().left(40), PictureKind::Dib, QSize()},
        {"empty", QByteArray(), PictureKind::Dib, QSize()},
        {"metafile without end", wmfRectangle(Qt::blue, false), PictureKind::Metafile, QSize()},
        {"metafile record past its end", recordPastEnd, PictureKind::Metafile, QSize()},
        {"metafile claiming a huge record", hugeRecord, PictureKind::Metafile, QSize()},
        {"metafile cut short", wmf.left(40), PictureKind::Metafile, QSize()},
        {"garbage as metafile", QByteArray(64, '\x01'), PictureKind::Metafile, QSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // An invalid expected size means the bytes must be refused with no image; otherwise the
        // image must have that size.
        const auto image = decodePicture(c.Bytes, c.Kind);
        if (!c.Size.isValid()) {
            EXPECT_FALSE(image.has_value());
            continue;
        }
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), c.Size);
    }
    // the bitmap's rows are bottom-up and its bytes blue-green-red
    const QImage dib = *decodePicture(tinyDib(), PictureKind::Dib);
    EXPECT_EQ(QColor(dib.pixel(0, 1)), QColor(Qt::blue));
    EXPECT_EQ(QColor(dib.pixel(0, 0)), QColor(Qt::red));
}

TEST(RtfPicture, MetafileRectangleIsDrawn)
{
    const auto image = decodePicture(wmfRectangle(QColor(255, 0, 0)), PictureKind::Metafile);
    ASSERT_TRUE(image.has_value());
    // The centre must be opaque red and the pixel at (2, 2) fully transparent, so the image starts
    // transparent rather than filled.
    const QColor centre = image->pixelColor(image->width() / 2, image->height() / 2);
    EXPECT_EQ(centre.rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_EQ(image->pixelColor(2, 2).alpha(), 0); // outside the rectangle nothing is drawn
}

TEST(RtfPicture, ReadsPicturesOfRtf)
{
    const QByteArray png = tinyPng();
    const QByteArray dib = tinyDib();
    const QByteArray wmf = wmfRectangle();
    const struct
    {
        const char* Name;
        QByteArray Rtf;
        QByteArray Bytes; // empty: no picture
        PictureKind Kind;
        QSizeF Size;
        const char* Problem = nullptr; // the kind named in the problem reported, if any
    } cases[] = {
        {"png with goal size", "{\\pict\\pngblip\\picw3\\pich2\\picwgoal450\\pichgoal300\n" + hex(png) + "}",
         png, PictureKind::Png, QSizeF(30, 20)},
        {"png scaled",
         "{\\pict\\pngblip\\picw3\\pich2\\picwgoal450\\pichgoal300\\picscalex200\\picscaley50 " + hex(png) +
             "}",
         png, PictureKind::Png, QSizeF(60, 10)},
        {"png without sizes", "{\\pict\\pngblip " + hex(png) + "}", png, PictureKind::Png, QSizeF(3, 2)},
        {"png as binary",
         "{\\pict\\pngblip\\picwgoal150\\pichgoal150\\bin" + QByteArray::number(png.size()) + " " + png + "}",
         png, PictureKind::Png, QSizeF(10, 10)},
        {"dib", "{\\pict\\dibitmap0\\picw2\\pich2 " + hex(dib) + "}", dib, PictureKind::Dib, QSizeF(2, 2)},
        {"metafile of any mapping mode", "{\\pict\\wmetafile1\\picw2540\\pich1270 " + hex(wmf) + "}", wmf,
         PictureKind::Metafile, QSizeF(96, 48)},
        {"preferred form over its fallback",
         "{\\*\\shppict{\\pict\\pngblip " + hex(png) + "}}{\\nonshppict{\\pict\\dibitmap0 " + hex(dib) + "}}",
         png, PictureKind::Png, QSizeF(3, 2)},
        {"preferred form over its unreadable fallback",
         "{\\*\\shppict{\\pict\\pngblip " + hex(png) + "}}{\\nonshppict{\\pict\\emfblip 0100}}", png,
         PictureKind::Png, QSizeF(3, 2)},
        {"fallback for an enhanced metafile",
         "{\\*\\shppict{\\pict\\emfblip 0100}}{\\nonshppict{\\pict\\wmetafile8\\picw2540\\pich1270 " +
             hex(wmf) + "}}",
         wmf, PictureKind::Metafile, QSizeF(96, 48)},
        {"fallback for a damaged picture",
         "{\\*\\shppict{\\pict\\pngblip " + hex(png.left(20)) + "}}{\\nonshppict{\\pict\\dibitmap0 " +
             hex(dib) + "}}",
         dib, PictureKind::Dib, QSizeF(2, 2)},
        {"neither form readable",
         "{\\*\\shppict{\\pict\\emfblip 0100}}{\\nonshppict{\\pict\\pngblip " + hex(png.left(20)) + "}}",
         {},
         PictureKind::Png,
         {},
         "EMF"},
        {"preferred form without its fallback",
         "{\\*\\shppict{\\pict\\emfblip 0100}}",
         {},
         PictureKind::Png,
         {},
         "EMF"},
        {"shape's picture over its result",
         "{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\dibitmap0\\picw2\\pich2 " + hex(dib) +
             "}}}}{\\shprslt{\\pict\\pngblip " + hex(png) + "}}}",
         dib, PictureKind::Dib, QSizeF(2, 2)},
        {"result of a shape without a picture",
         "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}}{\\shprslt{\\pict\\pngblip " + hex(png) + "}}}",
         png, PictureKind::Png, QSizeF(3, 2)},
        {"enhanced metafile skipped", "{\\pict\\emfblip " + hex(png) + "}", {}, PictureKind::Png, {}, "EMF"},
        {"truncated png", "{\\pict\\pngblip " + hex(png.left(20)) + "}", {}, PictureKind::Png, {}, "PNG"},
        {"bad metafile",
         "{\\pict\\wmetafile8 " + hex(wmfRectangle(Qt::blue, false)) + "}",
         {},
         PictureKind::Png,
         {},
         "WMF"},
        {"binary count past the end",
         "{\\pict\\pngblip\\bin99999999999 " + png.left(10),
         {},
         PictureKind::Png,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument document;
        QStringList problems;
        // Each case sits between the words pred and po, so the checks can see that the text around
        // a picture survives.
        readRtf("{\\rtf1\\ansi pred " + c.Rtf + " po}", document, &problems);
        // A problem names the picture's number among the document's pictures and its kind in
        // brackets; each case has one picture, so the number is 1.
        EXPECT_EQ(problems,
                  c.Problem == nullptr
                      ? QStringList()
                      : QStringList(QStringLiteral("Slike št. 1 v besedilu (%1) ni mogoče prebrati, "
                                                   "zato je v dopisu ni.")
                                        .arg(QLatin1String(c.Problem))));
        const auto pictures = picturesOf(document);
        if (c.Bytes.isEmpty()) {
            EXPECT_TRUE(pictures.empty());
            // After a \bin picture only the start is checked. A refused picture elsewhere leaves
            // pred and po with both of their spaces.
            if (c.Rtf.contains("\\bin"))
                EXPECT_TRUE(document.toPlainText().startsWith(QStringLiteral("pred")));
            else
                EXPECT_EQ(document.toPlainText(), QStringLiteral("pred  po"));
            continue;
        }
        ASSERT_EQ(pictures.size(), 1u);
        const QTextImageFormat& picture = pictures.front();
        EXPECT_EQ(picture.property(PictureDataProperty).toByteArray(), c.Bytes);
        EXPECT_EQ(PictureKind(picture.intProperty(PictureKindProperty)), c.Kind);
        EXPECT_DOUBLE_EQ(picture.width(), c.Size.width());
        EXPECT_DOUBLE_EQ(picture.height(), c.Size.height());
        // The picture's name must resolve to an image resource held by the document, so it can be
        // shown.
        EXPECT_FALSE(document.resource(QTextDocument::ImageResource, QUrl(picture.name())).isNull());
        EXPECT_EQ(document.toPlainText(),
                  QStringLiteral("pred ") + QChar::ObjectReplacementCharacter + QStringLiteral(" po"));
    }
}

TEST(RtfPicture, RoundTripKeepsBytesSizesAndWrap)
{
    const struct
    {
        QByteArray Bytes;
        PictureKind Kind;
        double Width, Height;
        PictureWrap Wrap;
    } pictures[] = {
        {tinyPng(40, 30), PictureKind::Png, 80, 60, PictureWrap::InLine},
        {tinyDib(), PictureKind::Dib, 20, 20, PictureWrap::Both},
        {wmfRectangle(), PictureKind::Metafile, 50, 50, PictureWrap::Left},
        {tinyPng(5, 5, Qt::blue), PictureKind::Png, 0, 0, PictureWrap::None},
    };
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Slike: "));
    for (const auto& p : pictures)
        ASSERT_TRUE(insertPicture(cursor, p.Bytes, p.Kind, p.Width, p.Height, p.Wrap));
    cursor.insertText(QStringLiteral(" konec"));

    const QByteArray rtf = writeRtf(document);
    // Pictures are written in the \shppict form.
    EXPECT_TRUE(rtf.contains("{\\*\\shppict{\\pict"));
    // No line of the RTF is longer than 200 bytes, so a picture's hex is spread over lines.
    for (const QByteArray& line : rtf.split('\n'))
        EXPECT_LE(line.size(), 200);
    QTextDocument again;
    readRtf(rtf, again);
    EXPECT_EQ(again.toPlainText(), document.toPlainText());
    const auto read = picturesOf(again);
    ASSERT_EQ(read.size(), std::size(pictures));
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].property(PictureDataProperty).toByteArray(), pictures[i].Bytes);
        EXPECT_EQ(PictureKind(read[i].intProperty(PictureKindProperty)), pictures[i].Kind);
        EXPECT_EQ(PictureWrap(read[i].intProperty(PictureWrapProperty)), pictures[i].Wrap);
        // Sizes are compared with those of the written document's pictures rather than with the
        // requested ones, which covers the 0 x 0 request.
        EXPECT_DOUBLE_EQ(read[i].width(), picturesOf(document)[i].width());
        EXPECT_DOUBLE_EQ(read[i].height(), picturesOf(document)[i].height());
    }
    // Writing what was read gives the same bytes, so saving again changes nothing.
    EXPECT_EQ(writeRtf(again), rtf);
}

// The width of the text on the letter's default page, in pixels: 11906 - 2 x 1882 twips.
constexpr double TextWidth = (11906 - 2 * 1882) / 15.0;

// A photo of today's cameras: 8000 x 6000 pixels, as JPEG.
QByteArray cameraPhoto()
{
    QImage photo(8000, 6000, QImage::Format_Grayscale8);
    for (int y = 0; y < photo.height(); ++y)
        std::memset(photo.scanLine(y), y * 255 / photo.height(), photo.width());
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 80);
    return jpeg;
}

// A photo of any size is taken, as wide as the text at most and kept at no more than 300 dots per
// inch at that size, both from its file and from RTF; a picture that cannot be read is named.
TEST(RtfPicture, TakesPhotosAtTheResolutionTheyAreShownAt)
{
    const QByteArray photo = cameraPhoto();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("foto.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(photo);
    file.close();
    QTextDocument inserted;
    QTextCursor cursor(&inserted);
    QString error;
    // The photo is taken once from its file and once from RTF below, and both documents must end
    // the same.
    EXPECT_TRUE(insertPictureFile(cursor, file.fileName(), &error)) << error.toStdString();
    QTextDocument read;
    QStringList problems;
    // The photo in RTF at its full 8000 x 6000, followed by a PNG of a few bytes and an EMF, the
    // second and third pictures, which must be reported and left out.
    readRtf("{\\rtf1\\ansi {\\pict\\jpegblip\\picw8000\\pich6000 " + photo.toHex() +
                "}{\\pict\\pngblip 89504e470d0a}{\\pict\\emfblip 0100}}",
            read, &problems);
    for (const QTextDocument* document : {&inserted, &read}) {
        const auto pictures = picturesOf(*document);
        ASSERT_EQ(pictures.size(), 1u);
        // Either way the photo is as wide as the text, 542.8 pixels, and 542.8 x 6000 / 8000 =
        // 407.1 high.
        EXPECT_DOUBLE_EQ(pictures[0].width(), TextWidth);
        EXPECT_DOUBLE_EQ(pictures[0].height(), TextWidth * 6000 / 8000);
        const QByteArray stored = pictures[0].property(PictureDataProperty).toByteArray();
        EXPECT_EQ(PictureKind(pictures[0].intProperty(PictureKindProperty)), PictureKind::Jpeg);
        EXPECT_LT(stored.size(), photo.size());
        const QSize kept = decodePicture(stored, PictureKind::Jpeg).value_or(QImage()).size();
        // The stored JPEG is encoded again, smaller: 542.8 / 96 x 300 ≈ 1696 pixels wide and about
        // 1272 high, within 2 pixels.
        EXPECT_NEAR(kept.width(), TextWidth / 96 * 300, 2) << "300 dots per inch of the shown width";
        EXPECT_NEAR(kept.height(), TextWidth * 6000 / 8000 / 96 * 300, 2);
    }
    // The problems number pictures by their place in the RTF, counting the photo as the first.
    EXPECT_EQ(problems,
              QStringList(
                  {QStringLiteral("Slike št. 2 v besedilu (PNG) ni mogoče prebrati, zato je v dopisu ni."),
                   QStringLiteral("Slike št. 3 v besedilu (EMF) ni mogoče prebrati, zato je v dopisu ni.")}));
}

// A photo kept at the resolution it is shown at is not scaled again when the letter is stored and
// read again: its size in twips, a little off its size in pixels, would otherwise make it a pixel
// smaller and encode it again, losing a little of it each time.
TEST(RtfPicture, KeepsAScaledPhotoAsItIsWhenStoredAgain)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // 101.98 x 76.485 keeps the photo's 4:3 shape. In twips the width is 101.98 x 15 = 1529.7,
    // which a whole twip count cannot hold, so what is read back differs slightly from this size.
    ASSERT_TRUE(insertPicture(cursor, cameraPhoto(), PictureKind::Jpeg, 101.98, 76.485));
    const QByteArray kept = picturesOf(document).at(0).property(PictureDataProperty).toByteArray();
    ASSERT_LT(kept.size(), cameraPhoto().size());
    QByteArray rtf = writeRtf(document);
    // Two rounds of reading and writing: the stored bytes must stay those first kept, not be
    // scaled and encoded again.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QTextDocument again;
        readRtf(rtf, again);
        const auto pictures = picturesOf(again);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].property(PictureDataProperty).toByteArray(), kept);
        rtf = writeRtf(again);
    }
}

// The header of a PNG of Width x Height pixels of 8-bit RGBA, its pixels cut off.
QByteArray pngHeaderOnly(quint32 Width, quint32 Height)
{
    // Appends Value as four bytes, most significant first.
    const auto big32 = [](QByteArray& Bytes, quint32 Value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            Bytes += char((Value >> shift) & 0xFF);
    };
    QByteArray chunk("IHDR");
    big32(chunk, Width);
    big32(chunk, Height);
    // Five more bytes after the width and height make the chunk's data 13 bytes.
    chunk += QByteArray("\x08\x06\x00\x00\x00", 5);
    // PNG's CRC-32 over the chunk's type and data together, 4 + 13 = 17 bytes, bit by bit with the
    // reflected polynomial; it is inverted when written.
    quint32 crc = 0xFFFFFFFF;
    for (const char c : chunk) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The chunk's length counts only its data: 4 + 4 + 5 = 13.
    big32(png, 13);
    png += chunk;
    big32(png, ~crc);
    big32(png, 1000); // the pixels' chunk begins, and the file ends
    png += "IDAT";
    return png;
}

TEST(RtfPicture, InsertsPictureFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bmp("BM");
    // A BMP file: BM, the file size, a reserved zero and the offset of the pixels, 54 = 14 + 40,
    // in front of the DIB.
    put32(bmp, 14 + tinyDib().size());
    put32(bmp, 0);
    put32(bmp, 54);
    bmp += tinyDib();
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 4, QImage::Format_RGB32).save(&buffer, "JPEG");
    }
    const struct
    {
        const char* File;
        QByteArray Bytes;
        QByteArray Stored; // empty: refused
        PictureKind Kind;
        QSizeF Size;
        const char* Error;
    } cases[] = {
        {"a.bmp", bmp, tinyDib(), PictureKind::Dib, QSizeF(2, 2), ""},
        {"b.wmf", placeableHeader(1440, 720, 1440) + wmfRectangle(), wmfRectangle(), PictureKind::Metafile,
         QSizeF(96, 48), ""},
        // wider than the text between the page's margins: as wide as the text
        {"c.WMF", wmfRectangle(), wmfRectangle(), PictureKind::Metafile,
         QSizeF(decodePicture(wmfRectangle(), PictureKind::Metafile).value_or(QImage()).size())
             .scaled(TextWidth, 1e6, Qt::KeepAspectRatio),
         ""},
        {"d.png", tinyPng(), tinyPng(), PictureKind::Png, QSizeF(3, 2), ""},
        {"e.jpeg", jpeg, jpeg, PictureKind::Jpeg, QSizeF(8, 4), ""},
        {"f.png", "not a picture", {}, PictureKind::Png, {}, "Slike \"f.png\" ni mogoče prebrati."},
        {"g.bmp", "BM", {}, PictureKind::Png, {}, "Datoteka \"g.bmp\" ni slika BMP."},
        // a header of a few bytes claiming 120 megapixels takes no memory for them
        {"i.png", pngHeaderOnly(10000, 12000), {}, PictureKind::Png, {}, "Slika \"i.png\" je prevelika."},
        {"h.gif",
         "GIF89a",
         {},
         PictureKind::Png,
         {},
         "Vrsta slike \"h.gif\" ni podprta (BMP, WMF, PNG ali JPEG)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        QFile file(dir.filePath(c.File));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Bytes);
        file.close();
        QTextDocument document;
        QTextCursor cursor(&document);
        QString error;
        // The error text stays empty when the picture is inserted.
        const bool inserted = insertPictureFile(cursor, file.fileName(), &error);
        EXPECT_EQ(inserted, !c.Stored.isEmpty());
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
        const auto pictures = picturesOf(document);
        if (!inserted) {
            EXPECT_TRUE(pictures.empty());
            continue;
        }
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].property(PictureDataProperty).toByteArray(), c.Stored);
        EXPECT_EQ(PictureKind(pictures[0].intProperty(PictureKindProperty)), c.Kind);
        EXPECT_DOUBLE_EQ(pictures[0].width(), c.Size.width());
        EXPECT_DOUBLE_EQ(pictures[0].height(), c.Size.height());
    }
    QTextDocument document;
    QTextCursor cursor(&document);
    QString error;
    // A missing file gets the same message as one that cannot be read.
    EXPECT_FALSE(insertPictureFile(cursor, dir.filePath("missing.png"), &error));
    EXPECT_EQ(error, QStringLiteral("Slike \"missing.png\" ni mogoče prebrati."));
}

} // namespace
