#pragma once

#include <QString>

// The ISO 7064 MOD 97-10 check digits of IBANs and creditor references, and the IBAN's printed
// groups. They report nothing; callers decide how to warn.

// ISO 7064 MOD 97-10 of a text whose first four characters are a two-letter prefix and two check
// digits (an IBAN, or "RF" and a creditor reference). The text is taken exactly as it comes: letters
// A-Z in either case count 10-35, other non-digits count as 0.
bool IsValidMod97(const QString& text);

// The IBAN without blanks and "-" in groups 4-4-4-4-3 joined by blanks when it has 19 characters,
// else the empty text.
QString FormatIbanGroups(const QString& iban);
