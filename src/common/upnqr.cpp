#include "common/upnqr.h"

#include "common/text.h"

#include <zint.h>

#include <climits>
#include <cmath>
#include <memory>
#include <new>

// The fuzzer compiles this file without the data module; the routines on dbform->Obrazci need it.
#ifndef TRIVELNIK_WITHOUT_DATA
#include "app/dbfrm.h"
#endif

namespace {

// The largest amount the eleven digits of the amount field hold, in cents.
constexpr double kMaxCents = 99'999'999'999.0;

double wholeCents(double amount)
{
    return std::round(amount * 100.0) + 0.0;
} // + 0.0 turns -0 into 0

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
    return PadText(QString::number(wholeCents(amount), 'f', 0), QStringLiteral("0"), PadMode::Prepend, 11);
}

bool FitsUpnQrAmount(double amount)
{
    const double cents = wholeCents(amount);
    return std::isfinite(cents) && cents >= 0 && cents <= kMaxCents;
}

QString FormatUpnQrPayload(const UpnQrOrder& order)
{
    QString text;
    text.reserve(256);
    const auto line = [&text](const QString& value) {
        text += value;
        text += u'\n';
    };
    line(QStringLiteral("UPNQR"));
    for (int i = 0; i < 4; ++i)
        line(QString()); // payer IBAN, deposit, withdrawal, payer reference
    line(order.payerName);
    line(order.payerStreet);
    line(order.payerPostCode + u' ' + order.payerPlace);
    line(FormatAmountDigits(order.amount));
    line(QString()); // payment date
    line(QString()); // urgent
    line(order.purposeCode);
    line(order.purpose);
    line(formatDate(order.deadline));
    line(StripSpacesAndDashes(order.recipientIban));
    line(StripSpacesAndDashes(order.recipientModel) + StripSpacesAndDashes(order.recipientReference));
    line(order.recipientName);
    line(order.recipientStreet);
    line(order.recipientPostCode + u' ' + order.recipientPlace);
    // The control sum always has three digits, leading zeros included.
    line(QString::number(characterCount(text)).rightJustified(3, u'0'));
    return text;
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

#ifndef TRIVELNIK_WITHOUT_DATA

namespace {

db::Field& column(const char* name)
{
    return dbform->Obrazci->fieldByName(QLatin1String(name));
}

const char* const kRequiredColumns[] = {
    "PLACNIK_NAZIV",
    "PLACNIK_NASLOV",
    "PLACNIK_POSTNA",
    "PLACNIK_KRAJ",
    "NAMEN_KODA",
    "NAMEN",
    "ZNESEK",
    "DATUM_PLACILA",
    "PREJEMNIK_IBAN",
    "PREJEMNIK_REFERENCA_MODEL",
    "PREJEMNIK_REFERENCA",
    "PREJEMNIK_NAZIV",
    "PREJEMNIK_NASLOV",
    "PREJEMNIK_POSTNA",
    "PREJEMNIK_KRAJ",
    "PREJEMNIK_DRZAVA",
};

UpnQrOrder currentOrder()
{
    UpnQrOrder o;
    o.payerName = column("PLACNIK_NAZIV").asString();
    o.payerStreet = column("PLACNIK_NASLOV").asString();
    o.payerPostCode = column("PLACNIK_POSTNA").asString();
    o.payerPlace = column("PLACNIK_KRAJ").asString();
    o.amount = column("ZNESEK").asFloat();
    o.purposeCode = column("NAMEN_KODA").asString();
    o.purpose = column("NAMEN").asString();
    o.deadline = column("DATUM_PLACILA").asDate();
    o.recipientIban = column("PREJEMNIK_IBAN").asString();
    o.recipientModel = column("PREJEMNIK_REFERENCA_MODEL").asString();
    o.recipientReference = column("PREJEMNIK_REFERENCA").asString();
    o.recipientName = column("PREJEMNIK_NAZIV").asString();
    o.recipientStreet = column("PREJEMNIK_NASLOV").asString();
    o.recipientPostCode = column("PREJEMNIK_POSTNA").asString();
    o.recipientPlace = column("PREJEMNIK_KRAJ").asString();
    return o;
}

} // namespace

bool IsUpnQrComplete()
{
    for (const char* name : kRequiredColumns) {
        if (column(name).asString().isEmpty())
            return false;
    }
    return true;
}

QString BuildUpnQrPayload()
{
    return FormatUpnQrPayload(currentOrder());
}

void StoreUpnQrCode()
{
    db::Field& text = column("QRCODE_STR");
    db::Field& image = column("QRCODE_IMG");
    if (!IsUpnQrComplete() || !FitsUpnQrAmount(column("ZNESEK").asFloat())) {
        text.setValue(QStringLiteral(""));
        image.clear();
        return;
    }
    // Rendered before either column is written, so a refused payload leaves the order as it was.
    const QString payload = BuildUpnQrPayload();
    const QByteArray symbol = RenderUpnQrSymbol(payload);
    text.setValue(payload);
    image.setValue(symbol);
}

#endif
