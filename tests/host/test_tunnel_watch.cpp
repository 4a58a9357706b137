/*
 * Runs a TunnelWatch against a scripted tunnel, with app time sped up a hundredfold so the dead
 * limit passes quickly. FakeProbe reads and changes the FakeTunnel that the test body holds, so a
 * test can cut the gateway or the traffic while the watch is polling. The watch answers through a
 * callback that counts deaths, and the tests compare that count, the probes sent and whether the
 * watch is still running.
 */
#include "host/tunnel_watch.h"

#include "engine/time.h"

#include <QSignalSpy>
#include <QTest>

using host::TunnelProbe;
using host::TunnelWatch;

namespace {

// A tunnel the test drives: what has arrived, whether a probe would be answered.
struct FakeTunnel
{
    // Without a value it stands for a shared link, where no byte count belongs to the tunnel and
    // the probe answers are the sign of life left.
    std::optional<quint64> received = 0;
    bool gatewayAlive = true;
    bool trafficFlowing = false;
    int probesSent = 0;
    bool pendingAnswer = false;
};

class FakeProbe : public TunnelProbe
{
public:
    explicit FakeProbe(FakeTunnel &tunnel) : _tunnel(tunnel) { }
    std::optional<quint64> receivedBytes() override
    {
        // Reading the counter is what moves it: 1500 bytes per reading, so a busy tunnel shows
        // growth at the next reading, while a dead gateway freezes the count even if traffic is
        // meant to flow.
        if (_tunnel.received && _tunnel.trafficFlowing && _tunnel.gatewayAlive)
            *_tunnel.received += 1500;
        return _tunnel.received;
    }
    void send() override
    {
        ++_tunnel.probesSent;
        if (_tunnel.gatewayAlive)
            _tunnel.pendingAnswer = true;
    }
    // Taking the answer clears it, so one answered probe cannot vouch for later ticks.
    bool answered() override { return std::exchange(_tunnel.pendingAnswer, false); }

private:
    FakeTunnel &_tunnel;
};

constexpr double kSpeed = 100.0;
// Comfortably past the dead limit in app time.
constexpr int kPastDeadMs = int(TunnelWatch::kTick.count()) * (TunnelWatch::kQuietTicksDead + 3);

} // namespace

// The host's own watch over a real tunnel: a dead gateway is reported within the limit; a
// busy or idle but healthy tunnel never is.
class TestTunnelWatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { engine::time::setSpeed(kSpeed); }
    void cleanup() { engine::time::setSpeed(1.0); }

    void verdicts_data()
    {
        QTest::addColumn<bool>("ownInterface");
        QTest::addColumn<bool>("traffic");
        QTest::addColumn<bool>("alive");
        QTest::addColumn<bool>("dead");
        QTest::addColumn<bool>("probes");
        QTest::newRow("busy tunnel") << true << true << true << false << false;
        QTest::newRow("idle healthy tunnel") << true << false << true << false << true;
        QTest::newRow("idle healthy tunnel on a shared link")
            << false << false << true << false << true;
        QTest::newRow("dead gateway") << true << false << false << true << true;
        QTest::newRow("dead gateway on a shared link") << false << false << false << true << true;
    }

    void verdicts()
    {
        QFETCH(bool, ownInterface);
        QFETCH(bool, traffic);
        QFETCH(bool, alive);
        QFETCH(bool, dead);
        QFETCH(bool, probes);
        FakeTunnel tunnel;
        if (!ownInterface)
            tunnel.received.reset();
        tunnel.trafficFlowing = traffic;
        tunnel.gatewayAlive = alive;
        int deaths = 0;
        TunnelWatch watch(std::make_unique<FakeProbe>(tunnel), [&]() { ++deaths; });
        watch.start();
        // The limit is in app time but qWait() counts real milliseconds, hence the conversion.
        QTest::qWait(engine::time::realMs(engine::time::Millis(kPastDeadMs)));
        QCOMPARE(deaths, dead ? 1 : 0);
        QCOMPARE(tunnel.probesSent > 0, probes);
        QCOMPARE(watch.isRunning(), !dead);
    }

    // The gateway dies while traffic flows: the drop is reported once, inside the dead limit
    // counted from the last thing that arrived.
    void aGatewayThatDiesLaterIsReportedOnce()
    {
        FakeTunnel tunnel;
        tunnel.trafficFlowing = true;
        int deaths = 0;
        engine::time::Stopwatch sinceDeath;
        engine::time::Millis reportedAfter {0};
        // The callback writes to locals by reference; they are declared before the watch and so
        // outlive it.
        TunnelWatch watch(std::make_unique<FakeProbe>(tunnel), [&]() {
            ++deaths;
            reportedAfter = sinceDeath.elapsed();
        });
        watch.start();
        QTest::qWait(engine::time::realMs(TunnelWatch::kTick * 4));
        QCOMPARE(deaths, 0);
        tunnel.gatewayAlive = false;
        sinceDeath.restart();
        // Twice the waiting time leaves room for a second report, which would make the count 2.
        QTest::qWait(engine::time::realMs(engine::time::Millis(kPastDeadMs * 2)));
        QCOMPARE(deaths, 1);
        QVERIFY2(reportedAfter <= TunnelWatch::kTick * (TunnelWatch::kQuietTicksDead + 1),
                 qPrintable(QString::number(reportedAfter.count())));
    }
};

QTEST_GUILESS_MAIN(TestTunnelWatch)
#include "test_tunnel_watch.moc"
