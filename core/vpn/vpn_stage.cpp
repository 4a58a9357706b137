/*
 * Maps a stage to its log text and tells whether it counts as down.
 */
#include "core/vpn/vpn_stage.h"

namespace kelvane {

QString stageText(VpnStage stage)
{
    switch (stage) {
    case VpnStage::connected:
        return QStringLiteral("VpnStage.connected");
    case VpnStage::connecting:
        return QStringLiteral("VpnStage.connecting");
    case VpnStage::disconnected:
        return QStringLiteral("VpnStage.disconnected");
    case VpnStage::noConnection:
        return QStringLiteral("VpnStage.noConnection");
    case VpnStage::denied:
        return QStringLiteral("VpnStage.denied");
    case VpnStage::exiting:
        return QStringLiteral("VpnStage.exiting");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; with no
    // default in the switch, compilers can warn about a missing case.
    return QStringLiteral("VpnStage.disconnected");
}

bool isDown(VpnStage stage)
{
    return stage == VpnStage::disconnected || stage == VpnStage::noConnection ||
        stage == VpnStage::exiting || stage == VpnStage::denied;
}

} // namespace kelvane
