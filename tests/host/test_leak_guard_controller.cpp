// When the host blocks traffic outside the tunnel, driven by what core reports, against a
// guard that records its calls.
#include "host/leak_guard/guard_plan.h"
#include "host/leak_guard/leak_guard_controller.h"

#include <QSignalSpy>
#include <QTest>

using engine::platform::DesktopConnectionState;
using engine::platform::DesktopStatus;
using host::GuardPlan;
using host::LeakGuardController;

namespace {

// Each request is answered inside the call, so when a controller method returns the exchange is
// complete and the test can compare at once, with no event loop. The order of entries in calls is
// the order of the requests.
class RecordingGuard : public host::LeakGuardClient
{
public:
    void block(const GuardPlan &plan, Done done) override
    {
        calls << QStringLiteral("block ") + plan.gateways.join(QLatin1Char(','));
        done(true, {});
    }
    void unblock(Done done) override
    {
        calls << QStringLiteral("unblock");
        done(true, {});
    }
    void queryBlocked(std::function<void(std::optional<bool>)> done) override
    {
        calls << QStringLiteral("status");
        done(blockedAtStart);
    }
    // Recorded under a name of its own, so that the quit row can tell this call, which returns its
    // result, from unblock(), which reports through a callback.
    bool unblockNow(QString *, int) override
    {
        calls << QStringLiteral("unblock now");
        return true;
    }

    QStringList calls;
    // The answer queryBlocked() hands out. It has to be set before checkAtStart(), which asks
    // within the call.
    std::optional<bool> blockedAtStart = false;
};

DesktopStatus status(DesktopConnectionState state, bool killSwitch)
{
    return {state, QStringLiteral("Japan"), QStringLiteral("Tokyo"), killSwitch};
}

} // namespace

class TestLeakGuardController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blocksFromTheTripUntilTheTunnelOrTheUser_data();
    void blocksFromTheTripUntilTheTunnelOrTheUser();
    void aPlanWorkedOutAfterTheLiftIsNotApplied();
    void planFromGatewayAndOrigin_data();
    void planFromGatewayAndOrigin();
};

// Each step: "start" (the helper reports a block from an earlier run, or "start-clear"),
// "tunnel/up" or "tunnel/down" (the system's tunnel itself),
// a state with the kill switch on or off ("killSwitch/on", "connected/on", ...), "quit", or
// "disconnect-earlier" (the user's answer to the start notice).
void TestLeakGuardController::blocksFromTheTripUntilTheTunnelOrTheUser_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("notices"); // blockedAtStart signals
    // Rows that leave out notices expect 0, so they also fail if a start notice appears where none
    // belongs.
    const auto row = [](const char *name, QStringList steps, QStringList calls, int notices = 0) {
        QTest::newRow(name) << steps << calls << notices;
    };
    // The first "connected/on" leaves no entry because nothing is blocked yet. No tunnel step
    // occurs here, and then core's Connected alone is enough to lift.
    row("a trip blocks, the tunnel back lifts", {"connected/on", "killSwitch/on", "connected/on"},
        {"block 192.0.2.1", "unblock"});
    row("overlay Disconnect lifts", {"connected/on", "killSwitch/on", "disconnected/on"},
        {"block 192.0.2.1", "unblock"});
    row("turning the kill switch off lifts at once", {"killSwitch/on", "killSwitch/off"},
        {"block 192.0.2.1", "unblock"});
    row("turning it on again blocks again", {"killSwitch/on", "killSwitch/off", "killSwitch/on"},
        {"block 192.0.2.1", "unblock", "block 192.0.2.1"});
    // A repeated status must not send a second block to the guard.
    row("one block for the whole trip", {"killSwitch/on", "killSwitch/on"}, {"block 192.0.2.1"});
    row("no block with the kill switch off", {"connected/off", "killSwitch/off"}, {});
    row("a user's disconnect never blocks", {"connected/on", "disconnecting/on", "disconnected/on"},
        {});
    // The difference from the first row is "tunnel/down": once the system's tunnel is known to be
    // down, Connected from core no longer lifts the block by itself.
    row("an accepted reconnect keeps the block until the tunnel is up",
        {"killSwitch/on", "tunnel/down", "connected/on"}, {"block 192.0.2.1"});
    row("the tunnel up then lifts", {"killSwitch/on", "tunnel/down", "connected/on", "tunnel/up"},
        {"block 192.0.2.1", "unblock"});
    // The tunnel being up is not enough either while core's last state is still KillSwitch, so the
    // lift needs both sides to agree.
    row("a tunnel up while core still holds the kill switch keeps the block",
        {"killSwitch/on", "tunnel/down", "tunnel/up"}, {"block 192.0.2.1"});
    // The tunnel never comes up here. The user's wish to disconnect is a reason to lift on its
    // own.
    row("disconnecting before the tunnel is up lifts",
        {"killSwitch/on", "tunnel/down", "connected/on", "disconnecting/on"},
        {"block 192.0.2.1", "unblock"});
    row("quitting lifts", {"killSwitch/on", "quit"}, {"block 192.0.2.1", "unblock now"});
    row("quitting without a block does nothing", {"connected/on", "quit"}, {});
    // The idle status after the start neither lifts the block nor raises a second notice.
    row("a block from before is shown and kept while idle",
        {"disconnected/on", "start", "disconnected/on"}, {"status"}, 1);
    row("a block from before goes when the tunnel is up",
        {"disconnected/on", "start", "connecting/on", "connected/on"}, {"status", "unblock"}, 1);
    // One query but two notices: the first from the start check, the second when the attempt falls
    // from connecting back to disconnected with the block still in place.
    row("a failed reconnect offers the choice again",
        {"disconnected/on", "start", "connecting/on", "disconnected/on"}, {"status"}, 2);
    row("disconnect from the notice lifts", {"disconnected/on", "start", "disconnect-earlier"},
        {"status", "unblock"}, 1);
    // With the kill switch off there is no choice to offer, so the block is lifted without a
    // notice.
    row("kill switch off lifts a block from before", {"disconnected/off", "start"},
        {"status", "unblock"}, 0);
    // The trip sends its own block although one already stands, and afterwards a single unblock is
    // expected for both.
    row("a trip replaces a block from before",
        {"disconnected/on", "start", "killSwitch/on", "connected/on"},
        {"status", "block 192.0.2.1", "unblock"}, 1);
    row("no block from before", {"disconnected/on", "start-clear", "disconnected/on"}, {"status"},
        0);
    // The block here comes from this run's trip and not from an earlier one, so the answer to the
    // start notice must leave it alone.
    row("disconnect from the notice does nothing without it",
        {"killSwitch/on", "disconnect-earlier"}, {"block 192.0.2.1"});
}

