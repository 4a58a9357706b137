#pragma once

#include "engine/time.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace kelvane {

using json = nlohmann::ordered_json;
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Every endpoint the app calls. Each has a fixed method, path, header set and time-out.
enum class Endpoint {
    Connect,
    Health,
    LinkWhatsapp,
    BreachCheck,
    EsimPlans,
    EsimPurchase,
    AiModels,
    AiChat,
};

struct EndpointInfo
{
    QByteArray method;
    QString path;
    std::optional<engine::time::Millis> timeout; // none: as long as the network stack waits
};

const EndpointInfo &endpointInfo(Endpoint endpoint);

struct HttpResponse
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    qint64 elapsedMs = 0;
    bool ok() const { return status == 200; } // the only success
};

struct BackendRequest
{
    Endpoint endpoint;
    std::optional<json> body; // sent compact, keys in insertion order
    QString userIdHeader; // X-User-Id of the chat endpoint
    QString logTag; // tag of the one trace line ("VPN", "eSIM", ...)
};

// The one client of the operator's backend: URL = origin + path, exactly the endpoint's headers,
// a fresh network manager per request (no cookies, cache or connection reuse), the endpoint's
// time-out. Raises SocketException for network failures, TimeoutException past the time-out
// and FormatException for an unusable origin; any HTTP status is returned, not raised.
class BackendClient
{
public:
    // Takes the request by reference and copies what it needs before its first wait: g++ 12
    // destroys a by-value coroutine argument made from a temporary twice.
    static QCoro::Task<HttpResponse> send(const BackendRequest &request);

    // The request headers an endpoint sends, in order. Secrets included: never log the values.
    static HttpHeaders headersFor(Endpoint endpoint, const QString &userIdHeader = {});

    // The full URL of an endpoint.
    static QString urlFor(Endpoint endpoint);

    // The body of a response as a JSON object; raises FormatException when it is not JSON or
    // not an object.
    static json decodeObject(const QByteArray &body);
};

} // namespace kelvane
