#pragma once

// Internal to the print layer: the one place that talks to libcups.

#include "platform/print/Printers.h"

#include <cups/cups.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace print::detail {

// One connection to the CUPS server for the length of one operation. Every request that the server
// refuses or does not answer throws PrintError with the server's error text as its detail.
class CupsSession
{
public:
    // Throws PrintError when the server cannot be reached.
    CupsSession();
    ~CupsSession();
    CupsSession(const CupsSession&) = delete;
    CupsSession& operator=(const CupsSession&) = delete;

    http_t* http() const { return m_http; }

    QStringList printers();
    QString defaultPrinter();
    // The queue a job for this name goes to: the name itself when it is installed, else the default
    // printer. Throws PrintError when there is neither.
    QString jobQueue(const QString& name);
    // The bins of an installed queue (no check that it is installed).
    QList<PaperBin> paperBins(const QString& queue);

private:
    http_t* m_http = nullptr;
};

// libcups's text for its last error, or the system's for errno when libcups has none.
QString lastCupsError();

} // namespace print::detail
