// Texts in grids sort in Slovenian alphabetical order (C, Č, D ... S, Š, T ... Z, Ž), case aside,
// whatever the program's locale; incremental search in such a grid finds rows with or without the
// marks on their letters.

#include "LocaleScope.h"
#include "platform/db/Collation.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DataGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

// GoogleTest picks this up for QStringList values, so a failing EXPECT_EQ prints the texts joined
// by " | " instead of raw bytes.
static void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '[' << texts.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

QStringList utf8(std::initializer_list<const char*> texts)
{
    // A null entry becomes "<null>", the same marker sorted() uses for a null field, so the two
    // lists compare directly.
    QStringList list;
    for (const char* t : texts)
        list << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
    return list;
}

// A one-column register whose rows are the given names; a null pointer is a null name.
void fill(db::MemTable& table, std::initializer_list<const char*> names)
{
    // Closes the table and clears its definition so each case starts with an empty one-column
    // table.
    table.close();
    table.clearFieldDefs();
    table.addFieldDef("NAZIV", db::FieldType::String, 40);
    table.open();
    for (const char* name : names) {
        table.append();
        // An invalid QVariant leaves the field null rather than holding an empty text.
        table.field(0).setValue(name ? QVariant(QString::fromUtf8(name)) : QVariant());
        table.post();
    }
}

QStringList sorted(const db::MemTable& table, Qt::SortOrder order)
{
    QStringList names;
    // sortedOrder returns row indexes in the sorted order; the dataset's own rows stay where they
    // are.
    for (int row : table.sortedOrder(0, order))
        names << (table.isNullAt(row, 0) ? QStringLiteral("<null>") : table.valueAt(row, 0).toString());
    return names;
}

struct OrderCase
{
    const char* what;
    std::initializer_list<const char*> rows; // in the dataset's order
    std::initializer_list<const char*> ascending;
    std::initializer_list<const char*> descending;
};

// The descending lists are not always the exact reverse of the ascending ones. Names that differ
// only in case (for example "ciper", "CIPER", "Ciper") keep the dataset's order both ways, and a
// null name comes first ascending and last descending. "Cipér" comes before "Čad" because é sorts
// with e and C before Č.
const OrderCase orderCases[] = {
    {"countries: Č, Š and Ž are letters of their own, other marks sort with the base letter",
     {"Zimbabve", "Čad", "Češka", "Švica", nullptr, "Ålandski otoki", "Cipér", "Avstrija", "Šrilanka",
      "Srbija", "Žaba", "zebra", "Ćirić", "Sudan"},
     {nullptr, "Ålandski otoki", "Avstrija", "Cipér", "Čad", "Češka", "Ćirić", "Srbija", "Sudan", "Šrilanka",
      "Švica", "zebra", "Zimbabve", "Žaba"},
     {"Žaba", "Zimbabve", "zebra", "Švica", "Šrilanka", "Sudan", "Srbija", "Ćirić", "Češka", "Čad", "Cipér",
      "Avstrija", "Ålandski otoki", nullptr}},
    {"case aside: names that differ only in case keep the dataset's order both ways",
     {"ciper", "CIPER", "cipa", "Ciper d.o.o.", "Ciper", "čaj", "ČAJ"},
     {"cipa", "ciper", "CIPER", "Ciper", "Ciper d.o.o.", "čaj", "ČAJ"},
     {"čaj", "ČAJ", "Ciper d.o.o.", "ciper", "CIPER", "Ciper", "cipa"}},
    {"a name that begins another comes first; small and capital Č, Š, Ž alike",
     {"šola", "Šolski center", "Ško", "žaga", "Žaga Kranj", "čas", "Čas"},
     {"čas", "Čas", "Ško", "šola", "Šolski center", "žaga", "Žaga Kranj"},
     {"Žaga Kranj", "žaga", "Šolski center", "šola", "Ško", "čas", "Čas"}},
};

