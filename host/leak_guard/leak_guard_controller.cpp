/*
 * Decides when to block and when to lift from core's status, the tunnel's own state and the
 * helper's answer at start. _blocking records what was asked for, not what the helper confirmed,
 * so a refused block still counts until something lifts it. Starting and lifting both advance
 * _generation, which discards a plan still being worked out.
 */
#include "host/leak_guard/leak_guard_controller.h"

#include <QPointer>

namespace host {

using engine::platform::DesktopConnectionState;
using engine::platform::DesktopStatus;

LeakGuardController::LeakGuardController(LeakGuardClient &client, PlanSource planSource,
                                         QObject *parent)
    : QObject(parent), _client(client), _planSource(std::move(planSource))
{
}

LeakGuardController::~LeakGuardController() = default;

void LeakGuardController::checkAtStart()
{
    QPointer<LeakGuardController> self(this);
    _client.queryBlocked([self](std::optional<bool> blocked) {
        // No answer is treated like no block, and a block this run has already started takes
        // precedence over the one found.
        if (!self || !blocked || !*blocked || self->_blocking)
            return;
        self->_blocking = true;
        self->_fromEarlierRun = true;
        // What core said meanwhile may already settle it.
        if (self->_status)
            self->onStatusChanged(*self->_status);
        // The replayed status may have lifted the block or turned it into this run's own; neither
        // needs the notice.
        if (self->isEarlierBlock())
            Q_EMIT self->blockedAtStart();
    });
}

void LeakGuardController::onStatusChanged(const DesktopStatus &status)
{
    const std::optional<DesktopStatus> previous = _status;
    _status = status;
    const bool tripped =
        status.state == DesktopConnectionState::KillSwitch && status.killSwitchEnabled;
    if (tripped) {
        // Repeated kill switch reports do not block twice. A block from an earlier run is
        // replaced, because its plan was made for that run's addresses.
        if (!_blocking || _fromEarlierRun) {
            _fromEarlierRun = false;
            startBlock();
        }
        return;
    }
    if (!_blocking)
        return;
    if (!status.killSwitchEnabled) {
        lift();
        return;
    }
    if (status.state == DesktopConnectionState::Connected) {
        // While the tunnel is still down the block stays, and onTunnelChanged lifts it later.
        // _tunnelUp starts as true, so without tunnel reports core's word is enough.
        if (_tunnelUp)
            lift();
        return;
    }
    if (_fromEarlierRun) {
        // Core starts idle: only the tunnel coming up or the user's choice ends this one.
        if (previous && previous->state == DesktopConnectionState::Connecting &&
            status.state == DesktopConnectionState::Disconnected)
            Q_EMIT blockedAtStart(); // the reconnect failed: offer the choice again
        return;
    }
    // Left the kill switch otherwise: the user disconnected.
    lift();
}

void LeakGuardController::onTunnelChanged(bool up)
{
    _tunnelUp = up;
    if (_blocking && up && _status && _status->state == DesktopConnectionState::Connected &&
        _status->killSwitchEnabled)
        lift();
}

void LeakGuardController::disconnectFromEarlierBlock()
{
    if (isEarlierBlock())
        lift();
}

void LeakGuardController::onQuit()
{
    if (!_blocking)
        return;
    _blocking = false;
    // A plan that arrives after this point no longer matches, so it cannot block again once the
    // app has asked for the lift.
    ++_generation;
    QString error;
    if (!_client.unblockNow(&error))
        Q_EMIT guardFailed(QStringLiteral("unblock at exit: ") + error);
}

void LeakGuardController::startBlock()
{
    _blocking = true;
    const quint64 generation = ++_generation;
    QPointer<LeakGuardController> self(this);
    _planSource([self, generation](GuardPlan plan) {
        if (!self || self->_generation != generation)
            return; // lifted (or blocked anew) while the plan was worked out
        self->_client.block(plan, [self](bool ok, const QString &error) {
            if (!ok && self)
                Q_EMIT self->guardFailed(QStringLiteral("block: ") + error);
        });
    });
}

void LeakGuardController::lift()
{
    // Remembered before the flags are cleared, so that listeners to the signal below already see
    // isEarlierBlock() as false. The signal does not wait for the helper's answer.
    const bool earlier = _fromEarlierRun;
    _blocking = false;
    _fromEarlierRun = false;
    ++_generation;
    QPointer<LeakGuardController> self(this);
    _client.unblock([self](bool ok, const QString &error) {
        if (!ok && self)
            Q_EMIT self->guardFailed(QStringLiteral("unblock: ") + error);
    });
    if (earlier)
        Q_EMIT earlierBlockLifted();
}

} // namespace host
