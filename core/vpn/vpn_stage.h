#pragma once

#include <QString>

namespace kelvane {

// The tunnel's stage as core sees it. The adapter produces connected, connecting and
// disconnected; noConnection is the controller's "no success in time"; denied and exiting are
// never produced by the adapter but are handled as down.
enum class VpnStage { connected, connecting, disconnected, noConnection, denied, exiting };

// "VpnStage." + the value's name, as the log lines show it.
QString stageText(VpnStage stage);

// disconnected, noConnection, exiting and denied.
bool isDown(VpnStage stage);

} // namespace kelvane
