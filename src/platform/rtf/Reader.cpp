#include "platform/rtf/Reader.h"

#include "platform/rtf/CodePage.h"
#include "platform/rtf/Document.h"
#include "platform/rtf/MergeField.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace rtf {

namespace {

// Groups nested deeper than this are read as if their braces were not there, so that a file of
// nothing but opening braces cannot take the memory.
constexpr std::size_t MaxDepth = 1000;
// Parameters are cut to this size: enough for any twips or colour, no overflow anywhere.
constexpr long MaxParameter = 100'000'000;

enum class Destination
{
    Text,
    FontTable,
    ColourTable,
    BookmarkStart,
    BookmarkEnd,
    ListTable,
    ListOverrideTable,
    Skip
};

struct Font
{
    QString Name;
    int CodePageNumber = 0; // 0: the document's
};

struct State
{
    Destination Dest = Destination::Text;
    // Character
    int FontNumber = -1;
    int HalfPoints = 24;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    int Vertical = 0; // -1 sub, 1 super
    int Colour = 0;
    // Paragraph
    Qt::Alignment Align = Qt::AlignLeft;
    int LeftIndent = 0; // twips
    int RightIndent = 0;
    int FirstIndent = 0;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    int ListOverride = 0; // \lsN: the paragraph is an item of that list
    int ListLevel = 0;
    // Unicode escapes: the characters of fallback after each \uN
    int UnicodeSkip = 1;
    // Fields: the group of a \field remembers where its result starts
    bool FieldGroup = false;
    int FieldStart = 0;
};

class Parser
{
public:
    Parser(const QByteArray& Rtf, QTextDocument& Document) : In(Rtf), Doc(Document), Cursor(&Document) {}

    void run();

private:
    void controlWord(std::string_view Word, bool HasParameter, long Parameter);
    void controlSymbol(char Symbol);
    void openGroup();
    void closeGroup();
    void text(QChar Character);
    void byteText(unsigned char Byte);
    void flush();
    void endParagraph();
    void applyBlockFormat();
    void endField(int Start);
    QTextCharFormat charFormat() const;
    QTextBlockFormat blockFormat() const;
    CodePage codePage() const;

    const QByteArray& In;
    QTextDocument& Doc;
    QTextCursor Cursor;
    std::vector<State> Stack{State{}};
    std::size_t Overflow = 0; // groups opened beyond MaxDepth
    int Skip = 0;             // fallback characters still to skip after \uN
    bool SkipNextDestination = false;
    QString Pending; // text in the current format, not yet in the document
    QHash<int, Font> Fonts;
    int DefaultFont = 0;
    int CodePageNumber = 1252;
    QString FontName; // the font table's name being read
    int TableFontNumber = 0;
    int TableFontCodePage = 0;
    QList<QColor> Colours;
    int Red = 0, Green = 0, Blue = 0;
    bool ColourSet = false;
    PageLayout Layout;
    QString BookmarkName;
    // Lists: the numbering of each list's first level by its id, the list of each \ls, and the
    // document's list of each \ls and level
    QHash<long, int> ListNumbering;
    QHash<int, long> OverrideList;
    int TableNumbering = -1;
    int TableLevel = 0;
    long TableListId = 0;
    QHash<int, QPointer<QTextList>> Lists;
    QHash<QString, int> Bookmarks; // where each open bookmark starts
};

void Parser::run()
{
    Doc.clear();
    Cursor = QTextCursor(&Doc);
    Layout = pageLayout(Doc);
    const char* p = In.constData();
    const char* end = p + In.size();
    while (p < end) {
        const char c = *p++;
        if (c == '{') {
            openGroup();
        } else if (c == '}') {
            closeGroup();
        } else if (c == '\\') {
            if (p >= end)
                break;
            if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
                const char* start = p;
                while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) && p - start < 32)
                    ++p;
                const std::string_view word(start, p - start);
                bool negative = false;
                bool hasParameter = false;
                long parameter = 0;
                if (p < end && *p == '-') {
                    negative = true;
                    ++p;
                }
                while (p < end && *p >= '0' && *p <= '9') {
                    hasParameter = true;
                    if (parameter < MaxParameter)
                        parameter = parameter * 10 + (*p - '0');
                    ++p;
                }
                if (parameter > MaxParameter)
                    parameter = MaxParameter;
                if (negative)
                    parameter = -parameter;
                if (p < end && *p == ' ')
                    ++p;
                controlWord(word, hasParameter, parameter);
            } else if (*p == '\'') {
                ++p;
                int value = 0;
                int digits = 0;
                while (digits < 2 && p < end && std::isxdigit(static_cast<unsigned char>(*p))) {
                    const char h = *p++;
                    value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                    ++digits;
                }
                if (digits > 0)
                    byteText(static_cast<unsigned char>(value));
            } else {
                controlSymbol(*p++);
            }
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // line ends and other control characters of the file are not text
        } else {
            byteText(static_cast<unsigned char>(c));
        }
    }
    flush();
    if (Stack.size() > 1) // the file ended inside its group
        applyBlockFormat();
    setPageLayout(Doc, Layout);
}

