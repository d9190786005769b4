/*
 * Tests TExeInfo, which reads a version record from a named ELF section of a program file, and its
 * helpers for version numbers, the computer name and the system name. Most file tests build a
 * small ELF image with ElfFixture, place a record made by record() in its section, write it with
 * ExeInfoFile::write into a temporary folder and read it back with GetVersionInfoOfApp. Texts stay
 * at Unset until a record is read, while texts a read record lacks come back empty. One test reads
 * the real program named by TRIVELNIK_PROGRAM, so that variable must point to a built program.
 */
#include "app/ExeInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

// Texts in failure messages as text, not as arrays of characters.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The text every string property holds before any record is read; the version-number tests see it
// as a version that cannot be parsed.
const QString Unset = QStringLiteral("Updated at run-time");

// The program as the build made it, with its version information embedded.
QString programPath()
{
    // Empty when the variable is unset; the first test stops on that.
    return qEnvironmentVariable("TRIVELNIK_PROGRAM");
}

// A small ELF file: the null section, the section-name table and one section with the given name
// and bytes. Enough for the reader, which only looks at the section headers.
struct ElfFixture
{
    // True gives the 64-bit layout (64-byte header, 64-byte section headers), false the 32-bit one
    // (52 and 40 bytes).
    bool wide = true;
    // Reverses the byte order of every multi-byte field written by put.
    bool bigEndian = false;
    // Defaults to the name the reader looks for; any other name hides the record.
    QByteArray sectionName = exeinfo::SectionName;
    QByteArray sectionBytes;

