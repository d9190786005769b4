/*
 * Runs a Firebird server of the test's own on a free loopback port, with its root, locks,
 * temporary files, databases and security database in a temporary folder. The constructor makes
 * the folders, copies the character-set module in and has isql-fb, as the embedded engine, make a
 * security database holding SYSDBA's password. start() then picks a port, writes firebird.conf for
 * it and launches the server until it accepts connections, trying another port when it ends at
 * once. createDatabase, execute and insertRows connect as SYSDBA to localhost/<port>:<path>.
 * stop() runs from the destructor and from a failing constructor; failures throw
 * std::runtime_error with the server's output.
 */
#include "TestFirebirdServer.h"

#include "Files.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Used both for the process to start and for its port to accept a connection.
constexpr int startTimeoutMs = 15000;
// For the isql-fb run that makes the security database.
constexpr int commandTimeoutMs = 30000;
// Used after terminate, and again after kill.
constexpr int stopTimeoutMs = 10000;
constexpr int startAttempts = 3; // another program may take the free port before the server does

// Debian installs the server binary here (package firebird3.0-server).
const QStringList serverPlaces = {QStringLiteral("/usr/sbin/firebird"),
                                  QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/bin/firebird"),
                                  QStringLiteral("/usr/lib/firebird/3.0/bin/firebird")};

// and the character-set module with its configuration (package firebird3.0-server-core)
const QStringList intlPlaces = {QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/intl"),
                                QStringLiteral("/usr/lib/firebird/3.0/intl")};
// The first file's presence chooses the folder; both files are copied from it.
const char* const intlFiles[] = {"libfbintl.so", "fbintl.conf"};

// Everything not named keeps the engine's default. SecurityDatabase %1, port %2.
const char* const firebirdConf = R"(RemoteBindAddress = 127.0.0.1
RemoteServicePort = %2
SecurityDatabase = %1
AuthServer = Srp256, Srp
UserManager = Srp
WireCrypt = Enabled
)";

QString findServer()
{
    // The first executable place wins, in the listed order.
    for (const QString& place : serverPlaces)
        if (QFileInfo(place).isExecutable())
            return place;
    throw std::runtime_error("the Firebird server binary was not found (/usr/sbin/firebird): install the "
                             "package firebird3.0-server (scripts/setup.sh does)");
}

// Copies the character-set module into the server's root, where the server looks for it: without it
// only NONE, OCTETS, ASCII and the Unicode sets exist. A link to the system's folder is not enough
// (the server loads the module through it but still refuses its sets), so the files are copied.
void copyCharacterSets(const QDir& root)
{
    // The first folder holding libfbintl.so is used; a failing copy throws rather than trying the
    // next folder.
    for (const QString& place : intlPlaces) {
        const QDir from(place);
        if (!from.exists(QLatin1String(intlFiles[0])))
            continue;
        root.mkpath(QStringLiteral("intl"));
        for (const char* file : intlFiles) {
            const QString target = root.filePath(QStringLiteral("intl/") + QLatin1String(file));
            if (!QFile::copy(from.filePath(QLatin1String(file)), target))
                throw std::runtime_error(
                    ("cannot copy " + from.filePath(QLatin1String(file)) + " to " + target).toStdString());
        }
        return;
    }
    throw std::runtime_error(
        "the Firebird character-set module (intl/libfbintl.so) was not found: install the "
        "package firebird3.0-server-core (scripts/setup.sh does)");
}

QString findIsql()
{
    // Only PATH is searched.
    const QString path = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (path.isEmpty())
        throw std::runtime_error("isql-fb not found: install the package firebird3.0-utils (scripts/setup.sh "
                                 "does)");
    return path;
}

// A port of 127.0.0.1 that nothing listens on at this moment.
int freeLoopbackPort()
{
    // Binding to port 0 lets the kernel choose an unused port, read back with getsockname; the
    // socket is closed at once, so the port is free only at that moment.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        throw std::runtime_error("cannot make a socket to find a free port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(s);
    if (!ok)
        throw std::runtime_error("cannot find a free port on 127.0.0.1");
    // sin_port is in network byte order.
    return ntohs(address.sin_port);
}

bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// The server's lock and temporary folders and its configuration, for it and for isql-fb run as the
// embedded engine on the same folder.
QProcessEnvironment serverEnvironment(const QDir& root)
{
    // FIREBIRD makes the root the engine's root, where it reads firebird.conf and finds intl; the
    // lock and temporary folders stay in the root too. ISC_USER and ISC_PASSWORD are dropped so
    // credentials from the environment reach neither isql-fb nor the server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root.filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), root.filePath(QStringLiteral("tmp")));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

QString quoted(const QString& text)
{
    // Makes an SQL string literal by doubling single quotes: it's becomes 'it''s'.
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

TestFirebirdServer::TestFirebirdServer(const QString& sysdbaPassword) : m_password(sysdbaPassword)
{
    try {
        m_dir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/trivelnik-fbserver-XXXXXX"));
        if (!m_dir->isValid())
            throw std::runtime_error("cannot make the database server's temporary folder");
        const QDir root(m_dir->path());
        for (const char* sub : {"lock", "tmp", "data"})
            root.mkpath(QLatin1String(sub));
        // The character sets and the security database must exist before start() runs the server
        // on them.
        copyCharacterSets(root);
        makeSecurityDatabase();
        start();
    } catch (...) {
        stop();
        throw;
    }
}

TestFirebirdServer::~TestFirebirdServer()
{
    stop();
}

void TestFirebirdServer::makeSecurityDatabase()
{
    const QDir root(m_dir->path());
    // The same path goes into firebird.conf and the CREATE DATABASE, so isql-fb here and the
    // server later use one file.
    const QString security = root.filePath(QStringLiteral("security3.fdb"));
    // Written once with the port still unknown; start() writes it again with its port.
    writeFile(root.filePath(QStringLiteral("firebird.conf")),
              QString::fromUtf8(firebirdConf).arg(security).arg(0).toUtf8());
    // The security database is its own: made by isql-fb as the embedded engine, which keeps SYSDBA's
    // password in it (the user manager makes its table when the first user is made).
    const QString script = QStringLiteral("CREATE DATABASE %1;\nCREATE USER SYSDBA PASSWORD %2 USING PLUGIN "
                                          "Srp;\nCOMMIT;\n")
                               .arg(quoted(security), quoted(m_password));
    // The script goes in a file passed with -i; -b makes isql-fb stop with a nonzero exit at the
    // first failing statement.
    const QString scriptFile = root.filePath(QStringLiteral("security.sql"));
    writeFile(scriptFile, script.toUtf8());
    QProcess isql;
    isql.setProcessEnvironment(serverEnvironment(root));
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // Input from the null device, so isql-fb never waits on a terminal.
    isql.setStandardInputFile(QProcess::nullDevice());
    isql.start(findIsql(), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), scriptFile});
    // A hung isql-fb is killed and reaped before the throw.
    if (!isql.waitForFinished(commandTimeoutMs)) {
        isql.kill();
        isql.waitForFinished(stopTimeoutMs);
        throw std::runtime_error("isql-fb did not make the security database in time");
    }
    // Success also needs the security database file to exist.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 || !QFileInfo::exists(security))
        throw std::runtime_error(
            ("isql-fb could not make the security database: " + isql.readAll()).toStdString());
}

void TestFirebirdServer::start()
{
    const QDir root(m_dir->path());
    const QString security = root.filePath(QStringLiteral("security3.fdb"));
    const QString program = findServer();
    QString failures;
    // Each attempt takes a new port, rewrites firebird.conf for it and starts the server;
    // server.out is appended to, so every attempt's output stays there for log().
    for (int attempt = 0; attempt < startAttempts; ++attempt) {
        m_port = freeLoopbackPort();
        writeFile(root.filePath(QStringLiteral("firebird.conf")),
                  QString::fromUtf8(firebirdConf).arg(security).arg(m_port).toUtf8());
        m_server.setProgram(program);
        m_server.setArguments({});
        m_server.setProcessEnvironment(serverEnvironment(root));
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.setStandardOutputFile(root.filePath(QStringLiteral("server.out")), QIODevice::Append);
        m_server.setStandardInputFile(QProcess::nullDevice());
        m_server.setWorkingDirectory(root.path());
        // Should the test die without its destructor, the server goes with it.
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start();
        if (!m_server.waitForStarted(startTimeoutMs))
            fail(QStringLiteral("cannot start %1: %2").arg(program, m_server.errorString()));

        QElapsedTimer clock;
        clock.start();
        // Polls until the port accepts or the process ends; waitForFinished(50) is both the pause
        // and the check for an exit.
        while (m_server.state() != QProcess::NotRunning && !accepts(m_port)) {
            // A server that runs but never listens is stopped and fails at once, with no further
            // attempt.
            if (clock.elapsed() > startTimeoutMs) {
                stop();
                fail(QStringLiteral("the Firebird server did not listen on port %1 within %2 s")
                         .arg(m_port)
                         .arg(startTimeoutMs / 1000));
            }
            m_server.waitForFinished(50);
        }
        // Still running means it listens: done. An early end is noted with its exit code, and the
        // next attempt takes a new port.
        if (m_server.state() != QProcess::NotRunning)
            return;
        failures += QStringLiteral("the server ended at once on port %1 (exit code %2)\n")
                        .arg(m_port)
                        .arg(m_server.exitCode());
    }
    // Reached only after startAttempts early ends: with 3 attempts the message has three lines,
    // one per port.
    fail(failures);
}