void TestLeakGuardController::blocksFromTheTripUntilTheTunnelOrTheUser()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);
    QFETCH(int, notices);
    RecordingGuard guard;
    // This planner answers before it returns, so a trip's block is recorded within the same
    // onStatusChanged() call. The next test covers plans that come late.
    LeakGuardController controller(guard, [](std::function<void(GuardPlan)> done) {
        done(GuardPlan {{QStringLiteral("192.0.2.1")}, {}, {}, {QStringLiteral("ipsec0")}});
    });
    QSignalSpy shown(&controller, &LeakGuardController::blockedAtStart);
    const QHash<QString, DesktopConnectionState> states {
        {QStringLiteral("disconnected"), DesktopConnectionState::Disconnected},
        {QStringLiteral("connecting"), DesktopConnectionState::Connecting},
        {QStringLiteral("connected"), DesktopConnectionState::Connected},
        {QStringLiteral("disconnecting"), DesktopConnectionState::Disconnecting},
        {QStringLiteral("killSwitch"), DesktopConnectionState::KillSwitch},
    };
    for (const QString &step : steps) {
        if (step == QLatin1String("start") || step == QLatin1String("start-clear")) {
            // Set first, because the guard answers the query while checkAtStart() is still
            // running.
            guard.blockedAtStart = step == QLatin1String("start");
            controller.checkAtStart();
        } else if (step.startsWith(QLatin1String("tunnel/"))) {
            controller.onTunnelChanged(step == QLatin1String("tunnel/up"));
        } else if (step == QLatin1String("quit")) {
            controller.onQuit();
        } else if (step == QLatin1String("disconnect-earlier")) {
            controller.disconnectFromEarlierBlock();
        } else {
            const QStringList parts = step.split(QLatin1Char('/'));
            // Looking up a missing key in a const QHash gives a default value, so a misspelt step
            // would quietly run as some other state. The check fails the row instead and names the
            // step.
            QVERIFY2(states.contains(parts[0]), qPrintable(step));
            controller.onStatusChanged(status(states[parts[0]], parts[1] == QLatin1String("on")));
        }
    }
    QCOMPARE(guard.calls, calls);
    QCOMPARE(shown.size(), notices);
}

