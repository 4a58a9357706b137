/*
 * Answers method calls and feeds a state stream on the host side of a messenger, following public
 * fields that the test sets. The constructor registers a handler on both channels; calls are
 * recorded and then answered, while onListen stores the sink that sendState and sendStateError
 * push into. The messenger must outlive this object, because the destructor removes the handlers
 * through it.
 */
#include "tests/support/fake_vpn_host.h"

#include "engine/channels/vpn_channels.h"

namespace testsupport {

using namespace engine;

FakeVpnHost::FakeVpnHost(BinaryMessenger *hostSide) : _messenger(hostSide)
{
    EventChannel(hostSide, vpn_channels::kStateChannel).setStreamHandler(this);
    MethodChannel(hostSide, vpn_channels::kControlChannel)
        .setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
            calls.append({call.method, call.arguments});
            if (call.method == QLatin1String("getCurrentState")) {
                if (currentState)
                    result.success(*currentState);
                else
                    _unanswered.append(result); // keep it: dropping it would answer
            } else if (call.method == QLatin1String("connect")) {
                if (connectError)
                    result.error(connectError->code, connectError->message);
                else
                    result.success();
            } else if (call.method == QLatin1String("disconnect")) {
                if (disconnectError)
                    result.error(disconnectError->code, disconnectError->message);
                else
                    result.success();
            } else {
                result.notImplemented();
            }
            // Runs after the reply step, so a state sent from this hook follows it.
            if (onCall)
                onCall(calls.last());
        });
}

FakeVpnHost::~FakeVpnHost()
{
    MethodChannel(_messenger, vpn_channels::kControlChannel).setMethodCallHandler({});
    EventChannel(_messenger, vpn_channels::kStateChannel).setStreamHandler(nullptr);
}

void FakeVpnHost::sendState(int code)
{
    // Dropped without a subscription. currentState stays as it is, so getCurrentState does not
    // follow the codes sent here.
    if (_sink)
        _sink->success(code);
}

void FakeVpnHost::sendStateError(const QString &code, const QString &message)
{
    if (_sink)
        _sink->error(code, message);
}

int FakeVpnHost::callCount(const QString &method) const
{
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const Call &c) { return c.method == method; }));
}

std::optional<StreamError> FakeVpnHost::onListen(const EncodableValue &, EventSink sink)
{
    // Counted before the check, so refused subscriptions are included.
    ++listens;
    if (listenError)
        return listenError;
    _sink.emplace(sink);
    // A new subscriber gets an event at once, with 0 when currentState is unset.
    sink.success(currentState.value_or(0));
    return std::nullopt;
}

std::optional<StreamError> FakeVpnHost::onCancel(const EncodableValue &)
{
    _sink.reset();
    return std::nullopt;
}

} // namespace testsupport
