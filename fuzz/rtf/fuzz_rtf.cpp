// Reads arbitrary bytes as RTF, writes the document out and reads that again: nothing may crash,
// hang or grow without bound, and what we write must read back as the same text.

#include "platform/rtf/Document.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QGuiApplication* application()
{
    // fonts and images need the application object; the offscreen platform needs no display
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    rtf::readRtf(rtf, document);
    const QByteArray written = rtf::writeRtf(document);
    QTextDocument again;
    rtf::readRtf(written, again);
    if (rtf::textWithMergeFields(again) != rtf::textWithMergeFields(document)) {
        std::fprintf(stderr, "fuzz_rtf: what we wrote reads as another text\n");
        std::abort();
    }
    return 0;
}
