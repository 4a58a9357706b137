#include "tests/core/vpn/connection_rig.h"

#include "core/app/app_config.h"
#include "core/services/iso_date_time.h"
#include "engine/time.h"
#include "tests/support/await.h"

#include <QTemporaryDir>
#include <sys/stat.h>

using namespace kelvane;
using testsupport::await;
using vpntest::ConnectionRig;

namespace {

bool tunnelInterfaceShown()
{
    for (const auto &iface : engine::platform::networkInterfaces()) {
        if (iface.name == host::platform::SimulatedVpnManager::kTunnelInterface)
            return true;
    }
    return false;
}

} // namespace

class TestConnectionFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectBringsTheTunnelUpThroughEveryLayer()
    {
        ConnectionRig rig;
        auto &c = rig.start();
        await(c._toggleConnection());
        QVERIFY(c.isConnected());
        QVERIFY(!c.isConnecting());
        QCOMPARE(rig.messages, QStringList {QStringLiteral("Conectado a Brazil")});
        QCOMPARE(c.clientIp().value_or(QString()), QStringLiteral("10.10.7.8"));
        QVERIFY(c.statsTimerRunning());
        QVERIFY(KelvaneShieldService::isLiveProtectionRunning());
        QVERIFY(rig.env.hasDocument(KelvaneVpnService::kSessionFile));
        QVERIFY(
            rig.env.readDocument(KelvaneVpnService::kSessionFile)
                .startsWith("{\"serverId\":\"1\",\"assignedIp\":\"10.10.7.8\",\"connectedAt\":\""));

        // The host logs a status change on its worker thread, which may come after core has
        // already seen the tunnel up by asking.
        for (const char *line :
             {"MethodChannel call: connect", "connectIkev2 start: server=gw.test user=eap-user",
              "passRef nil? false", "saveToPreferences SUCCESS!",
              "startVPNTunnel called successfully!", "NEVPNStatusDidChange -> raw=3 mapped=2"})
            QVERIFY2(rig.waitFor([&] { return rig.vpnLog().contains(QLatin1String(line)); }), line);

        // The timer advances the duration once a second of app time.
        QVERIFY(rig.waitFor([&] { return c.connectionDuration() >= std::chrono::seconds(2); }));

        // A user disconnect: no overlay, idle, session gone.
        await(c._toggleConnection());
        QVERIFY(!c.isConnected());
        QVERIFY(!c.killSwitchTriggered());
        QCOMPARE(c.connectionDuration(), std::chrono::seconds(0));
        QVERIFY(
            rig.waitFor([&] { return rig.vpnLog().contains(QLatin1String("raw=1 mapped=0")); }));
        QTest::qWait(50);
        QVERIFY(!c.killSwitchTriggered());
        QVERIFY(!rig.env.hasDocument(KelvaneVpnService::kSessionFile));
        QVERIFY(!KelvaneShieldService::isLiveProtectionRunning());
        rig.verifyNoSecrets();
    }

    void hostThatNeverConnectsEndsByTheLimit_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::newRow("unreachable server")
            << QByteArray("{\"serverUnreachable\":true,\"timings\":{\"unreachableMs\":120000}}");
    }

    void hostThatNeverConnectsEndsByTheLimit()
    {
        QFETCH(QByteArray, scenario);
        ConnectionRig rig(scenario);
        auto &c = rig.start();
        engine::time::Stopwatch watch;
        await(c._toggleConnection());
        QVERIFY(watch.elapsed() >= ConnectionController::kConnectionTimeLimit);
        QCOMPARE(rig.messages,
                 QStringList {QStringLiteral("Tempo limite esgotado. Tente novamente.")});
        QVERIFY(!c.isConnected());
        QVERIFY(!c.isConnecting()); // the button is enabled again
        QVERIFY(rig.coreLog.contains(QStringLiteral("🔵 [VPN] Polling stage: VpnStage.")));
    }

    // What the host knows of a failed attempt ends it at once, and the user reads why: the
    // host's message alone, a refusal of the credentials as such.
    void hostFailureEndsTheAttemptAtOnce_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("The VPN server refused the user name or password.");
        QTest::newRow("authentication rejected")
            << QByteArray(R"({"authFailure":true})") << refused;
        QTest::newRow("wrong password")
            << QByteArray(R"({"validCredentials":[{"username":"eap-user","password":"other"}]})")
            << refused;
        QTest::newRow("refused start")
            << QByteArray(R"({"startError":2})")
            << QStringLiteral(
                   "The VPN tunnel could not be started (The VPN configuration is disabled.).");
        QTest::newRow("profile not saved")
            << QByteArray(R"({"saveDenied":true})")
            << QStringLiteral("The VPN profile could not be saved (permission denied).");
    }

    void hostFailureEndsTheAttemptAtOnce()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, message);
        ConnectionRig rig(scenario);
        auto &c = rig.start();
        engine::time::Stopwatch watch;
        await(c._toggleConnection());
        // The simulated system fails within a second or two; the limit is 30 s.
        QVERIFY2(watch.elapsed() < std::chrono::seconds(5),
                 qPrintable(QString::number(watch.elapsed().count())));
        QCOMPARE(rig.messages, QStringList {message});
        QVERIFY(!c.isConnected());
        QVERIFY(!c.isConnecting());
        QVERIFY(!c.killSwitchTriggered());
        QVERIFY(!rig.env.hasDocument(KelvaneVpnService::kSessionFile));
        rig.verifyNoSecrets();
    }

    // Nothing configured is not a server that is down: the user reads what to set and where,
    // and no request is made.
    void missingBackendSettingsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("names");
        QTest::newRow("no origin") << QByteArray() << QByteArray("k")
                                   << QStringLiteral("No backend is configured: set backendOrigin")
                                   << QStringLiteral("KELVANE_BACKEND_ORIGIN");
        QTest::newRow("plain http elsewhere")
            << QByteArray("http://api.example.com") << QByteArray("k")
            << QStringLiteral("The backend origin cannot be used (plain http")
            << QStringLiteral("correct backendOrigin");
        QTest::newRow("no key") << QByteArray("https://api.example.com") << QByteArray()
                                << QStringLiteral("No API key is configured: set apiKey")
                                << QStringLiteral("KELVANE_API_KEY");
    }

    void missingBackendSettingsAreNamed()
    {
        QFETCH(QByteArray, origin);
        QFETCH(QByteArray, key);
        QFETCH(QString, start);
        QFETCH(QString, names);
        if (!BackendSettings::defaultOrigin().isEmpty())
            QSKIP("this build names a default backend origin");
        ConnectionRig rig;
        const auto set = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("KELVANE_BACKEND_ORIGIN", origin);
        set("KELVANE_API_KEY", key);
        qputenv("KELVANE_API_KEY_FILE", rig.env.configDir().toUtf8() + "/no-such-key");
        auto &c = rig.start();
        await(c._toggleConnection());
        qunsetenv("KELVANE_API_KEY_FILE");
        QCOMPARE(rig.messages.size(), 1);
        const QString message = rig.messages.first();
        QVERIFY2(message.startsWith(start), qPrintable(message));
        QVERIFY2(message.contains(names), qPrintable(message));
        QVERIFY2(message.contains(AppConfig::configFilePath()), qPrintable(message));
        QVERIFY(rig.backend.requests().isEmpty());
        QVERIFY(!c.isConnecting());
    }

    // The key may live in a file of its own (a packager's location, or apiKeyFile): its first
    // line, read only from a regular file of a few bytes.
    void apiKeyFromItsFile()
    {
        testsupport::TestEnvironment env;
        qunsetenv("KELVANE_API_KEY");
        const QString path = env.configDir() + QStringLiteral("/api-key");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("  0123abcd  \nsecond line\n");
        file.close();
        qputenv("KELVANE_API_KEY_FILE", path.toUtf8());
        QCOMPARE(BackendSettings::apiKey(), QStringLiteral("0123abcd"));
        QVERIFY(QFile::resize(path, 1024 * 1024));
        QCOMPARE(BackendSettings::apiKey(), QString());
        const QString fifo = env.configDir() + QStringLiteral("/fifo-key");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        qputenv("KELVANE_API_KEY_FILE", fifo.toUtf8());
        QCOMPARE(BackendSettings::apiKey(), QString()); // refused, not waited on
        qunsetenv("KELVANE_API_KEY_FILE");
    }

    void dropWithKillSwitch_data()
    {
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("on: overlay and reconnect") << true;
        QTest::newRow("off: idle") << false;
    }

    void dropWithKillSwitch()
    {
        QFETCH(bool, killSwitch);
        ConnectionRig rig("{\"dropAfterMs\":3000}");
        killSwitchEnabled() = killSwitch;
        auto &c = rig.start();
        await(c._toggleConnection());
        QVERIFY(c.isConnected());
        QVERIFY(rig.waitFor([&] { return !c.isConnected(); }));
        if (!killSwitch) {
            QTest::qWait(100);
            QVERIFY(!c.killSwitchTriggered());
            QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/connect")), 1);
            return;
        }
        QVERIFY(c.killSwitchTriggered());
        QVERIFY(c.killSwitchReconnecting());
        QCOMPARE(c.connectionDuration(), std::chrono::seconds(0));
        QVERIFY(!c.statsTimerRunning());
        // After the 2 s delay a new configuration is fetched and the overlay goes away.
        QVERIFY(rig.waitFor(
            [&] { return rig.backend.requestCount(QStringLiteral("/api/connect")) == 2; }));
        QVERIFY(rig.waitFor([&] { return !c.killSwitchTriggered() && c.isConnected(); }));
        QVERIFY(rig.coreLog.contains(QStringLiteral("INTERPRETATION: VPN is CONNECTED")));
        rig.verifyNoSecrets();
    }

    void overlayDisconnectEndsTheKillSwitch()
    {
        ConnectionRig rig("{\"dropAfterMs\":3000}");
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), "{}", 503); // reconnects fail
        auto &c = rig.start();
        rig.backend.setJson("POST", QStringLiteral("/api/connect"),
                            vpntest::configFor(QStringLiteral("gw.test")));
        await(c._toggleConnection());
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), "{}", 503);
        QVERIFY(rig.waitFor([&] { return c.killSwitchTriggered(); }));
        QVERIFY(rig.waitFor([&] { return !c.killSwitchReconnecting(); })); // the retry failed
        QVERIFY(rig.coreLog.contains(QStringLiteral("🔴 [VPN] KillSwitch reconnect error: ")));
        c.disconnectFromKillSwitch();
        QVERIFY(!c.killSwitchTriggered());
        QVERIFY(!c.isConnected());
    }

    void serverSwitchWhileConnected()
    {
        ConnectionRig rig;
        auto &c = rig.start();
        await(c._toggleConnection());
        QVERIFY(c.isConnected());
        c.setSelectedIndex(1);
        c._onServerSelected(availableServers().at(3)); // London, id "3"
        QCOMPARE(c.selectedIndex(), 0);
        QVERIFY(c.isConnecting());
        QVERIFY(rig.waitFor([&] { return rig.messages.size() == 2; }));
        QVERIFY2(c.isConnected() && !c.isConnecting(), qPrintable(rig.messages.join(u'|')));
        const auto requests = rig.backend.requestsTo(QStringLiteral("/api/connect"));
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.last().body.startsWith("{\"serverId\":\"3\","));
        QCOMPARE(rig.messages.last(), QStringLiteral("Conectado a United Kingdom"));
        QVERIFY(!c.killSwitchTriggered());
        QVERIFY(rig.coreLog.contains(QStringLiteral("DISCONNECT SUCCESSFUL")));
    }

    // A server picked while the first attempt is still waiting for its tunnel: whichever flow
    // sees the tunnel come up saves and announces the server selected by then.
    void serverSwitchWhileConnecting()
    {
        ConnectionRig rig("{\"timings\":{\"connectMs\":3000}}");
        auto &c = rig.start();
        auto first = c._toggleConnection();
        QVERIFY(rig.waitFor([&] { return rig.manager->startCalls() == 1; }));
        QVERIFY(c.isConnecting() && !c.isConnected());
        c._onServerSelected(availableServers().at(3)); // London, id "3"
        await(std::move(first));
        QVERIFY(rig.waitFor([&] { return c.isConnected() && !c.isConnecting(); }));
        QVERIFY(rig.waitFor([&] { return rig.messages.size() == 2; }));
        QTest::qWait(50);
        for (const QString &message : std::as_const(rig.messages))
            QCOMPARE(message, QStringLiteral("Conectado a United Kingdom"));
        const auto requests = rig.backend.requestsTo(QStringLiteral("/api/connect"));
        QVERIFY(requests.last().body.startsWith("{\"serverId\":\"3\","));
        const QByteArray session = rig.env.readDocument(KelvaneVpnService::kSessionFile);
        QVERIFY2(session.startsWith("{\"serverId\":\"3\","), session.constData());
    }

    // The kill switch's own reconnect fetches a new configuration; the session file and the
    // shown address follow the new tunnel, so a restart restores what is really running.
    void killSwitchReconnectKeepsTheSession()
    {
        ConnectionRig rig;
        auto &c = rig.start();
        await(c._toggleConnection());
        QVERIFY(c.isConnected());
        const QByteArray before = rig.env.readDocument(KelvaneVpnService::kSessionFile);
        QVERIFY(before.contains("\"assignedIp\":\"10.10.7.8\""));

        rig.backend.setJson("POST", QStringLiteral("/api/connect"),
                            QByteArray(vpntest::configFor(QStringLiteral("gw.test")))
                                .replace("10.10.7.8", "10.10.8.9"));
        rig.manager->connection().stopVPNTunnel(); // a drop nobody asked for
        QVERIFY(rig.waitFor([&] { return c.killSwitchTriggered(); }));
        QVERIFY(rig.waitFor([&] { return !c.killSwitchTriggered() && c.isConnected(); }));
        QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/connect")), 2);
        QCOMPARE(c.clientIp().value_or(QString()), QStringLiteral("10.10.8.9"));

        QVERIFY(rig.env.hasDocument(KelvaneVpnService::kSessionFile));
        const QByteArray after = rig.env.readDocument(KelvaneVpnService::kSessionFile);
        QVERIFY2(after.startsWith("{\"serverId\":\"1\",\"assignedIp\":\"10.10.8.9\","
                                  "\"connectedAt\":\""),
                 after.constData());
        QVERIFY(after != before);
        // The tunnel that came up after the reconnect leaves the session as it is.
        QVERIFY(rig.waitFor([&] {
            return rig.manager->connection().status() == host::platform::VpnStatus::Connected;
        }));
        QTest::qWait(50);
        QCOMPARE(rig.env.readDocument(KelvaneVpnService::kSessionFile), after);
        QCOMPARE(c.clientIp().value_or(QString()), QStringLiteral("10.10.8.9"));
    }

    // A backend that takes the connect request and never answers: after 30 s the attempt ends
    // with the ordinary connect-error message and the button can be used again.
    void connectRequestWithoutAnswerTimesOut()
    {
        ConnectionRig rig;
        testsupport::FakeResponse silent;
        silent.neverAnswer = true;
        rig.backend.setRoute("POST", QStringLiteral("/api/connect"), silent);
        auto &c = rig.start();
        engine::time::Stopwatch watch;
        auto attempt = c._toggleConnection();
        QVERIFY(rig.waitFor([&] { return !rig.messages.isEmpty(); }));
        // The 30 s limit, not a shorter one (a coarse timer may end a few percent early).
        QVERIFY(watch.elapsed() >= std::chrono::seconds(27));
        QVERIFY2(rig.messages.first().startsWith(QStringLiteral("Erro de conexão: ")),
                 qPrintable(rig.messages.first()));
        QVERIFY2(rig.messages.first().contains(QStringLiteral("TimeoutException")),
                 qPrintable(rig.messages.first()));
        await(std::move(attempt));
        QVERIFY(!c.isConnecting());
        QVERIFY(!c.isConnected());
        QCOMPARE(rig.manager->startCalls(), 0);
        QVERIFY(rig.coreLog.contains(QStringLiteral("🔴 [VPN] CONNECT() FAILED")));
    }

    void lateConnectedEventDoesNotUseUpAUserDisconnect()
    {
        ConnectionRig rig;
        auto &c = rig.start();
        await(c._toggleConnection());
        QVERIFY(c.isConnected());
        auto disconnecting = c._toggleConnection(); // sets the user's mark, then waits
        c._handleStageChange(VpnStage::connected); // the old tunnel's event, late
        c._handleStageChange(VpnStage::disconnected);
        await(std::move(disconnecting));
        QVERIFY(!c.killSwitchTriggered());
        QVERIFY(!c.isConnected());
        QTest::qWait(50);
        QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/connect")), 1);
    }

    // The tunnel's event marks it up before the attempt's next poll; a disconnect pressed in
    // between ends the attempt quietly: no "Conectado a", no session, no time-out message later.
    void disconnectBeforeTheAttemptEndsWins()
    {
        ConnectionRig rig;
        auto &c = rig.start();
        auto attempt = c._toggleConnection();
        QVERIFY(rig.waitFor([&] { return rig.manager->startCalls() == 1; }));
        c._handleStageChange(VpnStage::connected);
        QVERIFY(c.isConnected() && !c.isConnecting());
        auto disconnecting = c._toggleConnection();
        await(std::move(disconnecting));
        await(std::move(attempt));
        QVERIFY(!c.isConnected());
        QVERIFY(!c.isConnecting());
        QVERIFY(!c.killSwitchTriggered());
        QVERIFY(!rig.env.hasDocument(KelvaneVpnService::kSessionFile));
        QTest::qWait(100);
        QCOMPARE(rig.messages, QStringList());
        QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/connect")), 1);
    }

    // The attempt ends on the tunnel's connected event, not at its next poll. With app time slowed
    // so that one poll interval is 6 s of real time and the tunnel comes up after about 1 s,
    // only the event can end the attempt within 3 s.
    void connectedEventEndsTheAttemptBeforeTheNextPoll()
    {
        ConnectionRig rig("{\"timings\":{\"completionMs\":1,\"firstSaveStatusMs\":1,"
                          "\"startMs\":1,\"connectMs\":50}}");
        auto &c = rig.start();
        engine::time::setSpeed(0.05);
        auto attempt = c._toggleConnection();
        const bool ended = rig.waitFor([&] { return !c.isConnecting(); }, 3000) &&
            rig.waitFor([&] { return !rig.messages.isEmpty(); }, 3000);
        engine::time::setSpeed(ConnectionRig::kTimeSpeed);
        QVERIFY(ended);
        await(std::move(attempt));
        QCOMPARE(rig.messages, QStringList {QStringLiteral("Conectado a Brazil")});
        QVERIFY(c.isConnected());
        QVERIFY(rig.env.hasDocument(KelvaneVpnService::kSessionFile));
        // The first poll saw the tunnel not yet up; none came after the event.
        QCOMPARE(rig.coreLog.lines().filter(QStringLiteral("Polling stage:")).size(), 1);
    }

    void pickingServersWhileIdleOrTheSameOne()
    {
        ConnectionRig rig;
        auto &c = rig.start();
        c.setSelectedIndex(1);
        c._onServerSelected(availableServers().at(0)); // already selected
        QCOMPARE(c.selectedIndex(), 0);
        c._onServerSelected(availableServers().at(5));
        QCOMPARE(c.selectedServer().id(), QStringLiteral("5"));
        QVERIFY(!c.isConnecting());
        QTest::qWait(50);
        QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/connect")), 0);
    }

    void restartWithARunningTunnelRestoresTheSession()
    {
        QTemporaryDir systemDir; // the system's VPN state outlives the app
        {
            ConnectionRig first("{}", systemDir.path());
            auto &c = first.start();
            c._onServerSelected(availableServers().at(2)); // Johannesburg, id "11"
            await(c._toggleConnection());
            QVERIFY(c.isConnected());
            // The app ends here without disconnecting: the system keeps the tunnel up.
        }
        ConnectionRig second("{}", systemDir.path());
        // A session that started 65 seconds ago.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-65);
        second.env.writeDocument(
            KelvaneVpnService::kSessionFile,
            QStringLiteral(
                "{\"serverId\":\"11\",\"assignedIp\":\"10.10.9.9\",\"connectedAt\":\"%1\"}")
                .arg(isoLocalDateTime(started))
                .toUtf8());
        // Before its first load of the preferences the system reports invalid (code 0), so core
        // finds the tunnel through the interface the system shows for it, as on a real machine.
        auto &c = second.start();
        QVERIFY(second.waitFor([&] { return c.isConnected(); }));
        QVERIFY(second.waitFor([&] { return c.selectedServer().id() == QLatin1String("11"); }));
        QCOMPARE(c.clientIp().value_or(QString()), QStringLiteral("10.10.9.9"));
        QVERIFY(c.connectionDuration() >= std::chrono::seconds(65));
        QCOMPARE(second.backend.requestCount(QStringLiteral("/api/connect")), 0);
        QVERIFY(c.statsTimerRunning());
        QVERIFY(!c.killSwitchTriggered());

        // Disconnect ends the tunnel this run did not start.
        await(c._toggleConnection());
        QVERIFY(!c.isConnected());
        QVERIFY(second.waitFor([&] { return !tunnelInterfaceShown(); }));
        QVERIFY(!second.env.hasDocument(KelvaneVpnService::kSessionFile));
        QTest::qWait(50);
        QVERIFY(!c.isConnected() && !c.killSwitchTriggered());
        QCOMPARE(second.backend.requestCount(QStringLiteral("/api/connect")), 0);
    }

    void resumingAfterAnOutsideStopShowsIdle()
    {
        ConnectionRig rig;
        auto &c = rig.start();
        await(c._toggleConnection());
        QVERIFY(c.isConnected());
        killSwitchEnabled() = false; // the drop itself is not the point here
        rig.manager->connection().stopVPNTunnel();
        QVERIFY(rig.waitFor([&] { return !c.isConnected(); }));
        await(c._syncCurrentVpnState());
        QVERIFY(!c.isConnected());
        QVERIFY(!c.killSwitchTriggered());
    }

    void backendErrorsGiveTheirMessages_data()
    {
        QTest::addColumn<int>("healthStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("health fails") << 500 << 200 << QByteArray("{}")
                                      << "Servidor indisponível no momento. Tente novamente.";
        QTest::newRow("non-200 with body")
            << 200 << 500 << QByteArray("server on fire")
            << "Erro de conexão: Exception: Failed to fetch config: 500 - server on fire";
        QTest::newRow("missing field")
            << 200 << 200 << QByteArray("{\"ikev2_username\":\"u\",\"server_endpoint\":\"h\"}")
            << "Erro de conexão: Exception: Missing required field in config: ikev2_password";
        QTest::newRow("bad json") << 200 << 200 << QByteArray("{oops")
                                  << "Erro de conexão: FormatException: ";
        QTest::newRow("SCPreferences")
            << 200 << 403 << QByteArray("failed to make changes in SCPreferences")
            << "VPN profile error. Please delete the old profile in iOS Settings > VPN and retry.";
    }

    void backendErrorsGiveTheirMessages()
    {
        QFETCH(int, healthStatus);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        ConnectionRig rig;
        rig.backend.setJson("GET", QStringLiteral("/api/health"), "{}", healthStatus);
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), body, status);
        auto &c = rig.start();
        await(c._toggleConnection());
        QCOMPARE(rig.messages.size(), 1);
        QVERIFY2(rig.messages.first().startsWith(message), qPrintable(rig.messages.first()));
        QVERIFY(!c.isConnected());
        QVERIFY(!c.isConnecting());
        QCOMPARE(rig.manager->startCalls(), 0);
    }

    void recommendedServerConnects()
    {
        ConnectionRig rig;
        auto &c = rig.start();
        c.connectRecommendedServer(QStringLiteral("no-such-id"));
        QCOMPARE(c.selectedServer().id(), QStringLiteral("1"));
        QVERIFY(rig.waitFor([&] { return rig.messages.size() == 1; })); // the attempt has ended
        QVERIFY(c.isConnected());
        c.connectRecommendedServer(QStringLiteral("7"));
        QVERIFY(rig.waitFor([&] { return rig.messages.size() == 2; }));
        QCOMPARE(rig.messages.last(), QStringLiteral("Conectado a Canada"));
        QVERIFY(c.isConnected() && !c.isConnecting());
        QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/connect")), 2);
        QCOMPARE(c.selectedServer().id(), QStringLiteral("7"));
    }
};

QTEST_GUILESS_MAIN(TestConnectionFlow)
#include "test_connection_flow.moc"
