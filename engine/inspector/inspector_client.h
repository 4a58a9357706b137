#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace engine::inspector {

// The other end of the inspector, for tests and tools. It runs the event loop while it waits,
// so it also works against an inspector in the same process.
class InspectorClient
{
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    bool connectTo(const QString &socketPath, int timeoutMs = kDefaultTimeoutMs);
    bool isConnected() const { return _socket.state() == QLocalSocket::ConnectedState; }

    // Sends `request` as one line and gives the parsed answer; nothing on time-out, a closed
    // connection or an answer that is not JSON.
    std::optional<nlohmann::ordered_json> send(const nlohmann::ordered_json &request,
                                               int timeoutMs = kDefaultTimeoutMs);
    // Sends `line` as it is (a newline is added) and gives the parsed answer.
    std::optional<nlohmann::ordered_json> sendLine(const QByteArray &line,
                                                   int timeoutMs = kDefaultTimeoutMs);

    // The window's visible texts, top to bottom; nothing when the inspector does not answer.
    std::optional<QStringList> texts(int timeoutMs = kDefaultTimeoutMs);
    // Asks for the texts every `pollMs` (real time) until one equals `text` (or starts with it,
    // when `prefix`), for at most `timeoutMs`.
    bool waitForText(const QString &text, int timeoutMs, bool prefix = false, int pollMs = 100);
    // The same until no visible text equals `text` any more (a dialog's title while it fades);
    // false also when the inspector stops answering.
    bool waitUntilTextGone(const QString &text, int timeoutMs, int pollMs = 100);
    // Sends a request and tells whether it was answered with "ok": true.
    bool command(const nlohmann::ordered_json &request, int timeoutMs = kDefaultTimeoutMs);
    // Clicks the visible control showing `text`, or the one named `name`.
    bool clickText(const QString &text);
    bool clickName(const QString &name);

    // Connects, sends one request and gives its answer.
    static std::optional<nlohmann::ordered_json> ask(const QString &socketPath,
                                                     const nlohmann::ordered_json &request,
                                                     int timeoutMs = kDefaultTimeoutMs);

private:
    // Polls the texts until `done` holds for them, for at most `timeoutMs`.
    bool pollTexts(const std::function<bool(const QStringList &)> &done, int timeoutMs, int pollMs);
    QLocalSocket _socket;
    QByteArray _buffer;
};

} // namespace engine::inspector
