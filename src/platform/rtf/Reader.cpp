#include "platform/rtf/Reader.h"

#include "platform/rtf/CodePage.h"
#include "platform/rtf/Document.h"
#include "platform/rtf/MergeField.h"
#include "platform/rtf/Picture.h"
#include "platform/rtf/Table.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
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
    Picture,
    ShapeInstructions, // a shape's properties
    ShapeName,         // the name of one
    ShapeValue,        // its value
    Skip
};

struct Font
{
    QString Name;
    int CodePageNumber = 0; // 0: the document's
};

// \shppict holds a picture in the form its writer prefers and \nonshppict, next to it, the same
// picture in a form that older readers know: the latter is read only when the former cannot be.
enum class PictureForm
{
    Only,
    Preferred, // in a \shppict group
    Fallback   // in a \nonshppict group read in place of the preferred form
};

struct State
{
    Destination Dest = Destination::Text;
    PictureForm Form = PictureForm::Only;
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
    bool InTable = false;         // \intbl: the paragraph is in a table's cell
    QList<QTextOption::Tab> Tabs; // \txN with their kind (\tqr, \tqc, \tqdec) and leader
    QTextOption::TabType NextTabType = QTextOption::LeftTab;
    // Unicode escapes: the characters of fallback after each \uN
    int UnicodeSkip = 1;
    // Fields: the group of a \field remembers where its result starts
    bool FieldGroup = false;
    int FieldStart = 0;
    // Shapes: the group of a \shp places its picture when it ends
    bool ShapeGroup = false;
    // Headers and footers: the group is kept as it stands in the file, from its brace
    qsizetype BraceAt = 0;
    bool KeepAsItIs = false;
};

// A shape being read: how text flows around it, where it stands, its picture.
struct Shape
{
    bool Open = false;
    int Wrap = -1;                                 // \shpwr
    int WrapSide = 0;                              // \shpwrk
    int Across = -1;                               // posh: 1 left, 2 centre, 3 right
    long Left = 0, Top = 0, Right = 0, Bottom = 0; // twips
    QString Name, Value;
    bool HasPicture = false;
    QByteArray Bytes;
    PictureKind Kind = PictureKind::Png;
    double Width = 0, Height = 0;
};

QString kindName(PictureKind Kind)
{
    static const char* const names[] = {"PNG", "JPEG", "BMP", "WMF"};
    return QString::fromLatin1(names[int(Kind)]);
}

// Whether the group whose brace stands at `at` begins with a header's or footer's word, as such a
// destination does; the same word later in a group that has given text already keeps nothing.
bool opensAsHeaderOrFooter(const QByteArray& in, qsizetype at)
{
    qsizetype i = at + 1;
    const auto blanks = [&] {
        while (i < in.size() && (in[i] == ' ' || in[i] == '\r' || in[i] == '\n' || in[i] == '\t'))
            ++i;
    };
    blanks();
    if (in.mid(i, 2) == "\\*") {
        i += 2;
        blanks();
    }
    const QByteArray word = in.mid(i, 7);
    return word == "\\header" || word == "\\footer";
}

class Parser
{
public:
    Parser(const QByteArray& Rtf, QTextDocument& Document, QStringList* Problems)
        : In(Rtf), Doc(Document), Cursor(&Document), Problems(Problems)
    {
    }

    void run();

private:
    void controlWord(std::string_view Word, bool HasParameter, long Parameter);
    void controlSymbol(char Symbol);
    void openGroup(qsizetype At);
    void closeGroup(qsizetype At);
    void text(QChar Character);
    void byteText(unsigned char Byte);
    void flush();
    void endParagraph();
    void applyBlockFormat();
    void endField(int Start);
    QTextCharFormat charFormat() const;
    QTextBlockFormat blockFormat() const;
    CodePage codePage() const;
    void pictureWord(std::string_view Word, long Parameter);
    void endPicture(Destination Parent);
    void shapeWord(std::string_view Word, long Parameter);
    void endShapeValue();
    void endShape();
    void placePicture(const QByteArray& Bytes, PictureKind Kind, double Width, double Height,
                      PictureWrap Wrap);
    void unreadablePicture(const QString& Kind);
    QString pictureProblem(const QString& Kind) const;
    void report(const QString& Problem);
    void settleFallback();
    bool tableWord(std::string_view Word, int Value);
    void tableCheck();
    void openTable();
    void closeTable();
    void endCell();
    void endRow();

