#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <future>

// A small HTTP server on 127.0.0.1 for the update's tests, on a thread of its own. It answers GET
// requests from a table of paths (404 for the rest) and stops with its owner, or by itself after
// two minutes.
class TestHttpServer : public QThread
{
public:
    enum class Answer
    {
        Whole,     // the body with its length
        Truncated, // announces the whole length, sends half of the body and closes
        Silent,    // accepts the request and never answers
    };

    TestHttpServer();
    ~TestHttpServer() override;

    // What the server gives for the path from now on.
    void put(const QString& path, const QByteArray& body, Answer answer = Answer::Whole);
    void remove(const QString& path);
    // "http://127.0.0.1:<port>".
    QString address() const { return m_address; }
    // The paths asked for so far.
    QStringList requests() const;

protected:
    void run() override;

private:
    struct Resource
    {
        QByteArray body;
        Answer answer;
    };
    void answer(class QTcpSocket* socket, const QString& path);

    mutable QMutex m_mutex;
    QHash<QString, Resource> m_resources;
    QStringList m_requests;
    std::promise<quint16> m_port;
    QString m_address;
};
