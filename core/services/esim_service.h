#pragma once

#include "core/services/esim_models.h"
#include "engine/observable_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kelvane {

// Mobile data plans as eSIM profiles: the catalog (backend or built in), issuing a profile
// (backend or built locally), the user's profiles kept in kelvane_esims.json, and handing an
// activation code to the user. Static members only.
class KelvaneEsimService
{
public:
    KelvaneEsimService() = delete;

    static inline const QString kProfilesFile = QStringLiteral("kelvane_esims.json");

    // The user's profiles, newest first; empty until loaded.
    static engine::ObservableValue<QList<ActiveEsimProfile>> &myEsimsNotifier();

    // The backend's plans, or the built-in catalog. Never fails.
    static QCoro::Task<QList<EsimPlan>> fetchPlans();
    // A profile from the backend, or one built locally; listed first and saved. Never fails.
    static QCoro::Task<ActiveEsimProfile> purchaseAndProvisionEsim(EsimPlan plan, QString userId);
    // Replaces the list with the stored profiles; a damaged file leaves it as it is.
    static QCoro::Task<> loadLocalEsims();
    static QCoro::Task<> _saveLocalEsims(QList<ActiveEsimProfile> profiles);
    // Copies the activation code to the clipboard (one retry) and answers false: no installer
    // is started. Raises when both attempts fail.
    static QCoro::Task<bool> triggerDirectInstall(ActiveEsimProfile profile);

    // Test only: the statics live for the whole test process; this empties the profile list.
    static void resetForTesting();
};

} // namespace kelvane
