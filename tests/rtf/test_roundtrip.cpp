/*
 * Tests that writeRtf and readRtf undo each other. makeLetter builds a letter with headings,
 * justified and hanging paragraphs, merge fields, RTF special characters, bullet and numbered
 * lists and a page layout. shapeOf flattens a document into one line per character, one per block
 * and the page layout, so a failed comparison points at the exact character or block that differs.
 * The other tests pin the written bytes: the code page with Unicode escapes, paragraph spacing in
 * twips, merge fields inside bookmarks, and what an empty document reads back as.
 */
#include "RtfProbe.h"

#include "platform/rtf/Document.h"
#include "platform/rtf/MergeField.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextList>

using namespace rtf;
using rtf_test::familyOf;

namespace {

// Merge field texts used by the letter; the bookmark test expects this exact text, brackets and
// quotes included, in the written RTF.
const QString PayerName = QStringLiteral(R"([OBRAZCI."PLACNIK_NAZIV"])");
const QString Amount = QStringLiteral(R"([OBRAZCI."ZNESEK"])");

// A letter with every format the RTF carries, Slovenian letters and merge fields, two of them side
// by side in the same format.
void makeLetter(QTextDocument& Document)
{
    // The cursor starts in the document's only block, so setBlockFormat below formats that first
    // block before any text is inserted.
    QTextCursor cursor(&Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setTopMargin(6);
    centred.setBottomMargin(12);
    cursor.setBlockFormat(centred);
    // The heading differs from the body in family, size, weight and colour, so each of these
    // fields of describe is exercised.
    QTextCharFormat heading;
    heading.setFontFamilies({"Times New Roman"});
    heading.setFontPointSize(16);
    heading.setFontWeight(QFont::Bold);
    heading.setForeground(QColor(0, 0, 128));
    cursor.insertText(QStringLiteral("Obvestilo o plačilu"), heading);

    QTextBlockFormat indented;
    indented.setAlignment(Qt::AlignJustify);
    indented.setLeftMargin(36);
    indented.setRightMargin(18);
    // A negative first-line indent with a left margin of 36 gives a hanging paragraph whose first
    // line starts at 18.
    indented.setTextIndent(-18);
    QTextCharFormat body;
    body.setFontFamilies({"Arial"});
    body.setFontPointSize(10.5);
    // The block is created with body as its character format, so even its paragraph mark carries
    // Arial 10.5.
    cursor.insertBlock(indented, body);
    cursor.insertText(QStringLiteral("Spoštovani "), body);
    QTextCharFormat field = body;
    field.setFontUnderline(true);
    insertMergeField(cursor, PayerName, field);
    insertMergeField(cursor, PayerName, field);
    cursor.insertText(QStringLiteral(", znesek "), body);
    insertMergeField(cursor, Amount, body);
    // The euro sign is outside 7-bit text, and braces and the backslash are RTF syntax, so all
    // must be escaped by the writer to come back as plain characters.
    cursor.insertText(QStringLiteral(" € čšž ČŠŽ {oklepaji} \\ "), body);
    QTextCharFormat each = body;
    each.setFontItalic(true);
    cursor.insertText("ležeče ", each);
    each = body;
    each.setFontStrikeOut(true);
    cursor.insertText(QStringLiteral("prečrtano"), each);
    each = body;
    each.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText("2", each);
    each = body;
    each.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    cursor.insertText("i", each);
    each = body;
    each.setForeground(QColor(255, 0, 0));
    // A tab, a line separator inside the block, and Greek and Cyrillic letters that Windows-1250
    // cannot hold and that travel only as Unicode escapes.
    cursor.insertText(QStringLiteral("rdeče\tz\u2028novo vrstico ΩЖ"), each);

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cursor.insertBlock(QTextBlockFormat(), body);
    // createList makes the new block the list's first item; the plain insertBlock that follows
    // continues the same list.
    cursor.createList(bullets);
    cursor.insertText(QStringLiteral("prva alineja"), body);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("druga"), body);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    // Indent 2 is not the list format's default of 1, so a lost list level shows in shapeOf's
    // style/indent field.
    numbers.setIndent(2);
    cursor.insertBlock(QTextBlockFormat(), body);
    // Created on a fresh block, so this starts a second list rather than continuing the bullets.
    cursor.createList(numbers);
    cursor.insertText(QStringLiteral("prva točka"), body);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("druga točka"), body);

