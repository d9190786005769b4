// Import templates (*.pim): the written file byte for byte, reading files written by hand by the
// profile-file rules, and saving then loading.

#include "import/importtemplate.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

// Sets nine texts and two boxes and leaves every other value empty. The values include letters
// outside ASCII, column placeholders and a value made only of blanks, so the write and round-trip
// tests cover each kind.
ImportTemplate Filled()
{
    // Text and Flag give a pointer to the slot for a key, so assigning through them fills the
    // value that ImportTemplateToBytes writes for that key.
    ImportTemplate t;
    *t.Text("edtPlacnikIBAN") = QStringLiteral("SI56 0201 1000 0000 123");
    *t.Text("edtPlacnikIme") = QStringLiteral("[Stolpec-0] [Stolpec-1]");
    *t.Text("edtPlacnikNaslov") = QStringLiteral("Čopova ulica 5, Šentjur, Žalec");
    *t.Text("edtNamen") = QStringLiteral("Plačilo računa št. [Stolpec-2]");
    *t.Text("edtKodaNamena") = QStringLiteral("OTHR");
    *t.Text("edtZnesekPlain") = QStringLiteral("[Stolpec-3]");
    *t.Text("edtPrejemnikIBAN") = QStringLiteral("                       ");
    *t.Text("edtPrejemnikReferenca1Plain") = QStringLiteral("SI12");
    *t.Text("edtPrejemnikKraj") = QStringLiteral("Murska Sobota");
    *t.Flag("edtDvig") = true;
    *t.Flag("edtIzjava") = true;
    return t;
}

// This is the exact file for Filled(): the section line, the 20 text keys in a fixed order, then
// the four boxes as 0 or 1, 25 CR LF lines in all. Texts are written as given, including the
// blanks-only IBAN. Letters outside ASCII are written as single bytes. The literal is split after
// \x8A, \x8E and \x80 elsewhere because a following hex letter would otherwise become part of the
// escape.
const QByteArray FilledBytes = "[Predloga]\r\n"
                               "edtPlacnikIBAN=SI56 0201 1000 0000 123\r\n"
                               "edtPlacnikReferenca1Plain=\r\n"
                               "edtPlacnikReferenca2Plain=\r\n"
                               "edtPlacnikIme=[Stolpec-0] [Stolpec-1]\r\n"
                               "edtPlacnikNaslov=\xC8opova ulica 5, \x8A"
                               "entjur, \x8E"
                               "alec\r\n"
                               "edtPlacnikPostna=\r\n"
                               "edtPlacnikKraj=\r\n"
                               "edtKodaNamena=OTHR\r\n"
                               "edtNamen=Pla\xE8ilo ra\xE8una \x9At. [Stolpec-2]\r\n"
                               "edtZnesekPlain=[Stolpec-3]\r\n"
                               "edtDatum=\r\n"
                               "edtPrejemnikBIC=\r\n"
                               "edtPrejemnikIBAN=                       \r\n"
                               "edtPrejemnikReferenca1Plain=SI12\r\n"
                               "edtPrejemnikReferenca2Plain=\r\n"
                               "edtPrejemnikIme=\r\n"
                               "edtPrejemnikNaslov=\r\n"
                               "edtPrejemnikDrzava=\r\n"
                               "edtPrejemnikPostna=\r\n"
                               "edtPrejemnikKraj=Murska Sobota\r\n"
                               "edtPolog=0\r\n"
                               "edtDvig=1\r\n"
                               "edtNujno=0\r\n"
                               "edtIzjava=1\r\n";

TEST(TemplateWrite, BytesOfAFile)
{
    const QByteArray bytes = ImportTemplateToBytes(Filled());
    EXPECT_EQ(bytes.toStdString(), FilledBytes.toStdString());
    // 25 lines is one section line, 20 texts and 4 boxes. Equal counts of CR, LF and CR LF show
    // that no lone CR or LF is written.
    EXPECT_EQ(bytes.count("\r\n"), 25);
    EXPECT_EQ(bytes.count('\n'), 25);
    EXPECT_EQ(bytes.count('\r'), 25);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The file starts directly with the section line, with no UTF-8 byte order mark.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
}

