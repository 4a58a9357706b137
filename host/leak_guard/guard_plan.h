#pragma once

#include "host/leak_guard/leak_guard_client.h"

#include <QUrl>
#include <functional>

namespace host {

// The tunnel devices a block leaves open: strongSwan's user-space IPsec makes `ipsec0`, with
// charon and with NetworkManager's plugin alike.
inline const QStringList kTunnelInterfaces {QStringLiteral("ipsec0")};

// The backend's origin as the app reads it (KELVANE_BACKEND_ORIGIN, else backendOrigin in
// kelvane.conf); empty when not configured.
QUrl configuredBackendOrigin();

// Works out the plan: the gateway of the last connect and the backend's host, each an address
// already or else looked up now (before the block starts, while names still resolve), and the
// backend's port. Names that do not resolve leave nothing open for them.
void resolveGuardPlan(const QString &gateway, const QUrl &backendOrigin,
                      std::function<void(GuardPlan)> done);

} // namespace host