    // Two right-aligned blocks, the first left empty, check that an empty paragraph survives the
    // round trip.
    cursor.insertBlock(right, body);
    cursor.insertBlock(right, body);
    cursor.insertText(QStringLiteral("Lep pozdrav"), body);
    // Non-default page size and margins, so a page layout dropped by the writer or the reader
    // shows in the Layout comparison.
    setPageLayout(Document, PageLayout{11906, 16838, 1000, 1200, 1500, 700});
}

// The document as the tests compare it: each character with its effective format, each block's
// paragraph format, and the page.
struct Shape
{
    // One entry per character: the character, a space and describe of its fragment's format.
    QStringList Characters;
    // One entry per block: horizontal alignment, margins, first-line indent and list membership.
    QStringList Blocks;
    PageLayout Layout;
};

// Builds one comparable line from a character format. An empty family falls back to the document's
// default, so an unset family and the default family written out compare equal. Any weight from
// DemiBold up counts as bold, and an unset foreground prints "-" rather than a colour, so it stays
// distinct from an explicit one.
QString describe(const QTextCharFormat& f, const QTextDocument& d)
{
    const QString family = familyOf(f).isEmpty() ? d.defaultFont().family() : familyOf(f);
    return QStringLiteral("%1 %2 b%3 i%4 u%5 s%6 v%7 c%8 m%9")
        .arg(family)
        .arg(f.fontPointSize())
        .arg(f.fontWeight() >= QFont::DemiBold)
        .arg(f.fontItalic())
        .arg(f.fontUnderline())
        .arg(f.fontStrikeOut())
        .arg(int(f.verticalAlignment()))
        .arg(f.foreground().style() == Qt::NoBrush ? QString("-") : f.foreground().color().name())
        .arg(mergeFieldText(f));
}

// Masking the alignment keeps only horizontal flags. A block in a list shows style/indent and its
// item text, e.g. the numbered list's marker, otherwise "-". Characters are listed one by one from
// every fragment, so documents that split the same text into fragments differently still compare
// equal.
Shape shapeOf(const QTextDocument& Document)
{
    Shape shape;
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat f = block.blockFormat();
        const QTextList* list = block.textList();
        shape.Blocks << QStringLiteral("a%1 l%2 r%3 t%4 b%5 i%6 list %7")
                            .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                            .arg(f.leftMargin())
                            .arg(f.rightMargin())
                            .arg(f.topMargin())
                            .arg(f.bottomMargin())
                            .arg(f.textIndent())
                            .arg(list ? QStringLiteral("%1/%2 %3")
                                            .arg(int(list->format().style()))
                                            .arg(list->format().indent())
                                            .arg(list->itemText(block))
                                      : QString("-"));
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (const QChar c : it.fragment().text())
                shape.Characters << QString(c) + ' ' + describe(it.fragment().charFormat(), Document);
    }
    shape.Layout = pageLayout(Document);
    return shape;
}

// The lists are joined into single strings so a failure prints the whole listing on both sides.
// The final byte comparison also requires the writer to be deterministic.
TEST(RtfRoundTrip, ReadingWhatWeWroteGivesTheSameDocument)
{
    QTextDocument original;
    makeLetter(original);
    const QByteArray rtf = writeRtf(original);

    QTextDocument read;
    readRtf(rtf, read);
    const Shape expected = shapeOf(original);
    const Shape actual = shapeOf(read);
    EXPECT_EQ(actual.Characters.join('\n').toStdString(), expected.Characters.join('\n').toStdString());
    EXPECT_EQ(actual.Blocks.join('\n').toStdString(), expected.Blocks.join('\n').toStdString());
    EXPECT_EQ(actual.Layout, expected.Layout);
    EXPECT_EQ(textWithMergeFields(read).toStdString(), textWithMergeFields(original).toStdString());
    // and writing it again gives the same bytes
    EXPECT_EQ(writeRtf(read).toStdString(), rtf.toStdString());
}

