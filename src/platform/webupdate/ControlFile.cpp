/*
 * Reads, writes and compares the update's signed control file. readControlFile bounds the size and
 * checks the key, then splits off the last line as the signature and checks it with libsodium
 * against every byte before it. Only a body that verifies reaches parseBody, which decodes strict
 * UTF-8 and takes the header line followed by version, file and whatsnew lines in any order.
 * controlFileBody writes such a body for signing, and versionParts serves both the parser and
 * compareVersions.
 */
#include "ControlFile.h"

#include <QSet>
#include <QStringDecoder>
#include <sodium.h>

namespace webupdate {

namespace {

constexpr char Header[] = "trivelnik-update 1";
// 2^40 bytes. The size field's limit of 13 digits (at most 9,999,999,999,999) keeps toLongLong in
// range before this check.
constexpr qint64 MaxFileSize = qint64(1) << 40;

bool sodiumReady()
{
    // A function-local static: sodium_init runs once, on the first call from any thread, and a
    // failure is kept and not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isHex(QByteArrayView text, qsizetype length)
{
    // The length must match exactly; both letter cases pass, and QByteArray::fromHex reads either.
    if (text.size() != length)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool isDigits(QStringView text)
{
    // An empty part fails, so "4..0", "4.0." and an empty version are not versions.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The parts of a version as numbers; nothing when it is not a version.
std::optional<std::vector<quint64>> versionParts(const QString& version)
{
    std::vector<quint64> parts;
    for (QStringView part : QStringView(version).split(u'.')) {
        if (!isDigits(part) || part.size() > 18)
            return std::nullopt;
        parts.push_back(part.toULongLong());
    }
    return parts;
}

std::optional<ControlFile> parseBody(const QByteArray& body)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(body);
    // A stateless decoder with no earlier state: any malformed byte sequence sets hasError.
    // Dropping the final LF before splitting leaves no empty last line.
    if (utf8.hasError() || !text.endsWith(u'\n'))
        return std::nullopt;
    const QStringList lines = text.chopped(1).split(u'\n');
    if (lines.isEmpty() || lines.first() != QLatin1String(Header))
        return std::nullopt;

    ControlFile control;
    bool haveVersion = false;
    QSet<QString> names;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // CR is below 0x20, so a file with CRLF line ends is refused.
        for (QChar c : line)
            if (c.unicode() < 0x20 && c != u'\t')
                return std::nullopt;
        const qsizetype blank = line.indexOf(u' ');
        const QString key = blank < 0 ? line : line.left(blank);
        // A key with no space has an empty value: a bare "whatsnew" adds an empty line, a bare
        // "version" fails versionParts.
        const QString value = blank < 0 ? QString() : line.mid(blank + 1);
        if (key == QLatin1String("version")) {
            if (haveVersion || !versionParts(value))
                return std::nullopt;
            control.version = value;
            haveVersion = true;
        } else if (key == QLatin1String("whatsnew")) {
            control.whatsNew << value;
        } else if (key == QLatin1String("file")) {
            const QStringList fields = value.split(u' ');
            if (fields.size() < 3 || !isDigits(fields[0]) || fields[0].size() > 13)
                return std::nullopt;
            UpdateFile file;
            file.size = fields[0].toLongLong();
            const QByteArray hash = fields[1].toLatin1();
            // The name is everything after the second space, so it may hold spaces of its own. A
            // hash with characters outside Latin-1 turns them into '?', which isHex refuses.
            file.name = value.section(u' ', 2);
            if (file.size > MaxFileSize || !isHex(hash, 64) || !isSafeFileName(file.name) ||
                names.contains(file.name))
                return std::nullopt;
            file.sha256 = QByteArray::fromHex(hash);
            names.insert(file.name);
            control.files.push_back(std::move(file));
        } else {
            return std::nullopt;
        }
    }
    // A body with only the header, or no file line, is refused.
    if (!haveVersion || control.files.empty())
        return std::nullopt;
    return control;
}

} // namespace

std::optional<ControlFile> readControlFile(const QByteArray& data, const QByteArray& publicKey)
{
    if (data.size() > MaxControlFileSize || !data.endsWith('\n') || publicKey.size() != PublicKeySize ||
        !sodiumReady())
        return std::nullopt;
    // Searching from size - 2 skips the final LF and finds the one ending the line before. For
    // "A\nsignature X\n", last is 2 and the body is "A\n". With no earlier LF last is 0, the body
    // is empty, and parseBody refuses it.
    const qsizetype last = data.lastIndexOf('\n', data.size() - 2) + 1;
    const QByteArrayView signatureLine = QByteArrayView(data).sliced(last).chopped(1);
    const QByteArrayView prefix = "signature ";
    if (!signatureLine.startsWith(prefix) || !isHex(signatureLine.sliced(prefix.size()), 2 * SignatureSize))
        return std::nullopt;
    const QByteArray signature = QByteArray::fromHex(signatureLine.sliced(prefix.size()).toByteArray());
    // The body keeps its final LF; the signature covers exactly these bytes, as controlFileBody
    // writes them.
    const QByteArray body = data.left(last);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(body.constData()),
                                    static_cast<unsigned long long>(body.size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0)
        return std::nullopt;
    return parseBody(body);
}

QByteArray controlFileBody(const ControlFile& control)
{
    // Lines are written in the order header, version, files, whatsnew; the hash as lowercase hex.
    QString text = QLatin1String(Header) + u'\n';
    text += QLatin1String("version ") + control.version + u'\n';
    for (const UpdateFile& file : control.files)
        text += QStringLiteral("file %1 %2 %3\n")
                    .arg(QString::number(file.size), QString::fromLatin1(file.sha256.toHex()), file.name);
    for (const QString& line : control.whatsNew)
        text += QLatin1String("whatsnew ") + line + u'\n';
    return text.toUtf8();
}

std::optional<int> compareVersions(const QString& a, const QString& b)
{
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    const size_t count = std::max(left->size(), right->size());
    for (size_t i = 0; i < count; ++i) {
        const quint64 l = i < left->size() ? (*left)[i] : 0;
        const quint64 r = i < right->size() ? (*right)[i] : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

bool isSafeFileName(const QString& name)
{
    // The suffix checks keep a file from being named like the staging or backup files an
    // installation makes beside its targets.
    if (name.isEmpty() || name.size() > 200 || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.endsWith(QLatin1String(StagedSuffix)) || name.endsWith(QLatin1String(BackupSuffix)))
        return false;
    // The user's orders and registers are never an update's to replace, nor the database's own
    // files beside it.
    if (name.startsWith(QLatin1String("Database."), Qt::CaseInsensitive))
        return false;
    // Slashes and backslashes would reach another folder; control characters and DEL are refused
    // too.
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

} // namespace webupdate
