#pragma once

#include "engine/platform/desktop_status.h"
#include "host/leak_guard/leak_guard_client.h"

#include <QObject>
#include <functional>

namespace host {

// When traffic outside the tunnel is blocked. With the kill switch on, from the moment a drop
// trips it until the tunnel is up again or the user disconnects (overlay, home button, tray,
// quitting); turning the kill switch off lifts the block at once. A block left by an earlier
// run that ended during one is found at start and stays until the tunnel is up, the user
// disconnects from the notice, the kill switch is turned off or the app quits.
class LeakGuardController : public QObject
{
    Q_OBJECT
public:
    // Works out what the block leaves open and hands it to the callback, later or at once.
    using PlanSource = std::function<void(std::function<void(GuardPlan)>)>;

    LeakGuardController(LeakGuardClient &client, PlanSource planSource, QObject *parent = nullptr);
    ~LeakGuardController() override;

    // Asks the helper for a block left by an earlier run.
    void checkAtStart();
    // Every change of what core reports.
    void onStatusChanged(const engine::platform::DesktopStatus &status);
    // Whether the system's tunnel itself is up. Core counts an accepted reconnect as connected
    // before the tunnel exists; the block stays until it does.
    void onTunnelChanged(bool up);
    // The user chose to disconnect while a block from an earlier run holds.
    void disconnectFromEarlierBlock();
    // The app ends normally: quitting counts as the user disconnecting.
    void onQuit();

    bool isBlocking() const { return _blocking; }
    bool isEarlierBlock() const { return _blocking && _fromEarlierRun; }

Q_SIGNALS:
    // A block of an earlier run holds: show it and offer to reconnect or disconnect.
    void blockedAtStart();
    // The earlier run's block went (tunnel up, kill switch off): the notice can go.
    void earlierBlockLifted();
    // The helper refused or failed (logged by the program).
    void guardFailed(const QString &what);

private:
    void startBlock();
    void lift();

    LeakGuardClient &_client;
    PlanSource _planSource;
    std::optional<engine::platform::DesktopStatus> _status;
    bool _blocking = false;
    bool _fromEarlierRun = false;
    bool _tunnelUp = true;
    // Counts blocks, so that a plan worked out for an earlier one is not applied late.
    quint64 _generation = 0;
};

} // namespace host
