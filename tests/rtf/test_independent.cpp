/*
 * Checks the RTF that writeRtf produces against two outside converters, pandoc and unrtf, and
 * checks readRtf against RTF that pandoc writes. Each test builds a QTextDocument with merge
 * fields, a bullet list, wrapped pictures or a table, and writes it. runTool then pipes it to the
 * tool, or the test saves it to a file the tool reads. The test looks for the Slovenian text in
 * what comes back; unrtf's HTML is turned back into plain text with QTextDocument::setHtml.
 * REQUIRE_TOOL skips a test when its tool is not on the path, so it comes before any runTool call.
 */
#include "RtfProbe.h"
#include "RtfSamples.h"

#include "platform/rtf/Document.h"
#include "platform/rtf/Picture.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

using namespace rtf;

namespace {

// Runs Program with Arguments, Input on its standard input, in Directory (when given); the standard
// output. Skips the test when the program is not installed.
QByteArray runTool(const QString& Program, const QStringList& Arguments, const QByteArray& Input = {},
                   const QString& Directory = {})
{
    QProcess process;
    if (!Directory.isEmpty())
        process.setWorkingDirectory(Directory);
    process.start(Program, Arguments);
    // If the process cannot start, an empty array comes back and no exit code is checked, so the
    // caller's own expectations on the text are what fail.
    if (!process.waitForStarted())
        return {};
    process.write(Input);
    // Closing the write channel gives the tool the end of its input; a tool reading standard
    // input, as pandoc does here, would otherwise keep waiting.
    process.closeWriteChannel();
    // Waits at most 60 seconds; the wait's own result is not looked at, only the exit code below.
    process.waitForFinished(60000);
    // A non-zero exit fails the test without stopping it, with the tool's standard error as the
    // message.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// GTEST_SKIP returns from the function it is in, so the macro skips only when used directly in a
// TEST body. It expands to an unbraced if, so it must not be followed by an else.
#define REQUIRE_TOOL(name)                                                                                   \
    if (QStandardPaths::findExecutable(name).isEmpty())                                                      \
    GTEST_SKIP() << name << " is not installed (scripts/setup.sh installs it)"

// A letter with Slovenian letters and two merge fields, as we write it.
QByteArray ourLetter()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Spoštovani "));
    // The field's bracketed text must show in the tools' output, since expectLetterText looks for
    // it between the ordinary words.
    insertMergeField(cursor, R"([OBRAZCI."PLACNIK_NAZIV"])");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Only this run is bold, so the letters are also checked inside a run with its own format.
    cursor.insertText(QStringLiteral(", čšž ČŠŽ đć"), bold);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("plačilo "));
    insertMergeField(cursor, R"([OBRAZCI."ZNESEK"])");
    cursor.insertText(QStringLiteral(" do "));
    cursor.insertBlock();
    // The last block becomes a disc bullet list, which pandoc's plain output shows as "-
    // alineja".
    cursor.createList(QTextListFormat::ListDisc);
    cursor.insertText(QStringLiteral("alineja"));
    return writeRtf(document);
}

// Each part spans a merge field and a change of format, so a part is found only when neither of
// them breaks the text.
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
    // pandoc reads the RTF from standard input; --wrap=none keeps each paragraph on one line, so
    // the contains checks are not split by line breaks.
    const QByteArray text = runTool("pandoc", {"-f", "rtf", "-t", "plain", "--wrap=none"}, ourLetter());
    expectLetterText(QString::fromUtf8(text));
    EXPECT_TRUE(text.contains("-   alineja")) << text.toStdString(); // a bullet list's item
}

