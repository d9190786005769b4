/*
 * Keeps the RTF data that QTextDocument has no place for as dynamic QObject properties on the
 * document itself, read back by name: the page layout field by field in twips, and the headers and
 * footers as raw bytes. Merge fields live in the text as one object replacement character each,
 * recognised by the object type of its format and carrying the field's text as a format property.
 * Line breaking is chosen per document by scanning its blocks for a word long enough to make Qt's
 * word-boundary layout slow.
 */
#include "platform/rtf/Document.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QVariant>

namespace rtf {

namespace {

// The dynamic properties of the document that hold the page, in twips.
constexpr const char* PaperWidthName = "rtfPaperWidth";
constexpr const char* PaperHeightName = "rtfPaperHeight";
constexpr const char* MarginLeftName = "rtfMarginLeft";
constexpr const char* MarginRightName = "rtfMarginRight";
constexpr const char* MarginTopName = "rtfMarginTop";
constexpr const char* MarginBottomName = "rtfMarginBottom";
constexpr const char* HeadersAndFootersName = "rtfHeadersAndFooters";

// An unset property reads as an invalid QVariant, which gives Otherwise; a set one goes through
// toInt, so a value that is no number reads as 0.
int propertyOr(const QTextDocument& Document, const char* Name, int Otherwise)
{
    const QVariant value = Document.property(Name);
    return value.isValid() ? value.toInt() : Otherwise;
}

} // namespace

PageLayout pageLayout(const QTextDocument& Document)
{
    // The default-constructed layout supplies each value the document has no property for, so a
    // document never given a layout reads as the A4 page with its default margins.
    const PageLayout defaults;
    PageLayout layout;
    layout.PaperWidth = propertyOr(Document, PaperWidthName, defaults.PaperWidth);
    layout.PaperHeight = propertyOr(Document, PaperHeightName, defaults.PaperHeight);
    layout.MarginLeft = propertyOr(Document, MarginLeftName, defaults.MarginLeft);
    layout.MarginRight = propertyOr(Document, MarginRightName, defaults.MarginRight);
    layout.MarginTop = propertyOr(Document, MarginTopName, defaults.MarginTop);
    layout.MarginBottom = propertyOr(Document, MarginBottomName, defaults.MarginBottom);
    return layout;
}

void setPageLayout(QTextDocument& Document, const PageLayout& Layout)
{
    Document.setProperty(PaperWidthName, Layout.PaperWidth);
    Document.setProperty(PaperHeightName, Layout.PaperHeight);
    Document.setProperty(MarginLeftName, Layout.MarginLeft);
    Document.setProperty(MarginRightName, Layout.MarginRight);
    Document.setProperty(MarginTopName, Layout.MarginTop);
    Document.setProperty(MarginBottomName, Layout.MarginBottom);
}

QByteArray headersAndFooters(const QTextDocument& Document)
{
    // An unset property converts to an empty array, the "none" of the header.
    return Document.property(HeadersAndFootersName).toByteArray();
}

void setHeadersAndFooters(QTextDocument& Document, const QByteArray& Groups)
{
    Document.setProperty(HeadersAndFootersName, Groups);
}

void insertMergeField(QTextCursor& Cursor, const QString& Text, const QTextCharFormat& Format)
{
    // The caller's format is copied, and setting the object type on the copy is what makes
    // isMergeField recognise the inserted character later.
    QTextCharFormat format = Format;
    format.setObjectType(MergeFieldObject);
    format.setProperty(MergeFieldTextProperty, Text);
    Cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

void insertMergeField(QTextCursor& Cursor, const QString& Text)
{
    // Takes the format at the cursor's position, so the field gets the surrounding text's font.
    insertMergeField(Cursor, Text, Cursor.charFormat());
}

bool isMergeField(const QTextCharFormat& Format)
{
    return Format.objectType() == MergeFieldObject;
}

QString mergeFieldText(const QTextCharFormat& Format)
{
    return isMergeField(Format) ? Format.stringProperty(MergeFieldTextProperty) : QString();
}

QString textWithMergeFields(const QTextDocument& Document)
{
    QString text;
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next()) {
        // A newline goes before every block but the first, so the last paragraph ends without one.
        if (block != Document.begin())
            text += u'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (isMergeField(fragment.charFormat())) {
                // Adjacent merge fields with equal formats, and so equal text, share one fragment:
                // a fragment of length 2 holds two fields and its text is added twice.
                for (int i = 0; i < fragment.length(); ++i)
                    text += mergeFieldText(fragment.charFormat());
            } else {
                text += fragment.text();
            }
        }
    }
    return text;
}

bool hasOverlongWord(QStringView Text)
{
    // a word of this many characters takes Qt a fraction of a millisecond; a megabyte of them, a
    // fraction of a second
    constexpr qsizetype Overlong = 1000;
    qsizetype run = 0;
    for (const QChar c : Text) {
        // Whitespace, hyphens, zero-width spaces and merge fields end a word and reset the count;
        // 1001 letters in a row return true at the 1001st, 1000 do not.
        if (c.isSpace() || c == u'-' || c == QChar(0x200B) || c == QChar::ObjectReplacementCharacter)
            run = 0;
        else if (++run > Overlong)
            return true;
    }
    return false;
}

void setLineBreaking(QTextDocument& Document, bool OverlongWord)
{
    QTextOption option = Document.defaultTextOption();
    const auto mode = OverlongWord ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    // When the document already wraps this way its option is left alone rather than set again.
    if (option.wrapMode() == mode)
        return;
    option.setWrapMode(mode);
    Document.setDefaultTextOption(option);
}

void setLineBreaking(QTextDocument& Document)
{
    bool overlong = false;
    // Stops at the first block with an overlong word; a word is counted within its block only,
    // since a block's text holds no paragraph separator.
    for (QTextBlock block = Document.begin(); block.isValid() && !overlong; block = block.next())
        overlong = hasOverlongWord(block.text());
    setLineBreaking(Document, overlong);
}

} // namespace rtf
