#pragma once

#include "platform/print/PrintJob.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace report {
class PreparedReport;
class Report;
} // namespace report
namespace ui {
class DataGrid;
}

// The print commands' shared steps and the two direct prints of the main window.

// The values of a field in the rows selected in a grid, as text joined by "," without blanks or
// quotes ("12,15,16"), in the grid's order; with no row selected, the field's value in the current
// record of the grid's dataset. The grid must show a column of the field (std::runtime_error if not).
QString GetSelectedFieldValues(ui::DataGrid& view, const QString& fieldName);
// The same values one by one.
QStringList selectedFieldValues(ui::DataGrid& view, const QString& fieldName);

// The most values the database takes in one "in (...)" list.
constexpr int kMaxIdsPerStatement = 1500;

// The statements that read the orders with these IDs: "Select * From DObrazci Where ID in (...)",
// one for every kMaxIdsPerStatement IDs, in the order the IDs come.
QStringList selectOrdersStatements(const QStringList& ids);

// Points the report's dataset Obrazci at the orders selected in the grid (the main window's grid of
// orders). Up to kMaxIdsPerStatement orders it reads one statement; a larger selection is read by a
// statement for every kMaxIdsPerStatement of them, one after another, so that every selected order
// is printed.
void SelectOrdersToPrint(report::Report& report, ui::DataGrid& view);

// Sets the report up from the settings of a print layout ("3na1", "1na1", "1nadopis"), section
// "tiskanje": its printer, the page's bin for every sheet (the stored bin position + 1; 1 when the
// setting is empty or not a whole number) and its top and left margins (whole millimetres, negative
// ones too; defaultOffset when a setting is empty or not a whole number).
void ApplyPrintSettings(report::Report& report, const QString& layout, int defaultOffset);

// A direct print of the orders selected in the grid in a print layout ("3na1" or "1na1"): the
// layout's settings, the selected orders, the report prepared and its sheets sent to the printer
// without a dialog, one copy. Nothing happens while the orders dataset is empty. The sheets travel as
// a PDF file (removed again whatever happens) to the printer's queue with the bin at the position
// the page's bin code - 1 names among the queue's bins; errors of the print system are thrown as
// print::PrintError. When a signal asks the program to end (endRequested()), the run stops at the
// next order and nothing is sent.
void DirectPrint(const QString& layout, ui::DataGrid& view);

// Sends sheets from..to (to = -1: the last) of a prepared report to a printer as one PDF job, one
// copy, titled as given: the queue named (empty or not installed: the default printer),
// from the bin at the position the first of the sheets' bin code - 1 names among the queue's bins (bin
// code 0: the printer's own choice). The PDF is a temporary file, removed again whatever happens.
// Nothing is sent when the range holds no sheet, or when a signal asks the program to end. Errors of the
// print system are thrown as print::PrintError.
void SubmitSheets(const report::PreparedReport& sheets, const QString& printer, const QString& title,
                  int from = 0, int to = -1);

// Shows the sheets of the report's last run in the preview, modal, until the user closes it. Its
// print button asks only which sheets to print and sends them with SubmitSheets to the report's
// printer, so that they come from the bin of its page as a direct print's sheets do.
void PreviewWithJobPrinting(const report::Report& report, QWidget* parent);

// How the print commands hand their PDF file to the print system: print::submitPdf, or a test's stand-in
// (an empty function puts submitPdf back). The file exists only while the call lasts.
using JobSubmitter = std::function<print::SubmittedJob(const print::PdfJob& job)>;
void setJobSubmitter(JobSubmitter submitter);
