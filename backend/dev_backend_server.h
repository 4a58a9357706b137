#pragma once

#include "backend/auth.h"
#include "backend/router.h"

#include <QAbstractHttpServer>
#include <QHostAddress>

namespace devbackend {

// The development backend: every endpoint the app calls, answered at once with plausible data.
// Logs one line per request to stderr (method, path, status, time); never a header or a body,
// since those carry the API key, tunnel passwords and device tokens.
class DevBackendServer : public QAbstractHttpServer
{
public:
    explicit DevBackendServer(BackendConfig config, QObject *parent = nullptr);

    // Serves HTTPS with the PEM certificate and key; call before listenOn. Empty on success,
    // else the reason.
    QString useTls(const QString &certificateFile, const QString &keyFile);
    // Listens on `address` and `port` (0: any free port). False when the port cannot be bound.
    bool listenOn(const QHostAddress &address, quint16 port);

    quint16 port() const { return _port; }
    QString origin() const; // e.g. "http://127.0.0.1:8787"

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Router _router;
    QHostAddress _address;
    quint16 _port = 0;
    bool _tls = false;
};

} // namespace devbackend
