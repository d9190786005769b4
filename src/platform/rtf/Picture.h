#pragma once

// Pictures of a document: an image (QTextImageFormat) whose name is an image resource of the
// document, its width and height in the document's pixels (96 per inch). The picture's own bytes
// and their kind travel with the format, so that writing the document gives back the picture that
// was read or inserted, not a copy drawn again. How text flows around it is kept with it too.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QTextFormat>

#include <optional>

class QImage;
class QTextCursor;
class QTextDocument;
class QTextFrame;

namespace rtf {

inline constexpr int PictureDataProperty = QTextFormat::UserProperty + 2; // QByteArray, the bytes as stored
inline constexpr int PictureKindProperty = QTextFormat::UserProperty + 3; // int, a PictureKind
inline constexpr int PictureWrapProperty = QTextFormat::UserProperty + 4; // int, a PictureWrap
// bool, set on the frame that puts a picture on a line of its own (PictureWrap::None)
inline constexpr int PictureFrameProperty = QTextFormat::UserProperty + 6;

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

// How a picture stands in the document's text for each choice of wrap:
// - InLine: a character of its line.
// - Right and Left: a character whose object is a floating frame, on the left (text on its right)
//   or on the right (text on its left) of the lines of its paragraph from where it stands.
// - Both: as Right. Text cannot flow on both sides of one object in Qt's layout; with one column a
//   picture with text on both sides is laid out with text on its wider side, here the right.
// - None: a character alone in a frame of its own in the flow, splitting its paragraph, so that
//   the paragraph's text is above and below it.
// The choice itself stays in PictureWrapProperty of the picture's format, which the writer follows.

// Places a picture of this format (its name an image resource of the document) at Cursor, replacing
// its selection; returns the picture's position. In one step of undo. With KeepInLine a picture on
// a line of its own stays a character of its line: in a table's cell, whose cell is its frame, or
// until framePicturesOnOwnLines gives it its frame.
int placePicture(QTextCursor& Cursor, QTextImageFormat Format, PictureWrap Wrap, bool KeepInLine = false);

// Gives each picture on a line of its own that is still a character of its line, outside tables,
// its frame (a reader does this once the document's tables stand).
void framePicturesOnOwnLines(QTextDocument* Document);

// The format of the character at Position as the document holds it, with the index of its object
// (QTextCursor::charFormat leaves that out); an invalid format past the text.
QTextCharFormat characterFormat(const QTextDocument* Document, int Position);

// The floating frame of the picture at Position (wrapped Right, Left or Both), or nullptr.
QTextFrame* floatingFrame(const QTextDocument* Document, int Position);

// The frame holding the picture at Position on a line of its own, when it holds nothing else.
QTextFrame* pictureFrame(QTextDocument* Document, int Position);

// Qt's layout keeps laying text out around a floating picture that is no longer in the document
// (deleted, moved into or out of its frame, undone): forgets where such pictures stood and lays
// the document out again. To be called after every change of the document's text.
void forgetRemovedFloats(QTextDocument* Document);

// Changes how text flows around the picture at Position, keeping its bytes, size and format; the
// picture moves in or out of its frame in one step of undo. Returns its new position, or -1 when
// there is no picture at Position.
int setPictureWrap(QTextDocument* Document, int Position, PictureWrap Wrap);

// The picture drawn as an image at its natural size; nullopt when the bytes are not a picture of
// that kind (a truncated or damaged one included). Metafiles are drawn by libwmf through SVG.
std::optional<QImage> decodePicture(const QByteArray& Bytes, PictureKind Kind);

// A picture as a document keeps it: its bytes and their kind, and its image.
struct DecodedPicture
{
    QByteArray Bytes;
    PictureKind Kind;
    QImage Image;
};

// The picture decoded for being shown at Shown (the document's pixels; its natural size when
// empty). A bitmap of more than 330 dots per inch at that size is decoded at 300 (a JPEG is scaled
// while it is decoded) and its bytes are those of the smaller picture: a JPEG again, any other as
// PNG. A JPEG of up to 120 megapixels is decoded; a picture of another kind, decoded whole before it
// is scaled, only when its image takes at most 192 MB. Nullopt for what cannot be decoded.
std::optional<DecodedPicture> decodePicture(const QByteArray& Bytes, PictureKind Kind, const QSizeF& Shown);

// Inserts at Cursor a picture of these bytes at the given size in pixels (its natural size when
// Width or Height is not positive), no wider than MaxWidth when that is positive (the ratio of its
// sides kept), and decoded for that size as above. False, with nothing inserted, when the bytes are
// no picture. KeepInLine as for placePicture below.
bool insertPicture(QTextCursor& Cursor, const QByteArray& Bytes, PictureKind Kind, double Width = 0,
                   double Height = 0, PictureWrap Wrap = PictureWrap::InLine, bool KeepInLine = false,
                   double MaxWidth = 0);

// Shows every picture wider than Width (the document's pixels) at that width, the ratio of its sides
// kept; a picture no wider stays as it is. Letters are shown and printed this way: a picture never
// stands wider than the text between the page's margins.
void fitPicturesToWidth(QTextDocument* Document, double Width);

// The width of the text between the margins of the document's page, in the document's pixels.
double pageTextWidth(const QTextDocument& Document);

// Inserts the picture file at Path (.bmp, .wmf with or without its placeable header, .png, .jpg),
// no wider than the text between the page's margins.
// False with a Slovenian reason in Error when it cannot be read or is no picture.
bool insertPictureFile(QTextCursor& Cursor, const QString& Path, QString* Error);

} // namespace rtf
