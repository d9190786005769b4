/*
 * Starts and drives a print server of the test's own. The constructor builds a temporary root with
 * both configuration files and a ServerBin that links the system's filter and daemon folders
 * beside a copy of the test backend. It then starts cupsd in the foreground on a socket file in
 * that root and polls it with an IPP request until it answers; only then does a CupsServerScope
 * point this process's libcups at it. Queues are added by lpadmin against that socket and send
 * jobs to a URI whose path is the jobs folder, which waitForJob() polls. stop() runs from the
 * destructor and from a failing constructor; failures throw std::runtime_error carrying the
 * daemon's log.
 */
#include "TestCups.h"

#include "Files.h"

#include <cups/cups.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Where Debian's cups packages keep the daemon's helper programs (cups-exec) and the filters.
const QString systemServerBin = QStringLiteral("/usr/lib/cups");
// The scheme is also the backend's file name in bin/backend, so a device URI "trivelnik-test:<jobs
// folder>" makes cupsd run the copied backend.
const QString backendScheme = QStringLiteral("trivelnik-test");
// Used both for the process to start and for its first answer.
constexpr int startTimeoutMs = 10000;
// For each lpadmin run.
constexpr int commandTimeoutMs = 20000;
// Used after terminate, and again after kill.
constexpr int stopTimeoutMs = 10000;

// The daemon listens on its socket file only (%1), shares nothing, looks for no printers on the
// network, and lets any client of the socket administer it; a job whose backend fails is dropped,
// not left to stop its queue.
const char* const cupsdConf = R"(LogLevel debug
MaxLogSize 0
Listen %1
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

// Its configuration, state, spool and logs are in the test's folder (%1), and so is ServerBin, where
// the test backend sits beside links to the system's filters; only /usr/share/cups is the system's.
const char* const cupsFilesConf = R"(ServerRoot %1/etc
RequestRoot %1/spool
TempDir %1/tmp
CacheDir %1/cache
StateDir %1/state
ServerBin %1/bin
AccessLog %1/log/access_log
ErrorLog %1/log/error_log
PageLog %1/log/page_log
Printcap %1/state/printcap
SystemGroup root
)";

// Looks in PATH first, then in /usr/sbin and /sbin, which a normal user's PATH may lack; throws,
// naming the program, when neither has it.
QString findProgram(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (path.isEmpty())
        throw std::runtime_error(
            QStringLiteral("%1 not found: install the package cups (scripts/setup.sh does)")
                .arg(name)
                .toStdString());
    return path;
}

// A PPD's texts are ISO 8859-2 here; the letters the tests use are enough.
QByteArray latin2(const QString& text)
{
    // Maps each non-ASCII letter the tests use to its single byte.
    static const QMap<QChar, char> letters = {
        {QChar(0x010D), char(0xE8)}, {QChar(0x010C), char(0xC8)}, {QChar(0x0161), char(0xB9)},
        {QChar(0x0160), char(0xA9)}, {QChar(0x017E), char(0xBE)}, {QChar(0x017D), char(0xAE)},
        {QChar(0x0107), char(0xE6)}, {QChar(0x0106), char(0xC6)}, {QChar(0x0111), char(0xF0)},
        {QChar(0x0110), char(0xD0)},
    };
    QByteArray bytes;
    for (QChar c : text) {
        // ASCII passes through byte for byte, so "Tray 2" comes out unchanged; any other letter
        // not in the table throws std::invalid_argument instead of writing a wrong byte.
        if (c.unicode() < 0x80)
            bytes += char(c.unicode());
        else if (letters.contains(c))
            bytes += letters.value(c);
        else
            throw std::invalid_argument("a test PPD text with a letter outside the table");
    }
    return bytes;
}

} // namespace

// Saves both the value and whether the variable was set at all, so an empty variable and a missing
// one are restored differently.
CupsServerScope::CupsServerScope(const QString& server)
    : m_previous(qgetenv("CUPS_SERVER")), m_hadPrevious(qEnvironmentVariableIsSet("CUPS_SERVER"))
{
    qputenv("CUPS_SERVER", QFile::encodeName(server));
    // libcups keeps the server it read for this thread; make it read the variable again.
    cupsSetServer(nullptr);
}

