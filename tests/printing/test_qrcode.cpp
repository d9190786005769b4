/*
 * Prints orders to PDF and checks the QR symbol each one carries. Only the symbol's square plus a
 * 4 mm margin is rendered, at 300 and 600 dpi, and the bounding box of its dark pixels is compared
 * with the symbol's size and place. The symbol is then read by two external decoders, and their
 * bytes are compared with the stored QRCODE_STR string: once through latin2 and once as UTF-8. An
 * order without QRCODE_IMG must leave that square blank while its texts still print.
 */
#include "PayloadText.h"
#include "PrintFixture.h"

#include <QImage>

namespace {

constexpr qreal kSymbol = 32.59;     // mm
const QPointF kSymbolPlace(61, 4.5); // on the order's band

// The dark pixels' bounding box in a picture.
QRect darkBox(const QImage& picture)
{
    // A default QRect is null, and each dark pixel OR-ed in widens it, so a picture with no pixel
    // below 128 returns a null box.
    QRect box;
    for (int y = 0; y < picture.height(); ++y) {
        // Indexing the scan line by x reads one byte per pixel, so the rendered picture must be
        // 8-bit grayscale for this to be a pixel's lightness.
        const uchar* line = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] < 128)
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// The symbol's place with 4 mm around it, in pixels at the resolution: nothing else of an order is
// printed there.
QRect symbolArea(QPointF place, qreal dotsPerMm)
{
    // At 300 dpi there are about 11.81 dots per mm, so the 40.59 mm square is about 479.4 px wide.
    // toAlignedRect rounds outward, which keeps the symbol's edges inside the area.
    return QRectF((place - QPointF(4, 4)) * dotsPerMm, QSizeF(kSymbol + 8, kSymbol + 8) * dotsPerMm)
        .toAlignedRect();
}

class QrCode : public PrintFixture
{
};

TEST_F(QrCode, EverySymbolDecodesToItsOrdersPayloadAndHasItsSize)
{
    // three orders with symbols of their own and one without (no purpose code: no QR code)
    const QList<int> ids = {
        addOrder({{"PLACNIK_NAZIV", QString::fromUtf8("Ana Žagar")}}),
        addOrder({{"PLACNIK_NAZIV", QStringLiteral("Bor Kos")}, {"ZNESEK", 0.01}}),
        addOrder({{"PLACNIK_NAZIV", QString::fromUtf8("Cvetka Čeh")}, {"ZNESEK", 99999.99}}),
        addOrder({{"NAMEN_KODA", QVariant()}})};
    ASSERT_TRUE(column(ids[3], "QRCODE_IMG").isNull());
    const int top = 7, left = 3;
    // Every order is shifted 7 mm down and 3 mm right, so the expected places below must add these
    // offsets.
    const QString pdf = print(dbprint->frxObrazec3on1, ids, top, left);

    for (int dpi : {300, 600}) {
        const qreal dotsPerMm = dpi / 25.4;
        for (int i = 0; i < ids.size(); ++i) {
            const std::string what = "order " + std::to_string(i + 1) + " at " + std::to_string(dpi) + " dpi";
            // There are three orders a sheet: i % 3 picks the band on the sheet and i / 3 the
            // page. Order 4 (i = 3) is in the first band of page 1.
            const QPointF place = QPointF(left, top + kOrderTop3on1[i % 3]) + kSymbolPlace;
            const QRect area = symbolArea(place, dotsPerMm);
            const QImage symbol = renderPdfPage(pdf, i / 3, dpi, area);
            ASSERT_FALSE(symbol.isNull()) << what;
            // The box is moved from the cropped picture's coordinates back into the page's, so it
            // can be compared with place in mm.
            const QRect dark = darkBox(symbol).translated(area.topLeft());
            if (column(ids[i], "QRCODE_IMG").isNull()) {
                EXPECT_TRUE(dark.isNull()) << what << ": an order without a symbol leaves its place empty";
                EXPECT_EQ(readPdfText(pdf).find(i / 3, QString::fromUtf8("Čedomir")).size(), 2u)
                    << what << ": and prints its texts";
                continue;
            }
            ASSERT_FALSE(dark.isNull()) << what;
            // A tolerance of 0.1 mm is about 1.2 px at 300 dpi and 2.4 px at 600 dpi.
            EXPECT_NEAR(dark.width() / dotsPerMm, kSymbol, 0.1) << what;
            EXPECT_NEAR(dark.height() / dotsPerMm, kSymbol, 0.1) << what;
            EXPECT_NEAR(dark.left() / dotsPerMm, place.x(), 0.1) << what;
            EXPECT_NEAR(dark.top() / dotsPerMm, place.y(), 0.1) << what;

            const QString payload = column(ids[i], "QRCODE_STR").toString();
            ASSERT_FALSE(payload.isEmpty()) << what;
            // The two decoders are given different options, so each one's output is compared with
            // its own encoding of the same payload.
            EXPECT_EQ(decodeQrPicture(symbol, "ZXingReader", {"-bytes"}), latin2(payload)) << what;
            EXPECT_EQ(decodeQrPicture(symbol, "zbarimg", {"--raw", "-q", "-Sbinary"}), payload.toUtf8())
                << what;
        }
    }
}

TEST_F(QrCode, SymbolOfTheOneOrderLayoutsDecodes)
{
    const int id = addOrder();
    const QString payload = column(id, "QRCODE_STR").toString();
    for (report::Report* r : {dbprint->frxObrazec1on1, dbprint->frxObrazec1onDopis}) {
        const QString pdf = print(r, {id}, 2, 1);
        // Only 300 dpi is rendered here, and the offsets are 2 mm from the top and 1 mm from the
        // left.
        const qreal dotsPerMm = 300 / 25.4;
        const QImage symbol =
            renderPdfPage(pdf, 0, 300, symbolArea(QPointF(1, 2 + kOrderTop1on1) + kSymbolPlace, dotsPerMm));
        EXPECT_NEAR(darkBox(symbol).width() / dotsPerMm, kSymbol, 0.1) << r->name().toStdString();
        EXPECT_EQ(decodeQrPicture(symbol, "zbarimg", {"--raw", "-q", "-Sbinary"}), payload.toUtf8())
            << r->name().toStdString();
    }
}

} // namespace
