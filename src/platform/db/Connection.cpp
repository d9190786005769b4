#include "Connection.h"

#include "DatabaseFile.h"
#include "Engine.h"
#include "LockFolder.h"
#include "OpenErrors.h"
#include "Statement.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

using namespace Firebird;

namespace db {

namespace engine {
Status::Status() : m_status(Connection::master()->getStatus()), m_wrapper(m_status) {}
Status::~Status()
{
    m_status->dispose();
}

QString engineText(const FbException& e)
{
    char buffer[2048];
    Connection::util()->formatStatus(buffer, sizeof buffer, e.getStatus());
    return QString::fromUtf8(buffer);
}

DatabaseError toError(const FbException& e)
{
    const ISC_STATUS* vector = e.getStatus()->getErrors();
    const int sqlCode = static_cast<int>(isc_sqlcode(vector));
    return DatabaseError(engineErrorMessage(engineFailureOf(vector), engineText(e)).toStdString(), sqlCode);
}
} // namespace engine

IMaster* Connection::master()
{
    static IMaster* m = [] {
        prepareLockFolder(); // read by the engine when it first starts
        return fb_get_master_interface();
    }();
    return m;
}

namespace {
std::atomic<void (*)()> signalHandler{nullptr};

// Detaches; an attachment the engine will not detach is released.
void leave(IAttachment* attachment)
{
    try {
        engine::Status status;
        attachment->detach(&status);
    } catch (const FbException&) {
        attachment->release();
    }
}

// Rolls back; a transaction the engine will not roll back is released.
void rollBack(ITransaction* transaction)
{
    try {
        engine::Status status;
        transaction->rollback(&status);
    } catch (const FbException&) {
        transaction->release();
    }
}

// The first column of the first row of a query, a whole number; nothing when there is no row.
std::optional<qint64> firstNumber(IAttachment* attachment, ITransaction* transaction, const QByteArray& sql)
{
    engine::Status status;
    IResultSet* rows = attachment->openCursor(&status, transaction, 0, sql.constData(), 3, nullptr, nullptr,
                                              nullptr, nullptr, 0);
    struct Close
    {
        IResultSet* r;
        ~Close()
        {
            try {
                engine::Status status;
                r->close(&status);
            } catch (const FbException&) {
                r->release();
            }
        }
    } close{rows};
    IMessageMetadata* columns = rows->getMetadata(&status);
    struct Release
    {
        IMessageMetadata* m;
        ~Release() { m->release(); }
    } release{columns};
    std::vector<unsigned char> row(columns->getMessageLength(&status));
    if (rows->fetchNext(&status, row.data()) != IStatus::RESULT_OK)
        return std::nullopt;
    qint64 value = 0;
    if (columns->getType(&status, 0) == SQL_INT64)
        std::memcpy(&value, row.data() + columns->getOffset(&status, 0), sizeof value);
    else
        value = 1;
    return value;
}

// The tables of the list that the database does not hold, read in a read-only transaction of its own:
// one question for all of them, and one for each only when some are missing.
QStringList missingTables(IAttachment* attachment, const QStringList& tables)
{
    engine::Status status;
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    ITransaction* transaction = attachment->startTransaction(&status, sizeof tpb, tpb);
    QStringList missing;
    try {
        const auto quoted = [](const QString& table) { return "'" + table.toLatin1() + "'"; };
        QByteArrayList names;
        for (const QString& table : tables)
            names << quoted(table);
        const std::optional<qint64> found = firstNumber(
            attachment, transaction,
            "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in (" + names.join(',') + ")");
        if (found.value_or(0) < tables.size())
            for (const QString& table : tables)
                if (!firstNumber(attachment, transaction,
                                 "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = " + quoted(table)))
                    missing << table;
        transaction->commit(&status);
    } catch (...) {
        // Rolled back, the transaction is gone from the attachment, which can then be detached; only
        // when even that fails is the interface merely let go.
        rollBack(transaction);
        throw;
    }
    return missing;
}

// Called by the engine on its own thread when it is about to shut down; a non-zero answer to the
// confirmation keeps it running.
int onEngineShutdown(const int reason, const int, void*)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    void (*handler)() = signalHandler.load();
    if (!handler)
        return 0;
    handler();
    return 1;
}
} // namespace

void Connection::setSignalHandler(void (*handler)())
{
    master();
    signalHandler.store(handler);
    static const bool registered = [] {
        ISC_STATUS_ARRAY status;
        return fb_shutdown_callback(status, onEngineShutdown, fb_shut_confirmation, nullptr) == 0;
    }();
    (void)registered;
}

IUtil* Connection::util()
{
    return master()->getUtilInterface();
}

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection()
{
    try {
        disconnect();
    } catch (...) {
        // the engine's error on the way out has no one left to tell
    }
}