// Puts back the saved value, or removes the variable, then makes libcups read it again.
CupsServerScope::~CupsServerScope()
{
    if (m_hadPrevious)
        qputenv("CUPS_SERVER", m_previous);
    else
        qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

// Builds the text from a fixed A4-only head, an InputSlot group when bins are given, and a default
// font.
QByteArray TestCups::ppd(const QList<Bin>& bins)
{
    QByteArray text = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin2
*PCFileName: "TRVTEST.PPD"
*Manufacturer: "Trivelnik"
*Product: "(Trivelnik Test)"
*ModelName: "Trivelnik Test"
*ShortNickName: "Trivelnik Test"
*NickName: "Trivelnik Test"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Velikost papirja: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595.28 841.89]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Velikost papirja: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595.28 841.89]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12 12 583.28 829.89"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595.28 841.89"
)PPD";
    // The first bin is the default, and each bin's code sets MediaPosition to its index: with bins
    // {upper, lower}, upper is the default with 0 and lower gets 1.
    if (!bins.isEmpty()) {
        text += "*OpenUI *InputSlot/Vir papirja: PickOne\n"
                "*OrderDependency: 20 AnySetup *InputSlot\n"
                "*DefaultInputSlot: " +
                bins.first().keyword + '\n';
        // Names go through latin2, matching the ISOLatin2 LanguageEncoding above; a name with a
        // letter outside its table throws.
        for (qsizetype i = 0; i < bins.size(); ++i)
            text += "*InputSlot " + bins[i].keyword + '/' + latin2(bins[i].name) + ": \"<</MediaPosition " +
                    QByteArray::number(i) + ">>setpagedevice\"\n";
        text += "*CloseUI: *InputSlot\n";
    }
    text += "*DefaultFont: Courier\n"
            "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";
    return text;
}

