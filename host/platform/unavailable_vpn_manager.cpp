/*
 * Takes the place of a VPN facility: loads and saves report success without touching storage,
 * while a start throws the stored reason.
 */
#include "host/platform/unavailable_vpn_manager.h"

namespace host::platform {

UnavailableVpnManager::UnavailableVpnManager(QString reason) : _reason(std::move(reason)) { }

UnavailableVpnManager::~UnavailableVpnManager()
{
    _completions.shutdown();
}

void UnavailableVpnManager::loadFromPreferences(Completion completion)
{
    _completions.post([completion = std::move(completion)]() {
        // An empty completion is skipped, since calling an empty std::function throws.
        if (completion)
            completion(std::nullopt);
    });
}

void UnavailableVpnManager::saveToPreferences(Completion completion)
{
    loadFromPreferences(std::move(completion));
}

void UnavailableVpnManager::start()
{
    throw VpnError(VpnErrorCode::ConnectionFailed, _reason);
}

} // namespace host::platform
