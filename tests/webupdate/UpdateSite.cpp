#include "UpdateSite.h"

#include <QCryptographicHash>
#include <sodium.h>

TestKeys::TestKeys()
{
    if (sodium_init() < 0)
        qFatal("libsodium cannot start");
    publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
}

QByteArray TestKeys::seed() const
{
    QByteArray seed(crypto_sign_SEEDBYTES, '\0');
    crypto_sign_ed25519_sk_to_seed(reinterpret_cast<unsigned char*>(seed.data()),
                                   reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return seed;
}

QByteArray TestKeys::sign(const QByteArray& body) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(body.constData()),
                         static_cast<unsigned long long>(body.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

QByteArray signControlFile(const QByteArray& body, const TestKeys& keys)
{
    return body + "signature " + keys.sign(body).toHex() + "\n";
}

webupdate::UpdateFile updateFile(const QString& name, const QByteArray& contents)
{
    return {name, contents.size(), QCryptographicHash::hash(contents, QCryptographicHash::Sha256)};
}

QString UpdateSite::controlFileUrl() const
{
    return server.address() + QLatin1String(webupdate::ControlFilePath);
}

QString UpdateSite::filePath(const QString& name) const
{
    return QStringLiteral("/solvaren/trivelnik/") + name;
}

void UpdateSite::publish(const QString& version, const QMap<QString, QByteArray>& files,
                         const QStringList& whatsNew)
{
    webupdate::ControlFile control;
    control.version = version;
    control.whatsNew = whatsNew;
    for (auto it = files.begin(); it != files.end(); ++it) {
        control.files.push_back(updateFile(it.key(), it.value()));
        server.put(filePath(it.key()), it.value());
    }
    server.put(QLatin1String(webupdate::ControlFilePath),
               signControlFile(webupdate::controlFileBody(control), keys));
}
