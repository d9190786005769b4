#pragma once

#include <QCollator>
#include <QStringView>
#include <string_view>

namespace db {

// The order in which the program shows texts to people: Slovenian alphabetical order (C, Č, D ...
// S, Š, T ... Z, Ž), other marked letters beside their base letter (Å with A), case aside. It is
// the same whatever the program's or the machine's locale, so a list sorts alike everywhere.
//
// One collator for the whole program, set up on first use. To sort many texts, make a sort key
// of each once and compare the keys.
const QCollator& textCollator();

// Whether the text begins with the prefix as a search by typing expects: case aside, and a letter
// typed without its mark standing for the letter with or without it ("ces" and "ČEŠ" both begin
// "Češka"), while one typed with its mark stands for that letter only ("č" does not begin "Cipér").
bool startsWithIgnoringMarks(QStringView text, QStringView prefix);
// The same for a text given as UTF-8, read only as far as the prefix goes: 1 when it begins with the
// prefix, 0 when not, -1 when its bytes are not plain UTF-8 (ask the text as QString::fromUtf8
// makes it).
int startsWithIgnoringMarksUtf8(std::string_view text, QStringView prefix);

// The form in which that search compares texts: every character on its own, case aside and without
// its mark ("Češka" -> "ceska", "Ålandski" -> "alandski", "đ" -> "d"). A text begins with a typed
// prefix only where its folded form begins with the prefix's folded form; startsWithIgnoringMarks
// then also holds letters typed with their marks to those marks. Writes text.size() characters.
void foldForSearch(QStringView text, char16_t* out);

} // namespace db
