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

void foldForSearch(QStringView text, char16_t* out)
{
    const char16_t* fold = foldTable();
    for (const QChar c : text)
        *out++ = fold[c.unicode()];
}

const QCollator& textCollator()
{
    static const QCollator collator = makeTextCollator();
    return collator;
}

} // namespace db
