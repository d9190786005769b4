#include "Collation.h"

#include <QLocale>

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
} // namespace

const QCollator& textCollator()
{
    static const QCollator collator = makeTextCollator();
    return collator;
}

} // namespace db
