// The CSV reader: loading, its error messages, the stored form, editing and writing out.

#include "CsvTable.h"
#include "import/CSVUtf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each line prints as "[v1|v2]" on its own row so that differences are readable. A line with no
// fields and a line with one empty field both print as "[]", so Show cannot tell them apart.
std::string Show(const Table& table)
{
    std::string text;
    for (const auto& line : table) {
        text += "[";
        for (size_t j = 0; j < line.size(); ++j) {
            text += (j ? "|" : "") + line[j].toStdString();
        }
        text += "]\n";
    }
    return text;
}

// Only ECsvError is caught; other exceptions, such as the std::runtime_error of file errors, reach
// the caller.
QString Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ECsvError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no error)");
}

// The three ways of loading a text in memory; for ASCII texts they must agree.
enum class Loader
{
    Wide,
    Utf8,
    Ansi
};
// The tests loop over all three loaders for cases whose text is ASCII.
const Loader Loaders[] = {Loader::Wide, Loader::Utf8, Loader::Ansi};

const char* Name(Loader loader)
{
    return loader == Loader::Wide ? "LoadWideString" : loader == Loader::Utf8 ? "LoadUtf8" : "LoadAnsiString";
}

// The wide loader reads the bytes as Latin-1, so non-ASCII texts give the same values only by
// chance; tests with such bytes call one loader directly.
void Load(TCsv& csv, Loader loader, const QByteArray& text)
{
    switch (loader) {
    case Loader::Wide:
        csv.LoadWideString(QString::fromLatin1(text));
        break;
    case Loader::Utf8:
        csv.LoadUtf8(text);
        break;
    case Loader::Ansi:
        csv.LoadAnsiString(text);
        break;
    }
}

// Loading ------------------------------------------------------------------------------------------

struct LoadCase
{
    const char* text;
    Table lines;
    // Cases that do not name a separator use a comma.
    char separator = ',';
};

