#pragma once

#include "engine/channels/event_channel.h"
#include "engine/channels/method_channel.h"

#include <QList>
#include <functional>
#include <optional>

namespace testsupport {

// A scripted stand-in for the host's VPN service on the host side of a channel connection:
// records every call, answers "getCurrentState" with a chosen code (or never), and sends state
// events on demand.
class FakeVpnHost : public engine::StreamHandler
{
public:
    explicit FakeVpnHost(engine::BinaryMessenger *hostSide);
    ~FakeVpnHost() override;

    struct Call
    {
        QString method;
        engine::EncodableValue arguments;
    };
    QList<Call> calls;
    int listens = 0;

    std::optional<int> currentState = 0; // nothing: never answer getCurrentState
    std::optional<engine::StreamError> connectError; // error reply to "connect"
    std::optional<engine::StreamError> disconnectError; // error reply to "disconnect"
    std::optional<engine::StreamError> listenError; // refuses the state channel's subscription
    std::function<void(const Call &)> onCall; // runs after a call was recorded

    void sendState(int code);
    void sendStateError(const QString &code, const QString &message);
    int callCount(const QString &method) const;

    std::optional<engine::StreamError> onListen(const engine::EncodableValue &,
                                                engine::EventSink sink) override;
    std::optional<engine::StreamError> onCancel(const engine::EncodableValue &) override;

private:
    engine::BinaryMessenger *_messenger;
    std::optional<engine::EventSink> _sink;
    QList<engine::MethodResult> _unanswered;
};

} // namespace testsupport
