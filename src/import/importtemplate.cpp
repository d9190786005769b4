/*
 * Reads and writes the import mapping as a profile file: one bracketed section header, then one
 * key=value line per text and per flag, ending in CRLF, with texts stored as single ANSI bytes.
 * The two key arrays give each index of Texts and Flags its key, and the lookup, writing and
 * reading all go by that index. Reading takes only the first section whose name matches
 * ImportTemplateSection, ignoring case, and the first of repeated keys.
 */
#include "import/importtemplate.h"

#include "import/CSVCodePage.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>
#include <stdexcept>
#include <utility>

// Index i here is index i of Texts: ImportTemplateToBytes writes the keys in this order, and Text
// and ImportTemplateFromBytes map a key back to its index.
const std::array<const char*, ImportTemplateTextCount> ImportTemplateTextKeys = {
    "edtPlacnikIBAN",
    "edtPlacnikReferenca1Plain",
    "edtPlacnikReferenca2Plain",
    "edtPlacnikIme",
    "edtPlacnikNaslov",
    "edtPlacnikPostna",
    "edtPlacnikKraj",
    "edtKodaNamena",
    "edtNamen",
    "edtZnesekPlain",
    "edtDatum",
    "edtPrejemnikBIC",
    "edtPrejemnikIBAN",
    "edtPrejemnikReferenca1Plain",
    "edtPrejemnikReferenca2Plain",
    "edtPrejemnikIme",
    "edtPrejemnikNaslov",
    "edtPrejemnikDrzava",
    "edtPrejemnikPostna",
    "edtPrejemnikKraj",
};

const std::array<const char*, ImportTemplateFlagCount> ImportTemplateFlagKeys = {
    "edtPolog",
    "edtDvig",
    "edtNujno",
    "edtIzjava",
};

QString* ImportTemplate::Text(const char* Key)
{
    // The non-const lookup reuses the const one; the cast only gives back a pointer into this
    // non-const object.
    return const_cast<QString*>(std::as_const(*this).Text(Key));
}

const QString* ImportTemplate::Text(const char* Key) const
{
    // Linear search matching the key exactly, case included (unlike the reader); an unknown key
    // gives nullptr.
    for (int i = 0; i < ImportTemplateTextCount; ++i) {
        if (std::strcmp(ImportTemplateTextKeys[i], Key) == 0) {
            return &Texts[i];
        }
    }
    return nullptr;
}

bool* ImportTemplate::Flag(const char* Key)
{
    return const_cast<bool*>(std::as_const(*this).Flag(Key));
}

const bool* ImportTemplate::Flag(const char* Key) const
{
    for (int i = 0; i < ImportTemplateFlagCount; ++i) {
        if (std::strcmp(ImportTemplateFlagKeys[i], Key) == 0) {
            return &Flags[i];
        }
    }
    return nullptr;
}

namespace {

void AppendAnsi(QByteArray& Out, const QString& Text)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // A line break inside a value would start a new line of the file, so it is written as a
        // space and the value stays on its own key line.
        if (c == u'\r' || c == u'\n') {
            Out += ' ';
            continue;
        }
        // A surrogate pair is one character outside the byte page, so it becomes a single "?"; a
        // lone surrogate goes on to AnsiByteOf.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            ++i; // one character, one "?"
            Out += '?';
            continue;
        }
        // ASCII is written unchanged; any other character takes its page byte, or "?" when
        // AnsiByteOf has none (a negative result).
        const int b = c.unicode() < 0x80 ? c.unicode() : csv::AnsiByteOf(c);
        Out += b < 0 ? '?' : static_cast<char>(b);
    }
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString Trimmed(QStringView Text)
{
    // Only spaces and tabs count as blanks here; other whitespace stays part of the value.
    qsizetype from = 0;
    qsizetype to = Text.size();
    while (from < to && IsBlank(Text[from])) {
        ++from;
    }
    while (to > from && IsBlank(Text[to - 1])) {
        --to;
    }
    return Text.mid(from, to - from).toString();
}

// A value as a profile-file read gives it: without blanks around it, one pair of enclosing quotes
// taken off, cut to the reader's buffer.
QString ProfileValue(QStringView Raw)
{
    QString value = Trimmed(Raw);
    // "'abc'" and "\"abc\"" both give abc; quotes that do not match, or a single quote character
    // alone, stay as they are.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    // The cut comes after the quotes are removed, so the limit applies to the inner text.
    value.truncate(ImportTemplateValueLimit);
    return value;
}

} // namespace

