#pragma once

#include "core/app/backend_client.h"
#include "core/vpn/vpn_stage.h"
#include "engine/broadcast_stream.h"
#include "engine/errors.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>

namespace kelvane {

class TunnelAdapter;

// The process-wide façade between the screens and the tunnel: identities, the tunnel
// configuration from the backend, the health check, the stage stream and the session file.
// Static members only.
class KelvaneVpnService
{
public:
    KelvaneVpnService() = delete;

    static QCoro::Task<> initialize();
    // Fetches a configuration for `serverId`, validates it and asks the host to start the
    // tunnel. True when the start was requested; every failure raises with a message.
    static QCoro::Task<bool> connect(QString serverId);
    // Stops the tunnel, clears the configuration and the session file. Never raises.
    static QCoro::Task<> disconnect();
    // True when the backend answered 200 within 5 s. Never raises.
    static QCoro::Task<bool> checkServerHealth();
    static QCoro::Task<VpnStage> stage();
    static engine::BroadcastStream<VpnStage> &connectionState();
    // Why the host says the present connect attempt failed (a platform error with a message for
    // the user), handed over once; nothing when it reported no failure.
    static std::optional<engine::PlatformException> takeHostError();
    static bool hasHostError();

    static QCoro::Task<> saveActiveSessionState(QString serverId,
                                                std::optional<QString> assignedIp);
    static QCoro::Task<std::optional<json>> loadActiveSessionState();
    static QCoro::Task<> clearActiveSessionState();

    // The user id: cached, else read from its file, else created and written.
    static QCoro::Task<QString> getUserId();
    // The device token sent with every tunnel request.
    static QCoro::Task<QString> getDeviceToken();
    // The linked WhatsApp number, or nothing. Read from its file on every call.
    static QCoro::Task<std::optional<QString>> getUserPhone();
    // Links a WhatsApp number (its digits, at least 10) to the user id and stores it. False
    // without a request below 10 digits, and on any refusal, error or 10 s without an answer.
    static QCoro::Task<bool> linkUserPhone(QString phone);

    // The `client_ip` of the current configuration, as text, or nothing.
    static std::optional<QString> currentClientIp();
    // The address the tunnel really has, where the system's facility reports one; nothing
    // otherwise (then `client_ip` is what is shown). Never raises.
    static QCoro::Task<std::optional<QString>> tunnelAddress();

    static void resetForTesting();

    static inline const QString kSessionFile = QStringLiteral("kelvane_active_session.json");

    static bool _isInitialized;
    static std::optional<json> _currentConfig;
    static int _connectionAttempts;
    static std::optional<QDateTime> _lastAttemptTime;
    // Identity caches; the shell reads _cachedUserId without waiting.
    static QString _cachedUserId;
    static QString _cachedDeviceToken;

private:
    static TunnelAdapter &_wireguard();
    static void ensureStageLogger();
};

} // namespace kelvane
