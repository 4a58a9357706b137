/*
 * Accepts connections, plain or TLS, and hands each socket to an HttpConnection together with
 * callbacks that check the request head, answer the request and log it. The routes are registered
 * once, on construction. TLS has to be set up before listening, because every accepted socket
 * looks at that setting to choose its kind. The server also keeps the open sockets in order of
 * arrival to hold their number to the limit.
 */
#include "backend/dev_backend_server.h"

#include "backend/routes/routes.h"

#include <QFile>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

namespace devbackend {

namespace {
// A route that throws answers 500 rather than taking the server down.
Reply answer(const Router &router, const Request &request)
{
    try {
        return router.dispatch(request);
    } catch (const std::exception &) {
        return errorReply(500, QStringLiteral("Internal error"));
    }
}

void logRequest(const Request &request, int status, qint64 elapsedMs)
{
    // A request without a method or path is logged with "-", so each line keeps the same fields.
    const QByteArray method = request.method.isEmpty() ? QByteArray("-") : request.method;
    const QByteArray path = request.path.isEmpty() ? QByteArray("-") : request.path.toUtf8();
    std::fprintf(stderr, "%s %s %d %lld ms\n", method.constData(), path.constData(), status,
                 static_cast<long long>(elapsedMs));
    std::fflush(stderr);
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
} // namespace

DevBackendServer::DevBackendServer(BackendConfig config, QObject *parent) : QTcpServer(parent)
{
    addAllRoutes(_router, config);
}

QString DevBackendServer::useTls(const QString &certificateFile, const QString &keyFile)
{
    const auto certificatePem = readFile(certificateFile);
    if (!certificatePem)
        return QStringLiteral("cannot read certificate file %1").arg(certificateFile);
    const auto keyPem = readFile(keyFile);
    if (!keyPem)
        return QStringLiteral("cannot read key file %1").arg(keyFile);

    const QSslCertificate certificate(*certificatePem, QSsl::Pem);
    if (certificate.isNull())
        return QStringLiteral("%1 holds no PEM certificate").arg(certificateFile);
    // QSslKey must be told the algorithm and is null when it does not fit, so RSA is tried first
    // and EC second.
    QSslKey key(*keyPem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(*keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        return QStringLiteral("%1 holds no unencrypted PEM RSA or EC key").arg(keyFile);

    // Stored only after every check has passed, so a failed call leaves the earlier settings in
    // place.
    _certificate = certificate;
    _key = key;
    _tls = true;
    return {};
}

bool DevBackendServer::listenOn(const QHostAddress &address, quint16 port)
{
    // serverPort() gives the port actually bound, which matters when 0 was asked for. A stored 0
    // stands for not listening.
    _port = listen(address, port) ? serverPort() : 0;
    _address = address;
    return _port != 0;
}

QString DevBackendServer::origin() const
{
    const QString host = _address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + _address.toString() + QLatin1Char(']')
        : _address.toString();
    return (_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
        QLatin1Char(':') + QString::number(_port);
}

void DevBackendServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = nullptr;
    if (_tls) {
        auto *secure = new QSslSocket(this);
        if (!secure->setSocketDescriptor(socketDescriptor)) {
            delete secure;
            return;
        }
        // Certificate and key must be set before the handshake starts, since the server presents
        // them during it.
        secure->setLocalCertificate(_certificate);
        secure->setPrivateKey(_key);
        secure->startServerEncryption();
        socket = secure;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
    }
    // Closed or deleted sockets go first, so they don't count toward the limit and cost a live
    // connection its place.
    std::erase_if(_open, [](const QPointer<QTcpSocket> &open) {
        return !open || open->state() == QAbstractSocket::UnconnectedState;
    });
    // Makes room for the new socket: with a limit of 3 and 3 open, one is dropped. The lower bound
    // of 1 ends the loop at an empty queue, where front() would be invalid.
    while (qsizetype(_open.size()) >= std::max<qsizetype>(_limits.maxConnections, 1)) {
        // The oldest has had the longest to bring its request; a real client's request is
        // answered the moment it arrives, so what lingers longest is the likeliest to be idle.
        if (QTcpSocket *oldest = _open.front())
            oldest->abort();
        _open.pop_front();
    }
    _open.emplace_back(socket);
    new HttpConnection(
        socket, _limits, [this](const Request &head) { return _router.refusal(head); },
        [this](const Request &request) { return answer(_router, request); }, logRequest);
}

} // namespace devbackend
