#pragma once

#include <QCollator>
#include <QStringView>
#include <cstdint>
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

// A byte that stands for a text's first character as that search folds it, so that a search can
// pass over texts without reading them: a text begins with a typed text only where its byte is the
// typed text's (searchInitial of its first character) or anyInitial. Texts that fold their first
// characters alike have the same byte, and some that fold them differently do too.
constexpr uint8_t anyInitial = 0;   // not worked out: a typed text may begin it
constexpr uint8_t noInitial = 0xFF; // an empty text, which no typed text begins
// Of a text given as UTF-8 as QString::fromUtf8 reads it.
uint8_t searchInitial(std::string_view text);
// Of a typed text's first character; anyInitial when the byte cannot tell texts apart.
uint8_t searchInitial(QChar typed);

} // namespace db
