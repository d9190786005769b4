#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a QR decoder (ZXingReader, zbarimg) on the symbol of a BMP picture, four times enlarged with a
// quiet zone around it; its standard output. Adds a test failure and gives nothing when the picture
// is no BMP or the decoder is missing or fails.
QByteArray decodeQrSymbol(const QByteArray& bmp, const QString& program, QStringList arguments);
