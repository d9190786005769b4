/*
 * Enlarges the symbol of a BMP picture onto a white page, saves that as a PNG in a temporary
 * folder and runs the decoder on it, returning what the decoder printed. Every failure on the way
 * adds a test failure and returns an empty array.
 */
#include "QrDecode.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

QByteArray decodeQrSymbol(const QByteArray& bmp, const QString& program, QStringList arguments)
{
    QImage image;
    if (!image.loadFromData(bmp, "BMP")) {
        ADD_FAILURE() << "QRCODE_IMG is no BMP";
        return {};
    }
    // quiet is 64 pixels, 16 source pixels on each side: a 25-pixel symbol becomes 100 pixels
    // square on a 228-pixel white page.
    constexpr int zoom = 4, quiet = 8 * 2 * zoom;
    QImage page(image.width() * zoom + 2 * quiet, image.height() * zoom + 2 * quiet, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(quiet, quiet,
                      image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    painter.end();

    QTemporaryDir dir;
    const QString file = dir.filePath("symbol.png");
    if (!page.save(file)) {
        ADD_FAILURE() << "cannot write " << file.toStdString();
        return {};
    }
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed";
        return {};
    }
    QProcess process;
    // Standard error is kept apart, so it only goes into a failure message and never into the
    // returned output.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The file goes last, after the caller's arguments.
    arguments << file;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}
