#pragma once

// Small pictures the RTF tests build themselves: a PNG, a 24-bit device-independent bitmap and a
// Windows metafile that fills a rectangle, and the hex form RTF carries them in.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <initializer_list>

namespace rtf_test {

inline void put16(QByteArray& Bytes, int Value)
{
    Bytes += char(Value & 0xFF);
    Bytes += char((Value >> 8) & 0xFF);
}

inline void put32(QByteArray& Bytes, std::uint32_t Value)
{
    put16(Bytes, int(Value & 0xFFFF));
    put16(Bytes, int(Value >> 16));
}

// A Width x Height PNG of one colour.
inline QByteArray tinyPng(int Width = 3, int Height = 2, QColor Colour = Qt::red)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 2 x 2 24-bit bitmap without its file header: blue, green in the bottom row; red, white on top.
inline QByteArray tinyDib()
{
    QByteArray dib;
    put32(dib, 40); // header size
    put32(dib, 2);  // width
    put32(dib, 2);  // height (bottom-up)
    put16(dib, 1);  // planes
    put16(dib, 24); // bits per pixel
    put32(dib, 0);  // no compression
    put32(dib, 16); // image size
    put32(dib, 2835);
    put32(dib, 2835);
    put32(dib, 0);
    put32(dib, 0);
    // rows of 6 bytes padded to 8, blue-green-red order
    dib += QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8);
    dib += QByteArray("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);
    return dib;
}

inline void wmfRecord(QByteArray& Bytes, int Function, std::initializer_list<int> Parameters)
{
    put32(Bytes, std::uint32_t(3 + Parameters.size()));
    put16(Bytes, Function);
    for (const int parameter : Parameters)
        put16(Bytes, parameter);
}

// A metafile (without placeable header) of a 100 x 100 window in which a rectangle from 20 to 80
// is filled with Fill and has no outline; its end record left out when End is false.
inline QByteArray wmfRectangle(QColor Fill = QColor(0, 0, 255), bool End = true)
{
    QByteArray records;
    wmfRecord(records, 0x0103, {8});             // SetMapMode: anisotropic
    wmfRecord(records, 0x020B, {0, 0});          // SetWindowOrg
    wmfRecord(records, 0x020C, {100, 100});      // SetWindowExt
    wmfRecord(records, 0x02FA, {5, 0, 0, 0, 0}); // CreatePenIndirect: no pen
    wmfRecord(records, 0x012D, {0});             // SelectObject
    const std::uint32_t colour = std::uint32_t(Fill.red()) | (Fill.green() << 8) | (Fill.blue() << 16);
    wmfRecord(records, 0x02FC, {0, int(colour & 0xFFFF), int(colour >> 16), 0}); // CreateBrushIndirect
    wmfRecord(records, 0x012D, {1});
    wmfRecord(records, 0x041B, {80, 80, 20, 20}); // Rectangle: bottom, right, top, left
    if (End)
        wmfRecord(records, 0x0000, {});
    QByteArray header;
    put16(header, 1);     // in memory
    put16(header, 9);     // header words
    put16(header, 0x300); // version
    put32(header, std::uint32_t((18 + records.size()) / 2));
    put16(header, 2); // objects
    put32(header, 8); // largest record
    put16(header, 0);
    return header + records;
}

// The placeable header of a metafile whose bounding box is Width x Height at Inch units per inch.
inline QByteArray placeableHeader(int Width, int Height, int Inch)
{
    QByteArray header;
    put32(header, 0x9AC6CDD7u);
    put16(header, 0);
    for (const int value : {0, 0, Width, Height, Inch})
        put16(header, value);
    put32(header, 0);
    int checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= (uchar(header[i]) | (uchar(header[i + 1]) << 8));
    put16(header, checksum);
    return header;
}

} // namespace rtf_test