TEST(CsvLoad, LinesAndFieldsOfTheText)
{
    // A break ends a line, and a final break adds no line: "a\n" gives one line, "\n" gives one
    // empty line, "" gives none. LF then CR counts as two breaks, "a\n\rb" giving a, an empty
    // line, b. The enclosing character counts only at the start of a field, so " \"a\"" keeps its
    // space and quotes.
    const LoadCase cases[] = {
        {"", {}},
        {"a", {{"a"}}},
        {"a\r\nb", {{"a"}, {"b"}}},
        {"a\n", {{"a"}}},
        {"a\r", {{"a"}}},
        {"a\r\n", {{"a"}}},
        {"a\n\rb", {{"a"}, {""}, {"b"}}},
        {"a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
        {"a\r\rb", {{"a"}, {""}, {"b"}}},
        {"\n", {{""}}},
        {"\r\n\r\n", {{""}, {""}}},
        {"\na", {{""}, {"a"}}},
        {"a,b,", {{"a", "b", ""}}},
        {"a,b,\r\n", {{"a", "b", ""}}},
        {",", {{"", ""}}},
        {"a,b\nc", {{"a", "b"}, {"c"}}},
        {"\"a,b\"", {{"a,b"}}},
        {"\"a\"\"b\"", {{"a\"b"}}},
        {"\"\"", {{""}}},
        {"\"\",\"\"", {{"", ""}}},
        {"\"a\r\nb\"", {{"a\r\nb"}}},
        {"\"a\nb\",c\r\nd", {{"a\nb", "c"}, {"d"}}},
        {"a\"b", {{"a\"b"}}},
        {" \"a\"", {{" \"a\""}}},
        {"\t\"a\"", {{"\t\"a\""}}},
        {"a b , c", {{"a b ", " c"}}},
        {"\"a b\"", {{"a b"}}},
        // an enclosing character that ends a value and then a separator inside the same value
        {"\"x\"\",y\",z", {{"x\",y", "z"}}},
        {"\"he said \"\"hi\"\", ok\"", {{"he said \"hi\", ok"}}},
        {"\"\"\"\"\",\"", {{"\"\","}}},
        {"\"a\"\"\"", {{"a\""}}},
        {"a\tb;c", {{"a", "b;c"}}, '\t'},
        {"\"a\tb\"\t\"\"", {{"a\tb", ""}}, '\t'},
        {"a;\"b;c\";", {{"a", "b;c", ""}}, ';'},
    };
    for (const LoadCase& c : cases) {
        for (const Loader loader : Loaders) {
            // Enclosing is on with '"', the setting used by most tests.
            TCsv csv(QLatin1Char(c.separator), true, QLatin1Char('"'));
            Load(csv, loader, c.text);
            EXPECT_EQ(Show(ReadAll(csv)), Show(c.lines)) << Name(loader) << " of \"" << c.text << "\"";
        }
    }
}

TEST(CsvLoad, ValuesDoNotDependOnTheEnclosingSetting)
{
    // The flag changes only how values are written; both readers must give the same values.
    const char* texts[] = {"\"a b\",c d", "\"a\tb\"", "\"a,b\", \" c\"", "x \"y\" z"};
    for (const char* text : texts) {
        TCsv on(QLatin1Char(','), true, QLatin1Char('"'));
        TCsv off(QLatin1Char(','), false, QLatin1Char('"'));
        on.LoadUtf8(text);
        off.LoadUtf8(text);
        EXPECT_EQ(Show(ReadAll(on)), Show(ReadAll(off))) << text;
    }
}

TEST(CsvLoad, LoadsAppend)
{
    TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
    // Each load adds its lines after those already there: "c" and "d" stay separate lines,
    // although the first text has no final break.
    csv.LoadString("a,b\nc");
    csv.LoadUtf8("d\ne,f\n");
    csv.LoadAnsiString("g");
    EXPECT_EQ(Show(ReadAll(csv)), Show({{"a", "b"}, {"c"}, {"d"}, {"e", "f"}, {"g"}}));
}

TEST(CsvLoad, Utf8ByteOrderMarkAndInvalidBytes)
{
    struct Case
    {
        QByteArray text;
        Table lines;
    } cases[] = {
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBF"
         "a,\xC4\x8D",
         {{"a", QString::fromUtf8("\xC4\x8D")}}},
        // only the first mark is dropped; later ones are characters of the value
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         {{QString(QChar(0xFEFF)) + "a"}}},
        {"a\n\xEF\xBB\xBF"
         "b",
         {{"a"}, {QString(QChar(0xFEFF)) + "b"}}},
        {"\xEF\xBB", {{QString(2, QChar(0xFFFD))}}},
        {"a\xFF,\xC4", {{QString("a") + QChar(0xFFFD), QString(QChar(0xFFFD))}}},
        {"\"\xE2\x82\",\xF0\x9F\x98\x80",
         {{QString(2, QChar(0xFFFD)), QString::fromUtf8("\xF0\x9F\x98\x80")}}},
        {"\xC0\xAF\xED\xA0\x80", {{QString(5, QChar(0xFFFD))}}},
    };
    // Each case is also written out and must be well-formed UTF-8, so the replacement characters
    // survive writing.
    for (const Case& c : cases) {
        TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
        csv.LoadUtf8(c.text);
        // The hex dump names the case, since its bytes may not print.
        EXPECT_EQ(Show(ReadAll(csv)), Show(c.lines)) << c.text.toHex().toStdString();
        // written out as well-formed UTF-8
        const QByteArray written = csv.ToUtf8(ceLf);
        EXPECT_TRUE(::csv::IsValidUtf8(written.constData(), written.size())) << c.text.toHex().toStdString();
    }
}

TEST(CsvLoad, AnsiIsWindows1250)
{
    TCsv csv(QLatin1Char(';'), true, QLatin1Char('"'));
    // Č š ž Đ € §, the mark of UTF-8 taken as three characters, an unassigned byte
    csv.LoadAnsiString("\xC8\x9A\x9E;\xD0\x80\xA7\n\xEF\xBB\xBF"
                       "a;\x81");
    EXPECT_EQ(Show(ReadAll(csv)), Show({{QString::fromUtf8("Čšž"), QString::fromUtf8("Đ€§")},
                                        {QString::fromUtf8("ď»ża"), QString(QChar(0xFFFD))}}));
    // ToUtf8 writes UTF-8 whichever loader read the text.
    EXPECT_EQ(csv.ToUtf8(ceLf), QString::fromUtf8("Čšž;Đ€§\nď»ża;\xEF\xBF\xBD").toUtf8());
}

TEST(CsvLoad, AnsiSeparatorOutsideAscii)
{
    struct Case
    {
        char16_t separator;
        QByteArray text;
        Table lines;
    } cases[] = {
        {u'§',
         "a\xA7"
         "b",
         {{"a", "b"}}}, // § is byte A7 in Windows-1250
        {u'č',
         "a\xE8"
         "b",
         {{"a", "b"}}}, // č is byte E8
        {u'č',
         "a\x0D"
         "b",
         {{"a"}, {"b"}}},         // not CR, the low byte of U+010D
        {u'İ', "a0b", {{"a0b"}}}, // not in the code page: matches nothing
        {u'İ',
         "a\xDD"
         "b",
         {{QString::fromUtf8("aÝb")}}},
    };
    for (const Case& c : cases) {
        // The separator is given as a character, and for the ANSI loader it matches the byte that
        // the code page maps to it, as the cases show.
        TCsv csv(QChar(c.separator), true, QLatin1Char('"'));
        csv.LoadAnsiString(c.text);
        EXPECT_EQ(Show(ReadAll(csv)), Show(c.lines)) << c.text.toHex().toStdString();
    }
}

