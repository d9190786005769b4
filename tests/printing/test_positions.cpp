/*
 * Checks where the three order layouts put every text of a payment order on the printed page, and
 * what their templates hold. kObjects gives each text object's place on the order's band, in mm,
 * and the first word that addOrder's order shows there. expectOrderAt looks for that word on the
 * page nearest to the band's top and the left offset plus that place, within kTolerance. The tests
 * print through the fixture's print() with top and left offsets and read the PDF back with
 * readPdfText.
 */
#include "PrintFixture.h"

#include <cmath>

namespace {

// Every text object of the printed order with its place on the band and the first word the order of
// addOrder() puts there (all three marks set).
struct ObjectPlace
{
    // Only named in the failure message.
    const char* object;
    qreal left, top;
    const char* firstWord;
};

// Places are in mm from the band's top-left corner. For example, ObrazciZNESEK in 1na1 with
// offsets 12 and 7 is sought at x 7 + 13 = 20 and y 12 + kOrderTop1on1 + 31.
const ObjectPlace kObjects[] = {
    {"ObrazciPLACNIK_NAZIV", 0, 2, "Čedomir"},
    {"ObrazciNAMEN1", 0, 19, "Plačilo"},
    {"ObrazciDATUM_PLACILA1", 0, 22, "01.03.2024"},
    {"ObrazciZNESEK", 13, 31, "***1.234,50"},
    {"ObrazciPREJEMNIK_REFERENCA", 0, 39, "SI56"},
    {"ObrazciPREJEMNIK_NAZIV", 0, 55, "Čevljarstvo"},
    {"ObrazciPLACNIK_IBAN", 103, 2, "SI56"},
    {"ObrazciPOLOG", 180.5, 2, "X"},
    {"ObrazciDVIG", 191.5, 2, "X"},
    {"ObrazciPLACNIK_REFERENCA_MODEL", 103, 10, "SI00"},
    {"ObrazciPREJEMNIK_REFERENCA1", 120, 10, "98765"},
    {"ObrazciPLACNIK_NAZIV1", 103, 18.5, "Čedomir"},
    {"ObrazciNUJNO", 192, 36.5, "X"},
    {"ObrazciZNESEK1", 112, 37, "***1.234,50"},
    {"ObrazciNAMEN_KODA", 60, 45.5, "GDSV"},
    {"ObrazciNAMEN", 77, 45.5, "Plačilo"},
    {"ObrazciDATUM_PLACILA", 173, 45.5, "01.03.2024"},
    {"ObrazciPREJEMNIK_IBAN1", 60, 54, "SI56"},
    {"ObrazciPREJEMNIK_REFERENCA_MODEL", 60, 62, "SI12"},
    {"ObrazciPLACNIK_REFERENCA", 77, 62, "123455"},
    {"ObrazciPREJEMNIK_NAZIV1", 60, 70.5, "Čevljarstvo"},
};

// The PDF holds positions unrounded: a word's box starts within a hundredth of a millimetre of where
// the template and the offsets put it (its font's ascent and side bearing included).
constexpr qreal kTolerance = 0.01; // mm

// Adds only the position check to PrintFixture.
class Positions : public PrintFixture
{
protected:
    // Each object's first word on the page, where the band's top and the offsets put it.
    void expectOrderAt(const PdfText& text, int page, qreal bandTop, int left, const std::string& what)
    {
        // Several objects share a first word ("Čedomir" twice, "SI56" three times, "X" three
        // times). So each object takes the occurrence nearest its own expected point, not the
        // first one found.
        for (const ObjectPlace& o : kObjects) {
            const QPointF expected(left + o.left, bandTop + o.top);
            // Stays 1e9 when the word is not on the page at all, so the check below fails for a
            // missing object too.
            qreal best = 1e9;
            for (const PdfWord& w : text.find(page, QString::fromUtf8(o.firstWord)))
                best = std::min(best, std::hypot(w.box.left() - expected.x(), w.box.top() - expected.y()));
            EXPECT_LE(best, kTolerance) << what << ": " << o.object << " should begin at " << expected.x()
                                        << ", " << expected.y() << " mm (nearest " << best << " mm away)";
        }
    }
};

TEST_F(Positions, EveryTextObjectWhereTheTemplateAndTheOffsetsPutIt)
{
    // All three marks are set so POLOG, DVIG and NUJNO print their "X" and can be found.
    const int id = addOrder({{"POLOG", 1}, {"DVIG", 1}, {"NUJNO", 1}});
    const struct
    {
        int top, left;
    } offsets[] = {{0, 0}, {12, 7}, {-3, 4}};
    const struct
    {
        const char* layout;
        qreal orderTop;
    } layouts[] = {{"3na1", kOrderTop3on1[0]}, {"1na1", kOrderTop1on1}, {"1nadopis", kOrderTop1on1}};
    for (const auto& l : layouts) {
        for (const auto& o : offsets) {
            const std::string what = std::string(l.layout) + " with offsets " + std::to_string(o.top) +
                                     " and " + std::to_string(o.left) + " mm";
            const PdfText text = readPdfText(print(dbprint->reportForLayout(l.layout), {id}, o.top, o.left));
            ASSERT_EQ(text.pages.size(), 1u) << what;
            // An A4 page in mm, whatever the offsets.
            EXPECT_NEAR(text.pages[0].width(), 210, 0.1) << what;
            EXPECT_NEAR(text.pages[0].height(), 297, 0.1) << what;
            // The band's top is the top offset plus where the layout puts the order.
            expectOrderAt(text, 0, o.top + l.orderTop, o.left, what);
        }
    }
}

TEST_F(Positions, OrdersOfASheetAtTheirPlaces)
{
    const int a = addOrder({{"POLOG", 1}, {"DVIG", 1}, {"NUJNO", 1}});
    const int b = addOrder({{"POLOG", 1}, {"DVIG", 1}, {"NUJNO", 1}});
    const int c = addOrder({{"POLOG", 1}, {"DVIG", 1}, {"NUJNO", 1}});
    // Three orders on one 3na1 sheet, printed with a top offset of 5 mm and a left offset of 3 mm.
    const PdfText text = readPdfText(print(dbprint->frxObrazec3on1, {a, b, c}, 5, 3));
    ASSERT_EQ(text.pages.size(), 1u);
    for (int i = 0; i < 3; ++i)
        expectOrderAt(text, 0, 5 + kOrderTop3on1[i], 3, "order " + std::to_string(i + 1));
}

TEST_F(Positions, WhatTheThreeTemplatesHoldBesideTheOrder)
{
    const struct
    {
        report::Report* report;
        qreal recipientHeight; // ObrazciPREJEMNIK_NAZIV
        const char* bands;
        bool letter;
    } cases[] = {{dbprint->frxObrazec3on1, 13, "MasterData1 83.5, Child1 15.5", false},
                 {dbprint->frxObrazec1on1, 12, "GroupHeader1 198, MasterData1 83.5", false},
                 {dbprint->frxObrazec1onDopis, 11, "GroupHeader1 198, MasterData1 83.5", true}};
    for (const auto& c : cases) {
        const std::string what = c.report->name().toStdString();
        const report::Page* page = c.report->find<report::Page>("Page1");
        ASSERT_TRUE(page) << what;
        EXPECT_EQ(page->paperSize, QSizeF(210, 297)) << what;
        // These are the templates' own values; a print overwrites them from the stored settings.
        EXPECT_EQ(page->margins, QMarginsF(5, 5, 5, 0)) << what << ": as designed, before a print sets them";
        // The templates carry bin code 7; the letter test shows a print replacing it with 1 when
        // nothing is stored.
        EXPECT_EQ(page->firstPageBin, 7) << what;
        EXPECT_EQ(page->otherPagesBin, 7) << what;
        QStringList bands;
        for (const auto& band : page->bands())
            bands << QStringLiteral("%1 %2").arg(band->name()).arg(band->height);
        EXPECT_EQ(bands.join(QLatin1String(", ")), QLatin1String(c.bands)) << what;
        const auto* recipient = c.report->find<report::TextObject>("ObrazciPREJEMNIK_NAZIV");
        ASSERT_TRUE(recipient) << what;
        // Only the recipient's height differs among the three templates: 13, 12 and 11 mm.
        EXPECT_EQ(recipient->bounds(), QRectF(0, 55, 51, c.recipientHeight)) << what;
        const auto* symbol = c.report->find<report::PictureObject>("Picture1");
        ASSERT_TRUE(symbol) << what;
        EXPECT_EQ(symbol->bounds(), QRectF(61, 4.5, 32.59, 32.59)) << what;
        EXPECT_TRUE(symbol->transparentWhite) << what;
        EXPECT_FALSE(c.report->find<report::TextObject>("ObrazciPREJEMNIK_REFERENCA")->wordWrap) << what;
        EXPECT_EQ(c.report->printerName, QLatin1String("Default")) << what;
        EXPECT_FALSE(c.report->showPrintDialog) << what;
        // Only the letter layout has the letter's variable and the Dopisi dataset.
        EXPECT_EQ(c.report->hasVariable("IDDopis"), c.letter) << what;
        EXPECT_EQ(c.report->findDataSet("Dopisi") != nullptr, c.letter) << what;
        if (c.letter) {
            const auto* letter = c.report->find<report::RichObject>("Rich1");
            ASSERT_TRUE(letter);
            EXPECT_TRUE(letter->fillBand);
            // The letter's gaps are 2 and 1 design units of 96 to an inch: 2 × 25.4 / 96 ≈ 0.529
            // mm left and 0.265 mm top.
            EXPECT_NEAR(letter->gaps.left(), 2 * 25.4 / 96, 1e-9);
            EXPECT_NEAR(letter->gaps.top(), 25.4 / 96, 1e-9);
            EXPECT_EQ(letter->fieldName, QLatin1String("VSEBINA"));
            EXPECT_TRUE(c.report->doublePass);
        }
    }
}

} // namespace
