#pragma once

#include "platform/print/PrintError.h"

#include <QByteArray>
#include <QString>

namespace print {

// A PDF file to print on a pre-printed form: on A4, one copy, each page exactly as the file lays it
// out (no scaling to the printable area, no centring), from the chosen paper bin.
struct PdfJob
{
    QString printer;      // the queue; empty or not installed: the default printer
    QString fileName;     // the PDF file
    QString title;        // the job's title, as the print queue shows it
    int binPosition = -1; // the bin's position among paperBins() of the queue the job goes to;
                          // -1 or past the end: the printer's own choice of bin
};

// What the server accepted.
struct SubmittedJob
{
    int id = 0;           // the server's job id
    QString printer;      // the queue it went to
    QByteArray inputSlot; // the InputSlot keyword it carries; empty when it names none
};

// Sends the file to the print server as one job and returns when the server holds all of it (the
// printing itself goes on in the server). Throws PrintError when the server cannot be reached,
// when there is neither the named printer nor a default one, when the file cannot be read, and
// when the server refuses the job.
SubmittedJob submitPdf(const PdfJob& job);

} // namespace print
