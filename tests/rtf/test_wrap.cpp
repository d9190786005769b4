/*
 * Tests how a picture in rich text is wrapped, using a two-paragraph letter laid out 400 pixels
 * wide with a 100 x 60 picture inserted under each wrap choice. Helper functions measure the
 * laid-out document: where the picture is, where each line that holds words is, and on which side
 * of the picture those lines fall. The tests switch a picture's wrap and undo the switches, write
 * shapes to RTF and read them back, read shapes as other word processors write them, and draw the
 * document onto an image. Lines that sit beside a floating picture must be on its free side, and
 * every other line must start at the left edge.
 */
#include "RtfSamples.h"

#include "platform/rtf/Picture.h"
#include "platform/rtf/Reader.h"
#include "platform/rtf/Writer.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace rtf;
using namespace rtf_test;

namespace {

// The letter's body text, long enough to run over several lines at 400 pixels. TextFlowsAsChosen
// relies on some of these lines falling beside the 60-pixel picture.
const QString Words = QStringLiteral(
    "Spoštovani, v prilogi vam pošiljamo položnico za plačilo članarine za letošnje leto. Prosimo, "
    "da jo poravnate do konca meseca, sicer vas bomo čez čas znova opomnili na plačilo.");

// Walks the blocks and their fragments in document order and returns the position of the first
// fragment with an image format. Returns -1 when the document holds no picture.
int picturePositionIn(const QTextDocument& Document)
{
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return it.fragment().position();
    return -1;
}

// Where the picture is drawn, in the document's pixels.
QRectF pictureRectIn(QTextDocument& Document)
{
    // A document with several pictures is measured at its first one only.
    const int at = picturePositionIn(Document);
    QAbstractTextDocumentLayout* layout = Document.documentLayout();
    // A floating picture is laid out by its own frame, so the frame's bounding rectangle is where
    // it is drawn.
    if (QTextFrame* frame = floatingFrame(&Document, at))
        return layout->frameBoundingRect(frame);
    // Otherwise the picture is a character on a line. Its left edge is the cursor x at its offset
    // within the block.
    const QTextBlock block = Document.findBlock(at);
    const QTextLine line = block.layout()->lineForTextPosition(at - block.position());
    const QPointF origin = layout->blockBoundingRect(block).topLeft();
    // The picture stands on the baseline, so its top is the line's top plus the ascent less the
    // 60-pixel height. For example, a block at y 18 with a line at 0 and ascent 62 gives a top of
    // 18 + 0 + 62 - 60 = 20. The size is the 100 x 60 that Letter inserts.
    return {origin.x() + line.cursorToX(at - block.position()), origin.y() + line.y() + line.ascent() - 60,
            100, 60};
}

// The rectangles of the text's lines that hold a word (not the picture alone), in the
// document's pixels.
std::vector<QRectF> textLinesIn(QTextDocument& Document)
{
    std::vector<QRectF> lines;
    QAbstractTextDocumentLayout* layout = Document.documentLayout();
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next()) {
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            const QString text = block.text().mid(line.textStart(), line.textLength());
            // A line holding only blanks and object-replacement characters is the picture alone or
            // its frame's paragraph, so it is left out.
            if (text.trimmed().remove(QChar::ObjectReplacementCharacter).isEmpty())
                continue;
            // naturalTextWidth makes the right edge the end of the line's text, not the width it
            // could wrap to, so flowOf can tell a short line left of a picture.
            lines.push_back(
                QRectF(origin.x() + line.x(), origin.y() + line.y(), line.naturalTextWidth(), line.height()));
        }
    }
    return lines;
}

// A letter 400 pixels wide: a paragraph of text with a 100 x 60 picture at its start (or at
// Offset characters into it) wrapped as asked.
struct Letter
{
    // Laid out with no margin and a text width of 400, so layout coordinates start at 0. A picture
    // that floats right therefore stands at 400 - 100 = 300.
    QTextDocument Document;

