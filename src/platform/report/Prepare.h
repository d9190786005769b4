#pragma once

namespace report {

class PreparedReport;
class Report;

// Places the bands of the report's pages on sheets (the datasets open, at their first rows). Throws
// on the first error; the sheets made until then, the one being filled included, stay in out. A
// sheet on which no band was placed is not kept.
void runReport(Report& report, PreparedReport& out);

} // namespace report
