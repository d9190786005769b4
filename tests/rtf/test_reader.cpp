/*
 * Tests readRtf case by case. Each ReadCase gives RTF, the text textWithMergeFields must give for
 * it, and an optional check of formats, blocks, lists, page layout, merge fields or kept headers.
 * The cases cover character and paragraph formats, lists, code pages and Unicode escapes, skipped
 * destinations, fields and bookmarks, and malformed input, of which whatever can be read must be
 * kept. Two further tests check that twips become pixels at 15 to the pixel and that reading
 * replaces what the document held.
 */
#include "RtfProbe.h"

#include "platform/rtf/Document.h"
#include "platform/rtf/Reader.h"

#include <QTextBlock>
#include <QTextList>

#include <functional>

using namespace rtf;
using rtf_test::familyOf;
using rtf_test::formatOf;

namespace {

struct ReadCase
{
    const char* Name;
    QByteArray Rtf;
    QString Text; // the document's text, merge fields as their text
    // Empty when only the text is checked.
    std::function<void(const QTextDocument&)> Check;
};

// Font and colour tables shared by the cases; the colour table's first entry is empty, so \cf1 is
// red and \cf2 navy.
const QByteArray Tables =
    R"({\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}}{\colortbl;\red255\green0\blue0;\red0\green0\blue128;})";

std::vector<ReadCase> readCases()
{
    return {
        {"character formats",
         "{\\rtf1\\ansi\\deff0" + Tables +
             R"(\fs22 plain {\b bold}{\i ital}{\ul under}{\strike gone}{\super up}{\sub down}{\f1\fs21 times}{\cf1 red}{\cf2\b navy} end})",
         "plain bolditalundergoneupdowntimesrednavy end",
         [](const QTextDocument& d) {
             const QTextCharFormat plain = formatOf(d, "plain");
             EXPECT_EQ(familyOf(plain), "Arial");
             // \fs counts half points: \fs22 is 11 points, and \fs21 below is 10.5.
             EXPECT_EQ(plain.fontPointSize(), 11);
             EXPECT_EQ(plain.fontWeight(), QFont::Normal);
             EXPECT_FALSE(plain.fontItalic());
             // Text with no \cf keeps no foreground brush rather than a black one.
             EXPECT_EQ(plain.foreground().style(), Qt::NoBrush);
             EXPECT_EQ(formatOf(d, "bold").fontWeight(), QFont::Bold);
             EXPECT_TRUE(formatOf(d, "ital").fontItalic());
             EXPECT_TRUE(formatOf(d, "under").fontUnderline());
             EXPECT_TRUE(formatOf(d, "gone").fontStrikeOut());
             EXPECT_EQ(formatOf(d, "up").verticalAlignment(), QTextCharFormat::AlignSuperScript);
             EXPECT_EQ(formatOf(d, "down").verticalAlignment(), QTextCharFormat::AlignSubScript);
             EXPECT_EQ(familyOf(formatOf(d, "times")), "Times New Roman");
             EXPECT_EQ(formatOf(d, "times").fontPointSize(), 10.5);
             EXPECT_EQ(formatOf(d, "red").foreground().color(), QColor(255, 0, 0));
             EXPECT_EQ(formatOf(d, "navy").foreground().color(), QColor(0, 0, 128));
             EXPECT_EQ(formatOf(d, "navy").fontWeight(), QFont::Bold);
             // a group's formats end with the group
             EXPECT_EQ(formatOf(d, " end").fontWeight(), QFont::Normal);
             EXPECT_EQ(formatOf(d, " end").foreground().style(), Qt::NoBrush);
         }},
        {"switches off and plain", R"({\rtf1\ansi\b\i\ul on \b0\i0\ulnone off \b\plain reset})",
         "on off reset",
         [](const QTextDocument& d) {
             EXPECT_EQ(formatOf(d, "on").fontWeight(), QFont::Bold);
             EXPECT_TRUE(formatOf(d, "on").fontUnderline());
             EXPECT_EQ(formatOf(d, "off").fontWeight(), QFont::Normal);
             EXPECT_FALSE(formatOf(d, "off").fontItalic());
             EXPECT_FALSE(formatOf(d, "off").fontUnderline());
             EXPECT_EQ(formatOf(d, "reset").fontWeight(), QFont::Normal);
             // \plain sets the size back to 12 points as well as switching bold off.
             EXPECT_EQ(formatOf(d, "reset").fontPointSize(), 12);
         }},
        {"paragraphs",
         R"({\rtf1\ansi\pard\qc\li720\ri360\fi-360\sb120\sa240 centred\par\pard\qr right\par\pard\qj justified\par\pard plain})",
         "centred\nright\njustified\nplain",
         [](const QTextDocument& d) {
             ASSERT_EQ(d.blockCount(), 4);
             const QTextBlockFormat centred = d.begin().blockFormat();
             EXPECT_EQ(centred.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
             // Twips are divided by 15: \li720 gives 48, \ri360 24, \fi-360 -24, \sb120 8 and
             // \sa240 16.
             EXPECT_EQ(centred.leftMargin(), 48);
             EXPECT_EQ(centred.rightMargin(), 24);
             EXPECT_EQ(centred.textIndent(), -24);
             EXPECT_EQ(centred.topMargin(), 8);
             EXPECT_EQ(centred.bottomMargin(), 16);
             EXPECT_EQ(d.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
             EXPECT_EQ(d.begin().next().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                       Qt::AlignJustify);
             const QTextBlockFormat plain = d.lastBlock().blockFormat();
             // Each \pard starts from no properties, so the last paragraph is left aligned with no
             // indent.
             EXPECT_EQ(plain.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
             EXPECT_EQ(plain.leftMargin(), 0);
         }},
        {"bullets and numbering",
         R"({\rtf1\ansi{\*\listtable{\list\listtemplateid5{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}{\levelnumbers;}}{\listlevel\levelnfc0{\leveltext\'02\'01.;}}\listid77}{\list{\listlevel\levelnfc4\levelnfcn4{\leveltext\'02\'00);}}{\listname ;}\listid88}}{\*\listoverridetable{\listoverride\listid88\listoverridecount0\ls1}{\listoverride\listid77\ls2}})"
         R"(\pard\ls2{\listtext \'95\tab}one\par{\listtext \'95\tab}two\par\pard\ls1\ilvl1{\listtext b)\tab}alpha\par\pard after})",
         "one\ntwo\nalpha\nafter",
         [](const QTextDocument& d) {
             // \ls2 reaches list 77 through the override table, a bullet list. \ls1 with \ilvl1
             // gives a separate list of lower-case letters at indent 2. The \listtext runs do not
             // reach the text.
             ASSERT_EQ(d.blockCount(), 4);
             const QTextBlock one = d.begin();
             ASSERT_NE(one.textList(), nullptr);
             EXPECT_EQ(one.textList()->format().style(), QTextListFormat::ListDisc);
             // Consecutive items under the same \ls share one QTextList.
             EXPECT_EQ(one.next().textList(), one.textList());
             const QTextBlock alpha = one.next().next();
             ASSERT_NE(alpha.textList(), nullptr);
             EXPECT_NE(alpha.textList(), one.textList());
             EXPECT_EQ(alpha.textList()->format().style(), QTextListFormat::ListLowerAlpha);
             EXPECT_EQ(alpha.textList()->format().indent(), 2);
             EXPECT_EQ(d.lastBlock().textList(), nullptr);
         }},
        {"an item of a list the RTF does not define", R"({\rtf1\ansi\ls9 item})", "item",
         [](const QTextDocument& d) {
             // An undefined \ls9 still makes a list item, with a disc bullet.
             ASSERT_NE(d.begin().textList(), nullptr);
             EXPECT_EQ(d.begin().textList()->format().style(), QTextListFormat::ListDisc);
         }},
        {"code page 1250", R"({\rtf1\ansi\ansicpg1250 \'e8\'9a\'9e \'c8\'8a\'8e \'80})", "čšž ČŠŽ €", {}},
        {"code page 1252 when none is named", R"({\rtf1\ansi \'e9\'e8})", "éè", {}},
        {"a font's charset 238 over the document's 1252",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset238 Arial CE;}}\f0 \'e8 {\f1 \'e8}})",
         "è č",
         {}},
        {"unicode escapes and their fallback",
         R"({\rtf1\ansi\uc1 \u269\'e8\u353?\u382 z{\uc2\u268 ab}\uc0\u352 x\uc1\u-3 ?})",
         "čšžČŠx\uFFFD",
         {}},
        {"escaped characters",
         R"({\rtf1\ansi a\{b\}c\\d\tab e\~f\line g\emdash})",
         QStringLiteral("a{b}c\\d\te\u00A0f\u2028g\u2014"),
         {}},
        {"skipped destinations",
         R"({\rtf1\ansi{\*\generator Writer 1.0;}{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}}{\*\unknown junk}{\header head}{\pict\pngblip 89504e47}text})",
         "text",
         {}},
        {"page size and margins",
         R"({\rtf1\ansi\paperw12240\paperh15840\margl1000\margr1100\margt1200\margb1300 x})", "x",
         [](const QTextDocument& d) {
             // Paper width and height, then left, right, top and bottom margins, in twips as
             // given.
             EXPECT_EQ(pageLayout(d), (PageLayout{12240, 15840, 1000, 1100, 1200, 1300}));
         }},
        {"page of the letter when the RTF sets none", R"({\rtf1\ansi\margl500 x})", "x",
         [](const QTextDocument& d) {
             // Only \margl500 is set; the rest come from the letter's page: 11906 x 16838 paper,
             // right margin 1882, top and bottom 1440.
             EXPECT_EQ(pageLayout(d), (PageLayout{11906, 16838, 500, 1882, 1440, 1440}));
         }},
        {"merge field",
         R"({\rtf1\ansi Dear {\field{\*\fldinst MERGEFIELD PLACNIK_NAZIV}{\fldrslt {\b [OBRAZCI."PLACNIK_NAZIV"]}}}, hello})",
         R"(Dear [OBRAZCI."PLACNIK_NAZIV"], hello)",
         [](const QTextDocument& d) {
             // The field is one character: "Dear X, hello" is 13, and the document's final
             // paragraph separator makes 14.
             EXPECT_EQ(d.characterCount(), int(QString("Dear X, hello").size()) + 1);
             const QTextCharFormat field = formatOf(d, QString(QChar::ObjectReplacementCharacter));
             EXPECT_TRUE(isMergeField(field));
             EXPECT_EQ(mergeFieldText(field), R"([OBRAZCI."PLACNIK_NAZIV"])");
             // The field takes the format of its result's text, bold here.
             EXPECT_EQ(field.fontWeight(), QFont::Bold);
             EXPECT_FALSE(isMergeField(formatOf(d, ", hello")));
         }},
        {"merge field in a bookmark",
         R"({\rtf1\ansi a{\*\bkmkstart m1}{\i [OBRAZCI."NAMEN"]}{\*\bkmkend m1}{\*\bkmkstart m2}note{\*\bkmkend m2} {\*\bkmkend none}b})",
         R"(a[OBRAZCI."NAMEN"]note b)",
         [](const QTextDocument& d) {
             const QTextCharFormat field = formatOf(d, QString(QChar::ObjectReplacementCharacter));
             // A bookmark around nothing but merge text turns it into a field in the text's
             // italic. A bookmark around other text, and a \bkmkend without a start, leave the
             // text as it is.
             EXPECT_EQ(mergeFieldText(field), R"([OBRAZCI."NAMEN"])");
             EXPECT_TRUE(field.fontItalic());
             EXPECT_FALSE(isMergeField(formatOf(d, "note")));
         }},
        {"other fields keep their result as text",
         R"({\rtf1\ansi page {\field{\*\fldinst PAGE}{\fldrslt 3}} of {\field{\*\fldinst HYPERLINK "x"}{\fldrslt [OBRAZCI.X]}}})",
         "page 3 of [OBRAZCI.X]",
         [](const QTextDocument& d) { EXPECT_FALSE(isMergeField(formatOf(d, "3"))); }},
        {"a header is kept as it stands", R"({\rtf1\ansi{\header\pard Glava\par}besedilo})", "besedilo",
         [](const QTextDocument& d) { EXPECT_EQ(headersAndFooters(d), R"({\header\pard Glava\par})"); }},
        // Malformed input gives what could be read of it.
        {"header not in a group of its own", R"({\rtf1\ansi besedilo \header Glava\par})", "besedilo ",
         [](const QTextDocument& d) { EXPECT_TRUE(headersAndFooters(d).isEmpty()); }},
        {"header word after text of its group", R"({\rtf1\ansi{\{\headerf Glava}besedilo})", "{besedilo",
         [](const QTextDocument& d) { EXPECT_TRUE(headersAndFooters(d).isEmpty()); }},
        {"unbalanced groups", R"({\rtf1\ansi a}}}b{{{c)", "abc", {}},
        {"deep nesting", QByteArray(200000, '{') + "deep" + QByteArray(10, '}') + "er", "deeper", {}},
        {"huge numbers",
         R"({\rtf1\ansi\fs99999999999999999999\cf99999999999999 big\u99999999999999999 \paperw-99999999999999 x})",
         // the escape's number is cut, and the control word after it is its fallback
         QStringLiteral("big\uE100x"),
         [](const QTextDocument& d) { EXPECT_EQ(pageLayout(d).PaperWidth, 11906); }},
        {"truncated escape", R"({\rtf1\ansi ab\')", "ab", {}},
        {"truncated control word", R"({\rtf1\ansi ab\)", "ab", {}},
        {"truncated field",
         R"({\rtf1\ansi {\field{\*\fldinst X}{\fldrslt [OBRAZCI."NAMEN")",
         R"([OBRAZCI."NAMEN")",
         {}},
    };
}

TEST(RtfReader, ReadsEachConstruct)
{
    // The cases include 200000 opening braces closed by only 10, which must still give "deeper".
    for (const ReadCase& c : readCases()) {
        SCOPED_TRACE(c.Name);
        QTextDocument document;
        readRtf(c.Rtf, document);
        // textWithMergeFields writes each merge field as its bracketed text, so fields and
        // ordinary text compare as one string.
        EXPECT_EQ(textWithMergeFields(document), c.Text);
        if (c.Check)
            c.Check(document);
    }
}

// Indents and spacing are lengths of the document's pixels, 96 per inch, as the letter is laid out:
// an inch of twips is 96 pixels, not 72.
TEST(RtfReader, ParagraphIndentsAndSpacingAreInPixels)
{
    using Length = qreal (QTextBlockFormat::*)() const;
    const struct
    {
        const char* Word;
        Length Of;
        qreal Pixels;
    } cases[] = {
        {"\\li1440", &QTextBlockFormat::leftMargin, 96},
        {"\\li720", &QTextBlockFormat::leftMargin, 48},
        {"\\li1", &QTextBlockFormat::leftMargin, 1 / 15.0},
        {"\\ri1440", &QTextBlockFormat::rightMargin, 96},
        {"\\fi720", &QTextBlockFormat::textIndent, 48},
        {"\\li720\\fi-360", &QTextBlockFormat::textIndent, -24},
        {"\\sb240", &QTextBlockFormat::topMargin, 16},
        {"\\sa120", &QTextBlockFormat::bottomMargin, 8},
        {"\\sa0", &QTextBlockFormat::bottomMargin, 0},
    };
    // \li1 gives 1 / 15 pixel, so lengths are not rounded to whole pixels.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        QTextDocument document;
        readRtf(QByteArray("{\\rtf1\\ansi\\pard") + c.Word + " text\\par\\pard after}", document);
        ASSERT_EQ(document.blockCount(), 2);
        // Calls the QTextBlockFormat getter the case names through a pointer to member.
        EXPECT_DOUBLE_EQ((document.begin().blockFormat().*c.Of)(), c.Pixels);
        // \pard takes the paragraph's properties back to none
        EXPECT_EQ((document.lastBlock().blockFormat().*c.Of)(), 0);
    }
}

TEST(RtfReader, ReplacesWhatTheDocumentHeld)
{
    QTextDocument document;
    document.setPlainText("old text");
    // The old text must be gone, not left beside the new.
    readRtf(R"({\rtf1\ansi new})", document);
    EXPECT_EQ(document.toPlainText(), "new");
}

} // namespace
