#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

// A PDF file read back with poppler's tools, as a reader of the printed page sees it: the words and
// where they stand (pdftotext -bbox), the fonts (pdffonts), the pages as pictures (pdftoppm). Each
// adds a test failure and gives nothing when its tool is missing or fails.

struct PdfWord
{
    int page = 0; // from 0
    QString text;
    QRectF box; // mm from the page's top left corner
};

struct PdfText
{
    std::vector<QSizeF> pages; // mm
    std::vector<PdfWord> words;

    std::vector<PdfWord> onPage(int page) const;
    // The words of a page with this text.
    std::vector<PdfWord> find(int page, const QString& text) const;
};

PdfText readPdfText(const QString& pdf);

// pdffonts' table of the file's fonts.
QString pdfFonts(const QString& pdf);

// A page (from 0) rendered at the resolution, in shades of grey; only the part given in pixels of
// that resolution, when one is given.
QImage renderPdfPage(const QString& pdf, int page, int dpi, const QRect& part = QRect());

// Runs a QR decoder (ZXingReader, zbarimg) on a picture; its standard output.
QByteArray decodeQrPicture(const QImage& picture, const QString& program, QStringList arguments);

// Runs a program; its standard output, or nothing (and a test failure) when it is missing or fails.
QByteArray runTool(const QString& program, const QStringList& arguments);
