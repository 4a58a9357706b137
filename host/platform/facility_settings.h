#pragma once

#include "engine/platform/config_file.h"

#include <QString>

namespace host::platform {

// Which system VPN facility and keychain the host uses, read like the app's other settings:
// the environment variable when set, else the key in $XDG_CONFIG_HOME/kelvane/kelvane.conf,
// else the default.
struct FacilitySettings
{
    enum class Facility { Simulator, StrongSwan };

    // KELVANE_VPN_FACILITY / vpnFacility: "simulator" (default) or "strongswan".
    Facility facility = Facility::Simulator;
    // KELVANE_VICI_SOCKET / viciSocket: charon's VICI socket.
    QString viciSocket;
    // KELVANE_VPN_CA_CERTIFICATES / vpnCaCertificates: PEM bundle of trusted gateway CAs.
    QString caCertificates;
    // Set when vpnFacility named something unknown (the simulator is used then).
    QString problem;

    static FacilitySettings fromConfiguration();
    // The settings from the environment and the values of a configuration file.
    static FacilitySettings fromValues(const engine::platform::config_file::Values &file);
    // The settings as `kelvane --help` lists them.
    static QString helpText();
};

} // namespace host::platform
