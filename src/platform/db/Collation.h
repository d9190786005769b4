#pragma once

#include <QCollator>

namespace db {

// The order in which the program shows texts to people: Slovenian alphabetical order (C, Č, D ...
// S, Š, T ... Z, Ž), other marked letters beside their base letter (Å with A), case aside. It is
// the same whatever the program's or the machine's locale, so a list sorts alike everywhere.
//
// One collator for the whole program, set up on first use. To sort many texts, make a sort key
// of each once and compare the keys.
const QCollator& textCollator();

} // namespace db
