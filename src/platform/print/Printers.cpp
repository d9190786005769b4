/*
 * Each function opens its own CupsSession for one request and lets its PrintError through;
 * paperBins() checks the name against the installed printers itself, because
 * CupsSession::paperBins() does not.
 */
#include "platform/print/Printers.h"

#include "platform/print/CupsSession.h"

namespace print {

QStringList installedPrinters()
{
    return detail::CupsSession().printers();
}

QString defaultPrinter()
{
    return detail::CupsSession().defaultPrinter();
}

QList<PaperBin> paperBins(const QString& printer)
{
    detail::CupsSession session;
    if (!session.printers().contains(printer))
        throw PrintError(QStringLiteral("Tiskalnik \"%1\" ni nameščen.").arg(printer));
    return session.paperBins(printer);
}

} // namespace print
