#pragma once

// Windows metafiles of pictures: a check of their record structure, the placeable header some
// files carry, and their drawing through libwmf's SVG output and Qt SVG.

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <optional>

namespace rtf {

// Whether Bytes (a metafile without its placeable header) is a sound sequence of records: a
// header of the known kind, every record within the data and long enough for what it names, and
// an end record. Only such metafiles are handed to libwmf.
bool isSaneMetafile(const QByteArray& Bytes);

// The metafile drawn at its size at 96 pixels per inch (its longer side capped at 2000 pixels);
// nullopt when it is not sane or draws nothing.
std::optional<QImage> renderMetafile(const QByteArray& Bytes);

struct PlaceableHeader
{
    bool Present = false;
    QSizeF Size; // in 96-per-inch pixels, from the bounding box and the units per inch; invalid when unknown
};

// Removes a placeable header (22 bytes starting with 0x9AC6CDD7) from the front of Bytes.
PlaceableHeader stripPlaceableHeader(QByteArray& Bytes);

} // namespace rtf
