/*
 * Scrambles setting texts with a running 16-bit key and reverses that. Each UTF-8 byte is XORed
 * with the key's high byte and written as two hex digits, then the key advances from its old value
 * and the scrambled byte. The key depends only on the seed and the stored bytes, so
 * UnscrambleSetting can rebuild the same key sequence from the hex text alone, provided both sides
 * are given the same seed.
 */
#include "common/scramble.h"

namespace {

// The key schedule of the scrambler. Changing either makes every stored setting unreadable.
constexpr quint16 ScrambleMultiplier = 0x9E37;
constexpr quint16 ScrambleAddend = 0x2B59;

// The scrambled byte is mixed in, not the clear one, so the reader, which only has scrambled
// bytes, advances the key identically; the sum is taken in 32 bits and the cast wraps it back to
// 16.
quint16 nextKey(quint16 key, quint8 stored)
{
    return static_cast<quint16>((static_cast<quint32>(key) + stored) * ScrambleMultiplier + ScrambleAddend);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString ScrambleSetting(const QString& text, quint16 seed)
{
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray clear = text.toUtf8();
    QString result = QStringLiteral(""); // empty, not null: an empty value is stored as ''
    result.reserve(clear.size() * 2);
    quint16 key = seed;
    for (const char c : clear) {
        const auto stored = static_cast<quint8>(static_cast<quint8>(c) ^ (key >> 8));
        result += QLatin1Char(digits[stored >> 4]);
        result += QLatin1Char(digits[stored & 0x0F]);
        key = nextKey(key, stored);
    }
    return result;
}

QString UnscrambleSetting(const QString& text, quint16 seed)
{
    const QString upper = text.toUpper();
    const qsizetype pairs = upper.size() / 2;
    QByteArray clear;
    clear.reserve(pairs);
    quint16 key = seed;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = hexDigit(upper.at(2 * i));
        const int low = hexDigit(upper.at(2 * i + 1));
        // One bad pair rejects the whole text instead of yielding a partly decoded value.
        if (high < 0 || low < 0)
            return QString();
        const auto stored = static_cast<quint8>(high * 16 + low);
        clear.append(static_cast<char>(stored ^ (key >> 8)));
        key = nextKey(key, stored);
    }
    return QString::fromUtf8(clear);
}
