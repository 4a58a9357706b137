#include "core/services/shield_security_service.h"

#include "core/services/saturating_math.h"
#include "engine/time.h"

#include <QPointer>
#include <random>

namespace kelvane {
namespace {

constexpr engine::time::Millis kLiveProtectionPeriod {7000};
constexpr int kTrackerDrawBound = 3; // adds 1, 2 or 3
constexpr int kMalwareDrawBound = 8; // one chance in eight

// An ordinary generator with a fresh non-deterministic seed for every start.
class SystemSeededRandom : public LiveProtectionRandom
{
public:
    SystemSeededRandom() : _engine(std::random_device {}()) { }
    int nextInt(int bound) override
    {
        return std::uniform_int_distribution<int>(0, bound - 1)(_engine);
    }
    bool nextBool() override { return std::bernoulli_distribution(0.5)(_engine); }

private:
    std::mt19937_64 _engine;
};

struct LiveProtection
{
    // Deleted later rather than at once: a stop may come from a listener inside a tick.
    QPointer<engine::time::PeriodicTimer> timer;
    std::function<std::unique_ptr<LiveProtectionRandom>()> randomFactory;
};

LiveProtection &liveProtection()
{
    static auto *instance = new LiveProtection;
    return *instance;
}

void tick(LiveProtectionRandom &random)
{
    // Draw order is fixed: 0..2, boolean, 0..7; a toggle that is off makes no draw.
    if (KelvaneShieldService::adTrackerBlocker().value()) {
        auto &trackers = KelvaneShieldService::blockedTrackersCount();
        trackers = saturating::add(trackers.value(), random.nextInt(kTrackerDrawBound) + 1);
        if (random.nextBool()) {
            auto &ads = KelvaneShieldService::blockedAdsCount();
            ads = saturating::add(ads.value(), 1);
        }
    }
    if (KelvaneShieldService::antiMalwarePhishing().value() &&
        random.nextInt(kMalwareDrawBound) == 0) {
        auto &malware = KelvaneShieldService::blockedMalwareCount();
        malware = saturating::add(malware.value(), 1);
    }
    // Saved on every tick, without waiting.
    KelvaneShieldService::saveState();
}

} // namespace

void KelvaneShieldService::startLiveProtectionCounter()
{
    LiveProtection &state = liveProtection();
    stopLiveProtectionCounter();
    // Each start has its own generator, owned by its timer's tick.
    std::shared_ptr<LiveProtectionRandom> random =
        state.randomFactory ? state.randomFactory() : std::make_unique<SystemSeededRandom>();
    state.timer = new engine::time::PeriodicTimer;
    state.timer->start(kLiveProtectionPeriod, [random]() { tick(*random); });
}

void KelvaneShieldService::stopLiveProtectionCounter()
{
    LiveProtection &state = liveProtection();
    if (state.timer) {
        state.timer->stop();
        state.timer->deleteLater();
        state.timer = nullptr;
    }
}

bool KelvaneShieldService::isLiveProtectionRunning()
{
    const LiveProtection &state = liveProtection();
    return state.timer && state.timer->isActive();
}

void KelvaneShieldService::setRandomSourceForTesting(
    std::function<std::unique_ptr<LiveProtectionRandom>()> factory)
{
    liveProtection().randomFactory = std::move(factory);
}

} // namespace kelvane