QByteArray ImportTemplateToBytes(const ImportTemplate& Template)
{
    QByteArray out;
    out += '[';
    out += ImportTemplateSection;
    out += "]\r\n";
    for (int i = 0; i < ImportTemplateTextCount; ++i) {
        out += ImportTemplateTextKeys[i];
        out += '=';
        AppendAnsi(out, Template.Texts[i]);
        out += "\r\n";
    }
    for (int i = 0; i < ImportTemplateFlagCount; ++i) {
        out += ImportTemplateFlagKeys[i];
        out += Template.Flags[i] ? "=1\r\n" : "=0\r\n";
    }
    return out;
}

void WriteImportTemplate(const QString& FileName, const ImportTemplate& Template)
{
    const QByteArray bytes = ImportTemplateToBytes(Template);
    QSaveFile file(FileName);
    // When no temporary file can be made beside the target, QSaveFile writes the target directly,
    // so a failed write may leave it partly written.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(QStringLiteral("Datoteke \"%1\" ni mogoče ustvariti. %2")
                                     .arg(FileName, file.errorString())
                                     .toStdString());
    }
    // A short write and a failed commit both raise, and with a temporary file the old file is
    // kept.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(QStringLiteral("Datoteke \"%1\" ni mogoče zapisati. %2")
                                     .arg(FileName, file.errorString())
                                     .toStdString());
    }
}

ImportTemplate ImportTemplateFromBytes(const QByteArray& Bytes)
{
    // Every byte maps through the Windows-1250 table, so any input decodes without error.
    const csv::AnsiCodePage& page = csv::Windows1250();
    QString text;
    text.reserve(Bytes.size());
    for (const char b : Bytes) {
        text += QChar(page.Unicode[static_cast<unsigned char>(b)]);
    }

    // The keys of the first section named "Predloga", the first of repeated keys counting.
    const QString section = QString::fromLatin1(ImportTemplateSection);
    std::array<bool, ImportTemplateTextCount> textSeen{};
    std::array<bool, ImportTemplateFlagCount> flagSeen{};
    std::array<QString, ImportTemplateFlagCount> flagValues;
    ImportTemplate result;
    enum
    {
        Before,
        Inside,
        After
    } state = Before;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        QStringView content = line;
        if (content.endsWith(u'\r')) {
            content.chop(1);
        }
        const QString trimmed = Trimmed(content);
        // A header needs a "]" after the "["; a line with "[" but no "]" is handled as an ordinary
        // line.
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.lastIndexOf(u']');
            if (close > 0) {
                // The first header after the wanted section moves to After, and the next ordinary
                // line then ends the read; headers before it that do not match leave the state at
                // Before.
                if (state == Inside) {
                    state = After;
                } else if (state == Before && Trimmed(QStringView(trimmed).mid(1, close - 1))
                                                      .compare(section, Qt::CaseInsensitive) == 0) {
                    state = Inside;
                }
                continue;
            }
        }
        if (state != Inside) {
            if (state == After) {
                break;
            }
            continue;
        }
        // The key is the text before the first "=", so a value may itself contain "="; lines
        // without "=" are skipped.
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        const QString key = Trimmed(QStringView(trimmed).left(equals));
        const QStringView raw = QStringView(trimmed).mid(equals + 1);
        // Keys match without regard to case; the seen flags keep the first value of a repeated
        // key.
        for (int i = 0; i < ImportTemplateTextCount; ++i) {
            if (!textSeen[i] &&
                key.compare(QLatin1String(ImportTemplateTextKeys[i]), Qt::CaseInsensitive) == 0) {
                textSeen[i] = true;
                result.Texts[i] = ProfileValue(raw);
            }
        }
        for (int i = 0; i < ImportTemplateFlagCount; ++i) {
            if (!flagSeen[i] &&
                key.compare(QLatin1String(ImportTemplateFlagKeys[i]), Qt::CaseInsensitive) == 0) {
                flagSeen[i] = true;
                flagValues[i] = ProfileValue(raw);
            }
        }
    }
    for (int i = 0; i < ImportTemplateFlagCount; ++i) {
        // Only the exact value "1" ticks a flag; a missing key, "0", "true" or " 1 " inside quotes
        // all leave it unticked.
        result.Flags[i] = flagValues[i] == u"1";
    }
    return result;
}

ImportTemplate ReadImportTemplate(const QString& FileName)
{
    QFile file(FileName);
    // A file that cannot be opened gives the default, empty mapping rather than an error.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return ImportTemplateFromBytes(file.readAll());
}
