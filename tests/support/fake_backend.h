#pragma once

#include "engine/time.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

namespace testsupport {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// What a scripted route answers.
struct FakeResponse
{
    int status = 200;
    QByteArray body; // sent as is
    HeaderList headers; // extra response headers
    engine::time::Millis delay {0}; // app time before answering (follows time::setSpeed)
    bool neverAnswer = false; // keep the connection open without any answer
    // When set: announce the whole body, send only its first bytes, then close the connection.
    std::optional<qsizetype> cutOffAfter;
};

struct RecordedRequest
{
    QByteArray method;
    QString path;
    HeaderList headers; // as received, names as sent by the client
    QByteArray body;
    // Value of a header (case-insensitive name), empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// A scripted HTTP backend for tests on 127.0.0.1 and a free port. Routes are matched by method
// and exact path; an unscripted route answers 404. Every request is recorded.
class FakeBackend : public QObject
{
public:
    explicit FakeBackend(QObject *parent = nullptr);
    ~FakeBackend() override;

    QString origin() const; // "http://127.0.0.1:<port>"
    quint16 port() const;

    void setRoute(const QByteArray &method, const QString &path, FakeResponse response);
    // Convenience: a 200 answer with a JSON body.
    void setJson(const QByteArray &method, const QString &path, const QByteArray &json,
                 int status = 200);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString &path) const;
    int requestCount(const QString &path) const;
    void clearRequests();

    // Points the app's backend settings (KELVANE_BACKEND_ORIGIN, KELVANE_API_KEY) at this server.
    void installAsBackend(const QByteArray &apiKey = defaultApiKey()) const;
    static QByteArray defaultApiKey();

private:
    class Server;
    std::unique_ptr<Server> _server;
};

} // namespace testsupport
