/*
 * Each id getter passes its own class-wide cache string and kind to identities::loadOrCreate,
 * while the phone number has no cache here and is read again on each call.
 */
#include "core/app/identities.h"
#include "core/vpn/kelvane_vpn_service.h"

namespace kelvane {

QString KelvaneVpnService::_cachedUserId;
QString KelvaneVpnService::_cachedDeviceToken;

QCoro::Task<QString> KelvaneVpnService::getUserId()
{
    co_return co_await identities::loadOrCreate(_cachedUserId, identities::Kind::UserId);
}

QCoro::Task<QString> KelvaneVpnService::getDeviceToken()
{
    co_return co_await identities::loadOrCreate(_cachedDeviceToken, identities::Kind::DeviceToken);
}

QCoro::Task<std::optional<QString>> KelvaneVpnService::getUserPhone()
{
    co_return identities::readOptionalText(identities::kUserPhoneFile);
}

} // namespace kelvane
