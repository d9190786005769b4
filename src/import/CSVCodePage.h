#pragma once

// The ANSI code page of the CSV reader: Windows-1250, the code page of Slovenian Windows systems,
// laid out for the reader's inner loop.

#include <QChar>

namespace csv {

struct AnsiCodePage
{
    char Utf8[256][4]; // each byte's character in UTF-8; U+FFFD for the five unassigned bytes
    unsigned char Length[256];
    char16_t Unicode[256]; // each byte's character
};

// The conversion table, built once on first use from the program's Windows-1250 table.
const AnsiCodePage& Windows1250();

// The byte that stands for Character in Windows-1250, or -1 when the code page has none.
int AnsiByteOf(QChar Character);

} // namespace csv
