/*
 * Turns a QTextDocument into RTF bytes in one pass. run() first walks the root frame through
 * frame(), paragraph(), runs() and table(), appending to Body. Along the way fontIndex(),
 * colourIndex() and paragraph() record fonts, colours and lists in Fonts, Colours and Lists as
 * each is first met. Only after that walk can run() write the font, colour and list tables that
 * the body's \f, \cf and \ls numbers point into, followed by the page layout, the kept headers and
 * footers, and the body. A Writer holds this state for one document, and writeRtf() builds a fresh
 * one for each call.
 */
#include "platform/rtf/Writer.h"

#include "platform/rtf/CodePage.h"
#include "platform/rtf/Document.h"
#include "platform/rtf/Picture.h"

#include <QBuffer>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <utility>

namespace rtf {

namespace {

// A length of the document's pixels (96 per inch) in twips.
int twips(qreal Pixels)
{
    // There are 15 twips to a pixel (1440 per inch over 96), rounded to the nearest, so 10.5
    // pixels gives 157.5, which rounds away from zero to 158.
    return static_cast<int>(std::lround(Pixels * 15));
}

// Holds what one conversion collects: the body as it is written, plus the fonts, colours and lists
// that the header tables need once the body is done. Their indexes are handed out in order of
// first use, so the tables must be written from these lists after the walk and never before it.
class Writer
{
public:
    explicit Writer(const QTextDocument& Document) : Doc(Document) {}

    // Writes the body first, then the header from what the body collected, and returns the two
    // joined with the header in front.
    QByteArray run();

private:
    QString familyOf(const QTextCharFormat& Format) const;
    qreal sizeOf(const QTextCharFormat& Format) const;
    int fontIndex(const QString& Family);
    int colourIndex(const QTextCharFormat& Format);
    int colourIndex(const QColor& Colour);
    void paragraph(const QTextBlock& Block, bool InTable = false);
    void runs(const QTextBlock& Block);
    void frame(QTextFrame::iterator Begin, QTextFrame::iterator End, bool InTable);
    void table(const QTextTable& Table);
    void picture(const QTextImageFormat& Format);
    QByteArray pict(const QTextImageFormat& Format, double* Width, double* Height);
    void runFormat(const QTextCharFormat& Format);
    void text(const QString& Text);
    void mergeField(const QTextCharFormat& Format);

