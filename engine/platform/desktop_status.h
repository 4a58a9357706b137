#pragma once

#include "engine/channels/encodable_value.h"
#include "engine/channels/event_channel.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the desktop around the window (tray icon, its menu, notifications) knows of the
// connection, and how it asks core to act. Both sides use these types; the wire form below is
// the contract of the two desktop channels.
//
// Status channel (method calls from core, served by the host):
//   "update"           {"state": text, "country": text, "city": text, "killSwitch": bool} -> null
//                      ("killSwitch" may be absent, read as off)
//   "connectionFailed" {"message": text}                                -> null
//   anything else gets the not-implemented reply; malformed arguments the error "ARGS_ERR".
// Action channel (events from the host, core listens): one text per event, "connect" or
// "disconnect".
namespace engine::platform {

enum class DesktopConnectionState {
    Disconnected, // no tunnel, nothing under way
    Connecting, // a connection (or a switch of server) is being made
    Connected, // the tunnel is up
    Disconnecting, // the user asked to disconnect; the tunnel is going down
    KillSwitch, // the tunnel dropped unasked; the kill switch holds the app and reconnects
};

struct DesktopStatus
{
    DesktopConnectionState state = DesktopConnectionState::Disconnected;
    QString country; // of the selected location
    QString city;
    // The kill-switch setting: while it holds after a drop, the host keeps traffic in the tunnel.
    bool killSwitchEnabled = false;

    bool operator==(const DesktopStatus &) const = default;
};

enum class DesktopAction { Connect, Disconnect };

namespace desktop_wire {

// The longest location or failure text the host takes; longer texts are cut.
inline constexpr qsizetype kMaxTextLength = 512;

EncodableValue encodeStatus(const DesktopStatus &status);
// Nothing when `value` is not a status map with a known state and text fields.
std::optional<DesktopStatus> decodeStatus(const EncodableValue &value);

EncodableValue encodeFailure(const QString &message);
std::optional<QString> decodeFailure(const EncodableValue &value);

EncodableValue encodeAction(DesktopAction action);
std::optional<DesktopAction> decodeAction(const EncodableValue &value);

} // namespace desktop_wire

// core's side. Both calls never raise: a host without the desktop plug-in (tests, another
// embedding) simply has no tray to tell.
QCoro::Task<> publishDesktopStatus(DesktopStatus status);
QCoro::Task<> reportDesktopConnectionFailure(QString message);

// Subscribes to the host's requests; `onAction` runs on the main thread for each one. Without
// a host plug-in nothing ever arrives; without a channel connection at all it returns null. The
// subscription ends when the returned object goes.
std::unique_ptr<EventSubscription>
listenForDesktopActions(std::function<void(DesktopAction)> onAction);

} // namespace engine::platform
