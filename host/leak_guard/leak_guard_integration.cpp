/*
 * Connects the leak guard controller to the running program. Status from the desktop channel and
 * the tunnel goes in; the controller's signals come out as a notice or a log line. The constructor
 * connects the signals first, then passes on the status known so far, and asks about an earlier
 * block last, so that the answer finds its listeners in place. The user's choice in the notice
 * returns as a connect request on the channel or as a lift by the controller.
 */
#include "host/leak_guard/leak_guard_integration.h"

#include "engine/ui/confirm_dialog.h"
#include "engine/ui/modal.h"
#include "host/desktop_channel.h"
#include "host/leak_guard/guard_plan.h"
#include "host/platform/system_facilities.h"
#include "host/vpn_log.h"

#include <QCoreApplication>

namespace host {

const QString LeakGuardIntegration::kNoticeTitle =
    QStringLiteral("Traffic outside the VPN is blocked");
const QString LeakGuardIntegration::kNoticeMessage = QStringLiteral(
    "Kelvane ended while the Kill Switch held after the VPN tunnel dropped, so traffic "
    "outside the tunnel is still blocked. Reconnect to protect it again, or disconnect to "
    "let it through.");
const QString LeakGuardIntegration::kReconnectText = QStringLiteral("Reconnect");
const QString LeakGuardIntegration::kDisconnectText = QStringLiteral("Disconnect");

// The controller keeps a reference to the client, so _client is declared before _controller: it is
// built first and destroyed last.
LeakGuardIntegration::LeakGuardIntegration(QWidget &anchor, DesktopChannel &channel,
                                           std::unique_ptr<LeakGuardClient> client,
                                           LeakGuardController::PlanSource planSource,
                                           platform::VpnManager *tunnel)
    : _anchor(anchor),
      _channel(channel),
      _client(std::move(client)),
      _controller(std::make_unique<LeakGuardController>(*_client, std::move(planSource)))
{
    connect(&_channel, &DesktopChannel::statusChanged, _controller.get(),
            [this](const engine::platform::DesktopStatus &status) {
                _controller->onStatusChanged(status);
            });
    connect(_controller.get(), &LeakGuardController::blockedAtStart, this,
            &LeakGuardIntegration::showNotice);
    connect(_controller.get(), &LeakGuardController::earlierBlockLifted, this, [this]() {
        if (_notice)
            _notice->close();
    });
    connect(_controller.get(), &LeakGuardController::guardFailed, this,
            [](const QString &what) { logVpn(QStringLiteral("Leak guard: ") + what); });
    // onQuit makes a blocking call, so the lift does not depend on the event loop that is ending
    // here.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, _controller.get(),
            &LeakGuardController::onQuit);
    // What core reported already, if it has (it always names a location): the default before
    // that says nothing of the kill switch, and must not lift a block found at start.
    if (!(_channel.status() == engine::platform::DesktopStatus {}))
        _controller->onStatusChanged(_channel.status());
    if (tunnel) {
        // Status notifications come on a worker thread; the controller lives on this one.
        _tunnel = tunnel;
        LeakGuardController *controller = _controller.get();
        // The status is read inside the queued call, not when the notification comes, so the
        // controller gets the state current at that moment, on its own thread.
        const auto report = [controller, tunnel]() {
            QMetaObject::invokeMethod(
                controller,
                [controller, tunnel]() {
                    controller->onTunnelChanged(tunnel->connection().status() ==
                                                platform::VpnStatus::Connected);
                },
                Qt::QueuedConnection);
        };
        _tunnelObserver = tunnel->addStatusObserver(report);
        // The observer tells only of changes after it was added, so the present state is reported
        // once by hand.
        report();
    }
    _controller->checkAtStart();
}

LeakGuardIntegration::~LeakGuardIntegration()
{
    // This runs before the members are destroyed, so the observer is removed while the controller
    // it points to still exists.
    if (_tunnel)
        _tunnel->removeStatusObserver(_tunnelObserver);
}

LeakGuardController::PlanSource LeakGuardIntegration::systemPlanSource()
{
    return [](std::function<void(GuardPlan)> done) {
        // Read anew for each block, so the plan follows the profile in force at that time. Without
        // a profile the gateway is empty and no gateway address is opened.
        const std::optional<platform::IKEv2Protocol> protocol =
            platform::sharedVpnManager().protocolConfiguration();
        resolveGuardPlan(protocol ? protocol->serverAddress : QString(), configuredBackendOrigin(),
                         std::move(done));
    };
}

void LeakGuardIntegration::showNotice()
{
    // The controller signals again when a reconnect fails; a notice that is still open then serves
    // for that too.
    if (_notice)
        return;
    engine::ui::ConfirmOptions options;
    options.title = kNoticeTitle;
    options.message = kNoticeMessage;
    options.confirmText = kReconnectText;
    options.cancelText = kDisconnectText;
    options.titleIcon = QStringLiteral("shield");
    QPointer<LeakGuardIntegration> self(this);
    _notice = engine::ui::showConfirmDialog(&_anchor, options, [self](bool reconnect) {
        // The block may have been lifted, or replaced by one of this run, before the answer came;
        // the choice then no longer applies.
        if (!self || !self->_controller->isEarlierBlock())
            return;
        // Reconnecting leaves the block in place; the controller lifts it once the tunnel is up.
        if (reconnect)
            self->_channel.request(engine::platform::DesktopAction::Connect);
        else
            self->_controller->disconnectFromEarlierBlock();
    });
    // Only an answer ends it: a stray Escape must not let traffic out.
    if (_notice)
        _notice->setDismissible(false);
}

} // namespace host
