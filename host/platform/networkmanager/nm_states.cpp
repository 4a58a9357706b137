/*
 * Turns NetworkManager's VPN signals and D-Bus errors into decisions about the tunnel and the
 * texts a user reads. The functions keep no state: the caller passes in its phase, the paths it
 * holds and whether the password was asked for, then acts on the returned value. A refused
 * activation call goes through activationRefusal, while later state changes go through
 * interpretVpnState, where the same signal can mean a failure, a drop or a plain end depending on
 * the phase.
 */
#include "host/platform/networkmanager/nm_states.h"

#include "host/platform/networkmanager/nm_names.h"

#include <QHostAddress>

namespace host::platform::nm {
namespace {

// NetworkManager's error texts can be long; a message shows only the start.
constexpr int kErrorShown = 160;

} // namespace

QString pluginMissingMessage()
{
    return QStringLiteral(
        "NetworkManager cannot start the VPN: its strongSwan plugin is not installed. Install the "
        "packages network-manager-strongswan and strongswan-nm, then connect again.");
}

QString permissionDeniedMessage()
{
    return QStringLiteral(
        "NetworkManager refused to start the VPN for this user (the system's policy does not "
        "allow it). Connect from a local desktop session, or ask an administrator to allow "
        "NetworkManager's network control for your account.");
}

QString passwordMissingMessage()
{
    return QStringLiteral(
        "The VPN password could not be read from the keyring (Secret Service). Unlock or start "
        "your keyring, then connect again.");
}

QString refusedMessage(const QString &error)
{
    // Text over the limit is cut to its first kErrorShown characters; shorter text passes whole.
    return QStringLiteral("NetworkManager refused to start the VPN: %1. Connect again; if it "
                          "repeats, check NetworkManager's log.")
        .arg(error.left(kErrorShown));
}

ActivationRefusal activationRefusal(const QString &errorName, const QString &errorMessage)
{
    // The error name is tested before the text, so a permission error whose message happens to
    // mention a plugin still gets the permission advice.
    if (errorName == kPermissionDenied)
        return {QStringLiteral("no permission to use the VPN service"), permissionDeniedMessage()};
    if (errorMessage.contains(QLatin1String("plugin"), Qt::CaseInsensitive))
        return {QStringLiteral("the strongSwan plugin is not installed"), pluginMissingMessage()};
    return {QStringLiteral("the VPN service refused"), refusedMessage(errorMessage)};
}

QString serviceGoneMessage()
{
    return QStringLiteral("NetworkManager stopped while the VPN was starting. Start "
                          "NetworkManager, then connect again.");
}

Interpretation interpretVpnState(Phase phase, unsigned state, unsigned reason, bool passwordAsked)
{
    // Both states count as the end of the connection; which outcome that gives is decided by phase
    // and reason below.
    const bool down = state == VpnFailed || state == VpnDisconnected;
    switch (phase) {
    case Phase::Idle:
        return {};
    case Phase::Connecting:
        if (state == VpnActivated)
            return {Outcome::Up, {}};
        // Intermediate states such as VpnNeedAuth or VpnIpConfigGet change nothing while
        // connecting.
        if (!down)
            return {};
        // The plugin ends a connection to a vanished server by retrying its goodbye for a few
        // minutes, and takes no new one meanwhile; NetworkManager then reports missing secrets.
        if (reason == ReasonNoSecrets && !passwordAsked)
            return {Outcome::Failed,
                    QStringLiteral("NetworkManager's strongSwan service is still ending the last "
                                   "connection (after a lost server this takes up to three "
                                   "minutes). Connect again in a few minutes.")};
        // Reached only when the password was asked for, since the branch above has already
        // returned for the other case. Swapping the two would hide the advice to wait.
        if (reason == ReasonNoSecrets)
            return {Outcome::Failed,
                    QStringLiteral("NetworkManager got no VPN password from Kelvane. Connect "
                                   "again; if it repeats, restart Kelvane.")};
        if (reason == ReasonServiceStopped || reason == ReasonServiceStartFailed ||
            reason == ReasonServiceStartTimeout)
            return {Outcome::Failed,
                    QStringLiteral("NetworkManager's strongSwan service stopped or could not "
                                   "start. Check that strongswan-nm is installed, then connect "
                                   "again.")};
        if (reason == ReasonConnectTimeout)
            return {Outcome::Failed,
                    QStringLiteral("The VPN server did not answer. Check your network connection, "
                                   "then connect again.")};
        // What the plugin reports for a refused EAP login (it gives no reason of its own).
        if (reason == ReasonLoginFailed || reason == ReasonUnknown || reason == ReasonNone)
            return {Outcome::Failed,
                    QStringLiteral("The VPN server refused the user name or password. Check your "
                                   "account, then connect again."),
                    true};
        // Takes the reasons not matched above, for example ReasonIpConfigInvalid, shown to the
        // user as "reason 5".
        return {Outcome::Failed,
                QStringLiteral("The VPN connection failed (NetworkManager reason %1). Connect "
                               "again.")
                    .arg(reason)};
    case Phase::Up:
        if (!down)
            return {};
        if (reason == ReasonUserDisconnected)
            return {Outcome::Ended, {}}; // ended through NetworkManager by the user
        // The message here is a short reason kept for the drop, not advice to the user as in the
        // Failed cases.
        return {Outcome::Dropped,
                reason == ReasonServiceStopped ? QStringLiteral("the VPN service stopped")
                                               : QStringLiteral("connection lost")};
    case Phase::Stopping:
        // The reason is ignored because the end was already requested, and a late VpnActivated
        // does not bring the tunnel back to Up.
        return down ? Interpretation {Outcome::Ended, {}} : Interpretation {};
    }
    return {};
}

bool secretRequestAllowed(const QString &caller, const QString &networkManagerOwner,
                          const QString &connectionPath, const QString &ownConnectionPath,
                          const QString &settingName)
{
    // The emptiness checks matter: without them an unknown owner would equal an empty caller, and
    // an empty request path would match while the app holds no connection.
    return !caller.isEmpty() && caller == networkManagerOwner && !ownConnectionPath.isEmpty() &&
        connectionPath == ownConnectionPath && settingName == QLatin1String("vpn");
}

QString defaultProbeTarget(const QString &virtualAddress)
{
    const QHostAddress address(virtualAddress);
    // Text that does not parse has no IPv4 protocol either, so empty or malformed input and IPv6
    // all return an empty string.
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    return QHostAddress((address.toIPv4Address() & 0xFFFFFF00u) | 1u).toString();
}

} // namespace host::platform::nm
