#include "platform/rtf/Document.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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

int propertyOr(const QTextDocument& Document, const char* Name, int Otherwise)
{
    const QVariant value = Document.property(Name);
    return value.isValid() ? value.toInt() : Otherwise;
}

} // namespace

PageLayout pageLayout(const QTextDocument& Document)
{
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

void insertMergeField(QTextCursor& Cursor, const QString& Text, const QTextCharFormat& Format)
{
    QTextCharFormat format = Format;
    format.setObjectType(MergeFieldObject);
    format.setProperty(MergeFieldTextProperty, Text);
    Cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

void insertMergeField(QTextCursor& Cursor, const QString& Text)
{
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
        if (block != Document.begin())
            text += u'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (isMergeField(fragment.charFormat())) {
                for (int i = 0; i < fragment.length(); ++i)
                    text += mergeFieldText(fragment.charFormat());
            } else {
                text += fragment.text();
            }
        }
    }
    return text;
}

} // namespace rtf
