#include "engine/inspector/inspector_client.h"

#include <QEventLoop>
#include <QTimer>

namespace engine::inspector {
namespace {

// Runs the event loop until `done` holds, `socket` closes or `timeoutMs` passes.
bool waitFor(QLocalSocket &socket, int timeoutMs, const std::function<bool()> &done)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&]() {
        if (done())
            loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&]() {
        if (done())
            loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    loop.exec();
    return done();
}

} // namespace

bool InspectorClient::connectTo(const QString &socketPath, int timeoutMs)
{
    _buffer.clear();
    _socket.abort();
    _socket.connectToServer(socketPath);
    return waitFor(_socket, timeoutMs, [this]() { return isConnected(); });
}

std::optional<nlohmann::ordered_json> InspectorClient::send(const nlohmann::ordered_json &request,
                                                            int timeoutMs)
{
    return sendLine(QByteArray::fromStdString(request.dump()), timeoutMs);
}

std::optional<nlohmann::ordered_json> InspectorClient::sendLine(const QByteArray &line,
                                                                int timeoutMs)
{
    if (!isConnected())
        return std::nullopt;
    _socket.write(line + '\n');
    _socket.flush();
    const bool gotLine = waitFor(_socket, timeoutMs, [this]() {
        _buffer += _socket.readAll();
        return _buffer.contains('\n');
    });
    if (!gotLine)
        return std::nullopt;
    const qsizetype newline = _buffer.indexOf('\n');
    const QByteArray answer = _buffer.left(newline);
    _buffer.remove(0, newline + 1);
    auto parsed =
        nlohmann::ordered_json::parse(answer.constBegin(), answer.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::optional<nlohmann::ordered_json> InspectorClient::ask(const QString &socketPath,
                                                           const nlohmann::ordered_json &request,
                                                           int timeoutMs)
{
    InspectorClient client;
    if (!client.connectTo(socketPath, timeoutMs))
        return std::nullopt;
    return client.send(request, timeoutMs);
}

} // namespace engine::inspector
