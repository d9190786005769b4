#include "WebUpdate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using webupdate::ControlFile;
using webupdate::UpdateFile;

namespace {

const QString unchanged = QStringLiteral(" Program ostaja nespremenjen.");

[[noreturn]] void fail(const QString& message)
{
    throw EWebUpdateError((message + unchanged).toStdString());
}

// A link, a folder or a special file where the update puts or replaces a file: it stops the update,
// and nothing is written through it.
[[noreturn]] void failOddEntry(const QString& name)
{
    fail(QStringLiteral("V mapi programa je na mestu datoteke %1 povezava, mapa ali posebna datoteka, zato "
                        "posodobitve ni mogoče namestiti.")
             .arg(name));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Whether something stands at the path that the update must not write through or replace: anything
// but a regular file (a symbolic link is not followed).
bool isOddEntry(const QString& path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray defaultPublicKey()
{
    return QByteArray::fromHex(QByteArrayLiteral(TRIVELNIK_UPDATE_PUBLIC_KEY));
}

QUrl defaultUrl()
{
    QString address = QStringLiteral(TRIVELNIK_UPDATE_ADDRESS);
    while (address.endsWith(u'/'))
        address.chop(1);
    if (address.isEmpty())
        return QUrl();
    return QUrl(address + QLatin1String(webupdate::ControlFilePath));
}

// Makes what was written to the file, or renamed in the folder, survive a crash of the machine.
bool syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool renamePath(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A second name for the file's contents (a hard link, or a copy where the file system has none).
bool keepCopy(const QString& from, const QString& to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to);
}

// Runs the loop until the reply has finished, leaving the windows' user input for later.
void waitFor(QNetworkReply* reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool answeredWell(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || status.toInt() == 200;
}

} // namespace

TWebUpdate::TWebUpdate(QObject* owner)
    : QObject(owner), URL(defaultUrl()), ProgramFolder(QCoreApplication::applicationDirPath()),
      ProgramFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
      m_publicKey(defaultPublicKey())
{
}

TWebUpdate::~TWebUpdate()
{
    closeStaged();
}

QNetworkAccessManager* TWebUpdate::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

QString TWebUpdate::pathOf(const QString& name) const
{
    return QDir(ProgramFolder).filePath(name);
}

bool TWebUpdate::handWhatsNew(const QStringList& text)
{
    int res = WhatsNewContinue;
    if (OnDownloadedWhatsNew)
        OnDownloadedWhatsNew(this, text, res);
    return res == WhatsNewContinue;
}

bool TWebUpdate::NewVersionAvailable(bool changeCurrentFolder)
{
    (void)changeCurrentFolder;
    m_offered.reset();
    if (!ProgramFileName.isEmpty())
        QFile::remove(pathOf(ProgramFileName) + QLatin1String(webupdate::BackupSuffix));
    if (URL.isEmpty())
        return false;
    std::optional<ControlFile> control = fetchControlFile();
    if (!control)
        return false;
    const std::optional<int> newer = webupdate::compareVersions(control->version, RunningVersion);
    if (!newer || *newer <= 0)
        return false;
    m_offered = std::move(control);
    if (!m_offered->whatsNew.isEmpty())
        handWhatsNew(m_offered->whatsNew);
    return true;
}

std::optional<ControlFile> TWebUpdate::fetchControlFile()
{
    if (!URL.isValid() || URL.isEmpty())
        return std::nullopt;
    const QDeadlineTimer deadline(CheckTimeoutMs);
    QByteArray data;
    bool tooLarge = false;
    QNetworkRequest request(URL);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(CheckTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(network()->get(request));
    connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        data += reply->readAll();
        if (data.size() > webupdate::MaxControlFileSize) {
            tooLarge = true;
            reply->abort();
        }
    });
    // The whole question, a server that accepts and never answers included, gets CheckTimeoutMs.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    giveUp.start(std::max<qint64>(0, deadline.remainingTime()));
    waitFor(reply.get());
    giveUp.stop();
    if (tooLarge || !answeredWell(reply.get()))
        return std::nullopt;
    data += reply->readAll();
    return webupdate::readControlFile(data, m_publicKey);
}

void TWebUpdate::DoUpdate()
{
    if (!m_offered) {
        std::optional<ControlFile> control = fetchControlFile();
        const std::optional<int> newer =
            control ? webupdate::compareVersions(control->version, RunningVersion) : std::nullopt;
        if (!newer || *newer <= 0)
            fail(QStringLiteral("Strežnik za posodobitve ne ponuja veljavne nove verzije programa."));
        m_offered = std::move(control);
    }
    const ControlFile control = *m_offered;
    if (!control.whatsNew.isEmpty() && !handWhatsNew(control.whatsNew))
        return;
    download(control.files);
    install(control.files);

    if (OnSuccess)
        OnSuccess(this);
    const bool replacesProgram =
        std::any_of(control.files.begin(), control.files.end(),
                    [this](const UpdateFile& f) { return f.name == ProgramFileName; });
    if (!replacesProgram)
        return;
    bool allow = false;
    if (OnAppRestart)
        OnAppRestart(this, allow);
    if (!allow)
        return;
    const QString program = pathOf(ProgramFileName);
    const bool started = m_launcher ? m_launcher(program)
                                    : webupdate::startAfterExit(QCoreApplication::applicationPid(), program);
    if (!started)
        throw EWebUpdateError("Posodobitev je nameščena, novega programa pa ni bilo mogoče zagnati. "
                              "Zaženite ga znova sami.");
    if (OnAppDoClose)
        OnAppDoClose(this);
}

void TWebUpdate::download(const std::vector<UpdateFile>& files)
{
    try {
        for (const UpdateFile& file : files)
            downloadFile(file);
    } catch (...) {
        removeStaged();
        throw;
    }
}

// The staging file is made new, beside its target: never opened through a link, never one that was
// there before. A regular file of that name left by an update that did not finish is removed first.
int TWebUpdate::createStaged(const UpdateFile& file)
{
    const QString path = pathOf(file.name) + QLatin1String(webupdate::StagedSuffix);
    const QString name = file.name + QLatin1String(webupdate::StagedSuffix);
    if (isOddEntry(path))
        failOddEntry(name);
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
        fail(QStringLiteral("Datoteke %1 ni bilo mogoče zapisati (%2).").arg(name, systemError()));
    const int fd =
        ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST || errno == ELOOP)
            failOddEntry(name);
        fail(QStringLiteral("Datoteke %1 ni bilo mogoče zapisati (%2).").arg(name, systemError()));
    }
    struct stat st;
    ::fstat(fd, &st);
    m_staged.push_back({file.name, fd, st.st_dev, st.st_ino});
    return fd;
}

