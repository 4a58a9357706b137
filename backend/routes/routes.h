#pragma once

#include "backend/auth.h"
#include "backend/router.h"

namespace devbackend {

// POST /api/connect, GET /api/health
void addVpnRoutes(Router &router, const BackendConfig &config);
// POST /api/link-whatsapp
void addAccountRoutes(Router &router, const BackendConfig &config);
// POST /api/security/breach-check
void addSecurityRoutes(Router &router);
// GET /api/esim/plans, POST /api/esim/purchase
void addEsimRoutes(Router &router);
// GET /api/ai/models, POST /api/ai/chat
void addAiRoutes(Router &router);

void addAllRoutes(Router &router, const BackendConfig &config);

} // namespace devbackend