    // Offset counts characters into the second block. The first block, "Zadeva", always stays
    // above the picture.
    explicit Letter(PictureWrap Wrap, int Offset = 0)
    {
        Document.setDocumentMargin(0);
        Document.setTextWidth(400);
        QTextCursor cursor(&Document);
        cursor.insertText(QStringLiteral("Zadeva"));
        cursor.insertBlock();
        cursor.insertText(Words);
        cursor.setPosition(Document.findBlockByNumber(1).position() + Offset);
        // Small picture data shown at 100 x 60. A failed insert is recorded, but the constructor
        // still finishes.
        EXPECT_TRUE(insertPicture(cursor, tinyPng(10, 6), PictureKind::Png, 100, 60, Wrap));
    }

    QRectF pictureRect() { return pictureRectIn(Document); }
    int picturePosition() const { return picturePositionIn(Document); }
    std::vector<QRectF> textLines() { return textLinesIn(Document); }
};

// Text beside the picture, on which side, and text above or below it.
struct Flow
{
    // Beside counts the lines that overlap the picture's height. LeftOf and RightOf count those
    // that lie wholly on one side, so a line counted in Beside but in neither side overlaps the
    // picture.
    int Beside = 0, LeftOf = 0, RightOf = 0;
};

Flow flowOf(Letter& Letter)
{
    const QRectF picture = Letter.pictureRect();
    Flow flow;
    for (const QRectF& line : Letter.textLines()) {
        // The 0.5-pixel margin keeps a line that only touches the picture's top or bottom edge
        // from counting. For example, with the picture's top at 20, a line whose bottom is at 20.3
        // is skipped.
        if (line.bottom() <= picture.top() + 0.5 || line.top() >= picture.bottom() - 0.5)
            continue;
        ++flow.Beside;
        if (line.right() <= picture.left() + 0.5)
            ++flow.LeftOf;
        else if (line.left() >= picture.right() - 0.5)
            ++flow.RightOf;
    }
    return flow;
}

// Text beside the picture where it floats, on its free side; nowhere else does a line start or end
// short of the page's width but where the picture stands.
void expectFlow(Letter& Letter, PictureWrap Wrap)
{
    // Runs forgetRemovedFloats first, the same step the deletion test takes before its own check,
    // so both measure the same layout.
    forgetRemovedFloats(&Letter.Document);
    const Flow flow = flowOf(Letter);
    // Right and Both put the text to the picture's right, Left puts it to the left, and InLine and
    // None do not float.
    const bool floats = Wrap == PictureWrap::Both || Wrap == PictureWrap::Right || Wrap == PictureWrap::Left;
    if (floats) {
        EXPECT_GT(flow.Beside, 0);
        // Every line beside the picture must be on its free side: all of them LeftOf for Left, all
        // of them RightOf otherwise.
        EXPECT_EQ(flow.Beside, Wrap == PictureWrap::Left ? flow.LeftOf : flow.RightOf);
    }
    const QRectF picture = Letter.pictureRect();
    // Any line not beside a floating picture must start at x 0. With None or InLine this holds for
    // every line.
    for (const QRectF& line : Letter.textLines()) {
        const bool beside =
            floats && line.bottom() > picture.top() + 0.5 && line.top() < picture.bottom() - 0.5;
        if (!beside) {
            EXPECT_NEAR(line.left(), 0, 0.5) << "a line moved by a picture that is not there";
        }
    }
}

TEST(PictureWrap, TextFlowsAsChosen)
{
    // PictureLeft is 0 when the text flows to the right, and 300 (400 - 100) when the picture
    // stands right for Left.
    const struct
    {
        PictureWrap Wrap;
        bool Beside, OnLeft, OnRight;
        double PictureLeft; // where the picture stands on its line
    } cases[] = {
        {PictureWrap::Right, true, false, true, 0},
        {PictureWrap::Both, true, false, true, 0},
        {PictureWrap::Left, true, true, false, 300},
        {PictureWrap::None, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Wrap));
        Letter letter(c.Wrap);
        const QRectF picture = letter.pictureRect();
        // Each wrap puts the picture at its expected place and keeps its size, whatever the text
        // does.
        EXPECT_NEAR(picture.left(), c.PictureLeft, 0.5);
        EXPECT_NEAR(picture.width(), 100, 0.5);
        EXPECT_NEAR(picture.height(), 60, 0.5);
        const Flow flow = flowOf(letter);
        EXPECT_EQ(flow.Beside > 0, c.Beside);
        // every line beside the picture is on its free side, none over it
        EXPECT_EQ(flow.LeftOf + flow.RightOf, flow.Beside);
        EXPECT_EQ(flow.LeftOf > 0, c.OnLeft);
        EXPECT_EQ(flow.RightOf > 0, c.OnRight);
        // the subject above stays above
        EXPECT_LE(letter.textLines().front().bottom(), picture.top() + 0.5);
    }
}

