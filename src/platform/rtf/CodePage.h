#pragma once

// The single-byte code pages of RTF's \'xx escapes: Windows-1250, the code page of Slovenian
// Windows systems and the one we write, and Windows-1252, the usual one of other writers.

#include <QChar>

namespace rtf {

enum class CodePage
{
    Windows1250,
    Windows1252
};

// The character a byte stands for; U+FFFD for a byte the code page leaves unassigned.
QChar charOfByte(CodePage Page, unsigned char Byte);

// The byte that stands for Character, or -1 when the code page has none.
int byteOfChar(CodePage Page, QChar Character);

// The code page of an \ansicpgN number; Otherwise for a number we have no table for.
CodePage codePageOfNumber(int Number, CodePage Otherwise);

} // namespace rtf
