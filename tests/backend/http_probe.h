#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace backendtest {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct HttpResult
{
    int status = 0; // 0 when no HTTP answer arrived
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    Headers headers;

    QByteArray header(const QByteArray &name) const;
    // The body as JSON; a discarded value when it is not JSON.
    nlohmann::ordered_json json() const;
};

constexpr int DefaultTimeoutMs = 5000;

// Sends one request with a fresh network manager and waits for its end (or the time-out).
HttpResult fetch(const QByteArray &method, const QUrl &url, const Headers &headers = {},
                 const QByteArray &body = {}, int timeoutMs = DefaultTimeoutMs);

} // namespace backendtest
