/*
 * Sends a single HTTP request for a test and hands back its status, error, body and headers. fetch
 * blocks on the coroutine send, which copies everything out of the reply before the reply is
 * destroyed. A failed transfer still yields a result, so callers have to look at status or error.
 */
#include "tests/backend/http_probe.h"

#include "tests/support/await.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <memory>

namespace backendtest {

namespace {
QCoro::Task<HttpResult> send(QByteArray method, QUrl url, Headers headers, QByteArray body,
                             int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    request.setTransferTimeout(timeoutMs);
    // Declared after the manager, so the reply is destroyed before the manager that is its parent.
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method, body));
    co_await reply.get();

    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->isOpen() ? reply->readAll() : QByteArray();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    co_return result;
}
} // namespace

QByteArray HttpResult::header(const QByteArray &name) const
{
    // The first match wins, and an absent header looks the same as an empty one.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

nlohmann::ordered_json HttpResult::json() const
{
    return nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

HttpResult fetch(const QByteArray &method, const QUrl &url, const Headers &headers,
                 const QByteArray &body, int timeoutMs)
{
    return testsupport::await(send(method, url, headers, body, timeoutMs));
}

} // namespace backendtest
