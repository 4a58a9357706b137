#pragma once

#include "core/vpn/vpn_stage.h"
#include "engine/broadcast_stream.h"
#include "engine/channels/event_channel.h"
#include "engine/channels/method_channel.h"
#include "engine/errors.h"
#include "engine/observable_value.h"

#include <QCoroTask>
#include <memory>
#include <optional>

namespace kelvane {

// The only part of core that speaks to the host's VPN service: start and stop requests on the
// control channel, the host's state events turned into stages on one broadcast stream, and the
// present stage with a look at the network interfaces when the host's answer is not conclusive.
class TunnelAdapter
{
public:
    // The process-wide adapter; created, with its state-channel subscription, on first use.
    static TunnelAdapter &instance();

    // A view of the broadcast stream of stages; no replay, repeats kept, delivered later.
    engine::BroadcastStream<VpnStage> &connectionState() { return _stageController; }

    // The present stage: the host's answer within 2 s, else the interface probe, else the last
    // known stage. Never raises, never emits.
    QCoro::Task<VpnStage> stage();

    // Splits `wgQuickConfig` ("user|password") and asks the host to connect. Emits connecting
    // first. Raises the control channel's error unchanged.
    QCoro::Task<> startVpn(QString serverAddress, QString wgQuickConfig);

    // Asks the host to stop, then emits disconnected. Raises the channel's error unchanged.
    QCoro::Task<> stopVpn();

    // Nothing to prepare; both names are display texts only.
    void initialize(const QString &interfaceName, const QString &vpnName);

    VpnStage lastStage() const { return _stageNotifier.value(); }

    // The tunnel's own address as the host's facility reports it; nothing where it reports
    // none (a host without the method, the simulated system), fails or does not answer in 2 s.
    QCoro::Task<std::optional<QString>> tunnelAddress();
    // The failure the host reported for the present connect attempt, if any, handed over once.
    // Every start request clears it.
    std::optional<engine::PlatformException> takeHostError();
    bool hasHostError() const { return _hostError.has_value(); }

    // Drops the singleton so a test can start over with another channel connection.
    static void resetForTesting();

private:
    TunnelAdapter();
    void applyCode(const engine::EncodableValue &code);
    void applyError(const std::exception &error);
    void setAndEmit(VpnStage stage);
    bool probeInterfaces();

    engine::ObservableValue<VpnStage> _stageNotifier {VpnStage::disconnected};
    engine::BroadcastStream<VpnStage> _stageController;
    engine::MethodChannel _control;
    std::unique_ptr<engine::EventSubscription> _stateSubscription;
    std::optional<engine::PlatformException> _hostError;
    // Expires with the adapter: a query that resumes after the adapter was dropped (a reset
    // between tests) must not touch it.
    std::shared_ptr<const void> _alive = std::make_shared<int>(0);
};

} // namespace kelvane
