#pragma once

#include <QString>
#include <QtGlobal>

// The settings store: one row of table XSERVICE per setting, named "Nastavitve_" + section + "_" +
// key. Both the name and the value are kept scrambled, as upper-case hexadecimal text.

// The seed every setting is scrambled with. Together with the scrambler's multiplier and addend it
// must never change: rows written with other constants can no longer be found or read.
inline constexpr quint16 SettingsSeed = 0x7A31;

// The value of a setting, or the empty text when it was never written. Commits nothing.
QString ReadSetting(const QString& section, const QString& key);
// Stores the value, adding the row when there is none, and commits the connection's transaction
// (and with it every other change pending at that moment).
void WriteSetting(const QString& section, const QString& key, const QString& value);

// The reversible byte scrambler of the settings: the UTF-8 bytes of the text, each XORed with the
// high byte of a 16-bit key that advances with every stored byte, written as two upper-case
// hexadecimal digits per byte.
QString ScrambleSetting(const QString& text, quint16 seed);
// The inverse. Lower-case digits are accepted, an odd last digit is ignored, and a text with any
// pair that is not hexadecimal gives the empty text. Bytes that are not valid UTF-8 decode to the
// replacement character.
QString UnscrambleSetting(const QString& text, quint16 seed);