void Parser::openGroup()
{
    flush();
    Skip = 0;
    if (Stack.size() >= MaxDepth) {
        ++Overflow;
        return;
    }
    State next = Stack.back();
    next.FieldGroup = false;
    Stack.push_back(next);
}

void Parser::closeGroup()
{
    flush();
    Skip = 0;
    SkipNextDestination = false;
    if (Overflow > 0) {
        --Overflow;
        return;
    }
    if (Stack.size() <= 1)
        return; // an unbalanced closing brace
    if (Stack.size() == 2 && Stack.back().Dest == Destination::Text)
        applyBlockFormat(); // the last paragraph ends with the document's group
    const State closed = Stack.back();
    Stack.pop_back();
    if (closed.Dest == Destination::FontTable && !FontName.trimmed().isEmpty() &&
        Stack.back().Dest != Destination::FontTable) {
        Fonts[TableFontNumber] = Font{FontName.trimmed(), TableFontCodePage};
        FontName.clear();
    }
    if (closed.FieldGroup)
        endField(closed.FieldStart);
    if (closed.Dest == Destination::BookmarkStart && Stack.back().Dest == Destination::Text)
        Bookmarks.insert(BookmarkName.trimmed(), Cursor.position());
    if (closed.Dest == Destination::BookmarkEnd && Stack.back().Dest == Destination::Text) {
        const auto start = Bookmarks.constFind(BookmarkName.trimmed());
        if (start != Bookmarks.constEnd()) {
            const int position = *start;
            Bookmarks.erase(start);
            if (position <= Cursor.position())
                endField(position);
        }
    }
}

void Parser::endField(int Start)
{
    // A field whose result, or a bookmark whose text, is a merge text becomes one merge field in
    // the format of its first character.
    if (Start < 0 || Start > Cursor.position())
        return;
    QTextCursor result(&Doc);
    result.setPosition(Start);
    result.setPosition(Cursor.position(), QTextCursor::KeepAnchor);
    const QString text = result.selectedText();
    if (!isMergeText(text.trimmed()))
        return;
    QTextCursor first(&Doc);
    first.setPosition(Start + 1);
    const QTextCharFormat format = first.charFormat();
    result.removeSelectedText();
    insertMergeField(result, text.trimmed(), format);
    Cursor.setPosition(result.position());
}

CodePage Parser::codePage() const
{
    const CodePage document = codePageOfNumber(CodePageNumber, CodePage::Windows1252);
    const auto font = Fonts.constFind(Stack.back().FontNumber);
    if (font != Fonts.constEnd() && font->CodePageNumber != 0)
        return codePageOfNumber(font->CodePageNumber, document);
    return document;
}

void Parser::byteText(unsigned char Byte)
{
    if (Skip > 0) {
        --Skip;
        return;
    }
    text(charOfByte(codePage(), Byte));
}

