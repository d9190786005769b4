#include "platform/print/CupsSession.h"

#include "platform/print/PrintError.h"

#include <cups/ppd.h>

#include <QDir>
#include <QSet>
#include <QTemporaryFile>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <memory>

namespace print::detail {

namespace {

// How long to wait for the server to take a connection, and then for each answer.
constexpr int connectTimeoutMs = 15000;
constexpr double answerTimeoutSeconds = 60.0;

// A server that asks for a password gets none: the request fails with its message. libcups's own
// answer would be to ask on the terminal, and wait there, unseen, while the window waits too.
const char* noPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

struct IppDelete
{
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

bool failed(ipp_status_t status)
{
    return status > IPP_STATUS_OK_CONFLICTING;
}

// A bin name as long as the form's bin names may be: 24 characters, not UTF-16 units.
QString cutBinName(const QString& text)
{
    const QList<uint> characters = text.toUcs4();
    if (characters.size() <= paperBinNameLength)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), paperBinNameLength);
}

// The PPD interface of libcups is marked deprecated in favour of the IPP destination API, but only
// the PPD names a bin by its InputSlot keyword and its own text; the IPP attributes give the
// server's mapping of them (media-source) instead.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

struct PpdClose
{
    void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};

QList<PaperBin> readPaperBins(const QString& queue, const QString& ppdPath)
{
    std::unique_ptr<ppd_file_t, PpdClose> ppd(ppdOpenFile(QFile::encodeName(ppdPath).constData()));
    if (!ppd) {
        int line = 0;
        const ppd_status_t status = ppdLastError(&line);
        QString reason = QString::fromUtf8(ppdErrorString(status));
        if (line > 0)
            reason += QStringLiteral(" (vrstica %1)").arg(line);
        throw PrintError(QStringLiteral("Opisa tiskalnika \"%1\" (PPD) ni mogoče prebrati.").arg(queue),
                         reason);
    }
    const ppd_option_t* option = ppdFindOption(ppd.get(), "InputSlot");
    if (!option)
        return {};
    QList<PaperBin> bins;
    QSet<QByteArray> keywords;
    for (int i = 0; i < option->num_choices; ++i) {
        // ppdOpenFile has turned the texts into UTF-8, whatever the PPD's LanguageEncoding.
        const ppd_choice_t& choice = option->choices[i];
        PaperBin bin{cutBinName(QString::fromUtf8(choice.text)), QByteArray(choice.choice), i};
        keywords.insert(bin.keyword);
        bins.append(bin);
    }
    if (keywords.size() != bins.size())
        throw BinListMismatch(queue, int(bins.size()), int(keywords.size()));
    return bins;
}

#pragma GCC diagnostic pop

} // namespace

QString lastCupsError()
{
    const int error = errno;
    const char* text = cupsLastErrorString();
    if (text && *text && cupsLastError() != IPP_STATUS_OK)
        return QString::fromUtf8(text);
    return QString::fromLocal8Bit(std::strerror(error));
}

CupsSession::CupsSession()
{
    cupsSetPasswordCB2(noPassword, nullptr);
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectTimeoutMs,
                          nullptr);
    if (!m_http) {
        const QString why = lastCupsError();
        // The server as libcups names it: a local socket by its path, anything else with its port.
        QString server = QString::fromUtf8(cupsServer());
        if (!server.startsWith(QLatin1Char('/')))
            server += QStringLiteral(":%1").arg(ippPort());
        throw PrintError(QStringLiteral("Tiskalniški strežnik CUPS ni dosegljiv."),
                         QStringLiteral("%1: %2").arg(server, why));
    }
    httpSetTimeout(m_http, answerTimeoutSeconds, nullptr, nullptr);
}

CupsSession::~CupsSession()
{
    httpClose(m_http);
}

QStringList CupsSession::printers()
{
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    const IppPtr response(cupsDoRequest(m_http, request, "/"));
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) // the server has no printer at all
        return {};
    if (!response || failed(status))
        throw PrintError(QStringLiteral("Seznama tiskalnikov ni mogoče prebrati."), lastCupsError());
    QStringList names;
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get()))
        if (ippGetGroupTag(a) == IPP_TAG_PRINTER &&
            (ippGetValueTag(a) == IPP_TAG_NAME || ippGetValueTag(a) == IPP_TAG_NAMELANG) &&
            std::strcmp(ippGetName(a), "printer-name") == 0)
            names << QString::fromUtf8(ippGetString(a, 0, nullptr));
    return names;
}

QString CupsSession::defaultPrinter()
{
    // libcups's own choice: LPDEST or PRINTER when set, otherwise the server's default.
    if (const char* name = cupsGetDefault2(m_http))
        return QString::fromUtf8(name);
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND || !failed(status))
        return QString();
    throw PrintError(QStringLiteral("Privzetega tiskalnika ni mogoče prebrati."), lastCupsError());
}

QString CupsSession::jobQueue(const QString& name)
{
    if (!name.isEmpty() && printers().contains(name))
        return name;
    const QString fallback = defaultPrinter();
    if (!fallback.isEmpty())
        return fallback;
    if (name.isEmpty())
        throw PrintError(QStringLiteral("Privzeti tiskalnik ni nastavljen, zato ni mogoče tiskati."));
    throw PrintError(
        QStringLiteral("Tiskalnik \"%1\" ni nameščen, privzeti tiskalnik pa ni nastavljen, zato ni "
                       "mogoče tiskati.")
            .arg(name));
}

QList<PaperBin> CupsSession::paperBins(const QString& queue)
{
    QTemporaryFile ppd(QDir::tempPath() + QStringLiteral("/trivelnik-XXXXXX.ppd"));
    if (!ppd.open())
        throw PrintError(QStringLiteral("Opisa tiskalnika \"%1\" (PPD) ni mogoče shraniti.").arg(queue),
                         ppd.errorString());
    const QByteArray resource = "/printers/" + QUrl::toPercentEncoding(queue) + ".ppd";
    const http_status_t status = cupsGetFd(m_http, resource.constData(), ppd.handle());
    if (status == HTTP_STATUS_NOT_FOUND) // a queue without a PPD (a class, a queue that takes its data raw)
        return {};
    if (status != HTTP_STATUS_OK)
        throw PrintError(QStringLiteral("Opisa tiskalnika \"%1\" (PPD) ni mogoče prebrati.").arg(queue),
                         lastCupsError());
    return readPaperBins(queue, ppd.fileName());
}

} // namespace print::detail