TEST(CsvLoad, SeparatorAndEnclosingOutsideAsciiInUnicodeText)
{
    TCsv csv(QChar(u'§'), true, QChar(u'«'));
    // Columns are one past the offending character: «1 a2 §3 b4 «5 x6 makes the x at 6 reported as
    // 7.
    EXPECT_EQ(Message([&] { csv.LoadUtf8(QString::fromUtf8("«a§b«x").toUtf8()); }),
              QString::fromUtf8("Error at 1, 7: Unexpected character after terminating '«'"));
    TCsv ok(QChar(u'§'), true, QChar(u'«'));
    ok.LoadUtf8(QString::fromUtf8("«a§b««c«§d\nd«e").toUtf8());
    EXPECT_EQ(Show(ReadAll(ok)), Show({{QString::fromUtf8("a§b«c"), "d"}, {QString::fromUtf8("d«e")}}));
    // "d«e" is written enclosed because it holds the enclosing character, which is doubled.
    EXPECT_EQ(QString::fromUtf8(ok.ToUtf8(ceLf)), QString::fromUtf8("«a§b««c«§d\n«d««e«"));
}

// Errors of a malformed text -----------------------------------------------------------------------

TEST(CsvLoad, MalformedTextNamesLineAndColumn)
{
    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"\"ab\"x", "Error at 1, 6: Unexpected character after terminating '\"'"},
        {"\"ab\" ", "Error at 1, 6: Unexpected character after terminating '\"'"},
        {"a,\"ab\"\"\"\t,", "Error at 1, 17: Unexpected character after terminating '\"'"},
        {"a,\"bc", "Error at 1, 4: Terminating '\"' missing"},
        {"\"", "Error at 1, 2: Terminating '\"' missing"},
        {"x\r\na,\"bc", "Error at 2, 4: Terminating '\"' missing"},
        {"x\ra,\"bc", "Error at 2, 4: Terminating '\"' missing"},
        {"x\n\ra,\"bc", "Error at 3, 4: Terminating '\"' missing"},
        {"\na,\"bc", "Error at 2, 4: Terminating '\"' missing"},
        {"\r\n\"bc", "Error at 2, 2: Terminating '\"' missing"},
        // tab stops at columns 1, 9, 17
        {"\t,\"a", "Error at 1, 11: Terminating '\"' missing"},
        {"ab\t\t,\"x", "Error at 1, 19: Terminating '\"' missing"},
        {"1234567\t,\"x", "Error at 1, 11: Terminating '\"' missing"},
        {"12345678\t,\"x", "Error at 1, 19: Terminating '\"' missing"},
        // line breaks inside an enclosed field count: the physical line is reported
        {"\"a\r\nb\r\nc\"d", "Error at 3, 4: Unexpected character after terminating '\"'"},
        {"\"a\n\nb\"d", "Error at 3, 4: Unexpected character after terminating '\"'"},
        // the first fault is reported
        {"\"a\"b,\"c", "Error at 1, 5: Unexpected character after terminating '\"'"},
    };
    // The column reported is one past the offending character: in "\"ab\"x" the x is the fifth
    // character and 6 is reported. A tab runs to the next stop: in "\t,\"a" the comma is at 9 and
    // the quote at 10, giving 11. A missing terminator is reported one past the opening character.
    for (const Case& c : cases) {
        for (const Loader loader : Loaders) {
            TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
            EXPECT_EQ(Message([&] { Load(csv, loader, c.text); }).toStdString(), c.message)
                << Name(loader) << " of \"" << c.text << "\"";
        }
    }
}

