/*
 * Drives the process-wide TunnelAdapter over an in-process messenger whose other end is a scripted
 * FakeVpnHost, and checks what comes out: stages, the kept host error, call arguments and the
 * result of the interface probe. A test builds a Rig, which swaps in the test globals and listens
 * to the stage stream; stages then pile up in `seen`. A successful listen brings one stage by
 * itself, so tests that count stages first wait for size 1 and number their own from there. The
 * messenger, adapter and interface lister are global, so two Rigs must not live at once.
 */
#include "core/vpn/tunnel_adapter.h"
#include "engine/channels/vpn_channels.h"
#include "engine/debug_log.h"
#include "engine/platform/network_interfaces.h"
#include "tests/support/await.h"
#include "tests/support/fake_vpn_host.h"
#include "tests/support/test_environment.h"

#include <QTest>

using namespace kelvane;
using engine::platform::NetworkInterfaceInfo;
using testsupport::await;
using testsupport::FakeVpnHost;
using testsupport::waitUntil;

// Lets VpnStage travel in a QVariant, which the test tables need for their columns and QFETCH. The
// macro specialises a Qt template, so it has to stand outside any namespace and name the type in
// full.
Q_DECLARE_METATYPE(kelvane::VpnStage)

namespace {

// One test's channel connection with a scripted host, and a fresh adapter over it.
struct Rig
{
    // Members are destroyed in reverse order, so the environment goes last, after the host and
    // messenger that run inside it.
    testsupport::TestEnvironment env;
    engine::InProcessMessenger messenger;
    // Built from the messenger's host side, so it must be declared after `messenger`.
    FakeVpnHost host {&messenger.hostSide()};
    // Stages in the order they were delivered. The listener writes here through `this`, so a Rig
    // must stay where it was built.
    QList<VpnStage> seen;
    engine::BroadcastStream<VpnStage>::SubscriptionPtr subscription;

    // `prepare` runs on the host side before the adapter subscribes.
    explicit Rig(const std::function<void(Rig &)> &prepare = {})
    {
        // The constructor itself makes the adapter subscribe further down, so a refusal set up
        // after construction would come too late.
        if (prepare)
            prepare(*this);
        engine::setCoreMessenger(&messenger.coreSide());
        // Comes after the messenger is set and before instance() is called, so that the adapter
        // listened to below is a new one over this connection.
        TunnelAdapter::resetForTesting();
        // An empty list keeps the real interfaces of the machine, perhaps with a VPN up, out of
        // the results. Probe tests install their own list after this.
        engine::platform::setNetworkInterfaceListerForTesting(
            [] { return QList<NetworkInterfaceInfo> {}; });
        subscription = TunnelAdapter::instance().connectionState().listen(
            [this](const VpnStage &s) { seen << s; });
    }
    ~Rig()
    {
        // The order matters: first the listener that writes into `seen`, then the adapter, and the
        // messenger pointer last. All of it runs before the members are destroyed, so no global is
        // left pointing at a dead messenger.
        subscription->cancel(); // stages still queued must not reach a later rig
        TunnelAdapter::resetForTesting();
        engine::platform::setNetworkInterfaceListerForTesting({});
        engine::setCoreMessenger(nullptr);
    }
};

} // namespace

