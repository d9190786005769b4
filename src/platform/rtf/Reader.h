#pragma once

// Reads RTF into a QTextDocument: the text with its character formats (font, size, bold,
// italic, underline, strike-out, sub- and superscript, colour), the paragraphs' alignment,
// indents and spacing, bullets and numbering (\listtable and \ls), the page size and margins (Document.h) and
// the merge fields: a bookmark whose text, or an RTF field whose result, is a merge text; tables
// (QTextTable, with merged cells, column widths and cell borders) and pictures (PNG, JPEG,
// device-independent bitmaps and Windows metafiles, Picture.h). What it does not know it skips;
// malformed input gives what could be read of it, never a failure.

#include <QByteArray>
#include <QStringList>

class QTextDocument;

namespace rtf {

// Replaces Document's content with what Rtf holds. A picture that cannot be read (damaged, of a
// kind not read, or larger than any photo) is left out, and a sentence in Slovenian naming it by its
// number among the text's pictures is added to Problems.
void readRtf(const QByteArray& Rtf, QTextDocument& Document, QStringList* Problems = nullptr);

} // namespace rtf