TEST(CsvLoad, ErrorColumnsCountUtf16CodeUnits)
{
    struct Case
    {
        QByteArray text;
        const char* message;
    } cases[] = {
        {"\xC4\x8D,\"x", "Error at 1, 4: Terminating '\"' missing"},
        {"\xF0\x9F\x98\x80,\"x", "Error at 1, 5: Terminating '\"' missing"},
        {"\"x\"\xF0\x9F\x98\x80", "Error at 1, 5: Unexpected character after terminating '\"'"},
        {"\"x\"\xC4\x8D", "Error at 1, 5: Unexpected character after terminating '\"'"},
        {"\xEF\xBB\xBF"
         "a,\"b",
         "Error at 1, 4: Terminating '\"' missing"},
        {"\xFF\xFF,\"b", "Error at 1, 5: Terminating '\"' missing"},
    };
    // A two-byte UTF-8 sequence is one UTF-16 code unit and a four-byte one is two, so a four-byte
    // character, a comma and a quote end at column 4 and give 5. The byte order mark is not
    // counted.
    for (const Case& c : cases) {
        TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
        EXPECT_EQ(Message([&] { csv.LoadUtf8(c.text); }).toStdString(), c.message)
            << c.text.toHex().toStdString();
        TCsv wide(QLatin1Char(','), true, QLatin1Char('"'));
        // The mark is removed before the wide load, because the expected column leaves it
        // uncounted.
        const QByteArray body = c.text.startsWith("\xEF\xBB\xBF") ? c.text.mid(3) : c.text;
        EXPECT_EQ(Message([&] { wide.LoadWideString(QString::fromUtf8(body)); }).toStdString(), c.message);
    }
    // in Windows-1250 every byte is one character
    TCsv ansi(QLatin1Char(','), true, QLatin1Char('"'));
    // Two bytes are two characters, the comma is at 3 and the quote at 4, so 5 is reported.
    EXPECT_EQ(Message([&] { ansi.LoadAnsiString("\xE8\xE8,\"x"); }),
              QStringLiteral("Error at 1, 5: Terminating '\"' missing"));
}

TEST(CsvLoad, TheEnclosingCharacterOfTheMessageIsTheSetting)
{
    TCsv csv(QLatin1Char(';'), true, QLatin1Char('\''));
    // The message quotes the configured enclosing character, here the apostrophe.
    EXPECT_EQ(Message([&] { csv.LoadString("a;'b"); }),
              QStringLiteral("Error at 1, 4: Terminating ''' missing"));
    EXPECT_EQ(Message([&] { csv.LoadString("'b'c"); }),
              QStringLiteral("Error at 1, 5: Unexpected character after terminating '''"));
}

TEST(CsvLoad, FailedLoadLeavesTheReaderAsItWas)
{
    for (const Loader loader : Loaders) {
        TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
        csv.LoadString("x,y\nz");
        csv.SetField(1, 0, "changed");
        // The fault is in the second line of the text; not even its first line "a" is added, and
        // the pending change to "z" is kept.
        EXPECT_THROW(Load(csv, loader, "a\nb,\"c"), ECsvError) << Name(loader);
        EXPECT_EQ(Show(ReadAll(csv)), Show({{"x", "y"}, {"changed"}})) << Name(loader);
    }
}

// Files --------------------------------------------------------------------------------------------

