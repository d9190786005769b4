/*
 * Prints orders, each told apart by its payer's first word, on the three-on-a-sheet, one-order and
 * letter layouts under various offsets. It finds each order in the PDF's text to check the sheet
 * it lands on and the height of its band. It also checks the stevec count that a print run leaves
 * behind. The sheet count is checked both in the PDF and in the report's prepared pages.
 */
#include "PrintFixture.h"

namespace {

// Orders told apart by the first word of the payer's name; where each one begins: the sheet and the
// top of its band below the paper's edge, read from the payer's name in the receipt part, 2 mm below
// the band's top.
const char* const kPayers[] = {"Prvi", "Drugi", "Tretji", "Četrti", "Peti", "Šesti", "Sedmi"};

// page counts from 0; top is in mm from the paper's top edge to the band's top.
struct Place
{
    int page;
    qreal top;
};

class Sheets : public PrintFixture
{
};

TEST_F(Sheets, SheetsAndPlacesOfTheOrders)
{
    // Each case prints the first `orders` of the seven orders, with the given offsets in mm, and
    // lists one expected place per order.
    const struct
    {
        const char* what;
        const char* layout;
        int orders;
        int top, left;
        std::vector<Place> places;
    } cases[] = {
        {"four orders: three on the first sheet, the fourth at the top of the second",
         "3na1",
         4,
         0,
         0,
         {{0, 0}, {0, 99}, {0, 198}, {1, 0}}},
        {"a top offset moves every order down by as much",
         "3na1",
         4,
         15,
         6,
         {{0, 15}, {0, 114}, {0, 213}, {1, 15}}},
        {"above 15 mm the third order begins the second sheet, and without its gap the fourth follows it "
         "directly, as the count of orders goes on across the sheet",
         "3na1",
         4,
         16,
         0,
         {{0, 16}, {0, 115}, {1, 16}, {1, 16 + 83.5}}},
        {"the gaps repeat on every sheet",
         "3na1",
         7,
         0,
         0,
         {{0, 0}, {0, 99}, {0, 198}, {1, 0}, {1, 99}, {1, 198}, {2, 0}}},
        {"five orders, five sheets, each order 198 mm below the top margin",
         "1na1",
         5,
         0,
         0,
         {{0, 198}, {1, 198}, {2, 198}, {3, 198}, {4, 198}}},
        {"one order a sheet under a top offset", "1na1", 2, 10, 3, {{0, 208}, {1, 208}}},
        {"an order that runs past the paper's bottom stays below its space, on its own sheet",
         "1na1",
         2,
         20,
         0,
         {{0, 218}, {1, 218}}},
        {"the letter layout, one order a sheet", "1nadopis", 3, 5, 5, {{0, 203}, {1, 203}, {2, 203}}},
    };

    // All seven orders are added once, and each case prints the first c.orders of them in order,
    // so order i always has payer kPayers[i].
    QList<int> ids;
    for (const char* payer : kPayers)
        ids << addOrder({{"PLACNIK_NAZIV", QString::fromUtf8(payer) + QStringLiteral(" Novak")}});

    for (const auto& c : cases) {
        report::Report* r = dbprint->reportForLayout(QLatin1String(c.layout));
        const PdfText text = readPdfText(print(r, ids.mid(0, c.orders), c.top, c.left));
        // The last order's sheet gives the sheet count. In the third case the fourth order is on
        // page 1, which makes 2 sheets.
        const int sheets = c.places.back().page + 1;
        EXPECT_EQ(int(text.pages.size()), sheets) << c.what;
        EXPECT_EQ(r->prepared().pageCount(), sheets) << c.what;
        for (int i = 0; i < c.orders; ++i) {
            const Place& expected = c.places[size_t(i)];
            int found = 0;
            for (const PdfWord& w : text.words) {
                // Only a word starting within 1 mm of the left offset counts: the payer's name in
                // the receipt part. Any other copy of the name further right is skipped.
                if (w.text != QString::fromUtf8(kPayers[i]) || w.box.left() > c.left + 1)
                    continue;
                ++found;
                EXPECT_EQ(w.page, expected.page) << c.what << ": order " << i + 1;
                // The name sits 2 mm below the band's top. In the third case the fourth order is
                // expected at 16 + 83.5 + 2 = 101.5 mm on page 1.
                EXPECT_NEAR(w.box.top(), expected.top + 2, 0.01) << c.what << ": order " << i + 1;
            }
            EXPECT_EQ(found, 1) << c.what << ": order " << i + 1 << " is printed once";
        }
    }
}

TEST_F(Sheets, OnlyTheThreeOnASheetLayoutCountsItsOrders)
{
    const QList<int> ids = {addOrder(), addOrder()};
    print(dbprint->frxObrazec3on1, ids);
    // Two orders give a count of 2.
    EXPECT_EQ(dbprint->stevec, 2) << "two gaps counted";
    print(dbprint->frxObrazec1on1, ids);
    print(dbprint->frxObrazec1onDopis, ids);
    EXPECT_EQ(dbprint->stevec, 2) << "the one-order layouts leave the count alone";
    print(dbprint->frxObrazec3on1, {ids[0]});
    // Printing one order resets the count to 1, not 2 + 1.
    EXPECT_EQ(dbprint->stevec, 1) << "each run of the three-on-a-sheet layout counts from 0";
}

} // namespace
