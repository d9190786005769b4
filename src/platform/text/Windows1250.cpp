#include "platform/text/Windows1250.h"

#include <algorithm>
#include <utility>

namespace text {

namespace {

// The code page's characters from 0x80 up with their bytes, sorted by character: the reverse of the
// table, for a binary search.
using Reverse = std::array<std::pair<char16_t, uchar>, 128>;

Reverse buildReverse()
{
    Reverse reverse{};
    for (std::size_t i = 0; i < reverse.size(); ++i)
        reverse[i] = {Windows1250High[i], static_cast<uchar>(0x80 + i)};
    std::sort(reverse.begin(), reverse.end());
    return reverse;
}

} // namespace

QChar decode1250(uchar Byte)
{
    return Byte < 0x80 ? QChar(char16_t(Byte)) : QChar(Windows1250High[Byte - 0x80]);
}

int encode1250(char32_t Character)
{
    if (Character < 0x80)
        return int(Character);
    if (Character >= 0xFFFD)
        return -1;
    static const Reverse reverse = buildReverse();
    const auto at = std::lower_bound(reverse.begin(), reverse.end(), Character,
                                     [](const auto& Entry, char32_t Wanted) { return Entry.first < Wanted; });
    return at != reverse.end() && at->first == Character ? at->second : -1;
}

} // namespace text
