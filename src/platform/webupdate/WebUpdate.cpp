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
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using webupdate::ControlFile;
using webupdate::UpdateFile;

namespace {

const QString unchanged = QStringLiteral(" Program ostaja nespremenjen.");

[[noreturn]] void fail(const QString& message)
{
    throw EWebUpdateError((message + unchanged).toStdString());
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

TWebUpdate::~TWebUpdate() = default;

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
        removeStaged(files);
        throw;
    }
}

void TWebUpdate::downloadFile(const UpdateFile& file)
{
    QFile out(pathOf(file.name) + QLatin1String(webupdate::StagedSuffix));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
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

    if (writeFailed || !out.flush() || ::fsync(out.handle()) != 0)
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

void TWebUpdate::removeStaged(const std::vector<UpdateFile>& files)
{
    for (const UpdateFile& file : files)
        QFile::remove(pathOf(file.name) + QLatin1String(webupdate::StagedSuffix));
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
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
            const QString backup = it->target + QLatin1String(webupdate::BackupSuffix);
            if (it->hadOld)
                renamePath(backup, it->target);
            else
                QFile::remove(it->target);
        }
        removeStaged(files);
        syncPath(ProgramFolder);
        fail(QStringLiteral("Datoteke %1 ni bilo mogoče zamenjati (%2).").arg(name, why));
    };

    for (const UpdateFile& file : files) {
        const QString target = pathOf(file.name);
        const QString staged = target + QLatin1String(webupdate::StagedSuffix);
        const QString backup = target + QLatin1String(webupdate::BackupSuffix);
        QFile::remove(backup);
        const bool hadOld = QFileInfo(target).exists() || QFileInfo(target).isSymLink();
        if (hadOld) {
            QFile::setPermissions(staged, QFile::permissions(target));
            if (!keepCopy(target, backup))
                undo(file.name, systemError());
        } else if (file.name == ProgramFileName) {
            QFile::setPermissions(staged, QFile::permissions(staged) | QFile::ExeOwner | QFile::ExeGroup |
                                              QFile::ExeOther);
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

    // The program's own file stays in its backup until the new program has started.
    for (const Replaced& r : replaced)
        if (r.hadOld && QFileInfo(r.target).fileName() != ProgramFileName)
            QFile::remove(r.target + QLatin1String(webupdate::BackupSuffix));
}

namespace webupdate {

bool startAfterExit(qint64 pid, const QString& program, int waitSeconds)
{
    static const QString script =
        QStringLiteral("i=0; while kill -0 \"$1\" 2>/dev/null && [ \"$i\" -lt \"$3\" ]; "
                       "do sleep 0.2; i=$((i+1)); done; exec \"$2\"");
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), script, QStringLiteral("trivelnik-restart"),
                                    QString::number(pid), program, QString::number(waitSeconds * 5)},
                                   QFileInfo(program).absolutePath());
}

} // namespace webupdate
