#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

// The version information of an executable and a few facts about the computer it runs on. One
// instance, ExeInfo1, sits on the main window, which shows FileVersion in its caption.
//
// The build embeds the version information in the executable as a record in a section of its own
// (cmake/VersionInfo.cmake); GetVersionInfoOfApp reads that record back from the file on disk.
class TExeInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString CompanyName READ CompanyName WRITE SetCompanyName)
    Q_PROPERTY(QString FileDescription READ FileDescription WRITE SetFileDescription)
    Q_PROPERTY(QString FileVersion READ FileVersion WRITE SetFileVersion)
    Q_PROPERTY(QString InternalName READ InternalName WRITE SetInternalName)
    Q_PROPERTY(QString LegalCopyright READ LegalCopyright WRITE SetLegalCopyright)
    Q_PROPERTY(QString LegalTradeMark READ LegalTradeMark WRITE SetLegalTradeMark)
    Q_PROPERTY(QString OriginalFileName READ OriginalFileName WRITE SetOriginalFileName)
    Q_PROPERTY(QString ProductName READ ProductName WRITE SetProductName)
    Q_PROPERTY(QString ProductVersion READ ProductVersion WRITE SetProductVersion)
    Q_PROPERTY(QString Comments READ Comments WRITE SetComments)
    Q_PROPERTY(QString ComputerName READ ComputerName)
    Q_PROPERTY(QString OSName READ OSName WRITE SetOSName)
    Q_PROPERTY(QString WindowsDir READ WindowsDir WRITE SetWindowsDir)
    Q_PROPERTY(QString SystemDir READ SystemDir WRITE SetSystemDir)
    Q_PROPERTY(QString TempDir READ TempDir WRITE SetTempDir)
    Q_PROPERTY(QString MyDocumentsDir READ MyDocumentsDir WRITE SetMyDocumentsDir)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)

public:
    // Sets the ten version texts to "Updated at run-time", then reads the running executable's
    // version information and the computer's name.
    explicit TExeInfo(QObject* owner = nullptr);

    // The component's own version, four bytes from the highest: 1.3.3.0.
    virtual quint32 GetComponentVersion() const;
    // Reads the version information of the named file into the properties. A file without it
    // leaves them as they are.
    virtual void GetVersionInfoOfApp(const QString& AAppName);
    // The computer's name: the host name when it has at most 15 characters, else the empty text.
    virtual QString GetComputerName() const;
    // The operating system's name (PRETTY_NAME of /etc/os-release), or "Unknown".
    virtual QString GetOperatingSystem() const;

    QString CompanyName() const { return FCompanyName; }
    void SetCompanyName(const QString& value) { FCompanyName = value; }
    QString FileDescription() const { return FFileDescription; }
    void SetFileDescription(const QString& value) { FFileDescription = value; }
    QString FileVersion() const { return FFileVersion; }
    void SetFileVersion(const QString& value) { FFileVersion = value; }
    QString InternalName() const { return FInternalName; }
    void SetInternalName(const QString& value) { FInternalName = value; }
    QString LegalCopyright() const { return FLegalCopyright; }
    void SetLegalCopyright(const QString& value) { FLegalCopyright = value; }
    QString LegalTradeMark() const { return FLegalTradeMark; }
    void SetLegalTradeMark(const QString& value) { FLegalTradeMark = value; }
    QString OriginalFileName() const { return FOriginalFileName; }
    void SetOriginalFileName(const QString& value) { FOriginalFileName = value; }
    QString ProductName() const { return FProductName; }
    void SetProductName(const QString& value) { FProductName = value; }
    QString ProductVersion() const { return FProductVersion; }
    void SetProductVersion(const QString& value) { FProductVersion = value; }
    QString Comments() const { return FComments; }
    void SetComments(const QString& value) { FComments = value; }

    // Read anew on every access; what is written to them is kept but never read back.
    QString ComputerName() const { return GetComputerName(); }
    QString OSName() const { return GetOperatingSystem(); }
    void SetOSName(const QString& value) { FOsName = value; }
    QString WindowsDir() const; // empty: this system has no Windows folder
    void SetWindowsDir(const QString& value) { FWindowsDir = value; }
    QString SystemDir() const; // empty: this system has no Windows system folder
    void SetSystemDir(const QString& value) { FSystemDir = value; }
    QString TempDir() const;
    void SetTempDir(const QString& value) { FTempDir = value; }
    // The user's documents folder; throws std::runtime_error when the system gives none.
    QString MyDocumentsDir() const;
    void SetMyDocumentsDir(const QString& value) { FMyDocumentsDir = value; }
    QString Version() const;
    void SetVersion(const QString&) {}

    quint32 FileFlags() const { return FFileFlags; } // already masked by the flags mask
    quint32 FileOS() const { return FFileOS; }
    quint32 FileType() const { return FFileType; }
    QDateTime FileCreation() const { return FFileCreation; }

    // The parts of FileVersion split at ".": -1 when FileVersion is empty or has fewer parts;
    // std::invalid_argument when the part is not a whole number.
    int MajorVersion() const;
    int MinorVersion() const;
    int ReleaseNumber() const;
    int BuildNumber() const;

private:
    int versionPart(int index) const;

    QString FCompanyName;
    QString FFileDescription;
    QString FFileVersion;
    QString FInternalName;
    QString FLegalCopyright;
    QString FLegalTradeMark;
    QString FOriginalFileName;
    QString FProductName;
    QString FProductVersion;
    QString FComments;
    QString FComputerName;
    QString FOsName;
    QString FWindowsDir;
    QString FSystemDir;
    QString FTempDir;
    quint32 FFileFlags = 0;
    quint32 FFileOS = 0;
    quint32 FFileType = 0;
    QDateTime FFileCreation;
    QString FMyDocumentsDir;
};

namespace exeinfo {

// Where the build puts the version record, and the text the record starts with.
inline constexpr char SectionName[] = ".trivelnik.version";
inline constexpr char RecordMagic[] = "TRIVELNIK-VERSIONINFO-1";

// The version record of an ELF file: after RecordMagic and a zero byte, pairs of zero-terminated
// UTF-8 texts (a path and its value) up to an empty path. The paths:
//   "\FileFlagsMask", "\FileFlags", "\FileOS", "\FileType", "\FileDate"   decimal numbers; the
//       file date counts 100-nanosecond intervals since 1601-01-01 UTC, 0 for none
//   "\VarFileInfo\Translation"          language and code page pairs, decimal, blank-separated
//   "\StringFileInfo\<table>\<name>"    the strings; <table> is the language and code page of a
//       translation, each as four upper-case hexadecimal digits
// Empty when the file cannot be read, is not an ELF file or holds no well-formed record.
QHash<QString, QString> readVersionRecord(const QString& path);

// The computer name the system would give for a host name: at most 15 characters, else empty.
QString computerNameFromHostName(const QString& hostName);

// PRETTY_NAME of an os-release file's contents, unquoted; "Unknown" when it has none.
QString osNameFromOsRelease(const QByteArray& contents);

} // namespace exeinfo