class CsvFile : public ::testing::Test
{
protected:
    QString Write(const QByteArray& bytes)
    {
        // The counter gives each file its own name (f1.csv, f2.csv, and so on) in a temporary
        // folder removed with the fixture.
        const QString name = dir.filePath(QString("f%1.csv").arg(++files));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return name;
    }
    QByteArray Read(const QString& name)
    {
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    QTemporaryDir dir;
    int files = 0;
};

TEST_F(CsvFile, LoadsUtf8AndAnsiFiles)
{
    struct Case
    {
        QByteArray bytes;
        bool utf8;
        Table lines;
    } cases[] = {
        {"", true, {}},
        {"", false, {}},
        {"\xEF\xBB\xBF", true, {}},
        {"\xEF\xBB\xBF"
         "Plačnik;\"Ulica 1, Celje\"\r\n",
         true,
         {{QString::fromUtf8("Plačnik"), "Ulica 1, Celje"}}},
        {"\xEF\xBB\xBF"
         "abc",
         false,
         {{QString::fromUtf8("ď»żabc")}}},
        {"Pla\xE8nik;\"\x8Ailce\"\r\n", false, {{QString::fromUtf8("Plačnik"), QString::fromUtf8("Šilce")}}},
    };
    // The UTF-8 loader drops the byte order mark, while the ANSI loader keeps its bytes as three
    // characters.
    for (const Case& c : cases) {
        TCsv csv(QLatin1Char(';'), true, QLatin1Char('"'));
        const QString name = Write(c.bytes);
        c.utf8 ? csv.LoadUtf8File(name) : csv.LoadAnsiFile(name);
        EXPECT_EQ(Show(ReadAll(csv)), Show(c.lines)) << c.bytes.toHex().toStdString();
    }
}

// A file that is not there, or cannot be opened, is named in one Slovenian sentence.
TEST_F(CsvFile, FilesThatCannotBeOpenedAreNamed)
{
    const QString missing = dir.filePath(QStringLiteral("ni.csv"));
    const QString folder = dir.path();
    const struct
    {
        QString name;
        QString message;
    } cases[] = {
        {missing, QStringLiteral("Datoteka \"%1\" ne obstaja.").arg(missing)},
        {folder, QStringLiteral("Datoteke \"%1\" ni mogoče ").arg(folder)},
    };
    // Only the start of the folder message is fixed, because the sentence goes on after "ni mogoče
    // ". Neither message may contain the word "Cannot".
    for (const auto& c : cases) {
        for (const bool utf8 : {true, false}) {
            TCsv csv(QLatin1Char(';'), true, QLatin1Char('"'));
            QString message = QStringLiteral("(no error)");
            try {
                utf8 ? csv.LoadUtf8File(c.name) : csv.LoadAnsiFile(c.name);
            } catch (const std::runtime_error& e) {
                message = QString::fromUtf8(e.what());
            }
            EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
            EXPECT_FALSE(message.contains(QLatin1String("Cannot"))) << message.toStdString();
        }
    }
}

TEST_F(CsvFile, Utf16TextIsRefusedAndAddsNoLines)
{
    // "Unicode text" of a spreadsheet program: UTF-16 little- or big-endian with its mark
    const QByteArray texts[] = {
        QByteArray("\xFF\xFE"
                   "a\0;\0b\0\r\0\n\0",
                   12),
        QByteArray("\xFE\xFF"
                   "\0a\0;\0b",
                   8),
        QByteArray("\xFF\xFE", 2),
    };
    const QString expected = QString::fromUtf8(
        "Datoteka je zapisana v kodiranju UTF-16 (začne se z oznako UTF-16), ki ga uvoz ne bere; shranite jo "
        "kot besedilo UTF-8 ali ANSI.");
    // The text is refused from a file and from memory alike, even when it is only the mark; the
    // "x" loaded earlier must remain the only line.
    for (const QByteArray& text : texts) {
        const QString name = Write(text);
        for (const bool utf8 : {true, false}) {
            TCsv csv(QLatin1Char(';'), true, QLatin1Char('"'));
            csv.LoadString("x");
            EXPECT_EQ(Message([&] { utf8 ? csv.LoadUtf8File(name) : csv.LoadAnsiFile(name); }), expected)
                << text.toHex().toStdString();
            EXPECT_EQ(Message([&] { utf8 ? csv.LoadUtf8(text) : csv.LoadAnsiString(text); }), expected);
            EXPECT_EQ(Show(ReadAll(csv)), Show({{"x"}}));
        }
    }
    // the same bytes later in the text are values, as before
    TCsv csv(QLatin1Char(';'), true, QLatin1Char('"'));
    csv.LoadAnsiString("a\n\xFF\xFE");
    EXPECT_EQ(Show(ReadAll(csv)), Show({{"a"}, {QString::fromUtf8("˙ţ")}}));
}

TEST_F(CsvFile, MissingFileRaisesAFileErrorAndAddsNoLines)
{
    TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
    csv.LoadString("a");
    const QString missing = dir.filePath("missing.csv");
    for (const bool utf8 : {true, false}) {
        try {
            utf8 ? csv.LoadUtf8File(missing) : csv.LoadAnsiFile(missing);
            // Reached only when the load returns without an error.
            ADD_FAILURE() << "no error";
        } catch (const ECsvError&) {
            ADD_FAILURE() << "a file error is not a reader error";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("missing.csv")) << e.what();
        }
    }
    // Neither failed load added lines to the single "a".
    EXPECT_EQ(csv.LineCount(), 1);
    // Writing into a folder that does not exist is a std::runtime_error as well.
    EXPECT_THROW(csv.ToUtf8File(dir.filePath("no/such/folder.csv"), ceLf), std::runtime_error);
}

TEST_F(CsvFile, WritesUtf8WithoutMarkAndReplacesTheFile)
{
    TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
    csv.LoadString(QString::fromUtf8("Žiga,\"a b\"\n,"));
    const QString name = Write("old contents that are longer");
    // The written file is shorter than the old one and must leave none of the old bytes behind; no
    // byte order mark is written.
    csv.ToUtf8File(name, ceCrLf);
    EXPECT_EQ(Read(name), QString::fromUtf8("Žiga,\"a b\"\r\n,").toUtf8());

    TCsv empty(QLatin1Char(','), true, QLatin1Char('"'));
    // A reader with no lines writes an empty file.
    empty.ToUtf8File(name, ceCrLf);
    EXPECT_EQ(Read(name), QByteArray());
}

// Writing out --------------------------------------------------------------------------------------

