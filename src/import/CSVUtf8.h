#pragma once

// UTF-8 helpers of the CSV reader. Decoding keeps a leading U+FEFF as a character (only the
// loaders drop a byte-order mark) and turns every byte that is not valid UTF-8 into U+FFFD.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string>

namespace csv {

QString DecodeUtf8(const char* p, qsizetype n);
std::string EncodeUtf8(QStringView Text);
void AppendUtf8(std::string& Target, QStringView Text);

// Decodes well-formed UTF-8 into Out, which has room for n units; returns the end of what it
// wrote, or nullptr when the bytes are not well-formed.
QChar* DecodeValidUtf8(const char* p, qsizetype n, QChar* Out);

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(const char* p, qsizetype n);

// The bytes with each ill-formed sequence replaced as DecodeUtf8 replaces it, so that decoding the
// result gives the same text as decoding the bytes.
QByteArray ReplaceInvalidUtf8(const char* p, qsizetype n);

} // namespace csv