TEST(PictureWrap, PictureOnItsOwnLineSplitsItsParagraph)
{
    // Inserted ten characters into the body with None, the picture gets a frame of its own and
    // cuts the paragraph in two.
    Letter letter(PictureWrap::None, 10);
    const QRectF picture = letter.pictureRect();
    const auto lines = letter.textLines();
    ASSERT_GE(lines.size(), 3u);
    // "Zadeva", then "Spoštovan" above the picture, the rest below it
    EXPECT_LE(lines[1].bottom(), picture.top() + 0.5);
    EXPECT_GE(lines[2].top(), picture.bottom() - 0.5);
    EXPECT_NE(pictureFrame(&letter.Document, letter.picturePosition()), nullptr);
    // After simplified(), the block break turns into a space. The text must equal the body with a
    // space after its first ten characters, with nothing lost.
    EXPECT_EQ(letter.Document.toPlainText().remove(QChar::ObjectReplacementCharacter).simplified(),
              QStringLiteral("Zadeva ") + Words.left(10) + u' ' + Words.mid(10));
}

TEST(PictureWrap, SwitchingKeepsThePictureAndUndoesInOneStep)
{
    // Starts as a character ten characters into the body. The undo stack is cleared so that the
    // only undo steps are the switches below.
    Letter letter(PictureWrap::InLine, 10);
    QTextDocument& document = letter.Document;
    document.clearUndoRedoStacks();
    const QString before = document.toPlainText();
    // A cursor's charFormat is the format of the character before it, so the cursor is placed one
    // past the picture.
    const auto pictureFormat = [&] {
        QTextCursor cursor(&document);
        cursor.setPosition(letter.picturePosition() + 1);
        return cursor.charFormat().toImageFormat();
    };
    const QTextImageFormat inserted = pictureFormat();
    // A sequence that passes between every kind of placement, with no choice repeated next to
    // itself.
    const PictureWrap order[] = {PictureWrap::None,  PictureWrap::Left,   PictureWrap::None,
                                 PictureWrap::Right, PictureWrap::Both,   PictureWrap::InLine,
                                 PictureWrap::Left,  PictureWrap::InLine, PictureWrap::None};
    // texts[i] and wraps[i] hold the state after i switches, with index 0 the inserted state.
    // Undoing switch i must therefore bring back texts[i - 1].
    std::vector<QString> texts{document.toPlainText()};
    std::vector<int> wraps{int(PictureWrap::InLine)};
    for (const PictureWrap wrap : order) {
        SCOPED_TRACE(int(wrap));
        // The picture must stay at the same character position whatever frames the switch adds or
        // removes.
        const int position = setPictureWrap(&document, letter.picturePosition(), wrap);
        ASSERT_EQ(position, letter.picturePosition());
        const QTextImageFormat now = pictureFormat();
        EXPECT_EQ(now.intProperty(PictureWrapProperty), int(wrap));
        EXPECT_EQ(now.property(PictureDataProperty), inserted.property(PictureDataProperty));
        EXPECT_EQ(now.name(), inserted.name());
        EXPECT_DOUBLE_EQ(now.width(), 100);
        EXPECT_DOUBLE_EQ(now.height(), 60);
        // no text lost or doubled, whatever the paragraphs the frame makes
        const auto words = [](QString Text) {
            return Text.remove(QChar::ObjectReplacementCharacter).simplified().remove(u' ');
        };
        EXPECT_EQ(words(document.toPlainText()), words(before));
        texts.push_back(document.toPlainText());
        wraps.push_back(int(wrap));
        expectFlow(letter, wrap);
    }
    // the same choice again changes nothing
    EXPECT_EQ(setPictureWrap(&document, letter.picturePosition(), PictureWrap::None),
              letter.picturePosition());
    // each switch is one step back
    for (int i = int(std::size(order)); i > 0; --i) {
        SCOPED_TRACE(i);
        document.undo();
        EXPECT_EQ(document.toPlainText(), texts[i - 1]);
        EXPECT_EQ(pictureFormat().intProperty(PictureWrapProperty), wraps[i - 1]);
        expectFlow(letter, PictureWrap(wraps[i - 1]));
    }
    EXPECT_FALSE(document.isUndoAvailable());
    // Position 0 is the "Z" of "Zadeva", not the picture, so setPictureWrap returns -1.
    EXPECT_EQ(setPictureWrap(&document, 0, PictureWrap::Left), -1); // no picture there

    // a floating picture deleted leaves no gap, and comes back floating with undo
    setPictureWrap(&document, letter.picturePosition(), PictureWrap::Right);
    QTextCursor cursor(&document);
    cursor.setPosition(letter.picturePosition());
    // Removes the floating picture's character itself.
    cursor.deleteChar();
    forgetRemovedFloats(&document);
    // With the picture gone, every line must start back at the left edge.
    for (const QRectF& line : letter.textLines())
        EXPECT_NEAR(line.left(), 0, 0.5);
    document.undo();
    expectFlow(letter, PictureWrap::Right);
}

