/*
 * Stores handlers by path and picks one by method. refusal() and dispatch() both decide through
 * find(), so a request is judged by the same rules from its head and again once its body is in.
 */
#include "backend/router.h"

namespace devbackend {

void Router::add(const QByteArray &method, const QString &path, Handler handler,
                 std::optional<Guard> guard)
{
    _routes[path].push_back(Route {method, std::move(handler), std::move(guard)});
}

const Router::Route *Router::find(const Request &request, std::optional<Reply> &refused) const
{
    const auto found = _routes.find(request.path);
    if (found == _routes.end()) {
        refused = errorReply(404, QStringLiteral("Not found"));
        return nullptr;
    }
    QByteArrayList allowed;
    for (const Route &route : found->second) {
        // The first route with this method decides, even when its guard refuses; a later duplicate
        // is never reached.
        if (route.method == request.method) {
            if (route.guard && !route.guard->admits(request)) {
                refused = errorReply(401, route.guard->refusal);
                return nullptr;
            }
            return &route;
        }
        allowed << route.method;
    }
    // With GET and POST registered, a PUT ends here with "Allow: GET, POST".
    refused = errorReply(405, QStringLiteral("Method not allowed"));
    refused->headers.append({QByteArrayLiteral("Allow"), allowed.join(", ")});
    return nullptr;
}

std::optional<Reply> Router::refusal(const Request &head) const
{
    std::optional<Reply> refused;
    find(head, refused);
    return refused;
}

Reply Router::dispatch(const Request &request) const
{
    std::optional<Reply> refused;
    const Route *route = find(request, refused);
    // find() fills `refused` whenever it returns null, so the dereference always has a value.
    return route ? route->handler(request) : *refused;
}

} // namespace devbackend
