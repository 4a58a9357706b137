#include "core/vpn/tunnel_adapter.h"

#include "core/app/outside_text.h"
#include "engine/channels/vpn_channels.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/platform/network_interfaces.h"
#include "engine/time.h"

#include <QStringList>
#include <array>
#include <utility>

namespace kelvane {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;

constexpr engine::time::Millis kStateQueryTimeout {2000};

// The host's VpnStateCode, by index.
constexpr std::array<VpnStage, 5> kStageOfCode {VpnStage::disconnected, VpnStage::connecting,
                                                VpnStage::connected, VpnStage::disconnected,
                                                VpnStage::disconnected};

const QStringList kTunnelInterfacePrefixes {QStringLiteral("ipsec"), QStringLiteral("ppp"),
                                            QStringLiteral("utun")};
const QStringList kTunnelAddressPrefixes {QStringLiteral("10.10."), QStringLiteral("10.0.")};

std::unique_ptr<TunnelAdapter> &holder()
{
    static std::unique_ptr<TunnelAdapter> adapter;
    return adapter;
}

} // namespace

TunnelAdapter &TunnelAdapter::instance()
{
    auto &adapter = holder();
    if (!adapter)
        adapter.reset(new TunnelAdapter());
    return *adapter;
}

void TunnelAdapter::resetForTesting()
{
    holder().reset();
}

TunnelAdapter::TunnelAdapter()
    : _control(engine::coreMessenger(), engine::vpn_channels::kControlChannel)
{
    engine::BinaryMessenger *messenger = engine::coreMessenger();
    if (!messenger) {
        engine::log::print(QStringLiteral(
            "TunnelAdapter: no channel connection to the host; stages come only from start, "
            "stop and stage queries"));
        return;
    }
    // Listening makes the host send the present state at once. An error event is the host's
    // report of a failed connect attempt; an undecodable event is dropped. Neither ends the
    // subscription. A refused subscription is worth a notice, since the app then learns of
    // drops only by asking.
    const auto refused = [](const std::exception &e) {
        engine::log::print(QStringLiteral("TunnelAdapter: subscribing to the host's state events "
                                          "failed (%1); stages come only from start, stop and "
                                          "stage queries")
                               .arg(engine::describeError(e)));
    };
    _stateSubscription = engine::EventChannel(messenger, engine::vpn_channels::kStateChannel)
                             .listen({[this](const EncodableValue &code) { applyCode(code); },
                                      [this](const std::exception &e) { applyError(e); },
                                      {}},
                                     {}, refused);
}

void TunnelAdapter::applyCode(const EncodableValue &code)
{
    if (!code.isInt() || code.toInt() < 0 || code.toInt() >= std::int64_t(kStageOfCode.size()))
        return;
    // A channel event already arrives on its own turn of the loop: passing it on at once keeps
    // it in the host's order relative to the host's replies (a queued hop could let a reply
    // overtake it).
    const VpnStage stage = kStageOfCode[size_t(code.toInt())];
    _stageNotifier = stage;
    _stageController.addNow(stage);
}

void TunnelAdapter::applyError(const std::exception &error)
{
    const auto *reported = dynamic_cast<const engine::PlatformException *>(&error);
    if (!reported)
        return; // undecodable: nothing to learn from it
    // The host's text goes to the user as it stands; keep it to one bounded line.
    _hostError =
        engine::PlatformException(reported->code(), outsideText(reported->message().simplified()));
    engine::log::print(QStringLiteral("TunnelAdapter: the host reports %1: %2")
                           .arg(_hostError->code(), _hostError->message()));
    // A refusal of the credentials is final for this attempt: the controller ends it as
    // denied. Any other failure leaves the tunnel down like the error state.
    const VpnStage stage = reported->code() == engine::vpn_channels::kAuthenticationRefused
        ? VpnStage::denied
        : VpnStage::disconnected;
    _stageNotifier = stage;
    _stageController.addNow(stage);
}

std::optional<engine::PlatformException> TunnelAdapter::takeHostError()
{
    return std::exchange(_hostError, std::nullopt);
}

void TunnelAdapter::setAndEmit(VpnStage stage)
{
    _stageNotifier = stage;
    _stageController.add(stage);
}

void TunnelAdapter::initialize(const QString &, const QString &) { }

QCoro::Task<> TunnelAdapter::startVpn(QString serverAddress, QString wgQuickConfig)
{
    const QStringList pieces = wgQuickConfig.split(QLatin1Char('|'));
    const QString username = pieces.value(0);
    const QString password = pieces.size() >= 2 ? pieces.at(1) : QString();

    _hostError.reset();
    setAndEmit(VpnStage::connecting);
    const EncodableMap arguments {
        {QStringLiteral("Type"), QStringLiteral("IKEv2")},
        {QStringLiteral("Server"), serverAddress},
        {QStringLiteral("Username"), username},
        {QStringLiteral("Password"), password},
        {QStringLiteral("Secret"), QString()},
        {QStringLiteral("Name"), serverAddress},
    };
    co_await _control.invokeMethod(QStringLiteral("connect"), arguments);
}

QCoro::Task<> TunnelAdapter::stopVpn()
{
    const std::weak_ptr<const void> alive = _alive;
    co_await _control.invokeMethod(QStringLiteral("disconnect"));
    if (alive.expired())
        co_return;
    setAndEmit(VpnStage::disconnected);
}

QCoro::Task<VpnStage> TunnelAdapter::stage()
{
    const std::weak_ptr<const void> alive = _alive;
    try {
        const EncodableValue reply = co_await engine::time::withTimeout(
            _control.invokeMethod(QStringLiteral("getCurrentState")), kStateQueryTimeout,
            QStringLiteral("getCurrentState"));
        if (alive.expired())
            co_return VpnStage::disconnected;
        if (reply.isInt() && reply.toInt() == 2) {
            _stageNotifier = VpnStage::connected;
            co_return VpnStage::connected;
        }
        if (reply.isInt() && reply.toInt() == 1) {
            _stageNotifier = VpnStage::connecting;
            co_return VpnStage::connecting;
        }
    } catch (const std::exception &) {
        // No answer in time, an error reply or an undecodable one: look at the interfaces.
    }
    if (alive.expired())
        co_return VpnStage::disconnected;
    if (probeInterfaces())
        _stageNotifier = VpnStage::connected;
    co_return _stageNotifier.value();
}

QCoro::Task<std::optional<QString>> TunnelAdapter::tunnelAddress()
{
    try {
        const EncodableValue reply = co_await engine::time::withTimeout(
            _control.invokeMethod(QStringLiteral("getTunnelAddress")), kStateQueryTimeout,
            QStringLiteral("getTunnelAddress"));
        if (reply.isString() && !reply.toString().isEmpty())
            co_return reply.toString();
    } catch (const std::exception &) {
        // Not implemented by this host, or no answer: the backend's address stays.
    }
    co_return std::nullopt;
}

bool TunnelAdapter::probeInterfaces()
{
    try {
        for (const auto &iface : engine::platform::networkInterfaces()) {
            const QString name = iface.name.toLower();
            const bool tunnelLike =
                std::any_of(kTunnelInterfacePrefixes.begin(), kTunnelInterfacePrefixes.end(),
                            [&](const QString &p) { return name.startsWith(p); });
            if (!tunnelLike)
                continue;
            for (const QString &address : iface.addresses) {
                for (const QString &prefix : kTunnelAddressPrefixes) {
                    if (address.startsWith(prefix))
                        return true;
                }
            }
        }
    } catch (const std::exception &) {
    }
    return false;
}

} // namespace kelvane
