#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace webupdate {

// The update's control file, "update.INF" on the update server: UTF-8 text in lines ended by LF.
//
//   trivelnik-update 1
//   version 4.0.0.33
//   file 1843200 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08 trivelnik
//   whatsnew Nova različica:
//   whatsnew - hitrejše tiskanje
//   signature <128 hexadecimal digits>
//
// The first line names the format. "version" gives the offered version once; each "file" line gives
// a file of the program's folder as its size in bytes, its SHA-256 (64 hexadecimal digits) and its
// name, which is the rest of the line; each "whatsnew" line is one line of the what's-new text, in
// order (a line of its own word alone is an empty line of the text). The last line, "signature",
// holds the Ed25519 signature, over every byte before that line, made with the key whose public half
// the program holds. Anything else makes the file malformed.

// Where the control file lies below the update server's address.
inline constexpr char ControlFilePath[] = "/solvaren/trivelnik/update.INF";
// The largest control file the program reads.
inline constexpr qint64 MaxControlFileSize = 1 << 20;
// An installation writes each file beside its target under the target's name and StagedSuffix, and
// keeps the replaced file under its name and BackupSuffix until the installation is complete (the
// program's executable until the new one has started).
inline constexpr char StagedSuffix[] = ".new";
inline constexpr char BackupSuffix[] = ".old";
// Ed25519 key and signature sizes.
inline constexpr int PublicKeySize = 32;
inline constexpr int SignatureSize = 64;

struct UpdateFile
{
    QString name;      // a plain file name of the program's folder
    qint64 size = 0;   // in bytes
    QByteArray sha256; // 32 bytes
};

struct ControlFile
{
    QString version;
    std::vector<UpdateFile> files; // at least one, each name once
    QStringList whatsNew;          // empty when the update brings no what's-new text
};

// The control file when its signature checks out against the public key and its content is well
// formed; nothing otherwise.
std::optional<ControlFile> readControlFile(const QByteArray& data, const QByteArray& publicKey);

// The body of a control file (every line before "signature"), as the signing tool writes it.
QByteArray controlFileBody(const ControlFile& control);

// Compares two versions part by part as whole numbers ("4.0.0.32" < "4.0.0.100"); a missing part
// counts as 0. Nothing when either is not a version: parts of digits joined by ".".
std::optional<int> compareVersions(const QString& a, const QString& b);

// Whether the name may stand for a file of the program's folder: no folders, no parent, no
// control characters, nothing that clashes with the files an installation puts beside its targets,
// never the database.
bool isSafeFileName(const QString& name);

} // namespace webupdate
