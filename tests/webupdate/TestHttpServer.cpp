#include "TestHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

TestHttpServer::TestHttpServer()
{
    std::future<quint16> port = m_port.get_future();
    start();
    m_address = QStringLiteral("http://127.0.0.1:%1").arg(port.get());
}

TestHttpServer::~TestHttpServer()
{
    quit();
    wait();
}

void TestHttpServer::put(const QString& path, const QByteArray& body, Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_resources.insert(path, {body, answer});
}

void TestHttpServer::remove(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_resources.remove(path);
}

QStringList TestHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void TestHttpServer::run()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    m_port.set_value(server.serverPort());
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setParent(&server);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (socket->property("answered").toBool())
                    return;
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                if (!request.contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
                answer(socket, words.size() >= 2 ? QString::fromUtf8(words[1]) : QString());
            });
        }
    });
    QTimer::singleShot(120000, this, &QThread::quit); // stops by itself
    exec();
}

void TestHttpServer::answer(QTcpSocket* socket, const QString& path)
{
    Resource resource;
    bool found = false;
    {
        QMutexLocker lock(&m_mutex);
        m_requests << path;
        if (m_resources.contains(path)) {
            resource = m_resources.value(path);
            found = true;
        }
    }
    if (found && resource.answer == Answer::Silent)
        return;
    QByteArray reply;
    if (!found) {
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
        reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                QByteArray::number(resource.body.size()) + "\r\nConnection: close\r\n\r\n";
        reply += resource.answer == Answer::Truncated ? resource.body.left(resource.body.size() / 2)
                                                      : resource.body;
    }
    socket->write(reply);
    socket->disconnectFromHost();
}
