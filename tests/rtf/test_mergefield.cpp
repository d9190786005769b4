/*
 * Checks the merge-field helpers: each of the letter's twenty fields must be recognised by
 * isMergeText and named by mergeFieldName. A table of texts shows which forms count as merge text.
 */
#include "platform/rtf/MergeField.h"

#include <gtest/gtest.h>

using namespace rtf;

namespace {

TEST(MergeField, NamesOfTheEditorsTwentyFields)
{
    ASSERT_EQ(letterMergeFields().size(), 20);
    for (const LetterMergeField& field : letterMergeFields()) {
        SCOPED_TRACE(field.Text.toStdString());
        EXPECT_TRUE(isMergeText(field.Text));
        EXPECT_EQ(mergeFieldName(field.Text), field.Name);
    }
    // The names shown differ from the column names: PLACNIK_NAZIV becomes PLAČNIK NAZIV.
    EXPECT_EQ(mergeFieldName(R"([OBRAZCI."PLACNIK_NAZIV"])"), QStringLiteral("PLAČNIK NAZIV"));
    EXPECT_EQ(mergeFieldName(R"([OBRAZCI."NAMEN_KODA"])"), QStringLiteral("NALOG KODA NAMENA"));
}

TEST(MergeField, TellsMergeTextsFromOtherText)
{
    const struct
    {
        const char* Text;
        bool IsMerge;
        QString Name;
    } cases[] = {
        {R"([obrazci."placnik_naziv"])", true, QStringLiteral("PLAČNIK NAZIV")},
        {R"([OBRAZCI."DATE_CREATE"])", true, "DATE CREATE"},
        {R"([OBRAZCI.PLACNIK_NAZIV])", false, R"([OBRAZCI.PLACNIK_NAZIV])"},
        {R"([PARTNERJI."NAZIV"])", false, R"([PARTNERJI."NAZIV"])"},
        {R"( [OBRAZCI."NAMEN"])", false, R"( [OBRAZCI."NAMEN"])"},
        {R"([OBRAZCI."NAMEN"] ali)", false, R"([OBRAZCI."NAMEN"] ali)"},
        {"", false, ""},
    };
    // Lower case is accepted. The column must be quoted, the prefix must be OBRAZCI, and nothing
    // may stand around the field; mergeFieldName gives any other text back unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(isMergeText(c.Text), c.IsMerge);
        EXPECT_EQ(mergeFieldName(c.Text), c.Name);
    }
}

} // namespace
