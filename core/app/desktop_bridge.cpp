/*
 * Turns the controller's flags, selected server and kill-switch setting into one status for the
 * host, and turns tray actions back into controller calls. Controller changes and setting changes
 * both lead to publish(), which compares a fresh snapshot with the last one sent. Incoming actions
 * are judged by the same statusOf() mapping, read anew on arrival.
 */
#include "core/app/desktop_bridge.h"

#include "core/app/app_settings.h"
#include "core/vpn/connection_controller.h"

namespace kelvane {

using engine::platform::DesktopAction;
using engine::platform::DesktopConnectionState;
using engine::platform::DesktopStatus;

DesktopBridge::DesktopBridge(ConnectionController *controller, QObject *parent)
    : QObject(parent), _controller(controller)
{
    connect(controller, &ConnectionController::changed, this, &DesktopBridge::publish);
    // The host keeps traffic in the tunnel only while the setting is on.
    killSwitchEnabled().subscribe(this, [this](const bool &) { publish(); });
    connect(controller, &ConnectionController::connectionFailed, this, [](const QString &message) {
        engine::platform::reportDesktopConnectionFailure(message);
    });
    // The callback holds a guarded pointer, so an action delivered after the bridge is destroyed
    // finds null and does nothing.
    QPointer<DesktopBridge> self(this);
    _actions = engine::platform::listenForDesktopActions([self](DesktopAction action) {
        if (self)
            self->handleAction(action);
    });
    publish();
}

// Defined here because the header only forward-declares EventSubscription, and the unique_ptr
// needs the complete type to delete it.
DesktopBridge::~DesktopBridge() = default;

DesktopStatus DesktopBridge::statusOf(const ConnectionController &c)
{
    DesktopConnectionState state = DesktopConnectionState::Disconnected;
    // Order matters: both flags set means Disconnecting, so that pair is tested before either flag
    // alone, and a triggered kill switch outranks them all.
    if (c.killSwitchTriggered())
        state = DesktopConnectionState::KillSwitch;
    else if (c.isConnected() && c.isConnecting())
        state = DesktopConnectionState::Disconnecting;
    else if (c.isConnecting())
        state = DesktopConnectionState::Connecting;
    else if (c.isConnected())
        state = DesktopConnectionState::Connected;
    return {state, c.selectedServer().country(), c.selectedServer().city(),
            killSwitchEnabled().value()};
}

void DesktopBridge::handleAction(DesktopAction action)
{
    if (!_controller)
        return;
    ConnectionController &c = *_controller;
    const DesktopConnectionState state = statusOf(c).state;
    // Both requests share one toggle, so the state check gives it its direction; while Connecting
    // or Disconnecting, neither request does anything.
    if (action == DesktopAction::Connect && state == DesktopConnectionState::Disconnected)
        c._toggleConnection();
    else if (action == DesktopAction::Disconnect && state == DesktopConnectionState::Connected)
        c._toggleConnection();
    else if (action == DesktopAction::Disconnect && state == DesktopConnectionState::KillSwitch)
        c.disconnectFromKillSwitch();
}

void DesktopBridge::publish()
{
    if (!_controller)
        return;
    const DesktopStatus status = statusOf(*_controller);
    // An empty _published equals no status, so the constructor's first call gets through.
    if (_published == status)
        return;
    _published = status;
    engine::platform::publishDesktopStatus(status);
}

} // namespace kelvane
