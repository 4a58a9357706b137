#pragma once

#include "host/platform/serial_queue.h"
#include "host/platform/vpn_manager_base.h"

namespace host::platform {

// The system VPN facility when there is none to use: preferences are kept for this run only,
// and every start is refused with `reason` (what to install or what to correct), so the app
// never shows a tunnel that does not exist.
class UnavailableVpnManager : public VpnManagerBase
{
public:
    explicit UnavailableVpnManager(QString reason);
    ~UnavailableVpnManager() override;

    void loadFromPreferences(Completion completion) override;
    void saveToPreferences(Completion completion) override;

private:
    VpnStatus statusLocked() const override { return VpnStatus::Invalid; }
    void start() override;
    void stop() override { }

    const QString _reason;
    SerialQueue _completions;
};

} // namespace host::platform
