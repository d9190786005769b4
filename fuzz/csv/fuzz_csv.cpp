// Loads arbitrary bytes with the CSV reader in every way and checks that the ways agree and that
// what the reader writes out loads again as the same values.
//
// Input: byte 0 chooses the separator, the enclosing character and the Enclosing setting; byte 1
// the line break of the write-out and a change of setting before it; the rest is the text.

#include "import/CSV.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using Table = std::vector<std::vector<QString>>;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_csv: %s\n", what);
    std::abort();
}

void Expect(bool condition, const char* what)
{
    if (!condition) {
        Fail(what);
    }
}

struct Outcome
{
    std::optional<QString> error;
    Table table;
};

Table ReadAll(TCsv& csv)
{
    Table table(static_cast<size_t>(csv.LineCount()));
    for (qint32 i = 0; i < csv.LineCount(); ++i) {
        for (qint32 j = 0; j < csv.FieldCount(i); ++j) {
            table[static_cast<size_t>(i)].push_back(csv.Fields(i, j));
        }
    }
    return table;
}

template <typename Load>
Outcome Run(TCsv& csv, Load load)
{
    Outcome outcome;
    try {
        load();
    } catch (const ECsvError& e) {
        outcome.error = QString::fromUtf8(e.what());
        if (csv.LineCount() != 0) {
            Fail("a failed load added lines");
        }
        return outcome;
    }
    outcome.table = ReadAll(csv);
    return outcome;
}

const char16_t Separators[] = {u',', u';', u'\t', u'|', u' ', u'§', u'č', u'"', u'\n', u'\r', u'İ', 0xD83D};
const char16_t Quotes[] = {u'"', u'\'', u'«', u',', u'\r', u'\n', u'č', 0xDE00};

bool Sane(QChar s, QChar q)
{
    auto ok = [](QChar c) { return c != QChar(u'\r') && c != QChar(u'\n') && !c.isSurrogate(); };
    return s != q && ok(s) && ok(q);
}

// Writes the table out, loads it again and compares the values.
void RoundTrip(TCsv& csv, const Table& table, TCsvEndOfLine eol, bool sane)
{
    const QByteArray out = csv.ToUtf8(eol);
    TCsv again(csv.FieldSeparator(), csv.Enclosing(), csv.EnclosingChar());
    const Outcome reloaded = Run(again, [&] { again.LoadUtf8(out); });
    if (!sane) {
        return;
    }
    Expect(!reloaded.error, "the write-out does not load");
    // A write-out that starts with U+FEFF (a first value that starts with it) reads as a
    // byte-order mark: the one text whose values do not come back whole.
    if (!out.startsWith("\xEF\xBB\xBF")) {
        Expect(reloaded.table == table, "the write-out loads as other values");
    }
    Expect(csv.ToString(eol) ==
               QStringDecoder(QStringDecoder::Utf8,
                              QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom)
                   .decode(out)
                   .
                   operator QString(),
           "ToString differs from ToUtf8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const QChar s(Separators[data[0] % std::size(Separators)]);
    const QChar q(Quotes[(data[0] / std::size(Separators)) % std::size(Quotes)]);
    const bool enclosing = data[0] & 0x80;
    const TCsvEndOfLine eol = static_cast<TCsvEndOfLine>(data[1] % 3);
    const int change = (data[1] / 3) % 4;
    const QByteArray text(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const bool sane = Sane(s, q);

    // UTF-8, and the same text decoded first
    TCsv utf8(s, enclosing, q);
    const Outcome a = Run(utf8, [&] { utf8.LoadUtf8(text); });
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF")) {
        // UTF-16 text is refused as bytes; decoded, it would be another text
        Expect(a.error.has_value(), "UTF-16 text is refused");
        return 0;
    }
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    const QString decoded =
        QStringDecoder(QStringDecoder::Utf8,
                       QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom)
            .decode(body);
    TCsv wide(s, enclosing, q);
    const Outcome w = Run(wide, [&] { wide.LoadWideString(decoded); });
    // (a separator that is also the enclosing character or a line break makes values ambiguous)
    Expect(a.error == w.error, "LoadUtf8 and LoadWideString report differently");
    Expect(!sane || a.table == w.table, "LoadUtf8 and LoadWideString give other values");

    if (!a.error) {
        // a change of setting keeps the values
        Table table = a.table;
        switch (change) {
        case 1:
            utf8.SetEnclosing(!enclosing);
            break;
        case 2:
            utf8.SetFieldSeparator(s == QChar(u';') ? QChar(u',') : QChar(u';'));
            break;
        case 3:
            utf8.SetEnclosingChar(q == QChar(u'\'') ? QChar(u'"') : QChar(u'\''));
            break;
        }
        const bool saneNow = Sane(utf8.FieldSeparator(), utf8.EnclosingChar());
        if (sane && saneNow) {
            Expect(ReadAll(utf8) == table, "a change of setting changed the values");
        }
        RoundTrip(utf8, ReadAll(utf8), eol, saneNow);
    }

    // Windows-1250
    TCsv ansi(s, enclosing, q);
    const Outcome n = Run(ansi, [&] { ansi.LoadAnsiString(text); });
    bool ascii = s.unicode() < 0x80 && q.unicode() < 0x80;
    for (const char c : text) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii && sane) {
        Expect(n.error == a.error, "ASCII text: LoadAnsiString and LoadUtf8 report differently");
        Expect(n.table == a.table, "ASCII text: LoadAnsiString and LoadUtf8 give other values");
    }
    if (!n.error) {
        RoundTrip(ansi, n.table, eol, sane);
    }
    return 0;
}