    // Only read, never changed; the document must outlive the Writer because only a reference is
    // kept.
    const QTextDocument& Doc;
    // Font families in order of first use; each family's place is its \fN number, and run() puts
    // the default family at 0 so that \deff0 names it.
    QStringList Fonts;
    // Colours in order of first use, numbered from 1 in \cf, \brdrcf and \clcbpat, because entry 0
    // of \colortbl is left empty as the automatic colour.
    QList<QColor> Colours;
    QByteArray Body;
    // Counts the merge fields written, naming the bookmarks merge1, merge2 and so on.
    int MergeFields = 0;
    // Counts the picture shapes written, giving each one its own \shpz and \shplid.
    int Shapes = 0;
    // Lists are compared by address, so two QTextList objects with equal formats still get two
    // entries.
    QList<const QTextList*> Lists; // \lsN is the list at N - 1
};

// RTF's numbering type (\levelnfc) of a list style.
int numberingOf(QTextListFormat::Style Style)
{
    // Any style not named here, including every bullet style, gets 23, and run() tests that value
    // to write a bullet level instead of a number.
    switch (Style) {
    case QTextListFormat::ListDecimal:
        return 0;
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    default:
        return 23; // bullet
    }
}

// Uses the first family the format names; a format naming none, or with an empty first name, falls
// back to the document's default font, so every run gets some \f.
QString Writer::familyOf(const QTextCharFormat& Format) const
{
    const QStringList families = Format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return Doc.defaultFont().family();
}

// A size that is unset or not positive falls back to the default font's point size, and to 12 when
// that too is not positive, as pointSizeF() is for a font sized in pixels.
qreal Writer::sizeOf(const QTextCharFormat& Format) const
{
    if (Format.hasProperty(QTextFormat::FontPointSize) && Format.fontPointSize() > 0)
        return Format.fontPointSize();
    const qreal size = Doc.defaultFont().pointSizeF();
    return size > 0 ? size : 12;
}

// Linear search by exact string, so "Arial" and "arial" take two entries; a new family is appended
// and gets the last index.
int Writer::fontIndex(const QString& Family)
{
    int index = Fonts.indexOf(Family);
    if (index < 0) {
        Fonts.append(Family);
        index = Fonts.size() - 1;
    }
    return index;
}

// Without a foreground brush the run keeps the reader's default colour; the 0 returned here makes
// runFormat() leave out \cf.
int Writer::colourIndex(const QTextCharFormat& Format)
{
    if (Format.foreground().style() == Qt::NoBrush)
        return 0;
    return colourIndex(Format.foreground().color());
}

// Colours compare by rgb(), which ignores alpha, so colours that differ only in alpha share one
// entry. The index returned starts at 1: the first colour added gives 1.
int Writer::colourIndex(const QColor& colour)
{
    for (int i = 0; i < Colours.size(); ++i)
        if (Colours[i].rgb() == colour.rgb())
            return i + 1;
    Colours.append(colour);
    return Colours.size();
}

void Writer::text(const QString& Text)
{
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        // Backslash and braces are RTF syntax and must be escaped to be read as text.
        if (u == '\\' || u == '{' || u == '}') {
            Body += '\\';
            Body += char(u);
        } else if (u == '\t') {
            Body += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            Body += "\\line ";
        } else if (u == 0x00A0) {
            Body += "\\~";
        } else if (u < 0x20) {
            // other control characters have no place in the text
        } else if (u < 0x80) {
            Body += char(u);
        } else {
            Body += "\\u" + QByteArray::number(static_cast<short>(u));
            const int byte = byteOfChar(CodePage::Windows1250, c);
            if (byte < 0)
                Body += '?';
            else
                Body += "\\'" + QByteArray::number(byte, 16).rightJustified(2, '0');
        }
    }
}

// Each run repeats its font and size in full, since it sits in a group of its own. The trailing
// space ends the last control word so that the run's text is not read as part of it.
void Writer::runFormat(const QTextCharFormat& Format)
{
    Body += "\\f" + QByteArray::number(fontIndex(familyOf(Format)));
    // \fs counts half-points, so 10.5 pt is written as 21.
    Body += "\\fs" + QByteArray::number(std::lround(sizeOf(Format) * 2));
    // DemiBold and anything heavier count as bold; Medium does not.
    if (Format.fontWeight() >= QFont::DemiBold)
        Body += "\\b";
    if (Format.fontItalic())
        Body += "\\i";
    if (Format.fontUnderline())
        Body += "\\ul";
    if (Format.fontStrikeOut())
        Body += "\\strike";
    if (Format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        Body += "\\super";
    else if (Format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        Body += "\\sub";
    // A \cf is written only for a colour other than the default.
    if (const int colour = colourIndex(Format); colour > 0)
        Body += "\\cf" + QByteArray::number(colour);
    Body += ' ';
}

void Writer::mergeField(const QTextCharFormat& Format)
{
    // The merge text as ordinary text within a bookmark: every reader shows and keeps it (some
    // drop the results of fields they do not know), and we know the field again by the bookmark.
    const QByteArray name = "merge" + QByteArray::number(++MergeFields);
    // The merge text has its own formatted group between the bookmark start and end, so its
    // formatting ends with it.
    Body += "{\\*\\bkmkstart " + name + "}{";
    runFormat(Format);
    text(mergeFieldText(Format));
    Body += "}{\\*\\bkmkend " + name + "}";
}

// \pard resets the previous paragraph's formatting. \intbl marks a paragraph that belongs to a
// table cell, which every paragraph before a \cell needs.
void Writer::paragraph(const QTextBlock& Block, bool InTable)
{
    const QTextBlockFormat format = Block.blockFormat();
    Body += "\\pard";
    if (InTable)
        Body += "\\intbl";
    // Only the horizontal bits count. Right is tested before centre and justify, and anything
    // else, including leading and absolute left, is written as left-aligned.
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignRight)
        Body += "\\qr";
    else if (align & Qt::AlignHCenter)
        Body += "\\qc";
    else if (align & Qt::AlignJustify)
        Body += "\\qj";
    else
        Body += "\\ql";
    // Writes a word only when its value in twips is not zero, so a margin below a thirtieth of a
    // pixel is left out as unset.
    const auto number = [this](const char* Word, qreal Pixels) {
        if (const int value = twips(Pixels); value != 0)
            Body += QByteArray(Word) + QByteArray::number(value);
    };
    number("\\li", format.leftMargin());
    number("\\ri", format.rightMargin());
    // \fi is the first line's indent relative to \li, and may be negative for a hanging first
    // line.
    number("\\fi", format.textIndent());
    number("\\sb", format.topMargin());
    number("\\sa", format.bottomMargin());
    // A tab's kind word must come before its \tx; a left tab needs no kind word.
    for (const QTextOption::Tab& tab : format.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            Body += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            Body += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            Body += "\\tqdec";
        Body += "\\tx" + QByteArray::number(twips(tab.position));
    }
    // A list's \ls number is its place in Lists plus 1, given on first use; run() later writes a
    // list and an override under that same number.
    if (const QTextList* list = Block.textList()) {
        int index = Lists.indexOf(list);
        if (index < 0) {
            Lists.append(list);
            index = Lists.size() - 1;
        }
        // Indent 1 is level 0. The clamp keeps \ilvl within 0 to 8, so an indent of 12 is written
        // as level 8.
        Body += "\\ls" + QByteArray::number(index + 1) + "\\ilvl" +
                QByteArray::number(std::clamp(list->format().indent() - 1, 0, 8));
        // the item's mark for readers without lists
        Body += "{\\listtext ";
        // itemText() gives the mark Qt shows for this item, and the \tab that follows separates it
        // from the text the way a list reader would.
        text(list->itemText(Block));
        Body += "\\tab}";
    } else {
        // Without a list, the space ends the last control word before the text starts.
        Body += ' ';
    }
    runs(Block);
}

// The text, merge fields and pictures of a paragraph.
void Writer::runs(const QTextBlock& Block)
{
    // Merge fields and pictures each take one character, so a fragment of length 3 with such a
    // format stands for three of them; each gets its own bookmark or picture.
    for (auto it = Block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat charFormat = fragment.charFormat();
        if (isMergeField(charFormat)) {
            for (int i = 0; i < fragment.length(); ++i)
                mergeField(charFormat);
            continue;
        }
        if (charFormat.isImageFormat()) {
            for (int i = 0; i < fragment.length(); ++i)
                picture(charFormat.toImageFormat());
            continue;
        }
        // Ordinary text gets its own group so that its formatting ends with it.
        Body += '{';
        runFormat(charFormat);
        text(fragment.text());
        Body += '}';
    }
}

// The blocks and tables of a frame (or of a table's cell) from Begin to End: each paragraph ends
// with \par but the last; a table follows the paragraph before it and ends with its last \row.
// A table nested in a cell is written as its cells' paragraphs. The frame of a picture on a line
// of its own is no paragraph: its picture is a shape where it stands, in the paragraph that the
// frame splits.
void Writer::frame(QTextFrame::iterator Begin, QTextFrame::iterator End, bool InTable)
{
    // Set once a paragraph has been written and still needs its \par before whatever comes next.
    bool paragraphOpen = false;
    // True only for the first item, so that the empty paragraph before a leading table can be
    // recognised.
    bool first = true;
    bool join = false; // the paragraph goes on after a picture's frame
    for (auto it = Begin; it != End; ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            const auto* nested = qobject_cast<QTextTable*>(child);
            // A picture frame's blocks are written as runs straight into the current paragraph,
            // without \pard or \par.
            if (nested == nullptr && child->frameFormat().boolProperty(PictureFrameProperty)) {
                for (auto inner = child->begin(); inner != child->end(); ++inner)
                    if (inner.currentFrame() == nullptr)
                        runs(inner.currentBlock());
                // join is set only when a paragraph is open, so the next block then continues that
                // paragraph. After a picture frame at the very start, the next block opens a
                // paragraph of its own.
                join = paragraphOpen;
            } else if (nested != nullptr && !InTable) {
                if (paragraphOpen)
                    Body += "\\par\n";
                table(*nested);
                paragraphOpen = false;
            } else {
                if (paragraphOpen)
                    Body += "\\par\n";
                frame(child->begin(), child->end(), InTable);
                paragraphOpen = true;
            }
        } else {
            const QTextBlock block = it.currentBlock();
            // std::exchange clears join as it reads it, so only the first block after a picture
            // frame skips its \par.
            if (paragraphOpen && !std::exchange(join, false))
                Body += "\\par\n";
            // an empty first paragraph before a table is the one every table has before it
            auto next = it;
            ++next;
            // The block is skipped only when it comes first, is empty (length 1, its block end
            // alone) and is followed directly by a table outside a cell; any other empty paragraph
            // is written.
            if (first && block.length() <= 1 && next != End && next.currentFrame() != nullptr && !InTable &&
                qobject_cast<QTextTable*>(next.currentFrame()) != nullptr) {
                first = false;
                continue;
            }
            paragraph(block, InTable);
            paragraphOpen = true;
        }
        first = false;
    }
}

void Writer::table(const QTextTable& Table)
{
    const QTextTableFormat format = Table.format();
    // Percentage widths and the leftover space are both shares of the page layout's text width.
    const int textWidth = pageLayout(Doc).textWidth();
    // the columns' widths in twips: fixed ones as they are, percentages of the text's width, the
    // rest sharing what is left
    const int columns = Table.columns();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    // A width of 0 marks a column still waiting for its share of the leftover space.
    std::vector<int> widths(columns, 0);
    int fixed = 0;
    int open = 0;
    for (int c = 0; c < columns; ++c) {
        // A column beyond the constraints gets a default QTextLength, which is variable, so it
        // shares the leftover space.
        const QTextLength length = c < constraints.size() ? constraints[c] : QTextLength();
        // Fixed widths are in pixels at 15 twips each; percentages are of the text width, so 25%
        // of 9000 twips is 2250.
        if (length.type() == QTextLength::FixedLength)
            widths[c] = static_cast<int>(std::lround(length.rawValue() * 15));
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = static_cast<int>(std::lround(textWidth * length.rawValue() / 100));
        if (widths[c] > 0)
            fixed += widths[c];
        else
            ++open;
    }
    // Open columns split what the others leave, at least 360 twips each; with text width 9000, one
    // fixed column of 3000 and two open ones, each open column gets 3000. max(open, 1) avoids
    // dividing by zero when no column is open.
    for (int& width : widths)
        if (width <= 0)
            width = std::max((textWidth - fixed) / std::max(open, 1), 360);
    // \trleft is the table's left margin in twips, and the first \cellx is counted from it.
    const int left = static_cast<int>(std::lround(format.leftMargin() * 15));
    // Writes one side: its word, the style, the width and the colour. BorderStyle_None writes
    // \brdrnone alone, and any style not listed is solid.
    const auto border = [this](const char* Side, qreal Width, QTextFrameFormat::BorderStyle Style,
                               const QBrush& Brush) {
        Body += Side;
        switch (Style) {
        case QTextFrameFormat::BorderStyle_None:
            Body += "\\brdrnone";
            return;
        case QTextFrameFormat::BorderStyle_Double:
            Body += "\\brdrdb";
            break;
        case QTextFrameFormat::BorderStyle_Dotted:
            Body += "\\brdrdot";
            break;
        case QTextFrameFormat::BorderStyle_Dashed:
            Body += "\\brdrdash";
            break;
        default:
            Body += "\\brdrs";
            break;
        }
        // The width is held to 1 to 255 twips, so a 20-pixel border (300 twips) is written as 255
        // and a width of 0 as 1.
        Body += "\\brdrw" + QByteArray::number(std::clamp<long>(std::lround(Width * 15), 1, 255));
        // A border colour enters the colour table only when the brush has a style.
        if (Brush.style() != Qt::NoBrush)
            Body += "\\brdrcf" + QByteArray::number(colourIndex(Brush.color()));
    };
    for (int r = 0; r < Table.rows(); ++r) {
        // The row's \trgaph comes from the first cell's left padding when it is set, otherwise
        // from the table's cell padding.
        const QTextTableCellFormat firstCell = Table.cellAt(r, 0).format().toTableCellFormat();
        const qreal padding = firstCell.hasProperty(QTextFormat::TableCellLeftPadding)
                                  ? firstCell.leftPadding()
                                  : format.cellPadding();
        Body += "\\trowd\\trgaph" + QByteArray::number(std::lround(padding * 15)) + "\\trleft" +
                QByteArray::number(left);
        // \trowd resets every row property, so the alignment is written again in each row.
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            Body += "\\trqc";
        else if (align & Qt::AlignRight)
            Body += "\\trqr";
        // Each \cellx is a cell's right edge, summed from left: with \trleft 0 and widths 3000 and
        // 2000, the edges are 3000 and 5000.
        int right = left;
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = Table.cellAt(r, c);
            const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            Body += '\n';
            // cellAt() returns the spanning cell for every position it covers. At the cell's own
            // row and column the position starts the merge (\clvmgf, \clmgf); anywhere else it
            // continues it.
            if (cell.rowSpan() > 1)
                Body += cell.row() == r ? "\\clvmgf" : "\\clvmrg";
            if (cell.columnSpan() > 1)
                Body += cell.column() == c ? "\\clmgf" : "\\clmrg";
            if (cellFormat.verticalAlignment() == QTextCharFormat::AlignMiddle)
                Body += "\\clvertalc";
            else if (cellFormat.verticalAlignment() == QTextCharFormat::AlignBottom)
                Body += "\\clvertalb";
            // a side without a border of its own has the table's border, when it has one
            const bool tableBorder =
                format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;
            // If the cell sets a side's width or style, the cell's values are used, with solid as
            // the style when only the width is set. Otherwise the table's border applies, when the
            // table has one.
            const auto side = [&](const char* Word, QTextFormat::Property Width, QTextFormat::Property Style,
                                  QTextFormat::Property Brush) {
                if (cellFormat.hasProperty(Width) || cellFormat.hasProperty(Style))
                    border(Word, cellFormat.doubleProperty(Width),
                           cellFormat.hasProperty(Style)
                               ? QTextFrameFormat::BorderStyle(cellFormat.intProperty(Style))
                               : QTextFrameFormat::BorderStyle_Solid,
                           cellFormat.brushProperty(Brush));
                else if (tableBorder)
                    border(Word, format.border(), format.borderStyle(), format.borderBrush());
            };
            side("\\clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
                 QTextFormat::TableCellTopBorderBrush);
            side("\\clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
                 QTextFormat::TableCellLeftBorderBrush);
            side("\\clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
                 QTextFormat::TableCellBottomBorderBrush);
            side("\\clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
                 QTextFormat::TableCellRightBorderBrush);
            // A cell background adds its colour to the colour table and shades the cell with it.
            if (cellFormat.background().style() != Qt::NoBrush)
                Body += "\\clcbpat" + QByteArray::number(colourIndex(cellFormat.background().color()));
            right += widths[c];
            Body += "\\cellx" + QByteArray::number(right);
        }
        Body += '\n';
        // The cells' contents follow all of the row's definitions. A position covered but not
        // started by a merge gets an empty \intbl paragraph, so each \cellx still has its \cell.
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = Table.cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                frame(cell.begin(), cell.end(), true);
            else
                Body += "\\pard\\intbl ";
            Body += "\\cell\n";
        }
        Body += "\\row\n";
    }
}

