#include "platform/rtf/Picture.h"

#include "platform/rtf/Document.h"
#include "platform/rtf/Metafile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace rtf {

namespace {

// Pictures larger than this many pixels (a photo of today's best cameras) are not decoded: a damaged
// header must not make us allocate gigabytes.
constexpr qint64 MaxPixels = 120'000'000;
// Nor is a picture whose image would take more memory than this once decoded: a JPEG is decoded at
// the size it is kept at, so that any photo fits; other kinds are decoded whole before they are
// scaled, and a forged header of a few bytes must not take a gigabyte. A page of A4 scanned at 600
// dots per inch takes 140 MB, a photo of 48 megapixels 183 MB at its own size.
constexpr qint64 MaxDecodedBytes = 192 * 1024 * 1024;
// A picture is kept with at most this many dots per inch at the size it is shown at.
constexpr double MaxDotsPerInch = 300;
// It is scaled down only when it has clearly more dots than that: one scaled already, whose shown
// size comes back a little smaller from the twips it is stored in, is kept as it is rather than
// encoded again (and a little worse) every time its letter is read.
constexpr double ScaleAbove = 1.1;

std::uint32_t le32(const QByteArray& Bytes, qsizetype At)
{
    if (At < 0 || At + 4 > Bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.constData() + At);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t le16(const QByteArray& Bytes, qsizetype At)
{
    if (At < 0 || At + 2 > Bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.constData() + At);
    return std::uint16_t(p[0] | (p[1] << 8));
}

void appendLe32(QByteArray& Bytes, std::uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes += char((Value >> (8 * i)) & 0xFF);
}

// A device-independent bitmap as a BMP file: the 14-byte file header in front, whose last field
// is where the pixels start (after the info header, the colour masks and the palette).
std::optional<QByteArray> bmpFileOfDib(const QByteArray& Dib)
{
    const std::uint32_t headerSize = le32(Dib, 0);
    if (headerSize != 12 && headerSize < 40)
        return std::nullopt;
    if (headerSize > std::uint32_t(Dib.size()))
        return std::nullopt;
    qint64 palette = 0;
    if (headerSize == 12) {
        const int bits = le16(Dib, 10);
        if (bits <= 8)
            palette = qint64(3) << bits;
    } else {
        const std::int32_t width = std::int32_t(le32(Dib, 4));
        const std::int32_t height = std::int32_t(le32(Dib, 8));
        const qint64 pixels =
            qint64(width < 0 ? -qint64(width) : width) * qint64(height < 0 ? -qint64(height) : height);
        if (width == 0 || height == 0 || pixels > MaxPixels)
            return std::nullopt;
        const int bits = le16(Dib, 14);
        const std::uint32_t compression = le32(Dib, 16);
        const std::uint32_t used = le32(Dib, 32);
        if (used > 256)
            return std::nullopt;
        if (used != 0)
            palette = qint64(used) * 4;
        else if (bits <= 8)
            palette = qint64(4) << bits;
        if (headerSize == 40 && (compression == 3 || compression == 6))
            palette += compression == 3 ? 12 : 16; // the colour masks follow a short header
    }
    const qint64 offset = 14 + qint64(headerSize) + palette;
    if (offset > 14 + Dib.size())
        return std::nullopt;
    QByteArray file("BM");
    appendLe32(file, std::uint32_t(14 + Dib.size()));
    appendLe32(file, 0);
    appendLe32(file, std::uint32_t(offset));
    file += Dib;
    return file;
}

// A bitmap's bytes as Qt's reader of its kind reads them, its size and image format known from its
// header before it is decoded.
class BitmapFile
{
public:
    BitmapFile(const QByteArray& Bytes, PictureKind Kind)
        : File(Kind == PictureKind::Dib ? bmpFileOfDib(Bytes).value_or(QByteArray()) : Bytes), Buffer(&File)
    {
        Buffer.open(QIODevice::ReadOnly);
        Reader.setDevice(&Buffer);
        Reader.setFormat(Kind == PictureKind::Png ? "PNG" : Kind == PictureKind::Jpeg ? "JPEG" : "BMP");
        Reader.setDecideFormatFromContent(false);
        // ours is MaxDecodedBytes; Qt's own would refuse an ordinary photo
        Reader.setAllocationLimit(int(MaxDecodedBytes / (1024 * 1024)));
        Scalable = Kind == PictureKind::Jpeg;
        Natural = Reader.size();
    }

    // Whether the header claims more pixels than any picture is decoded with.
    bool tooManyPixels() const
    {
        return Natural.isValid() && qint64(Natural.width()) * Natural.height() > MaxPixels;
    }

    // The picture's own size; invalid when the header is none of its kind or claims too many pixels.
    QSize size() const
    {
        if (!Natural.isValid() || Natural.isEmpty() || tooManyPixels())
            return {};
        return Natural;
    }

    // Whether the picture decoded for Target (its own size or smaller) fits MaxDecodedBytes.
    bool fits(const QSize& Target)
    {
        const QSize decoded = Scalable ? Target : size();
        const QImage::Format format = Reader.imageFormat();
        const qint64 bytesPerPixel =
            format == QImage::Format_Invalid ? 8 : (QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
        return decoded.isValid() &&
               qint64(decoded.width()) * decoded.height() * bytesPerPixel <= MaxDecodedBytes;
    }

    QImage read(const QSize& Target)
    {
        if (Target != size())
            Reader.setScaledSize(Target);
        return Reader.read();
    }

private:
    QByteArray File;
    QBuffer Buffer;
    QImageReader Reader;
    bool Scalable = false;
    QSize Natural;
};

// Whether a bitmap is left out for the memory its image would take (a JPEG, decoded at the size it
// is kept at, only for its header's count of pixels).
bool pictureTooLarge(const QByteArray& Bytes, PictureKind Kind)
{
    if (Kind == PictureKind::Metafile)
        return false;
    BitmapFile file(Bytes, Kind);
    const QSize natural = file.size();
    return natural.isValid() ? Kind != PictureKind::Jpeg && !file.fits(natural) : file.tooManyPixels();
}

QString resourceName(const QByteArray& Bytes, PictureKind Kind)
{
    const QByteArray hash = QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1).toHex();
    return QStringLiteral("picture-%1-%2").arg(int(Kind)).arg(QString::fromLatin1(hash));
}

} // namespace

std::optional<QImage> decodePicture(const QByteArray& Bytes, PictureKind Kind)
{
    std::optional<DecodedPicture> decoded = decodePicture(Bytes, Kind, QSizeF());
    if (!decoded)
        return std::nullopt;
    return std::move(decoded->Image);
}

namespace {

// The bitmap of File (read from Bytes) decoded for being shown at Shown, as decodePicture below.
std::optional<DecodedPicture> decodeBitmap(BitmapFile& File, const QByteArray& Bytes, PictureKind Kind,
                                           const QSizeF& Shown)
{
    const QSize natural = File.size();
    if (!natural.isValid())
        return std::nullopt;
    QSize target = natural;
    if (Shown.width() > 0 && Shown.height() > 0) {
        const QSize enough(int(std::ceil(Shown.width() * MaxDotsPerInch / 96.0)),
                           int(std::ceil(Shown.height() * MaxDotsPerInch / 96.0)));
        if (natural.width() > enough.width() * ScaleAbove && natural.height() > enough.height() * ScaleAbove)
            target = natural.scaled(enough, Qt::KeepAspectRatioByExpanding);
    }
    if (!File.fits(target))
        return std::nullopt;
    const bool scaled = target != natural;
    QImage image = File.read(target);
    if (image.isNull())
        return std::nullopt;
    if (!scaled)
        return DecodedPicture{Bytes, Kind, std::move(image)};
    // the picture is kept at the resolution it is shown at, not at the camera's
    QByteArray smaller;
    QBuffer out(&smaller);
    out.open(QIODevice::WriteOnly);
    const bool photo = Kind == PictureKind::Jpeg;
    if (!image.save(&out, photo ? "JPEG" : "PNG", photo ? 90 : -1))
        return std::nullopt;
    return DecodedPicture{smaller, photo ? PictureKind::Jpeg : PictureKind::Png, std::move(image)};
}

} // namespace

std::optional<DecodedPicture> decodePicture(const QByteArray& Bytes, PictureKind Kind, const QSizeF& Shown)
{
    if (Kind == PictureKind::Metafile) {
        std::optional<QImage> drawn = renderMetafile(Bytes);
        if (!drawn || drawn->isNull() || qint64(drawn->width()) * drawn->height() > MaxPixels)
            return std::nullopt;
        return DecodedPicture{Bytes, Kind, std::move(*drawn)};
    }
    BitmapFile file(Bytes, Kind);
    return decodeBitmap(file, Bytes, Kind, Shown);
}

bool insertPicture(QTextCursor& Cursor, const QByteArray& Bytes, PictureKind Kind, double Width,
                   double Height, PictureWrap Wrap, bool KeepInLine, double MaxWidth)
{
    QTextDocument* document = Cursor.document();
    if (document == nullptr)
        return false;
    // a bitmap's header is read once, for its own size and for decoding it
    std::optional<BitmapFile> bitmap;
    if (Kind != PictureKind::Metafile)
        bitmap.emplace(Bytes, Kind);
    QSizeF shown(Width, Height);
    if (shown.width() <= 0 || shown.height() <= 0) {
        // the picture's own size, read from its header without decoding it
        shown = bitmap ? QSizeF(bitmap->size()) : QSizeF();
    }
    if (MaxWidth > 0 && shown.width() > MaxWidth && shown.height() > 0)
        shown = QSizeF(MaxWidth, shown.height() * MaxWidth / shown.width());
    std::optional<DecodedPicture> picture =
        bitmap ? decodeBitmap(*bitmap, Bytes, Kind, shown) : decodePicture(Bytes, Kind, shown);
    if (!picture)
        return false;
    if (shown.width() <= 0 || shown.height() <= 0) {
        shown = picture->Image.size();
        if (MaxWidth > 0 && shown.width() > MaxWidth)
            shown = QSizeF(MaxWidth, shown.height() * MaxWidth / shown.width());
    }
    const QString name = resourceName(picture->Bytes, picture->Kind);
    document->addResource(QTextDocument::ImageResource, QUrl(name), picture->Image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    format.setProperty(PictureDataProperty, picture->Bytes);
    format.setProperty(PictureKindProperty, int(picture->Kind));
    placePicture(Cursor, format, Wrap, KeepInLine);
    return true;
}

int placePicture(QTextCursor& Cursor, QTextImageFormat Format, PictureWrap Wrap, bool KeepInLine)
{
    Format.setProperty(PictureWrapProperty, int(Wrap));
    Format.setObjectIndex(-1);
    Cursor.beginEditBlock();
    Cursor.removeSelectedText();
    const int at = Cursor.position();
    switch (Wrap) {
    case PictureWrap::InLine:
        Cursor.insertImage(Format);
        break;
    case PictureWrap::Both:
    case PictureWrap::Right:
        Cursor.insertImage(Format, QTextFrameFormat::FloatLeft);
        break;
    case PictureWrap::Left:
        Cursor.insertImage(Format, QTextFrameFormat::FloatRight);
        break;
    case PictureWrap::None:
        if (KeepInLine) {
            Cursor.insertImage(Format);
            break;
        }
        {
            // the paragraph splits around the frame; the part after it keeps the paragraph's format
            const QTextBlockFormat paragraph = Cursor.blockFormat();
            const QTextCharFormat text = Cursor.charFormat();
            QTextFrameFormat frameFormat;
            frameFormat.setPosition(QTextFrameFormat::InFlow);
            frameFormat.setBorder(0);
            frameFormat.setMargin(0);
            frameFormat.setPadding(0);
            frameFormat.setProperty(PictureFrameProperty, true);
            QTextFrame* frame = Cursor.insertFrame(frameFormat);
            QTextBlockFormat own;
            own.setAlignment(paragraph.alignment());
            Cursor.setBlockFormat(own);
            const int inside = Cursor.position();
            Cursor.insertImage(Format);
            Cursor.setPosition(frame->lastPosition() + 1);
            Cursor.setBlockFormat(paragraph);
            Cursor.setBlockCharFormat(text);
            Cursor.endEditBlock();
            return inside;
        }
    }
    Cursor.endEditBlock();
    return at;
}

void framePicturesOnOwnLines(QTextDocument* Document)
{
    std::vector<int> positions;
    for (QTextBlock block = Document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat() || format.intProperty(PictureWrapProperty) != int(PictureWrap::None))
                continue;
            for (int i = 0; i < fragment.length(); ++i)
                positions.push_back(fragment.position() + i);
        }
    }
    // from the end, so that the positions before each frame stay as they were
    for (auto at = positions.rbegin(); at != positions.rend(); ++at) {
        QTextCursor cursor(Document);
        cursor.setPosition(*at);
        if (cursor.currentTable() != nullptr || pictureFrame(Document, *at) != nullptr)
            continue;
        const QTextImageFormat format = characterFormat(Document, *at).toImageFormat();
        cursor.setPosition(*at + 1, QTextCursor::KeepAnchor);
        placePicture(cursor, format, PictureWrap::None);
    }
}

