#pragma once

#include "engine/channels/event_channel.h"
#include "engine/channels/method_channel.h"
#include "engine/channels/plugin_registry.h"
#include "engine/channels/vpn_channels.h"
#include "engine/errors.h"
#include "host/mac_vpn_service.h"
#include "host/platform/simulator/simulated_keychain.h"
#include "host/platform/simulator/simulated_vpn_manager.h"
#include "tests/host/vpn_log_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QList>
#include <memory>

namespace hosttest {

// Core and host over one channel connection, with MacVpnService on the host side serving a fresh
// simulated system, and core's two channels on the other side.
class VpnServiceHarness
{
public:
    explicit VpnServiceHarness(const QByteArray &scenarioJson = "{}", double timeSpeed = 10.0,
                               host::platform::Keychain *keychain = nullptr)
        : env(timeSpeed),
          keychain(keychain ? *keychain : ownKeychain),
          manager(std::make_unique<host::platform::SimulatedVpnManager>(
              this->keychain, host::platform::SimVpnScenario::fromJson(scenarioJson),
              env.configDir())),
          registry(&messenger.hostSide(), nullptr),
          service(host::MacVpnService::create(*manager, this->keychain)),
          control(&messenger.coreSide(), engine::vpn_channels::kControlChannel),
          state(&messenger.coreSide(), engine::vpn_channels::kStateChannel)
    {
        service->registerWith(registry.registrarForPlugin(engine::vpn_channels::kVpnPluginKey));
    }

    ~VpnServiceHarness()
    {
        subscription.reset();
        service.reset();
    }

    // Subscribes to the state channel and waits for the first event.
    void listen()
    {
        // A failure arrives as an error event whose details are the error state: it is kept
        // in `errors` and its state code in `events`, in the order of the wire.
        subscription = state.listen(
            {[this](const engine::EncodableValue &v) {
                 events.append(v.isInt() ? int(v.toInt()) : -1);
             },
             [this](const std::exception &e) {
                 const auto *failure = dynamic_cast<const engine::PlatformException *>(&e);
                 if (!failure) {
                     events.append(-1);
                     return;
                 }
                 errors.append(*failure);
                 events.append(failure->details().isInt() ? int(failure->details().toInt()) : -1);
             },
             {}});
        testsupport::waitUntil([this]() { return !events.isEmpty(); });
    }

    engine::EncodableValue call(const QString &method, const engine::EncodableValue &args = {})
    {
        return testsupport::await(control.invokeMethod(method, args));
    }

    bool waitForEvent(int code, int timeoutMs = 5000)
    {
        return testsupport::waitUntil([&]() { return events.contains(code); }, timeoutMs);
    }
    bool waitForLog(const QString &message, int timeoutMs = 5000)
    {
        return testsupport::waitUntil([&]() { return log.messages().contains(message); },
                                      timeoutMs);
    }

    // The events with repeats of the same code in a row folded into one.
    QList<int> distinctEvents() const
    {
        QList<int> folded;
        for (int e : events) {
            if (folded.isEmpty() || folded.last() != e)
                folded.append(e);
        }
        return folded;
    }

    // True when the folded events end with `tail`.
    bool eventsEndWith(const QList<int> &tail) const
    {
        const QList<int> folded = distinctEvents();
        return folded.size() >= tail.size() && folded.sliced(folded.size() - tail.size()) == tail;
    }

    static engine::EncodableMap connectArgs(const QString &server, const QString &user,
                                            const QString &password)
    {
        return {{QStringLiteral("Type"), QStringLiteral("IKEv2")},
                {QStringLiteral("Server"), server},
                {QStringLiteral("Username"), user},
                {QStringLiteral("Password"), password},
                {QStringLiteral("Secret"), QString()},
                {QStringLiteral("Name"), server}};
    }

    testsupport::TestEnvironment env;
    VpnLogFile log;
    host::platform::SimulatedKeychain ownKeychain;
    host::platform::Keychain &keychain;
    std::unique_ptr<host::platform::SimulatedVpnManager> manager;
    engine::InProcessMessenger messenger;
    engine::PluginRegistry registry;
    std::shared_ptr<host::MacVpnService> service;
    engine::MethodChannel control;
    engine::EventChannel state;
    std::unique_ptr<engine::EventSubscription> subscription;
    QList<int> events;
    QList<engine::PlatformException> errors;
};

} // namespace hosttest
