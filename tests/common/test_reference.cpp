#include "common/reference.h"

#include "common/iban.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct ReferenceCase
{
    const char* model;
    const char* reference;
    bool valid;
};

// Check parts used below: 123455 (check digit 5), 60, 0, 140 and 1234567890120 pass MOD 11;
// 123456, 61 and 1 do not.
const ReferenceCase kReferenceCases[] = {
    // No reference at all.
    {"", "", true},
    {" ", "\t", true},
    {"", "123", false},
    {"XX12", "123455", false},
    {"si12", "123455", false}, // the model's case counts
    {" SI12", "123455", true}, // blanks around the model and the reference are trimmed
    {"SI12", "123455 ", true},
    // More than 22 characters, before the model is looked at.
    {"SI00", "12345678901234567890123", false},
    {"RF18", "539007547034           ", false},
    {"SI00", "1234567890123456789012", true},
    // Unlisted and malformed model numbers.
    {"SI13", "123455", false},
    {"SI1", "123455", false},
    {"SI", "123455", false},
    {"SI12X", "123455", true}, // characters after the model number are ignored
    // SI00: one to three parts of anything.
    {"SI00", "abc", true},
    {"SI00", "a-b-c", true},
    {"SI00", "a-b-c-d", false},
    {"SI00", "", false}, // no parts
    // SI01: all parts joined.
    {"SI01", "12-345-5", true},
    {"SI01", "12-345-6", false},
    {"SI01", "1-2-3-4", false},
    // SI02: exactly three; P2 and P3.
    {"SI02", "x-123455-60", true},
    {"SI02", "x-123456-60", false},
    {"SI02", "x-123455-61", false},
    {"SI02", "x-123455", false},
    // SI03: exactly three; each part.
    {"SI03", "123455-60-0", true},
    {"SI03", "123455-61-0", false},
    {"SI03", "123455-60", false},
    // SI04: exactly three; P1 and P3.
    {"SI04", "123455-abc-60", true},
    {"SI04", "123455-abc-61", false},
    {"SI04", "123456-abc-60", false},
    // SI05 and SI55: P1 only.
    {"SI05", "123455-abc-x", true},
    {"SI55", "123455", true},
    {"SI05", "123456", false},
    {"SI05", "123455-a-b-c", false},
    // SI06: two or three; P2 and P3 joined.
    {"SI06", "x-1234-55", true},
    {"SI06", "x-1234-56", false},
    {"SI06", "123455", false},
    // SI07: two or three; P2.
    {"SI07", "x-60", true},
    {"SI07", "x-61", false},
    {"SI07", "60", false},
    // SI08: exactly three; P1 and P2 joined, P3.
    {"SI08", "1234-55-60", true},
    {"SI08", "1234-55-61", false},
    {"SI08", "1234-55", false},
    // SI09: one to three; P1 and P2 joined.
    {"SI09", "1234-55", true},
    {"SI09", "123455", true},
    {"SI09", "1234-56", false},
    // SI10: two or three; P1, P2 and P3 joined.
    {"SI10", "123455-60", true},
    {"SI10", "123455-6-0", true},
    {"SI10", "123455-61", false},
    {"SI10", "123455", false},
    // SI12: one part of at most 13 characters.
    {"SI12", "123455", true},
    {"SI12", "1234567890120", true},
    {"SI12", "12345678901205", false},
    {"SI12", "12-34", false},
    {"SI12", "", false},
    {"SI12", "1A3454", true},  // a letter inside counts as 0
    {"SI12", "12345A", false}, // a letter as the check digit never matches
    // SI99: the reference must be empty, blanks included.
    {"SI99", "", true},
    {"SI99", " ", false},
    {"SI99", "0", false},
    // RF: MOD 97-10 over model and reference without blanks and dashes.
    {"RF18", "539007547034", true},
    {"RF18", "5390 0754 7034", true},
    {"RF18", "5390-0754-7034", true},
    {"RF19", "539007547034", false},
    {"RF", "18539007547034", true},
    {"rf18", "539007547034", false},
    // ISO 11649 check digits are 02 to 98: 00, 01 and 99 pass MOD 97-10 as well, but banks refuse them.
    {"RF00", "72", false},
    {"RF97", "72", true},
    {"RF01", "54", false},
    {"RF98", "54", true},
    {"RF99", "36", false},
    {"RF02", "36", true},
    {"RF", "0072", false},
    {"RF", "9772", true},
    {"RF45", "SBO2010", true},
};