void TWebUpdate::downloadFile(const UpdateFile& file)
{
    const int fd = createStaged(file);
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        fail(QStringLiteral("Datoteke %1 ni bilo mogoče zapisati (%2).").arg(file.name, out.errorString()));

    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    bool tooLong = false;
    bool writeFailed = false;
    if (OnFileProgress)
        OnFileProgress(this, file.name, 0, file.size);

    QUrl relative;
    relative.setPath(file.name);
    QNetworkRequest request(URL.resolved(relative));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(m_fileTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(network()->get(request));
    auto take = [&] {
        if (tooLong || writeFailed)
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (received + chunk.size() > file.size) {
            tooLong = true;
            reply->abort();
            return;
        }
        if (out.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
            return;
        }
        hash.addData(chunk);
        received += chunk.size();
        if (OnFileProgress)
            OnFileProgress(this, file.name, received, file.size);
    };
    connect(reply.get(), &QNetworkReply::readyRead, reply.get(), take);
    waitFor(reply.get());
    if (answeredWell(reply.get()))
        take();

    if (writeFailed || !out.flush() || ::fsync(fd) != 0)
        fail(QStringLiteral("Datoteke %1 ni bilo mogoče zapisati (%2).").arg(file.name, out.errorString()));
    out.close();
    if (tooLong)
        fail(QStringLiteral("Datoteka %1 se ne ujema s posodobitvijo.").arg(file.name));
    if (!answeredWell(reply.get()) && received < file.size)
        fail(QStringLiteral("Posodobitve ni bilo mogoče prenesti (%1: %2).")
                 .arg(file.name, reply->errorString()));
    if (received != file.size)
        fail(QStringLiteral("Datoteka %1 ni bila prenesena v celoti.").arg(file.name));
    if (hash.result() != file.sha256)
        fail(QStringLiteral("Datoteka %1 se ne ujema s posodobitvijo.").arg(file.name));
}

// Whether the staging name still holds the file this update wrote and checked.
bool TWebUpdate::Staged::isAt(const QString& path) const
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device &&
           st.st_ino == inode;
}

// Removes the staging files this update made, and only those: whatever took the place of one is left.
void TWebUpdate::removeStaged()
{
    for (const Staged& staged : m_staged) {
        const QString path = pathOf(staged.name) + QLatin1String(webupdate::StagedSuffix);
        if (staged.isAt(path))
            ::unlink(encoded(path).constData());
    }
    closeStaged();
}

// Closes the staging files this update holds open and forgets them.
void TWebUpdate::closeStaged()
{
    for (const Staged& staged : m_staged)
        ::close(staged.fd);
    m_staged.clear();
}

