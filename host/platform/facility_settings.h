#pragma once

#include "engine/platform/config_file.h"

#include <QString>
#include <functional>

namespace host::platform {

// Which system VPN facility and keychain the host uses, read like the app's other settings:
// the environment variable when set, else the key in $XDG_CONFIG_HOME/kelvane/kelvane.conf,
// else the default.
struct FacilitySettings
{
    // None: no real facility is available (or the setting names none); Connect then fails with
    // what to install or what to correct.
    enum class Facility { Auto, Simulator, StrongSwan, NetworkManager, None };

    // KELVANE_VPN_FACILITY / vpnFacility: "auto" (default), "networkmanager", "strongswan" or
    // "simulator".
    Facility facility = Facility::Auto;
    // KELVANE_VICI_SOCKET / viciSocket: charon's VICI socket.
    QString viciSocket;
    // KELVANE_VPN_CA_CERTIFICATES / vpnCaCertificates: PEM bundle of trusted gateway CAs.
    QString caCertificates;
    // Set when vpnFacility named something unknown: a configuration error, never a fall-back.
    QString problem;

    static FacilitySettings fromConfiguration();
    // The settings from the environment and the values of a configuration file.
    static FacilitySettings fromValues(const engine::platform::config_file::Values &file);
    // The settings as `kelvane --help` lists them.
    static QString helpText();
};

// What `auto` looks at, injected so the choice can be checked without a system bus.
struct FacilityProbes
{
    std::function<bool()> networkManagerRunning;
    std::function<bool()> strongSwanPluginInstalled;
    std::function<bool()> viciAnswers;

    // The probes of this machine: the system bus, the plugin's service file, the VICI socket.
    static FacilityProbes system(const QString &viciSocket);
};

struct FacilityChoice
{
    // Never Auto.
    FacilitySettings::Facility facility = FacilitySettings::Facility::None;
    // Why, for the VPN log; for None, the message a Connect fails with (what to install or fix).
    QString reason;
};

// The facility to use: the one the setting names, or for `auto` NetworkManager when it runs
// with its strongSwan plugin, else charon when its VICI socket answers, else none. The
// simulator is only ever chosen by name.
FacilityChoice chooseFacility(const FacilitySettings &settings, const FacilityProbes &probes);

} // namespace host::platform
