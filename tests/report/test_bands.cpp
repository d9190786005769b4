/*
 * Checks how a prepared report lays its bands out on sheets 100 mm high, and how named event
 * handlers take part in a run. Each template is the fixed head in kHead followed by band lines,
 * run over a RowsTable whose NAME column takes the given texts with IDs counting from 1.
 * expectPlaced compares every drawn line's sheet, text and top in millimetres with an expected
 * list. The Handlers fixture counts handler calls by name and collects the messages the report
 * shows, so a test can check what a run calls, changes, keeps and reports.
 */
#include "ReportFixture.h"

#include <cmath>
#include <map>

namespace {

// One expected line of text: the sheet index, the text, and the top of the line in mm.
struct Placed
{
    int page;
    const char* text;
    qreal top;
};

// A sheet 100 mm high with a top margin of 10 mm: 90 mm for the bands.
const char* const kHead[] = {"report R",      "dataset Rows",     "page P",
                             "paper 100 100", "margins 0 10 0 0", "bins 7 3"};

// Puts the head lines before the band lines, one line each with a newline; QLatin1String means the
// lines must be plain ASCII.
QString withHead(std::initializer_list<const char*> bands)
{
    QString text;
    for (const char* line : kHead)
        text += QLatin1String(line) + u'\n';
    for (const char* line : bands)
        text += QLatin1String(line) + u'\n';
    return text;
}

// The size is asserted first so that the loop below never indexes past either vector; tops may
// differ by 1e-6 mm at most.
void expectPlaced(const report::Report& r, const std::vector<Placed>& expected, const char* what)
{
    const std::vector<PlacedText> placed = placedTexts(r.prepared());
    ASSERT_EQ(placed.size(), expected.size()) << what;
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].page, expected[i].page) << what << ", line " << i;
        EXPECT_EQ(placed[i].text, QLatin1String(expected[i].text)) << what << ", line " << i;
        EXPECT_NEAR(placed[i].top, expected[i].top, 1e-6) << what << ", line " << i;
    }
}

