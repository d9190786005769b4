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

bool ListPrinterBins(PrinterBinList& list, const QString& printerName, QString* failure)
{
    PrinterBinList bins;
    try {
        if (print::installedPrinters().contains(printerName))
            SetCurrentPrinter(printerName);
        const QString printer = CurrentPrinter();
        if (printer.isEmpty())
            return true;
        bins = print::paperBins(printer);
    } catch (const print::BinListMismatch& e) {
        throw print::PrintError(QString::fromLatin1(BinCountMismatchMessage), e.message());
    } catch (const print::PrintError& e) {
        // The printer's bins cannot be asked for: nothing to list.
        if (failure)
            *failure = e.message();
        return false;
    }
    if (!bins.isEmpty())
        list = std::move(bins);
    return true;
}
