#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>

namespace devbackend {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as the routes see it: already read whole, independent of the socket.
struct Request
{
    QByteArray method; // "GET", "POST", ...
    QString path; // percent-encoded as sent, without the query
    HeaderList headers;
    QByteArray body;

    // Value of the first header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct Reply
{
    int status = 200;
    QByteArray body;
    HeaderList headers;
};

// A compact JSON answer with its content type.
Reply jsonReply(int status, const nlohmann::ordered_json &body);
// {"error": message}
Reply errorReply(int status, const QString &message);

} // namespace devbackend
