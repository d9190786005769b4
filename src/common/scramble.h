#pragma once

#include <QString>
#include <QtGlobal>

// The settings' reversible scrambler: names and values of settings are kept in XSERVICE as
// upper-case hexadecimal text of scrambled bytes.

// The seed every setting is scrambled with. Together with the scrambler's multiplier and addend it
// must never change: rows written with other constants can no longer be found or read.
inline constexpr quint16 SettingsSeed = 0x7A31;

// The reversible byte scrambler of the settings: the UTF-8 bytes of the text, each XORed with the
// high byte of a 16-bit key that advances with every stored byte, written as two upper-case
// hexadecimal digits per byte.
QString ScrambleSetting(const QString& text, quint16 seed);
// The inverse. Lower-case digits are accepted, an odd last digit is ignored, and a text with any
// pair that is not hexadecimal gives the empty text. Bytes that are not valid UTF-8 decode to the
// replacement character.
QString UnscrambleSetting(const QString& text, quint16 seed);
