#include "common/ibanformat.h"

#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "common/iban.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class IsValidIbanTest : public ::testing::Test
{
protected:
    // Adds a SIBAN_FMT row in the test's own copy of the database.
    void addFormat(const QString& country, const QString& pattern)
    {
        db::Query* q = dbform->SQL;
        q->setSql(
            QStringLiteral("INSERT INTO SIBAN_FMT (OZNAKA, FORMAT, REGEX) VALUES (:Oznaka, '', :Regex)"));
        q->paramByName(QStringLiteral("Oznaka")).setValue(country);
        q->paramByName(QStringLiteral("Regex")).setValue(pattern);
        q->execute();
    }

    TestDatabase m_db;
};

TEST_F(IsValidIbanTest, PatternOfTheCountryAndCheckDigits)
{
    const struct
    {
        const char* iban;
        bool valid;
    } cases[] = {
        {"", true},
        {"   ", true},
        {" \t\r\n", true},
        {"SI56", false},
        {"SI56 1", false}, // five characters left
        {"SI56191000000123438", true},
        {"SI56 1910 0000 0123 438", true},
        {"SI56-1910-0000-0123-438", true},
        {"SI56 1910 0000 0123 439", false},  // check digits
        {"si56 1910 0000 0123 438", false},  // no row for "si"
        {"SI56 1910 0000 0123 4380", false}, // the SI pattern is anchored
        {"\tSI56191000000123438", false},    // control characters stay
        {"GB82 WEST 1234 5698 7654 32", true},
        {"GB82 west 1234 5698 7654 32", false}, // the pattern is case-sensitive
        {"DE89 3704 0044 0532 0130 00", true},
        {"XX56191000000123438", false}, // no row for the country
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidIban(c.iban), c.valid) << '"' << c.iban << '"';
    EXPECT_FALSE(dbform->getIBANFormat->active());
}

TEST_F(IsValidIbanTest, PatternWithoutAnchorsSearchesAndCheckDigitsCoverTheWholeText)
{
    addFormat("QQ", "QQ\\d{4}");
    // QQ93 1234 5678 passes MOD 97-10; the pattern finds QQ931234 inside the longer text.
    ASSERT_TRUE(IsValidMod97("QQ9312345678"));
    EXPECT_TRUE(IsValidIban("QQ93 1234 5678"));
    EXPECT_FALSE(IsValidIban("QQ94 1234 5678"));
    EXPECT_FALSE(IsValidIban("QQ9A 1234 5678"));
}

TEST_F(IsValidIbanTest, EmptyPatternFails)
{
    addFormat("QE", "");
    EXPECT_FALSE(IsValidIban("QE6412345678"));
}

TEST_F(IsValidIbanTest, BrokenPatternRaisesWithTheQueryClosed)
{
    addFormat("QB", "QB(\\d");
    EXPECT_THROW(IsValidIban("QB6412345678"), std::runtime_error);
    EXPECT_FALSE(dbform->getIBANFormat->active());
}

} // namespace