// Every failing step throws; the catch at the end stops a daemon already started and drops the
// scope before rethrowing, since no destructor runs for a constructor that throws.
TestCups::TestCups()
{
    try {
        // A socket path must fit in 108 bytes; a long TMPDIR gives way to /tmp.
        const QString base = QDir::tempPath().size() < 60 ? QDir::tempPath() : QStringLiteral("/tmp");
        // Example: with a TMPDIR of 70 characters the folder becomes /tmp/trivelnik-cups-XXXXXX,
        // and the socket is that path plus "/cups.sock".
        m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/trivelnik-cups-XXXXXX"));
        if (!m_dir->isValid())
            throw std::runtime_error("cannot make the print server's temporary folder");
        const QDir root(m_dir->path());
        // cupsd runs its filters as the user lp: they must reach the spool and the PPDs inside.
        QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther);
        // The folders cups-files.conf names, plus jobs for the backend's output and bin/backend
        // for the backend; mkpath also makes bin.
        for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log", "jobs", "bin/backend"})
            root.mkpath(QLatin1String(sub));

        // Its own ServerBin: the test backend beside the system's filters and helpers.
        if (!QFileInfo::exists(systemServerBin + QStringLiteral("/daemon/cups-exec")))
            throw std::runtime_error(QStringLiteral("%1/daemon/cups-exec not found: install the package cups "
                                                    "(scripts/setup.sh does)")
                                         .arg(systemServerBin)
                                         .toStdString());
        // Links, not copies: the root's bin/filter and bin/daemon point at the system's folders,
        // so cupsd finds cups-exec and the filters through its own ServerBin. The cups-exec check
        // above makes a missing cups package fail with a clear message first.
        for (const char* sub : {"filter", "daemon"})
            QFile::link(systemServerBin + QLatin1Char('/') + QLatin1String(sub),
                        root.filePath(QStringLiteral("bin/") + QLatin1String(sub)));
        // Mode 0700: cupsd running as root runs such a backend as root, so it can write the job
        // folder; a backend that others may execute would run as lp.
        const QString backend = root.filePath(QStringLiteral("bin/backend/") + backendScheme);
        // The backend is copied from the file TRIVELNIK_TEST_CUPS_BACKEND names, so its mode can
        // be set here without touching that file.
        writeFile(backend, readFile(QStringLiteral(TRIVELNIK_TEST_CUPS_BACKEND)));
        QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // server() is the socket path in the root, so "Listen %1" becomes that path and the daemon
        // opens no network port.
        writeFile(root.filePath(QStringLiteral("etc/cupsd.conf")),
                  QString::fromUtf8(cupsdConf).arg(server()).toUtf8());
        // Every path in cups-files.conf gets the root's path, e.g. ServerBin <root>/bin.
        writeFile(root.filePath(QStringLiteral("etc/cups-files.conf")),
                  QString::fromUtf8(cupsFilesConf).arg(root.path()).toUtf8());

        m_daemon.setProgram(findProgram(QStringLiteral("cupsd")));
        // -f keeps cupsd in the foreground as the child QProcess owns and waits on; -c and -s give
        // it these files instead of the ones in /etc/cups.
        m_daemon.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                               root.filePath(QStringLiteral("etc/cupsd.conf")), QStringLiteral("-s"),
                               root.filePath(QStringLiteral("etc/cups-files.conf"))});
        // Its output and errors both go to log/cupsd.out, which log() reads first.
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.setStandardOutputFile(root.filePath(QStringLiteral("log/cupsd.out")));
        m_daemon.setStandardInputFile(QProcess::nullDevice());
        // Should the test die without its destructor, the daemon goes with it.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start();
        if (!m_daemon.waitForStarted(startTimeoutMs))
            throw std::runtime_error(
                QStringLiteral("cannot start cupsd: %1").arg(m_daemon.errorString()).toStdString());

        // It answers once an IPP request on its socket gets a response (any status).
        QElapsedTimer clock;
        clock.start();
        // The loop ends only by an answer or by fail() throwing.
        for (bool answered = false; !answered;) {
            // waitForFinished(50) both paces the loop and notices a daemon that exits during the
            // wait.
            if (m_daemon.state() == QProcess::NotRunning || m_daemon.waitForFinished(50))
                fail(QStringLiteral("cupsd ended while starting (exit code %1)").arg(m_daemon.exitCode()));
            if (clock.elapsed() > startTimeoutMs)
                fail(QStringLiteral("cupsd did not answer within %1 s").arg(startTimeoutMs / 1000));
            // Connects to the socket file rather than a host, giving up after one second; a
            // refused connection just goes round the loop again.
            if (http_t* http = httpConnect2(QFile::encodeName(server()).constData(), 0, nullptr, AF_UNSPEC,
                                            HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr)) {
                httpSetTimeout(http, 2.0, nullptr, nullptr);
                // Any response, even an error status, shows the scheduler is serving; no response
                // means it is not ready yet.
                ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
                answered = response != nullptr;
                ippDelete(response);
                httpClose(http);
            }
        }
        // The tests know no default printer but the one they set: not the environment's.
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        // This process's libcups is pointed at the daemon only once it answers.
        m_scope = std::make_unique<CupsServerScope>(server());
    } catch (...) {
        // Reached from any throw above, fail()'s included.
        stop();
        throw;
    }
}

TestCups::~TestCups()
{
    stop();
}

// SIGTERM first, then a kill if the daemon is still running after stopTimeoutMs. It runs both from
// the destructor and from the constructor's catch, so it must cope with a daemon never started and
// with no scope.
void TestCups::stop()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(stopTimeoutMs)) {
            m_daemon.kill();
            m_daemon.waitForFinished(stopTimeoutMs);
        }
    }
    // Dropping the scope restores CUPS_SERVER and makes libcups reread it.
    m_scope.reset();
}

QString TestCups::server() const
{
    // The socket lies in the temporary folder, so each TestCups has its own.
    return m_dir->filePath(QStringLiteral("cups.sock"));
}

// Appends log() to the message, so a failing test shows what cupsd reported.
void TestCups::fail(const QString& what) const
{
    throw std::runtime_error(
        (what + QStringLiteral("\n--- the test print server's log ---\n") + log()).toStdString());
}

