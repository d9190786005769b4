/*
 * Tests the text helpers by running each one over a table of inputs and comparing the results. The
 * helpers covered are amount parsing under two locales, padding, splitting, list membership,
 * character removal and trimming. Every failed expectation names the input that caused it.
 * ParseAmountText cases are parsed while a LocaleScope built from the chosen locale is alive, so
 * their results follow that locale's separators.
 */
#include "common/text.h"

#include "LocaleScope.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// One input text and the number ParseAmountText must give for it; 0 is also the result every
// rejected text is expected to give.
struct AmountCase
{
    const char* text;
    double expected;
};

void expectAmounts(const QLocale& locale, std::initializer_list<AmountCase> cases)
{
    // The scope lives through the whole loop, so every case of one call is parsed under the same
    // locale.
    LocaleScope scope(locale);
    for (const AmountCase& c : cases)
        EXPECT_DOUBLE_EQ(ParseAmountText(QString::fromUtf8(c.text)), c.expected)
            << '"' << c.text << "\" under " << locale.name().toStdString();
}

TEST(ParseAmountText, SlovenianSettingsTakeCommaAsDecimalAndDropDots)
{
    // Here the comma is the decimal separator while dots and spaces are dropped, so "12.50" gives
    // 1250 and "1.234,56" gives 1234.56. Any text that is not a complete number, or that overflows
    // a double, gives 0.
    expectAmounts(QLocale(QLocale::Slovenian, QLocale::Slovenia),
                  {
                      {"1.234,56", 1234.56},
                      {"1 234,56", 1234.56},
                      {"12.50", 1250},
                      {"-3,5", -3.5},
                      {"+7", 7},
                      {"\u22123,5", -3.5}, // the locale's own minus sign
                      {"12,", 12},
                      {",5", 0.5},
                      {"1,5e2", 150},
                      {"1,5E-1", 0.15},
                      {"1.000.000,01", 1000000.01},
                      {"0", 0},
                      {"abc", 0},
                      {"", 0},
                      {" . ", 0},
                      {"1,2,3", 0},  // two decimal separators
                      {"12a", 0},    // trailing rubbish
                      {"1e", 0},     // exponent without digits
                      {"--1", 0},    // two signs
                      {"1'000", 0},  // grouping characters are not accepted
                      {"\t12", 0},   // only character 32 is dropped
                      {"1e999", 0},  // too large to hold
                      {"\u0661", 0}, // digits other than 0-9
                  });
}

TEST(ParseAmountText, PointSettingsStillDropThePoint)
{
    // Under a point-decimal locale the point is still dropped, so "12.50" gives 1250, and the
    // comma is not accepted, so "12,50" gives 0.
    expectAmounts(QLocale(QLocale::English, QLocale::UnitedStates), {
                                                                        {"12.50", 1250},
                                                                        {"12,50", 0},
                                                                        {"-3", -3},
                                                                        {"1 000", 1000},
                                                                    });
}

TEST(PadText, AddsWholeFillUntilWidth)
{
    struct Case
    {
        QString source, fill;
        PadMode mode;
        int width;
        QString expected;
    } cases[] = {
        {"7", "0", PadMode::Prepend, 2, "07"},    {"18", "0", PadMode::Prepend, 2, "18"},
        {"123", "0", PadMode::Prepend, 2, "123"}, {"1", "ab", PadMode::Prepend, 4, "abab1"},
        {"1", "ab", PadMode::Append, 4, "1abab"}, {"x", "", PadMode::Prepend, 5, "x"},
        {"", "0", PadMode::Append, 3, "000"},     {"x", "0", PadMode::Append, -1, "x"},
    };
    // Fill is added whole and repeatedly until the text reaches width, so it may overshoot. For
    // example, "1" with "ab" to width 4 goes to "ab1" (3) and then "abab1" (5). An empty fill, or
    // a width at or below the length, leaves the source unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(PadText(c.source, c.fill, c.mode, c.width), c.expected)
            << c.source.toStdString() << " / " << c.fill.toStdString() << " / " << c.width;
}

TEST(SplitText, KeepsEmptyPieces)
{
    struct Case
    {
        QString text, delimiter;
        QStringList expected;
    } cases[] = {
        {"a-b-c", "-", {"a", "b", "c"}},
        {"a-", "-", {"a", ""}},
        {"-a", "-", {"", "a"}},
        {"a--b", "-", {"a", "", "b"}},
        {"-", "-", {"", ""}},
        {"abc", "-", {"abc"}},
        {"", "-", {}},
        {"a::b:c", "::", {"a", "b:c"}},
        {"abc", "", {"abc"}},
    };
    // Every delimiter splits, so leading, trailing and doubled delimiters give empty pieces. An
    // empty text gives no pieces, an empty delimiter leaves the text whole, and "::" is matched as
    // a unit, leaving ":" inside a piece.
    for (const Case& c : cases)
        EXPECT_EQ(SplitText(c.text, c.delimiter), c.expected) << '"' << c.text.toStdString() << '"';
}

TEST(IsTextInList, ComparesExactly)
{
    // Membership needs equal texts, case included: "5" does not match "05", and an empty list
    // holds nothing, not even the empty text.
    EXPECT_TRUE(IsTextInList("05", {"05", "55"}));
    EXPECT_FALSE(IsTextInList("5", {"05", "55"}));
    EXPECT_FALSE(IsTextInList("", {}));
    EXPECT_TRUE(IsTextInList("", {"a", ""}));
    EXPECT_FALSE(IsTextInList("Si", {"SI"}));
}

TEST(RemoveChars, RemovesEveryListedCharacterCaseSensitively)
{
    // Every occurrence of each listed character is removed, matched by case. StripSpacesAndDashes
    // removes only the ordinary space and the dash, so a tab stays.
    EXPECT_EQ(RemoveChars("SI56 1910-0000", {u'-', u' '}), "SI5619100000");
    EXPECT_EQ(RemoveChars("aAbaB", {u'a'}), "AbB");
    EXPECT_EQ(RemoveChars("abc", {}), "abc");
    EXPECT_EQ(StripSpacesAndDashes("SI56 1910-0000"), "SI5619100000");
    EXPECT_EQ(StripSpacesAndDashes(" - -"), "");
    EXPECT_EQ(StripSpacesAndDashes("a\tb"), "a\tb"); // only blanks and dashes
}

TEST(TrimBlanksAndControls, TrimsBothEndsOnly)
{
    // Only the two ends are trimmed, of blanks and control characters including DEL and U+0085.
    // Inner blanks stay, as does a no-break space at either end.
    EXPECT_EQ(TrimBlanksAndControls(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimBlanksAndControls("\x7f"
                                    "x\u0085"),
              "x");
    EXPECT_EQ(TrimBlanksAndControls("\u00a0x"), "\u00a0x"); // a no-break space is no blank
    EXPECT_EQ(TrimBlanksAndControls("   "), "");
}

} // namespace
