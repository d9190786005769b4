/*
 * Pure text helpers for reading amounts, padding, removing characters, splitting and trimming.
 * ParseAmountText builds an ASCII copy of the number: takeSign and takeDigits advance one shared
 * position and append to one string. That string then goes to std::from_chars, so the locale only
 * decides which separator and signs are recognised, never how the digits are converted.
 */
#include "common/text.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlankOrControl(QChar c)
{
    // Only the ASCII blank counts as blank; tabs and line breaks are caught as control characters.
    return c == u' ' || c.category() == QChar::Other_Control;
}

// Reads ASCII digits from text at pos into out; returns how many there were.
int takeDigits(const QString& text, qsizetype& pos, std::string& out)
{
    int n = 0;
    while (pos < text.size() && isAsciiDigit(text[pos])) {
        out += static_cast<char>(text[pos].unicode());
        ++pos;
        ++n;
    }
    return n;
}

// Takes a sign at pos: "+" or "-", or the locale's own signs (some locales use U+2212 for minus).
void takeSign(const QString& text, qsizetype& pos, const QLocale& locale, std::string& out)
{
    const QStringView rest = QStringView(text).mid(pos);
    if (rest.startsWith(u'-') || rest.startsWith(locale.negativeSign())) {
        out += '-';
        pos += rest.startsWith(u'-') ? 1 : locale.negativeSign().size();
    } else if (rest.startsWith(u'+') || rest.startsWith(locale.positiveSign())) {
        pos += rest.startsWith(u'+') ? 1 : locale.positiveSign().size();
    }
}

} // namespace

double ParseAmountText(const QString& text)
{
    QString s = text;
    s.remove(u'.');
    s.remove(u' ');

    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    std::string number;
    number.reserve(static_cast<size_t>(s.size()));
    qsizetype pos = 0;

    // With a "," separator, "-1.234,50" becomes "-1234,50" after the removals and "-1234.50" here,
    // which is read as -1234.5.
    takeSign(s, pos, locale, number);
    int digits = takeDigits(s, pos, number);
    // The locale's separator is written as ".", the only form std::from_chars reads.
    if (!decimal.isEmpty() && QStringView(s).mid(pos).startsWith(decimal)) {
        pos += decimal.size();
        number += '.';
        digits += takeDigits(s, pos, number);
    }
    // No digit at all, as in "-" or ",", gives 0 before any exponent is looked at.
    if (digits == 0)
        return 0;
    if (pos < s.size() && (s[pos] == u'e' || s[pos] == u'E')) {
        ++pos;
        number += 'e';
        takeSign(s, pos, locale, number);
        if (takeDigits(s, pos, number) == 0)
            return 0;
    }
    // Anything left over, such as a second separator or a letter, makes the whole text invalid.
    if (pos != s.size())
        return 0;

    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value out of range makes from_chars fail, and the result must also be finite; either
    // failure gives 0.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return 0;
    return value;
}

QString PadText(const QString& source, const QString& fill, PadMode mode, int width)
{
    if (fill.isEmpty() || source.size() >= width)
        return source;
    // As many whole fills as it takes to reach the width.
    const qsizetype times = (width - source.size() + fill.size() - 1) / fill.size();
    return mode == PadMode::Append ? source + fill.repeated(times) : fill.repeated(times) + source;
}

QString RemoveChars(QString text, const QList<QChar>& characters)
{
    for (QChar c : characters)
        text.remove(c, Qt::CaseSensitive);
    return text;
}

QStringList SplitText(const QString& text, const QString& delimiter)
{
    // An empty text gives an empty list, not a list with one empty piece.
    if (text.isEmpty())
        return {};
    if (delimiter.isEmpty() || !text.contains(delimiter))
        return {text};
    return text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

bool IsTextInList(const QString& text, const QStringList& list)
{
    return list.contains(text, Qt::CaseSensitive);
}

QString StripSpacesAndDashes(const QString& text)
{
    return RemoveChars(text, {u'-', u' '});
}

QString TrimBlanksAndControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    // The loop stops at begin, so a text of only blanks gives the empty text.
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}
