#include "core/app/identities.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "engine/time.h"

namespace kelvane {

// A stored device token this short cannot be one we made: it is replaced.
constexpr int kMinStoredDeviceTokenLength = 16;

QString KelvaneVpnService::_cachedUserId;
QString KelvaneVpnService::_cachedDeviceToken;

QCoro::Task<QString> KelvaneVpnService::getUserId()
{
    co_return co_await identities::loadOrCreate(
        _cachedUserId,
        {identities::kUserIdFile, [](const QString &stored) { return !stored.isEmpty(); },
         &identities::newUserId,
         []() {
             return QStringLiteral("usr_%1").arg(engine::time::currentMsSinceEpoch());
         }});
}

QCoro::Task<QString> KelvaneVpnService::getDeviceToken()
{
    co_return co_await identities::loadOrCreate(
        _cachedDeviceToken,
        {identities::kDeviceTokenFile,
         [](const QString &stored) { return stored.size() >= kMinStoredDeviceTokenLength; },
         &identities::newDeviceToken,
         []() {
             return QStringLiteral("dtok_%1").arg(engine::time::currentUsSinceEpoch());
         }});
}

QCoro::Task<std::optional<QString>> KelvaneVpnService::getUserPhone()
{
    co_return identities::readOptionalText(identities::kUserPhoneFile);
}

} // namespace kelvane