    // The image is the ELF header, then the name table, then the section bytes, then three section
    // headers at the very end, so every offset follows from the sizes before it.
    QByteArray build() const
    {
        const int headerSize = wide ? 64 : 52;
        const int entrySize = wide ? 64 : 40;
        // ".shstrtab" starts at offset 1 of the name table and the section's own name at 11, the
        // name offsets the headers below use; the leading zero byte is the empty name of section
        // 0.
        const QByteArray names = QByteArray("\0.shstrtab\0", 11) + sectionName + '\0';
        const qsizetype namesAt = headerSize;
        const qsizetype dataAt = namesAt + names.size();
        const qsizetype tableAt = dataAt + sectionBytes.size();

        // The zero fill leaves section 0 as the null section and every field not set below at
        // zero.
        QByteArray out(tableAt + 3 * entrySize, '\0');
        // Writes the low width bytes of value, least significant first, or mirrored within the
        // field when bigEndian: 0x0102 in two bytes gives 02 01, or 01 02 big-endian.
        const auto put = [&](qsizetype at, quint64 value, int width) {
            for (int i = 0; i < width; ++i)
                out[at + (bigEndian ? width - 1 - i : i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        };
        const char magic[] = {0x7F, 'E', 'L', 'F'};
        out.replace(0, 4, QByteArray(magic, 4));
        // Identification bytes: class (2 for 64-bit, 1 for 32-bit), data encoding (2 for
        // big-endian, 1 for little-endian) and ELF version 1.
        out[4] = wide ? 2 : 1;
        out[5] = bigEndian ? 2 : 1;
        out[6] = 1;
        put(16, 2, 2); // an executable
        // Header fields sit at other offsets per class: section-header table at 40 or 32, header
        // size at 52 or 40, entry size at 58 or 46, count at 60 or 48, name-table index at 62 or
        // 50.
        put(wide ? 40 : 32, tableAt, wide ? 8 : 4);
        put(wide ? 52 : 40, headerSize, 2);
        put(wide ? 58 : 46, entrySize, 2);
        // The count includes the null section.
        put(wide ? 60 : 48, 3, 2); // sections
        put(wide ? 62 : 50, 1, 2); // the name table
        out.replace(namesAt, names.size(), names);
        out.replace(dataAt, sectionBytes.size(), sectionBytes);

        // Only name, type, offset and size are filled; offset and size are 8 bytes wide in 64-bit
        // images and 4 in 32-bit ones.
        const auto section = [&](int index, quint32 name, quint32 type, quint64 offset, quint64 size) {
            const qsizetype at = tableAt + index * entrySize;
            put(at, name, 4);
            put(at + 4, type, 4);
            put(at + (wide ? 24 : 16), offset, wide ? 8 : 4);
            put(at + (wide ? 32 : 20), size, wide ? 8 : 4);
        };
        section(1, 1, 3, namesAt, names.size());        // SHT_STRTAB
        section(2, 11, 1, dataAt, sectionBytes.size()); // SHT_PROGBITS
        return out;
    }
};

// A version record as the build writes it: the magic, then paths and values, then an empty path.
QByteArray record(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // sizeof copies the whole RecordMagic array, so every byte of it starts the record.
    QByteArray bytes(exeinfo::RecordMagic, sizeof(exeinfo::RecordMagic));
    for (const auto& [path, value] : entries) {
        bytes += QByteArray::fromStdString(path) + '\0';
        bytes += QByteArray::fromStdString(value) + '\0';
    }
    // This zero byte is the empty path that ends the record; record({}) is therefore the magic and
    // one zero byte.
    return bytes + '\0';
}

// The string table key 0424FDE9 is the translation 1060 65001 in hex (0x0424, 0xFDE9); the last
// value holds a non-ASCII letter, which must come back as the same text.
const std::vector<std::pair<std::string, std::string>> FullRecord = {
    {"\\FileFlagsMask", "63"},
    {"\\FileFlags", "0"},
    {"\\FileOS", "0"},
    {"\\FileType", "1"},
    {"\\FileDate", "0"},
    {"\\VarFileInfo\\Translation", "1060 65001"},
    {"\\StringFileInfo\\0424FDE9\\CompanyName", "Podjetje"},
    {"\\StringFileInfo\\0424FDE9\\FileVersion", "1.2.3.4"},
    {"\\StringFileInfo\\0424FDE9\\LegalTradeMarks", "Znamka"},
    {"\\StringFileInfo\\0424FDE9\\OriginalFileName", "program"},
    {"\\StringFileInfo\\0424FDE9\\ProductName", "Izdelek č"},
};

class ExeInfoFile : public ::testing::Test
{
protected:
    // Calls use the same name by default, so each replaces the last file; the QFile closes when
    // write returns, so the bytes are on disk before the path is read.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("program"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

// The ten texts in property order.
QStringList texts(const TExeInfo& info)
{
    // Unset, empty or a value, each of the ten string properties can be compared at once in this
    // fixed order.
    return {info.CompanyName(),    info.FileDescription(), info.FileVersion(),      info.InternalName(),
            info.LegalCopyright(), info.LegalTradeMark(),  info.OriginalFileName(), info.ProductName(),
            info.ProductVersion(), info.Comments()};
}

TEST(ExeInfo, ProgramCarriesItsVersionInformation)
{
    const QString program = programPath();
    ASSERT_FALSE(program.isEmpty()) << "TRIVELNIK_PROGRAM is not set";
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();

    TExeInfo info;
    info.GetVersionInfoOfApp(program);
    // The expected values are those the build embeds in the program.
    EXPECT_EQ(info.FileVersion(), QStringLiteral("4.0.0.32"));
    EXPECT_EQ(info.ProductVersion(), QStringLiteral("4.0.0.0"));
    EXPECT_EQ(info.ProductName(), QStringLiteral("Trivelnik"));
    EXPECT_EQ(info.OriginalFileName(), QStringLiteral("trivelnik"));
    EXPECT_FALSE(info.CompanyName().isEmpty());
    EXPECT_FALSE(info.FileDescription().isEmpty());
    EXPECT_FALSE(info.InternalName().isEmpty());
    EXPECT_FALSE(info.LegalCopyright().isEmpty());
    EXPECT_EQ(info.Comments(), QString()); // the program's version information has no comments
    EXPECT_EQ(info.FileType(), 1u);
    EXPECT_EQ(info.FileFlags(), 0u);
    // The file date is 0, so the date is the program file's own.
    EXPECT_EQ(info.FileCreation(), QFileInfo(program).lastModified());

    EXPECT_EQ(info.MajorVersion(), 4);
    EXPECT_EQ(info.MinorVersion(), 0);
    EXPECT_EQ(info.ReleaseNumber(), 0);
    EXPECT_EQ(info.BuildNumber(), 32);
}

// The test program itself has no version information.
TEST(ExeInfo, ExecutableWithoutVersionInformationReadsUpdatedAtRunTime)
{
    // Nothing is read at all, so every text is still Unset.
    TExeInfo info;
    for (const QString& text : texts(info))
        EXPECT_EQ(text, Unset);
    EXPECT_EQ(info.property("FileVersion").toString(), Unset);
    // Unset has no dot, so its whole text is the first part and fails to parse, which throws; the
    // parts it lacks give -1 instead.
    EXPECT_THROW(info.MajorVersion(), std::invalid_argument);
    EXPECT_EQ(info.MinorVersion(), -1);
    EXPECT_EQ(info.BuildNumber(), -1);
}

TEST_F(ExeInfoFile, ReadsTheRecordInEveryElfLayout)
{
    struct Layout
    {
        bool wide;
        bool bigEndian;
    };
    // All four combinations of class and byte order must give the same texts.
    for (const Layout layout :
         {Layout{true, false}, Layout{true, true}, Layout{false, false}, Layout{false, true}}) {
        SCOPED_TRACE(testing::Message() << "wide " << layout.wide << ", big-endian " << layout.bigEndian);
        ElfFixture elf;
        elf.wide = layout.wide;
        elf.bigEndian = layout.bigEndian;
        elf.sectionBytes = record(FullRecord);
        const QString path = write(elf.build());

        TExeInfo info;
        info.GetVersionInfoOfApp(path);
        // Texts FullRecord lacks, such as FileDescription and Comments, read as empty rather than
        // Unset once a record is read.
        EXPECT_EQ(texts(info),
                  QStringList({QStringLiteral("Podjetje"), QString(), QStringLiteral("1.2.3.4"), QString(),
                               QString(), QStringLiteral("Znamka"), QStringLiteral("program"),
                               QStringLiteral("Izdelek č"), QString(), QString()}));
        EXPECT_EQ(info.FileType(), 1u);
        // FullRecord's FileDate is 0, so the date falls back to the file's modification time.
        EXPECT_EQ(info.FileCreation(), QFileInfo(path).lastModified());
    }
}

TEST_F(ExeInfoFile, FixedPartAndTranslation)
{
    ElfFixture elf;
    // Of two translations only the first, 1033 1252, counts; in hex it is 040904E4, so that
    // table's 7.1 wins over 9.9.9.9.
    elf.sectionBytes = record({
        {"\\FileFlagsMask", "15"},
        {"\\FileFlags", "43"},
        {"\\FileOS", "262148"},
        {"\\FileType", "2"},
        {"\\FileDate", "133000000000000000"}, // 2022-06-18 04:26:40 UTC
        {"\\VarFileInfo\\Translation", "1033 1252 1060 65001"},
        {"\\StringFileInfo\\040904E4\\FileVersion", "7.1"},
        {"\\StringFileInfo\\0424FDE9\\FileVersion", "9.9.9.9"},
    });
    TExeInfo info;
    info.GetVersionInfoOfApp(write(elf.build()));

    // FileFlags is masked by FileFlagsMask: 43 & 15 gives 11.
    EXPECT_EQ(info.FileFlags(), 43u & 15u);
    EXPECT_EQ(info.FileOS(), 262148u);
    EXPECT_EQ(info.FileType(), 2u);
    EXPECT_EQ(info.FileCreation(), QDateTime(QDate(2022, 6, 18), QTime(4, 26, 40), Qt::UTC));
    // Only the first translation's table counts.
    EXPECT_EQ(info.FileVersion(), QStringLiteral("7.1"));
    EXPECT_EQ(info.MajorVersion(), 7);
    EXPECT_EQ(info.MinorVersion(), 1);
    // "7.1" has two parts, so release and build are -1.
    EXPECT_EQ(info.ReleaseNumber(), -1);
    EXPECT_EQ(info.BuildNumber(), -1);
}

// A record without a translation has no string table: every string is missing, nothing breaks.
TEST_F(ExeInfoFile, RecordWithoutTranslationHasNoStrings)
{
    ElfFixture elf;
    // The FileVersion entry sits under a table key, but with no translation no table is chosen and
    // it is not read.
    elf.sectionBytes = record({{"\\FileType", "1"}, {"\\StringFileInfo\\0424FDE9\\FileVersion", "1.0.0.0"}});
    TExeInfo info;
    info.GetVersionInfoOfApp(write(elf.build()));
    for (const QString& text : texts(info))
        EXPECT_EQ(text, QString());
}

// Files that hold no usable record leave every text at "Updated at run-time".
TEST_F(ExeInfoFile, FilesWithoutARecord)
{
    ElfFixture good;
    good.sectionBytes = record(FullRecord);
    const QByteArray valid = good.build();

    // Each variant copies the good fixture and spoils one thing.
    ElfFixture otherSection = good;
    otherSection.sectionName = ".rodata";
    ElfFixture badMagic = good;
    // Other bytes come before the record, so the section does not start with the magic.
    badMagic.sectionBytes = QByteArray("SOMETHING-ELSE\0", 15) + record(FullRecord);
    ElfFixture emptyRecord = good;
    emptyRecord.sectionBytes = record({});

    QByteArray tableOutside = valid; // the section headers said to lie past the end of the file
    // In this 64-bit little-endian image the section-header offset is bytes 40 to 47; setting byte
    // 45 makes it far larger than the file.
    tableOutside[45] = '\x7F';
    QByteArray sectionOutside = valid; // the record's offset points past the end
    // The record's header is the last of the three 64-byte entries; its offset field starts at
    // +24, and byte 6 of it moves the offset past the end.
    const qsizetype recordHeader = valid.size() - 64;
    sectionOutside[recordHeader + 24 + 6] = '\x7F';
    QByteArray namesOutOfRange = valid; // the name-table index is not a section
    // Byte 62 is the low byte of the name-table index; 9 is beyond the three sections.
    namesOutOfRange[62] = 9;

    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"not ELF", QByteArray("#!/bin/sh\necho hello\n")},
        {"ELF header only", valid.left(16)},
        {"cut before the section headers", valid.left(valid.size() - 10)},
        {"no version section", otherSection.build()},
        {"other data in the section", badMagic.build()},
        {"record without entries", emptyRecord.build()},
        {"section headers outside the file", tableOutside},
        {"section outside the file", sectionOutside},
        {"name table index out of range", namesOutOfRange},
    };
    // Each case replaces the same file, and a fresh TExeInfo shows whether anything at all was
    // taken from it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExeInfo info;
        info.GetVersionInfoOfApp(write(c.bytes));
        EXPECT_EQ(info.FileVersion(), Unset);
        EXPECT_EQ(info.Comments(), Unset);
    }
    TExeInfo missing;
    // A path that does not exist must leave the texts as they were, not fail.
    missing.GetVersionInfoOfApp(dir.filePath(QStringLiteral("no-such-file")));
    EXPECT_EQ(missing.FileVersion(), Unset);
}