TEST(TemplateWrite, EmptyTemplateHasEveryLine)
{
    // An empty template still writes every key: texts with nothing after "=" and boxes as 0.
    const QByteArray bytes = ImportTemplateToBytes(ImportTemplate{});
    EXPECT_EQ(bytes.count("\r\n"), 25);
    EXPECT_TRUE(bytes.startsWith("[Predloga]\r\nedtPlacnikIBAN=\r\nedtPlacnikReferenca1Plain=\r\n"));
    EXPECT_TRUE(
        bytes.endsWith("edtPrejemnikKraj=\r\nedtPolog=0\r\nedtDvig=0\r\nedtNujno=0\r\nedtIzjava=0\r\n"));
}

// Characters the code page lacks become "?", a line break a blank: the file keeps its 25 lines.
TEST(TemplateWrite, CharactersOutsideTheCodePage)
{
    // The characters are traced as follows: "€" becomes one byte, the CJK letter and the emoji (a
    // surrogate pair in QString) each become a single "?", and CR and LF each become a blank, so
    // "\r\n" gives two blanks.
    ImportTemplate t;
    *t.Text("edtNamen") = QStringLiteral("a€b\u4e2d\U0001F600c\r\nd\ne");
    const QByteArray bytes = ImportTemplateToBytes(t);
    EXPECT_NE(bytes.indexOf("\r\nedtNamen=a\x80"
                            "b??c  d e\r\n"),
              -1)
        << bytes.toStdString();
    // The line count stays 25, so no text value can add a line to the file.
    EXPECT_EQ(bytes.count('\n'), 25);
}

TEST(TemplateWrite, FileReplacedAndErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("shema.pim"));
    {
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file is far longer than the new content, so the exact comparison below proves
        // the file is truncated and none of its 5000 bytes survive.
        old.write(QByteArray(5000, 'x'));
    }
    WriteImportTemplate(name, Filled());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), FilledBytes.toStdString());

    // The folder "ni" does not exist, so creating the file fails with std::runtime_error.
    const QString missingFolder = dir.filePath(QStringLiteral("ni/shema.pim"));
    try {
        WriteImportTemplate(missingFolder, Filled());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The first sentence is 32 characters plus the path ("Datoteke \"" is 10, the closing
        // quote and " ni mogoče ustvariti." are 22), so only that sentence is compared and any
        // detail after it is ignored.
        EXPECT_EQ(QString::fromUtf8(e.what()).left(missingFolder.size() + 32),
                  QStringLiteral("Datoteke \"%1\" ni mogoče ustvariti.").arg(missingFolder));
    }
}

// Reading files written by hand: one value per case, the rest of the file as given.
struct ReadCase
{
    // Name becomes the gtest case name, so it must be a valid identifier and unique.
    const char* Name;
    QByteArray File;
    const char* Key;
    std::string Expected; // UTF-8
};

// Values are cut to 2047 characters. A 3000-character value gives Long, and so do 2047 characters
// inside quotes, because the quotes are removed before the cut.
const std::string Long(2047, 'a');

