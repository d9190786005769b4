/*
 * Checks a Windows metafile's bytes record by record before handing them to libwmf, then has
 * libwmf's SVG device turn them into SVG, which Qt's SVG renderer paints into an image.
 * isSaneMetafile expects the standard metafile header at the first byte, so a stream that starts
 * with a placeable header goes through stripPlaceableHeader first. renderMetafile runs the check
 * itself and returns nothing for a stream it rejects. Fields are read little-endian from raw
 * bytes, and each length is tested against the bytes left before the fields it covers are read;
 * the image is capped at MaxSide pixels a side.
 */
#include "platform/rtf/Metafile.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace rtf {

namespace {

// The longest side in pixels of a rendered image; bitmaps inside records may be up to ten times
// that.
constexpr int MaxSide = 2000;

std::uint32_t le32(const unsigned char* p)
{
    // The top byte is widened to unsigned first, so a byte of 0x80 or more does not shift into an
    // int's sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t le16(const unsigned char* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Signed reading for the placeable header's coordinates, which may be negative.
std::int16_t se16(const unsigned char* p)
{
    return std::int16_t(le16(p));
}

// The fewest parameter words of the records libwmf draws; 0 for a record without parameters.
int minimumWords(std::uint16_t Function)
{
    switch (Function) {
    case 0x001E: // SaveDC
    case 0x0035: // RealizePalette
        return 0;
    case 0x0102: // SetBkMode
    case 0x0103: // SetMapMode
    case 0x0104: // SetROP2
    case 0x0106: // SetPolyFillMode
    case 0x0107: // SetStretchBltMode
    case 0x0108: // SetTextCharExtra
    case 0x0127: // RestoreDC
    case 0x012A: // InvertRegion
    case 0x012B: // PaintRegion
    case 0x012C: // SelectClipRegion
    case 0x012D: // SelectObject
    case 0x012E: // SetTextAlign
    case 0x0139: // ResizePalette
    case 0x01F0: // DeleteObject
    case 0x0234: // SelectPalette
        return 1;
    case 0x0201: // SetBkColor
    case 0x0209: // SetTextColor
    case 0x020A: // SetTextJustification
    case 0x020B: // SetWindowOrg
    case 0x020C: // SetWindowExt
    case 0x020D: // SetViewportOrg
    case 0x020E: // SetViewportExt
    case 0x020F: // OffsetWindowOrg
    case 0x0211: // OffsetViewportOrg
    case 0x0213: // LineTo
    case 0x0214: // MoveTo
    case 0x0220: // OffsetClipRgn
    case 0x0228: // FillRegion
    case 0x0231: // SetMapperFlags
    case 0x0037: // SetPalEntries
    case 0x00F7: // CreatePalette
    case 0x0626: // Escape
        return 2;
    case 0x0410: // ScaleWindowExt
    case 0x0412: // ScaleViewportExt
    case 0x0415: // ExcludeClipRect
    case 0x0416: // IntersectClipRect
    case 0x0418: // Ellipse
    case 0x0419: // FloodFill
    case 0x041B: // Rectangle
    case 0x041F: // SetPixel
    case 0x0429: // FrameRegion
    case 0x02FC: // CreateBrushIndirect (style, colour, hatch)
        return 4;
    case 0x02FA: // CreatePenIndirect
    case 0x0548: // ExtFloodFill
        return 5;
    case 0x061C: // RoundRect
    case 0x061D: // PatBlt
        return 6;
    case 0x0817: // Arc
    case 0x081A: // Pie
    case 0x0830: // Chord
        return 8;
    case 0x02FB: // CreateFontIndirect
        return 9;
    default:
        return -1; // checked on its own, or a record libwmf passes over
    }
}

// A bitmap within a record: an uncompressed one whose pixels fit in the record.
bool saneDib(const unsigned char* p, qint64 Bytes)
{
    // Fields come from the 40-byte bitmap info header: its size, width, height, bits per pixel,
    // compression and colours used, at offsets 0, 4, 8, 14, 16 and 32.
    if (Bytes < 40)
        return false;
    const std::uint32_t header = le32(p);
    if (header < 40 || header > Bytes)
        return false;
    const std::int32_t width = std::int32_t(le32(p + 4));
    const std::int32_t height = std::int32_t(le32(p + 8));
    const int bits = le16(p + 14);
    const std::uint32_t compression = le32(p + 16);
    const std::uint32_t used = le32(p + 32);
    // A negative height marks a bitmap stored top-down, so both signs pass within ten times
    // MaxSide.
    if (width <= 0 || height == 0 || height < -MaxSide * 10 || width > MaxSide * 10 || height > MaxSide * 10)
        return false;
    if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || used > 256)
        return false;
    // Paletted bitmaps carry four bytes per colour, as many as the colours-used field says or
    // 2^bits when it is 0; rows are padded to whole 32-bit words. 10 pixels at 24 bits give (240 +
    // 31) / 32 = 8 words, 32 bytes a row; 5 rows after a 40-byte header need 200 bytes.
    const qint64 palette = bits <= 8 ? 4 * qint64(used != 0 ? used : (1u << bits)) : 0;
    const qint64 row = ((qint64(width) * bits + 31) / 32) * 4;
    return qint64(header) + palette + row * std::abs(qint64(height)) <= Bytes;
}

// Whether the record of Function with Words parameter words at p is long enough for what it says.
bool saneRecord(std::uint16_t Function, const unsigned char* p, qint64 Words)
{
    // Words counts parameter words only, the record's three header words excluded.
    const int minimum = minimumWords(Function);
    if (minimum >= 0)
        return Words >= minimum;
    switch (Function) {
    case 0x0324: // Polygon
    case 0x0325: // Polyline
        // The first word is the point count, each point two words after it: 7 words hold (7 - 1) /
        // 2 = 3 points.
        return Words >= 1 && le16(p) <= (Words - 1) / 2;
    case 0x0538: { // PolyPolygon
        if (Words < 1)
            return false;
        // The polygon count comes first, then one point count per polygon, then every point as two
        // words; the counts are checked to fit before they are read.
        const qint64 polygons = le16(p);
        if (polygons + 1 > Words)
            return false;
        qint64 points = 0;
        for (qint64 i = 0; i < polygons; ++i)
            points += le16(p + 2 + 2 * i);
        return 1 + polygons + 2 * points <= Words;
    }
    case 0x0521: // TextOut
        // A length word, the string padded to whole words, then two coordinate words: a 5-byte
        // string needs 1 + 3 + 2 = 6 words.
        return Words >= 1 && 1 + (qint64(le16(p)) + 1) / 2 + 2 <= Words;
    case 0x0A32: { // ExtTextOut
        if (Words < 4)
            return false;
        const qint64 length = le16(p + 4);
        const std::uint16_t options = le16(p + 6);
        // Either bit of 0x0006 in the options word puts a four-word rectangle ahead of the string,
        // after the four words of position, length and options.
        const qint64 rectangle = (options & 0x0006) ? 4 : 0;
        return 4 + rectangle + (length + 1) / 2 <= Words;
    }
    case 0x0940: // DIBBitBlt
        // Exactly 8 words is a record without a bitmap; a longer one has the bitmap after those
        // eight words (16 bytes), running to the record's end.
        return Words >= 8 && (Words == 8 || saneDib(p + 16, (Words - 8) * 2));
    case 0x0B41: // DIBStretchBlt
        return Words >= 10 && (Words == 10 || saneDib(p + 20, (Words - 10) * 2));
    case 0x0F43: // StretchDIB
        return Words >= 11 && saneDib(p + 22, (Words - 11) * 2);
    case 0x0142: // DIBCreatePatternBrush
        return Words >= 2 && saneDib(p + 4, (Words - 2) * 2);
    case 0x0922: // BitBlt and StretchBlt with device bitmaps, and regions: not drawn
    case 0x0B23:
    case 0x06FF:
    case 0x0436: // AnimatePalette
        // A false here rejects the whole metafile in isSaneMetafile, not only this record.
        return false;
    default:
        return true; // libwmf passes over records it does not know
    }
}

struct WmfApi
{
    // Destroyed with its holder, so each early return in renderMetafile releases the libwmf
    // instance.
    wmfAPI* Api = nullptr;
    ~WmfApi()
    {
        if (Api != nullptr)
            wmf_api_destroy(Api);
    }
};

} // namespace