// The file version is split on dots: each of the first four parts is parsed on its own, missing
// parts give -1 and a fifth part is ignored.
TEST(ExeInfo, VersionNumbers)
{
    const struct
    {
        const char* fileVersion;
        int major, minor, release, build;
    } cases[] = {
        {"4.0.0.32", 4, 0, 0, 32},
        {"", -1, -1, -1, -1},
        {"4.1", 4, 1, -1, -1},
        {"10.20.30.40.50", 10, 20, 30, 40},
    };
    TExeInfo info;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileVersion);
        // One object serves all cases: setting the version replaces the text, so no earlier case
        // leaks into the next.
        info.SetFileVersion(QString::fromUtf8(c.fileVersion));
        EXPECT_EQ(info.MajorVersion(), c.major);
        EXPECT_EQ(info.MinorVersion(), c.minor);
        EXPECT_EQ(info.ReleaseNumber(), c.release);
        EXPECT_EQ(info.BuildNumber(), c.build);
    }

    // Each number is parsed only when it is asked for: the bad minor part throws, while the major
    // and release parts around it still read.
    info.SetFileVersion(QStringLiteral("4.x.0"));
    EXPECT_EQ(info.MajorVersion(), 4);
    EXPECT_THROW(info.MinorVersion(), std::invalid_argument);
    EXPECT_EQ(info.ReleaseNumber(), 0);
}

