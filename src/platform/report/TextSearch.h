#pragma once

#include <QRectF>
#include <QString>

#include <optional>

namespace report {

class PreparedReport;

// A place in the text of prepared sheets: a character of one text run, or of a rich text.
struct TextPosition
{
    int page = 0;
    int item = 0;  // the run's (or rich text's) index among the sheet's items
    int start = 0; // the character's index in the run's text, or its position in the rich text
};

// An occurrence of a searched text.
struct TextMatch
{
    TextPosition at;
    int length = 0;
    QRectF box;           // mm on the sheet: the matched characters from the top of the line to its bottom
    bool wrapped = false; // found only after going on from the first sheet
};

// The first occurrence of text at or after a position, run by run in drawing order and sheet after
// sheet; past the last sheet the search goes on from the first, up to the position. Letter case does
// not count (č finds Č). A text is found within one line as it was set, not across lines; the lines
// of rich text (a letter) are searched as well as the text runs.
std::optional<TextMatch> findText(const PreparedReport& report, const QString& text, TextPosition from);

} // namespace report
