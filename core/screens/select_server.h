#pragma once

#include "core/servers/vpn_server.h"

#include <functional>

class QWidget;

namespace kelvane {

// How a screen hands a chosen server to the connection controller.
using ServerSelectedCallback = std::function<void(const VpnServer &)>;

// The one path by which the server list and the globe give a picked server to the controller:
// calls `onServerSelected` with it and returns true (the globe closes itself on true).
bool _selectServer(QWidget *context, const VpnServer &server,
                   const ServerSelectedCallback &onServerSelected);

} // namespace kelvane
