#pragma once

// What RTF keeps on a QTextDocument beyond its text and formats: the page size and the four
// margins, and the letters' merge fields.
//
// Units: font sizes are points; the page and its margins stay in twips, as the letters store them.
// Everything else is in the document's pixels, 96 per inch (twips divided by 15), the unit
// QTextDocument lays its blocks out in when the letter is drawn at 96 pixels per inch: paragraphs'
// left and right indents, first-line indent and spacing before and after (QTextBlockFormat's
// margins and text indent), so that \li1440 is one inch on paper.
//
// Pictures (Picture.h) and tables are measured in pixels too: a picture's width and height; a
// table's column widths (fixed width constraints), its left margin, and each cell's borders
// (QTextTableCellFormat's left, top, right and bottom border width, with their style and brush)
// and left and right padding. Tables collapse their borders (QTextTableFormat::borderCollapse) and
// carry no border of their own once read: every border is a cell's. A side whose border has no
// properties has none; a table's own border, as a table inserted in an editor may have, is written
// as its cells' borders.

#include <QString>
#include <QStringView>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;

namespace rtf {

struct PageLayout
{
    int PaperWidth = 11906; // A4 portrait
    int PaperHeight = 16838;
    int MarginLeft = 1882;
    int MarginRight = 1882;
    int MarginTop = 1440;
    int MarginBottom = 1440;

    // The width of the text between the margins, in twips; an inch at least.
    int textWidth() const
    {
        const int width = PaperWidth - MarginLeft - MarginRight;
        return width > 1440 ? width : 1440;
    }

    bool operator==(const PageLayout&) const = default;
};

// The page of Document; the letter page's defaults for what it does not set.
PageLayout pageLayout(const QTextDocument& Document);
void setPageLayout(QTextDocument& Document, const PageLayout& Layout);

// The headers and footers of the RTF read, as they stood in it (each a group from its opening to its
// closing brace), for the writer to write back unchanged; empty when there were none.
QByteArray headersAndFooters(const QTextDocument& Document);
void setHeadersAndFooters(QTextDocument& Document, const QByteArray& Groups);

// A merge field is one object replacement character whose character format has the object type
// MergeFieldObject and carries the field's text (the expression the letter report evaluates).
inline constexpr int MergeFieldObject = QTextFormat::UserObject + 1;
inline constexpr int MergeFieldTextProperty = QTextFormat::UserProperty + 1;

// Inserts at Cursor a merge field of Text in Format's font and attributes.
void insertMergeField(QTextCursor& Cursor, const QString& Text, const QTextCharFormat& Format);
void insertMergeField(QTextCursor& Cursor, const QString& Text);

// Whether Format is that of a merge field, and the field's text (empty when it is none).
bool isMergeField(const QTextCharFormat& Format);
QString mergeFieldText(const QTextCharFormat& Format);

// The document's text with each merge field as its text, paragraphs ending in "\n" but the last.
QString textWithMergeFields(const QTextDocument& Document);

// Whether Text holds a word (characters without a blank or hyphen between them) so long that Qt's
// layout, which looks for the word's end on every line it breaks the word into, would take seconds.
bool hasOverlongWord(QStringView Text);

// Lines break at word boundaries, and a word wider than its line anywhere, as word processors break
// them. Qt does the latter in time that grows with the square of the word's length; a document
// with an overlong word is therefore broken anywhere instead, which lays it out at once (its other
// words may then break at the line's end too). Called when a document's text is read or pasted.
void setLineBreaking(QTextDocument& Document, bool OverlongWord);
void setLineBreaking(QTextDocument& Document);

} // namespace rtf