// The program's locale does not change the order: C (the machine's default under C.UTF-8), Slovenian,
// and two others whose own alphabets differ.
class TextOrder : public ::testing::TestWithParam<const char*>
{
};

TEST_P(TextOrder, TextsSortInSlovenianOrderBothWays)
{
    // The LocaleScope sets the program's locale for this test only. The expected order must hold
    // for every locale parameter.
    const LocaleScope locale(QLocale(QString::fromLatin1(GetParam())));
    db::MemTable table;
    for (const OrderCase& c : orderCases) {
        SCOPED_TRACE(c.what);
        fill(table, c.rows);
        EXPECT_EQ(sorted(table, Qt::AscendingOrder), utf8(c.ascending));
        EXPECT_EQ(sorted(table, Qt::DescendingOrder), utf8(c.descending));
    }
}

TEST_P(TextOrder, TheSharedCollatorComparesAlike)
{
    const LocaleScope locale(QLocale(QString::fromLatin1(GetParam())));
    // Checks the single collator the program shares, not only the sorting that uses it.
    const QCollator& collator = db::textCollator();
    EXPECT_LT(collator.compare(QString::fromUtf8("Čad"), QStringLiteral("Zimbabve")), 0);
    EXPECT_LT(collator.compare(QStringLiteral("Cipér"), QString::fromUtf8("Čad")), 0);
    EXPECT_LT(collator.compare(QString::fromUtf8("Ålandski otoki"), QStringLiteral("Avstrija")), 0);
    // Zero means the two are equal, so case alone does not order names.
    EXPECT_EQ(collator.compare(QStringLiteral("ciper"), QStringLiteral("CIPER")), 0);
}

INSTANTIATE_TEST_SUITE_P(ProgramLocales, TextOrder, ::testing::Values("C", "sl_SI", "en_US", "sv_SE"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The locale string doubles as the test name suffix, for example
                             // TextOrder/...sl_SI.
                             return std::string(info.param);
                         });

// The byte a text's first letter leaves for a search passes over only texts that cannot begin with
// the typed text: one that begins with it has the typed text's byte, or anyInitial where the first
// character was not worked out (a byte order mark, bytes that are not plain UTF-8, beyond the basic
// plane); most texts of other first letters have another byte.
TEST(SearchInitials, RuleOutOnlyTextsThatCannotBeginWithTheTypedText)
{
    // Ordinary first letters in both cases, marked and non-Latin letters, a digit and a space. The
    // remaining entries are the byte-order-mark, malformed and beyond-basic-plane cases the
    // comment above describes.
    const std::string texts[] = {"",
                                 "Ana",
                                 "ana",
                                 "Čebelar",
                                 "cesta",
                                 "Šrilanka",
                                 "Žaba",
                                 "zebra",
                                 "đak",
                                 "Đurđa",
                                 "Ålandski",
                                 "Ärger",
                                 "İstanbul",
                                 "ßtraße",
                                 "Ωmega",
                                 "ωmega",
                                 "12 let",
                                 " Ana",
                                 "\xEF\xBB\xBF"
                                 "Ana",
                                 "\xC3",
                                 "\xC3(",
                                 "\xE0\x80\x80",
                                 "\xED\xA0\x80",
                                 "\xF0\x9D\x90\x80"
                                 "b",
                                 "\xFF",
                                 "A\xFF",
                                 std::string("\0A", 2),
                                 "\xEF\xBF\xBD"
                                 "x"};
    QStringList typed;
    for (const char* t : {"a",
                          "A",
                          "Ana",
                          "č",
                          "c",
                          "Č",
                          "ces",
                          "s",
                          "š",
                          "ž",
                          "z",
                          "d",
                          "đ",
                          "Đ",
                          "å",
                          "ä",
                          "i",
                          "İ",
                          "ß",
                          "ω",
                          "Ω",
                          "1",
                          " ",
                          "q",
                          "x",
                          "\xEF\xBF\xBD",
                          "\xF0\x9D\x90\x80"})
        typed << QString::fromUtf8(t);
    // A NUL character is added separately because it cannot appear inside a C string literal.
    typed << QString(QChar(0));
    for (const std::string& text : texts) {
        const uint8_t initial = db::searchInitial(text);
        const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        for (const QString& t : typed) {
            SCOPED_TRACE(shown.toStdString() + " typed " + t.toStdString());
            // A pair is checked only when the text really begins with the typed text, marks and
            // case aside. Other pairs may share the byte without harm.
            if (db::startsWithIgnoringMarks(shown, t)) {
                EXPECT_TRUE(initial == db::searchInitial(t.at(0)) || initial == db::anyInitial);
            }
        }
    }
    // An empty text gets noInitial, a value distinct from anyInitial.
    EXPECT_EQ(db::searchInitial(std::string_view()), db::noInitial);
    EXPECT_EQ(db::searchInitial(std::string_view("\xC4\x8C"
                                                 "ad")),
              db::searchInitial(QChar(u'c')));
    // A few texts with other first letters must not share q's byte; the rule is tested on
    // examples, not for every letter.
    for (const char* text : {"Ana", "Čebelar", "Žaba", "12", "Ωmega"})
        EXPECT_NE(db::searchInitial(std::string_view(text)), db::searchInitial(QChar(u'q'))) << text;
}

