#pragma once

#include <QString>

#include <memory>

namespace report {

class Report;

// Reads a report template from its text: one statement per line, a keyword and its values; blank
// lines and lines starting with '#' are ignored, and so are blanks at the start of a line, which
// may show the nesting. Each statement adds to the last element opened before it:
//
//   report NAME                   the report (the first statement)
//   title TEXT | printer TEXT | printdialog yes|no | scaletosheet yes|no
//   previewzoom PERCENT | previewbuttons NAME... | passes 1|2 | previewcache memory|file
//   variable NAME [VALUE]         a report variable, null without a value
//   dataset NAME SQL              a dataset and the statement it runs
//     param PARAMETER VARIABLE    the dataset's parameter takes the variable's value
//   fontdef NAME FONT             a font that objects name (FONT as under "font" below)
//   page NAME                     the page
//     paper W H | margins LEFT TOP RIGHT BOTTOM | bins FIRST OTHERS
//     onbeforeprint HANDLER | onafterprint HANDLER
//   band NAME masterdata|child|groupheader HEIGHT
//     data DATASET | child BAND | condition EXPRESSION | reprint | onbeforeprint HANDLER
//   text NAME LEFT TOP WIDTH HEIGHT
//     font FONTDEF | font FAMILY SIZE [bold] [italic] [color #RRGGBB]
//     format number PATTERN | format date PATTERN
//     nowrap | align left|center|right top|center|bottom | hidden | onbeforeprint HANDLER
//     line [TEXT]                 the next line of the text, verbatim to the end of the line
//   picture NAME LEFT TOP WIDTH HEIGHT
//     field DATASET.COLUMN | keepaspect yes|no | transparent white|none | hidden | onbeforeprint HANDLER
//   rich NAME LEFT TOP WIDTH HEIGHT
//     field DATASET.COLUMN | fillband | gaps LEFT TOP RIGHT BOTTOM | pagecorner LEFT TOP
//     hidden | onbeforeprint HANDLER
//
// Lengths are millimetres, or pixels of 96 per inch with "px" (9px = 2.38 mm); font sizes are
// points with "pt" or pixels with "px" (9px = 6.75 pt). A value with blanks (a font family) is put
// in double quotes. Throws TemplateError naming the source and the line.
std::unique_ptr<Report> readTemplate(const QString& text, const QString& source);

} // namespace report
