#pragma once

#include "engine/platform/desktop_status.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace engine {
class EventSubscription;
}

namespace kelvane {

class ConnectionController;

// core's face towards the desktop around the window: tells the host what the tray should show
// whenever the connection's visible state or location changes (not on every tick of the
// connection timer), reports failed connection attempts, and carries the tray's Connect and
// Disconnect to the controller along the same paths as the home button and the kill-switch
// overlay.
class DesktopBridge : public QObject
{
    Q_OBJECT
public:
    DesktopBridge(ConnectionController *controller, QObject *parent = nullptr);
    ~DesktopBridge() override;

    static engine::platform::DesktopStatus statusOf(const ConnectionController &controller);

    // What the tray asked for; a request that no longer fits the state (the tunnel came up
    // while the menu was open) is dropped.
    void handleAction(engine::platform::DesktopAction action);

private:
    void publish();

    QPointer<ConnectionController> _controller;
    std::optional<engine::platform::DesktopStatus> _published;
    std::unique_ptr<engine::EventSubscription> _actions;
};

} // namespace kelvane