// A picture in the form it was read or inserted in (one Qt draws, but for which we have no bytes,
// as PNG), at its natural size (\picw, \pich) and the size it is shown at (\picwgoal, \pichgoal);
// empty when there is no picture to write. Width and Height get the shown size in pixels.
QByteArray Writer::pict(const QTextImageFormat& Format, double* Width, double* Height)
{
    // The bytes and kind kept on the format when the picture was read or inserted.
    QByteArray bytes = Format.property(PictureDataProperty).toByteArray();
    auto kind = PictureKind(Format.intProperty(PictureKindProperty));
    // The image Qt holds under the format's name; it may be null.
    QImage image = Doc.resource(QTextDocument::ImageResource, QUrl(Format.name())).value<QImage>();
    // Without kept bytes, or with a kind outside Png to Metafile, the picture is re-encoded as PNG
    // from Qt's image; with no image either, nothing is written.
    if (bytes.isEmpty() || kind < PictureKind::Png || kind > PictureKind::Metafile) {
        if (image.isNull())
            return {};
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        kind = PictureKind::Png;
    }
    // Kept bytes with no resource image are decoded only to learn the natural size; if decoding
    // fails, nothing is written.
    if (image.isNull()) {
        if (const auto decoded = decodePicture(bytes, kind))
            image = *decoded;
    }
    if (image.isNull())
        return {};
    // The format's width and height, when set, are the shown size; otherwise the image's own size
    // is used.
    const double width = Format.width() > 0 ? Format.width() : image.width();
    const double height = Format.height() > 0 ? Format.height() : image.height();
    *Width = width;
    *Height = height;
    QByteArray out = "{\\pict";
    switch (kind) {
    case PictureKind::Png:
        out += "\\pngblip";
        break;
    case PictureKind::Jpeg:
        out += "\\jpegblip";
        break;
    case PictureKind::Dib:
        out += "\\dibitmap0";
        break;
    case PictureKind::Metafile:
        out += "\\wmetafile8";
        break;
    }
    // a metafile's own size is in hundredths of a millimetre, a bitmap's in pixels
    const bool metafile = kind == PictureKind::Metafile;
    // For a metafile, pixels at 96 per inch become hundredths of a millimetre: 96 pixels give
    // 2540.
    out += "\\picw" + QByteArray::number(metafile ? std::lround(image.width() * 2540.0 / 96) : image.width());
    out +=
        "\\pich" + QByteArray::number(metafile ? std::lround(image.height() * 2540.0 / 96) : image.height());
    // The shown size in twips: a picture shown 200 pixels wide gets \picwgoal3000.
    out += "\\picwgoal" + QByteArray::number(std::lround(width * 15));
    out += "\\pichgoal" + QByteArray::number(std::lround(height * 15));
    // The bytes go out as hex in lines of 128 digits (64 bytes); RTF readers ignore the line
    // breaks.
    const QByteArray hex = bytes.toHex();
    for (qsizetype at = 0; at < hex.size(); at += 128) {
        out += '\n';
        out += hex.mid(at, 128);
    }
    out += '}';
    return out;
}

