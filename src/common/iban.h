#pragma once

#include <QString>

// IBAN checks: the country's pattern from SIBAN_FMT and the ISO 7064 MOD 97-10 check digits.
// They report nothing; callers decide how to warn.

// Whether the IBAN (blanks and "-" anywhere) matches its country's pattern and passes MOD 97-10.
// An empty IBAN, or one of blanks and control characters only, counts as valid. The pattern comes
// from dbform->getIBANFormat, looked up by the first two characters as they stand; a country
// without a pattern fails. A pattern that does not compile raises an error.
bool IsValidIban(const QString& iban);

// ISO 7064 MOD 97-10 of a text whose first four characters are a two-letter prefix and two check
// digits (an IBAN, or "RF" and a creditor reference). The text is taken exactly as it comes: letters
// A-Z in either case count 10-35, other non-digits count as 0.
bool IsValidMod97(const QString& text);

// The IBAN without blanks and "-" in groups 4-4-4-4-3 joined by blanks when it has 19 characters,
// else the empty text.
QString FormatIbanGroups(const QString& iban);