bool isSaneMetafile(const QByteArray& Bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(Bytes.constData());
    const qint64 size = Bytes.size();
    // The 18-byte (nine-word) header plus at least one record's 6-byte start.
    if (size < 18 + 6)
        return false;
    const std::uint16_t type = le16(data);
    const std::uint16_t headerWords = le16(data + 2);
    const std::uint16_t version = le16(data + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return false;
    // libwmf takes room for the objects and for the largest record as the header says
    const qint64 objects = le16(data + 10);
    const qint64 largest = le32(data + 12);
    // Both come from the header: at most 4096 objects, and a largest record of at least 3 words
    // and no more words than the stream holds.
    if (objects > 4096 || largest < 3 || largest > size / 2)
        return false;
    qint64 at = 18;
    int records = 0;
    while (at + 6 <= size) {
        const qint64 words = le32(data + at);
        const std::uint16_t function = le16(data + at + 4);
        // A record's length in words includes its own three header words and must fit in the bytes
        // left and within the header's largest; a length under 3 would stop the walk from
        // advancing.
        if (words < 3 || words > (size - at) / 2 || words > largest)
            return false;
        // Function 0 is the end record; reaching it with every record before it accepted is the
        // only way to return true.
        if (function == 0x0000)
            return true;
        if (!saneRecord(function, data + at + 6, words - 3))
            return false;
        if (++records > 1'000'000)
            return false;
        at += words * 2;
    }
    return false; // no end record
}

PlaceableHeader stripPlaceableHeader(QByteArray& Bytes)
{
    PlaceableHeader header;
    const auto* data = reinterpret_cast<const unsigned char*>(Bytes.constData());
    // A stream shorter than 22 bytes or without the key in its first four bytes comes back
    // untouched, with the header as constructed.
    if (Bytes.size() < 22 || le32(data) != 0x9AC6CDD7u)
        return header;
    header.Present = true;
    // The bounding box is signed left, top, right, bottom at offsets 6 to 12, units per inch at
    // 14: 2880 units across at 1440 an inch give 192 pixels.
    const int width = std::abs(se16(data + 10) - se16(data + 6));
    const int height = std::abs(se16(data + 12) - se16(data + 8));
    const int inch = le16(data + 14);
    // A zero unit or an empty box leaves Size as constructed while Present stays set.
    if (inch > 0 && width > 0 && height > 0)
        header.Size = QSizeF(width * 96.0 / inch, height * 96.0 / inch);
    // Dropping the 22 bytes leaves the standard header at the start, as isSaneMetafile expects.
    Bytes.remove(0, 22);
    return header;
}

std::optional<QImage> renderMetafile(const QByteArray& Bytes)
{
    if (!isSaneMetafile(Bytes))
        return std::nullopt;
    QByteArray svg;
    {
        // The libwmf instance lives only in this block, so it is destroyed before the SVG is
        // parsed, on success and on every early return alike.
        WmfApi wmf;
        wmfAPI_Options options{};
        options.function = wmf_svg_function;
        // Drawing goes to libwmf's SVG device; non-fatal errors are ignored and no messages are
        // printed.
        const unsigned long flags =
            WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&wmf.Api, flags, &options) != wmf_E_None)
            return std::nullopt;
        QByteArray copy = Bytes; // libwmf reads from writable memory
        if (wmf_mem_open(wmf.Api, reinterpret_cast<unsigned char*>(copy.data()), long(copy.size())) !=
            wmf_E_None)
            return std::nullopt;
        wmfD_Rect bbox{};
        // The scan fills bbox with the picture's bounds, which the SVG device and the play below
        // both use.
        if (wmf_scan(wmf.Api, 0, &bbox) != wmf_E_None)
            return std::nullopt;
        unsigned int width = 0;
        unsigned int height = 0;
        // The size at 96 dots per inch both ways; a zero side leaves nothing to draw.
        if (wmf_display_size(wmf.Api, &width, &height, 96, 96) != wmf_E_None || width == 0 || height == 0)
            return std::nullopt;
        wmf_svg_t* device = WMF_SVG_GetData(wmf.Api);
        // A stream with no file collects the SVG in memory; destroying it below hands the text
        // over.
        device->out = wmf_stream_create(wmf.Api, nullptr);
        if (device->out == nullptr)
            return std::nullopt;
        device->Description = const_cast<char*>("picture");
        device->bbox = bbox;
        device->width = std::min(width, 100'000u);
        device->height = std::min(height, 100'000u);
        const wmf_error_t played = wmf_play(wmf.Api, 0, &bbox);
        char* text = nullptr;
        unsigned long length = 0;
        // The stream is destroyed and its text copied and freed even when playing failed, before
        // that failure returns.
        wmf_stream_destroy(wmf.Api, device->out, &text, &length);
        device->out = nullptr;
        if (text != nullptr) {
            svg = QByteArray(text, qsizetype(length));
            wmf_free(wmf.Api, text);
        }
        if (played != wmf_E_None)
            return std::nullopt;
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return std::nullopt;
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty())
        return std::nullopt;
    // 4000 x 1000 scales to 2000 x 500.
    if (size.width() > MaxSide || size.height() > MaxSide)
        size.scale(MaxSide, MaxSide, Qt::KeepAspectRatio);
    // Each side is at least one pixel after rounding, and the transparent fill leaves undrawn
    // areas clear.
    QImage image(std::max(1, qRound(size.width())), std::max(1, qRound(size.height())),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

} // namespace rtf
