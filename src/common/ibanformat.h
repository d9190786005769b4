#pragma once

#include <QString>

// The IBAN check against the country's pattern kept in table SIBAN_FMT. It reports nothing;
// callers decide how to warn.

// Whether the IBAN (blanks and "-" anywhere) matches its country's pattern and passes MOD 97-10.
// An empty IBAN, or one of blanks and control characters only, counts as valid. The pattern comes
// from dbform->getIBANFormat, looked up by the first two characters as they stand; a country
// without a pattern fails. A pattern that does not compile raises an error.
bool IsValidIban(const QString& iban);
