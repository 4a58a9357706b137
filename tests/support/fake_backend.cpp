/*
 * Runs a small HTTP server inside the test process, looks each request up in a table of scripted
 * answers and writes the answer to the socket by hand. A request is recorded first, then matched
 * by method and path; its answer goes out at once, after a delay, cut short or not at all, as the
 * route says. FakeBackend forwards to its Server, which owns both the routes and the record.
 * Requests and delayed answers are handled by the Qt event loop, so that loop must run while a
 * test waits.
 */
#include "tests/support/fake_backend.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace testsupport {

namespace {
// Gives the first match in list order, so a header sent twice is seen here by its first value
// only.
HeaderList::const_iterator findHeader(const HeaderList &headers, const QByteArray &name)
{
    return std::find_if(headers.cbegin(), headers.cend(), [&](const auto &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The result is half of the route key, and that comparison is case-sensitive: a route scripted for
// "get" does not match a GET request.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

QByteArray reasonPhrase(int status)
{
    // Built once, on first use. A status missing from the table still gets a phrase: 418 goes out
    // as "HTTP/1.1 418 Status".
    static const QHash<int, QByteArray> phrases {
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    return phrases.value(status, "Status");
}

// An answer still owed: the responder stays alive with it, whatever Qt does on its destruction.
struct PendingAnswer
{
    QHttpServerResponder responder;
    // Turns null when the socket is destroyed, so a late answer finds no socket instead of a
    // dangling pointer.
    QPointer<QTcpSocket> socket;
};

// Written by hand rather than through the responder, which only knows a fixed set of statuses:
// tests may script any status at all.
void writeAnswer(const PendingAnswer &pending, const FakeResponse &response)
{
    QTcpSocket *socket = pending.socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return; // the client gave up meanwhile
    QByteArray message = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
        reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        message += name + ": " + value + "\r\n";
    // Announces the full body size even when the body is cut below: a 10-byte body with
    // cutOffAfter 4 says 10 and sends 4. A cut-off beyond the body's size sends the whole body and
    // still closes the connection.
    message += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    if (response.cutOffAfter) {
        message += response.body.left(*response.cutOffAfter);
        socket->write(message);
        socket->disconnectFromHost(); // after what was written has left
        return;
    }
    message += response.body;
    socket->write(message);
}
} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // An empty result can also mean that the header came without a value; hasHeader tells the two
    // cases apart.
    const auto it = findHeader(headers, name);
    return it == headers.cend() ? QByteArray() : it->second;
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return findHeader(headers, name) != headers.cend();
}

class FakeBackend::Server : public QAbstractHttpServer
{
public:
    Server()
    {
        // Port 0 lets the system choose, so several fakes can run side by side; listen returns the
        // chosen port, or 0 on failure.
        port = listen(QHostAddress::LocalHost, 0);
        if (port == 0)
            qFatal("FakeBackend: cannot listen on 127.0.0.1");
    }

    // Owed answers go first, while their sockets still exist.
    ~Server() override { _owed.clear(); }

    quint16 port = 0;
    QHash<QPair<QByteArray, QString>, FakeResponse> routes;
    QList<RecordedRequest> recorded;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // The path leaves out the query: a request for /items?page=2 is recorded and matched as
        // /items.
        RecordedRequest entry {methodName(request.method()), request.url().path(),
                               request.headers(), request.body()};
        recorded.append(entry);

        const auto route = routes.constFind({entry.method, entry.path});
        // Copied out of the table, so a delayed answer keeps the script it started with even if
        // setRoute replaces the route meanwhile.
        const FakeResponse response = route == routes.constEnd() ? notFound() : *route;
        auto owed = std::make_shared<PendingAnswer>(
            PendingAnswer {makeResponder(request, socket), QPointer<QTcpSocket>(socket)});

        if (response.neverAnswer) {
            _owed.push_back(owed);
            return true;
        }
        // The responder stays alive until its connection ends: destroying it earlier can close
        // the socket before the hand-written answer has left, and the client then sends the
        // request a second time.
        _owed.push_back(owed);
        // One connection may carry several requests. Each leaves its own entry, and each handler
        // removes just that entry when the socket is destroyed.
        QObject::connect(socket, &QObject::destroyed, this, [this, owed]() {
            _owed.erase(std::remove(_owed.begin(), _owed.end(), owed), _owed.end());
        });
        // Converted once, when the request arrives, so a later change of speed does not move a
        // timer that is already running.
        const int realDelay = engine::time::realMs(response.delay);
        if (realDelay <= 0) {
            writeAnswer(*owed, response);
            return true;
        }
        // The lambda shares ownership of the answer, which therefore outlives a socket that dies
        // first; writeAnswer then sends nothing. With the server as context, the timer's call is
        // dropped when the server goes.
        QTimer::singleShot(realDelay, this, [owed, response]() { writeAnswer(*owed, response); });
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        writeAnswer(PendingAnswer {makeResponder(request, socket), QPointer<QTcpSocket>(socket)},
                    notFound());
    }

private:
    static FakeResponse notFound()
    {
        FakeResponse response;
        response.status = 404;
        response.body = R"({"error":"not scripted"})";
        response.headers = {{"Content-Type", "application/json"}};
        return response;
    }

    std::vector<std::shared_ptr<PendingAnswer>> _owed;
};

FakeBackend::FakeBackend(QObject *parent) : QObject(parent), _server(std::make_unique<Server>()) { }

FakeBackend::~FakeBackend() = default;

QString FakeBackend::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_server->port);
}

quint16 FakeBackend::port() const
{
    return _server->port;
}

void FakeBackend::setRoute(const QByteArray &method, const QString &path, FakeResponse response)
{
    // Replaces an earlier script for the same method and path, so a test can change an answer
    // midway.
    _server->routes.insert({method, path}, std::move(response));
}

void FakeBackend::setJson(const QByteArray &method, const QString &path, const QByteArray &json,
                          int status)
{
    FakeResponse response;
    response.status = status;
    response.body = json;
    response.headers = {{"Content-Type", "application/json"}};
    setRoute(method, path, std::move(response));
}

QList<RecordedRequest> FakeBackend::requests() const
{
    return _server->recorded;
}

QList<RecordedRequest> FakeBackend::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : _server->recorded) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

int FakeBackend::requestCount(const QString &path) const
{
    return int(requestsTo(path).size());
}

void FakeBackend::clearRequests()
{
    // Only the record is emptied; the scripted routes stay.
    _server->recorded.clear();
}

void FakeBackend::installAsBackend(const QByteArray &apiKey) const
{
    // Environment variables belong to the whole process and stay set after this object is gone,
    // until another call replaces them.
    qputenv("KELVANE_BACKEND_ORIGIN", origin().toUtf8());
    qputenv("KELVANE_API_KEY", apiKey);
}

QByteArray FakeBackend::defaultApiKey()
{
    return QByteArrayLiteral("01e407bd457ed89a2bc2cf60bf03883088eee62186c956986bd3cc28051ee5de");
}

} // namespace testsupport