    const QByteArray& In;
    QTextDocument& Doc;
    QTextCursor Cursor;
    QStringList* Problems;
    int PicturesSeen = 0; // pictures of the text so far, the one that cannot be read named by its number
    // A preferred form that could not be read waits for its fallback; its problem is reported when
    // no fallback follows it or the fallback cannot be read either
    bool FallbackWanted = false;
    QString FallbackProblem;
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
    QByteArray KeptGroups; // the headers and footers as they stand in the file
    // The section's paper width and height, left, right, top and bottom margin; -1 when not given
    int Section[6] = {-1, -1, -1, -1, -1, -1};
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
    // \binN: bytes of the file that follow as they are
    long BinaryBytes = 0;
    // The picture being read: its kind (below 0 for one we do not read), bytes and sizes
    static constexpr int NotAPicture = -1, UnsupportedEmf = -2, UnsupportedOther = -3;
    int PictureKindRead = NotAPicture;
    QByteArray PictureBytes;
    int PictureNibble = -1;
    long PictureWidth = 0, PictureHeight = 0, PictureGoalWidth = 0, PictureGoalHeight = 0;
    long PictureScaleX = 100, PictureScaleY = 100;
    int PictureWrapRead = 0;
    Shape ShapeRead;
    // Tables: the row being defined (\trowd ... \cellx), the cell being defined, and the side
    // whose border the border words describe; the rows read since the table began
    TableRowDefinition RowDefinition;
    TableCellDefinition CellDefinition;
    TableBorder* BorderTarget = nullptr;
    bool TableOpen = false;
    int TableStart = 0;
    int CellStart = 0;
    std::vector<TableCellContent> RowCells;
    std::vector<TableRow> Rows;
};

