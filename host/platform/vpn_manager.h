#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

// The system's personal VPN facility as the host sees it: one shared manager holding the app's
// single VPN configuration and its connection. Shaped after the platform facility so that the
// simulated system and a real implementation plug in behind the same calls.
namespace host::platform {

// Connection status, with the platform's raw values.
enum class VpnStatus : int {
    Invalid = 0,
    Disconnected = 1,
    Connecting = 2,
    Connected = 3,
    Reasserting = 4,
    Disconnecting = 5,
};

// Error codes of the preferences and of the start call.
enum class VpnErrorCode : int {
    ConfigurationInvalid = 1,
    ConfigurationDisabled = 2,
    ConnectionFailed = 3,
    ConfigurationStale = 4,
    ConfigurationReadWriteFailed = 5,
    ConfigurationUnknown = 6,
};

class VpnError : public std::exception
{
public:
    explicit VpnError(VpnErrorCode code);
    // An error with the facility's own text (what happened and what to do).
    VpnError(VpnErrorCode code, QString description);
    VpnErrorCode code() const { return _code; }
    // The text the platform shows for the error.
    const QString &localizedDescription() const { return _description; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    VpnErrorCode _code;
    QString _description;
    QByteArray _what;
};

// IKEv2 with EAP or certificates. The password is never held here, only a persistent reference
// to the keychain item that holds it.
struct IKEv2Protocol
{
    enum class AuthenticationMethod : int { None = 0, Certificate = 1, SharedSecret = 2 };

    QString serverAddress;
    QString remoteIdentifier;
    QString username;
    QByteArray passwordReference;
    AuthenticationMethod authenticationMethod = AuthenticationMethod::None;
    bool useExtendedAuthentication = false;
    bool disconnectOnSleep = false;

    bool operator==(const IKEv2Protocol &) const = default;
};

// The reason every facility gives when the gateway refused the credentials: the host reports
// this one to core as a refusal rather than as a failed connection.
inline const QString kReasonAuthentication = QStringLiteral("authentication failed");

class VpnConnection
{
public:
    virtual ~VpnConnection() = default;
    virtual VpnStatus status() const = 0;
    // Throws VpnError (1 not saved, not loaded or stale; 2 disabled). Returning means only that
    // the start was accepted; the outcome shows through status changes.
    virtual void startVPNTunnel() = 0;
    virtual void stopVPNTunnel() = 0;
    // Why the last tunnel failed or dropped, as a user may read it (kReasonAuthentication when
    // the gateway refused the user name or password); empty when nothing is known. Stays until
    // a newer failure replaces it, and is set before the status leaves connecting, so that the
    // host can tell the user at once why an attempt failed.
    virtual QString lastDisconnectReason() const = 0;
    // The tunnel's own (virtual) address while it is up, when the facility reports one; empty
    // otherwise.
    virtual QString tunnelAddress() const = 0;
    // Where a liveness probe through the tunnel goes while it is up (an address inside the
    // tunnel that answers or refuses); empty when the facility's tunnel is not watched.
    virtual QString probeTarget() const = 0;
    // The host found the tunnel dead (nothing came through it, not even an answer to a probe):
    // end it and report the drop as the facility reports any other.
    virtual void tunnelLost() = 0;
};

// Every method may be called from any thread.
class VpnManager
{
public:
    // Completions run on a worker thread, never inside the call that asked for them.
    using Completion = std::function<void(std::optional<VpnError> error)>;
    using StatusObserver = std::function<void()>;
    using ObserverId = std::uint64_t;
    // A failure the user should read at once (what happened and what to do), reported by the
    // facility beside the status changes it causes; `reason` is the disconnect reason it keeps
    // (kReasonAuthentication for refused credentials).
    using FailureObserver = std::function<void(const QString &reason, const QString &message)>;

    virtual ~VpnManager() = default;

    virtual void loadFromPreferences(Completion completion) = 0;
    virtual void saveToPreferences(Completion completion) = 0;

    virtual std::optional<IKEv2Protocol> protocolConfiguration() const = 0;
    virtual void setProtocolConfiguration(std::optional<IKEv2Protocol> protocol) = 0;
    virtual QString localizedDescription() const = 0;
    virtual void setLocalizedDescription(const QString &description) = 0;
    virtual bool isOnDemandEnabled() const = 0;
    virtual void setOnDemandEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

    virtual VpnConnection &connection() = 0;

    // The status-change notification: carries no state, observers read the status again. Called
    // on a worker thread, one notification per change, in order.
    virtual ObserverId addStatusObserver(StatusObserver observer) = 0;
    virtual void removeStatusObserver(ObserverId id) = 0;

    // Failure reports, on a worker thread, in order.
    virtual ObserverId addFailureObserver(FailureObserver observer) = 0;
    virtual void removeFailureObserver(ObserverId id) = 0;
};

} // namespace host::platform
