#pragma once

#include "engine/channels/event_channel.h"
#include "engine/platform/desktop_status.h"

#include <QObject>
#include <optional>

namespace engine {
class MethodResult;
class PluginRegistrar;
struct MethodCall;
} // namespace engine

namespace host {

// The host's end of the desktop channels: keeps the connection status core last reported,
// announces changes and failed attempts, and passes the tray's requests to core. Lives on the
// main thread; must be registered before core starts and outlive nothing it registered on.
class DesktopChannel : public QObject, public engine::StreamHandler
{
    Q_OBJECT
public:
    explicit DesktopChannel(QObject *parent = nullptr);
    ~DesktopChannel() override;

    void registerWith(engine::PluginRegistrar *registrar);

    const engine::platform::DesktopStatus &status() const { return _status; }
    // Whether core listens for requests (false before core started, or without core).
    bool hasListener() const { return _sink.has_value(); }
    // Sends `action` to core; false when nobody listens.
    bool request(engine::platform::DesktopAction action);

    std::optional<engine::StreamError> onListen(const engine::EncodableValue &arguments,
                                                engine::EventSink sink) override;
    std::optional<engine::StreamError> onCancel(const engine::EncodableValue &arguments) override;

Q_SIGNALS:
    void statusChanged(const engine::platform::DesktopStatus &status,
                       const engine::platform::DesktopStatus &previous);
    void connectionFailed(const QString &message);

private:
    void handleMethodCall(const engine::MethodCall &call, const engine::MethodResult &result);

    engine::BinaryMessenger *_messenger = nullptr;
    engine::platform::DesktopStatus _status;
    std::optional<engine::EventSink> _sink;
};

} // namespace host
