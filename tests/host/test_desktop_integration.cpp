// The desktop around the window over the real stack: core's app with its connection controller,
// the desktop channels, the tray and its menu, closing to the tray, and notices while the window
// is out of sight. The system VPN is simulated and the backend scripted.
#include "core/app/app_settings.h"
#include "core/app/kelvane_app.h"
#include "core/screens/home/home_screen.h"
#include "core/screens/main_navigation_screen.h"
#include "core/vpn/connection_controller.h"
#include "engine/channels/method_channel.h"
#include "engine/channels/vpn_channels.h"
#include "host/desktop_channel.h"
#include "host/desktop_integration.h"
#include "host/desktop_notifier.h"
#include "host/tray.h"
#include "tests/core/vpn/connection_rig.h"
#include "tests/support/await.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <nlohmann/json.hpp>

using engine::platform::DesktopConnectionState;
using engine::platform::DesktopStatus;
using host::DesktopChannel;
using host::DesktopIntegration;
using host::DesktopNotification;
using host::TrayIconKind;
using vpntest::ConnectionRig;

namespace {

class RecordingNotifier : public host::DesktopNotifier
{
public:
    explicit RecordingNotifier(QList<DesktopNotification> &sink) : _sink(sink) { }
    void notify(const DesktopNotification &notification) override { _sink.append(notification); }

private:
    QList<DesktopNotification> &_sink;
};

// The program's arrangement: the desktop channel registered before core starts, core's app as
// the window, and the desktop integration around it with a tray (or without one).
struct Desktop
{
    explicit Desktop(ConnectionRig &rig, bool systemTray = true)
    {
        channel.registerWith(
            rig.registry.registrarForPlugin(engine::vpn_channels::kDesktopPluginKey));
        app = std::make_unique<kelvane::KelvaneApp>();
        app->resize(440, 840);
        app->show();
        QObject::connect(controller(), &kelvane::ConnectionController::snackBarRequested,
                         [this](const QString &message) { messages << message; });
        integration = std::make_unique<DesktopIntegration>(
            *app, channel,
            DesktopIntegration::Options {systemTray, std::make_unique<RecordingNotifier>(notices)});
    }

    host::Tray &tray() const { return *integration->tray(); }
    kelvane::ConnectionController *controller() const
    {
        return app->navigationScreen()->controller();
    }
    kelvane::HomeScreen *home() const
    {
        return qobject_cast<kelvane::HomeScreen *>(app->navigationScreen()->currentPage());
    }
    bool trayShows(TrayIconKind kind, const QString &action) const
    {
        return tray().iconKind() == kind && tray().connectionAction()->text() == action;
    }
    bool isConnected() const
    {
        return controller()->isConnected() && !controller()->isConnecting();
    }
    bool isIdle() const
    {
        return !controller()->isConnected() && !controller()->isConnecting() &&
            !controller()->killSwitchTriggered();
    }
    // The tray's Connect or Disconnect, as a click in its menu.
    void clickTrayConnection() const { tray().connectionAction()->trigger(); }
    // Connects the way the home button does; true once the host hears the tunnel is up.
    bool connectAndWait(ConnectionRig &rig) const
    {
        testsupport::await(controller()->_toggleConnection());
        return rig.waitFor(
            [&] { return channel.status().state == DesktopConnectionState::Connected; });
    }

    QList<DesktopNotification> notices;
    QStringList messages; // the controller's snack bars
    DesktopChannel channel;
    std::unique_ptr<kelvane::KelvaneApp> app;
    std::unique_ptr<DesktopIntegration> integration;
};

QString firstLocation()
{
    const kelvane::VpnServer &server = kelvane::availableServers().front();
    return server.city() + QStringLiteral(", ") + server.country();
}

} // namespace