// Keys and section names match in any letter case and with blanks around them. A value loses its
// outer blanks and tabs first, then one matching pair of outer quotes of either kind, so " 'a' "
// gives "a". The first of repeated keys wins, and only keys inside [Predloga] count.
const ReadCase ReadCases[] = {
    {"Plain", "[Predloga]\r\nedtNamen=Najemnina\r\n", "edtNamen", "Najemnina"},
    {"SectionInOtherCase", "[PREDLOGA]\r\nedtNamen=x\r\n", "edtNamen", "x"},
    {"KeyInOtherCase", "[Predloga]\r\nEDTNAMEN=x\r\n", "edtNamen", "x"},
    {"BlanksAroundSectionAndKey", "  [ predloga ]  \r\n\t edtNamen \t= x\r\n", "edtNamen", "x"},
    {"BlanksAroundValue", "[Predloga]\r\nedtNamen=  \t a  b \t \r\n", "edtNamen", "a  b"},
    {"BlanksOnly", "[Predloga]\r\nedtPrejemnikIBAN=                       \r\n", "edtPrejemnikIBAN", ""},
    {"DoubleQuotes", "[Predloga]\r\nedtNamen=\"  a \"\r\n", "edtNamen", "  a "},
    {"SingleQuotes", "[Predloga]\r\nedtNamen= 'a' \r\n", "edtNamen", "a"},
    {"OnlyOnePairOfQuotes", "[Predloga]\r\nedtNamen=\"\"a\"\"\r\n", "edtNamen", "\"a\""},
    {"QuotesThatDoNotPair", "[Predloga]\r\nedtNamen=\"a'\r\n", "edtNamen", "\"a'"},
    {"QuoteInside", "[Predloga]\r\nedtNamen=a \"b\" c\r\n", "edtNamen", "a \"b\" c"},
    {"LoneQuote", "[Predloga]\r\nedtNamen=\"\r\n", "edtNamen", "\""},
    {"EqualsInValue", "[Predloga]\r\nedtNamen=a=b\r\n", "edtNamen", "a=b"},
    {"Windows1250", "[Predloga]\r\nedtNamen=\xC8\x8A\x8E\xE8\x9A\x9E\r\n", "edtNamen", "ČŠŽčšž"},
    {"LongValueCut", "[Predloga]\r\nedtNamen=" + QByteArray(3000, 'a') + "\r\n", "edtNamen", Long},
    {"CutAfterQuotes", "[Predloga]\r\nedtNamen=\"" + QByteArray(2047, 'a') + "\"\r\n", "edtNamen", Long},
    {"LfLines", "[Predloga]\nedtDatum=y\nedtNamen=x\n", "edtNamen", "x"},
    {"NoLastLineBreak", "[Predloga]\r\nedtNamen=x", "edtNamen", "x"},
    {"FirstOfRepeatedKey", "[Predloga]\r\nedtNamen=prvi\r\nEdtNamen=drugi\r\n", "edtNamen", "prvi"},
    {"MissingKey", "[Predloga]\r\nedtDatum=x\r\n", "edtNamen", ""},
    {"KeyOfOtherSection", "[Drugo]\r\nedtNamen=x\r\n[Predloga]\r\nedtDatum=y\r\n", "edtNamen", ""},
    {"KeyAfterOtherSection", "[Predloga]\r\nedtDatum=y\r\n[Drugo]\r\nedtNamen=x\r\n", "edtNamen", ""},
    {"KeyBeforeAnySection", "edtNamen=x\r\n[Predloga]\r\n", "edtNamen", ""},
    {"NoSection", "edtNamen=x\r\n", "edtNamen", ""},
    {"PlaceholdersKept", "[Predloga]\r\nedtNamen=[Stolpec-1] [STOLPEC-2]\r\n", "edtNamen",
     "[Stolpec-1] [STOLPEC-2]"},
};

class TemplateRead : public testing::TestWithParam<ReadCase>
{
};

TEST_P(TemplateRead, Value)
{
    const ReadCase& c = GetParam();
    ImportTemplate t = ImportTemplateFromBytes(c.File);
    // Text() of a key that is missing from the file still yields an empty string, as the
    // MissingKey case expects.
    EXPECT_EQ(t.Text(c.Key)->toStdString(), c.Expected);
    // Every other text must stay empty. edtDatum is skipped because several cases fill it as a
    // neighbouring line.
    for (int i = 0; i < ImportTemplateTextCount; ++i) {
        if (std::string(ImportTemplateTextKeys[i]) != c.Key &&
            std::string(ImportTemplateTextKeys[i]) != "edtDatum") {
            EXPECT_EQ(t.Texts[i].toStdString(), "") << ImportTemplateTextKeys[i];
        }
    }
}

// The generator names each instance after its Name field, so a failure reports the case, for
// example Templates/TemplateRead.Value/Plain.
INSTANTIATE_TEST_SUITE_P(Templates, TemplateRead, testing::ValuesIn(ReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.Name);
                         });

// A box is ticked when its value, as the profile rules read it, is exactly "1".
struct FlagCase
{
    const char* Line;
    bool Ticked;
};

