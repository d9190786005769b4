/*
 * Fills TExeInfo from the version record embedded in the running executable and answers questions
 * about the host. The constructor first sets the ten version texts to a placeholder.
 * GetVersionInfoOfApp then takes the record from exeinfo::readVersionRecord. An empty record
 * leaves the placeholder in place, while a non-empty one replaces every text, with the empty text
 * for any string it lacks. The numeric fields come from the same record, and the string lookups go
 * through a table name built from the first translation. The directory, system and version queries
 * are worked out anew on each call.
 */
#include "app/ExeInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <stdexcept>

namespace {

const QString UpdatedAtRunTime = QStringLiteral("Updated at run-time");

quint32 recordNumber(const QHash<QString, QString>& record, const QString& path)
{
    // A missing path or a value that is not a decimal number both give 0, so absent flags read as
    // none set.
    return record.value(path).toUInt();
}

// A file date of the version information: 100-nanosecond intervals since 1601-01-01 UTC.
QDateTime fromFileTime(quint64 fileTime)
{
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    // Dividing by 10000 turns 100-nanosecond units into milliseconds: 10,000,000 gives 1000 ms,
    // one second past the epoch. The quotient is far below the qint64 limit, so the cast cannot
    // overflow.
    return epoch.addMSecs(static_cast<qint64>(fileTime / 10000)).toLocalTime();
}

// The string-table name of the first translation: language and code page as four upper-case
// hexadecimal digits each, as "0424FDE9". Empty when there is no translation.
QString stringTableName(const QString& translation)
{
    // Only the first two numbers are used; any further language and code page pairs are ignored.
    const QStringList numbers = translation.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (numbers.size() < 2)
        return QString();
    bool languageOk = false;
    bool codePageOk = false;
    const uint language = numbers[0].toUInt(&languageOk);
    const uint codePage = numbers[1].toUInt(&codePageOk);
    // Each number must fit the four hexadecimal digits it gets in the table name.
    if (!languageOk || !codePageOk || language > 0xFFFF || codePage > 0xFFFF)
        return QString();
    // For "1060 1200" the digits are 0424 and 04B0, so the table name is 042404B0.
    return QStringLiteral("%1%2")
        .arg(language, 4, 16, QLatin1Char('0'))
        .arg(codePage, 4, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

TExeInfo::TExeInfo(QObject* owner) : QObject(owner)
{
    for (QString* text : {&FCompanyName, &FFileDescription, &FFileVersion, &FInternalName, &FLegalCopyright,
                          &FLegalTradeMark, &FOriginalFileName, &FProductName, &FProductVersion, &FComments})
        *text = UpdatedAtRunTime;

    // applicationFilePath needs an application object; without one, the kernel's link to the
    // running executable is resolved instead.
    const QString executable = QCoreApplication::instance()
                                   ? QCoreApplication::applicationFilePath()
                                   : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    GetVersionInfoOfApp(executable);
    FComputerName = GetComputerName();
}

quint32 TExeInfo::GetComponentVersion() const
{
    return 0x01030300;
}

void TExeInfo::GetVersionInfoOfApp(const QString& AAppName)
{
    const QHash<QString, QString> record = exeinfo::readVersionRecord(AAppName);
    if (record.isEmpty())
        return;

    // Only the flags that the mask marks as valid are kept.
    FFileFlags = recordNumber(record, QStringLiteral("\\FileFlags")) &
                 recordNumber(record, QStringLiteral("\\FileFlagsMask"));
    FFileOS = recordNumber(record, QStringLiteral("\\FileOS"));
    FFileType = recordNumber(record, QStringLiteral("\\FileType"));
    const quint64 fileDate = record.value(QStringLiteral("\\FileDate")).toULongLong();
    // A zero, missing or unreadable date falls back to the file's last modification time.
    FFileCreation = fileDate != 0 ? fromFileTime(fileDate) : QFileInfo(AAppName).lastModified();

    // Without a translation there is no string table to look in, so every string is missing.
    const QString table = stringTableName(record.value(QStringLiteral("\\VarFileInfo\\Translation")));
    const auto lookUp = [&](const char* name) {
        if (table.isEmpty())
            return QString();
        return record.value(QStringLiteral("\\StringFileInfo\\") + table + QLatin1Char('\\') +
                            QString::fromLatin1(name));
    };
    // From here every text is overwritten, so a string the record lacks leaves its property empty
    // rather than at the placeholder.
    FCompanyName = lookUp("CompanyName");
    FFileDescription = lookUp("FileDescription");
    FFileVersion = lookUp("FileVersion");
    FInternalName = lookUp("InternalName");
    FLegalCopyright = lookUp("LegalCopyright");
    FLegalTradeMark = lookUp("LegalTradeMarks");
    FOriginalFileName = lookUp("OriginalFileName");
    FProductName = lookUp("ProductName");
    FProductVersion = lookUp("ProductVersion");
    FComments = lookUp("Comments");
}

QString TExeInfo::GetComputerName() const
{
    return exeinfo::computerNameFromHostName(QSysInfo::machineHostName());
}

QString TExeInfo::GetOperatingSystem() const
{
    QFile osRelease(QStringLiteral("/etc/os-release"));
    if (!osRelease.open(QIODevice::ReadOnly))
        return QStringLiteral("Unknown");
    // At most 64 KiB are read, which bounds the work on an odd or huge file.
    return exeinfo::osNameFromOsRelease(osRelease.read(1 << 16));
}

QString TExeInfo::WindowsDir() const
{
    return QString();
}

QString TExeInfo::SystemDir() const
{
    return QString();
}

QString TExeInfo::TempDir() const
{
    return QDir::tempPath();
}

QString TExeInfo::MyDocumentsDir() const
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        throw std::runtime_error("Could not find MyDocuments folder location.");
    return documents;
}

QString TExeInfo::Version() const
{
    const quint32 version = GetComponentVersion();
    // Each byte from the highest becomes one part: 0x01030300 gives 1, 3, 3 and 0.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version >> 24)
        .arg((version >> 16) & 0xFF)
        .arg((version >> 8) & 0xFF)
        .arg(version & 0xFF);
}

int TExeInfo::versionPart(int index) const
{
    // The placeholder text is not empty and has no dot, so while it stands MajorVersion throws and
    // the other three give -1.
    if (FFileVersion.isEmpty())
        return -1;
    const QStringList parts = FFileVersion.split(QLatin1Char('.'));
    if (index >= parts.size())
        return -1;
    bool ok = false;
    const int number = parts[index].toInt(&ok);
    // An empty part, as in "1..2", also fails to parse and throws.
    if (!ok)
        throw std::invalid_argument("'" + parts[index].toStdString() + "' is not a valid integer value");
    return number;
}

int TExeInfo::MajorVersion() const
{
    return versionPart(0);
}

int TExeInfo::MinorVersion() const
{
    return versionPart(1);
}

int TExeInfo::ReleaseNumber() const
{
    return versionPart(2);
}

int TExeInfo::BuildNumber() const
{
    return versionPart(3);
}

namespace exeinfo {

QString computerNameFromHostName(const QString& hostName)
{
    // A 15-character name is kept; one of 16 or more gives the empty text.
    return hostName.size() <= 15 ? hostName : QString();
}

QString osNameFromOsRelease(const QByteArray& contents)
{
    // Lines of KEY=VALUE, quoted as in the shell: within "..." a backslash escapes the next
    // character, within '...' everything is literal.
    const QByteArray wanted = "PRETTY_NAME=";
    for (const QByteArray& rawLine : contents.split('\n')) {
        // Lines are trimmed first, so blanks before the key do not hide it.
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith(wanted))
            continue;
        const QByteArray raw = line.mid(wanted.size());
        QByteArray value;
        if (!raw.isEmpty() && (raw[0] == '"' || raw[0] == '\'')) {
            const char quote = raw[0];
            // An unclosed quote takes the rest of the line; a backslash that is the last character
            // is kept as it is.
            for (qsizetype i = 1; i < raw.size() && raw[i] != quote; ++i) {
                if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size())
                    ++i;
                // For "A \"B\"" the escaped quotes are kept, giving A "B".
                value.append(raw[i]);
            }
        } else {
            value = raw;
        }
        const QString name = QString::fromUtf8(value).trimmed();
        // Only the first PRETTY_NAME line counts: if its value is blank the result is "Unknown",
        // even when a later line has one.
        return name.isEmpty() ? QStringLiteral("Unknown") : name;
    }
    return QStringLiteral("Unknown");
}

} // namespace exeinfo
