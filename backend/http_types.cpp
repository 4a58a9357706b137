/*
 * Finds request headers by name and builds JSON replies. Both header lookups share one linear,
 * case-insensitive search, and an error reply is an ordinary JSON reply with a single member.
 */
#include "backend/http_types.h"

#include <algorithm>

namespace devbackend {

namespace {
HeaderList::const_iterator findHeader(const HeaderList &headers, const QByteArray &name)
{
    return std::find_if(headers.cbegin(), headers.cend(), [&](const auto &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}
} // namespace

QByteArray Request::header(const QByteArray &name) const
{
    const auto it = findHeader(headers, name);
    // An absent header and one sent with an empty value look the same here; hasHeader() tells them
    // apart.
    return it == headers.cend() ? QByteArray() : it->second;
}

bool Request::hasHeader(const QByteArray &name) const
{
    return findHeader(headers, name) != headers.cend();
}

Reply jsonReply(int status, const nlohmann::ordered_json &body)
{
    // Texts echoed from a request were valid UTF-8 when parsed; replace rather than throw anyway.
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return Reply {status,
                  QByteArray::fromStdString(text),
                  {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}}};
}

Reply errorReply(int status, const QString &message)
{
    return jsonReply(status, nlohmann::ordered_json {{"error", message.toStdString()}});
}

} // namespace devbackend