QTextCharFormat characterFormat(const QTextDocument* Document, int Position)
{
    if (Position < 0 || Position >= Document->characterCount() - 1)
        return {};
    const QTextBlock block = Document->findBlock(Position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(Position))
            return fragment.charFormat();
    }
    return {};
}

QTextFrame* floatingFrame(const QTextDocument* Document, int Position)
{
    const QTextCharFormat format = characterFormat(Document, Position);
    if (!format.isImageFormat() || format.objectIndex() < 0)
        return nullptr;
    auto* frame = qobject_cast<QTextFrame*>(Document->objectForFormat(format));
    if (frame == nullptr || frame->frameFormat().position() == QTextFrameFormat::InFlow)
        return nullptr;
    return frame;
}

QTextFrame* pictureFrame(QTextDocument* Document, int Position)
{
    QTextCursor cursor(Document);
    cursor.setPosition(std::clamp(Position, 0, Document->characterCount() - 1));
    QTextFrame* frame = cursor.currentFrame();
    if (frame == nullptr || frame == Document->rootFrame() ||
        !frame->format().boolProperty(PictureFrameProperty))
        return nullptr;
    // nothing but the picture in it
    if (frame->firstPosition() != Position || frame->lastPosition() != Position + 1)
        return nullptr;
    return frame;
}