// How the picture of a document stands: as a character, floating, or in a frame of its own.
enum class Standing
{
    Character,
    Floating,
    OwnLine
};

// Checks for a floating frame first, then a frame of its own. A picture with neither stands as a
// character.
Standing standingOf(QTextDocument& Document, int Position)
{
    if (floatingFrame(&Document, Position) != nullptr)
        return Standing::Floating;
    if (pictureFrame(&Document, Position) != nullptr)
        return Standing::OwnLine;
    return Standing::Character;
}

TEST(PictureWrap, WrittenAsShapesAndReadBack)
{
    // Words is the wrap-specific text the writer must emit. It is nullptr for InLine, which must
    // write no shape group at all.
    const struct
    {
        PictureWrap Wrap;
        const char* Words; // what the shape says of it
        Standing Stands;
    } cases[] = {
        {PictureWrap::InLine, nullptr, Standing::Character},
        {PictureWrap::Both, "\\shpwr2\\shpwrk0", Standing::Floating},
        {PictureWrap::Right, "\\shpwr2\\shpwrk2", Standing::Floating},
        {PictureWrap::Left, "\\shpwr2\\shpwrk1", Standing::Floating},
        {PictureWrap::None, "\\shpwr1", Standing::OwnLine},
    };
    for (const auto& c : cases) {
        // Each wrap is tried with the picture at the start of the body and ten characters in.
        for (const int offset : {0, 10}) {
            SCOPED_TRACE(int(c.Wrap));
            SCOPED_TRACE(offset);
            Letter letter(c.Wrap, offset);
            const QByteArray rtf = writeRtf(letter.Document);
            if (c.Words == nullptr) {
                EXPECT_FALSE(rtf.contains("\\shp{"));
            } else {
                EXPECT_TRUE(rtf.contains(c.Words)) << rtf.toStdString();
                // anchored to its paragraph, in its column, on the side it floats to
                EXPECT_TRUE(rtf.contains("\\shpbxcolumn")) << rtf.toStdString();
                EXPECT_TRUE(rtf.contains("\\shpbypara")) << rtf.toStdString();
                // The horizontal position written is 3 for Left and 1 for the other floating
                // wraps.
                EXPECT_TRUE(rtf.contains(c.Wrap == PictureWrap::Left ? "{\\sn posh}{\\sv 3}"
                                                                     : "{\\sn posh}{\\sv 1}"));
                // The picture is written twice: as the shape's pib property and as the shape's
                // result.
                EXPECT_TRUE(rtf.contains("{\\sn pib}{\\sv {\\pict\\pngblip"));
                EXPECT_TRUE(rtf.contains("{\\shprslt{\\*\\shppict{\\pict\\pngblip"));
            }
            // The RTF is read into a fresh letter. The test expects the read to leave exactly the
            // written letter's text.
            Letter again(PictureWrap::InLine);
            readRtf(rtf, again.Document);
            // Margin and width are set again after reading, so both layouts are compared at 400
            // pixels with no margin.
            again.Document.setDocumentMargin(0);
            again.Document.setTextWidth(400);
            EXPECT_EQ(again.Document.toPlainText(), letter.Document.toPlainText());
            const int at = again.picturePosition();
            ASSERT_EQ(at, letter.picturePosition());
            const QTextCharFormat read = characterFormat(&again.Document, at);
            EXPECT_EQ(read.intProperty(PictureWrapProperty), int(c.Wrap));
            EXPECT_EQ(read.property(PictureDataProperty).toByteArray(), tinyPng(10, 6));
            EXPECT_DOUBLE_EQ(read.toImageFormat().width(), 100);
            EXPECT_DOUBLE_EQ(read.toImageFormat().height(), 60);
            EXPECT_EQ(standingOf(again.Document, at), c.Stands);
            // on the same side at the same size (the text read has a font of its own: lines differ)
            EXPECT_EQ(again.pictureRect().left(), letter.pictureRect().left());
            EXPECT_EQ(again.pictureRect().size(), letter.pictureRect().size());
            // Writing the read document again must give byte-identical RTF, so the round trip is
            // stable.
            EXPECT_EQ(writeRtf(again.Document), rtf);
        }
    }
}

