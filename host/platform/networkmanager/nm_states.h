#pragma once

#include <QString>

// What NetworkManager's VPN states mean for the app's tunnel, and the messages a user reads
// for its failures. Plain functions, so every case can be checked without a bus.
namespace host::platform::nm {

// NetworkManager's VPN connection states and reasons (VpnStateChanged).
enum VpnState : unsigned {
    VpnNeedAuth = 2,
    VpnConnect = 3,
    VpnIpConfigGet = 4,
    VpnActivated = 5,
    VpnFailed = 6,
    VpnDisconnected = 7,
};
enum VpnReason : unsigned {
    ReasonUnknown = 0,
    ReasonNone = 1,
    ReasonUserDisconnected = 2,
    ReasonDeviceDisconnected = 3,
    ReasonServiceStopped = 4,
    ReasonIpConfigInvalid = 5,
    ReasonConnectTimeout = 6,
    ReasonServiceStartTimeout = 7,
    ReasonServiceStartFailed = 8,
    ReasonNoSecrets = 9,
    ReasonLoginFailed = 10,
    ReasonConnectionRemoved = 11,
};

// Where the app's tunnel stands with NetworkManager.
enum class Phase { Idle, Connecting, Up, Stopping };

// What a VPN state change of the app's active connection does to the tunnel.
enum class Outcome { Nothing, Up, Failed, Dropped, Ended };

struct Interpretation
{
    Outcome outcome = Outcome::Nothing;
    // For Failed: what the user reads; for Dropped: the reason kept for the drop.
    QString message;
    // For Failed: the gateway refused the user name or password.
    bool credentialsRefused = false;
};

// `passwordAsked`: whether NetworkManager asked the app's agent for the password during this
// attempt. A "no secrets" failure without an ask means the plugin never got as far as wanting
// one (it is still busy ending an earlier connection), not that the app failed to answer.
Interpretation interpretVpnState(Phase phase, unsigned state, unsigned reason,
                                 bool passwordAsked = true);

// The messages of failures found before NetworkManager reports any state.
QString pluginMissingMessage();
QString permissionDeniedMessage();
QString passwordMissingMessage();
// NetworkManager refused the request for another reason; `error` is its (bounded) text.
QString refusedMessage(const QString &error);

// Why NetworkManager refused to activate the profile, from its D-Bus error: the reason kept for
// the drop and what the user reads.
struct ActivationRefusal
{
    QString reason;
    QString message;
};
ActivationRefusal activationRefusal(const QString &errorName, const QString &errorMessage);
QString serviceGoneMessage();

// Whether a GetSecrets call may be answered: only NetworkManager itself (the caller owns its
// bus name) may ask, and only for the app's own connection's VPN secrets.
bool secretRequestAllowed(const QString &caller, const QString &networkManagerOwner,
                          const QString &connectionPath, const QString &ownConnectionPath,
                          const QString &settingName);

// The address a liveness probe goes to when the facility names none: the first host of the
// virtual address's /24 (where gateways keep their inner address). Empty for no address.
QString defaultProbeTarget(const QString &virtualAddress);

} // namespace host::platform::nm
