#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

namespace db {
class Connection;
}

// A Firebird server of the test's own: the Debian server binary run directly as a child of the
// test, with its configuration, security database, lock and temporary folders in a temporary
// folder, listening on a free port of 127.0.0.1 only; never the machine's service, its
// configuration in /etc/firebird or its security database. SYSDBA's password is the one the test
// gives. Its databases are made and filled through the server itself, as a client would.
//
// The constructor throws std::runtime_error, with the server's output, when the binary is missing or
// the server does not accept connections within 15 seconds; the destructor stops it in every case
// (and the server also ends when the test process dies: it gets SIGTERM when its parent goes).
class TestFirebirdServer
{
public:
    explicit TestFirebirdServer(const QString& sysdbaPassword = QStringLiteral("Preizkus-51"));
    ~TestFirebirdServer();
    TestFirebirdServer(const TestFirebirdServer&) = delete;
    TestFirebirdServer& operator=(const TestFirebirdServer&) = delete;

    int port() const { return m_port; }
    QString password() const { return m_password; }
    // A path for a database file in the server's own folder.
    QString databasePath(const QString& fileName) const;

    // Makes a new database through the server, with characterSet as its default character set (the
    // character-set module is in the server's root, so WIN1250 and the other sets exist), and runs
    // the statements on it, each committed on its own, so a table made by one statement can be filled
    // by the next. Throws the database's error.
    void createDatabase(const QString& path, const QStringList& statements = {},
                        const QString& characterSet = QStringLiteral("UTF8")) const;
    // Runs statements on an existing database of the server, each committed on its own.
    void execute(const QString& path, const QStringList& statements) const;
    // Adds rows to a table of an existing database, their values in the table's column order, all
    // committed together. A text goes to the server as text (it stores it in the column's character
    // set); a QByteArray goes as its bytes, which a column of the set NONE keeps unchanged.
    void insertRows(const QString& path, const QString& table, const QList<QVariantList>& rows) const;

    // Stops the server (bounded waits); the destructor does it too.
    void stop();
    // Ends the server at once, as a crash or a killed process does: its clients lose their connections.
    void kill();
    bool running() const { return m_server.state() != QProcess::NotRunning; }

    // The server's output and log, for failure messages.
    QString log() const;

private:
    void connectTo(db::Connection& connection, const QString& path) const;
    [[noreturn]] void fail(const QString& what) const;
    void makeSecurityDatabase();
    void start();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_password;
    int m_port = 0;
    QProcess m_server;
};
