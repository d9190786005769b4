#include "platform/print/PrintJob.h"

#include "platform/print/CupsSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace print {

namespace {

struct Options
{
    int count = 0;
    cups_option_t* list = nullptr;

    Options() = default;
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    ~Options() { cupsFreeOptions(count, list); }
    void add(const char* name, const char* value) { count = cupsAddOption(name, value, count, &list); }
};

// The job's options. The form on the paper decides where every value goes, so the page must reach
// the paper as it is: A4, one copy, not scaled to the printer's printable area (fit-to-page,
// print-scaling) and not centred either: a page that differs from the printer's A4 by a fraction
// of a point (Qt writes A4 as 595 x 842 points, a driverless printer's A4 is 595.28 x 841.89) is
// centred by cups-filters' pdftopdf unless it is placed at the top left corner (position).
void addFormOptions(Options& options, const QByteArray& inputSlot)
{
    options.add("media", "iso_a4_210x297mm");
    options.add("copies", "1");
    options.add("fit-to-page", "false");
    options.add("print-scaling", "none");
    options.add("position", "top-left");
    if (!inputSlot.isEmpty())
        options.add("InputSlot", inputSlot.constData());
}

} // namespace

SubmittedJob submitPdf(const PdfJob& job)
{
    QFile file(job.fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw PrintError(QStringLiteral("Datoteke \"%1\" ni mogoče odpreti za tiskanje.")
                             .arg(QDir::toNativeSeparators(job.fileName)),
                         file.errorString());

    detail::CupsSession session;
    SubmittedJob submitted;
    submitted.printer = session.jobQueue(job.printer);
    if (job.binPosition >= 0) {
        const QList<PaperBin> bins = session.paperBins(submitted.printer);
        if (job.binPosition < bins.size())
            submitted.inputSlot = bins.at(job.binPosition).keyword;
    }
    Options options;
    addFormOptions(options, submitted.inputSlot);

    http_t* http = session.http();
    const QByteArray queue = submitted.printer.toUtf8();
    const auto refused = [&] {
        return PrintError(QStringLiteral("Tiskalnik \"%1\" ni sprejel tiskanja.").arg(submitted.printer),
                          detail::lastCupsError());
    };
    submitted.id =
        cupsCreateJob(http, queue.constData(), job.title.toUtf8().constData(), options.count, options.list);
    if (submitted.id == 0)
        throw refused();

    // From here on a failure leaves a job without its document on the server: cancel it.
    const auto abandon = [&](const PrintError& error) {
        cupsFinishDocument(http, queue.constData());
        cupsCancelJob2(http, queue.constData(), submitted.id, 0);
        throw error;
    };
    const QByteArray documentName = QFileInfo(job.fileName).fileName().toUtf8();
    if (cupsStartDocument(http, queue.constData(), submitted.id, documentName.constData(), CUPS_FORMAT_PDF,
                          1) != HTTP_STATUS_CONTINUE)
        abandon(refused());
    char buffer[65536];
    qint64 length;
    while ((length = file.read(buffer, sizeof buffer)) > 0)
        if (cupsWriteRequestData(http, buffer, size_t(length)) != HTTP_STATUS_CONTINUE)
            abandon(refused());
    if (length < 0)
        abandon(PrintError(QStringLiteral("Datoteke \"%1\" ni mogoče prebrati do konca.")
                               .arg(QDir::toNativeSeparators(job.fileName)),
                           file.errorString()));
    const ipp_status_t status = cupsFinishDocument(http, queue.constData());
    if (status > IPP_STATUS_OK_CONFLICTING) {
        const PrintError error = refused();
        cupsCancelJob2(http, queue.constData(), submitted.id, 0);
        throw error;
    }
    return submitted;
}

} // namespace print
