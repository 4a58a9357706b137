#pragma once

#include "backend/http_types.h"
#include "backend/router.h"

namespace devbackend {

class GatewayProvisioner;

// The key the app must present; kept only in memory and never logged. With a gateway, tunnel
// credentials are real ones loaded into it (not owned here).
struct BackendConfig
{
    QByteArray apiKey;
    GatewayProvisioner *gateway = nullptr;
};

// Header X-API-Key equals the key.
bool hasApiKey(const Request &request, const QByteArray &apiKey);
// Header Authorization is "Bearer " + the key (the scheme name in any letter case).
bool hasBearerKey(const Request &request, const QByteArray &apiKey);

// Route guards for the two ways the app presents the key.
Router::Guard apiKeyGuard(const BackendConfig &config);
Router::Guard bearerKeyGuard(const BackendConfig &config);

} // namespace devbackend
