#pragma once

#include <QByteArray>
#include <QString>

// Whole files for the test servers' configurations and logs.

// Writes the content into the file, replacing what it held; throws std::runtime_error, naming the
// file and the reason, when it cannot.
void writeFile(const QString& path, const QByteArray& content);

// The content of the file; nothing when it cannot be read (a log not written yet).
QByteArray readFile(const QString& path);