TEST(IsValidReference, FollowsTheModelTable)
{
    for (const ReferenceCase& c : kReferenceCases)
        EXPECT_EQ(IsValidReference(c.model, c.reference), c.valid)
            << "model \"" << c.model << "\", reference \"" << c.reference << '"';
}

TEST(IsValidReference, ModelsWithP1AndP2Checked)
{
    for (const char* number : {"11", "18", "19", "28", "38", "40", "41", "48", "49", "51", "58"}) {
        const QString model = QStringLiteral("SI") + number;
        EXPECT_TRUE(IsValidReference(model, "123455-60")) << number;
        EXPECT_TRUE(IsValidReference(model, "123455-60-anything")) << number;
        EXPECT_FALSE(IsValidReference(model, "123455-61")) << number;
        EXPECT_FALSE(IsValidReference(model, "123456-60")) << number;
        EXPECT_FALSE(IsValidReference(model, "123455")) << number;
        EXPECT_FALSE(IsValidReference(model, "1-0-0-0")) << number;
    }
}

TEST(IsValidReference, TestedPartsLongerThan13CharactersFail)
{
    // 1234567890120 passes on its own; joined with one more character it is 14 long.
    EXPECT_TRUE(IsValidReference("SI09", "123456789012-0"));
    EXPECT_FALSE(IsValidReference("SI09", "1234567890120-0"));
}

TEST(Mod11, CheckDigitAndTest)
{
    const struct
    {
        const char* text;
        int digit;
    } digits[] = {
        {"6", 0},     {"14", 0},           {"", 0},     {"12345", 5},
        {"1A345", 4}, {"123456789012", 0}, {"1234", 3}, {"1234567890123", -1},
    };
    for (const auto& c : digits) {
        EXPECT_EQ(ComputeMod11CheckDigit(c.text), c.digit) << c.text;
        if (c.digit >= 0) {
            EXPECT_TRUE(IsValidMod11(QString::fromLatin1(c.text) + QChar(u'0' + c.digit))) << c.text;
        }
    }

    const struct
    {
        const char* text;
        bool valid;
    } tests[] = {
        {"0", true},
        {"", false},
        {"1", false},
        {"60", true},
        {"61", false},
        {"123455", true},
        {"12345A", false},
        {"1234567890120", true},
        {"12345678901234", false},
    };
    for (const auto& c : tests)
        EXPECT_EQ(IsValidMod11(c.text), c.valid) << c.text;
}

TEST(ComputeRfCheckDigits, TheCheckDigitsOfTheStandard)
{
    const struct
    {
        const char* reference;
        int digits;
    } cases[] = {
        {"539007547034", 18},
        {"72", 97}, // not 00, which passes MOD 97-10 too
        {"54", 98}, // not 01
        {"", 4},
    };
    for (const auto& c : cases) {
        const int digits = ComputeRfCheckDigits(c.reference);
        EXPECT_EQ(digits, c.digits) << c.reference;
        const QString twoDigits = PadText(QString::number(digits), "0", PadMode::Prepend, 2);
        EXPECT_TRUE(IsValidMod97("RF" + twoDigits + c.reference)) << c.reference;
        EXPECT_TRUE(IsValidReference("RF", twoDigits + c.reference)) << c.reference;
    }
}

} // namespace
