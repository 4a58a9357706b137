#pragma once

#include "host/platform/keychain.h"
#include "host/platform/networkmanager/nm_states.h"
#include "host/platform/vpn_manager.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QVariantMap>
#include <functional>

// NetworkManager's nested settings (a{sa{sv}}) and string maps (a{ss}).
using NmSettingsMap = QMap<QString, QVariantMap>;
using NmStringMap = QMap<QString, QString>;
Q_DECLARE_METATYPE(NmSettingsMap)
Q_DECLARE_METATYPE(NmStringMap)

namespace host::platform {

class NmSession;

// The host as NetworkManager's secret agent: it answers only NetworkManager, and only with the
// password of the app's own connection; nothing is ever saved or deleted on its behalf.
class NmSecretAgent : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.SecretAgent")
public:
    explicit NmSecretAgent(NmSession &session);

public Q_SLOTS:
    NmSettingsMap GetSecrets(const NmSettingsMap &connection, const QDBusObjectPath &path,
                             const QString &settingName, const QStringList &hints, uint flags);
    void CancelGetSecrets(const QDBusObjectPath &path, const QString &settingName);
    void SaveSecrets(const NmSettingsMap &connection, const QDBusObjectPath &path);
    void DeleteSecrets(const NmSettingsMap &connection, const QDBusObjectPath &path);

private:
    NmSession &_session;
};

// What the session tells its manager, on the session's thread.
struct NmSessionEvents
{
    // The tunnel came up (or was found up at start): its virtual address and probe target.
    std::function<void(const QString &address, const QString &probeTarget)> up;
    // The tunnel is down. `reason` is kept as the last disconnect reason (empty: an asked
    // end); `failure`, when set, is what the user reads about a failed attempt.
    std::function<void(const QString &reason, const QString &failure)> down;
};

struct NmTunnelRequest
{
    IKEv2Protocol protocol;
    QString caCertificates;
};

// Everything said to NetworkManager, on one thread with an event loop: the private volatile
// profile per connect, the secret agent, the state signals of the app's active connection.
class NmSession : public QObject
{
    Q_OBJECT
public:
    NmSession(Keychain &keychain, QString busAddress, QString login, QString pluginFile,
              NmSessionEvents events);
    ~NmSession() override;

    // Joins the bus, registers the agent, and looks for a tunnel an earlier run left up (whose
    // password NetworkManager may ask for again through `passwordReference`).
    void start(const QByteArray &passwordReference);
    void connectTunnel(const NmTunnelRequest &request);
    void disconnectTunnel();
    // The host's own watch found the tunnel dead.
    void tunnelLost();

    // For the agent.
    NmSettingsMap secretsFor(const QString &caller, const QString &connectionPath,
                             const QString &settingName, QString *error);

private Q_SLOTS:
    void onVpnStateChanged(const QDBusMessage &message);
    void onActiveStateChanged(const QDBusMessage &message);
    void onServiceOwnerChanged(const QString &service, const QString &oldOwner,
                               const QString &newOwner);

private:
    void registerAgent();
    void activated(const QDBusMessage &reply);
    void deactivate();
    void applyVpnState(unsigned state, unsigned reason);
    void reportUp();
    void finish(const QString &reason, const QString &failure);
    QVariant property(const QString &path, const QString &interface, const QString &name);
    QString networkManagerOwner();

    Keychain &_keychain;
    const QString _busAddress;
    const QString _login;
    const QString _pluginFile;
    const NmSessionEvents _events;
    QDBusConnection _bus {QString()};
    NmSecretAgent _agent {*this};

    nm::Phase _phase = nm::Phase::Idle;
    // The app's connection while NetworkManager holds it.
    QString _settingsPath;
    QString _activePath;
    QByteArray _passwordReference;
    // Kept only while the app's connection exists; NetworkManager asks again on re-keying.
    QByteArray _password;
    // The NetworkManager instance (its unique bus name) the agent is registered with.
    QString _agentRegisteredWith;
    // Whether NetworkManager asked the agent for the password during this attempt.
    bool _passwordAsked = false;
    // A stop or drop that came while the activation call was still unanswered.
    bool _endRequested = false;
    QString _endReason;
};

} // namespace host::platform
