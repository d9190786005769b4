#include "common/iban.h"

#include "common/text.h"

namespace {

// Feeds one character into the running MOD 97 remainder.
int mod97Step(int r, QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return (r * 10 + (u - u'0')) % 97;
    int letter = -1;
    if (u >= u'A' && u <= u'Z')
        letter = u - u'A' + 10;
    else if (u >= u'a' && u <= u'z')
        letter = u - u'a' + 10;
    if (letter >= 0) {
        r = (r * 10 + letter / 10) % 97;
        return (r * 10 + letter % 10) % 97;
    }
    return (r * 10) % 97; // anything else counts as the digit 0
}

} // namespace

bool IsValidMod97(const QString& text)
{
    // The first four characters go to the end; a text of four characters or fewer stays as it is.
    const qsizetype n = text.size();
    const qsizetype start = n > 4 ? 4 : 0;
    int r = 0;
    for (qsizetype i = start; i < n; ++i)
        r = mod97Step(r, text[i]);
    for (qsizetype i = 0; i < start; ++i)
        r = mod97Step(r, text[i]);
    return r == 1;
}

QString FormatIbanGroups(const QString& iban)
{
    const QString s = StripSpacesAndDashes(iban);
    if (s.size() != 19)
        return QString();
    return s.mid(0, 4) + u' ' + s.mid(4, 4) + u' ' + s.mid(8, 4) + u' ' + s.mid(12, 4) + u' ' + s.mid(16, 3);
}