TEST(Bands, BandsFollowEachOtherAndStartTheNextSheetWhenTheyDoNotFit)
{
    // Each case pairs a template with the NAME texts of its rows, the lines expected on the sheets
    // and the number of sheets.
    const struct
    {
        const char* what;
        QString text;
        // The rows get IDs 1, 2, 3 and so on in this order, so the OddOnly handler sees odd IDs on
        // the first, third and fifth rows.
        std::vector<const char*> names;
        // For example, with 30 mm masters from the 10 mm margin, rows a, b and c start at 10, 40
        // and 70; c ends at exactly 100 and stays, and d starts the next sheet at 10. With a 20 mm
        // master and its 10 mm child, d would start at 90 and end at 110, so it moves to sheet 1.
        std::vector<Placed> placed;
        // In the reprint case a 20 mm header and 30 mm masters place 1 at 30 and 2 at 60; 3 would
        // end at 120, so sheet 1 repeats "head A" at 10 and puts 3 at 30 and "head B" at 60; 4
        // would end at 110, so sheet 2 repeats "head B" and puts 4 at 30.
        int sheets;
    } cases[] = {
        {"a band that ends at the sheet's bottom stays on it",
         withHead({"band M masterdata 30", "data Rows", "text T 0 0 50 10", "font Arial 10pt",
                   "line [Rows.\"NAME\"]"}),
         {"a", "b", "c", "d", "e"},
         {{0, "a", 10}, {0, "b", 40}, {0, "c", 70}, {1, "d", 10}, {1, "e", 40}},
         2},
        {"a child band after each order, none where its handler hides it",
         withHead({"band M masterdata 20", "data Rows", "child C", "text T 0 0 50 10", "font Arial 10pt",
                   "line [Rows.\"NAME\"]", "band C child 10", "onbeforeprint OddOnly", "text G 0 0 50 10",
                   "font Arial 10pt", "line gap"}),
         {"a", "b", "c", "d", "e"},
         {{0, "a", 10},
          {0, "gap", 30},
          {0, "b", 40},
          {0, "c", 60},
          {0, "gap", 80},
          {1, "d", 10},
          {1, "e", 30},
          {1, "gap", 50}},
         2},
        {"a band its handler hides takes no room, and its child is not printed either",
         withHead({"band M masterdata 20", "data Rows", "child C", "onbeforeprint OddOnly",
                   "text T 0 0 50 10", "font Arial 10pt", "line [Rows.\"NAME\"]", "band C child 10",
                   "text G 0 0 50 10", "font Arial 10pt", "line gap"}),
         {"a", "b", "c"},
         {{0, "a", 10}, {0, "gap", 30}, {0, "c", 40}, {0, "gap", 60}},
         1},
        {"a group header when its value changes, again at the top of a sheet its group goes on to",
         withHead({"band H groupheader 20", "condition Rows.\"NAME\"", "reprint", "text HT 0 0 50 10",
                   "font Arial 10pt", "line head [Rows.\"NAME\"]", "band M masterdata 30", "data Rows",
                   "text T 0 0 50 10", "font Arial 10pt", "line [Rows.\"ID\"]"}),
         {"A", "A", "A", "B"},
         {{0, "head A", 10},
          {0, "1", 30},
          {0, "2", 60},
          {1, "head A", 10},
          {1, "3", 30},
          {1, "head B", 60},
          {2, "head B", 10},
          {2, "4", 30}},
         3},
        {"without reprint the header stays where its group began",
         withHead({"band H groupheader 20", "condition Rows.\"NAME\"", "text HT 0 0 50 10", "font Arial 10pt",
                   "line head [Rows.\"NAME\"]", "band M masterdata 30", "data Rows", "text T 0 0 50 10",
                   "font Arial 10pt", "line [Rows.\"ID\"]"}),
         {"A", "A", "A", "B"},
         {{0, "head A", 10}, {0, "1", 30}, {0, "2", 60}, {1, "3", 10}, {1, "head B", 40}, {1, "4", 60}},
         2},
        {"a header and its band that no sheet holds: the band stays below the header, cut at the bottom",
         withHead({"band H groupheader 60", "condition Rows.\"ID\"", "reprint", "band M masterdata 50",
                   "data Rows", "text T 0 0 50 10", "font Arial 10pt", "line [Rows.\"NAME\"]"}),
         {"a", "b"},
         {{0, "a", 70}, {1, "b", 70}},
         2},
        {"a band taller than the sheet takes a sheet of its own, no empty ones between",
         withHead({"band M masterdata 150", "data Rows", "text T 0 0 50 10", "font Arial 10pt",
                   "line [Rows.\"NAME\"]"}),
         {"a", "b", "c"},
         {{0, "a", 10}, {1, "b", 10}, {2, "c", 10}},
         3},
        {"no rows: no sheet, not even an empty one",
         withHead({"band M masterdata 30", "data Rows", "text T 0 0 50 10", "font Arial 10pt", "line x"}),
         {},
         {},
         0},
    };
    // A 60 mm header and a 50 mm master together need 110 mm, more than the 90 mm available. The
    // expected tops place the header at 10 and its band at 70, and the next row's header starts a
    // new sheet.
    for (const auto& c : cases) {
        // Each case gets a fresh table, so IDs restart at 1.
        RowsTable rows;
        int id = 0;
        for (const char* name : c.names)
            rows.add(++id, QLatin1String(name));
        const std::unique_ptr<report::Report> r = reportOver(rows, c.text);
        // The handler is set for every case; cases whose template does not name OddOnly still have
        // to prepare. It reads the ID of the row being printed, so the dataset must stand on that
        // row when a band's before-print handler runs.
        r->setHandler("OddOnly", [&rows](report::Component& sender) {
            static_cast<report::Band&>(sender).setVisible(rows.table.fieldByName("ID").asInteger() % 2 == 1);
        });
        ASSERT_TRUE(r->prepare()) << c.what << ": " << r->errors().join(u'\n').toStdString();
        EXPECT_EQ(r->prepared().pageCount(), c.sheets) << c.what;
        expectPlaced(*r, c.placed, c.what);
        for (int p = 0; p < r->prepared().pageCount(); ++p) {
            // "bins 7 3" in the head: sheet 0 is taken from bin 7 and every later sheet from bin
            // 3.
            EXPECT_EQ(r->prepared().paperBin(p), p == 0 ? 7 : 3)
                << c.what << ": the first sheet's bin, then the others'";
            EXPECT_EQ(r->prepared().paperSize(p), QSizeF(100, 100)) << c.what;
        }
        // RowsTable opened the table before the run, and preparing must not close it.
        EXPECT_TRUE(rows.table.active()) << c.what << ": a dataset the run did not open stays open";
    }
}

class Handlers : public ::testing::Test
{
protected:
    // Four rows on 60 mm masters: two bands would need 120 of the 90 mm, so each row gets a sheet
    // of its own.
    Handlers()
    {
        for (int id = 1; id <= 4; ++id)
            rows.add(id, QStringLiteral("row%1").arg(id));
        // one row a sheet
        r = reportOver(
            rows,
            withHead({"onbeforeprint PageStart", "onafterprint PageEnd", "band M masterdata 60", "data Rows",
                      "onbeforeprint Row", "text Mark 0 0 50 10", "font Arial 10pt", "onbeforeprint Mark",
                      "line designed", "text Name 0 20 50 10", "font Arial 10pt", "line [Rows.\"NAME\"]"}));
        // Each handler only counts its calls under its own name; tests replace single handlers as
        // needed.
        for (const char* name : {"PageStart", "PageEnd", "Row", "Mark"})
            r->setHandler(name, [this, name](report::Component&) { ++calls[name]; });
        // Messages the report shows go into the shown list, so a test can check how often the user
        // would see an error.
        r->setErrorDisplay([this](const QString& message) { shown << message; });
    }

