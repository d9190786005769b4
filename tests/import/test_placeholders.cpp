// Column placeholders in the import's mapping texts: which copies are replaced, by which field, and
// what stays literal or fails.

#include "import/CSV.h"
#include "import/placeholders.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

// Line 0 is a header line, line 1 the line being imported by most cases; line 2 holds
// fields that look like placeholders themselves.
TCsv& Sample()
{
    static TCsv csv(u';', true, u'"');
    if (csv.LineCount() == 0) {
        csv.LoadString(QStringLiteral("Ime;Priimek;Koda;Past;Oklep;Prazno\n"
                                      "Ana;Novak;007;[Stolpec-0];\"x]y\";\n"
                                      "[Stolpec-0];[STOLPEC-0];[Stolpec-1]\n"));
    }
    return csv;
}

struct Case
{
    const char* Name;
    int Line;
    const char* Text;
    const char* Expected;
};

const Case Cases[] = {
    {"Empty", 1, "", ""},
    {"LiteralOnly", 1, "Plačilo računa", "Plačilo računa"},
    {"One", 1, "[Stolpec-0]", "Ana"},
    {"TwoWithBlank", 1, "[Stolpec-0] [Stolpec-1]", "Ana Novak"},
    {"InsideLiteral", 1, "Račun št. [Stolpec-2]/2024", "Račun št. 007/2024"},
    {"SameTwice", 1, "[Stolpec-0]-[Stolpec-0]", "Ana-Ana"},
    {"CapitalCopyBefore", 1, "[STOLPEC-1] [Stolpec-1]", "Novak Novak"},
    {"CapitalCopyAfter", 1, "[Stolpec-1] [stolpec-1]", "Novak Novak"},
    {"OnlyOtherCaseIsLiteral", 1, "[stolpec-1] [STOLPEC-0]", "[stolpec-1] [STOLPEC-0]"},
    {"LeadingZeros", 1, "[Stolpec-01]", "Novak"},
    {"LeadingZerosAndPlain", 1, "[Stolpec-001] [Stolpec-1]", "Novak Novak"},
    {"FieldKeepsItsZeros", 1, "[Stolpec-2]", "007"},
    {"EmptyField", 1, "<[Stolpec-5]>", "<>"},
    {"BracketInField", 1, "[Stolpec-4][Stolpec-1]", "x]yNovak"},
    {"NotClosed", 1, "[Stolpec-1", "[Stolpec-1"},
    {"NotClosedAfterPlaceholder", 1, "[Stolpec-0] [Stolpec-1", "Ana [Stolpec-1"},
    {"UnclosedCopyIsNoCopy", 1, "[Stolpec-0][Stolpec-0", "Ana[Stolpec-0"},
    {"NoOpeningBracket", 1, "Stolpec-0]", "Stolpec-0]"},
    {"BlankAfterBracket", 1, "[ Stolpec-0]", "[ Stolpec-0]"},
    {"OtherLine", 0, "[Stolpec-0] [Stolpec-1]", "Ime Priimek"},
    // Values from the file are not read as placeholders, however they are written.
    {"FieldWithPlaceholder", 1, "[Stolpec-3]", "[Stolpec-0]"},
    {"FieldWithPlaceholderThenSame", 1, "[Stolpec-3][Stolpec-0]", "[Stolpec-0]Ana"},
    {"FieldIsItsOwnPlaceholder", 2, "[Stolpec-0] [Stolpec-0]", "[Stolpec-0] [Stolpec-0]"},
    {"FieldsPointAtEachOther", 2, "[Stolpec-0][Stolpec-1][Stolpec-2]", "[Stolpec-0][STOLPEC-0][Stolpec-1]"},
};

class Expand : public testing::TestWithParam<Case>
{
};

TEST_P(Expand, Text)
{
    const Case& c = GetParam();
    EXPECT_EQ(ExpandColumnPlaceholders(QString::fromUtf8(c.Text), Sample(), c.Line).toStdString(),
              c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Placeholders, Expand, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.Name);
                         });

// The errors that end an import at its row: a column text that is no integer, and a column outside
// the line, named with the placeholder as written and the columns the line has.
struct ErrorCase
{
    const char* Name;
    const char* Text;
    const char* Message;
};

const ErrorCase ErrorCases[] = {
    {"EmptyColumn", "[Stolpec-]", "'' ni veljavno celo število"},
    {"Word", "Znesek [Stolpec-x]", "'x' ni veljavno celo število"},
    {"Blank", "[Stolpec- 1]", "' 1' ni veljavno celo število"},
    {"Decimal", "[Stolpec-1.0]", "'1.0' ni veljavno celo število"},
    {"Overflow", "[Stolpec-99999999999]", "'99999999999' ni veljavno celo število"},
    {"ClosedByLaterPlaceholder", "[Stolpec-1 [Stolpec-0]", "'1 [Stolpec-0' ni veljavno celo število"},
    {"PastLineEnd", "[Stolpec-6]",
     "Oznaka \"[Stolpec-6]\" zahteva stolpec 6, ki ga vrstica nima: stolpcev v vrstici je 6 (od Stolpec-0 do "
     "Stolpec-5)."},
    {"PastLineEndAfterGoodOne", "[Stolpec-0] [Stolpec-060]",
     "Oznaka \"[Stolpec-060]\" zahteva stolpec 60, ki ga vrstica nima: stolpcev v vrstici je 6 (od Stolpec-0 "
     "do Stolpec-5)."},
    {"Negative", "[Stolpec--1]",
     "Oznaka \"[Stolpec--1]\" zahteva stolpec -1, ki ga vrstica nima: stolpcev v vrstici je 6 (od Stolpec-0 "
     "do "
     "Stolpec-5)."},
};

class ExpandError : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ExpandError, Raises)
{
    const ErrorCase& c = GetParam();
    std::string message = "(no error)";
    try {
        ExpandColumnPlaceholders(QString::fromUtf8(c.Text), Sample(), 1);
    } catch (const EPlaceholderColumn& e) {
        message = e.what();
    } catch (const std::invalid_argument& e) {
        message = e.what();
    }
    EXPECT_EQ(message, c.Message);
}

INSTANTIATE_TEST_SUITE_P(Placeholders, ExpandError, testing::ValuesIn(ErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                             return std::string(info.param.Name);
                         });

// Each placeholder asks for its field once, however many copies it has.
TEST(ExpandFields, OneReadPerPlaceholder)
{
    int reads = 0;
    const auto field = [&](qint32 column) {
        ++reads;
        return QStringLiteral("f%1").arg(column);
    };
    EXPECT_EQ(
        ExpandColumnPlaceholders(QStringLiteral("[Stolpec-2] [STOLPEC-2] [Stolpec-2] [Stolpec-0]"), field),
        QStringLiteral("f2 f2 f2 f0"));
    EXPECT_EQ(reads, 2);
}

// A long mapping text of many placeholders whose values are placeholders again ends with every
// copy replaced once.
TEST(ExpandFields, ManyPlaceholdersEnd)
{
    QString text;
    QString expected;
    for (int i = 0; i < 500; ++i) {
        text += QStringLiteral("[Stolpec-%1]").arg(i % 7);
        expected += QStringLiteral("[Stolpec-%1]").arg((i % 7 + 1) % 7);
    }
    const auto field = [](qint32 column) { return QStringLiteral("[Stolpec-%1]").arg((column + 1) % 7); };
    EXPECT_EQ(ExpandColumnPlaceholders(text, field), expected);
}

} // namespace
