// Reads arbitrary bytes as RTF, lays the document out, writes it and reads that again: nothing may
// crash, hang or grow without bound, and what we write must read back as the same text.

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

// Fontconfig, which the layout's fonts come through, keeps a few blocks of its own start for good:
// no leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    rtf::readRtf(rtf, document);
    // laid out as a letter is: floating pictures, pictures on lines of their own and tables
    document.setTextWidth(600);
    (void)document.size();
    const QByteArray written = rtf::writeRtf(document);
    QTextDocument again;
    rtf::readRtf(written, again);
    const QString before = rtf::textWithMergeFields(document);
    const QString after = rtf::textWithMergeFields(again);
    if (after != before) {
        std::fprintf(stderr,
                     "fuzz_rtf: what we wrote reads as another text\n--- read\n%s\n--- read again\n%s\n",
                     before.toUtf8().constData(), after.toUtf8().constData());
        std::abort();
    }
    return 0;
}
