#pragma once

// Pictures of a document: an image (QTextImageFormat) whose name is an image resource of the
// document, its width and height in the document's pixels (96 per inch). The picture's own bytes
// and their kind travel with the format, so that writing the document gives back the picture that
// was read or inserted, not a copy drawn again. How text flows around it is kept with it too.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextFormat>

#include <optional>

class QImage;
class QTextCursor;

namespace rtf {

inline constexpr int PictureDataProperty = QTextFormat::UserProperty + 2; // QByteArray, the bytes as stored
inline constexpr int PictureKindProperty = QTextFormat::UserProperty + 3; // int, a PictureKind
inline constexpr int PictureWrapProperty = QTextFormat::UserProperty + 4; // int, a PictureWrap

enum class PictureKind
{
    Png,
    Jpeg,
    Dib,      // a device-independent bitmap: a BMP file without its 14-byte file header
    Metafile, // a Windows metafile without its placeable header
};

enum class PictureWrap
{
    InLine = 0, // a character of its line (as inserted)
    Both,       // text on both sides
    None,       // text above and below only
    Right,      // text on its right
    Left,       // text on its left
};

// The picture drawn as an image at its natural size; nullopt when the bytes are not a picture of
// that kind (a truncated or damaged one included). Metafiles are drawn by libwmf through SVG.
std::optional<QImage> decodePicture(const QByteArray& Bytes, PictureKind Kind);

// Inserts at Cursor a picture of these bytes at the given size in pixels (its natural size when
// Width or Height is not positive). False, with nothing inserted, when the bytes are no picture.
bool insertPicture(QTextCursor& Cursor, const QByteArray& Bytes, PictureKind Kind, double Width = 0,
                   double Height = 0, PictureWrap Wrap = PictureWrap::InLine);

// Inserts the picture file at Path (.bmp, .wmf with or without its placeable header, .png, .jpg).
// False with a Slovenian reason in Error when it cannot be read or is no picture.
bool insertPictureFile(QTextCursor& Cursor, const QString& Path, QString* Error);

} // namespace rtf
