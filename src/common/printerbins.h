#pragma once

#include "platform/print/Printers.h"

#include <QList>
#include <QString>

// The paper bins of a printer as the settings form lists them, and the application's current
// printer that the listing follows.

// A list of bin names, each with its bin beside it: the name is the item's text, the bin's keyword
// and position are its value.
using PrinterBinList = QList<print::PaperBin>;

// The message of a printer whose numbers of bin names and of bins differ.
inline constexpr const char* BinCountMismatchMessage =
    "DeviceCapabilities reports different number of bins and bin names!";

// Lists the paper bins of the current printer into the list. An installed printer named exactly
// printerName (letter case counts) becomes the current printer first; any other name leaves the
// current printer as it was. The list gets the bins in the printer's order and nothing else; when
// the printer has no bins, or they cannot be asked for (no current printer, a print server that does
// not answer, a description that cannot be read), the list is left as it was passed. A description
// whose bin names and bins differ in number throws print::PrintError with BinCountMismatchMessage as
// its message and the list is not touched.
//
// Returns false when the bins could not be asked for (a print server that does not answer, a
// description that cannot be read): the list then says nothing about the printer's bins, and
// failure, when given, gets our sentence that tells why (the print system's words are left out).
bool ListPrinterBins(PrinterBinList& list, const QString& printerName, QString* failure = nullptr);

// The current printer: the one ListPrinterBins (or SetCurrentPrinter) last selected, else the
// system's default printer (empty when there is none).
QString CurrentPrinter();
// Makes the named printer the current one; an empty name goes back to the system's default.
void SetCurrentPrinter(const QString& printerName);