TEST(RtfIndependent, UnrtfReadsOurRtf)
{
    REQUIRE_TOOL("unrtf");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // unrtf is given a file name rather than standard input, so the letter is saved into a
    // temporary directory first.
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

// Text with a picture of each way of wrapping at the start of its paragraph, as we write it.
QByteArray ourWrappedPictures()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Zadeva: članarina"));
    // Each of the four wraps gets its own paragraph with a picture at its start. The paragraph's
    // text carries int(wrap), and expectWrappedText looks for 1 to 4, so these four wraps must
    // convert to exactly those numbers.
    for (const PictureWrap wrap :
         {PictureWrap::Both, PictureWrap::None, PictureWrap::Right, PictureWrap::Left}) {
        cursor.insertBlock();
        // An 8 x 4 PNG shown at 80 x 40.
        EXPECT_TRUE(insertPicture(cursor, rtf_test::tinyPng(8, 4), PictureKind::Png, 80, 40, wrap));
        cursor.insertText(QStringLiteral("Odstavek %1 teče ob sliki, čšž.").arg(int(wrap)));
    }
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Lep pozdrav"));
    return writeRtf(document);
}

void expectWrappedText(const QString& Text)
{
    QStringList parts{QStringLiteral("Zadeva: članarina"), QStringLiteral("Lep pozdrav")};
    for (const int wrap : {1, 2, 3, 4})
        parts.append(QStringLiteral("Odstavek %1 teče ob sliki, čšž.").arg(wrap));
    for (const QString& part : parts)
        EXPECT_TRUE(Text.contains(part))
            << "missing: " << part.toStdString() << "\nin: " << Text.toStdString();
    // nothing of the shapes' properties comes out as text
    for (const char* word : {"shapeType", "pib", "posh", "75"})
        EXPECT_FALSE(Text.contains(QLatin1String(word))) << word << "\nin: " << Text.toStdString();
}

TEST(RtfIndependent, OthersReadTheTextAroundOurWrappedPictures)
{
    REQUIRE_TOOL("pandoc");
    REQUIRE_TOOL("unrtf");
    // The same document goes first to pandoc on standard input, then to unrtf from a file.
    expectWrappedText(QString::fromUtf8(
        runTool("pandoc", {"-f", "rtf", "-t", "plain", "--wrap=none"}, ourWrappedPictures())));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("letter.rtf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ourWrappedPictures());
    file.close();
    QTextDocument decoded;
    // The working directory is the temporary one, so any file unrtf writes beside the RTF goes
    // away with that directory.
    decoded.setHtml(QString::fromUtf8(runTool("unrtf", {"--html", file.fileName()}, {}, dir.path())));
    expectWrappedText(decoded.toPlainText());
}

TEST(RtfIndependent, ReadsWhatPandocWrites)
{
    REQUIRE_TOOL("pandoc");
    const QByteArray markdown = "Številka **krepko čšž** in *ležeče ŽĆĐ*.\n\nDrugi odstavek.\n";
    // -s makes pandoc write a whole RTF document, with its header, rather than a fragment.
    const QByteArray rtf = runTool("pandoc", {"-f", "markdown", "-t", "rtf", "-s"}, markdown);
    QTextDocument document;
    readRtf(rtf, document);
    EXPECT_EQ(document.toPlainText().trimmed(),
              QStringLiteral("Številka krepko čšž in ležeče ŽĆĐ.\nDrugi odstavek."));
    // The bold and italic runs must come from pandoc's markup, and the plain words between them
    // must not keep the bold of the run before.
    EXPECT_EQ(rtf_test::formatOf(document, QStringLiteral("krepko")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(rtf_test::formatOf(document, QStringLiteral("ležeče")).fontItalic());
    EXPECT_EQ(rtf_test::formatOf(document, QStringLiteral(" in ")).fontWeight(), QFont::Normal);
}

// A table of Slovenian words, as we write it.
QByteArray ourTable()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Tabela:"));
    cursor.insertBlock();
    QTextTable* table = cursor.insertTable(2, 2);
    const char* texts[] = {"čaša", "šola", "žaba", "ČŠŽ"};
    // Cell i lies at row i / 2, column i % 2: i = 3 gives row 1, column 1, the cell holding ČŠŽ.
    for (int i = 0; i < 4; ++i)
        table->cellAt(i / 2, i % 2).firstCursorPosition().insertText(QString::fromUtf8(texts[i]));
    return writeRtf(document);
}

TEST(RtfIndependent, OurTableIsReadByOthers)
{
    REQUIRE_TOOL("pandoc");
    REQUIRE_TOOL("unrtf");
    const QString pandoc =
        QString::fromUtf8(runTool("pandoc", {"-f", "rtf", "-t", "markdown", "--wrap=none"}, ourTable()));
    // a table of two columns: its cells side by side in one line each
    const QStringList lines = pandoc.split(u'\n');
    // True when one line holds B after the first A; indexOf gives -1 for a missing text, and -1 is
    // never greater than A's index of 0 or more, so a line without B fails.
    const auto lineWith = [&](const QString& A, const QString& B) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& Line) {
            return Line.indexOf(A) >= 0 && Line.indexOf(B) > Line.indexOf(A);
        });
    };
    EXPECT_TRUE(lineWith(QStringLiteral("čaša"), QStringLiteral("šola"))) << pandoc.toStdString();
    EXPECT_TRUE(lineWith(QStringLiteral("žaba"), QStringLiteral("ČŠŽ"))) << pandoc.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("table.rtf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ourTable());
    file.close();
    QTextDocument decoded;
    // Only the presence of each word is checked in unrtf's output, not the layout of the table.
    decoded.setHtml(QString::fromUtf8(runTool("unrtf", {"--html", file.fileName()})));
    for (const char* text : {"Tabela:", "čaša", "šola", "žaba", "ČŠŽ"})
        EXPECT_TRUE(decoded.toPlainText().contains(QString::fromUtf8(text))) << text;
}

