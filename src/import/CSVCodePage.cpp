#include "import/CSVCodePage.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace csv {

namespace {

AnsiCodePage BuildWindows1250()
{
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("Cannot convert from Windows-1250: ") + std::strerror(errno));
    }
    AnsiCodePage table{};
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[4] = {};
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const QString decoded = QString::fromUtf8(out, static_cast<qsizetype>(sizeof out - outLeft));
        if (result == static_cast<size_t>(-1) || inLeft != 0 || decoded.size() != 1) {
            std::memcpy(table.Utf8[b], "\xEF\xBF\xBD", 3);
            table.Length[b] = 3;
            table.Unicode[b] = 0xFFFD;
        } else {
            std::memcpy(table.Utf8[b], out, sizeof out - outLeft);
            table.Length[b] = static_cast<unsigned char>(sizeof out - outLeft);
            table.Unicode[b] = decoded.at(0).unicode();
        }
    }
    iconv_close(cd);
    return table;
}

} // namespace

const AnsiCodePage& Windows1250()
{
    static const AnsiCodePage table = BuildWindows1250();
    return table;
}

int AnsiByteOf(QChar Character)
{
    const AnsiCodePage& table = Windows1250();
    if (Character.unicode() == 0xFFFD) {
        return -1; // stands only for the unassigned bytes, which are no character
    }
    for (int b = 0; b < 256; ++b) {
        if (table.Unicode[b] == Character.unicode()) {
            return b;
        }
    }
    return -1;
}

} // namespace csv
