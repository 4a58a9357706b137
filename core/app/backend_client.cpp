#include "core/app/backend_client.h"

#include "core/app/app_config.h"
#include "core/services/json_fields.h"
#include "engine/debug_log.h"
#include "engine/errors.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace kelvane {
namespace {

using engine::time::Millis;

const QByteArray kContentType = QByteArrayLiteral("Content-Type");
const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kApiKeyHeader = QByteArrayLiteral("X-API-Key");
const QByteArray kAuthorization = QByteArrayLiteral("Authorization");
const QByteArray kPrivacyMode = QByteArrayLiteral("X-Privacy-Mode");
const QByteArray kUserId = QByteArrayLiteral("X-User-Id");

// The largest answer any endpoint may send: ours are a few kilobytes (a chat answer perhaps
// some tens); anything bigger is refused while it arrives, before it can fill memory, a log
// line or a snack bar.
constexpr qint64 kMaxResponseBytes = 1024 * 1024;
// How much of an answer Qt may hold before it is read: with a bounded buffer Qt takes no more
// from the connection than that, so a refused answer never sits in memory as a whole.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Errors that Qt derives from an HTTP status (401, 404, 500 ...): the status tells the story.
// Every other error (reset, closed mid-body, TLS, time-out) means the answer is incomplete.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= QNetworkReply::ContentAccessDenied &&
            code <= QNetworkReply::UnknownContentError) ||
        error == QNetworkReply::ProtocolInvalidOperationError ||
        error == QNetworkReply::ProxyAuthenticationRequiredError ||
        (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

// A control character in a header value would end the header line: what follows it would be
// read as headers of its own. Such a value is never sent (DEL included).
bool hasControlCharacter(const QByteArray &value)
{
    return std::any_of(value.cbegin(), value.cend(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

engine::SocketException socketError(QNetworkReply *reply, const QUrl &url)
{
    return engine::SocketException(reply->errorString(), QString::number(int(reply->error())),
                                   url.host(),
                                   url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

} // namespace

const EndpointInfo &endpointInfo(Endpoint endpoint)
{
    // A connect request that never ends would leave the app connecting for ever.
    static const EndpointInfo connect {"POST", QStringLiteral("/api/connect"), Millis(30000)};
    static const EndpointInfo health {"GET", QStringLiteral("/api/health"), Millis(5000)};
    // The account page's button spins until the link answers: give it an end.
    static const EndpointInfo link {"POST", QStringLiteral("/api/link-whatsapp"), Millis(10000)};
    static const EndpointInfo breach {"POST", QStringLiteral("/api/security/breach-check"),
                                      Millis(5000)};
    static const EndpointInfo plans {"GET", QStringLiteral("/api/esim/plans"), Millis(4000)};
    static const EndpointInfo purchase {"POST", QStringLiteral("/api/esim/purchase"), Millis(6000)};
    static const EndpointInfo models {"GET", QStringLiteral("/api/ai/models"), Millis(8000)};
    static const EndpointInfo chat {"POST", QStringLiteral("/api/ai/chat"), Millis(35000)};
    switch (endpoint) {
    case Endpoint::Connect:
        return connect;
    case Endpoint::Health:
        return health;
    case Endpoint::LinkWhatsapp:
        return link;
    case Endpoint::BreachCheck:
        return breach;
    case Endpoint::EsimPlans:
        return plans;
    case Endpoint::EsimPurchase:
        return purchase;
    case Endpoint::AiModels:
        return models;
    case Endpoint::AiChat:
        return chat;
    }
    return connect;
}

HttpHeaders BackendClient::headersFor(Endpoint endpoint, const QString &userIdHeader)
{
    const QByteArray key = BackendSettings::apiKey().toUtf8();
    switch (endpoint) {
    case Endpoint::Connect:
    case Endpoint::LinkWhatsapp:
        return {{kContentType, kJson}, {kApiKeyHeader, key}};
    case Endpoint::Health:
        return {{kAuthorization, QByteArrayLiteral("Bearer ") + key}};
    case Endpoint::BreachCheck:
    case Endpoint::EsimPurchase:
        return {{kContentType, kJson}};
    case Endpoint::EsimPlans:
    case Endpoint::AiModels:
        return {};
    case Endpoint::AiChat:
        return {{kContentType, kJson},
                {kPrivacyMode, QByteArrayLiteral("zero-logging-ephemeral")},
                {kUserId, userIdHeader.toUtf8()}};
    }
    return {};
}

QString BackendClient::urlFor(Endpoint endpoint)
{
    return BackendSettings::backendOrigin() + endpointInfo(endpoint).path;
}

json BackendClient::decodeObject(const QByteArray &body)
{
    return parseJsonObject(body);
}

QCoro::Task<HttpResponse> BackendClient::send(const BackendRequest &requestRef)
{
    // Everything below the first co_await uses this copy only.
    const BackendRequest request = requestRef;
    const EndpointInfo &info = endpointInfo(request.endpoint);
    const QString origin = BackendSettings::backendOrigin();
    if (const auto problem = BackendSettings::originProblem(origin))
        throw engine::FormatException(
            QStringLiteral("backend origin \"%1\" cannot be used: %2").arg(origin, *problem));
    const QUrl url(origin + info.path);
    const HttpHeaders headers = headersFor(request.endpoint, request.userIdHeader);
    for (const auto &[name, value] : headers) {
        if (hasControlCharacter(value))
            throw engine::FormatException(
                QStringLiteral("the %1 header of %2 holds a control character; nothing was sent")
                    .arg(QString::fromLatin1(name), info.path));
    }

    QNetworkRequest netRequest(url);
    netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                            QNetworkRequest::AlwaysNetwork);
    netRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    netRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect is never followed: the API key and the device token go to the configured
    // origin only, and a 3xx is an answer like any other status that is not 200.
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                            QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        netRequest.setRawHeader(name, value);
    // Qt keeps idle HTTP connections in a cache shared by every manager of the thread; closing
    // each connection keeps requests independent (no reuse, and no silent re-send of a request
    // on a stale connection).
    netRequest.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));

    // A fresh manager per request: nothing (cookies, cache, connections) survives it.
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setCookieJar(nullptr);
    manager->setAutoDeleteReplies(false);
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = nullptr;
    if (request.body) {
        const QByteArray body = QByteArray::fromStdString(request.body->dump());
        reply = manager->sendCustomRequest(netRequest, info.method, body);
    } else {
        reply = manager->sendCustomRequest(netRequest, info.method);
    }
    std::unique_ptr<QNetworkReply> replyOwner(reply);

    bool timedOut = false;
    QTimer timer;
    if (info.timeout) {
        timer.setSingleShot(true);
        // A coarse timer may fire up to 5 % early; the limit is a promise to the caller.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, reply]() {
            timedOut = true;
            reply->abort();
        });
        timer.start(engine::time::realMs(*info.timeout));
    }
    // The body is taken as it arrives, and the answer dropped as soon as its announced length
    // or the bytes received pass the cap.
    reply->setReadBufferSize(kReadBufferBytes);
    QByteArray received;
    bool tooLarge = false;
    const auto refuseLarge = [&tooLarge, reply]() {
        if (!tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    };
    const auto readSome = [&received, reply]() {
        received += reply->read(kMaxResponseBytes + 1 - received.size());
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [refuseLarge, reply]() {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > kMaxResponseBytes)
            refuseLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [&tooLarge, &received, refuseLarge, readSome]() {
                         if (tooLarge)
                             return;
                         readSome();
                         if (received.size() > kMaxResponseBytes)
                             refuseLarge();
                     });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [refuseLarge](qint64 bytes, qint64 announced) {
                         if (bytes > kMaxResponseBytes || announced > kMaxResponseBytes)
                             refuseLarge();
                     });
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    timer.stop();
    if (!tooLarge)
        readSome();

    HttpResponse response;
    response.elapsedMs = clock.elapsed();
    QStringList headerNames;
    for (const auto &[name, value] : headers)
        headerNames << QString::fromLatin1(name);
    const QString trace = QStringLiteral("%1 %2 (headers: %3; API key length: %4)")
                              .arg(QString::fromLatin1(info.method), url.toString(),
                                   headerNames.join(QStringLiteral(", ")))
                              .arg(BackendSettings::apiKey().size());
    const QString tag = request.logTag.isEmpty() ? QStringLiteral("API") : request.logTag;

    if (timedOut) {
        engine::log::line(engine::log::kFailure, tag,
                          trace +
                              QStringLiteral(" -> timed out after %1 ms").arg(response.elapsedMs));
        throw engine::TimeoutException(QStringLiteral("no answer from %1 within %2 ms")
                                           .arg(info.path)
                                           .arg(info.timeout->count()));
    }
    if (received.size() > kMaxResponseBytes)
        tooLarge = true;
    if (tooLarge) {
        engine::log::line(
            engine::log::kFailure, tag,
            trace +
                QStringLiteral(" -> answer larger than %1 bytes, refused").arg(kMaxResponseBytes));
        throw engine::FormatException(QStringLiteral("the answer of %1 is larger than %2 bytes")
                                          .arg(info.path)
                                          .arg(kMaxResponseBytes));
    }
    // A status with a network error (the body cut off, the connection reset) is no answer at
    // all, whatever the status says.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() ||
        (reply->error() != QNetworkReply::NoError && !isStatusError(reply->error()))) {
        engine::log::line(engine::log::kFailure, tag,
                          trace + QStringLiteral(" -> ") + reply->errorString());
        throw socketError(reply, url);
    }
    response.status = status.toInt();
    response.body = std::move(received);
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    engine::log::line(
        engine::log::kProgress, tag,
        trace + QStringLiteral(" -> %1 in %2 ms").arg(response.status).arg(response.elapsedMs));
    co_return response;
}

} // namespace kelvane
