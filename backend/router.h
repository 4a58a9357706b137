#pragma once

#include "backend/http_types.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace devbackend {

// Routes a request by exact path, then by method: an unknown path answers 404, a known path
// with another method 405 with an Allow header. A route may be guarded by a check of the
// request's headers (the API key): a request that fails it answers 401.
class Router
{
public:
    using Handler = std::function<Reply(const Request &)>;

    // Decides from the headers alone whether the request may go on.
    struct Guard
    {
        std::function<bool(const Request &)> admits;
        QString refusal; // the 401 answer's message
    };

    void add(const QByteArray &method, const QString &path, Handler handler,
             std::optional<Guard> guard = std::nullopt);

    // The answer for a request that goes no further (404, 405, or its guard's 401), judged from
    // its method, path and headers only, so that a refused request's body is never read.
    // Nothing when the request may be dispatched.
    std::optional<Reply> refusal(const Request &head) const;

    // The refusal, or else the route's answer.
    Reply dispatch(const Request &request) const;

private:
    struct Route
    {
        QByteArray method;
        Handler handler;
        std::optional<Guard> guard;
    };
    const Route *find(const Request &request, std::optional<Reply> &refused) const;

    std::map<QString, std::vector<Route>> _routes;
};

} // namespace devbackend