class TestDesktopIntegration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Connect from the tray: the icon and menu pass through connecting to protected and back.
    void trayFollowsTheConnection()
    {
        ConnectionRig rig;
        // A slower health check (within its 5 s limit), so the connecting state lasts.
        testsupport::FakeResponse slowHealth;
        slowHealth.body = "{\"status\":\"ok\"}";
        slowHealth.delay = std::chrono::milliseconds(3000);
        rig.backend.setRoute("GET", QStringLiteral("/api/health"), slowHealth);
        Desktop d(rig);
        QVERIFY(rig.waitFor([&] { return d.channel.hasListener(); }));
        QVERIFY(d.trayShows(TrayIconKind::NotProtected, QStringLiteral("Connect")));
        QVERIFY(d.tray().connectionAction()->isEnabled());
        QCOMPARE(d.tray().locationAction()->text(), firstLocation());
        QCOMPARE(d.tray().systemTrayIcon()->contextMenu(), d.tray().menu());

        d.clickTrayConnection();
        QVERIFY(rig.waitFor(
            [&] { return d.trayShows(TrayIconKind::Connecting, QStringLiteral("Connecting…")); }));
        QVERIFY(!d.tray().connectionAction()->isEnabled());
        QVERIFY(rig.waitFor(
            [&] { return d.trayShows(TrayIconKind::Protected, QStringLiteral("Disconnect")); }));
        QVERIFY(d.isConnected());
        QVERIFY(d.tray().systemTrayIcon()->toolTip().contains(QStringLiteral("Protected")));

        d.clickTrayConnection();
        QVERIFY(rig.waitFor(
            [&] { return d.trayShows(TrayIconKind::NotProtected, QStringLiteral("Connect")); }));
        QVERIFY(d.isIdle());
        QVERIFY(rig.waitFor([&] {
            return rig.manager->connection().status() == host::platform::VpnStatus::Disconnected;
        }));

        // Another location picked in the window shows in the menu.
        const kelvane::VpnServer tokyo = kelvane::availableServers().at(5);
        d.controller()->_onServerSelected(tokyo);
        QVERIFY(rig.waitFor([&] {
            return d.tray().locationAction()->text() ==
                tokyo.city() + QStringLiteral(", ") + tokyo.country();
        }));
    }

    // The tray's Connect is the home button: the same backend calls, the same message, the same
    // stored session and the same page.
    void trayConnectIsTheHomeButton_data()
    {
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("home button") << false;
        QTest::newRow("tray") << true;
    }

    void trayConnectIsTheHomeButton()
    {
        QFETCH(bool, fromTray);
        ConnectionRig rig;
        Desktop d(rig);
        QVERIFY(rig.waitFor([&] { return d.channel.hasListener(); }));
        if (fromTray) {
            d.clickTrayConnection();
        } else {
            auto *button = d.home()->findChild<QAbstractButton *>(QStringLiteral("connectButton"));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY(rig.waitFor([&] { return d.isConnected(); }));
        QVERIFY(rig.waitFor(
            [&] { return d.trayShows(TrayIconKind::Protected, QStringLiteral("Disconnect")); }));

        QStringList paths;
        for (const auto &request : rig.backend.requests())
            paths << request.path;
        QCOMPARE(paths,
                 QStringList({QStringLiteral("/api/health"), QStringLiteral("/api/connect")}));
        const kelvane::VpnServer &server = kelvane::availableServers().front();
        // The attempt ends (session saved, message shown) at its next poll after the event.
        QVERIFY(rig.waitFor([&] { return !d.messages.isEmpty(); }));
        QCOMPARE(d.messages, QStringList {QStringLiteral("Conectado a ") + server.country()});
        const auto session = nlohmann::json::parse(
            rig.env.readDocument(QStringLiteral("kelvane_active_session.json")).toStdString());
        QCOMPARE(QString::fromStdString(session.at("serverId").get<std::string>()), server.id());
        QVERIFY(d.home()->inputs().isConnected);
        QVERIFY(d.notices.isEmpty()); // the window was in sight throughout
    }

    // While the kill switch holds, the tray offers Disconnect and it ends the hold like the
    // overlay's button, without another reconnect.
    void trayDisconnectEndsTheKillSwitch()
    {
        ConnectionRig rig("{\"dropAfterMs\":3000}");
        Desktop d(rig);
        testsupport::await(d.controller()->_toggleConnection());
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), "{}", 503); // reconnects fail
        QVERIFY(rig.waitFor([&] { return d.controller()->killSwitchTriggered(); }));
        QVERIFY(rig.waitFor(
            [&] { return d.trayShows(TrayIconKind::NotProtected, QStringLiteral("Disconnect")); }));
        QVERIFY(rig.waitFor([&] { return !d.controller()->killSwitchReconnecting(); }));
        const int connects = rig.backend.requestCount(QStringLiteral("/api/connect"));

        d.clickTrayConnection();
        QVERIFY(rig.waitFor([&] { return d.isIdle(); }));
        QVERIFY(rig.waitFor(
            [&] { return d.trayShows(TrayIconKind::NotProtected, QStringLiteral("Connect")); }));
        QVERIFY(!d.app->navigationScreen()->killSwitchOverlay());
        QTest::qWait(100); // 10 s of app time: past the 2 s reconnect delay
        QCOMPARE(rig.backend.requestCount(QStringLiteral("/api/connect")), connects);
    }

    // The host learns the kill-switch setting with the status, and each change of it at once:
    // it decides whether traffic outside the tunnel stays blocked.
    void killSwitchSettingReachesTheHost()
    {
        ConnectionRig rig;
        Desktop d(rig);
        QVERIFY(rig.waitFor([&] { return d.channel.status().killSwitchEnabled; }));
        kelvane::killSwitchEnabled().setValue(false);
        QVERIFY(rig.waitFor([&] { return !d.channel.status().killSwitchEnabled; }));
        QCOMPARE(d.channel.status().state, DesktopConnectionState::Disconnected);
        kelvane::killSwitchEnabled().setValue(true);
        QVERIFY(rig.waitFor([&] { return d.channel.status().killSwitchEnabled; }));
    }

    // A drop that trips the kill switch and a failed connection are told by notices only when
    // the window cannot tell them itself.
    void noticesWhileTheWindowIsOutOfSight_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<QString>("expectedBody");
        QTest::addColumn<bool>("urgent");
        const QString drop = QStringLiteral("VPN connection lost");
        const QString dropBody = QStringLiteral("The tunnel to %1 dropped. The kill switch is "
                                                "reconnecting.")
                                     .arg(kelvane::availableServers().front().city());
        const QString failure = QStringLiteral("Could not connect to the VPN");
        const QString unavailable =
            QStringLiteral("Servidor indisponível no momento. Tente novamente.");
        QTest::newRow("drop, hidden") << "drop"
                                      << "hidden" << drop << dropBody << true;
        QTest::newRow("drop, minimised") << "drop"
                                         << "minimised" << drop << dropBody << true;
        QTest::newRow("drop, in sight") << "drop"
                                        << "shown" << QString() << QString() << false;
        QTest::newRow("failure, hidden") << "failure"
                                         << "hidden" << failure << unavailable << false;
        QTest::newRow("failure, minimised") << "failure"
                                            << "minimised" << failure << unavailable << false;
        QTest::newRow("failure, in sight") << "failure"
                                           << "shown" << QString() << QString() << false;
    }

    void noticesWhileTheWindowIsOutOfSight()
    {
        QFETCH(QString, event);
        QFETCH(QString, window);
        QFETCH(QString, expectedTitle);
        QFETCH(QString, expectedBody);
        QFETCH(bool, urgent);
        const bool drop = event == QLatin1String("drop");
        ConnectionRig rig(drop ? "{\"dropAfterMs\":3000}" : "{}");
        Desktop d(rig);
        QVERIFY(rig.waitFor([&] { return d.channel.hasListener(); }));
        if (drop) {
            testsupport::await(d.controller()->_toggleConnection());
            QVERIFY(d.isConnected());
        } else {
            rig.backend.setJson("GET", QStringLiteral("/api/health"), "{}", 503);
        }
        if (window == QLatin1String("hidden"))
            d.app->hide();
        else if (window == QLatin1String("minimised"))
            d.app->showMinimized();
        QCOMPARE(d.integration->isWindowHidden(), window != QLatin1String("shown"));

        if (!drop)
            d.clickTrayConnection();
        QVERIFY(rig.waitFor([&] {
            return drop ? d.controller()->killSwitchTriggered()
                        : !d.messages.isEmpty() && !d.controller()->isConnecting();
        }));
        QTest::qWait(50); // the report crosses the channel on a later turn
        if (expectedTitle.isEmpty()) {
            QVERIFY(d.notices.isEmpty());
            return;
        }
        QVERIFY(rig.waitFor([&] { return !d.notices.isEmpty(); }));
        QCOMPARE(d.notices.size(), 1);
        QCOMPARE(d.notices.front().title, expectedTitle);
        QCOMPARE(d.notices.front().body, expectedBody);
        QCOMPARE(d.notices.front().urgent, urgent);
    }

    // With a tray, closing the window while connected hides it and says so once; once the
    // tunnel is down, closing closes. Without a tray closing always closes.
    void closingKeepsTheAppInTheTrayWhileConnected()
    {
        ConnectionRig rig;
        Desktop d(rig);
        QVERIFY(d.connectAndWait(rig));

        QVERIFY(!d.app->close());
        QVERIFY(!d.app->isVisible());
        QCOMPARE(d.notices.size(), 1);
        QCOMPARE(d.notices.front().title, QStringLiteral("Kelvane VPN is still running"));
        d.tray().showAction()->trigger();
        QVERIFY(d.app->isVisible());
        QVERIFY(!d.app->close());
        QCOMPARE(d.notices.size(), 1); // said once
        d.tray().showAction()->trigger();

        d.clickTrayConnection();
        QVERIFY(rig.waitFor(
            [&] { return d.channel.status().state == DesktopConnectionState::Disconnected; }));
        QVERIFY(d.app->close());
    }

    void withoutATrayClosingCloses()
    {
        ConnectionRig rig;
        Desktop d(rig, false);
        QVERIFY(!d.integration->tray());
        QVERIFY(d.connectAndWait(rig));
        QVERIFY(d.app->close());
        QVERIFY(d.notices.isEmpty());
    }

    // The application's own loop, as the program runs it, ended by the tray's Quit while the
    // window is hidden in the tray.
    void quitFromTheTrayEndsTheProgram()
    {
        ConnectionRig rig;
        Desktop d(rig);
        QVERIFY(d.connectAndWait(rig));
        QVERIFY(!d.app->close());
        constexpr int kGiveUpMs = 5000;
        constexpr int kTimedOut = 7;
        QTimer::singleShot(kGiveUpMs, qApp, []() { QCoreApplication::exit(kTimedOut); });
        QTimer::singleShot(0, d.tray().quitAction(), &QAction::trigger);
        QCOMPARE(QApplication::exec(), 0);
    }

    void showWindowBringsItBack()
    {
        ConnectionRig rig;
        Desktop d(rig, false);
        d.app->showMinimized();
        d.integration->showWindow();
        QVERIFY(d.app->isVisible());
        QVERIFY(!d.app->isMinimized());
        d.app->hide();
        d.integration->showWindow();
        QVERIFY(!d.integration->isWindowHidden());
    }

    // The status channel keeps to its contract: a malformed update is refused and changes
    // nothing, an unknown call is not implemented, an unchanged status is not announced again,
    // and requests reach only a listener.
    void channelContract()
    {
        engine::InProcessMessenger messenger;
        engine::PluginRegistry registry(&messenger.hostSide(), nullptr);
        DesktopChannel channel;
        channel.registerWith(registry.registrarForPlugin(engine::vpn_channels::kDesktopPluginKey));
        QSignalSpy changed(&channel, &DesktopChannel::statusChanged);
        const engine::MethodChannel status(&messenger.coreSide(),
                                           engine::vpn_channels::kDesktopStatusChannel);
        namespace wire = engine::platform::desktop_wire;

        const std::vector<engine::EncodableValue> malformed {
            {},
            engine::EncodableMap {{QStringLiteral("state"), "connected"}},
            engine::EncodableMap {{QStringLiteral("state"), "sideways"},
                                  {QStringLiteral("country"), "A"},
                                  {QStringLiteral("city"), "B"}},
            engine::EncodableMap {{QStringLiteral("state"), 2},
                                  {QStringLiteral("country"), "A"},
                                  {QStringLiteral("city"), "B"}},
            engine::EncodableMap {{QStringLiteral("state"), "killSwitch"},
                                  {QStringLiteral("country"), "A"},
                                  {QStringLiteral("city"), "B"},
                                  {QStringLiteral("killSwitch"), "yes"}},
        };
        for (const auto &arguments : malformed) {
            try {
                testsupport::await(status.invokeMethod(QStringLiteral("update"), arguments));
                QFAIL(qPrintable(QStringLiteral("accepted ") + arguments.toDebugString()));
            } catch (const engine::PlatformException &e) {
                QCOMPARE(e.code(), QStringLiteral("ARGS_ERR"));
            }
        }
        QVERIFY_THROWS_EXCEPTION(engine::MissingPluginException,
                                 testsupport::await(status.invokeMethod(QStringLiteral("raise"))));
        QCOMPARE(changed.size(), 0);

        const DesktopStatus up {DesktopConnectionState::Connected, QStringLiteral("Japan"),
                                QString(1000, QLatin1Char('x'))};
        testsupport::await(status.invokeMethod(QStringLiteral("update"), wire::encodeStatus(up)));
        testsupport::await(status.invokeMethod(QStringLiteral("update"), wire::encodeStatus(up)));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(channel.status().state, DesktopConnectionState::Connected);
        QCOMPARE(channel.status().city.size(), wire::kMaxTextLength); // cut to the bound

        QVERIFY(!channel.request(engine::platform::DesktopAction::Connect)); // nobody listens
        QList<engine::platform::DesktopAction> received;
        const auto subscription =
            engine::EventChannel(&messenger.coreSide(), engine::vpn_channels::kDesktopActionChannel)
                .listen({[&](const engine::EncodableValue &event) {
                             if (auto a = wire::decodeAction(event))
                                 received << *a;
                         },
                         {},
                         {}});
        QVERIFY(testsupport::waitUntil([&] { return channel.hasListener(); }));
        QVERIFY(channel.request(engine::platform::DesktopAction::Disconnect));
        QVERIFY(testsupport::waitUntil([&] { return !received.isEmpty(); }));
        QCOMPARE(received, {engine::platform::DesktopAction::Disconnect});
    }
};

QTEST_MAIN(TestDesktopIntegration)
#include "test_desktop_integration.moc"
