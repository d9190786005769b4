#include "common/upnqr.h"

#include "common/text.h"
#include "platform/db/Decimal.h"

#include <zint.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

namespace {

// The largest amount the eleven digits of the amount field hold, in cents.
constexpr int64_t kMaxCents = 99'999'999'999;

// The longest text each field of the payload may hold, in characters.
constexpr qsizetype kNameWidth = 33; // names, streets, post code with place
constexpr qsizetype kPurposeCodeWidth = 4;
constexpr qsizetype kPurposeWidth = 42;
constexpr qsizetype kIbanWidth = 34;
constexpr qsizetype kReferenceWidth = 26; // model and reference together

// The first count characters of the text; a character beyond the BMP counts once and is never split.
QString leftCharacters(const QString& text, qsizetype count)
{
    qsizetype i = 0;
    for (qsizetype n = 0; i < text.size() && n < count; ++n)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return text.left(i);
}

// A line break inside a field (CR LF, CR or LF) becomes one blank, so that it cannot move the
// fields after it to other lines.
QString oneLine(const QString& text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

// Outer blanks are no part of a field: they would only count in the control sum and shift the
// text the bank shows.
QString field(const QString& text, qsizetype width)
{
    return leftCharacters(oneLine(text).trimmed(), width).trimmed();
}

QString withoutBlanks(const QString& text)
{
    return RemoveChars(text, {u' '});
}

qsizetype characterCount(const QString& text)
{
    qsizetype n = 0;
    for (QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1; // a character beyond the BMP counts once
    return n;
}

QString formatDate(const QDate& date)
{
    if (!date.isValid())
        return QString();
    return QString::asprintf("%02d.%02d.%04d", date.day(), date.month(), date.year());
}

void put16(uchar*& p, quint16 v)
{
    *p++ = static_cast<uchar>(v);
    *p++ = static_cast<uchar>(v >> 8);
}

void put32(uchar*& p, quint32 v)
{
    put16(p, static_cast<quint16>(v));
    put16(p, static_cast<quint16>(v >> 16));
}

// A black-on-white raster of 3 bytes per pixel, top row first, as a 1-bit BMP file with a
// two-colour palette (0 black, 1 white), rows bottom-up.
QByteArray monochromeBmp(const unsigned char* rgb, int width, int height)
{
    constexpr quint32 headerBytes = 14 + 40 + 2 * 4;
    const quint32 rowBytes = static_cast<quint32>((width + 31) / 32) * 4;
    const quint32 imageBytes = rowBytes * static_cast<quint32>(height);
    QByteArray bmp(static_cast<qsizetype>(headerBytes + imageBytes), '\0');
    uchar* p = reinterpret_cast<uchar*>(bmp.data());

    *p++ = 'B';
    *p++ = 'M';
    put32(p, headerBytes + imageBytes);
    put32(p, 0);           // reserved
    put32(p, headerBytes); // where the pixels start
    put32(p, 40);          // BITMAPINFOHEADER
    put32(p, static_cast<quint32>(width));
    put32(p, static_cast<quint32>(height));
    put16(p, 1); // planes
    put16(p, 1); // bits per pixel
    put32(p, 0); // no compression
    put32(p, imageBytes);
    put32(p, 3780); // 96 dpi
    put32(p, 3780);
    put32(p, 2);          // colours used
    put32(p, 2);          // colours important
    put32(p, 0x00000000); // black
    put32(p, 0x00FFFFFF); // white

    for (int y = 0; y < height; ++y) {
        const unsigned char* src = rgb + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 3;
        uchar* row = p + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            if (src[static_cast<size_t>(x) * 3] >= 0x80)
                row[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
        }
    }
    return bmp;
}

struct SymbolDeleter
{
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

QString FormatAmountDigits(double amount)
{
    const std::optional<int64_t> cents = db::roundDecimal(amount, 2);
    const QString digits =
        cents ? QString::number(*cents) : QString::number(std::round(amount * 100.0), 'f', 0);
    return PadText(digits, QStringLiteral("0"), PadMode::Prepend, 11);
}

bool FitsUpnQrAmount(double amount)
{
    const std::optional<int64_t> cents = db::roundDecimal(amount, 2);
    return cents && *cents >= 0 && *cents <= kMaxCents;
}

QList<UpnQrField> UpnQrFields(const UpnQrOrder& order)
{
    const auto place = [](const QString& postCode, const QString& place) {
        return field(oneLine(postCode).trimmed() + u' ' + oneLine(place).trimmed(), kNameWidth);
    };
    return {
        {6, QStringLiteral("polju \"Ime plačnika\""), field(order.payerName, kNameWidth)},
        {7, QStringLiteral("polju \"Naslov plačnika\""), field(order.payerStreet, kNameWidth)},
        {8, QStringLiteral("poljih \"Poštna št. plačnika\" in \"Kraj plačnika\""),
         place(order.payerPostCode, order.payerPlace)},
        {9, QString(), order.amount ? FormatAmountDigits(*order.amount) : QString()},
        {12, QStringLiteral("polju \"Koda namena\""), field(order.purposeCode, kPurposeCodeWidth)},
        {13, QStringLiteral("polju \"Namen\""), field(order.purpose, kPurposeWidth)},
        {14, QString(), formatDate(order.deadline)},
        {15, QStringLiteral("polju \"IBAN prejemnika\""),
         field(StripSpacesAndDashes(order.recipientIban), kIbanWidth)},
        // the dashes between the parts of a reference stay: the bank checks each part
        {16, QStringLiteral("polju \"Referenca prejemnika\""),
         field(withoutBlanks(order.recipientModel) + withoutBlanks(order.recipientReference),
               kReferenceWidth)},
        {17, QStringLiteral("polju \"Ime prejemnika\""), field(order.recipientName, kNameWidth)},
        {18, QStringLiteral("polju \"Naslov prejemnika\""), field(order.recipientStreet, kNameWidth)},
        {19, QStringLiteral("poljih \"Poštna št. prejemnika\" in \"Kraj prejemnika\""),
         place(order.recipientPostCode, order.recipientPlace)},
    };
}

QString FormatUpnQrPayload(const UpnQrOrder& order)
{
    QString lines[20];
    lines[0] = QStringLiteral("UPNQR");
    for (const UpnQrField& f : UpnQrFields(order))
        lines[f.line - 1] = f.text;
    QString text;
    text.reserve(400);
    for (int i = 0; i < 19; ++i) {
        text += lines[i];
        text += u'\n';
    }
    // The control sum always has three digits, leading zeros included.
    text += QString::number(characterCount(text)).rightJustified(3, u'0');
    text += u'\n';
    return text;
}

namespace {

// The characters of ISO 8859-2 beyond ASCII, as the system's converter maps its bytes 0xA0 to 0xFF,
// sorted; read once. Its bytes 0x80 to 0x9F are control characters, which the symbol does not take.
const std::array<char32_t, 96>& latin2Upper()
{
    static const std::array<char32_t, 96> table = [] {
        std::array<char32_t, 96> t{};
        iconv_t cd = iconv_open("UTF-32LE", "ISO-8859-2");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("ISO-8859-2 conversion is not available");
        for (int b = 0xA0; b <= 0xFF; ++b) {
            char in = static_cast<char>(b);
            char32_t out = 0;
            char* inp = &in;
            size_t inLeft = 1;
            char* outp = reinterpret_cast<char*>(&out);
            size_t outLeft = sizeof out;
            iconv(cd, &inp, &inLeft, &outp, &outLeft);
            t[static_cast<size_t>(b - 0xA0)] = out;
        }
        iconv_close(cd);
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

bool inLatin2(char32_t c)
{
    if (c < 0x80)
        return true;
    const auto& upper = latin2Upper();
    return std::binary_search(upper.begin(), upper.end(), c);
}

} // namespace

void CheckUpnQrCharacters(const UpnQrOrder& order)
{
    for (const UpnQrField& f : UpnQrFields(order)) {
        for (const char32_t c : f.text.toUcs4()) {
            if (inLatin2(c))
                continue;
            // a character that shows nothing is named by its code
            const QString character =
                QChar::isPrint(c)
                    ? QString::fromUcs4(&c, 1)
                    : QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
            throw EUpnQrCharacter(
                QStringLiteral("Znaka \"%1\" v %2 ni mogoče zapisati v kodo UPN QR.").arg(character, f.label),
                f.line);
        }
    }
}

QByteArray RenderUpnQrSymbol(const QString& payload)
{
    const QByteArray utf8 = payload.toUtf8();
    if (utf8.size() > INT_MAX)
        throw std::length_error("UPN QR payload too long");
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw std::bad_alloc();
    symbol->symbology = BARCODE_UPNQR;
    symbol->input_mode = UNICODE_MODE;
    symbol->scale = 1;
    symbol->show_hrt = 0;
    const int rc =
        ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                   static_cast<int>(utf8.size()), 0);
    if (rc >= ZINT_ERROR)
        throw EBarcodeError(symbol->errtxt);
    return monochromeBmp(symbol->bitmap, symbol->bitmap_width, symbol->bitmap_height);
}