void TWebUpdate::install(const std::vector<UpdateFile>& files)
{
    struct Replaced
    {
        QString target;
        bool hadOld;
    };
    std::vector<Replaced> replaced;
    auto undo = [&](const QString& name, const QString& why) {
        QStringList notRestored;
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
            const QString backup = it->target + QLatin1String(webupdate::BackupSuffix);
            const bool restored =
                it->hadOld ? renamePath(backup, it->target) : ::unlink(encoded(it->target).constData()) == 0;
            if (!restored)
                notRestored << QFileInfo(it->target).fileName();
        }
        removeStaged();
        syncPath(ProgramFolder);
        const QString message = QStringLiteral("Datoteke %1 ni bilo mogoče zamenjati (%2).").arg(name, why);
        if (notRestored.isEmpty())
            fail(message);
        // Something was changed and could not be put back: the message must not say otherwise.
        throw EWebUpdateError(
            (message + QStringLiteral(" Že zamenjanih datotek ni bilo mogoče povrniti (%1), zato je "
                                      "program delno posodobljen: posodobitev ponovite ali program "
                                      "namestite znova.")
                           .arg(notRestored.join(QStringLiteral(", "))))
                .toStdString());
    };
    const QString oddEntry = QStringLiteral("na njenem mestu je povezava, mapa ali posebna datoteka");

    for (const UpdateFile& file : files) {
        if (m_beforeInstalling)
            m_beforeInstalling(file.name);
        const QString target = pathOf(file.name);
        const QString staged = target + QLatin1String(webupdate::StagedSuffix);
        const QString backup = target + QLatin1String(webupdate::BackupSuffix);
        const auto mine = std::find_if(m_staged.begin(), m_staged.end(),
                                       [&](const Staged& s) { return s.name == file.name; });
        // What is renamed into place is exactly the file that was written and checked.
        if (mine == m_staged.end() || !mine->isAt(staged))
            undo(file.name, QStringLiteral("preneseno datoteko je med nameščanjem nekaj zamenjalo"));
        if (isOddEntry(target))
            undo(file.name, oddEntry);
        QFile::remove(backup);
        struct stat old;
        const bool hadOld = ::lstat(encoded(target).constData(), &old) == 0;
        if (hadOld) {
            ::fchmod(mine->fd, old.st_mode & 07777);
            if (!keepCopy(target, backup))
                undo(file.name, systemError());
        } else if (file.name == ProgramFileName) {
            struct stat st;
            if (::fstat(mine->fd, &st) == 0)
                ::fchmod(mine->fd, (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH);
        }
        if (!renamePath(staged, target)) {
            const QString why = systemError();
            if (hadOld)
                QFile::remove(backup);
            undo(file.name, why);
        }
        replaced.push_back({target, hadOld});
    }
    syncPath(ProgramFolder);
    closeStaged();

    // The program's own file stays in its backup until the new program has started.
    for (const Replaced& r : replaced)
        if (r.hadOld && QFileInfo(r.target).fileName() != ProgramFileName)
            QFile::remove(r.target + QLatin1String(webupdate::BackupSuffix));
}

namespace webupdate {

// The starter is a shell of its own session, adopted by the system once this process has gone. It
// begins on a clean slate: none of this process's descriptors but the standard three (the
// database, the engine's lock files, the windows' connections), its signals as a new process has
// them. The new program could not open the database while a descriptor of the old one held it.
// posix_spawn does this without a fork of this process's threads and tells when the shell could not
// be started; a program that is not there or cannot be run is not started at all.
bool startAfterExit(qint64 pid, const QString& program, int waitSeconds)
{
    static const char script[] = "i=0; while kill -0 \"$1\" 2>/dev/null && [ \"$i\" -lt \"$3\" ]; "
                                 "do sleep 0.2; i=$((i+1)); done; exec \"$2\"";
    const QFileInfo file(program);
    if (!file.isFile() || !file.isExecutable())
        return false;
    const QByteArray programPath = QFile::encodeName(file.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    const QByteArray pidText = QByteArray::number(pid);
    const QByteArray ticks = QByteArray::number(waitSeconds * 5);
    const char* const argv[] = {
        "/bin/sh",         "-c",   script, "trivelnik-restart", pidText.constData(), programPath.constData(),
        ticks.constData(), nullptr};

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    bool ready = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                 ::posix_spawn_file_actions_addchdir_np(&actions, folder.constData()) == 0 &&
                 ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF |
                                                             POSIX_SPAWN_SETSIGMASK) == 0 &&
                 ::posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
                 ::posix_spawnattr_setsigmask(&attributes, &none) == 0;
    pid_t starter = -1;
    if (ready)
        ready = ::posix_spawn(&starter, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv),
                              environ) == 0;
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return ready;
}

} // namespace webupdate