// A picture of its line as a picture; one with text around it as a picture shape anchored to its
// paragraph, in the paragraph's column on the side it floats to, with the picture itself as the
// result for readers without shapes.
void Writer::picture(const QTextImageFormat& Format)
{
    double width = 0;
    double height = 0;
    const QByteArray picture = pict(Format, &width, &height);
    // A picture that pict() cannot write leaves nothing in the text.
    if (picture.isEmpty())
        return;
    const auto wrap = PictureWrap(Format.intProperty(PictureWrapProperty));
    // InLine, or any value outside the range after InLine up to Left, gives a plain inline
    // \shppict; every other value becomes a shape.
    if (wrap <= PictureWrap::InLine || wrap > PictureWrap::Left) {
        Body += "{\\*\\shppict" + picture + '}';
        return;
    }
    // With wrap Left the shape sits at the column's right edge: in a 9000-twip column, a 150-pixel
    // picture (2250 twips) gets left 6750. Otherwise it sits at 0.
    const int column = pageLayout(Doc).textWidth();
    const bool right = wrap == PictureWrap::Left;
    const int shapeWidth = twips(width);
    const int left = right ? std::max(column - shapeWidth, 0) : 0;
    // \shpwr: 1 text above and below, 2 around; \shpwrk: 0 both sides, 1 left only, 2 right only
    const int wr = wrap == PictureWrap::None ? 1 : 2;
    const int wrk = wrap == PictureWrap::Left ? 1 : wrap == PictureWrap::Right ? 2 : 0;
    const auto number = [](long Value) { return QByteArray::number(qlonglong(Value)); };
    const auto property = [](const char* Name, const QByteArray& Value) {
        return "{\\sp{\\sn " + QByteArray(Name) + "}{\\sv " + Value + "}}";
    };
    // The bounds are taken relative to the column horizontally and to the paragraph vertically,
    // with the top at the paragraph's top.
    Body += "{\\shp{\\*\\shpinst\\shpleft" + number(left) + "\\shptop0\\shpright" +
            number(left + shapeWidth) + "\\shpbottom" + number(twips(height)) +
            "\n\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr" + number(wr) +
            "\\shpwrk" + number(wrk) + "\\shpfblwtxt0\\shpz" + number(Shapes) + "\\shplid" +
            number(1025 + Shapes);
    // Counting up after each shape gives every shape its own z-order and id.
    ++Shapes;
    Body += "\n" + property("shapeType", "75") + property("fFlipH", "0") + property("fFlipV", "0");
    Body += "\n" + property("posh", right ? "3" : "1") + property("posrelh", "2") + property("posv", "0") +
            property("posrelv", "2") + property("fLayoutInCell", "1") + property("fBehindDocument", "0");
    Body += "\n" + property("pib", picture) + "}";
    Body += "\n{\\shprslt{\\*\\shppict" + picture + "}}}";
}

