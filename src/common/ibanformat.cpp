#include "common/ibanformat.h"

#include "app/dbfrm.h"
#include "common/iban.h"
#include "common/text.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

// The REGEX of the country's SIBAN_FMT row (the first one the database returns), or empty.
QString ibanPattern(const QString& country)
{
    db::Query* q = dbform->getIBANFormat;
    q->close();
    q->paramByName(QStringLiteral("Oznaka")).setValue(country);
    q->open();
    QString pattern;
    try {
        if (!q->isEmpty())
            pattern = q->fieldByName(QStringLiteral("REGEX")).asString();
    } catch (...) {
        q->close();
        throw;
    }
    q->close();
    return pattern;
}

// Runs the pattern as a case-sensitive search: it matches anywhere in the text unless it anchors
// itself. A pattern that does not compile raises an error.
bool matchesPattern(const QString& pattern, const QString& text)
{
    const QRegularExpression re(pattern);
    if (!re.isValid())
        throw std::runtime_error(QStringLiteral("Invalid IBAN pattern \"%1\": %2 at offset %3")
                                     .arg(pattern, re.errorString())
                                     .arg(re.patternErrorOffset())
                                     .toStdString());
    return re.match(text).hasMatch();
}

} // namespace

bool IsValidIban(const QString& iban)
{
    if (TrimBlanksAndControls(iban).isEmpty())
        return true;
    const QString s = RemoveChars(iban, {u'-', u' '});
    if (s.size() < 6)
        return false;
    const QString pattern = ibanPattern(s.left(2));
    if (pattern.isEmpty())
        return false;
    if (!matchesPattern(pattern, s))
        return false;
    return IsValidMod97(s);
}
