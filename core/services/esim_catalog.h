#pragma once

#include "core/services/esim_models.h"

#include <QList>

namespace kelvane {

// The ten plans offered when the backend has no catalog, in display order.
const QList<EsimPlan> &builtInEsimCatalog();

} // namespace kelvane
