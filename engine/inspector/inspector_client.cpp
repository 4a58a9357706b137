/*
 * Talks to the inspector over a local socket: each request goes out as one line, and a nested
 * event loop runs until the buffer holds a whole line to parse as the answer. The text queries,
 * polls and clicks all end up in sendLine, which gives nothing unless connectTo has succeeded
 * first. Because waiting runs the event loop, other handlers of this thread can run during any
 * call that waits.
 */
#include "engine/inspector/inspector_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace engine::inspector {
namespace {

// Runs the event loop until `done` holds, `socket` closes or `timeoutMs` passes.
bool waitFor(QLocalSocket &socket, int timeoutMs, const std::function<bool()> &done)
{
    // Asked before the loop starts, since a condition that already holds may bring no further
    // signal and the wait would then last until the deadline.
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object, so these connections end with it; the lambdas refer to
    // locals of this call and must not outlive it.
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
    // Asked once more because an answer may arrive together with the hang-up; what counts is the
    // condition, not which signal ended the loop.
    return done();
}

} // namespace

bool InspectorClient::connectTo(const QString &socketPath, int timeoutMs)
{
    // Bytes left from an earlier connection must not be taken for the first answer on the new one.
    _buffer.clear();
    _socket.abort();
    _socket.connectToServer(socketPath);
    return waitFor(_socket, timeoutMs, [this]() { return isConnected(); });
}

std::optional<nlohmann::ordered_json> InspectorClient::send(const nlohmann::ordered_json &request,
                                                            int timeoutMs)
{
    // dump() without an indent gives a single line and escapes newlines inside strings, so the
    // only raw newline sent is the one sendLine adds.
    return sendLine(QByteArray::fromStdString(request.dump()), timeoutMs);
}

std::optional<nlohmann::ordered_json> InspectorClient::sendLine(const QByteArray &line,
                                                                int timeoutMs)
{
    if (!isConnected())
        return std::nullopt;
    _socket.write(line + '\n');
    _socket.flush();
    // The condition also does the reading: an answer may come in pieces, and each call appends
    // what has arrived.
    const bool gotLine = waitFor(_socket, timeoutMs, [this]() {
        _buffer += _socket.readAll();
        return _buffer.contains('\n');
    });
    if (!gotLine)
        return std::nullopt;
    // With `{"ok":true}` and a newline buffered, the newline is at 11: the first 11 bytes are the
    // answer and 12 are removed.
    const qsizetype newline = _buffer.indexOf('\n');
    const QByteArray answer = _buffer.left(newline);
    _buffer.remove(0, newline + 1);
    // The final false turns exceptions off, so malformed JSON comes back as a discarded value.
    auto parsed =
        nlohmann::ordered_json::parse(answer.constBegin(), answer.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::optional<QStringList> InspectorClient::texts(int timeoutMs)
{
    nlohmann::ordered_json request;
    request["cmd"] = "texts";
    const auto answer = send(request, timeoutMs);
    // The order matters: reading a missing key from a const JSON object is undefined, so
    // contains() must come first.
    if (!answer || !answer->is_object() || !answer->contains("texts") ||
        !(*answer)["texts"].is_array())
        return std::nullopt;
    QStringList list;
    for (const auto &item : (*answer)["texts"]) {
        if (item.is_string())
            list.append(QString::fromStdString(item.get<std::string>()));
    }
    return list;
}

bool InspectorClient::waitForText(const QString &text, int timeoutMs, bool prefix, int pollMs)
{
    return pollTexts(
        [&](const QStringList &shown) {
            return std::any_of(shown.begin(), shown.end(), [&](const QString &line) {
                return prefix ? line.startsWith(text) : line == text;
            });
        },
        timeoutMs, pollMs);
}

bool InspectorClient::waitUntilTextGone(const QString &text, int timeoutMs, int pollMs)
{
    return pollTexts([&](const QStringList &shown) { return !shown.contains(text); }, timeoutMs,
                     pollMs);
}

bool InspectorClient::pollTexts(const std::function<bool(const QStringList &)> &done, int timeoutMs,
                                int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The texts are asked for before the clock is read, so even a time-out of 0 gets one try.
        // A poll without an answer does not satisfy a wait for text to vanish.
        if (const auto shown = texts(); shown && done(*shown))
            return true;
        if (clock.elapsed() >= timeoutMs || !isConnected())
            return false;
        // Let the other side (possibly this very process) move on between polls.
        QEventLoop pause;
        QTimer::singleShot(pollMs, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

bool InspectorClient::command(const nlohmann::ordered_json &request, int timeoutMs)
{
    const auto answer = send(request, timeoutMs);
    return answer && answer->is_object() && answer->value("ok", false) == true;
}

bool InspectorClient::clickText(const QString &text)
{
    nlohmann::ordered_json request;
    request["cmd"] = "click";
    request["text"] = text.toStdString();
    return command(request);
}

bool InspectorClient::clickName(const QString &name)
{
    nlohmann::ordered_json request;
    request["cmd"] = "click";
    request["name"] = name.toStdString();
    return command(request);
}

std::optional<nlohmann::ordered_json> InspectorClient::ask(const QString &socketPath,
                                                           const nlohmann::ordered_json &request,
                                                           int timeoutMs)
{
    // The time-out applies to connecting and to answering separately, so 5000 ms can add up to
    // about 10000. The connection closes when `client` goes out of scope.
    InspectorClient client;
    if (!client.connectTo(socketPath, timeoutMs))
        return std::nullopt;
    return client.send(request, timeoutMs);
}

} // namespace engine::inspector