void forgetRemovedFloats(QTextDocument* Document)
{
    // A floating picture's frame is an object of the document, outside the frames' tree while no
    // character refers to it. Its place in the layout is forgotten once, until it comes back.
    static const char* const Forgotten = "trivelnikForgotten";
    bool any = false;
    for (QTextFrame* frame : Document->findChildren<QTextFrame*>(Qt::FindDirectChildrenOnly)) {
        if (frame == Document->rootFrame() || frame->frameFormat().position() == QTextFrameFormat::InFlow)
            continue;
        if (frame->parentFrame() != nullptr) {
            frame->setProperty(Forgotten, false);
            continue;
        }
        if (frame->property(Forgotten).toBool())
            continue;
        frame->setProperty(Forgotten, true);
        frame->setLayoutData(nullptr);
        any = true;
    }
    if (any)
        Document->markContentsDirty(0, Document->characterCount());
}

int setPictureWrap(QTextDocument* Document, int Position, PictureWrap Wrap)
{
    if (Position < 0 || Position >= Document->characterCount() - 1)
        return -1;
    QTextCursor cursor(Document);
    cursor.setPosition(Position + 1);
    if (!cursor.charFormat().isImageFormat())
        return -1;
    const QTextImageFormat format = cursor.charFormat().toImageFormat();
    if (format.intProperty(PictureWrapProperty) == int(Wrap))
        return Position;
    const bool inTable = cursor.currentTable() != nullptr;
    cursor.beginEditBlock();
    if (QTextFrame* frame = pictureFrame(Document, Position)) {
        // the frame goes with its picture; the text before and after it joins again
        cursor.setPosition(frame->firstPosition() - 1);
        cursor.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(Position);
        cursor.setPosition(Position + 1, QTextCursor::KeepAnchor);
    }
    const int placed = placePicture(cursor, format, Wrap, inTable);
    cursor.endEditBlock();
    forgetRemovedFloats(Document);
    return placed;
}

