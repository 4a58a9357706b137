#pragma once

#include "backend/auth.h"
#include "backend/http_connection.h"
#include "backend/router.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <deque>

namespace devbackend {

// The development backend: every endpoint the app calls, answered at once with plausible data.
// Logs one line per request to stderr (method, path, status, time); never a header or a body,
// since those carry the API key, tunnel passwords and device tokens. Each connection is held to
// ConnectionLimits: the key is checked from the headers before a body is read, bodies are
// capped, idle connections are closed and malformed requests answered 400.
class DevBackendServer : public QTcpServer
{
public:
    explicit DevBackendServer(BackendConfig config, QObject *parent = nullptr);

    // Serves HTTPS with the PEM certificate and key; call before listenOn. Empty on success,
    // else the reason.
    QString useTls(const QString &certificateFile, const QString &keyFile);
    // Listens on `address` and `port` (0: any free port). False when the port cannot be bound.
    bool listenOn(const QHostAddress &address, quint16 port);
    // For connections accepted from now on.
    void setLimits(const ConnectionLimits &limits) { _limits = limits; }

    quint16 port() const { return _port; }
    QString origin() const; // e.g. "http://127.0.0.1:8787"

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    Router _router;
    ConnectionLimits _limits;
    // The open connections' sockets, oldest first.
    std::deque<QPointer<QTcpSocket>> _open;
    QHostAddress _address;
    quint16 _port = 0;
    bool _tls = false;
    QSslCertificate _certificate;
    QSslKey _key;
};

} // namespace devbackend
