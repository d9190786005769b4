#pragma once

#include <QString>
#include <stdexcept>

namespace print {

// A failure of printing or of asking about printers: our message in Slovenian, and beside it what
// the print system itself said (its error text), where it said anything. what() holds both, so the
// default error display shows the system's words under ours.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString& message, const QString& detail = QString())
        : std::runtime_error(
              (detail.isEmpty() ? message : message + QLatin1Char('\n') + detail).toStdString()),
          m_message(message), m_detail(detail)
    {
    }
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

// A printer description whose paper bins cannot be told apart: more bin names than bins, because
// two of its InputSlot choices share one keyword. A job could not say which of them it means.
class BinListMismatch : public PrintError
{
public:
    BinListMismatch(const QString& printer, int names, int bins)
        : PrintError(QStringLiteral("Opis tiskalnika \"%1\" (PPD) navaja %2 imen predalov za papir, a le %3 "
                                    "različnih predalov.")
                         .arg(printer)
                         .arg(names)
                         .arg(bins)),
          m_names(names), m_bins(bins)
    {
    }
    int names() const { return m_names; }
    int bins() const { return m_bins; }

private:
    int m_names;
    int m_bins;
};

} // namespace print