TEST(RtfRoundTrip, WritesCodePage1250WithUnicodeEscapes)
{
    QTextDocument document;
    QTextCursor(&document).insertText(QStringLiteral("čšž ČŠŽ Ω"));
    const QByteArray rtf = writeRtf(document);
    // The header must declare code page 1250 for a reader to know how to decode the fallback
    // bytes.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250"));
    EXPECT_TRUE(rtf.contains("\\u269\\'e8\\u353\\'9a\\u382\\'9e \\u268\\'c8\\u352\\'8a\\u381\\'8e \\u937?"))
        << rtf.toStdString();
    // Every byte must be below 0x80, so the escapes carry all non-ASCII text.
    for (const char byte : rtf)
        EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << "RTF is 7-bit text";

    // A reader that does not know \uN reads the Windows-1250 fallback: the same letters.
    QByteArray withoutUnicode = rtf;
    withoutUnicode.replace("\\uc1", "\\uc0");
    static const QRegularExpression unicodeEscape(QStringLiteral(R"(\\u-?\d+)"));
    // Converting through Latin-1 loses nothing here because the bytes were just checked to be
    // 7-bit.
    withoutUnicode = QString::fromLatin1(withoutUnicode).remove(unicodeEscape).toLatin1();
    QTextDocument fallback;
    readRtf(withoutUnicode, fallback);
    EXPECT_EQ(fallback.toPlainText(), QStringLiteral("čšž ČŠŽ ?"));
}

// A paragraph's indents and spacing are pixels of 96 to the inch: written as fifteen twips to the
// pixel, they read back as they were.
TEST(RtfRoundTrip, ParagraphIndentsAndSpacingAreWrittenInTwipsOfTheirPixels)
{
    // Worked values at 15 twips per pixel: 96 px gives 1440, 48 gives 720, -24 gives -360, 8 gives
    // 120, 16 gives 240, as the expected string below shows.
    QTextBlockFormat format;
    format.setLeftMargin(96);
    format.setRightMargin(48);
    format.setTextIndent(-24);
    format.setTopMargin(8);
    format.setBottomMargin(16);
    QTextDocument document;
    QTextCursor(&document).insertText("text");
    // A second cursor at the start sets the format of the block that now holds "text".
    QTextCursor(&document).setBlockFormat(format);
    const QByteArray rtf = writeRtf(document);
    EXPECT_TRUE(rtf.contains("\\li1440\\ri720\\fi-360\\sb120\\sa240 ")) << rtf.toStdString();

    QTextDocument read;
    readRtf(rtf, read);
    // Each twips value divides by 15 exactly, so the values must come back with no rounding.
    const QTextBlockFormat back = read.begin().blockFormat();
    EXPECT_EQ(back.leftMargin(), 96);
    EXPECT_EQ(back.rightMargin(), 48);
    EXPECT_EQ(back.textIndent(), -24);
    EXPECT_EQ(back.topMargin(), 8);
    EXPECT_EQ(back.bottomMargin(), 16);
}

// The merge field is expected inside a bookmark named merge1 with its text as ordinary run text,
// so a reader that skips the bookmark destinations still shows the text.
TEST(RtfRoundTrip, StoresTheMergeTextAsTextWithinABookmark)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText("Za ");
    insertMergeField(cursor, PayerName);
    const QByteArray rtf = writeRtf(document);
    // The group opened after the bookmark start holds the field's formatted run; the next check
    // shows its text closing that group just before the bookmark end.
    EXPECT_TRUE(rtf.contains(R"({\*\bkmkstart merge1}{)")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(R"( [OBRAZCI."PLACNIK_NAZIV"]}{\*\bkmkend merge1})")) << rtf.toStdString();
}

// The target document is filled first, so the test shows that readRtf replaces its content rather
// than appending, and that it resets the page to the default PageLayout.
TEST(RtfRoundTrip, EmptyDocumentAndDefaultPage)
{
    QTextDocument empty;
    QTextDocument read;
    read.setPlainText("something");
    readRtf(writeRtf(empty), read);
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(pageLayout(read), PageLayout{});
}

} // namespace
