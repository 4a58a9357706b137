#pragma once

#include "engine/ui/modal.h"
#include "host/leak_guard/leak_guard_client.h"
#include "host/leak_guard/leak_guard_controller.h"

#include "host/platform/vpn_manager.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;

namespace host {

class DesktopChannel;

// The leak guard in the program, with a real VPN facility only: follows what core reports on
// the desktop channel, asks the helper to block and lift, and at start shows a block left by an
// earlier run with a choice to reconnect or disconnect.
class LeakGuardIntegration : public QObject
{
    Q_OBJECT
public:
    // `anchor`: the window the notice covers; `tunnel`: the system VPN whose status says when
    // the tunnel is really up again (none: core's word is taken).
    LeakGuardIntegration(QWidget &anchor, DesktopChannel &channel,
                         std::unique_ptr<LeakGuardClient> client,
                         LeakGuardController::PlanSource planSource,
                         platform::VpnManager *tunnel = nullptr);
    ~LeakGuardIntegration() override;

    // The facility's gateway and the configured backend, for the real program.
    static LeakGuardController::PlanSource systemPlanSource();

    LeakGuardController &controller() { return *_controller; }
    engine::ui::Modal *notice() const { return _notice; }

    static const QString kNoticeTitle;
    static const QString kNoticeMessage;
    static const QString kReconnectText;
    static const QString kDisconnectText;

private:
    void showNotice();

    QWidget &_anchor;
    DesktopChannel &_channel;
    std::unique_ptr<LeakGuardClient> _client;
    std::unique_ptr<LeakGuardController> _controller;
    QPointer<engine::ui::Modal> _notice;
    platform::VpnManager *_tunnel = nullptr;
    platform::VpnManager::ObserverId _tunnelObserver = 0;
};

} // namespace host