TEST(PictureWrap, ReadsShapesOfOtherWriters)
{
    const QByteArray png = tinyPng(4, 2);
    // a picture shape as a word processor writes one: 1 inch by half an inch, wrapped as the
    // words say, with the picture again as the result
    const auto shape = [&](const QByteArray& Words, const QByteArray& Properties = {}) {
        return "{\\rtf1\\ansi\\paperw11906\\margl1440\\margr1440 \\pard\\plain Pred "
               "{\\shp{\\*\\shpinst\\shpleft" +
               Words +
               "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpfblwtxt0\\shpz0\\shplid2049"
               "{\\sp{\\sn shapeType}{\\sv 75}}" +
               Properties + "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw4\\pich2\\picwgoal60\\pichgoal30 " +
               png.toHex() +
               "}}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}}{\\shprslt\\par\\pard\\ql {\\pict\\pngblip " +
               png.toHex() + "}\\par}}po.\\par}";
    };
    // Sizes are in twips, 1440 to the inch, read at 96 pixels per inch: shpright1440 gives 96
    // pixels wide and shpbottom720 gives 48 high.
    const struct
    {
        const char* Name;
        QByteArray Rtf;
        PictureWrap Wrap;
        QSizeF Size;
    } cases[] = {
        {"square, both sides, on the left",
         shape("0\\shptop0\\shpright1440\\shpbottom720\\shpwr2\\shpwrk0"),
         PictureWrap::Both,
         {96, 48}},
        {"square, both sides, aligned right",
         shape("7000\\shptop0\\shpright8440\\shpbottom720\\shpwr2\\shpwrk0", "{\\sp{\\sn posh}{\\sv 3}}"),
         PictureWrap::Left,
         {96, 48}},
        {"square, both sides, placed right",
         shape("7000\\shptop0\\shpright8440\\shpbottom720\\shpwr2\\shpwrk0"),
         PictureWrap::Left,
         {96, 48}},
        {"tight, left side only",
         shape("0\\shptop0\\shpright1440\\shpbottom720\\shpwr4\\shpwrk1"),
         PictureWrap::Left,
         {96, 48}},
        {"square, right side only",
         shape("0\\shptop0\\shpright1440\\shpbottom720\\shpwr2\\shpwrk2"),
         PictureWrap::Right,
         {96, 48}},
        {"top and bottom",
         shape("0\\shptop0\\shpright1440\\shpbottom720\\shpwr1"),
         PictureWrap::None,
         {96, 48}},
        {"in front of the text",
         shape("0\\shptop0\\shpright1440\\shpbottom720\\shpwr3"),
         PictureWrap::InLine,
         {96, 48}},
        {"no size of its own", shape("0\\shpwr2\\shpwrk2"), PictureWrap::Right, {4, 2}},
        {"the older record of ours",
         "{\\rtf1\\ansi Pred {\\*\\shppict{\\pict{\\*\\trvwrap4}\\pngblip\\picwgoal60\\pichgoal30 " +
             png.toHex() + "}}po.\\par}",
         PictureWrap::Left,
         {4, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument document;
        readRtf(c.Rtf, document);
        // the result is not read besides the shape
        EXPECT_EQ(document.toPlainText().remove(QChar::ObjectReplacementCharacter).simplified(),
                  QStringLiteral("Pred po."));
        const int at = document.toPlainText().indexOf(QChar::ObjectReplacementCharacter);
        ASSERT_GE(at, 0);
        // Exactly one picture: the shape result is not read as a second one.
        EXPECT_EQ(document.toPlainText().count(QChar::ObjectReplacementCharacter), 1);
        const QTextImageFormat read = characterFormat(&document, at).toImageFormat();
        EXPECT_EQ(read.intProperty(PictureWrapProperty), int(c.Wrap));
        EXPECT_EQ(read.property(PictureDataProperty).toByteArray(), png);
        EXPECT_EQ(standingOf(document, at), c.Wrap == PictureWrap::InLine ? Standing::Character
                                            : c.Wrap == PictureWrap::None ? Standing::OwnLine
                                                                          : Standing::Floating);
        // The older record gives no shape size, so its size is not checked.
        if (std::string_view(c.Name) != "the older record of ours") {
            EXPECT_DOUBLE_EQ(read.width(), c.Size.width());
            EXPECT_DOUBLE_EQ(read.height(), c.Size.height());
        }
    }
}

TEST(PictureWrap, DrawnWithTheTextBesideIt)
{
    // as a letter report draws its text: a copy of the document read, laid out at 96 pixels per
    // inch to the width of its box, drawn on the sheet
    const struct
    {
        PictureWrap Wrap;
        bool TextLeft, TextRight; // text drawn beside the picture
    } cases[] = {
        {PictureWrap::Right, false, true},
        {PictureWrap::Left, true, false},
        {PictureWrap::None, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Wrap));
        Letter letter(c.Wrap);
        // Written and read back, then cloned and laid out at 400 pixels before drawing.
        QTextDocument read;
        readRtf(writeRtf(letter.Document), read);
        const std::unique_ptr<QTextDocument> copy(read.clone());
        copy->setDocumentMargin(0);
        copy->setTextWidth(400);
        // One pixel taller than the laid-out height, so the bottom row of a picture ending on the
        // document's last pixel still fits.
        QImage sheet(400, int(copy->size().height()) + 1, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter painter(&sheet);
            copy->drawContents(&painter);
        }
        // toRect rounds the measured rectangle to whole pixels for sampling.
        const QRect picture = pictureRectIn(*copy).toRect();
        ASSERT_EQ(picture.size(), QSize(100, 60));
        // the picture (red) fills its place
        for (const QPoint& at :
             {picture.topLeft() + QPoint(2, 2), picture.center(), picture.bottomRight() - QPoint(2, 2)})
            EXPECT_EQ(sheet.pixelColor(at), QColor(Qt::red)) << at.x() << "," << at.y();
        // text (dark pixels) beside it only on its free side
        const auto inked = [&](int Left, int Right) {
            // A pixel counts as ink when it is dark and is not the picture's red. Pure red has
            // qGray (255*11 + 0 + 0) / 32 = 87, which is below 128, so red has to be excluded by
            // name.
            for (int y = picture.top(); y <= picture.bottom(); ++y)
                for (int x = std::max(Left, 0); x < std::min(Right, sheet.width()); ++x)
                    if (qGray(sheet.pixel(x, y)) < 128 && sheet.pixelColor(x, y) != QColor(Qt::red))
                        return true;
            return false;
        };
        // QRect::right() is left + width - 1. Starting at right() + 2 and stopping at left() - 1
        // keeps a pixel of gap on each side, so the picture's own edges are never counted.
        EXPECT_EQ(inked(0, picture.left() - 1), c.TextLeft);
        EXPECT_EQ(inked(picture.right() + 2, 400), c.TextRight);
    }
}

} // namespace