TEST(RtfIndependent, ReadsTableAndPictureThatPandocWrites)
{
    REQUIRE_TOOL("pandoc");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray png = rtf_test::tinyPng(4, 3);
    QFile picture(dir.filePath("slika.png"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(png);
    picture.close();
    // A markdown table with a header row and two data rows, then an image pointing at the saved
    // PNG by its full path; the checks below expect its bytes inside the RTF.
    const QByteArray markdown = "| Ime | Kraj |\n|-----|------|\n| Čebelič | Šoštanj |\n| Žiga | Kranj |\n\n"
                                "![](" +
                                picture.fileName().toUtf8() + ")\n";
    const QByteArray rtf = runTool("pandoc", {"-f", "markdown", "-t", "rtf", "-s"}, markdown);
    QTextDocument document;
    readRtf(rtf, document);
    QTextTable* table = nullptr;
    // Of the root frame's child frames, the last one that is a table is kept.
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* found = qobject_cast<QTextTable*>(frame))
            table = found;
    // On failure the first 2000 bytes of the RTF show what pandoc wrote.
    ASSERT_NE(table, nullptr) << rtf.left(2000).toStdString();
    // Three rows: the markdown's header row is a row of the table too.
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->columns(), 2);
    // A cell's text: selects from the cell's first to its last cursor position, trims it and
    // removes paragraph separators, so a cell of several blocks reads as one string.
    const auto text = [&](int Row, int Column) {
        QTextCursor cursor = table->cellAt(Row, Column).firstCursorPosition();
        cursor.setPosition(table->cellAt(Row, Column).lastCursorPosition().position(),
                           QTextCursor::KeepAnchor);
        return cursor.selectedText().trimmed().remove(QChar::ParagraphSeparator);
    };
    EXPECT_EQ(text(0, 0), QStringLiteral("Ime"));
    EXPECT_EQ(text(1, 0), QStringLiteral("Čebelič"));
    EXPECT_EQ(text(1, 1), QStringLiteral("Šoštanj"));
    EXPECT_EQ(text(2, 1), QStringLiteral("Kranj"));
    // The picture is the object replacement character; its format must carry the PNG's very bytes
    // and its kind.
    const QTextCharFormat image = rtf_test::formatOf(document, QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(image.property(PictureDataProperty).toByteArray(), png);
    EXPECT_EQ(image.intProperty(PictureKindProperty), int(PictureKind::Png));
}

} // namespace
