// The CSV reader on generated data: random tables written out and loaded again give the same
// values, random edits agree with a plain table, and generated files read as Python's csv module
// reads them.

#include "CsvTable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Characters that matter to the format, and some that do not.
const char16_t Alphabet[] = {u',', u';', u'\t', u'"', u'\'', u'\r', u'\n', u' ', u' ', u'a', u'b', u'Z',
                             u'0', u'č', u'š',  u'ž', u'Č',  u'Š',  u'Ž',  u'đ', u'ć', u'€', u'|', 0xFEFF};

class Generator
{
public:
    explicit Generator(unsigned seed) : random(seed) {}

    // Returns a value in [0, n) by taking the raw mt19937 draw modulo n, so n must be positive;
    // for n = 9 a draw of 20 gives 2. Every random choice in these tests passes through here, so
    // the order of calls fixes the data each seed produces.
    int Below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    QString Value(bool withBom = true)
    {
        QString value;
        // One time in four the value is empty outright; otherwise Below(12) gives 0 to 11
        // characters, so an empty value comes up 1/4 + 3/4 · 1/12 = 5/16 of the time.
        const int length = Below(4) == 0 ? 0 : Below(12);
        for (int i = 0; i < length; ++i) {
            // Without the byte-order mark the range shrinks by one, which leaves out only the last
            // Alphabet entry; this depends on U+FEFF staying last in the array.
            const char16_t c = Alphabet[Below(static_cast<int>(std::size(Alphabet)) - (withBom ? 0 : 1))];
            value += QChar(c);
        }
        return value;
    }

    // Lines of one to six fields.
    Table Values(bool withBom = true)
    {
        // Zero to seven lines, so one table in eight is empty.
        Table table(static_cast<size_t>(Below(8)));
        for (auto& line : table) {
            // Each line gets one to six fields and never zero.
            line.resize(static_cast<size_t>(1 + Below(6)));
            for (QString& value : line) {
                value = Value(withBom);
            }
        }
        return table;
    }

    std::mt19937 random;
};