TEST(CsvWrite, LineBreaksAndEmptyLines)
{
    TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
    EXPECT_EQ(csv.ToUtf8(ceCrLf), QByteArray());
    csv.LoadString("a,b\n\nc");
    // Inserting at 1 adds a line with no fields before the empty line from loading, which holds
    // one empty field.
    csv.InsertLine(1);
    // lines: a,b / no fields / one empty field / c
    EXPECT_EQ(csv.ToUtf8(ceCr), QByteArray("a,b\r\r\"\"\rc"));
    EXPECT_EQ(csv.ToUtf8(ceLf), QByteArray("a,b\n\n\"\"\nc"));
    EXPECT_EQ(csv.ToUtf8(ceCrLf), QByteArray("a,b\r\n\r\n\"\"\r\nc"));
    EXPECT_EQ(csv.ToString(ceLf), QStringLiteral("a,b\n\n\"\"\nc"));

    TCsv single(QLatin1Char(','), true, QLatin1Char('"'));
    single.InsertLine(0);
    // A single line with no fields writes nothing at all.
    EXPECT_EQ(single.ToUtf8(ceLf), QByteArray());
    single.SetFieldCount(0, 1);
    EXPECT_EQ(single.ToUtf8(ceLf), QByteArray("\"\""));
}

TEST(CsvWrite, StoredFormEnclosesOnlyWhereNeeded)
{
    struct Case
    {
        QString value;
        bool enclosing;
        const char* written;
    } cases[] = {
        {"plain", true, "plain"},    {"", true, "\"\""},
        {"a b", true, "\"a b\""},    {"a b", false, "a b"},
        {"a\tb", true, "\"a\tb\""},  {"a\tb", false, "a\tb"},
        {"a,b", false, "\"a,b\""},   {"a\"b", false, "\"a\"\"b\""},
        {"\"", false, "\"\"\"\""},   {"a\rb", false, "\"a\rb\""},
        {"a\nb", false, "\"a\nb\""}, {"x\",y", true, "\"x\"\",y\""},
    };
    // Separator, enclosing character, CR and LF always cause enclosing; spaces and tabs cause it
    // only with enclosing on. A sole empty value is always enclosed.
    for (const Case& c : cases) {
        TCsv csv(QLatin1Char(','), c.enclosing, QLatin1Char('"'));
        csv.SetLineCount(1);
        csv.SetFieldCount(0, 1);
        csv.SetField(0, 0, c.value);
        EXPECT_EQ(csv.ToUtf8(ceLf).toStdString(), c.written) << c.value.toStdString();
        // the stored form reads back as the same value
        EXPECT_EQ(csv.Fields(0, 0), c.value);
        TCsv again(QLatin1Char(','), c.enclosing, QLatin1Char('"'));
        // Reading the written form back must give the value that was set.
        again.LoadUtf8(c.written);
        EXPECT_EQ(again.Fields(0, 0), c.value);
    }
}

TEST(CsvWrite, LoadedTextIsWrittenInTheStoredForm)
{
    struct Case
    {
        const char* text;
        bool enclosing;
        const char* written;
    } cases[] = {
        {"a\"b", true, "\"a\"\"b\""},
        {"a b", true, "\"a b\""},
        {"a b", false, "a b"},
        {"\"a b\"", false, "a b"},
        {"\"a b\"", true, "\"a b\""},
        {"\"plain\",\"\",x", true, "plain,,x"},
        {" \"a\"", true, "\" \"\"a\"\"\""},
        {"\"a,b\"\r\n\"c\"\"\"", true, "\"a,b\"\n\"c\"\"\""},
        {"\"\"\r\n\"\"", true, "\"\"\n\"\""},
    };
    // Output is rebuilt from the values, not copied from the input: "\"plain\"" loses its quotes.
    // An empty value is enclosed only when it is its line's sole field; among other fields it is
    // bare, as in plain,,x.
    for (const Case& c : cases) {
        for (const Loader loader : Loaders) {
            TCsv csv(QLatin1Char(','), c.enclosing, QLatin1Char('"'));
            Load(csv, loader, c.text);
            EXPECT_EQ(csv.ToUtf8(ceLf).toStdString(), c.written) << Name(loader) << " of " << c.text;
            // reading a line and leaving it unchanged keeps its stored form
            csv.Fields(0, 0);
            csv.Fields(csv.LineCount() - 1, 0);
            EXPECT_EQ(csv.ToUtf8(ceLf).toStdString(), c.written) << Name(loader) << " of " << c.text;
        }
    }
}

// Settings -----------------------------------------------------------------------------------------

