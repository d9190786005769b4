/*
 * Builds a per-byte Windows-1250 table, holding each byte's UTF-16 unit and its UTF-8 bytes with
 * their length, so the ANSI loader converts text by lookup; AnsiByteOf maps back for the separator
 * and enclosing character.
 */
#include "import/CSVCodePage.h"

#include "platform/text/Windows1250.h"

namespace csv {

namespace {

AnsiCodePage BuildWindows1250()
{
    AnsiCodePage table{};
    for (int b = 0; b < 256; ++b) {
        const char16_t c = text::decode1250(static_cast<uchar>(b)).unicode();
        table.Unicode[b] = c;
        // every character of the code page lies in the Basic Multilingual Plane: one to three bytes
        char* out = table.Utf8[b];
        if (c < 0x80) {
            out[0] = static_cast<char>(c);
            table.Length[b] = 1;
        } else if (c < 0x800) {
            // Two bytes carry the top five and low six bits: U+0161 gives 0xC0|5 = C5 and
            // 0x80|0x21 = A1.
            out[0] = static_cast<char>(0xC0 | (c >> 6));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
            table.Length[b] = 2;
        } else {
            out[0] = static_cast<char>(0xE0 | (c >> 12));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
            table.Length[b] = 3;
        }
    }
    return table;
}

} // namespace

const AnsiCodePage& Windows1250()
{
    // A function-local static is initialized exactly once, even when first calls run concurrently.
    static const AnsiCodePage table = BuildWindows1250();
    return table;
}

int AnsiByteOf(QChar Character)
{
    return text::encode1250(Character.unicode());
}

} // namespace csv
