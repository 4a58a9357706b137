#include "backend/dev_backend_server.h"

#include "backend/routes/routes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <cstdio>
#include <exception>
#include <optional>

namespace devbackend {

namespace {
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

Request toRequest(const QHttpServerRequest &request)
{
    return Request {methodName(request.method()), request.url().path(QUrl::FullyEncoded),
                    request.headers(), request.body()};
}

// A route that throws answers 500 rather than taking the server down.
Reply answer(const Router &router, const Request &request)
{
    try {
        return router.dispatch(request);
    } catch (const std::exception &) {
        return errorReply(500, QStringLiteral("Internal error"));
    }
}

void send(QHttpServerResponder &responder, const Reply &reply)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

void logRequest(const Request &request, int status, qint64 elapsedMs)
{
    std::fprintf(stderr, "%s %s %d %lld ms\n", request.method.constData(),
                 request.path.toUtf8().constData(), status, static_cast<long long>(elapsedMs));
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

DevBackendServer::DevBackendServer(BackendConfig config, QObject *parent)
    : QAbstractHttpServer(parent)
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
    QSslKey key(*keyPem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(*keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        return QStringLiteral("%1 holds no unencrypted PEM RSA or EC key").arg(keyFile);

    sslSetup(certificate, key);
    _tls = true;
    return {};
}

bool DevBackendServer::listenOn(const QHostAddress &address, quint16 port)
{
    _port = listen(address, port);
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

bool DevBackendServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QElapsedTimer timer;
    timer.start();
    const Request incoming = toRequest(request);
    const Reply reply = answer(_router, incoming);
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, reply);
    logRequest(incoming, reply.status, timer.elapsed());
    return true;
}

void DevBackendServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Every request is handled above; this only keeps the server's contract complete.
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, errorReply(404, QStringLiteral("Not found")));
}

} // namespace devbackend