    RowsTable rows;
    std::unique_ptr<report::Report> r;
    std::map<std::string, int> calls;
    QStringList shown;
};

TEST_F(Handlers, PageHandlersRunOncePerRunTheOthersBeforeEachPrint)
{
    ASSERT_TRUE(r->prepare());
    EXPECT_EQ(r->prepared().pageCount(), 4);
    // The report's own handlers run once for the whole run, not once for each of the four sheets;
    // the band and text handlers run once for each row.
    EXPECT_EQ(calls["PageStart"], 1) << "not again at later sheets";
    EXPECT_EQ(calls["PageEnd"], 1);
    EXPECT_EQ(calls["Row"], 4);
    EXPECT_EQ(calls["Mark"], 4);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(Handlers, WhatHandlersChangeServesTheRunAndIsUndoneAfterIt)
{
    // The mark is "X" on odd rows and empty on even ones, and the name is hidden on row 3. The
    // expected lines follow from this: row 2 has only its name at 30, row 3 only its mark at 10.
    r->setHandler("Mark", [this](report::Component& sender) {
        const int id = rows.table.fieldByName("ID").asInteger();
        static_cast<report::TextObject&>(sender).setText(id % 2 ? QStringLiteral("X") : QString());
        sender.report().find<report::TextObject>("Name")->setVisible(id != 3);
    });
    ASSERT_TRUE(r->prepare());
    const std::vector<Placed> expected = {
        {0, "X", 10}, {0, "row1", 30}, {1, "row2", 30}, {2, "X", 10}, {3, "row4", 30}};
    expectPlaced(*r, expected, "marks and names");
    // After the run the designed text and visibility are back, so a second prepare would start
    // from the template again.
    EXPECT_EQ(r->find<report::TextObject>("Mark")->text(), QLatin1String("designed"));
    EXPECT_TRUE(r->find<report::TextObject>("Name")->visible());
}

TEST_F(Handlers, AnErrorEndsTheRunKeepsItsSheetsAndIsShownOnce)
{
    // Rows 1 and 2 are printed before the exception on row 3 ends the run, so two sheets remain
    // and the closing report handler never runs.
    r->setHandler("Row", [this](report::Component&) {
        if (rows.table.fieldByName("ID").asInteger() == 3)
            throw std::runtime_error("Vrstica 3 ne gre.");
    });
    EXPECT_FALSE(r->prepare());
    EXPECT_EQ(r->errors(), QStringList{QStringLiteral("Vrstica 3 ne gre.")});
    EXPECT_EQ(shown, QStringList{QStringLiteral("Vrstica 3 ne gre.")});
    EXPECT_EQ(r->prepared().pageCount(), 2) << "the sheets of rows 1 and 2 stay";
    EXPECT_EQ(calls["PageEnd"], 0);

    // the next run starts afresh
    r->setHandler("Row", [](report::Component&) {});
    shown.clear();
    EXPECT_TRUE(r->prepare());
    EXPECT_TRUE(r->errors().isEmpty());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(r->prepared().pageCount(), 4);
}

TEST_F(Handlers, AHandlerTheTemplateNamesButNobodySetFailsBeforeAnythingIsPrinted)
{
    // Clearing "mark" clears the handler named "Mark", so the template now names a handler with
    // none set. The message still gives the template's spelling, and the run stops before the
    // first sheet or PageStart.
    r->setHandler("mark", nullptr); // names match regardless of letter case
    EXPECT_FALSE(r->prepare());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().contains(QLatin1String("Mark"))) << shown.front().toStdString();
    EXPECT_EQ(r->prepared().pageCount(), 0);
    EXPECT_EQ(calls["PageStart"], 0);
}

TEST_F(Handlers, AMasterBandWithoutItsDatasetFails)
{
    // Without a dataset for its data name, the master band gives one error that names the dataset.
    r->setDataSet("Rows", nullptr);
    EXPECT_FALSE(r->prepare());
    ASSERT_EQ(r->errors().size(), 1);
    EXPECT_TRUE(r->errors().front().contains(QLatin1String("Rows"))) << r->errors().front().toStdString();
}

} // namespace