TEST(CsvSettings, ChangingASettingKeepsTheValues)
{
    struct Case
    {
        const char* text;
        std::function<void(TCsv&)> change;
        const char* written;
    } cases[] = {
        {"a;b,c", [](TCsv& csv) { csv.SetFieldSeparator(QLatin1Char(';')); }, "\"a;b\";c"},
        {"\"a,b\",c", [](TCsv& csv) { csv.SetFieldSeparator(QLatin1Char(';')); }, "a,b;c"},
        {"\"a b\",c", [](TCsv& csv) { csv.SetEnclosing(false); }, "a b,c"},
        {"a b,c", [](TCsv& csv) { csv.SetEnclosing(true); }, "\"a b\",c"}, // already true: no change
        {"it's,\"say \"\"x\"\"\"", [](TCsv& csv) { csv.SetEnclosingChar(QLatin1Char('\'')); },
         "'it''s','say \"x\"'"},
        {"a\tb,c", [](TCsv& csv) { csv.SetFieldSeparator(QLatin1Char('\t')); }, "\"a\tb\"\tc"},
    };
    // Values that hold the new separator become enclosed, and a new enclosing character is doubled
    // inside values: "it's" becomes 'it''s'.
    for (const Case& c : cases) {
        for (const Loader loader : Loaders) {
            TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
            Load(csv, loader, c.text);
            const Table before = ReadAll(csv);
            c.change(csv);
            EXPECT_EQ(csv.ToUtf8(ceLf).toStdString(), c.written) << Name(loader) << " of " << c.text;
            EXPECT_EQ(Show(ReadAll(csv)), Show(before)) << Name(loader) << " of " << c.text;
        }
    }
}

TEST(CsvSettings, PendingChangesOfTheCurrentLineSurviveASettingChange)
{
    TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
    csv.LoadString("a,b\nc");
    csv.SetField(0, 1, "x;y");
    csv.SetFieldSeparator(QLatin1Char(';'));
    EXPECT_EQ(csv.ToUtf8(ceLf), QByteArray("a;\"x;y\"\nc"));
    EXPECT_EQ(csv.FieldSeparator(), QLatin1Char(';'));
    EXPECT_TRUE(csv.Enclosing());
    EXPECT_EQ(csv.EnclosingChar(), QLatin1Char('"'));
}

// Editing ------------------------------------------------------------------------------------------

TEST(CsvEdit, EditingOperations)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::function<void(TCsv&)> edit;
        Table lines;
    } cases[] = {
        {"insert field inside", "a,b,c", [](TCsv& csv) { csv.InsertField(0, 1); }, {{"a", "", "b", "c"}}},
        {"insert field at the end", "a,b,c", [](TCsv& csv) { csv.InsertField(0, 3); }, {{"a", "b", "c", ""}}},
        {"insert field past the end",
         "a,b,c",
         [](TCsv& csv) { csv.InsertField(0, 5); },
         {{"a", "b", "c", "", "", ""}}},
        {"delete field", "a,b,c", [](TCsv& csv) { csv.DeleteField(0, 1); }, {{"a", "c"}}},
        {"delete the last field and grow again",
         "a,b,c",
         [](TCsv& csv) {
             csv.DeleteField(0, 2);
             csv.SetFieldCount(0, 3);
         },
         {{"a", "b", ""}}},
        {"shrink and grow the field count",
         "a,b,c",
         [](TCsv& csv) {
             csv.SetFieldCount(0, 1);
             csv.SetFieldCount(0, 2);
         },
         {{"a", ""}}},
        {"insert line inside", "a\nb", [](TCsv& csv) { csv.InsertLine(1); }, {{"a"}, {}, {"b"}}},
        {"insert line past the end", "a", [](TCsv& csv) { csv.InsertLine(3); }, {{"a"}, {}, {}, {}}},
        {"delete line", "a\nb\nc", [](TCsv& csv) { csv.DeleteLine(1); }, {{"a"}, {"c"}}},
        {"grow the line count", "a", [](TCsv& csv) { csv.SetLineCount(3); }, {{"a"}, {}, {}}},
        {"cut off the current line with its changes",
         "a\nb\nc",
         [](TCsv& csv) {
             csv.SetField(2, 0, "changed");
             csv.SetLineCount(2);
             csv.SetLineCount(3);
         },
         {{"a"}, {"b"}, {}}},
        {"changes of the current line survive inserting a line",
         "a\nb",
         [](TCsv& csv) {
             csv.SetField(1, 0, "x,y");
             csv.InsertLine(0);
         },
         {{}, {"a"}, {"x,y"}}},
        {"changes survive deleting another line",
         "a\nb",
         [](TCsv& csv) {
             csv.SetField(1, 0, "\"q\"");
             csv.DeleteLine(0);
         },
         {{"\"q\""}}},
        {"switching lines keeps each line's changes",
         "a,b\nc,d",
         [](TCsv& csv) {
             csv.SetField(0, 0, "1 2");
             csv.SetField(1, 1, "3\r\n4");
             csv.SetField(0, 1, "5,\"6\"");
         },
         {{"1 2", "5,\"6\""}, {"c", "3\r\n4"}}},
        {"equal values change nothing",
         "a,b",
         [](TCsv& csv) {
             csv.SetLineCount(1);
             csv.SetFieldCount(0, 2);
         },
         {{"a", "b"}}},
    };
    // After the edit, the table is written with CRLF and loaded again to check that the written
    // form keeps the values.
    for (const Case& c : cases) {
        TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
        csv.LoadString(c.text);
        c.edit(csv);
        EXPECT_EQ(Show(ReadAll(csv)), Show(c.lines)) << c.name;
        // the values written out and read again are the same
        TCsv again(QLatin1Char(','), true, QLatin1Char('"'));
        again.LoadUtf8(csv.ToUtf8(ceCrLf));
        // a line with no fields is written as an empty line: it comes back with one empty field,
        // or not at all when it is the last line
        Table expected = c.lines;
        // Only the removal of a last line with no fields changes what Show prints, since Show
        // prints an empty line and a sole empty field alike.
        if (!expected.empty() && expected.back().empty()) {
            expected.pop_back();
        }
        for (auto& line : expected) {
            if (line.empty()) {
                line.push_back("");
            }
        }
        EXPECT_EQ(Show(ReadAll(again)), Show(expected)) << c.name;
    }
}

