/*
 * Inspects PDFs through the poppler command-line tools, each run by runTool, which returns the
 * tool's standard output or records a gtest failure and returns nothing. pdftotext's bounding-box
 * HTML is parsed into page sizes and words with rectangles in millimetres, which onPage and find
 * then filter. Pages are rendered to grayscale pictures with pdftoppm. Pictures are written to a
 * temporary PNG that a caller-chosen decoder program reads.
 */
#include "PdfProbe.h"

#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
constexpr qreal kMmPerPoint = 25.4 / 72;

QString unescape(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // &amp; is replaced last, so a text that showed &amp;lt; comes out as &lt; and not as <.
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}
} // namespace

QByteArray runTool(const QString& program, const QStringList& arguments)
{
    // A tool that is not installed is a test failure rather than a crash, and callers then get
    // empty output.
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed";
        return {};
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // The tool gets two minutes at most. A timeout, a crash or a non-zero exit code all count as
    // failure, reported with the tool's standard error.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(u' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

std::vector<PdfWord> PdfText::onPage(int page) const
{
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.page == page)
            out.push_back(w);
    return out;
}

std::vector<PdfWord> PdfText::find(int page, const QString& text) const
{
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.page == page && w.text == text)
            out.push_back(w);
    return out;
}

PdfText readPdfText(const QString& pdf)
{
    PdfText result;
    const QString html = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"}));
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                       "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    qsizetype at = 0;
    // Pages count from zero, and the first page header raises this to 0.
    int page = -1;
    while (true) {
        const QRegularExpressionMatch p = pageRe.match(html, at);
        const QRegularExpressionMatch w = wordRe.match(html, at);
        // Both patterns search from the same position, and whichever match starts first is
        // consumed. Each word thus gets the number of the last page header before it. A word
        // before any header would keep page -1.
        if (p.hasMatch() && (!w.hasMatch() || p.capturedStart() < w.capturedStart())) {
            ++page;
            result.pages.emplace_back(p.captured(1).toDouble() * kMmPerPoint,
                                      p.captured(2).toDouble() * kMmPerPoint);
            at = p.capturedEnd();
        } else if (w.hasMatch()) {
            const qreal x0 = w.captured(1).toDouble(), y0 = w.captured(2).toDouble();
            const qreal x1 = w.captured(3).toDouble(), y1 = w.captured(4).toDouble();
            result.words.push_back(
                PdfWord{page, unescape(w.captured(5)),
                        QRectF(QPointF(x0, y0) * kMmPerPoint, QPointF(x1, y1) * kMmPerPoint)});
            at = w.capturedEnd();
        } else {
            break;
        }
    }
    return result;
}

QString pdfFonts(const QString& pdf)
{
    return QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {pdf}));
}

QImage renderPdfPage(const QString& pdf, int page, int dpi, const QRect& part)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // pdftoppm numbers pages from 1, so zero-based page 0 is passed as 1, as both the first and
    // the last page.
    const QString number = QString::number(page + 1);
    QStringList arguments = {"-r",   QString::number(dpi), "-f", number, "-l", number, "-gray",
                             "-png", "-singlefile"};
    // A null rectangle renders the whole page. Otherwise -x, -y, -W and -H crop a region in pixels
    // at the chosen resolution.
    if (!part.isNull())
        arguments << "-x" << QString::number(part.x()) << "-y" << QString::number(part.y()) << "-W"
                  << QString::number(part.width()) << "-H" << QString::number(part.height());
    runTool(QStringLiteral("pdftoppm"), arguments << pdf << prefix);
    QImageReader reader(prefix + QStringLiteral(".png"));
    // Zero removes Qt's image allocation limit, which a page rendered at high resolution could
    // exceed.
    reader.setAllocationLimit(0);
    const QImage image = reader.read();
    if (image.isNull())
        ADD_FAILURE() << "pdftoppm gave no picture of page " << page + 1;
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QByteArray decodeQrPicture(const QImage& picture, const QString& program, QStringList arguments)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("symbol.png"));
    if (!picture.save(file)) {
        ADD_FAILURE() << "cannot write " << file.toStdString();
        return {};
    }
    // The picture file comes after the caller's arguments, so the decoder gets it last. The
    // temporary directory deletes it when this function returns.
    arguments << file;
    return runTool(program, arguments);
}
