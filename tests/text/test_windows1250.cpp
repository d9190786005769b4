#include "platform/text/Windows1250.h"

#include <gtest/gtest.h>

#include <QString>

#include <iconv.h>

#include <optional>
#include <string>

using text::decode1250;
using text::encode1250;

namespace {

// One conversion through iconv; nothing when iconv has no mapping for the input.
std::optional<std::string> convert(const char* To, const char* From, const std::string& In)
{
    const iconv_t cd = iconv_open(To, From);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv lacks " << From << " -> " << To;
        return std::nullopt;
    }
    std::string input = In;
    char out[8] = {};
    char* inPtr = input.data();
    char* outPtr = out;
    size_t inLeft = input.size();
    size_t outLeft = sizeof out;
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1) || inLeft != 0)
        return std::nullopt;
    return std::string(out, sizeof out - outLeft);
}

TEST(Windows1250, EachByteIsTheCharacterIconvGives)
{
    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const std::optional<std::string> utf8 = convert("UTF-8", "WINDOWS-1250", std::string(1, char(b)));
        const QString decoded = utf8 ? QString::fromStdString(*utf8) : QString(QChar::ReplacementCharacter);
        ASSERT_EQ(decoded.size(), 1);
        const QChar expected = decoded.at(0);
        EXPECT_EQ(decode1250(uchar(b)).unicode(), expected.unicode());
        EXPECT_EQ(text::Windows1250High[b - 0x80], expected.unicode());
        // and the character goes back to its byte; U+FFFD to none
        EXPECT_EQ(encode1250(expected.unicode()), utf8 ? b : -1);
    }
}

TEST(Windows1250, AsciiIsItselfAndOtherCharactersHaveNoByte)
{
    for (int b = 0; b < 0x80; ++b) {
        EXPECT_EQ(decode1250(uchar(b)).unicode(), b);
        EXPECT_EQ(encode1250(char32_t(b)), b);
    }
    // characters iconv cannot write in the code page either: Latin letters of other code pages,
    // Greek, the replacement character itself, and beyond the Basic Multilingual Plane
    const char32_t unmapped[] = {0x00E8, 0x00F1, 0x0152, 0x03A9, 0x20AD, 0xFFFD, 0xFFFF, 0x1F600, 0x10FFFF};
    for (const char32_t c : unmapped) {
        SCOPED_TRACE(int(c));
        EXPECT_EQ(encode1250(c), -1);
        const char32_t one[] = {c, 0};
        EXPECT_FALSE(convert("WINDOWS-1250", "UTF-8", QString::fromUcs4(one).toStdString()));
    }
}

} // namespace
