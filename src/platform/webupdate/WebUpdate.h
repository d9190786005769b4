#pragma once

#include "ControlFile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/types.h>
#include <vector>

class QNetworkAccessManager;

// A failed download or installation, with the message the user sees; the program is left as it was.
class EWebUpdateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The web update: asks the update server whether it offers a version newer than the running one,
// downloads the offered files and installs them, and restarts the program when the user allows it.
// It works on the calling thread and returns only when its work is done; its events arrive while it
// runs, and user input to the program's windows waits until it returns.
//
// Nothing is replaced unless the control file's signature and every downloaded file's size and
// SHA-256 check out. Each file is written beside its target into a staging file made new (never
// through a link, never into a file that was there), flushed, and renamed over its target only after
// all of them have arrived and checked out, and only while the staging name still holds that very
// file. A link, a folder or a special file at a target's or a staging file's name stops the update.
// A failure at any step puts back what was already replaced; its message says that the program is
// unchanged only when it is.
class TWebUpdate : public QObject
{
    Q_OBJECT
public:
    explicit TWebUpdate(QObject* owner = nullptr);
    ~TWebUpdate() override;

    // The address of the control file: the update server's address, set when the program is built,
    // followed by ControlFilePath. Empty when the build names no server: the update then never
    // touches the network.
    QUrl URL;
    // The folder the update installs into, the program's file in it, and the running version.
    QString ProgramFolder;
    QString ProgramFileName;
    QString RunningVersion;

    // The events. OnDownloadedWhatsNew's Res arrives as WhatsNewContinue; the update goes on only
    // while the handler leaves it so. OnAppRestart's Allow arrives false.
    static constexpr int WhatsNewContinue = 0;
    std::function<void(QObject* Sender, const QString& FileName, qint64 Pos, qint64 Size)> OnFileProgress;
    std::function<void(QObject* Sender, const QStringList& Text, int& Res)> OnDownloadedWhatsNew;
    std::function<void(QObject* Sender)> OnSuccess;
    std::function<void(QObject* Sender, bool& Allow)> OnAppRestart;
    std::function<void(QObject* Sender)> OnAppDoClose;

    // Whether the server offers a newer version. False, within CheckTimeoutMs in all, when it offers
    // none, cannot be reached, does not answer, or its control file is malformed or wrongly signed;
    // never throws. When true and the update has a what's-new text, OnDownloadedWhatsNew has had it.
    // The program never changes its current folder, so the argument changes nothing. Removes the
    // backup of the program's file that an earlier installation kept until this start.
    bool NewVersionAvailable(bool changeCurrentFolder);

    // Downloads and installs the offered version (asking the server first when no check has found
    // one), then raises OnSuccess and, when the program's file was replaced, asks OnAppRestart; when
    // allowed, arranges for the new program to start once this process has ended and raises
    // OnAppDoClose. Throws EWebUpdateError when the download or the installation fails; the program's
    // folder is then as it was. Returns quietly when OnDownloadedWhatsNew stops it.
    void DoUpdate();

    static constexpr int CheckTimeoutMs = 3000;

    // Test seams: the public key the control file must be signed with, how long a file's download
    // may wait for data, and what starts the new program (given the program's path; returns whether
    // it could).
    void setPublicKeyForTesting(const QByteArray& key) { m_publicKey = key; }
    void setFileTimeoutForTesting(int ms) { m_fileTimeoutMs = ms; }
    using Launcher = std::function<bool(const QString& program)>;
    void setLauncherForTesting(Launcher launcher) { m_launcher = std::move(launcher); }
    // Called with each file's name as the installation comes to it, before anything is done to it.
    void setBeforeInstallingForTesting(std::function<void(const QString& name)> hook)
    {
        m_beforeInstalling = std::move(hook);
    }

private:
    std::optional<webupdate::ControlFile> fetchControlFile();
    void download(const std::vector<webupdate::UpdateFile>& files);
    void downloadFile(const webupdate::UpdateFile& file);
    int createStaged(const webupdate::UpdateFile& file);
    void install(const std::vector<webupdate::UpdateFile>& files);
    void removeStaged();
    void closeStaged();
    QNetworkAccessManager* network();
    QString pathOf(const QString& name) const;
    bool handWhatsNew(const QStringList& text);

    QNetworkAccessManager* m_network = nullptr;
    QByteArray m_publicKey;
    int m_fileTimeoutMs = 30000;
    Launcher m_launcher;
    std::function<void(const QString& name)> m_beforeInstalling;
    std::optional<webupdate::ControlFile> m_offered;

    // A staging file this update made, kept open from its download until it is installed.
    struct Staged
    {
        QString name; // the target's name
        int fd;
        dev_t device;
        ino_t inode;
        bool isAt(const QString& path) const;
    };
    std::vector<Staged> m_staged;
};

namespace webupdate {

// Starts the program, detached, once the process pid has ended (waiting at most waitSeconds for
// it), with no descriptor of this process but the standard three open in it. False when it could
// not be started.
bool startAfterExit(qint64 pid, const QString& program, int waitSeconds = 60);

} // namespace webupdate
