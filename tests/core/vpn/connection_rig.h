/*
 * Builds a complete VPN connection inside one test process and lets tests steer it. The
 * constructor puts the host side and a backend with healthy default answers in place, then start()
 * creates the controller, whose calls cross the in-process messenger to the host service. Messages
 * and logs are collected for checking. The core messenger, environment variables and static
 * service state are process-wide, so the destructor clears them and two rigs must not be alive
 * together.
 */
#pragma once

#include "core/app/app_settings.h"
#include "core/services/shield_security_service.h"
#include "core/vpn/connection_controller.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "core/vpn/tunnel_adapter.h"
#include "engine/channels/plugin_registry.h"
#include "engine/channels/vpn_channels.h"
#include "engine/debug_log.h"
#include "engine/platform/network_interfaces.h"
#include "host/mac_vpn_service.h"
#include "host/platform/simulator/simulated_keychain.h"
#include "host/platform/simulator/simulated_vpn_manager.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_environment.h"

#include <QFile>
#include <QTest>
#include <memory>

namespace vpntest {

// Must equal configFor()'s default password, because verifyNoSecrets() searches the logs for this
// value only.
inline const QByteArray kPassword = "eap-p4ss-word";

inline QByteArray configFor(const QString &host, const char *password = "eap-p4ss-word")
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the password stays as
    // it is. Nothing is JSON-escaped: pass no quotes or backslashes.
    return QStringLiteral("{\"ikev2_username\":\"eap-user\",\"ikev2_password\":\"%1\","
                          "\"server_endpoint\":\"%2:500\",\"client_ip\":\"10.10.7.8\"}")
        .arg(QString::fromLatin1(password), host)
        .toUtf8();
}

// Every layer of one connection: core's controller, service and adapter, the real channels,
// the host's MacVpnService over a simulated system, and a scripted backend. Time runs 20×
// faster, so the 30 s limit takes 1.5 s; faster, the 5 s health check (a real request to the
// scripted backend) could run out on a loaded machine or under the sanitizers.
class ConnectionRig
{
public:
    static constexpr double kTimeSpeed = 20.0;

    // Passing the same configDir to a later rig lets it find the system state an earlier one left,
    // as after an app restart.
    explicit ConnectionRig(const QByteArray &scenarioJson = "{}", const QString &configDir = {})
        : env(kTimeSpeed), _configDir(configDir.isEmpty() ? env.configDir() : configDir)
    {
        qputenv("KELVANE_VPN_LOG", (env.documentsDir() + QStringLiteral("/vpn.log")).toUtf8());
        backend.installAsBackend();
        backend.setJson("GET", QStringLiteral("/api/health"), "{\"status\":\"ok\"}");
        backend.setJson("POST", QStringLiteral("/api/connect"),
                        configFor(QStringLiteral("gw.test")));
        manager = std::make_unique<host::platform::SimulatedVpnManager>(
            keychain, host::platform::SimVpnScenario::fromJson(scenarioJson), _configDir);
        service = host::MacVpnService::create(*manager, keychain);
        service->registerWith(registry.registrarForPlugin(engine::vpn_channels::kVpnPluginKey));
        engine::setCoreMessenger(&messenger.coreSide());
        engine::platform::setNetworkInterfaceListerForTesting(
            [] { return QList<engine::platform::NetworkInterfaceInfo> {}; });
        kelvane::TunnelAdapter::resetForTesting();
        kelvane::KelvaneVpnService::resetForTesting();
        kelvane::KelvaneShieldService::resetForTesting();
        // A process-wide setting, so a test that turns it off must do so after constructing the
        // rig; the next rig turns it on again.
        kelvane::killSwitchEnabled() = true;
    }

    ~ConnectionRig()
    {
        // The controller goes first, while the layers below still exist. Left to member order,
        // messages would be destroyed before the controller whose signal appends to it.
        controller.reset();
        kelvane::KelvaneShieldService::stopLiveProtectionCounter();
        kelvane::TunnelAdapter::resetForTesting();
        kelvane::KelvaneVpnService::resetForTesting();
        engine::platform::setNetworkInterfaceListerForTesting({});
        engine::setCoreMessenger(nullptr);
        service.reset();
        manager.reset();
        qunsetenv("KELVANE_VPN_LOG");
    }

    // Separate from the constructor so that a test can first change routes or write a session
    // file. The rig owns the controller; a second call would leave the earlier reference dangling.
    kelvane::ConnectionController &start()
    {
        controller = std::make_unique<kelvane::ConnectionController>();
        QObject::connect(controller.get(), &kelvane::ConnectionController::snackBarRequested,
                         [this](const QString &m) { messages << m; });
        controller->start();
        return *controller;
    }

    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
    {
        return testsupport::waitUntil(condition, timeoutMs);
    }

    QString vpnLog() const
    {
        QFile f(env.documentsDir() + QStringLiteral("/vpn.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Every core log line and the host's VPN log are free of the password and device token.
    void verifyNoSecrets() const
    {
        const QString token = kelvane::KelvaneVpnService::_cachedDeviceToken;
        QStringList all = coreLog.lines();
        all << vpnLog().split(QLatin1Char('\n'));
        for (const QString &line : all) {
            QVERIFY2(!line.contains(QString::fromLatin1(kPassword)), qPrintable(line));
            // contains() is true for an empty string, so without the isEmpty() check a missing
            // token would fail on the first line.
            QVERIFY2(token.isEmpty() || !line.contains(token), qPrintable(line));
            QVERIFY2(!line.contains(QString::fromLatin1(testsupport::FakeBackend::defaultApiKey())),
                     qPrintable(line));
        }
    }

    // Declared first, so it outlives the other members and its configDir() is ready when
    // _configDir is initialised.
    testsupport::TestEnvironment env;
    engine::log::Capture coreLog;
    testsupport::FakeBackend backend;
    engine::InProcessMessenger messenger;
    engine::PluginRegistry registry {&messenger.hostSide(), nullptr};
    host::platform::SimulatedKeychain keychain;
    std::unique_ptr<host::platform::SimulatedVpnManager> manager;
    std::shared_ptr<host::MacVpnService> service;
    std::unique_ptr<kelvane::ConnectionController> controller;
    QStringList messages;

private:
    QString _configDir;
};

} // namespace vpntest