void Parser::run()
{
    Doc.clear();
    // while the text comes in, a document being shown lays it out in no time; how its lines break
    // is settled when it stands
    setLineBreaking(Doc, true);
    Cursor = QTextCursor(&Doc);
    Layout = pageLayout(Doc);
    const char* p = In.constData();
    const char* end = p + In.size();
    while (p < end) {
        const char c = *p++;
        if (c == '{') {
            openGroup(p - 1 - In.constData());
        } else if (c == '}') {
            closeGroup(p - 1 - In.constData());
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
                if (BinaryBytes > 0) {
                    const long count = std::min<long>(BinaryBytes, end - p);
                    if (Stack.back().Dest == Destination::Picture)
                        PictureBytes.append(p, count);
                    p += count;
                    BinaryBytes = 0;
                }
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
    if (Stack.back().Dest == Destination::Picture)
        endPicture(Destination::Skip); // a picture cut short is no picture
    settleFallback();
    if (TableOpen)
        closeTable();
    if (Stack.size() > 1) // the file ended inside its group
        applyBlockFormat();
    framePicturesOnOwnLines(&Doc);
    int* const page[6] = {&Layout.PaperWidth,  &Layout.PaperHeight, &Layout.MarginLeft,
                          &Layout.MarginRight, &Layout.MarginTop,   &Layout.MarginBottom};
    for (int i = 0; i < 6; ++i)
        if (Section[i] >= 0)
            *page[i] = Section[i];
    setPageLayout(Doc, Layout);
    setHeadersAndFooters(Doc, KeptGroups);
    fitPicturesToWidth(&Doc, pageTextWidth(Doc));
    setLineBreaking(Doc);
}

void Parser::openGroup(qsizetype At)
{
    flush();
    Skip = 0;
    if (Stack.size() >= MaxDepth) {
        ++Overflow;
        return;
    }
    State next = Stack.back();
    next.FieldGroup = false;
    next.ShapeGroup = false;
    next.KeepAsItIs = false;
    next.BraceAt = At;
    Stack.push_back(next);
}

void Parser::closeGroup(qsizetype At)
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
    if (closed.KeepAsItIs && !Stack.back().KeepAsItIs)
        KeptGroups += In.mid(closed.BraceAt, At + 1 - closed.BraceAt);
    if (closed.Dest == Destination::FontTable && !FontName.trimmed().isEmpty() &&
        Stack.back().Dest != Destination::FontTable) {
        Fonts[TableFontNumber] = Font{FontName.trimmed(), TableFontCodePage};
        FontName.clear();
    }
    if (closed.Dest == Destination::Picture && Stack.back().Dest != Destination::Picture)
        endPicture(Stack.back().Dest);
    if (closed.Form == PictureForm::Fallback && Stack.back().Form != PictureForm::Fallback) {
        // the fallback has stood for its preferred form, or the latter's problem stands
        report(std::exchange(FallbackProblem, QString()));
    }
    if (closed.Dest == Destination::ShapeValue && Stack.back().Dest != Destination::ShapeValue)
        endShapeValue();
    if (closed.ShapeGroup)
        endShape();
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
    if (Stack.back().Dest == Destination::Picture) {
        const int nibble = Byte >= '0' && Byte <= '9'   ? Byte - '0'
                           : Byte >= 'a' && Byte <= 'f' ? Byte - 'a' + 10
                           : Byte >= 'A' && Byte <= 'F' ? Byte - 'A' + 10
                                                        : -1;
        if (nibble < 0)
            return;
        if (PictureNibble < 0) {
            PictureNibble = nibble;
        } else {
            PictureBytes += char(PictureNibble * 16 + nibble);
            PictureNibble = -1;
        }
        return;
    }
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
        // Control characters (\uN can name any) are no text, and the characters that mark
        // paragraphs, frames and objects in the document belong to the document alone.
        if ((Character.unicode() < 0x20 && Character != u'\t') || Character == QChar::ParagraphSeparator ||
            Character == QChar::ObjectReplacementCharacter || Character.unicode() == 0xFDD0 ||
            Character.unicode() == 0xFDD1)
            break;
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
    case Destination::ShapeName:
        if (ShapeRead.Name.size() < 64)
            ShapeRead.Name += Character;
        break;
    case Destination::ShapeValue:
        if (ShapeRead.Value.size() < 64)
            ShapeRead.Value += Character;
        break;
    case Destination::ListTable:
    case Destination::ListOverrideTable:
    case Destination::Picture:
    case Destination::ShapeInstructions:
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
    // in the document's pixels, 96 per inch, as the letter is laid out
    format.setLeftMargin(state.LeftIndent / 15.0);
    format.setRightMargin(state.RightIndent / 15.0);
    format.setTextIndent(state.FirstIndent / 15.0);
    format.setTopMargin(state.SpaceBefore / 15.0);
    format.setBottomMargin(state.SpaceAfter / 15.0);
    if (!state.Tabs.isEmpty())
        format.setTabPositions(state.Tabs);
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
    settleFallback();
    tableCheck();
    applyBlockFormat();
    Cursor.insertText(Pending, charFormat());
    Pending.clear();
}

void Parser::endParagraph()
{
    settleFallback();
    tableCheck();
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
        Word == "listtext" || Word == "shp" || Word == "shpinst" || Word == "shprslt" || Word == "shppict" ||
        Word == "nonshppict" || Word == "annotation" || Word == "xmlnstbl" || Word == "rsidtbl" ||
        Word == "generator" || Word == "bkmkstart" || Word == "bkmkend";
    if (Word == "trvwrap" && state.Dest == Destination::Picture) {
        // our own record of how text flows around the picture
        PictureWrapRead = std::clamp(value, 0, int(PictureWrap::Left));
        state.Dest = Destination::Skip;
        SkipNextDestination = false;
        return;
    }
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
        } else if (Word == "shp" && state.Dest == Destination::Text && !ShapeRead.Open) {
            // a shape: its picture is placed where the shape's group ends
            ShapeRead = Shape{};
            ShapeRead.Open = true;
            state.ShapeGroup = true;
        } else if (Word == "shpinst") {
            state.Dest = state.Dest == Destination::Text && ShapeRead.Open ? Destination::ShapeInstructions
                                                                           : Destination::Skip;
        } else if (Word == "shprslt" && ShapeRead.Open && ShapeRead.HasPicture) {
            state.Dest = Destination::Skip; // the shape's picture stands for its result
        } else if (Word == "shppict") {
            // a picture's preferred form is text where it stands
            settleFallback();
            state.Form = PictureForm::Preferred;
        } else if (Word == "nonshppict" && FallbackWanted && state.Dest == Destination::Text) {
            FallbackWanted = false;
            state.Form = PictureForm::Fallback;
        } else if (Word == "fldrslt" || Word == "shp" || Word == "shprslt") {
            // a field's result and a shape's result are text where they stand
        } else if (Word == "pict") {
            if (state.Form != PictureForm::Fallback)
                settleFallback();
            if (state.Dest == Destination::Text ||
                (state.Dest == Destination::ShapeValue && ShapeRead.Name.trimmed() == u"pib")) {
                state.Dest = Destination::Picture;
                PictureKindRead = NotAPicture;
                PictureBytes.clear();
                PictureNibble = -1;
                PictureWidth = PictureHeight = PictureGoalWidth = PictureGoalHeight = 0;
                PictureScaleX = PictureScaleY = 100;
                PictureWrapRead = 0;
            } else if (state.Dest != Destination::Picture) {
                state.Dest = Destination::Skip;
            }
        } else if (Word.starts_with("header") || Word.starts_with("footer")) {
            // not shown, but written back as it stands: a group of its own within the document's
            state.KeepAsItIs = Stack.size() > 2 && state.Dest == Destination::Text &&
                               opensAsHeaderOrFooter(In, state.BraceAt);
            state.Dest = Destination::Skip;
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
    if (Word == "bin") {
        // the bytes are taken as they are whatever the destination
        BinaryBytes = std::max(Parameter, 0L);
        return;
    }
    if (state.Dest == Destination::Picture) {
        pictureWord(Word, Parameter);
        return;
    }
    if (state.Dest == Destination::ShapeInstructions || state.Dest == Destination::ShapeName ||
        state.Dest == Destination::ShapeValue) {
        shapeWord(Word, Parameter);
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

    // Character, paragraph and table properties change the format of what follows.
    flush();
    if (tableWord(Word, value))
        return;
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
        state.InTable = false;
        state.Tabs.clear();
        state.NextTabType = QTextOption::LeftTab;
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
    } else if (Word == "tqr" || Word == "tqc" || Word == "tqdec") {
        state.NextTabType = Word == "tqr"   ? QTextOption::RightTab
                            : Word == "tqc" ? QTextOption::CenterTab
                                            : QTextOption::DelimiterTab;
    } else if (Word == "tx" || Word == "tb") {
        // a tab stop in twips from the paragraph's left edge, in the document's pixels
        if (value > 0 && value < 31'680 && state.Tabs.size() < 64) {
            QTextOption::Tab tab(value / 15.0, state.NextTabType,
                                 state.NextTabType == QTextOption::DelimiterTab ? QChar(u',') : QChar());
            state.Tabs.append(tab);
        }
        state.NextTabType = QTextOption::LeftTab;
    } else if (Word == "pgwsxn" || Word == "pghsxn" || Word == "marglsxn" || Word == "margrsxn" ||
               Word == "margtsxn" || Word == "margbsxn") {
        // the first section's page, which holds over the document's
        const int index = Word == "pgwsxn"     ? 0
                          : Word == "pghsxn"   ? 1
                          : Word == "marglsxn" ? 2
                          : Word == "margrsxn" ? 3
                          : Word == "margtsxn" ? 4
                                               : 5;
        if (value >= (index < 2 ? 1 : 0) && Section[index] < 0)
            Section[index] = value;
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

void Parser::pictureWord(std::string_view Word, long Parameter)
{
    const long value = std::clamp(Parameter, 0L, 1'000'000L);
    if (Word == "pngblip")
        PictureKindRead = int(PictureKind::Png);
    else if (Word == "jpegblip")
        PictureKindRead = int(PictureKind::Jpeg);
    else if (Word == "dibitmap")
        PictureKindRead = int(PictureKind::Dib);
    else if (Word == "wmetafile")
        PictureKindRead = int(PictureKind::Metafile);
    else if (Word == "emfblip" || Word == "macpict" || Word == "pmmetafile" || Word == "wbitmap")
        PictureKindRead = Word == "emfblip" ? UnsupportedEmf : UnsupportedOther;
    else if (Word == "picw")
        PictureWidth = value;
    else if (Word == "pich")
        PictureHeight = value;
    else if (Word == "picwgoal")
        PictureGoalWidth = value;
    else if (Word == "pichgoal")
        PictureGoalHeight = value;
    else if (Word == "picscalex")
        PictureScaleX = std::clamp(value, 1L, 10'000L);
    else if (Word == "picscaley")
        PictureScaleY = std::clamp(value, 1L, 10'000L);
}

void Parser::endPicture(Destination Parent)
{
    const QByteArray bytes = std::exchange(PictureBytes, QByteArray());
    const bool inShape = Parent == Destination::ShapeValue;
    if (Parent != Destination::Text && !inShape)
        return;
    if (PictureKindRead < 0 || bytes.isEmpty()) {
        if (PictureKindRead != NotAPicture || !bytes.isEmpty())
            unreadablePicture(PictureKindRead == UnsupportedEmf ? QStringLiteral("EMF")
                              : PictureKindRead >= 0            ? kindName(PictureKind(PictureKindRead))
                                                                : QString());
        return;
    }
    const auto kind = PictureKind(PictureKindRead);
    // The shown size: the goal in twips, else the picture's own (pixels of a bitmap, hundredths of
    // a millimetre of a metafile), else what the picture itself says; then the scaling.
    const auto shown = [kind](long Goal, long Own) {
        if (Goal > 0)
            return Goal / 15.0;
        if (Own > 0)
            return kind == PictureKind::Metafile ? Own * 96.0 / 2540.0 : double(Own);
        return 0.0;
    };
    double width = shown(PictureGoalWidth, PictureWidth) * PictureScaleX / 100.0;
    double height = shown(PictureGoalHeight, PictureHeight) * PictureScaleY / 100.0;
    if (width > 20'000 || height > 20'000)
        width = height = 0;
    if (inShape) {
        ShapeRead.HasPicture = true;
        ShapeRead.Bytes = bytes;
        ShapeRead.Kind = kind;
        ShapeRead.Width = width;
        ShapeRead.Height = height;
        return;
    }
    // a picture on a line of its own gets its frame once the tables stand (run)
    placePicture(bytes, kind, width, height, PictureWrap(PictureWrapRead));
}

void Parser::placePicture(const QByteArray& Bytes, PictureKind Kind, double Width, double Height,
                          PictureWrap Wrap)
{
    tableCheck();
    applyBlockFormat();
    if (insertPicture(Cursor, Bytes, Kind, Width, Height, Wrap, true, Layout.textWidth() / 15.0)) {
        if (Stack.back().Form == PictureForm::Fallback)
            FallbackProblem.clear(); // counted with its preferred form
        else
            ++PicturesSeen;
        return;
    }
    unreadablePicture(kindName(Kind));
}

void Parser::unreadablePicture(const QString& Kind)
{
    switch (Stack.back().Form) {
    case PictureForm::Fallback:
        return; // its preferred form's problem stands
    case PictureForm::Preferred:
        settleFallback();
        ++PicturesSeen;
        FallbackWanted = true;
        FallbackProblem = pictureProblem(Kind);
        return;
    case PictureForm::Only:
        ++PicturesSeen;
        report(pictureProblem(Kind));
        return;
    }
}

void Parser::settleFallback()
{
    if (!FallbackWanted)
        return;
    FallbackWanted = false;
    report(std::exchange(FallbackProblem, QString()));
}

void Parser::report(const QString& Problem)
{
    if (Problems != nullptr && !Problem.isEmpty())
        Problems->append(Problem);
}

QString Parser::pictureProblem(const QString& Kind) const
{
    return Kind.isEmpty()
               ? QStringLiteral("Slike št. %1 v besedilu ni mogoče prebrati, zato je v dopisu ni.")
                     .arg(PicturesSeen)
               : QStringLiteral("Slike št. %1 v besedilu (%2) ni mogoče prebrati, zato je v dopisu ni.")
                     .arg(PicturesSeen)
                     .arg(Kind);
}

void Parser::shapeWord(std::string_view Word, long Parameter)
{
    State& state = Stack.back();
    const long value = std::clamp(Parameter, -MaxParameter, MaxParameter);
    if (state.Dest != Destination::ShapeInstructions)
        return;
    if (Word == "sn") {
        state.Dest = Destination::ShapeName;
        ShapeRead.Name.clear();
    } else if (Word == "sv") {
        state.Dest = Destination::ShapeValue;
        ShapeRead.Value.clear();
    } else if (Word == "shpwr") {
        ShapeRead.Wrap = int(value);
    } else if (Word == "shpwrk") {
        ShapeRead.WrapSide = int(value);
    } else if (Word == "shpleft") {
        ShapeRead.Left = value;
    } else if (Word == "shptop") {
        ShapeRead.Top = value;
    } else if (Word == "shpright") {
        ShapeRead.Right = value;
    } else if (Word == "shpbottom") {
        ShapeRead.Bottom = value;
    }
}

void Parser::endShapeValue()
{
    if (ShapeRead.Name.trimmed() == u"posh")
        ShapeRead.Across = ShapeRead.Value.trimmed().toInt();
}

// A shape's picture where the shape stands, text flowing around it as the shape says: \shpwr 1
// above and below, 2 (4 and 5 closer to its outline) around it on the sides \shpwrk names, 3 none
// (in front of or behind the text, which is not laid out around it: a picture of its line here).
void Parser::endShape()
{
    const Shape shape = std::exchange(ShapeRead, Shape{});
    if (!shape.HasPicture || Stack.back().Dest != Destination::Text)
        return;
    PictureWrap wrap = PictureWrap::Both;
    if (shape.Wrap == 1) {
        wrap = PictureWrap::None;
    } else if (shape.Wrap == 3) {
        wrap = PictureWrap::InLine;
    } else if (shape.WrapSide == 1) {
        wrap = PictureWrap::Left;
    } else if (shape.WrapSide == 2) {
        wrap = PictureWrap::Right;
    } else {
        // text on both sides (or on the wider one): one side is all Qt lays out, the free one of a
        // picture standing on the right
        const long column = Layout.textWidth();
        const bool right = shape.Across == 3 || (shape.Across < 0 && shape.Left + shape.Right > column);
        wrap = right ? PictureWrap::Left : PictureWrap::Both;
    }
    double width = shape.Width;
    double height = shape.Height;
    const long across = shape.Right - shape.Left;
    const long down = shape.Bottom - shape.Top;
    if (across > 0 && down > 0 && across < 300'000 && down < 300'000) {
        width = across / 15.0;
        height = down / 15.0;
    }
    placePicture(shape.Bytes, shape.Kind, width, height, wrap);
}

bool Parser::tableWord(std::string_view Word, int Value)
{
    State& state = Stack.back();
    const auto border = [this](TableBorder& Border) {
        Border = TableBorder{};
        Border.Set = true;
        Border.Style = QTextFrameFormat::BorderStyle_Solid;
        BorderTarget = &Border;
    };
    if (Word == "intbl") {
        state.InTable = true;
    } else if (Word == "itap") {
        state.InTable = Value > 0;
    } else if (Word == "cell") {
        endCell();
    } else if (Word == "row") {
        endRow();
    } else if (Word == "nestcell" || Word == "nestrow") {
        endParagraph(); // a table within a cell is read as its cells' paragraphs
    } else if (Word == "trowd") {
        RowDefinition = TableRowDefinition{};
        CellDefinition = TableCellDefinition{};
        BorderTarget = nullptr;
    } else if (Word == "trgaph") {
        RowDefinition.Gap = std::clamp(Value, 0, 31'680);
    } else if (Word == "trleft") {
        RowDefinition.Left = std::clamp(Value, -31'680, 31'680);
    } else if (Word == "trql" || Word == "trqr" || Word == "trqc") {
        RowDefinition.Align = Word == "trqc"   ? Qt::AlignHCenter
                              : Word == "trqr" ? Qt::AlignRight
                                               : Qt::AlignLeft;
    } else if (Word == "cellx") {
        CellDefinition.Right = std::clamp(Value, -31'680, 31'680);
        if (RowDefinition.Cells.size() < std::size_t(MaxTableColumns))
            RowDefinition.Cells.push_back(CellDefinition);
        CellDefinition = TableCellDefinition{};
        BorderTarget = nullptr;
    } else if (Word == "clmgf") {
        CellDefinition.MergeFirst = true;
    } else if (Word == "clmrg") {
        CellDefinition.Merged = true;
    } else if (Word == "clvmgf") {
        CellDefinition.VerticalFirst = true;
    } else if (Word == "clvmrg") {
        CellDefinition.VerticalMerged = true;
    } else if (Word == "clvertalt" || Word == "clvertalc" || Word == "clvertalb") {
        CellDefinition.VerticalAlign = Word == "clvertalc" ? 1 : Word == "clvertalb" ? 2 : 0;
    } else if (Word == "clcbpat") {
        if (Value > 0 && Value < Colours.size())
            CellDefinition.Background = Colours[Value];
    } else if (Word == "clbrdrl" || Word == "clbrdrt" || Word == "clbrdrr" || Word == "clbrdrb") {
        border(CellDefinition.Borders[Word == "clbrdrl"   ? SideLeft
                                      : Word == "clbrdrt" ? SideTop
                                      : Word == "clbrdrr" ? SideRight
                                                          : SideBottom]);
    } else if (Word == "trbrdrl" || Word == "trbrdrt" || Word == "trbrdrr" || Word == "trbrdrb" ||
               Word == "trbrdrh" || Word == "trbrdrv") {
        border(RowDefinition.Borders[Word == "trbrdrl"   ? SideLeft
                                     : Word == "trbrdrt" ? SideTop
                                     : Word == "trbrdrr" ? SideRight
                                     : Word == "trbrdrb" ? SideBottom
                                     : Word == "trbrdrh" ? SideInsideHorizontal
                                                         : SideInsideVertical]);
    } else if (Word == "brdrt" || Word == "brdrb" || Word == "brdrl" || Word == "brdrr" || Word == "box" ||
               Word == "brdrbtw" || Word == "brdrbar") {
        BorderTarget = nullptr; // a paragraph's border, which we do not keep
    } else if (Word.size() > 4 && Word.substr(0, 4) == "brdr") {
        if (BorderTarget == nullptr)
            return true;
        if (Word == "brdrw") {
            BorderTarget->Width = std::clamp(Value, 0, 255);
        } else if (Word == "brdrcf") {
            if (Value > 0 && Value < Colours.size())
                BorderTarget->Colour = Colours[Value];
        } else if (Word == "brdrnone" || Word == "brdrnil" || Word == "brdrtbl") {
            BorderTarget->Style = QTextFrameFormat::BorderStyle_None;
        } else if (Word == "brdrdb") {
            BorderTarget->Style = QTextFrameFormat::BorderStyle_Double;
        } else if (Word == "brdrdot") {
            BorderTarget->Style = QTextFrameFormat::BorderStyle_Dotted;
        } else if (Word == "brdrdash" || Word == "brdrdashsm") {
            BorderTarget->Style = QTextFrameFormat::BorderStyle_Dashed;
        } else if (Word != "brdrsp") {
            BorderTarget->Style = QTextFrameFormat::BorderStyle_Solid; // \brdrs, \brdrth and the rest
        }
    } else {
        return false;
    }
    return true;
}

// Opens a table when a cell's text comes, and builds it when text outside the table comes.
void Parser::tableCheck()
{
    const bool inTable = Stack.back().InTable && Stack.back().Dest == Destination::Text;
    if (inTable && !TableOpen)
        openTable();
    else if (!inTable && TableOpen)
        closeTable();
}

void Parser::openTable()
{
    if (Cursor.block().length() > 1)
        Cursor.insertBlock(); // the table starts with a paragraph of its own
    TableOpen = true;
    TableStart = CellStart = Cursor.position();
    RowCells.clear();
    Rows.clear();
}

void Parser::endCell()
{
    if (!TableOpen) {
        Stack.back().InTable = true; // a cell's end is in a table whether or not it says so
        tableCheck();
    }
    if (!TableOpen)
        return;
    flush();
    applyBlockFormat();
    if (RowCells.size() >= std::size_t(MaxTableColumns)) {
        Cursor.insertBlock(blockFormat(), charFormat()); // more cells than a row holds: paragraphs
        return;
    }
    RowCells.push_back(TableCellContent{CellStart, Cursor.position()});
    Cursor.insertBlock(blockFormat(), charFormat());
    CellStart = Cursor.position();
}

void Parser::endRow()
{
    flush();
    if (!TableOpen || RowCells.empty())
        return;
    Rows.push_back(TableRow{RowDefinition, std::exchange(RowCells, {})});
    if (Rows.size() * MaxTableColumns > std::size_t(MaxTableCells) * 4)
        closeTable(); // a very long table is read as tables one after another
}

void Parser::closeTable()
{
    TableOpen = false;
    if (!RowCells.empty())
        Rows.push_back(TableRow{RowDefinition, std::exchange(RowCells, {})});
    if (Rows.empty())
        return;
    // the cells' text and the paragraph break after the last cell give way to the table
    const int end = Rows.back().Cells.back().End + 1;
    buildTable(Doc, TableStart, end, Rows);
    Rows.clear();
}

} // namespace

void readRtf(const QByteArray& Rtf, QTextDocument& Document, QStringList* Problems)
{
    Parser parser(Rtf, Document, Problems);
    parser.run();
}

} // namespace rtf