// A dataset's bytes for its text columns follow its rows through appends, inserts, edits, removals,
// a cancelled insert and a reopen; other columns have none.
TEST(SearchInitials, FollowTheRowsOfADataSet)
{
    db::MemTable table;
    table.addFieldDef("NAZIV", db::FieldType::String, 40);
    table.addFieldDef("ID", db::FieldType::Integer);
    table.open();
    const auto expectInStep = [&](const char* when) {
        SCOPED_TRACE(when);
        // The integer column has no initials, only the text column does.
        EXPECT_EQ(table.searchInitials(1), nullptr);
        const uint8_t* initials = table.searchInitials(0);
        // The array may be null only when the table has no rows.
        ASSERT_TRUE(initials || table.recordCount() == 0);
        for (int row = 0; row < table.recordCount(); ++row) {
            const QString text = table.valueAt(row, 0).toString();
            // Each stored byte must equal one recomputed from the row's current text. A null value
            // reads as an empty string.
            EXPECT_EQ(initials[row], db::searchInitial(text.toStdString()))
                << row << ' ' << text.toStdString();
        }
    };
    for (const char* name : std::initializer_list<const char*>{"Čad", "Ana", nullptr, "Žaba", "Ωmega"}) {
        table.append();
        table.field(0).setValue(name ? QVariant(QString::fromUtf8(name)) : QVariant());
        table.post();
    }
    expectInStep("appended");
    // An insert in the middle shifts later rows, so the bytes must move with them.
    table.setRecNo(1);
    table.insert();
    table.field(0).setValue(QStringLiteral("Quito"));
    table.post();
    expectInStep("inserted");
    table.setRecNo(3);
    table.edit();
    table.field(0).setValue(QString::fromUtf8("Šrilanka"));
    table.post();
    table.setRecNo(0);
    table.edit();
    // Setting a text to null must update its byte as well.
    table.field(0).setValue(QVariant());
    table.post();
    expectInStep("edited");
    table.setRecNo(2);
    // A removal followed by a cancelled insert must leave one byte per remaining row and no stray
    // entry.
    table.remove();
    table.setRecNo(0);
    table.insert();
    table.field(0).setValue(QStringLiteral("Xanten"));
    table.cancel();
    expectInStep("removed");
    // Reopening rebuilds the bytes from the stored rows.
    table.close();
    table.open();
    expectInStep("reopened");
}

