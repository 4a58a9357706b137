/*
 * Registers the five route groups on one router, passing the config to the two that take it.
 */
#include "backend/routes/routes.h"

namespace devbackend {

void addAllRoutes(Router &router, const BackendConfig &config)
{
    addVpnRoutes(router, config);
    addAccountRoutes(router, config);
    addSecurityRoutes(router);
    addEsimRoutes(router);
    addAiRoutes(router);
}

} // namespace devbackend