// Sets the line count first, then each line's field count, then its values, so every SetField call
// names a position that already exists.
void Fill(TCsv& csv, const Table& table)
{
    csv.SetLineCount(static_cast<qint32>(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        csv.SetFieldCount(static_cast<qint32>(i), static_cast<qint32>(table[i].size()));
        for (size_t j = 0; j < table[i].size(); ++j) {
            csv.SetField(static_cast<qint32>(i), static_cast<qint32>(j), table[i][j]);
        }
    }
}

// One way of writing a table: the field separator, whether values are enclosed, and the enclosing
// character.
struct Settings
{
    char16_t separator;
    bool enclosing;
    char16_t quote;
};
// Five combinations, including a single-quote enclosing character and a separator and quote
// outside ASCII.
const Settings AllSettings[] = {
    {u',', true, u'"'}, {u';', false, u'"'}, {u'\t', true, u'"'}, {u',', false, u'\''}, {u'§', true, u'«'},
};

TEST(CsvProperties, WrittenOutTablesLoadAsTheSameValues)
{
    Generator generate(1);
    for (int round = 0; round < 400; ++round) {
        // Rounds cycle through AllSettings, so each of the five combinations is used 80 times in
        // 400 rounds.
        const Settings settings = AllSettings[round % std::size(AllSettings)];
        // a first value that starts with U+FEFF would read as a byte-order mark
        const Table table = generate.Values(false);
        TCsv csv(QChar(settings.separator), settings.enclosing, QChar(settings.quote));
        Fill(csv, table);
        // Values stored through Fill must read back unchanged before anything is written or
        // loaded.
        ASSERT_EQ(ReadAll(csv), table);
        for (const TCsvEndOfLine eol : {ceCr, ceLf, ceCrLf}) {
            // This reader has the enclosing flag flipped, yet it must load the same values, so
            // parsing input must not depend on that flag.
            TCsv utf8(QChar(settings.separator), !settings.enclosing, QChar(settings.quote));
            utf8.LoadUtf8(csv.ToUtf8(eol));
            EXPECT_EQ(ReadAll(utf8), table) << csv.ToUtf8(eol).toStdString();
            TCsv wide(QChar(settings.separator), settings.enclosing, QChar(settings.quote));
            wide.LoadString(csv.ToString(eol));
            EXPECT_EQ(ReadAll(wide), table);
            // under the same settings, what was loaded writes out as it was written
            TCsv same(QChar(settings.separator), settings.enclosing, QChar(settings.quote));
            same.LoadUtf8(csv.ToUtf8(eol));
            // The bytes are compared, not only the values, so writing must give exactly the same
            // output each time.
            EXPECT_EQ(same.ToUtf8(eol), csv.ToUtf8(eol));
        }
    }
}

TEST(CsvProperties, SettingChangesKeepTheValues)
{
    Generator generate(2);
    for (int round = 0; round < 300; ++round) {
        // From and to are drawn independently and may be the same combination.
        const Settings from = AllSettings[generate.Below(std::size(AllSettings))];
        const Settings to = AllSettings[generate.Below(std::size(AllSettings))];
        const Table table = generate.Values(false);
        TCsv csv(QChar(from.separator), from.enclosing, QChar(from.quote));
        // The text comes from a separate writer, so csv holds loaded data rather than data set
        // through Fill when its settings change.
        csv.LoadUtf8([&] {
            TCsv writer(QChar(from.separator), from.enclosing, QChar(from.quote));
            Fill(writer, table);
            return writer.ToUtf8(ceCrLf);
        }());
        // The settings change after loading, and the values already held must survive the change.
        csv.SetFieldSeparator(QChar(to.separator));
        csv.SetEnclosing(to.enclosing);
        csv.SetEnclosingChar(QChar(to.quote));
        // No entry in AllSettings has a separator equal to its quote, so this never skips with the
        // current list; it only guards combinations where the two characters coincide.
        if (QChar(to.separator) == QChar(to.quote)) {
            continue;
        }
        EXPECT_EQ(ReadAll(csv), table);
        // What was written under the new settings must load again under those same settings to the
        // same values.
        TCsv again(QChar(to.separator), to.enclosing, QChar(to.quote));
        again.LoadUtf8(csv.ToUtf8(ceLf));
        EXPECT_EQ(ReadAll(again), table);
    }
}

// Random edits on the reader and on a plain table give the same values, whichever line is current.
TEST(CsvProperties, EditsAgreeWithAPlainTable)
{
    Generator generate(3);
    for (int round = 0; round < 200; ++round) {
        // The mark may appear here, because these values are never written out or loaded.
        Table model = generate.Values();
        // Even rounds edit an enclosing reader, odd rounds a plain one.
        TCsv csv(QLatin1Char(','), round % 2 == 0, QLatin1Char('"'));
        Fill(csv, model);
        for (int step = 0; step < 40; ++step) {
            const int lines = static_cast<int>(model.size());
            // With no lines, line and fields are both 0, so the field edits skip themselves while
            // the line insert and line count edits still run.
            const int line = lines ? generate.Below(lines) : 0;
            const int fields = lines ? static_cast<int>(model[static_cast<size_t>(line)].size()) : 0;
            // Below(9) gives 0 to 8: cases 0 to 7 edit, and only 8 falls to the default, which
            // reads a field.
            switch (generate.Below(9)) {
            case 0:
                if (fields) {
                    const int field = generate.Below(fields);
                    const QString value = generate.Value();
                    csv.SetField(line, field, value);
                    model[static_cast<size_t>(line)][static_cast<size_t>(field)] = value;
                }
                break;
            case 1: {
                // The position may be up to two past the end. The model inserts before the end;
                // otherwise it grows to at + 1 with empty lines, e.g. two lines and at = 4 give
                // five lines. At the end (at == lines) growing by one is the same as appending.
                const int at = generate.Below(lines + 3);
                csv.InsertLine(at);
                if (at < lines) {
                    model.insert(model.begin() + at, std::vector<QString>());
                } else {
                    model.resize(static_cast<size_t>(at) + 1);
                }
                break;
            }
            case 2:
                if (lines) {
                    csv.DeleteLine(line);
                    model.erase(model.begin() + line);
                }
                break;
            case 3:
                if (lines) {
                    // As with lines, a position up to two past the end is allowed. At or before
                    // the end an empty value is inserted; beyond it the line is padded with empty
                    // values, e.g. two fields and at = 4 give five.
                    const int at = generate.Below(fields + 3);
                    csv.InsertField(line, at);
                    auto& values = model[static_cast<size_t>(line)];
                    if (at <= fields) {
                        values.insert(values.begin() + at, QString());
                    } else {
                        values.resize(static_cast<size_t>(at) + 1);
                    }
                }
                break;
            case 4:
                if (fields) {
                    const int field = generate.Below(fields);
                    csv.DeleteField(line, field);
                    auto& values = model[static_cast<size_t>(line)];
                    values.erase(values.begin() + field);
                }
                break;
            case 5:
                if (lines) {
                    // A count of 0 to 7 may empty the line; shrinking drops values from the end,
                    // and growing adds empty ones.
                    const int count = generate.Below(8);
                    csv.SetFieldCount(line, count);
                    model[static_cast<size_t>(line)].resize(static_cast<size_t>(count));
                }
                break;
            case 6: {
                // The count may reach two more than the current line count, adding empty lines, or
                // reach zero and clear the table.
                const int count = generate.Below(lines + 3);
                csv.SetLineCount(count);
                model.resize(static_cast<size_t>(count));
                break;
            }
            case 7:
                // Toggling enclosing in the middle of the edits must not change any stored value.
                csv.SetEnclosing(!csv.Enclosing());
                break;
            default:
                if (fields) {
                    const int field = generate.Below(fields);
                    EXPECT_EQ(csv.Fields(line, field),
                              model[static_cast<size_t>(line)][static_cast<size_t>(field)]);
                }
                break;
            }
            // The line count is checked after every step, so a mismatch fails at the step that
            // caused it.
            ASSERT_EQ(csv.LineCount(), static_cast<qint32>(model.size()));
        }
        // The whole table is compared once the edits are done, including fields the random checks
        // never read.
        EXPECT_EQ(ReadAll(csv), model);
    }
}

// Differential test against Python's csv module ---------------------------------------------------

// A valid file: values written as a spreadsheet writes them, plain where they can be (a plain
// value may hold a quote inside), with CR, LF or CR LF line breaks and sometimes no final break.
QByteArray GeneratedFile(Generator& generate, char separator, Table& expected, bool ansi)
{
    // Unlike Alphabet, this set has no byte-order mark, and every non-ASCII letter in it is a key
    // of the Windows1250 table.
    static const char16_t Letters[] = {u'a', u'B', u' ', u'\t', u'"', u',', u';', u'\r', u'\n',
                                       u'č', u'Š', u'ž', u'Đ',  u'ć', u'€', u'7', u'.',  u'-'};
    static const char* const Breaks[] = {"\r\n", "\n", "\r"};
    // One line break style is used for the whole file.
    const char* lineBreak = Breaks[generate.Below(3)];
    QString text;
    expected.clear();
    // Zero to eleven lines; an empty file yields an empty expected table.
    const int lines = generate.Below(12);
    for (int i = 0; i < lines; ++i) {
        std::vector<QString> line;
        const int fields = 1 + generate.Below(6);
        for (int j = 0; j < fields; ++j) {
            QString value;
            const int length = generate.Below(4) == 0 ? 0 : generate.Below(10);
            for (int k = 0; k < length; ++k) {
                value += QChar(Letters[generate.Below(std::size(Letters))]);
            }
            // an empty only field is enclosed: an empty last line would be no line
            const bool special = value.contains(QChar(separator)) || value.contains('\r') ||
                                 value.contains('\n') || value.startsWith('"') ||
                                 (value.isEmpty() && fields == 1);
            // Values that need no enclosing are still enclosed one time in three.
            if (special || generate.Below(3) == 0) {
                // Quotes inside are doubled, so a"b is written as "a""b".
                text += '"' + QString(value).replace("\"", "\"\"") + '"';
            } else {
                text += value; // a quote inside a plain value is an ordinary character
            }
            if (j + 1 < fields) {
                text += QChar(separator);
            }
            line.push_back(value);
        }
        expected.push_back(line);
        // Every line but the last ends with a break; the last gets one only half the time.
        if (i + 1 < lines || generate.Below(2) == 0) {
            text += QLatin1String(lineBreak);
        }
    }
    if (!ansi) {
        return text.toUtf8();
    }
    QByteArray bytes;
    for (const QChar c : text) {
        static const std::pair<char16_t, char> Windows1250[] = {
            {u'č', '\xE8'}, {u'Š', '\x8A'}, {u'ž', '\x9E'}, {u'Đ', '\xD0'}, {u'ć', '\xE6'}, {u'€', '\x80'}};
        // A character missing from the table keeps its low eight bits. Because of the guarantee
        // above, only ASCII characters fall to this case.
        char byte = static_cast<char>(c.unicode());
        // The table's keys are distinct, so at most one entry matches even though the loop runs
        // on.
        for (const auto& [unicode, ansiByte] : Windows1250) {
            if (c.unicode() == unicode) {
                byte = ansiByte;
            }
        }
        bytes += byte;
    }
    return bytes;
}

TEST(CsvDifferential, ReadsGeneratedFilesAsPythonsCsvModule)
{
    // The generated files live in a temporary directory that QTemporaryDir removes when the test
    // ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Generator generate(4);
    struct File
    {
        QString name;
        char separator;
        bool ansi;
        Table expected;
    };
    std::vector<File> files;
    // The script path comes first; each file then adds three arguments: its path, its separator
    // and its encoding name.
    QStringList arguments{QStringLiteral(CSV_PYTHON_READER)};
    for (int k = 0; k < 300; ++k) {
        File file;
        file.separator = ",;\t"[k % 3];
        // Every fourth file (k % 4 == 3), 75 of the 300, is written in the single-byte encoding.
        file.ansi = k % 4 == 3;
        file.name = dir.filePath(QString("f%1.csv").arg(k));
        QFile out(file.name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(GeneratedFile(generate, file.separator, file.expected, file.ansi));
        out.close();
        arguments << file.name << QString(QChar(file.separator)) << (file.ansi ? "cp1250" : "utf-8");
        files.push_back(file);
    }
    QProcess python;
    // One process reads all 300 files, with up to 60000 ms to finish.
    python.start(QStringLiteral("python3"), arguments);
    ASSERT_TRUE(python.waitForFinished(60000))
        << "python3 did not run: " << python.errorString().toStdString();
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The output must be a JSON array with one entry per file, in the order the files were passed.
    const QJsonArray results = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(results.size(), static_cast<qsizetype>(files.size()));

    for (size_t k = 0; k < files.size(); ++k) {
        const File& file = files[k];
        Table python;
        for (const QJsonValue row : results[static_cast<qsizetype>(k)].toArray()) {
            std::vector<QString> line;
            for (const QJsonValue value : row.toArray()) {
                line.push_back(value.toString());
            }
            if (line.empty()) {
                line.push_back(QString()); // Python gives an empty line no fields, the reader one empty field
            }
            python.push_back(line);
        }
        // The reader always uses enclosing with a double quote, matching how GeneratedFile writes.
        TCsv csv(QLatin1Char(file.separator), true, QLatin1Char('"'));
        // The file's encoding picks which loader reads it.
        file.ansi ? csv.LoadAnsiFile(file.name) : csv.LoadUtf8File(file.name);
        const Table ours = ReadAll(csv);
        // Comparing with both Python and the generator's own expectation shows which side a
        // mismatch comes from.
        EXPECT_EQ(ours, python) << file.name.toStdString();
        EXPECT_EQ(ours, file.expected) << file.name.toStdString();
    }
}

} // namespace