void Parser::text(QChar Character)
{
    State& state = Stack.back();
    switch (state.Dest) {
    case Destination::Text:
        Pending += Character;
        break;
    case Destination::FontTable:
        if (Character == u';') {
            Fonts[TableFontNumber] = Font{FontName.trimmed(), TableFontCodePage};
            FontName.clear();
        } else {
            FontName += Character;
        }
        break;
    case Destination::ColourTable:
        if (Character == u';') {
            Colours.append(ColourSet ? QColor(Red, Green, Blue) : QColor());
            Red = Green = Blue = 0;
            ColourSet = false;
        }
        break;
    case Destination::BookmarkStart:
    case Destination::BookmarkEnd:
        BookmarkName += Character;
        break;
    case Destination::ListTable:
    case Destination::ListOverrideTable:
    case Destination::Skip:
        break;
    }
}

QTextCharFormat Parser::charFormat() const
{
    const State& state = Stack.back();
    QTextCharFormat format;
    const auto font = Fonts.constFind(state.FontNumber >= 0 ? state.FontNumber : DefaultFont);
    if (font != Fonts.constEnd() && !font->Name.isEmpty())
        format.setFontFamilies(QStringList{font->Name});
    format.setFontPointSize(state.HalfPoints / 2.0);
    format.setFontWeight(state.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(state.Italic);
    format.setFontUnderline(state.Underline);
    format.setFontStrikeOut(state.Strike);
    if (state.Vertical != 0)
        format.setVerticalAlignment(state.Vertical < 0 ? QTextCharFormat::AlignSubScript
                                                       : QTextCharFormat::AlignSuperScript);
    if (state.Colour > 0 && state.Colour < Colours.size() && Colours[state.Colour].isValid())
        format.setForeground(Colours[state.Colour]);
    return format;
}

QTextBlockFormat Parser::blockFormat() const
{
    const State& state = Stack.back();
    QTextBlockFormat format;
    format.setAlignment(state.Align);
    format.setLeftMargin(state.LeftIndent / 20.0);
    format.setRightMargin(state.RightIndent / 20.0);
    format.setTextIndent(state.FirstIndent / 20.0);
    format.setTopMargin(state.SpaceBefore / 20.0);
    format.setBottomMargin(state.SpaceAfter / 20.0);
    return format;
}

QTextListFormat::Style listStyle(int Numbering)
{
    switch (Numbering) {
    case 0:
        return QTextListFormat::ListDecimal;
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    default:
        return QTextListFormat::ListDisc;
    }
}

void Parser::applyBlockFormat()
{
    const State& state = Stack.back();
    QTextBlockFormat format = blockFormat();
    if (state.ListOverride <= 0) {
        Cursor.setBlockFormat(format);
        return;
    }
    const int level = std::clamp(state.ListLevel, 0, 8);
    const int key = state.ListOverride * 16 + level;
    QPointer<QTextList>& list = Lists[key];
    if (list) {
        format.setObjectIndex(list->objectIndex());
        Cursor.setBlockFormat(format);
        return;
    }
    Cursor.setBlockFormat(format);
    const auto id = OverrideList.constFind(state.ListOverride);
    const int numbering = id == OverrideList.constEnd() ? 23 : ListNumbering.value(*id, 23);
    QTextListFormat listFormat;
    listFormat.setStyle(listStyle(numbering));
    listFormat.setIndent(level + 1);
    list = Cursor.createList(listFormat);
}

void Parser::flush()
{
    if (Pending.isEmpty())
        return;
    applyBlockFormat();
    Cursor.insertText(Pending, charFormat());
    Pending.clear();
}

void Parser::endParagraph()
{
    flush();
    applyBlockFormat();
    Cursor.insertBlock(blockFormat(), charFormat());
}

void Parser::controlSymbol(char Symbol)
{
    if (Symbol == '*') {
        SkipNextDestination = true;
        return;
    }
    if (Skip > 0) {
        --Skip;
        return;
    }
    switch (Symbol) {
    case '\\':
    case '{':
    case '}':
        text(QChar(char16_t(Symbol)));
        break;
    case '~':
        text(QChar(0x00A0));
        break;
    case '_':
        text(QChar(0x2011));
        break;
    case '-':
        text(QChar(0x00AD));
        break;
    case '\n':
    case '\r':
        if (Stack.back().Dest == Destination::Text)
            endParagraph();
        break;
    default:
        break;
    }
}

void Parser::controlWord(std::string_view Word, bool HasParameter, long Parameter)
{
    State& state = Stack.back();
    const int value = static_cast<int>(Parameter);
    const bool on = !HasParameter || Parameter != 0;

    if (Word == "u") {
        if (Skip > 0) {
            --Skip;
            return;
        }
        text(QChar(char16_t(static_cast<unsigned short>(value & 0xFFFF))));
        Skip = state.UnicodeSkip;
        return;
    }
    if (Skip > 0) {
        --Skip;
        return;
    }

    // Destinations
    const bool destinationWord =
        Word == "fonttbl" || Word == "colortbl" || Word == "field" || Word == "fldrslt" ||
        Word == "fldinst" || Word == "stylesheet" || Word == "info" || Word == "pict" || Word == "header" ||
        Word == "footer" || Word == "headerl" || Word == "headerr" || Word == "headerf" ||
        Word == "footerl" || Word == "footerr" || Word == "footerf" || Word == "footnote" ||
        Word == "object" || Word == "listtable" || Word == "listoverridetable" || Word == "pntext" ||
        Word == "listtext" || Word == "shp" || Word == "nonshppict" || Word == "annotation" ||
        Word == "xmlnstbl" || Word == "rsidtbl" || Word == "generator" || Word == "bkmkstart" ||
        Word == "bkmkend";
    if (SkipNextDestination) {
        SkipNextDestination = false;
        if (Word != "fldinst" && !destinationWord) {
            flush();
            state.Dest = Destination::Skip;
            return;
        }
    }
    if (destinationWord) {
        flush();
        if (Word == "fonttbl") {
            state.Dest = Destination::FontTable;
        } else if (Word == "colortbl") {
            state.Dest = Destination::ColourTable;
        } else if (Word == "listtable") {
            state.Dest = Destination::ListTable;
        } else if (Word == "listoverridetable") {
            state.Dest = Destination::ListOverrideTable;
        } else if (Word == "field") {
            if (state.Dest == Destination::Text) {
                state.FieldGroup = true;
                state.FieldStart = Cursor.position();
            }
        } else if (Word == "fldrslt") {
            // the result is text where the field stands
        } else if (Word == "bkmkstart" || Word == "bkmkend") {
            if (state.Dest == Destination::Text) {
                state.Dest = Word == "bkmkstart" ? Destination::BookmarkStart : Destination::BookmarkEnd;
                BookmarkName.clear();
            } else {
                state.Dest = Destination::Skip;
            }
        } else {
            state.Dest = Destination::Skip;
        }
        return;
    }
    if (state.Dest == Destination::Skip || state.Dest == Destination::BookmarkStart ||
        state.Dest == Destination::BookmarkEnd)
        return;

    if (state.Dest == Destination::FontTable) {
        if (Word == "f") {
            TableFontNumber = value;
            TableFontCodePage = 0;
            FontName.clear();
        } else if (Word == "fcharset") {
            TableFontCodePage = value == 238 ? 1250 : value == 0 ? 1252 : 0;
        } else if (Word == "cpg") {
            TableFontCodePage = value;
        }
        return;
    }
    if (state.Dest == Destination::ListTable) {
        if (Word == "list") {
            TableNumbering = -1;
            TableLevel = 0;
        } else if (Word == "listlevel") {
            ++TableLevel;
        } else if ((Word == "levelnfc" || Word == "levelnfcn") && TableLevel == 1) {
            TableNumbering = value;
        } else if (Word == "listid") {
            ListNumbering.insert(Parameter, TableNumbering);
        }
        return;
    }
    if (state.Dest == Destination::ListOverrideTable) {
        if (Word == "listid")
            TableListId = Parameter;
        else if (Word == "ls")
            OverrideList.insert(value, TableListId);
        return;
    }
    if (state.Dest == Destination::ColourTable) {
        if (Word == "red" || Word == "green" || Word == "blue") {
            const int component = std::clamp(value, 0, 255);
            (Word == "red" ? Red : Word == "green" ? Green : Blue) = component;
            ColourSet = true;
        }
        return;
    }

    // Character and paragraph properties change the format of what follows.
    flush();
    if (Word == "ansicpg") {
        CodePageNumber = value;
    } else if (Word == "deff") {
        DefaultFont = value;
    } else if (Word == "uc") {
        state.UnicodeSkip = std::clamp(value, 0, 10);
    } else if (Word == "par") {
        endParagraph();
    } else if (Word == "line") {
        text(QChar::LineSeparator);
    } else if (Word == "tab") {
        text(u'\t');
    } else if (Word == "emdash") {
        text(QChar(0x2014));
    } else if (Word == "endash") {
        text(QChar(0x2013));
    } else if (Word == "bullet") {
        text(QChar(0x2022));
    } else if (Word == "lquote") {
        text(QChar(0x2018));
    } else if (Word == "rquote") {
        text(QChar(0x2019));
    } else if (Word == "ldblquote") {
        text(QChar(0x201C));
    } else if (Word == "rdblquote") {
        text(QChar(0x201D));
    } else if (Word == "plain") {
        state.FontNumber = -1;
        state.HalfPoints = 24;
        state.Bold = state.Italic = state.Underline = state.Strike = false;
        state.Vertical = 0;
        state.Colour = 0;
    } else if (Word == "f") {
        state.FontNumber = value;
    } else if (Word == "fs") {
        if (value > 0)
            state.HalfPoints = std::min(value, 3276);
    } else if (Word == "b") {
        state.Bold = on;
    } else if (Word == "i") {
        state.Italic = on;
    } else if (Word == "ul" || Word == "uld" || Word == "uldb" || Word == "ulw" || Word == "uldash" ||
               Word == "ulth") {
        state.Underline = on;
    } else if (Word == "ulnone") {
        state.Underline = false;
    } else if (Word == "strike" || Word == "striked") {
        state.Strike = on;
    } else if (Word == "super") {
        state.Vertical = on ? 1 : 0;
    } else if (Word == "sub") {
        state.Vertical = on ? -1 : 0;
    } else if (Word == "nosupersub") {
        state.Vertical = 0;
    } else if (Word == "cf") {
        state.Colour = value;
    } else if (Word == "pard") {
        state.Align = Qt::AlignLeft;
        state.LeftIndent = state.RightIndent = state.FirstIndent = 0;
        state.SpaceBefore = state.SpaceAfter = 0;
        state.ListOverride = state.ListLevel = 0;
    } else if (Word == "ls") {
        state.ListOverride = value;
    } else if (Word == "ilvl") {
        state.ListLevel = value;
    } else if (Word == "ql") {
        state.Align = Qt::AlignLeft;
    } else if (Word == "qr") {
        state.Align = Qt::AlignRight;
    } else if (Word == "qc") {
        state.Align = Qt::AlignHCenter;
    } else if (Word == "qj") {
        state.Align = Qt::AlignJustify;
    } else if (Word == "li") {
        state.LeftIndent = value;
    } else if (Word == "ri") {
        state.RightIndent = value;
    } else if (Word == "fi") {
        state.FirstIndent = value;
    } else if (Word == "sb") {
        state.SpaceBefore = value;
    } else if (Word == "sa") {
        state.SpaceAfter = value;
    } else if (Word == "paperw") {
        if (value > 0)
            Layout.PaperWidth = value;
    } else if (Word == "paperh") {
        if (value > 0)
            Layout.PaperHeight = value;
    } else if (Word == "margl") {
        if (value >= 0)
            Layout.MarginLeft = value;
    } else if (Word == "margr") {
        if (value >= 0)
            Layout.MarginRight = value;
    } else if (Word == "margt") {
        if (value >= 0)
            Layout.MarginTop = value;
    } else if (Word == "margb") {
        if (value >= 0)
            Layout.MarginBottom = value;
    }
}

} // namespace

void readRtf(const QByteArray& Rtf, QTextDocument& Document)
{
    Parser parser(Rtf, Document);
    parser.run();
}

} // namespace rtf