// Qt Test runs the private slots as tests. Where a slot with the same name plus _data exists, it
// fills a table first and the test then runs once per row, here with a new Rig for each row.
class TestTunnelAdapter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Five host codes fall onto three stages: 3 (disconnecting) and 4 (error) have none of their
    // own and both arrive as disconnected.
    void subscribesAtFirstUseAndMapsCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<VpnStage>("stage");
        QTest::newRow("0 disconnected") << 0 << VpnStage::disconnected;
        QTest::newRow("1 connecting") << 1 << VpnStage::connecting;
        QTest::newRow("2 connected") << 2 << VpnStage::connected;
        QTest::newRow("3 disconnecting") << 3 << VpnStage::disconnected;
        QTest::newRow("4 error") << 4 << VpnStage::disconnected;
    }

    void subscribesAtFirstUseAndMapsCodes()
    {
        QFETCH(int, code);
        QFETCH(VpnStage, stage);
        Rig rig;
        // The first stage comes from the listen itself; the code sent below makes the second.
        QVERIFY(waitUntil([&] { return rig.host.listens == 1 && rig.seen.size() == 1; }));
        rig.host.sendState(code);
        QVERIFY(waitUntil([&] { return rig.seen.size() == 2; }));
        QCOMPARE(rig.seen.last(), stage);
        QCOMPARE(TunnelAdapter::instance().lastStage(), stage);
    }

    // The valid code 1 serves as a marker behind the undecodable 7. Had 7 produced a stage, it
    // would be the second entry and connecting would not be last at size 2.
    void undecodableCodesAreIgnored()
    {
        Rig rig;
        QVERIFY(waitUntil([&] { return rig.seen.size() == 1; }));
        rig.host.sendState(7);
        rig.host.sendState(1);
        QVERIFY(waitUntil([&] { return rig.seen.size() == 2; }));
        QCOMPARE(rig.seen.last(), VpnStage::connecting);
    }

    // A subscription the host refuses, or a host without the state channel: a notice on the
    // debug console, and the adapter carries on with the stages of its own requests.
    void failedSubscriptionIsANotice_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("host refuses") << true;
        QTest::newRow("no state channel") << false;
    }

    void failedSubscriptionIsANotice()
    {
        QFETCH(bool, refused);
        // Must exist before the Rig, whose constructor triggers the subscription and with it the
        // notice.
        engine::log::Capture log;
        // In the first row the host answers the listen with an error; in the second the state
        // channel's handler is removed, so there is nothing to listen to.
        Rig rig([refused](Rig &r) {
            if (refused)
                r.host.listenError = engine::StreamError {
                    QStringLiteral("BUSY"), QStringLiteral("no sink free"), {}};
            else
                engine::EventChannel(&r.messenger.hostSide(), engine::vpn_channels::kStateChannel)
                    .setStreamHandler(nullptr);
        });
        QVERIFY(waitUntil([&] { return log.contains(QStringLiteral("TunnelAdapter: ")); }));
        QCOMPARE(log.count(QStringLiteral("TunnelAdapter: ")), 1);
        const QString notice = log.lines().filter(QStringLiteral("TunnelAdapter: ")).first();
        QVERIFY2(notice.contains(QStringLiteral("state events")), qPrintable(notice));
        if (refused)
            QVERIFY2(notice.contains(QStringLiteral("no sink free")), qPrintable(notice));
        // A failed listen brings no first stage, so the disconnected that stopVpn() emits itself
        // is entry one here, not two.
        QVERIFY(rig.seen.isEmpty());
        await(TunnelAdapter::instance().stopVpn());
        QVERIFY(waitUntil([&] { return rig.seen.size() == 1; }));
        QCOMPARE(rig.seen.first(), VpnStage::disconnected);
    }

    // Error events on a working subscription are not a failed subscription: they are the
    // host's report of a failed attempt, kept for the controller, and the tunnel is down.
    void laterStreamErrorsAreNotAFailedSubscription()
    {
        engine::log::Capture log;
        Rig rig;
        QVERIFY(waitUntil([&] { return rig.seen.size() == 1; }));
        rig.host.sendStateError(QStringLiteral("ODD"), QStringLiteral("odd event"));
        rig.host.sendState(2);
        // Three entries: the listen's own stage, disconnected for the error event, connected for
        // code 2. The last one shows that the subscription outlived the error.
        QVERIFY(waitUntil([&] { return rig.seen.size() == 3; }));
        QCOMPARE(rig.seen.mid(1), (QList<VpnStage> {VpnStage::disconnected, VpnStage::connected}));
        QVERIFY(!log.contains(QStringLiteral("subscribing to the host's state events failed")));
    }

    // A refused login is the one failure here with a stage of its own, denied; the keyring and
    // tunnel failures end as disconnected and differ only in the kept code.
    void hostFailuresAreKeptForTheAttempt_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<VpnStage>("stage");
        QTest::newRow("credentials refused")
            << engine::vpn_channels::kAuthenticationRefused << VpnStage::denied;
        QTest::newRow("keyring") << engine::vpn_channels::kKeychainFailed << VpnStage::disconnected;
        QTest::newRow("tunnel") << engine::vpn_channels::kTunnelFailed << VpnStage::disconnected;
    }

    void hostFailuresAreKeptForTheAttempt()
    {
        QFETCH(QString, code);
        QFETCH(VpnStage, stage);
        Rig rig;
        QVERIFY(waitUntil([&] { return rig.seen.size() == 1; }));
        auto &adapter = TunnelAdapter::instance();
        await(adapter.startVpn(QStringLiteral("gw.example"), QStringLiteral("u|p")));
        QVERIFY(!adapter.takeHostError());

        // A host message is one bounded line.
        rig.host.sendStateError(code, QStringLiteral("What\nwent wrong ") + QString(2000, u'x'));
        // Entry 1 came from the listen, 2 is connecting from startVpn(), 3 belongs to the error.
        QVERIFY(waitUntil([&] { return rig.seen.size() == 3; }));
        QCOMPARE(rig.seen.last(), stage);
        QCOMPARE(adapter.lastStage(), stage);
        const auto failure = adapter.takeHostError();
        QVERIFY(failure);
        QCOMPARE(failure->code(), code);
        // The line break has become a space. The text sent was 16 + 2000 = 2016 characters long,
        // so a size below 700 means it was cut.
        QVERIFY(failure->message().startsWith(QStringLiteral("What went wrong xxx")));
        QVERIFY(!failure->message().contains(u'\n'));
        QVERIFY(failure->message().size() < 700);
        QVERIFY(!adapter.takeHostError()); // handed over once

        // A new start request forgets a failure nobody took.
        rig.host.sendStateError(code, QStringLiteral("stale"));
        QVERIFY(waitUntil([&] { return rig.seen.size() == 4; }));
        // The stale failure is left untaken on purpose: the empty result below must come from
        // startVpn() and not from an earlier take.
        await(adapter.startVpn(QStringLiteral("gw.example"), QStringLiteral("u|p")));
        QVERIFY(!adapter.takeHostError());
    }

    void startVpnSendsArgumentsInOrderAfterConnecting()
    {
        Rig rig;
        QVERIFY(waitUntil([&] { return rig.seen.size() == 1; }));
        // The credential is one string, split at the bar: "user|p@ss" becomes the username "user"
        // and the password "p@ss".
        await(TunnelAdapter::instance().startVpn(QStringLiteral("gw.example"),
                                                 QStringLiteral("user|p@ss")));
        QCOMPARE(rig.host.callCount(QStringLiteral("connect")), 1);
        const auto args = rig.host.calls.last().arguments.toMap();
        QStringList keys;
        // Joining name and value lets one comparison check names, values and order. The expected
        // order is not alphabetical, so the map has to iterate in the order the arguments were
        // sent.
        for (const auto &[k, v] : args)
            keys << k + QLatin1Char('=') + v.toString();
        QCOMPARE(keys,
                 (QStringList {QStringLiteral("Type=IKEv2"), QStringLiteral("Server=gw.example"),
                               QStringLiteral("Username=user"), QStringLiteral("Password=p@ss"),
                               QStringLiteral("Secret="), QStringLiteral("Name=gw.example")}));
        QVERIFY(waitUntil([&] { return rig.seen.size() == 2; }));
        QCOMPARE(rig.seen.last(), VpnStage::connecting);
    }

    // With no bar to split at, the whole credential becomes the username. QString() compares equal
    // to any empty string, null or not.
    void credentialWithoutBarHasEmptyPassword()
    {
        Rig rig;
        await(TunnelAdapter::instance().startVpn(QStringLiteral("h"), QStringLiteral("onlyuser")));
        const auto &args = rig.host.calls.last().arguments;
        QCOMPARE(args.find(QStringLiteral("Username"))->toString(), QStringLiteral("onlyuser"));
        QCOMPARE(args.find(QStringLiteral("Password"))->toString(), QString());
    }

    // startVpn() moves to connecting before the host has answered, and a refusal does not take
    // that back. The caller learns of it through the exception alone.
    void connectErrorIsRaisedAndStageStaysConnecting()
    {
        Rig rig;
        QVERIFY(waitUntil([&] { return rig.seen.size() == 1; })); // the listen event came first
        rig.host.connectError = engine::StreamError {
            QStringLiteral("ARGS_ERR"), QStringLiteral("Arguments missing"), {}};
        QVERIFY_THROWS_EXCEPTION(
            engine::PlatformException,
            await(TunnelAdapter::instance().startVpn(QStringLiteral("h"), QStringLiteral("u|p"))));
        QCOMPARE(TunnelAdapter::instance().lastStage(), VpnStage::connecting);
    }

    void stopVpnEmitsDisconnectedAfterTheHostAnswered()
    {
        Rig rig;
        QVERIFY(waitUntil([&] { return rig.seen.size() == 1; }));
        bool hostAnswered = false;
        // A failed QCOMPARE in here leaves just the lambda, not the test, but the failure is still
        // recorded.
        rig.host.onCall = [&](const FakeVpnHost::Call &call) {
            if (call.method == QLatin1String("disconnect")) {
                hostAnswered = true;
                QCOMPARE(rig.seen.size(), 1); // nothing emitted before the host's reply
            }
        };
        await(TunnelAdapter::instance().stopVpn());
        QVERIFY(hostAnswered);
        QVERIFY(waitUntil([&] { return rig.seen.size() == 2; }));
        QCOMPARE(rig.seen.last(), VpnStage::disconnected);
    }

    // Two answers in a row show that stage() asks the host again on each call rather than
    // repeating its last result.
    void stageBelievesConnectedAndConnecting()
    {
        Rig rig;
        rig.host.currentState = 2;
        QCOMPARE(await(TunnelAdapter::instance().stage()), VpnStage::connected);
        rig.host.currentState = 1;
        QCOMPARE(await(TunnelAdapter::instance().stage()), VpnStage::connecting);
        // Gives a stray emission time to arrive before the count is checked.
        QTest::qWait(10);
        QCOMPARE(rig.seen.size(), 1); // stage() never emits (only the listen event is seen)
    }

    void probe_data()
    {
        QTest::addColumn<int>("hostCode"); // -1: the host never answers
        QTest::addColumn<QString>("iface");
        QTest::addColumn<QString>("address");
        QTest::addColumn<VpnStage>("expected");
        QTest::newRow("ipsec0 10.10 while disconnecting") << 3 << "ipsec0"
                                                          << "10.10.4.7" << VpnStage::connected;
        QTest::newRow("en0 home network ignored") << 0 << "en0"
                                                  << "10.0.0.12" << VpnStage::disconnected;
        QTest::newRow("utun upper case") << 4 << "UTUN3"
                                         << "10.0.1.2" << VpnStage::connected;
        QTest::newRow("ppp other address") << 0 << "ppp0"
                                           << "192.168.1.2" << VpnStage::disconnected;
        QTest::newRow("no answer, no tunnel") << -1 << "en0"
                                              << "192.168.1.2" << VpnStage::disconnected;
        QTest::newRow("no answer, tunnel") << -1 << "ipsec1"
                                           << "10.10.0.9" << VpnStage::connected;
    }

    void probe()
    {
        QFETCH(int, hostCode);
        QFETCH(QString, iface);
        QFETCH(QString, address);
        QFETCH(VpnStage, expected);
        Rig rig;
        rig.host.currentState = hostCode >= 0 ? std::optional<int>(hostCode) : std::nullopt;
        // Replaces the Rig's empty list. The loopback entry and the IPv6 address come first, so
        // the probe has to look past the first interface and the first address to find the one
        // under test.
        engine::platform::setNetworkInterfaceListerForTesting([=] {
            return QList<NetworkInterfaceInfo> {
                {QStringLiteral("lo"), {QStringLiteral("127.0.0.1")}},
                {iface, {QStringLiteral("fe80::1"), address}}};
        });
        QElapsedTimer real;
        real.start();
        QCOMPARE(await(TunnelAdapter::instance().stage()), expected);
        QVERIFY(real.elapsed() < 2000); // the 2 s limit runs on the sped-up clock
    }

    // A query still waiting when the adapter is dropped (a reset between tests) resumes without
    // touching the dropped adapter: it reports nothing up, not the dead adapter's probe.
    void queryOutlivingTheAdapterTouchesNothing()
    {
        Rig rig;
        rig.host.currentState = std::nullopt;
        // The list does show a tunnel, so a probe made after the reset would answer connected. The
        // expected disconnected thus proves that none was made.
        engine::platform::setNetworkInterfaceListerForTesting([] {
            return QList<NetworkInterfaceInfo> {
                {QStringLiteral("ipsec0"), {QStringLiteral("10.10.4.7")}}};
        });
        // A QCoro task starts running when it is called, so the query is already waiting for the
        // silent host when the adapter is dropped.
        QCoro::Task<VpnStage> query = TunnelAdapter::instance().stage();
        TunnelAdapter::resetForTesting();
        QCOMPARE(await(std::move(query)), VpnStage::disconnected);
    }

    void probeNeverLowersTheStage()
    {
        Rig rig;
        QVERIFY(waitUntil([&] { return rig.seen.size() == 1; }));
        rig.host.sendState(1);
        QVERIFY(waitUntil([&] { return rig.seen.size() == 2; }));
        rig.host.currentState = 0;
        // Host code 0 and an empty interface list both say there is no tunnel, yet the connecting
        // stage reached through the event stream stands.
        QCOMPARE(await(TunnelAdapter::instance().stage()), VpnStage::connecting);
    }

    void twoListenersBothReceive()
    {
        Rig rig;
        QList<VpnStage> other;
        QVERIFY(waitUntil([&] { return rig.seen.size() == 1; }));
        // This listener joins after the first stage was delivered, and its first entry is
        // connected: earlier stages are not replayed to it.
        auto sub = TunnelAdapter::instance().connectionState().listen(
            [&](const VpnStage &s) { other << s; });
        rig.host.sendState(2);
        QVERIFY(waitUntil([&] { return other.size() == 1 && rig.seen.size() >= 2; }));
        QCOMPARE(other.first(), VpnStage::connected);
        QCOMPARE(rig.seen.last(), VpnStage::connected);
    }
};

// Supplies main() with a QCoreApplication and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTunnelAdapter)
#include "test_tunnel_adapter.moc"
