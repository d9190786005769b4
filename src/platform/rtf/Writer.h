#pragma once

// Writes a QTextDocument as RTF that word processors read: code page 1250 with each character
// outside ASCII as \uN followed by its Windows-1250 byte (or "?") for readers without Unicode;
// the fonts and colours in their tables; each run of text in a group of its own; lists in a
// list table, each item with its mark in \listtext for readers without lists; the page size
// and margins of the document (Document.h); each merge field as its text within a bookmark.

#include <QByteArray>

class QTextDocument;

namespace rtf {

QByteArray writeRtf(const QTextDocument& Document);

} // namespace rtf