QString Connection::connectString() const
{
    if (m_server.isEmpty())
        return m_database;
    return QStringLiteral("%1/%2:%3").arg(m_server).arg(m_port).arg(m_database);
}

void Connection::connect()
{
    if (!connected())
        open(true);
}

void Connection::open(bool explicitly)
{
    m_failure = EngineFailure();
    try {
        if (m_server.isEmpty()) {
            checkDatabaseHeader(m_database); // read first: what the engine cannot open, in our words
            checkDatabaseFile(m_database);
        }
        attach();
    } catch (const DatabaseError& e) {
        // Start reports its failure; the first access after it, failing the same way, says nothing.
        const std::string text = e.what();
        const bool reported = !explicitly && text == m_reportedFailure;
        m_reportedFailure = explicitly ? text : std::string();
        if (reported)
            throw DatabaseError(std::string(), e.sqlCode());
        throw;
    }
    m_reportedFailure.clear();
    emit connectedChanged(true);
}

void Connection::attach()
{
    try {
        engine::Status status;
        IXpbBuilder* dpb = util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        struct Dispose
        {
            IXpbBuilder* b;
            ~Dispose() { b->dispose(); }
        } disposeDpb{dpb};
        dpb->insertString(&status, isc_dpb_user_name, m_user.toUtf8().constData());
        if (!m_password.isEmpty())
            dpb->insertString(&status, isc_dpb_password, m_password.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        // A local file is opened by the embedded engine only, never through a server that may run.
        // Its page cache is kept small: one user works on the file, whose pages the system's own
        // file cache holds anyway, and the engine's default (16 MB on our 8 KB pages) would cost
        // more memory than a hundred thousand orders kept in the program.
        if (m_server.isEmpty())
            dpb->insertString(&status, isc_dpb_config, "Providers=Engine12\nDefaultDbCachePages=512");
        IProvider* provider = master()->getDispatcher();
        struct Release
        {
            IProvider* p;
            ~Release() { p->release(); }
        } releaseProvider{provider};
        const QByteArray target = connectString().toUtf8();
        m_attachment = provider->attachDatabase(&status, target.constData(), dpb->getBufferLength(&status),
                                                dpb->getBuffer(&status));
        if (!m_requiredTables.isEmpty())
            refuseForeignDatabase();
    } catch (const FbException& e) {
        if (m_attachment) // the check of the tables failed: nothing more runs on the file
            leave(std::exchange(m_attachment, nullptr));
        const DatabaseError engineError = engine::toError(e);
        m_failure = engineFailureOf(e.getStatus()->getErrors());
        if (!m_server.isEmpty())
            throw engineError;
        const OpenFailure failure = classifyOpenFailure(m_failure);
        throw DatabaseError(openFailureMessage(failure, m_database, engine::engineText(e)).toStdString(),
                            engineError.sqlCode());
    }
}

// Before any statement of the caller runs on it: a database without the required tables is left at
// once.
void Connection::refuseForeignDatabase()
{
    const QStringList missing = missingTables(m_attachment, m_requiredTables);
    if (missing.isEmpty())
        return;
    leave(std::exchange(m_attachment, nullptr));
    throw DatabaseError(
        openFailureMessage(OpenFailure::Foreign, m_database,
                           QStringLiteral("Manjkajoče tabele: ") + missing.join(QStringLiteral(", ")))
            .toStdString());
}

void Connection::disconnect()
{
    if (!connected())
        return;
    Statement::invalidateAll(this);
    IAttachment* attachment = std::exchange(m_attachment, nullptr);
    ITransaction* transaction = std::exchange(m_transaction, nullptr);
    if (transaction)
        rollBack(transaction); // what was not committed is lost
    leave(attachment);
    emit connectedChanged(false);
}

IAttachment* Connection::attachment()
{
    if (!connected())
        open(false);
    return m_attachment;
}

ITransaction* Connection::transaction()
{
    IAttachment* att = attachment();
    if (!m_transaction) {
        // read committed, newest versions, no waiting on locks: a conflict is an error at once
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                            isc_tpb_rec_version, isc_tpb_nowait};
        m_transaction = engine::guarded([&] {
            engine::Status status;
            return att->startTransaction(&status, sizeof tpb, tpb);
        });
    }
    return m_transaction;
}

void Connection::commitRetaining()
{
    if (!m_transaction)
        return;
    engine::guarded([&] {
        engine::Status status;
        m_transaction->commitRetaining(&status);
    });
}

void Connection::rollbackRetaining()
{
    if (!m_transaction)
        return;
    engine::guarded([&] {
        engine::Status status;
        m_transaction->rollbackRetaining(&status);
    });
}

} // namespace db
