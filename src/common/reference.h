#pragma once

#include <QString>

// Payment reference checks: the Slovenian models "SI00" to "SI99" with their MOD 11 check digits,
// and the international creditor reference "RF" (ISO 11649) with MOD 97-10. They report nothing.

// Whether the reference is valid under the model. Both empty (after trimming blanks and control
// characters) is valid; a reference of more than 22 characters never is.
bool IsValidReference(const QString& model, const QString& reference);

// Whether the last character is the MOD 11 check digit of the characters before it (at most 13
// characters in all; non-digits count as 0).
bool IsValidMod11(const QString& text);

// The digit 0-9 that, appended to the text, makes it pass IsValidMod11; -1 for more than 12
// characters.
int ComputeMod11CheckDigit(const QString& text);

// The ISO 11649 check digits of a reference (2 to 98): the number whose two-digit form between
// "RF" and the reference makes the whole pass IsValidMod97.
int ComputeRfCheckDigits(const QString& reference);
