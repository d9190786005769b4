#include "RtfProbe.h"

#include "platform/rtf/Document.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextList>

using namespace rtf;

namespace {

// Runs Program with Arguments, Input on its standard input; the standard output. Skips the test
// when the program is not installed.
QByteArray runTool(const QString& Program, const QStringList& Arguments, const QByteArray& Input = {})
{
    QProcess process;
    process.start(Program, Arguments);
    if (!process.waitForStarted())
        return {};
    process.write(Input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

#define REQUIRE_TOOL(name)                                                                                   \
    if (QStandardPaths::findExecutable(name).isEmpty())                                                      \
    GTEST_SKIP() << name << " is not installed (scripts/setup.sh installs it)"

// A letter with Slovenian letters and two merge fields, as we write it.
QByteArray ourLetter()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Spoštovani "));
    insertMergeField(cursor, R"([OBRAZCI."PLACNIK_NAZIV"])");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral(", čšž ČŠŽ đć"), bold);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("plačilo "));
    insertMergeField(cursor, R"([OBRAZCI."ZNESEK"])");
    cursor.insertText(QStringLiteral(" do "));
    cursor.insertBlock();
    cursor.createList(QTextListFormat::ListDisc);
    cursor.insertText(QStringLiteral("alineja"));
    return writeRtf(document);
}

void expectLetterText(const QString& Text)
{
    for (const QString& part : {QStringLiteral("Spoštovani [OBRAZCI.\"PLACNIK_NAZIV\"], čšž ČŠŽ đć"),
                                QStringLiteral("plačilo [OBRAZCI.\"ZNESEK\"] do")})
        EXPECT_TRUE(Text.contains(part))
            << "missing: " << part.toStdString() << "\nin: " << Text.toStdString();
}

TEST(RtfIndependent, PandocReadsOurRtf)
{
    REQUIRE_TOOL("pandoc");
    const QByteArray text = runTool("pandoc", {"-f", "rtf", "-t", "plain", "--wrap=none"}, ourLetter());
    expectLetterText(QString::fromUtf8(text));
    EXPECT_TRUE(text.contains("-   alineja")) << text.toStdString(); // a bullet list's item
}

TEST(RtfIndependent, UnrtfReadsOurRtf)
{
    REQUIRE_TOOL("unrtf");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("letter.rtf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ourLetter());
    file.close();
    // unrtf's HTML carries every character (as entities where needed); Qt's HTML reader decodes it.
    const QByteArray html = runTool("unrtf", {"--html", file.fileName()});
    QTextDocument decoded;
    decoded.setHtml(QString::fromUtf8(html));
    expectLetterText(decoded.toPlainText());
}

TEST(RtfIndependent, ReadsWhatPandocWrites)
{
    REQUIRE_TOOL("pandoc");
    const QByteArray markdown = "Številka **krepko čšž** in *ležeče ŽĆĐ*.\n\nDrugi odstavek.\n";
    const QByteArray rtf = runTool("pandoc", {"-f", "markdown", "-t", "rtf", "-s"}, markdown);
    QTextDocument document;
    readRtf(rtf, document);
    EXPECT_EQ(document.toPlainText().trimmed(),
              QStringLiteral("Številka krepko čšž in ležeče ŽĆĐ.\nDrugi odstavek."));
    EXPECT_EQ(rtf_test::formatOf(document, QStringLiteral("krepko")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(rtf_test::formatOf(document, QStringLiteral("ležeče")).fontItalic());
    EXPECT_EQ(rtf_test::formatOf(document, QStringLiteral(" in ")).fontWeight(), QFont::Normal);
}

} // namespace
