/*
 * Checks IsValidMod97 and FormatIbanGroups against tables of texts and expected results. Each
 * failure message names the text that failed.
 */
#include "common/iban.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a QString in a failure message as quoted text.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST(IsValidMod97, TakesTheTextAsItComes)
{
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"GB82WEST12345698765432", true},
        {"gb82west12345698765432", true}, // letters count in either case
        {"GB82WEST12345698765433", false},
        {"SI56191000000123438", true},
        {"SI56191000000123439", false},
        {"RF18539007547034", true},
        {"SI56 1910 0000 0123 438", false}, // a blank counts as the digit 0
        {"", false},
        {"1", true}, // four characters or fewer are not rotated
        {"0001", true},
        {"0002", false},
        {"SI5619100000012343\u010d", false}, // an accented letter counts as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidMod97(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// Blanks and dashes anywhere are dropped before the length is counted. For example, "
// SI5619100000 01-23438 " leaves 19 characters and is grouped. The 18-character SI text and the
// 22-character DE text give empty output, even though they are otherwise well formed.
TEST(FormatIbanGroups, GroupsNineteenCharactersOnly)
{
    const struct
    {
        const char* iban;
        const char* expected;
    } cases[] = {
        {"SI56191000000123438", "SI56 1910 0000 0123 438"},
        {"SI56 1910 0000 0123 438", "SI56 1910 0000 0123 438"},
        {"SI56-1910-0000-0123-438", "SI56 1910 0000 0123 438"},
        {"  SI5619100000 01-23438 ", "SI56 1910 0000 0123 438"},
        {"SI5619100000123438", ""},
        {"DE89370400440532013000", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatIbanGroups(c.iban), c.expected) << c.iban;
}

} // namespace