TEST(CsvEdit, IndexAndValueErrors)
{
    struct Case
    {
        const char* name;
        std::function<void(TCsv&)> action;
        const char* message;
    } cases[] = {
        {"field of line 3", [](TCsv& csv) { csv.Fields(3, 0); }, "Incorrect line index"},
        {"field of line -1", [](TCsv& csv) { csv.Fields(-1, 0); }, "Incorrect line index"},
        {"field of line -1 when no line is current",
         [](TCsv& csv) {
             csv.ToUtf8(ceLf);
             csv.Fields(-1, 0);
         },
         "Incorrect line index"},
        {"field count of line 3", [](TCsv& csv) { csv.FieldCount(3); }, "Incorrect line index"},
        {"field -1", [](TCsv& csv) { csv.Fields(0, -1); }, "Incorrect field index"},
        {"field past the end", [](TCsv& csv) { csv.Fields(0, 2); }, "Incorrect field index"},
        {"field a shorter line lacks", [](TCsv& csv) { csv.Fields(1, 1); }, "Incorrect field index"},
        {"set a field past the end", [](TCsv& csv) { csv.SetField(0, 2, "x"); }, "Incorrect field index"},
        {"set a field of line 3", [](TCsv& csv) { csv.SetField(3, 0, "x"); }, "Incorrect line index"},
        {"negative line count", [](TCsv& csv) { csv.SetLineCount(-1); }, "Value cannot be negative"},
        {"negative field count before a bad line", [](TCsv& csv) { csv.SetFieldCount(99, -1); },
         "Value cannot be negative"},
        {"field count of line 3", [](TCsv& csv) { csv.SetFieldCount(3, 1); }, "Incorrect line index"},
        {"delete line 3", [](TCsv& csv) { csv.DeleteLine(3); }, "Incorrect line index"},
        {"delete line -1", [](TCsv& csv) { csv.DeleteLine(-1); }, "Incorrect line index"},
        {"insert line -1", [](TCsv& csv) { csv.InsertLine(-1); }, "Incorrect line index"},
        {"insert a field in line 3", [](TCsv& csv) { csv.InsertField(3, 0); }, "Incorrect line index"},
        {"insert field -1", [](TCsv& csv) { csv.InsertField(0, -1); }, "Incorrect field index"},
        {"insert field -1 in line 3", [](TCsv& csv) { csv.InsertField(3, -1); }, "Incorrect line index"},
        {"delete field 2", [](TCsv& csv) { csv.DeleteField(0, 2); }, "Incorrect field index"},
        {"delete a field of line 3", [](TCsv& csv) { csv.DeleteField(3, 0); }, "Incorrect line index"},
        // counts past the 32-bit range
        {"insert the last possible line", [](TCsv& csv) { csv.InsertLine(2147483647); },
         "Incorrect line index"},
        {"insert the last possible field", [](TCsv& csv) { csv.InsertField(0, 2147483647); },
         "Incorrect field index"},
    };
    for (const Case& c : cases) {
        TCsv csv(QLatin1Char(','), true, QLatin1Char('"'));
        csv.LoadString("a,b\nc\nd,\"e f\"");
        // Each case must leave the loaded values and this change as they were.
        csv.SetField(2, 0, "changed"); // a pending change must survive a failed call
        EXPECT_EQ(Message([&] { c.action(csv); }).toStdString(), c.message) << c.name;
        EXPECT_EQ(Show(ReadAll(csv)), Show({{"a", "b"}, {"c"}, {"changed", "e f"}})) << c.name;
    }
}

} // namespace
