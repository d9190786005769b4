#pragma once

// Writes a QTextDocument as RTF that word processors read: code page 1250 with each character
// outside ASCII as \uN followed by its Windows-1250 byte (or "?") for readers without Unicode;
// the fonts and colours in their tables; each run of text in a group of its own; lists in a
// list table, each item with its mark in \listtext for readers without lists; the page size
// and margins of the document (Document.h); each merge field as its text within a bookmark;
// tables row by row (\trowd ... \cellx, \cell, \row) with merges (\clmgf/\clmrg across,
// \clvmgf/\clvmrg down) and cell borders; pictures as {\*\shppict{\pict ...}} in the bytes they
// were read or inserted as, with how text flows around them in an ignorable {\*\trvwrapN} that
// other readers pass over.

#include <QByteArray>

class QTextDocument;

namespace rtf {

QByteArray writeRtf(const QTextDocument& Document);

} // namespace rtf
