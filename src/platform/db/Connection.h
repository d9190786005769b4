#pragma once

#include "OpenErrors.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <string>

namespace Firebird {
class IAttachment;
class ITransaction;
class IMaster;
class IUtil;
} // namespace Firebird

namespace db {

// One attachment to a Firebird database with one default transaction. The transaction starts with
// the first statement that needs it and is never ended by commitRetaining/rollbackRetaining, so
// open datasets keep their rows. Nothing is committed by itself; disconnecting rolls back.
//
// Without a server name the file is opened by the embedded engine, by its path; with one, the
// remote protocol reaches that host and port.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void setDatabase(const QString& path) { m_database = path; }
    QString database() const { return m_database; }
    void setServer(const QString& host) { m_server = host; }
    QString server() const { return m_server; }
    void setPort(int port) { m_port = port; }
    int port() const { return m_port; }
    void setUsername(const QString& user) { m_user = user; }
    QString username() const { return m_user; }
    void setPassword(const QString& password) { m_password = password; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; } // kept for completeness: no prompt is ever shown
    bool loginPrompt() const { return m_loginPrompt; }

    // The string handed to the engine: the path alone, or "host/port:path".
    QString connectString() const;

    // Connects. A local file is checked first (one shorter than its pages is refused before the
    // engine can write to it); a failure is a DatabaseError whose text says what happened and what
    // the user can do, followed by the engine's own words. Through a server the text is the server's
    // own: what the user can do depends on what the caller wanted the file for (failure() tells).
    void connect();
    // Tables a database must hold to be taken for the caller's: each attachment looks for them in a
    // read-only transaction of its own, before anything else runs on it, and one without them is
    // left at once with a DatabaseError (OpenFailure::Foreign). Empty, the default: no check.
    void setRequiredTables(const QStringList& tables) { m_requiredTables = tables; }
    // What the engine said when the last attempt to connect failed (empty after one that succeeded).
    const EngineFailure& failure() const { return m_failure; }
    void disconnect();
    bool connected() const { return m_attachment != nullptr; }

    // Commit or roll back every pending change and keep the transaction (and every dataset) open.
    void commitRetaining();
    void rollbackRetaining();
    bool inTransaction() const { return m_transaction != nullptr; }

    // For the statements of the data layer. attachment() connects when not connected; transaction()
    // starts the default transaction when none is running. When connect() has just failed and
    // attachment() fails again the same way, the error it throws has no text: it was reported
    // already, and the default error display shows no empty message.
    Firebird::IAttachment* attachment();
    Firebird::ITransaction* transaction();

    static Firebird::IMaster* master();
    static Firebird::IUtil* util();

    // The embedded engine catches SIGINT and SIGTERM itself and shuts every attachment down, under
    // the program's feet. With a handler set it leaves them alone and calls the handler instead (on
    // a thread of its own: the handler may only do what a signal handler may), so that the program
    // ends in its own order; nullptr restores the engine's way.
    static void setSignalHandler(void (*handler)());

signals:
    void connectedChanged(bool connected);

private:
    void open(bool explicitly);
    void attach();
    void refuseForeignDatabase();

    QString m_database;
    QString m_server;
    int m_port = 3050;
    QString m_user = QStringLiteral("SYSDBA");
    QString m_password;
    bool m_loginPrompt = false;
    Firebird::IAttachment* m_attachment = nullptr;
    Firebird::ITransaction* m_transaction = nullptr;
    QStringList m_requiredTables;
    std::string m_reportedFailure; // the text of the last failed connect(), until the next attempt
    EngineFailure m_failure;
};

} // namespace db
