#include "common/printerbins.h"

namespace {

// The printer selected last; empty until one is, which stands for the system's default.
QString& selectedPrinter()
{
    static QString name;
    return name;
}

} // namespace

QString CurrentPrinter()
{
    const QString& selected = selectedPrinter();
    return selected.isEmpty() ? print::defaultPrinter() : selected;
}

void SetCurrentPrinter(const QString& printerName)
{
    selectedPrinter() = printerName;
}

void ListPrinterBins(PrinterBinList& list, const QString& printerName)
{
    PrinterBinList bins;
    try {
        if (print::installedPrinters().contains(printerName))
            SetCurrentPrinter(printerName);
        const QString printer = CurrentPrinter();
        if (printer.isEmpty())
            return;
        bins = print::paperBins(printer);
    } catch (const print::BinListMismatch& e) {
        throw print::PrintError(QString::fromLatin1(BinCountMismatchMessage), e.message());
    } catch (const print::PrintError&) {
        return; // the printer's bins cannot be asked for: nothing to list
    }
    if (bins.isEmpty())
        return;
    list = std::move(bins);
}