// Host names of up to 15 characters are kept whole; longer ones, such as the 16-character
// "racunovodstvo-16", give an empty name rather than a shortened one.
TEST(ExeInfo, ComputerNameHasAtMostFifteenCharacters)
{
    const struct
    {
        const char* host;
        const char* name;
    } cases[] = {
        {"vm", "vm"},
        {"racunovodstvo15", "racunovodstvo15"},
        {"racunovodstvo-16", ""},
        {"a-very-long-host-name.example", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exeinfo::computerNameFromHostName(QString::fromUtf8(c.host)), QString::fromUtf8(c.name))
            << c.host;

    TExeInfo info;
    // ComputerName applies the same rule to the machine's real host name.
    EXPECT_EQ(info.ComputerName(), exeinfo::computerNameFromHostName(QSysInfo::machineHostName()));
}

// The name is the PRETTY_NAME value with its double or single quotes removed and backslash escapes
// undone; a commented line, an empty value or no such line gives "Unknown".
TEST(ExeInfo, OperatingSystemNameFromOsRelease)
{
    const struct
    {
        const char* contents;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"PRETTY_NAME=Alpine\n", "Alpine"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\""},
        {"# PRETTY_NAME=\"commented\"\nNAME=Linux\n", "Unknown"},
        {"PRETTY_NAME=\"\"\n", "Unknown"},
        {"", "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exeinfo::osNameFromOsRelease(c.contents), QString::fromUtf8(c.name)) << c.contents;

    // The expectation is built the same way from the real file, or "Unknown" when it cannot be
    // read.
    TExeInfo info;
    QFile osRelease(QStringLiteral("/etc/os-release"));
    const QString expected = osRelease.open(QIODevice::ReadOnly)
                                 ? exeinfo::osNameFromOsRelease(osRelease.readAll())
                                 : QStringLiteral("Unknown");
    EXPECT_EQ(info.OSName(), expected);
    // Setting the name does not change what is read back.
    info.SetOSName(QStringLiteral("Written"));
    EXPECT_EQ(info.OSName(), expected);
}

TEST(ExeInfo, FoldersAndOwnVersion)
{
    TExeInfo info;
    // WindowsDir and SystemDir are empty here.
    EXPECT_EQ(info.WindowsDir(), QString());
    EXPECT_EQ(info.SystemDir(), QString());
    EXPECT_EQ(info.TempDir(), QDir::tempPath());
    EXPECT_EQ(info.MyDocumentsDir(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(info.Version(), QStringLiteral("1.3.3.0"));
    // Writing through the property system leaves Version unchanged.
    info.setProperty("Version", QStringLiteral("9.9.9.9"));
    EXPECT_EQ(info.property("Version").toString(), QStringLiteral("1.3.3.0"));
}

} // namespace