void TestFirebirdServer::stop()
{
    // SIGTERM, then a kill after stopTimeoutMs; a server never started is left alone.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(stopTimeoutMs)) {
            m_server.kill();
            m_server.waitForFinished(stopTimeoutMs);
        }
    }
}

void TestFirebirdServer::kill()
{
    // SIGKILL with no SIGTERM first, then a wait for the process to be reaped.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(stopTimeoutMs);
    }
}

QString TestFirebirdServer::databasePath(const QString& fileName) const
{
    // Every database lies in the data folder; createDatabase and connectTo hand such a path to the
    // server after "localhost/<port>:".
    return QDir(m_dir->path()).filePath(QStringLiteral("data/") + fileName);
}

void TestFirebirdServer::createDatabase(const QString& path, const QStringList& statements,
                                        const QString& characterSet) const
{
    using namespace Firebird;
    IMaster* master = db::Connection::master();
    // ThrowStatusWrapper turns an error from any call below into an FbException, caught below.
    ThrowStatusWrapper status(master->getStatus());
    IXpbBuilder* dpb = nullptr;
    IProvider* provider = master->getDispatcher();
    try {
        // SYSDBA and its password, UTF8 for the connection, the requested default character set
        // and SQL dialect 3.
        dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_password, m_password.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&status, isc_dpb_set_db_charset, characterSet.toLatin1().constData());
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        // Example: port 40123 and path /tmp/x/data/a.fdb give "localhost/40123:/tmp/x/data/a.fdb".
        const QByteArray target = QStringLiteral("localhost/%1:%2").arg(m_port).arg(path).toUtf8();
        IAttachment* attachment = provider->createDatabase(
            &status, target.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        // The attachment is dropped at once; the statements run over a db::Connection in
        // execute().
        attachment->detach(&status);
    } catch (const FbException& e) {
        // The Firebird status is formatted into the message after the same cleanup as on success.
        char text[2048];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        if (dpb)
            dpb->dispose();
        provider->release();
        status.dispose();
        throw std::runtime_error(std::string("cannot make the test database: ") + text);
    }
    dpb->dispose();
    provider->release();
    status.dispose();
    // execute() returns without connecting when there are no statements.
    execute(path, statements);
}

void TestFirebirdServer::connectTo(db::Connection& connection, const QString& path) const
{
    connection.setServer(QStringLiteral("localhost"));
    connection.setPort(m_port);
    connection.setUsername(QStringLiteral("SYSDBA"));
    connection.setPassword(m_password);
    connection.setDatabase(path);
    connection.connect();
}

void TestFirebirdServer::execute(const QString& path, const QStringList& statements) const
{
    if (statements.isEmpty())
        return;
    db::Connection connection;
    connectTo(connection, path);
    // Each statement is committed before the next runs, so a table one makes is usable by the
    // next.
    for (const QString& sql : statements) {
        db::Query statement(&connection);
        statement.setSql(sql);
        statement.execute();
        connection.commitRetaining();
    }
}

void TestFirebirdServer::insertRows(const QString& path, const QString& table,
                                    const QList<QVariantList>& rows) const
{
    if (rows.isEmpty())
        return;
    db::Connection connection;
    connectTo(connection, path);
    QStringList names;
    // The column count comes from the first row: three values give INSERT INTO T VALUES (:V0, :V1,
    // :V2), filling the table's columns in order.
    for (qsizetype i = 0; i < rows.first().size(); ++i)
        names << QStringLiteral(":V%1").arg(i);
    db::Query insert(&connection);
    insert.setSql(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, names.join(QStringLiteral(", "))));
    // Every row reuses the one query with new parameters; a single commit follows the last row.
    for (const QVariantList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            insert.paramByName(QStringLiteral("V%1").arg(i)).setValue(row[i]);
        insert.execute();
    }
    connection.commitRetaining();
}

QString TestFirebirdServer::log() const
{
    const QDir root(m_dir->path());
    // server.out first, then, under a heading, only the last 8000 bytes of firebird.log when it is
    // not empty.
    QString text = QString::fromUtf8(readFile(root.filePath(QStringLiteral("server.out"))));
    const QByteArray log = readFile(root.filePath(QStringLiteral("firebird.log")));
    if (!log.isEmpty())
        text += QStringLiteral("\n--- firebird.log ---\n") + QString::fromUtf8(log.right(8000));
    return text;
}

void TestFirebirdServer::fail(const QString& what) const
{
    // Appends log() to the message, so a failing test shows what the server wrote.
    throw std::runtime_error(
        (what + QStringLiteral("\n--- the test database server's output ---\n") + log()).toStdString());
}
