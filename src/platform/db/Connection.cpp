#include "Connection.h"

#include "Engine.h"
#include "Statement.h"

#include <vector>

using namespace Firebird;

namespace db {

namespace engine {
Status::Status() : m_status(Connection::master()->getStatus()), m_wrapper(m_status) {}
Status::~Status()
{
    m_status->dispose();
}

DatabaseError toError(const FbException& e)
{
    char buffer[2048];
    Connection::util()->formatStatus(buffer, sizeof buffer, e.getStatus());
    const ISC_STATUS* vector = e.getStatus()->getErrors();
    const int sqlCode = static_cast<int>(isc_sqlcode(vector));
    return DatabaseError(buffer, sqlCode);
}
} // namespace engine

IMaster* Connection::master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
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
    if (connected())
        return;
    try {
        attach();
    } catch (const DatabaseError& e) {
        // The engine's words for a file that another process holds open are obscure: say what
        // they mean first.
        const QString text = QString::fromUtf8(e.what());
        if (text.contains(QLatin1String("\"lock\" operation")))
            throw DatabaseError(
                QStringLiteral("Podatkovne zbirke %1 ni mogoče odpreti, ker jo uporablja drug "
                               "program (morda je Trivelnik že zagnan).\n\n%2")
                    .arg(m_database, text)
                    .toStdString(),
                e.sqlCode());
        throw;
    }
    emit connectedChanged(true);
}

void Connection::attach()
{
    engine::guarded([&] {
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
        if (m_server.isEmpty())
            dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
        IProvider* provider = master()->getDispatcher();
        struct Release
        {
            IProvider* p;
            ~Release() { p->release(); }
        } releaseProvider{provider};
        const QByteArray target = connectString().toUtf8();
        m_attachment = provider->attachDatabase(&status, target.constData(), dpb->getBufferLength(&status),
                                                dpb->getBuffer(&status));
    });
}

void Connection::disconnect()
{
    if (!connected())
        return;
    Statement::invalidateAll(this);
    IAttachment* attachment = std::exchange(m_attachment, nullptr);
    ITransaction* transaction = std::exchange(m_transaction, nullptr);
    try {
        engine::Status status;
        if (transaction)
            transaction->rollback(&status); // what was not committed is lost
    } catch (const FbException&) {
        if (transaction)
            transaction->release();
    }
    try {
        engine::Status status;
        attachment->detach(&status);
    } catch (const FbException&) {
        attachment->release();
    }
    emit connectedChanged(false);
}

IAttachment* Connection::attachment()
{
    connect();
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