// The value is first read like a text (trimmed, one pair of quotes removed), then only exactly "1"
// ticks. "01", "1.0" and "-1" stay unticked, "edtNujno" without "=" and "edtNujnox" are not the
// key, and the unpaired quote in "\"1" stays in the value.
const FlagCase FlagCases[] = {
    {"edtNujno=1", true},     {"EDTNUJNO = 1 ", true},
    {"edtNujno=\"1\"", true}, {"edtNujno='1'", true},
    {"edtNujno=0", false},    {"edtNujno=yes", false},
    {"edtNujno=01", false},   {"edtNujno=1.0", false},
    {"edtNujno=-1", false},   {"edtNujno=", false},
    {"edtNujno", false},      {"edtNujnox=1", false},
    {"edtNujno=\"1", false},  {"", false},
};

TEST(TemplateReadFlags, OnlyOneTicks)
{
    for (const FlagCase& c : FlagCases) {
        // Each case sits between edtPolog=1 and edtIzjava=x. The empty case leaves a blank line
        // there.
        const ImportTemplate t = ImportTemplateFromBytes("[Predloga]\r\nedtPolog=1\r\n" + QByteArray(c.Line) +
                                                         "\r\nedtIzjava=x\r\n");
        EXPECT_EQ(*t.Flag("edtNujno"), c.Ticked) << c.Line;
        // The test takes Flags[0] as edtPolog and Flags[3] as edtIzjava; their fixed results show
        // that the middle line disturbs neither neighbour.
        EXPECT_TRUE(t.Flags[0]) << c.Line;
        EXPECT_FALSE(t.Flags[1]) << c.Line;
        EXPECT_FALSE(t.Flags[3]) << c.Line;
    }
}

TEST(TemplateReadFile, MissingFileIsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both a missing file and a path that is a folder read as an empty template instead of
    // failing.
    EXPECT_EQ(ReadImportTemplate(dir.filePath(QStringLiteral("ni.pim"))), ImportTemplate{});
    EXPECT_EQ(ReadImportTemplate(dir.path()), ImportTemplate{});
}

// The file read back gives every text and box; texts lose their outer blanks and one pair of
// quotes, as the profile rules read them.
TEST(TemplateRoundTrip, SaveThenLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file name itself holds a letter outside ASCII.
    const QString name = dir.filePath(QStringLiteral("šema.pim"));

    ImportTemplate all;
    for (int i = 0; i < ImportTemplateTextCount; ++i) {
        // Each text gets content unique to its key and index, so a value stored under the wrong
        // key would show.
        all.Texts[i] = QStringLiteral("%1 [Stolpec-%2] čšž ČŠŽ").arg(ImportTemplateTextKeys[i]).arg(i);
    }
    for (const ImportTemplate& t : {Filled(), all, ImportTemplate{}}) {
        ImportTemplate expected = t;
        *expected.Text("edtPrejemnikIBAN") = expected.Text("edtPrejemnikIBAN")->trimmed();
        WriteImportTemplate(name, t);
        EXPECT_EQ(ReadImportTemplate(name), expected);
    }
    ImportTemplate flags;
    // The 16 masks give each combination of the four boxes; bit i sets Flags[i], so mask 5 ticks
    // Flags[0] and Flags[2].
    for (int mask = 0; mask < 16; ++mask) {
        for (int i = 0; i < ImportTemplateFlagCount; ++i) {
            flags.Flags[i] = (mask >> i) & 1;
        }
        WriteImportTemplate(name, flags);
        EXPECT_EQ(ReadImportTemplate(name), flags) << mask;
    }

    const struct
    {
        const char* Saved;
        const char* Loaded;
    } lossy[] = {{"  a b  ", "a b"}, {"\"a\"", "a"}, {"' a '", " a "}, {"\"\"", ""}, {"\t", ""}};
    for (const auto& c : lossy) {
        ImportTemplate t;
        *t.Text("edtDatum") = QString::fromUtf8(c.Saved);
        WriteImportTemplate(name, t);
        EXPECT_EQ(ReadImportTemplate(name).Text("edtDatum")->toStdString(), c.Loaded) << c.Saved;
    }
}

} // namespace
