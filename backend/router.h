#pragma once

#include "backend/http_types.h"

#include <functional>
#include <map>
#include <vector>

namespace devbackend {

// Routes a request by exact path, then by method: an unknown path answers 404, a known path
// with another method 405 with an Allow header.
class Router
{
public:
    using Handler = std::function<Reply(const Request &)>;

    void add(const QByteArray &method, const QString &path, Handler handler);
    Reply dispatch(const Request &request) const;

private:
    struct Route
    {
        QByteArray method;
        Handler handler;
    };
    std::map<QString, std::vector<Route>> _routes;
};

} // namespace devbackend