QString TestCups::log() const
{
    const QByteArray out = readFile(m_dir->filePath(QStringLiteral("log/cupsd.out")));
    QList<QByteArray> lines = readFile(m_dir->filePath(QStringLiteral("log/error_log"))).split('\n');
    if (lines.size() > 150)
        lines = lines.mid(lines.size() - 150);
    return QString::fromUtf8(out + lines.join('\n'));
}

void TestCups::lpadmin(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -h makes lpadmin talk to the test socket, whatever CUPS_SERVER holds.
    process.start(findProgram(QStringLiteral("lpadmin")),
                  QStringList{QStringLiteral("-h"), server()} + arguments);
    // A hung lpadmin is killed and reaped before fail() throws.
    if (!process.waitForFinished(commandTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        fail(QStringLiteral("lpadmin %1 did not finish").arg(arguments.join(QLatin1Char(' '))));
    }
    // A crash or a nonzero exit fails with lpadmin's merged output.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("lpadmin %1 failed: %2")
                 .arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(process.readAll())));
}

void TestCups::addQueue(const QString& name, const QByteArray& ppd)
{
    // -E after -p enables the queue and lets it accept jobs; -v gives the device URI whose path is
    // the jobs folder waitForJob() watches.
    QStringList arguments{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                          backendScheme + QLatin1Char(':') + m_dir->filePath(QStringLiteral("jobs"))};
    // lpadmin -P takes a file, so the PPD is first written into the root.
    if (!ppd.isEmpty()) {
        const QString file = m_dir->filePath(name + QStringLiteral(".ppd"));
        writeFile(file, ppd);
        arguments << QStringLiteral("-P") << file;
    }
    lpadmin(arguments);
}

void TestCups::setDefault(const QString& name)
{
    lpadmin({QStringLiteral("-d"), name});
}

void TestCups::replacePpd(const QString& name, const QByteArray& ppd)
{
    // Writes straight over the copy the server keeps under its ServerRoot in etc/ppd, without
    // cupsd being told.
    writeFile(m_dir->filePath(QStringLiteral("etc/ppd/%1.ppd").arg(name)), ppd);
}

// Polls every 50 ms for <id>.job in the jobs folder; document is only the path of <id>.pdf beside
// it.
TestCups::Job TestCups::waitForJob(int id, int timeoutMs) const
{
    const QString base = m_dir->filePath(QStringLiteral("jobs/%1").arg(id));
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(base + QStringLiteral(".job"))) {
        if (clock.elapsed() > timeoutMs)
            fail(QStringLiteral("job %1 did not reach the test backend within %2 s")
                     .arg(id)
                     .arg(timeoutMs / 1000));
        // A daemon that died can no longer deliver the job, so the wait stops at once.
        if (m_daemon.state() == QProcess::NotRunning)
            fail(QStringLiteral("cupsd ended while job %1 was printing").arg(id));
        usleep(50 * 1000);
    }
    Job job;
    job.id = id;
    job.document = base + QStringLiteral(".pdf");
    for (const QByteArray& line : readFile(base + QStringLiteral(".job")).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // The value is everything after the first '=', so it may itself hold '=': "title=a=b"
        // gives the title "a=b". Lines with other keys are skipped.
        const QByteArray key = line.left(equals), value = line.mid(equals + 1);
        if (key == "queue")
            job.queue = QString::fromUtf8(value);
        else if (key == "title")
            job.title = QString::fromUtf8(value);
        else if (key == "copies")
            job.copies = value.toInt();
        else if (key == "options") {
            // Keeps the text as the backend got it and the parsed map; cupsParseOptions allocates
            // the array that cupsFreeOptions frees once the pairs are copied.
            job.optionText = QString::fromUtf8(value);
            cups_option_t* options = nullptr;
            const int count = cupsParseOptions(value.constData(), 0, &options);
            for (int i = 0; i < count; ++i)
                job.options.insert(QString::fromUtf8(options[i].name), QString::fromUtf8(options[i].value));
            cupsFreeOptions(count, options);
        }
    }
    // Fields whose keys were missing keep their defaults: copies 0 and empty strings.
    return job;
}
