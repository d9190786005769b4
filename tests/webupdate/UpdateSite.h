#pragma once

#include "TestHttpServer.h"
#include "platform/webupdate/ControlFile.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// An Ed25519 key pair made for one test; the private half never leaves the process.
struct TestKeys
{
    TestKeys();
    QByteArray publicKey;
    QByteArray secretKey;
    // The 32 bytes the key pair grows from (what a PEM file of the private key holds).
    QByteArray seed() const;
    QByteArray sign(const QByteArray& body) const;
};

// The body signed: a control file as the update server offers it.
QByteArray signControlFile(const QByteArray& body, const TestKeys& keys);
// A file entry of a control file for the contents.
webupdate::UpdateFile updateFile(const QString& name, const QByteArray& contents);

// The update server of a test: publish() offers a version with its files and what's-new text under
// the control file's path.
class UpdateSite
{
public:
    QString controlFileUrl() const;
    QString filePath(const QString& name) const;
    void publish(const QString& version, const QMap<QString, QByteArray>& files,
                 const QStringList& whatsNew = {});

    TestKeys keys;
    TestHttpServer server;
};
