#pragma once

#include "common/scramble.h"

#include <QString>

// The settings store: one row of table XSERVICE per setting, named "Nastavitve_" + section + "_" +
// key. Both the name and the value are kept scrambled, as upper-case hexadecimal text.

// The value of a setting, or the empty text when it was never written. Commits nothing.
QString ReadSetting(const QString& section, const QString& key);
// Stores the value, adding the row when there is none, and commits the connection's transaction
// (and with it every other change pending at that moment).
void WriteSetting(const QString& section, const QString& key, const QString& value);
