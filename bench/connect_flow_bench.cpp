// How soon the connect flow ends (session saved, "Conectado a …" shown) once the tunnel's
// connected event has reached core, over every layer of a connection with the simulated system
// VPN at real speed. The side-by-side baseline is the same flow without the event: a controller
// that does not listen to the stage stream learns of the tunnel only from its 300 ms poll, the
// fallback for a missed event.

#include "bench/figures.h"
#include "tests/core/vpn/connection_rig.h"
#include "tests/support/await.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <optional>

using namespace kelvane;

namespace {

constexpr char kWithEventName[] = "connect_flow_event_to_end";
constexpr char kPollOnlyName[] = "connect_flow_poll_only_to_end";
constexpr double kOneFrameMs = 1000.0 / 60;
// Long enough for the attempt to be waiting between polls when the tunnel comes up.
constexpr char kScenario[] = R"({"timings":{"connectMs":200}})";

class FlowProbe
{
public:
    explicit FlowProbe(bool listening) : _rig(kScenario)
    {
        engine::time::setSpeed(1); // the rig runs app time faster; here it is measured
        if (listening) {
            _rig.start();
        } else {
            _rig.controller = std::make_unique<ConnectionController>();
            QObject::connect(_rig.controller.get(), &ConnectionController::snackBarRequested,
                             [this](const QString &m) { _rig.messages << m; });
        }
        _subscription = KelvaneVpnService::connectionState().listen(
            [this](const VpnStage &stage) {
                _lastStage = stage;
                if (stage == VpnStage::connected && !_connectedAt)
                    _connectedAt = _clock.nsecsElapsed();
            },
            _rig.controller.get());
        QObject::connect(_rig.controller.get(), &ConnectionController::snackBarRequested,
                         [this](const QString &) { _endedAt = _clock.nsecsElapsed(); });
        _clock.start();
    }

    ~FlowProbe() { _subscription->cancel(); }

    // One connect; the nanoseconds from the connected event to the end of the flow.
    std::optional<qint64> connectOnce()
    {
        _connectedAt.reset();
        _endedAt.reset();
        _rig.messages.clear();
        testsupport::await(_rig.controller->_toggleConnection());
        if (!_rig.controller->isConnected() || !_connectedAt || !_endedAt ||
            _rig.messages != QStringList {QStringLiteral("Conectado a Brazil")}) {
            return std::nullopt;
        }
        return *_endedAt - *_connectedAt;
    }

    // Down in core and in the system, so the next connect starts from scratch.
    bool disconnect()
    {
        testsupport::await(_rig.controller->_toggleConnection());
        return testsupport::waitUntil([this] {
            return _lastStage == VpnStage::disconnected &&
                _rig.manager->connection().status() == host::platform::VpnStatus::Disconnected;
        });
    }

private:
    vpntest::ConnectionRig _rig;
    QElapsedTimer _clock;
    std::shared_ptr<engine::BroadcastStream<VpnStage>::Subscription> _subscription;
    VpnStage _lastStage = VpnStage::disconnected;
    std::optional<qint64> _connectedAt;
    std::optional<qint64> _endedAt;
};

void measure(benchmark::State &state, bool listening)
{
    FlowProbe probe(listening);
    for (auto _ : state) {
        const std::optional<qint64> latency = probe.connectOnce();
        if (!latency) {
            state.SkipWithError("the connect flow did not end connected");
            return;
        }
        state.SetIterationTime(double(*latency) / 1e9);
        state.PauseTiming();
        const bool down = probe.disconnect();
        state.ResumeTiming();
        if (!down) {
            state.SkipWithError("the tunnel did not go down");
            return;
        }
    }
}

void withEvent(benchmark::State &state)
{
    measure(state, true);
}

void pollOnly(benchmark::State &state)
{
    measure(state, false);
}

} // namespace

BENCHMARK(withEvent)
    ->Name(kWithEventName)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(pollOnly)
    ->Name(kPollOnlyName)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [](const bench::MedianReporter &reporter) {
        using Time = bench::MedianReporter::Time;
        const double withEvent = reporter.milliseconds(kWithEventName, Time::Real);
        const double pollOnly = reporter.milliseconds(kPollOnlyName, Time::Real);
        bench::printFigures(
            "Connect flow (median, connected event to session saved and message shown)",
            {{"Connect flow, event to end", "ms", withEvent,
              "the same flow from its 300 ms poll only", pollOnly, "<= one frame (16.7 ms)",
              withEvent <= kOneFrameMs, bench::Figure::Ratio::FasterThanBaseline}});
    });
}
