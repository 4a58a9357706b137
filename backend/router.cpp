#include "backend/router.h"

namespace devbackend {

void Router::add(const QByteArray &method, const QString &path, Handler handler)
{
    _routes[path].push_back(Route {method, std::move(handler)});
}

Reply Router::dispatch(const Request &request) const
{
    const auto found = _routes.find(request.path);
    if (found == _routes.end())
        return errorReply(404, QStringLiteral("Not found"));

    QByteArrayList allowed;
    for (const Route &route : found->second) {
        if (route.method == request.method)
            return route.handler(request);
        allowed << route.method;
    }
    Reply reply = errorReply(405, QStringLiteral("Method not allowed"));
    reply.headers.append({QByteArrayLiteral("Allow"), allowed.join(", ")});
    return reply;
}

} // namespace devbackend