void TestLeakGuardController::aPlanWorkedOutAfterTheLiftIsNotApplied()
{
    RecordingGuard guard;
    // Keeps the callbacks instead of calling them, so the test decides when each plan arrives and
    // in what order.
    std::vector<std::function<void(GuardPlan)>> planning;
    LeakGuardController controller(
        guard, [&planning](std::function<void(GuardPlan)> done) { planning.push_back(done); });
    controller.onStatusChanged(status(DesktopConnectionState::KillSwitch, true));
    controller.onStatusChanged(status(DesktopConnectionState::Connected, true));
    // Only the trip asked for a plan; the move to Connected added no request.
    QCOMPARE(planning.size(), std::size_t(1));
    planning[0](GuardPlan {{QStringLiteral("192.0.2.1")}, {}, {}, {}});
    // The lift is sent even though no block had gone out, and the plan delivered after it adds
    // nothing.
    QCOMPARE(guard.calls, QStringList {QStringLiteral("unblock")});
    QVERIFY(!controller.isBlocking());

    // A second trip's plan applies; the first one's, arriving late, does not.
    controller.onStatusChanged(status(DesktopConnectionState::KillSwitch, true));
    // Ends the second trip while its plan is still open, which accounts for the second "unblock"
    // in the final list.
    controller.onStatusChanged(status(DesktopConnectionState::Disconnected, true));
    controller.onStatusChanged(status(DesktopConnectionState::KillSwitch, true));
    QCOMPARE(planning.size(), std::size_t(3));
    planning[1](GuardPlan {{QStringLiteral("192.0.2.2")}, {}, {}, {}});
    planning[2](GuardPlan {{QStringLiteral("192.0.2.3")}, {}, {}, {}});
    QCOMPARE(guard.calls,
             (QStringList {QStringLiteral("unblock"), QStringLiteral("unblock"),
                           QStringLiteral("block 192.0.2.3")}));
}

void TestLeakGuardController::planFromGatewayAndOrigin_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QStringList>("gateways");
    QTest::addColumn<QStringList>("backends");
    QTest::addColumn<QList<quint16>>("ports");
    QTest::newRow("lab") << "192.0.2.1"
                         << "http://127.0.0.1:8787" << QStringList {"192.0.2.1"}
                         << QStringList {"127.0.0.1"} << QList<quint16> {8787};
    // The gateway comes back in lower case, the brackets of the URL's host are gone, and the port
    // follows from the https scheme because the origin names none.
    QTest::newRow("https default port") << "2001:DB8::1"
                                        << "https://[2001:db8::7]" << QStringList {"2001:db8::1"}
                                        << QStringList {"2001:db8::7"} << QList<quint16> {443};
    // The top-level name "invalid" is reserved and never resolves. The port list stays empty along
    // with the backends, although https would have given 443.
    QTest::newRow("name that does not resolve")
        << "192.0.2.1"
        << "https://backend.invalid" << QStringList {"192.0.2.1"} << QStringList {}
        << QList<quint16> {};
    QTest::newRow("nothing configured")
        << ""
        << "" << QStringList {} << QStringList {} << QList<quint16> {};
    // An address with a zone after the percent sign is dropped whole, not shortened to fe80::1.
    QTest::newRow("scoped gateway left out")
        << "fe80::1%eth0"
        << "" << QStringList {} << QStringList {} << QList<quint16> {};
}

void TestLeakGuardController::planFromGatewayAndOrigin()
{
    QFETCH(QString, gateway);
    QFETCH(QString, origin);
    QFETCH(QStringList, gateways);
    QFETCH(QStringList, backends);
    QFETCH(QList<quint16>, ports);
    // An empty optional means that no answer has come yet, which an empty plan could not express.
    std::optional<GuardPlan> plan;
    host::resolveGuardPlan(gateway, QUrl(origin), [&plan](GuardPlan p) { plan = p; });
    // A host name may need a real look-up that answers later, so the test runs the event loop for
    // up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(plan.has_value(), 10000);
    QCOMPARE(plan->gateways, gateways);
    QCOMPARE(plan->backends, backends);
    QCOMPARE(plan->backendPorts, ports);
    // The interfaces do not depend on the gateway or the origin, so the same list is expected in
    // each row.
    QCOMPARE(plan->interfaces, host::kTunnelInterfaces);
}

QTEST_GUILESS_MAIN(TestLeakGuardController)
#include "test_leak_guard_controller.moc"