QByteArray Writer::run()
{
    // The default family is added first, so it is \f0 as \deff0 says, even when no run uses it.
    fontIndex(familyOf(QTextCharFormat()));
    // The body must be written before the header, because writing it fills Fonts, Colours and
    // Lists.
    frame(Doc.rootFrame()->begin(), Doc.rootFrame()->end(), false);

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < Fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset238 ";
        // text() escapes by appending to Body, so Body is swapped out and then restored, and the
        // escaped name lands in the font table instead.
        const QByteArray saved = std::exchange(Body, QByteArray());
        text(QString(Fonts[i]).replace(u';', u' ')); // the name ends at a semicolon
        out += std::exchange(Body, saved);
        out += ";}";
    }
    // The empty entry before the first ';' is colour 0, the automatic colour; the collected
    // colours follow from 1 in index order.
    out += "}\n{\\colortbl;";
    for (const QColor& colour : Colours)
        out += "\\red" + QByteArray::number(colour.red()) + "\\green" + QByteArray::number(colour.green()) +
               "\\blue" + QByteArray::number(colour.blue()) + ';';
    out += "}\n";
    // Each list gets a definition and an override with the same number, which the paragraphs' \lsN
    // name.
    if (!Lists.isEmpty()) {
        out += "{\\*\\listtable";
        for (int i = 0; i < Lists.size(); ++i) {
            // every level down to the list's own, each numbered as the list
            const int numbering = numberingOf(Lists[i]->format().style());
            // A list with indent 3 gets three levels, 0 to 2; indents are held to 1 to 9.
            const int levels = std::clamp(Lists[i]->format().indent(), 1, 9);
            out += "{\\list";
            for (int level = 0; level < levels; ++level) {
                out += "{\\listlevel\\levelnfc" + QByteArray::number(numbering) + "\\levelnfcn" +
                       QByteArray::number(numbering) + "\\leveljc0\\levelstartat1";
                // A bullet level's text is a single character. A numbered level's text has two:
                // the level's number placeholder \'0N and a dot, with \levelnumbers pointing at
                // place 1.
                out += numbering == 23 ? QByteArray("{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}")
                                       : "{\\leveltext\\'02\\'0" + QByteArray::number(level) +
                                             ".;}{\\levelnumbers\\'01;}";
                // Each level sits 360 twips further in than the one above, with a 360-twip hanging
                // first line: level 0 at 360, level 2 at 1080.
                out += "\\fi-360\\li" + QByteArray::number(360 * (level + 1)) + "}";
            }
            out += "\\listid" + QByteArray::number(i + 1) + "}";
        }
        out += "}\n{\\*\\listoverridetable";
        for (int i = 0; i < Lists.size(); ++i)
            out += "{\\listoverride\\listid" + QByteArray::number(i + 1) + "\\listoverridecount0\\ls" +
                   QByteArray::number(i + 1) + "}";
        out += "}\n";
    }
    const PageLayout layout = pageLayout(Doc);
    out += "\\paperw" + QByteArray::number(layout.PaperWidth) + "\\paperh" +
           QByteArray::number(layout.PaperHeight) + "\\margl" + QByteArray::number(layout.MarginLeft) +
           "\\margr" + QByteArray::number(layout.MarginRight) + "\\margt" +
           QByteArray::number(layout.MarginTop) + "\\margb" + QByteArray::number(layout.MarginBottom) + "\n";
    // Headers and footers are added only when there are some.
    if (const QByteArray kept = headersAndFooters(Doc); !kept.isEmpty())
        out += kept + '\n';
    out += Body;
    // Closes the group opened by {\rtf1.
    out += "}\n";
    return out;
}

} // namespace

QByteArray writeRtf(const QTextDocument& Document)
{
    // A fresh Writer for each call, so no table or counter carries over from one document to the
    // next.
    return Writer(Document).run();
}

} // namespace rtf
