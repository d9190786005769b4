#include "platform/rtf/Writer.h"

#include "platform/rtf/CodePage.h"
#include "platform/rtf/Document.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace rtf {

namespace {

int twips(qreal Points)
{
    return static_cast<int>(std::lround(Points * 20));
}

class Writer
{
public:
    explicit Writer(const QTextDocument& Document) : Doc(Document) {}

    QByteArray run();

private:
    QString familyOf(const QTextCharFormat& Format) const;
    qreal sizeOf(const QTextCharFormat& Format) const;
    int fontIndex(const QString& Family);
    int colourIndex(const QTextCharFormat& Format);
    void paragraph(const QTextBlock& Block);
    void runFormat(const QTextCharFormat& Format);
    void text(const QString& Text);
    void mergeField(const QTextCharFormat& Format);

    const QTextDocument& Doc;
    QStringList Fonts;
    QList<QColor> Colours;
    QByteArray Body;
    int MergeFields = 0;
    QList<const QTextList*> Lists; // \lsN is the list at N - 1
};

// RTF's numbering type (\levelnfc) of a list style.
int numberingOf(QTextListFormat::Style Style)
{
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

QString Writer::familyOf(const QTextCharFormat& Format) const
{
    const QStringList families = Format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return Doc.defaultFont().family();
}

qreal Writer::sizeOf(const QTextCharFormat& Format) const
{
    if (Format.hasProperty(QTextFormat::FontPointSize) && Format.fontPointSize() > 0)
        return Format.fontPointSize();
    const qreal size = Doc.defaultFont().pointSizeF();
    return size > 0 ? size : 12;
}

int Writer::fontIndex(const QString& Family)
{
    int index = Fonts.indexOf(Family);
    if (index < 0) {
        Fonts.append(Family);
        index = Fonts.size() - 1;
    }
    return index;
}

int Writer::colourIndex(const QTextCharFormat& Format)
{
    if (Format.foreground().style() == Qt::NoBrush)
        return 0;
    const QColor colour = Format.foreground().color();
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

void Writer::runFormat(const QTextCharFormat& Format)
{
    Body += "\\f" + QByteArray::number(fontIndex(familyOf(Format)));
    Body += "\\fs" + QByteArray::number(std::lround(sizeOf(Format) * 2));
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
    if (const int colour = colourIndex(Format); colour > 0)
        Body += "\\cf" + QByteArray::number(colour);
    Body += ' ';
}

void Writer::mergeField(const QTextCharFormat& Format)
{
    // The merge text as ordinary text within a bookmark: every reader shows and keeps it (some
    // drop the results of fields they do not know), and we know the field again by the bookmark.
    const QByteArray name = "merge" + QByteArray::number(++MergeFields);
    Body += "{\\*\\bkmkstart " + name + "}{";
    runFormat(Format);
    text(mergeFieldText(Format));
    Body += "}{\\*\\bkmkend " + name + "}";
}

void Writer::paragraph(const QTextBlock& Block)
{
    const QTextBlockFormat format = Block.blockFormat();
    Body += "\\pard";
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignRight)
        Body += "\\qr";
    else if (align & Qt::AlignHCenter)
        Body += "\\qc";
    else if (align & Qt::AlignJustify)
        Body += "\\qj";
    else
        Body += "\\ql";
    const auto number = [this](const char* Word, qreal Points) {
        if (const int value = twips(Points); value != 0)
            Body += QByteArray(Word) + QByteArray::number(value);
    };
    number("\\li", format.leftMargin());
    number("\\ri", format.rightMargin());
    number("\\fi", format.textIndent());
    number("\\sb", format.topMargin());
    number("\\sa", format.bottomMargin());
    if (const QTextList* list = Block.textList()) {
        int index = Lists.indexOf(list);
        if (index < 0) {
            Lists.append(list);
            index = Lists.size() - 1;
        }
        Body += "\\ls" + QByteArray::number(index + 1) + "\\ilvl" +
                QByteArray::number(std::clamp(list->format().indent() - 1, 0, 8));
        // the item's mark for readers without lists
        Body += "{\\listtext ";
        text(list->itemText(Block));
        Body += "\\tab}";
    } else {
        Body += ' ';
    }
    for (auto it = Block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat charFormat = fragment.charFormat();
        if (isMergeField(charFormat)) {
            for (int i = 0; i < fragment.length(); ++i)
                mergeField(charFormat);
            continue;
        }
        Body += '{';
        runFormat(charFormat);
        text(fragment.text());
        Body += '}';
    }
}

QByteArray Writer::run()
{
    fontIndex(familyOf(QTextCharFormat()));
    for (QTextBlock block = Doc.begin(); block.isValid(); block = block.next()) {
        if (block != Doc.begin())
            Body += "\\par\n";
        paragraph(block);
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < Fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset238 ";
        const QByteArray saved = std::exchange(Body, QByteArray());
        text(QString(Fonts[i]).replace(u';', u' ')); // the name ends at a semicolon
        out += std::exchange(Body, saved);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QColor& colour : Colours)
        out += "\\red" + QByteArray::number(colour.red()) + "\\green" + QByteArray::number(colour.green()) +
               "\\blue" + QByteArray::number(colour.blue()) + ';';
    out += "}\n";
    if (!Lists.isEmpty()) {
        out += "{\\*\\listtable";
        for (int i = 0; i < Lists.size(); ++i) {
            // every level down to the list's own, each numbered as the list
            const int numbering = numberingOf(Lists[i]->format().style());
            const int levels = std::clamp(Lists[i]->format().indent(), 1, 9);
            out += "{\\list";
            for (int level = 0; level < levels; ++level) {
                out += "{\\listlevel\\levelnfc" + QByteArray::number(numbering) + "\\levelnfcn" +
                       QByteArray::number(numbering) + "\\leveljc0\\levelstartat1";
                out += numbering == 23 ? QByteArray("{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}")
                                       : "{\\leveltext\\'02\\'0" + QByteArray::number(level) +
                                             ".;}{\\levelnumbers\\'01;}";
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
    out += Body;
    out += "}\n";
    return out;
}

} // namespace

QByteArray writeRtf(const QTextDocument& Document)
{
    return Writer(Document).run();
}

} // namespace rtf
