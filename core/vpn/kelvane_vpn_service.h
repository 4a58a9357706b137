#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kelvane {

// The process-wide façade between the screens and the tunnel: identities, tunnel configuration,
// health check, session file. Static members only.
class KelvaneVpnService
{
public:
    KelvaneVpnService() = delete;

    // The user id: cached, else read from its file, else created and written.
    static QCoro::Task<QString> getUserId();
    // The device token sent with every tunnel request.
    static QCoro::Task<QString> getDeviceToken();
    // The linked WhatsApp number, or nothing. Read from its file on every call.
    static QCoro::Task<std::optional<QString>> getUserPhone();

    // Identity caches; the shell reads _cachedUserId without waiting.
    static QString _cachedUserId;
    static QString _cachedDeviceToken;
};

} // namespace kelvane
