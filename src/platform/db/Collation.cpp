#include "Collation.h"

#include <QLocale>
#include <QString>

#include <memory>

namespace db {

namespace {
QCollator makeTextCollator()
{
    QCollator collator(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator sets itself up on first use; do it here, once, so that later use only reads.
    collator.compare(QStringLiteral("a"), QStringLiteral("b"));
    return collator;
}
// Every character of the basic plane without case and without the marks on it: the small letter
// of its canonical decomposition's base ("Č" -> "c", "Å" -> "a"), "đ" for "d".
const char16_t* foldTable()
{
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (char32_t u = 0; u < 0x10000; ++u) {
            QChar c(static_cast<char16_t>(u));
            if (c.isSurrogate()) {
                t[u] = static_cast<char16_t>(u);
                continue;
            }
            while (c.decompositionTag() == QChar::Canonical) {
                const QString d = c.decomposition();
                if (d.isEmpty() || d.at(0) == c)
                    break;
                c = d.at(0);
            }
            c = c.toCaseFolded();
            if (c == u'\u0111') // đ, which has no decomposition
                c = u'd';
            t[u] = c.unicode();
        }
        return t;
    }();
    return table.get();
}
} // namespace

bool startsWithIgnoringMarks(QStringView text, QStringView prefix)
{
    if (prefix.size() > text.size())
        return false;
    const char16_t* fold = foldTable();
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const QChar typed = prefix[i];
        if (fold[text[i].unicode()] != fold[typed.unicode()])
            return false;
        // A letter typed with its mark finds only that letter: "č" finds Čad, not Cipér.
        const QChar typedFolded = typed.toCaseFolded();
        if (typedFolded.unicode() != fold[typed.unicode()] && text[i].toCaseFolded() != typedFolded)
            return false;
    }
    return true;
}

int startsWithIgnoringMarksUtf8(std::string_view text, QStringView prefix)
{
    char16_t units[2 * 64];
    // QString::fromUtf8 drops a byte order mark at the start
    if (prefix.size() > 64 || text.starts_with("\xEF\xBB\xBF"))
        return -1;
    const char16_t* fold = foldTable();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    qsizetype n = 0;
    while (n < prefix.size()) {
        if (p == end)
            return 0; // shorter than the prefix
        const unsigned char b = *p;
        if (b < 0x80) {
            // most texts: a letter that differs settles it at once
            if (fold[b] != fold[prefix[n].unicode()])
                return 0;
            units[n++] = b;
            ++p;
            continue;
        }
        char32_t c;
        int length;
        if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            length = 4;
        } else {
            return -1;
        }
        if (end - p < length)
            return -1;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return -1;
            c = c << 6 | (p[i] & 0x3F);
        }
        // overlong forms, encoded surrogates and what lies past the last plane
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return -1;
        p += length;
        if (c < 0x10000) {
            units[n++] = static_cast<char16_t>(c);
        } else {
            units[n++] = QChar::highSurrogate(c);
            units[n++] = QChar::lowSurrogate(c);
        }
    }
    return startsWithIgnoringMarks(QStringView(units, n), prefix) ? 1 : 0;
}

void foldForSearch(QStringView text, char16_t* out)
{
    const char16_t* fold = foldTable();
    for (const QChar c : text)
        *out++ = fold[c.unicode()];
}

namespace {
uint8_t initialOfFolded(char16_t folded)
{
    if (folded < 0x80)
        return folded == 0 ? anyInitial : static_cast<uint8_t>(folded);
    return static_cast<uint8_t>(0x80 + folded % 127); // 0x80..0xFE
}
} // namespace

uint8_t searchInitial(std::string_view text)
{
    if (text.empty())
        return noInitial;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    char32_t c;
    if (p[0] < 0x80) {
        c = p[0];
    } else if (p[0] >= 0xC2 && p[0] <= 0xDF && text.size() >= 2 && (p[1] & 0xC0) == 0x80) {
        c = (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF && text.size() >= 3 && (p[1] & 0xC0) == 0x80 &&
               (p[2] & 0xC0) == 0x80) {
        c = (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        // overlong forms, encoded surrogates, and a byte order mark, which QString::fromUtf8 drops
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFEFF)
            return anyInitial;
    } else {
        return anyInitial; // beyond the basic plane, or not plain UTF-8
    }
    return initialOfFolded(foldTable()[c]);
}

uint8_t searchInitial(QChar typed)
{
    return typed.isSurrogate() ? anyInitial : initialOfFolded(foldTable()[typed.unicode()]);
}

const QCollator& textCollator()
{
    static const QCollator collator = makeTextCollator();
    return collator;
}

} // namespace db
