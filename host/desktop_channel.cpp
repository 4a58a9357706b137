/*
 * Joins the host's Qt signals to the two channels shared with core. Status updates and failures
 * come in through handleMethodCall(), which answers the call before it emits a signal. Actions go
 * out through request(), using the sink that onListen() stored. The last status is kept both for
 * status() and to drop repeated updates.
 */
#include "host/desktop_channel.h"

#include "engine/channels/method_channel.h"
#include "engine/channels/plugin_registry.h"
#include "engine/channels/vpn_channels.h"

namespace host {

namespace wire = engine::platform::desktop_wire;
using engine::vpn_channels::kDesktopActionChannel;
using engine::vpn_channels::kDesktopStatusChannel;

DesktopChannel::DesktopChannel(QObject *parent) : QObject(parent) { }

DesktopChannel::~DesktopChannel()
{
    // Nothing may reach this object through the channel connection once it is gone.
    if (_messenger) {
        engine::MethodChannel(_messenger, kDesktopStatusChannel).setMethodCallHandler({});
        engine::EventChannel(_messenger, kDesktopActionChannel).setStreamHandler(nullptr);
    }
}

void DesktopChannel::registerWith(engine::PluginRegistrar *registrar)
{
    _messenger = registrar->messenger();
    // The channel objects here are temporaries; the destructor clears both handlers through new
    // ones made from the same messenger and names, so the two places must match.
    engine::MethodChannel(_messenger, kDesktopStatusChannel)
        .setMethodCallHandler(
            [this](const engine::MethodCall &call, const engine::MethodResult &result) {
                handleMethodCall(call, result);
            });
    engine::EventChannel(_messenger, kDesktopActionChannel).setStreamHandler(this);
}

void DesktopChannel::handleMethodCall(const engine::MethodCall &call,
                                      const engine::MethodResult &result)
{
    const auto refuse = [&result]() {
        result.error(QStringLiteral("ARGS_ERR"), QStringLiteral("Arguments missing"));
    };
    if (call.method == QLatin1String("update")) {
        const std::optional<engine::platform::DesktopStatus> status =
            wire::decodeStatus(call.arguments);
        // Arguments that do not decode leave the stored status as it was and emit nothing.
        if (!status)
            return refuse();
        result.success();
        // Core has had its answer by now, so a repeated status ends as a success without a signal.
        if (*status == _status)
            return;
        const engine::platform::DesktopStatus previous = _status;
        // Stored before the signal, so a slot that reads status() sees the new value; `previous`
        // is a copy for slots that look for a transition.
        _status = *status;
        Q_EMIT statusChanged(_status, previous);
        return;
    }
    if (call.method == QLatin1String("connectionFailed")) {
        const std::optional<QString> message = wire::decodeFailure(call.arguments);
        if (!message)
            return refuse();
        result.success();
        // A failure is passed on but not stored, so `_status` does not change here.
        Q_EMIT connectionFailed(*message);
        return;
    }
    result.notImplemented();
}

bool DesktopChannel::request(engine::platform::DesktopAction action)
{
    // The sink exists only between onListen() and onCancel(); outside that the action is dropped,
    // not queued for later.
    if (!_sink)
        return false;
    _sink->success(wire::encodeAction(action));
    return true;
}

std::optional<engine::StreamError> DesktopChannel::onListen(const engine::EncodableValue &,
                                                            engine::EventSink sink)
{
    _sink = sink;
    return std::nullopt;
}

std::optional<engine::StreamError> DesktopChannel::onCancel(const engine::EncodableValue &)
{
    _sink.reset();
    return std::nullopt;
}

} // namespace host
