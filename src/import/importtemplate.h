#pragma once

// Import templates (*.pim): the column mapping of the CSV import form kept in a file, so that it
// can be reused for files of the same layout.
//
// The file has exactly 25 lines, each ended by CR LF, in Windows-1250 without a byte-order mark:
// "[Predloga]", one "name=text" line per text mapping edit and one "name=1" or "name=0" line per
// flag box, in the order of ImportTemplateTextKeys and ImportTemplateFlagKeys. Texts are written
// as they are, without quoting or escaping.
//
// It is read by the rules of Windows profile files: section and key names in any letter case,
// values without their leading and trailing blanks and without one pair of enclosing quotes, cut
// at 2047 characters; the first of repeated keys counts. A missing key reads as an empty text or an
// unticked box.

#include <QByteArray>
#include <QString>
#include <array>

inline constexpr int ImportTemplateTextCount = 20;
inline constexpr int ImportTemplateFlagCount = 4;

// The mapping edits' names, in file order.
extern const std::array<const char*, ImportTemplateTextCount> ImportTemplateTextKeys;
extern const std::array<const char*, ImportTemplateFlagCount> ImportTemplateFlagKeys;

inline constexpr char ImportTemplateSection[] = "Predloga";
inline constexpr int ImportTemplateValueLimit = 2047;

struct ImportTemplate
{
    // Texts[i] belongs to the edit ImportTemplateTextKeys[i], Flags[i] to the box
    // ImportTemplateFlagKeys[i] (true when ticked; an unset box is written as unticked).
    std::array<QString, ImportTemplateTextCount> Texts;
    std::array<bool, ImportTemplateFlagCount> Flags{};

    // The text of the edit with this name (exact case), or nullptr for an unknown name.
    QString* Text(const char* Key);
    const QString* Text(const char* Key) const;
    bool* Flag(const char* Key);
    const bool* Flag(const char* Key) const;

    bool operator==(const ImportTemplate&) const = default;
};

// The file's bytes. A character that Windows-1250 lacks is written as "?"; a line break inside a
// text (single-line edits hold none) is written as a blank, so the file keeps its 25 lines.
QByteArray ImportTemplateToBytes(const ImportTemplate& Template);

// Writes the file, replacing one that exists. Raises std::runtime_error with a message for the
// user when the file cannot be created or written.
void WriteImportTemplate(const QString& FileName, const ImportTemplate& Template);

// Reads a template from a file's bytes (Windows-1250). Bytes without a "[Predloga]" section read
// as an empty template.
ImportTemplate ImportTemplateFromBytes(const QByteArray& Bytes);

// Reads the file. Reports no error: a file that does not exist or cannot be read reads as an
// empty template.
ImportTemplate ReadImportTemplate(const QString& FileName);