// The grid of the country register, sorted by its header under the C locale, and incremental search
// in it.
class CountryGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The names are deliberately out of order; the grid shows them in dataset order until it
        // is sorted.
        fill(table, {"Zimbabve", "Čad", "Češka", "Švica", "Ålandski otoki", "Cipér", "Avstrija", "Šrilanka",
                     "Srbija", "Žaba", "zebra"});
        table.first();
        grid = std::make_unique<ui::DataGrid>();
        grid->resize(400, 400);
        grid->setDataSource(&source);
        // One column: field, caption and width in pixels.
        grid->setColumns({{"NAZIV", "Naziv", 200}});
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    QStringList shown()
    {
        QStringList texts;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            texts << grid->model()->index(r, 0).data().toString();
        return texts;
    }
    void clickHeader()
    {
        QHeaderView* header = grid->horizontalHeader();
        // x = 10 falls inside the only column's header section.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(10, header->height() / 2));
    }
    // Typed characters as the keyboard sends them, after a move that ends any earlier search.
    void type(const QString& text)
    {
        // Ctrl+Home moves to the first row, which also ends any search still running.
        QTest::keyClick(grid.get(), Qt::Key_Home, Qt::ControlModifier);
        for (const QChar ch : text) {
            // The key code is the character's upper case, as a keyboard reports it. The event text
            // keeps the character as typed, including its case and marks, so the grid searches for
            // exactly that.
            const int key = ch.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(grid.get(), &press);
            QApplication::sendEvent(grid.get(), &release);
        }
    }

    // The C locale shows that Slovenian order does not depend on the program's locale.
    const LocaleScope locale{QLocale::c()};
    db::MemTable table;
    db::DataSource source{&table};
    std::unique_ptr<ui::DataGrid> grid;
};

TEST_F(CountryGrid, AHeaderClickSortsInSlovenianOrderAndAgainTurnsItRound)
{
    const QStringList ascending = utf8({"Ålandski otoki", "Avstrija", "Cipér", "Čad", "Češka", "Srbija",
                                        "Šrilanka", "Švica", "zebra", "Zimbabve", "Žaba"});
    clickHeader();
    EXPECT_EQ(shown(), ascending);
    clickHeader();
    QStringList descending = ascending;
    // Here descending is the exact reverse, because no two names are equal once case is ignored.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(shown(), descending);
    // Sorting from code must give the same order as a header click.
    grid->sortBy("NAZIV", Qt::AscendingOrder);
    EXPECT_EQ(shown(), ascending);
}

TEST_F(CountryGrid, IncrementalSearchFindsRowsOfTheSortedGrid)
{
    // The grid is sorted first, so the search walks rows in Slovenian order. "c" finds "Cipér"
    // because it comes before "Čad" there.
    grid->sortBy("NAZIV", Qt::AscendingOrder);
    struct Case
    {
        const char* keys;
        const char* found;
    };
    const Case cases[] = {
        {"češ", "Češka"},
        {"ČEŠ", "Češka"},
        {"čE", "Češka"},
        {"č", "Čad"},
        {"c", "Cipér"},
        {"š", "Šrilanka"},
        {"šv", "Švica"},
        {"s", "Srbija"},
        {"ŽAB", "Žaba"},
        {"z", "zebra"},
        {"zi", "Zimbabve"},
        {"å", "Ålandski otoki"},
        // letters typed without their marks find the marked ones too
        {"ces", "Češka"},
        {"CES", "Češka"},
        {"cad", "Čad"},
        {"sv", "Švica"},
        {"zab", "Žaba"},
        {"al", "Ålandski otoki"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        type(QString::fromUtf8(c.keys));
        // The search moves the dataset's current record, so the result is read from the table
        // itself.
        EXPECT_EQ(table.field(0).asString(), QString::fromUtf8(c.found));
        // The search text keeps the keys exactly as typed, case and marks included.
        EXPECT_EQ(grid->searchText(), QString::fromUtf8(c.keys));
    }
}

} // namespace