void fitPicturesToWidth(QTextDocument* Document, double Width)
{
    if (Width <= 0)
        return;
    std::vector<std::pair<int, QTextImageFormat>> wide;
    for (QTextBlock block = Document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QTextImageFormat format = fragment.charFormat().toImageFormat();
            QSizeF size(format.width(), format.height());
            if (size.width() <= 0 || size.height() <= 0)
                size = Document->resource(QTextDocument::ImageResource, QUrl(format.name()))
                           .value<QImage>()
                           .size();
            if (size.width() <= Width + 0.01 || size.height() <= 0)
                continue;
            QTextImageFormat fitted;
            fitted.setWidth(Width);
            fitted.setHeight(size.height() * Width / size.width());
            for (int i = 0; i < fragment.length(); ++i)
                wide.emplace_back(fragment.position() + i, fitted);
        }
    }
    for (const auto& [position, fitted] : wide) {
        QTextCursor cursor(Document);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(fitted);
    }
}

double pageTextWidth(const QTextDocument& Document)
{
    return pageLayout(Document).textWidth() / 15.0;
}

bool insertPictureFile(QTextCursor& Cursor, const QString& Path, QString* Error)
{
    const QString fileName = QFileInfo(Path).fileName();
    const auto fail = [&](const QString& Reason) {
        if (Error != nullptr)
            *Error = Reason;
        return false;
    };
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Slike \"%1\" ni mogoče prebrati.").arg(fileName));
    // No picture of a letter is near this size; a larger file is not read into memory.
    if (file.size() > 64 * 1024 * 1024)
        return fail(QStringLiteral("Slika \"%1\" je prevelika.").arg(fileName));
    QByteArray bytes = file.readAll();
    const QString suffix = QFileInfo(Path).suffix().toLower();
    PictureKind kind;
    double width = 0;
    double height = 0;
    if (suffix == u"bmp") {
        if (bytes.size() < 14 || !bytes.startsWith("BM"))
            return fail(QStringLiteral("Datoteka \"%1\" ni slika BMP.").arg(fileName));
        bytes.remove(0, 14);
        kind = PictureKind::Dib;
    } else if (suffix == u"wmf") {
        const PlaceableHeader header = stripPlaceableHeader(bytes);
        kind = PictureKind::Metafile;
        if (header.Present && header.Size.isValid()) {
            width = header.Size.width();
            height = header.Size.height();
        }
    } else if (suffix == u"png") {
        kind = PictureKind::Png;
    } else if (suffix == u"jpg" || suffix == u"jpeg") {
        kind = PictureKind::Jpeg;
    } else {
        return fail(QStringLiteral("Vrsta slike \"%1\" ni podprta (BMP, WMF, PNG ali JPEG).").arg(fileName));
    }
    if (!insertPicture(Cursor, bytes, kind, width, height, PictureWrap::InLine, false,
                       pageTextWidth(*Cursor.document()))) {
        if (pictureTooLarge(bytes, kind))
            return fail(QStringLiteral("Slika \"%1\" je prevelika.").arg(fileName));
        return fail(QStringLiteral("Slike \"%1\" ni mogoče prebrati.").arg(fileName));
    }
    return true;
}

} // namespace rtf
