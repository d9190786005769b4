#pragma once

#include "platform/print/PrintError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The printers of the print system (CUPS) and their paper bins. Every call asks the CUPS server
// that the client library names: CUPS_SERVER, else client.conf, else the local socket. A server
// that cannot be reached, and any request it refuses, throw PrintError.
namespace print {

// One paper bin of a printer: one choice of its PPD's InputSlot option.
struct PaperBin
{
    QString name;       // the choice's text for people, cut to 24 characters
    QByteArray keyword; // the choice itself, what a job names as its InputSlot
    int position = 0;   // its place among the choices, in the PPD's order, from 0

    bool operator==(const PaperBin&) const = default;
};

// The longest bin name kept, in characters.
constexpr int paperBinNameLength = 24;

// The names of the installed printers (and classes), in the order the server lists them.
QStringList installedPrinters();

// The default printer's name; empty when none is set.
QString defaultPrinter();

// The paper bins of an installed printer, in its PPD's order. A printer without a PPD, or whose PPD
// has no InputSlot option, has none. Throws PrintError when the name (letter case counts) is not an
// installed printer or its PPD cannot be read, BinListMismatch when two choices share a keyword.
QList<PaperBin> paperBins(const QString& printer);

} // namespace print
