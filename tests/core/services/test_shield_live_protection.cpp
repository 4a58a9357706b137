/*
 * Drives the shield service's periodic counter at 100 times normal speed, with scripted draws in
 * place of chance. Each tick draws, raises the counters and saves, so tests wait for the state
 * file or the log of draws to learn that a tick has happened, then stop the timer before the next
 * one. The service's state is static and outlives each test, so it is reset on both sides of every
 * test. Toggles, starting counts and scripts are set before the counter starts.
 */
#include "core/services/shield_security_service.h"
#include "engine/time.h"
#include "tests/core/services/service_test_support.h"
#include "tests/support/test_environment.h"

#include <QTest>
#include <limits>
#include <memory>

using namespace kelvane;
using testsupport::TestEnvironment;
using testsupport::waitUntil;
using Shield = KelvaneShieldService;

namespace {

const QString kFile = QStringLiteral("kelvane_shield_state.json");
constexpr int kBoolDraw = -1; // how a boolean draw appears in the log of draws
// One 7 s period at the test speed of 100 is 70 ms of real time.
constexpr int kRealPeriodMs = 70;

// Answers draws from a script and records what was asked, shared with the test.
class ScriptedRandom : public LiveProtectionRandom
{
public:
    ScriptedRandom(QList<int> answers, std::shared_ptr<QList<int>> asked)
        : _answers(std::move(answers)), _asked(std::move(asked))
    {
    }
    // Logs the bound and then wraps the answer into range, so with bound 8 a scripted 5 stays 5
    // and a 9 would become 1. Answers should not be negative, because % would keep the sign.
    int nextInt(int bound) override
    {
        *_asked << bound;
        return next() % bound;
    }
    // Takes its answer from the same queue as nextInt, so a script lists both kinds of draw in the
    // order they are asked for.
    bool nextBool() override
    {
        *_asked << kBoolDraw;
        return next() != 0;
    }

private:
    // A script that has run out goes on answering 0, which is the lowest number or false.
    int next() { return _answers.isEmpty() ? 0 : _answers.takeFirst(); }
    QList<int> _answers;
    std::shared_ptr<QList<int>> _asked;
};

// Installs a factory, not a single source: each source made from it starts with its own copy of
// the script, while all of them write to the one log returned here.
std::shared_ptr<QList<int>> scriptDraws(const QList<int> &answers)
{
    auto asked = std::make_shared<QList<int>>();
    Shield::setRandomSourceForTesting(
        [answers, asked]() { return std::make_unique<ScriptedRandom>(answers, asked); });
    return asked;
}

// Lets the event loop run for `ms` of real time.
void runFor(int ms)
{
    // The condition is never true, so the wait lasts its whole time and its result is of no
    // interest.
    waitUntil([] { return false; }, ms);
}

} // namespace

class TestShieldLiveProtection : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>(100.0);
        Shield::resetForTesting();
    }
    void cleanup()
    {
        // The service is reset while its environment still exists, the reverse of the order in
        // init.
        Shield::resetForTesting();
        env.reset();
    }

    void oneTick_data()
    {
        QTest::addColumn<bool>("adTracker");
        QTest::addColumn<bool>("antiMalware");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<qint64>("trackers");
        QTest::addColumn<qint64>("malware");
        QTest::addColumn<qint64>("ads");

        // Counters start at 1248, 19 and 412. The draw below 3 adds itself plus one to the
        // trackers (2 gives 1251), a true boolean adds one ad (413), and a 0 from the draw below 8
        // adds one malware (20).
        QTest::newRow("both on, highest draws")
            << true << true << QList<int> {2, 1, 0} << QList<int> {3, kBoolDraw, 8} << qint64(1251)
            << qint64(20) << qint64(413);
        QTest::newRow("both on, lowest draws")
            << true << true << QList<int> {0, 0, 5} << QList<int> {3, kBoolDraw, 8} << qint64(1249)
            << qint64(19) << qint64(412);
        // With the first two draws skipped, the only answer goes to the draw below 8, and its 0
        // counts as a hit.
        QTest::newRow("ad blocker off: only the malware draw")
            << false << true << QList<int> {0} << QList<int> {8} << qint64(1248) << qint64(20)
            << qint64(412);
        QTest::newRow("malware off: no third draw")
            << true << false << QList<int> {1, 1} << QList<int> {3, kBoolDraw} << qint64(1250)
            << qint64(19) << qint64(413);
        QTest::newRow("both off: no draws, still saved")
            << false << false << QList<int> {} << QList<int> {} << qint64(1248) << qint64(19)
            << qint64(412);
    }

    void oneTick()
    {
        QFETCH(bool, adTracker);
        QFETCH(bool, antiMalware);
        QFETCH(QList<int>, answers);
        Shield::adTrackerBlocker() = adTracker;
        Shield::antiMalwarePhishing() = antiMalware;
        const auto asked = scriptDraws(answers);

        Shield::startLiveProtectionCounter();
        QVERIFY(Shield::isLiveProtectionRunning());
        // The first tick comes one full period after the start: nothing yet.
        runFor(kRealPeriodMs / 3);
        // 70 / 3 is 23 ms, well inside the first period, so a file here would mean a tick at the
        // start.
        QVERIFY(!env->hasDocument(kFile));
        // Every tick saves, so the file appears with the first one.
        QVERIFY(waitUntil([&] { return env->hasDocument(kFile); }));
        // Stopped as soon as the file is seen: a second tick would add more draws and spoil the
        // exact counts.
        Shield::stopLiveProtectionCounter();

        QTEST(*asked, "asked");
        QTEST(Shield::blockedTrackersCount().value(), "trackers");
        QTEST(Shield::blockedMalwareCount().value(), "malware");
        QTEST(Shield::blockedAdsCount().value(), "ads");
        // The file must hold the new counts, so the save has to come after the counting within a
        // tick.
        const json stored = servicetest::storedJson(*env, kFile);
        QTEST(stored["blockedTrackersCount"].get<qint64>(), "trackers");
        QTEST(stored["blockedMalwareCount"].get<qint64>(), "malware");
        QTEST(stored["blockedAdsCount"].get<qint64>(), "ads");
    }

    void countersStopAtTheirLimit()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        // A draw of 2 asks for three more trackers with room for one, and the ads are already
        // full; both must end at the maximum without overflowing.
        Shield::blockedTrackersCount() = max - 1;
        Shield::blockedAdsCount() = max;
        scriptDraws({2, 1, 5});
        Shield::startLiveProtectionCounter();
        QVERIFY(waitUntil([&] { return env->hasDocument(kFile); }));
        Shield::stopLiveProtectionCounter();
        QCOMPARE(Shield::blockedTrackersCount().value(), max);
        QCOMPARE(Shield::blockedAdsCount().value(), max);
    }

    void savesOnEveryTick()
    {
        // With both toggles off no counter changes, so each new file can only come from the tick
        // itself. Removing it after each round makes the next wait depend on a new tick.
        Shield::adTrackerBlocker() = false;
        Shield::antiMalwarePhishing() = false;
        scriptDraws({});
        Shield::startLiveProtectionCounter();
        for (int tick = 0; tick < 3; ++tick) {
            QVERIFY(waitUntil([&] { return env->hasDocument(kFile); }));
            QVERIFY(QFile::remove(env->documentPath(kFile)));
        }
        Shield::stopLiveProtectionCounter();
    }

    void countersOnlyGrowWithTheSystemGenerator()
    {
        Shield::startLiveProtectionCounter();
        QVERIFY(waitUntil([&] { return env->hasDocument(kFile); }));
        Shield::stopLiveProtectionCounter();
        const qint64 trackers = Shield::blockedTrackersCount().value();
        // One tick adds 1 to 3 trackers, hence 1249 to 1251. Ads and malware may stay the same, so
        // they get only a lower bound.
        QVERIFY2(trackers >= 1249 && trackers <= 1251, qPrintable(QString::number(trackers)));
        QVERIFY(Shield::blockedAdsCount().value() >= 412);
        QVERIFY(Shield::blockedMalwareCount().value() >= 19);
    }

    void twoStartsLeaveOneTimer()
    {
        const auto asked = scriptDraws({0, 0, 1});
        Shield::startLiveProtectionCounter();
        Shield::startLiveProtectionCounter();
        QVERIFY(waitUntil([&] { return !asked->isEmpty(); }));
        Shield::stopLiveProtectionCounter();
        QVERIFY(!Shield::isLiveProtectionRunning());
        // A timer left over from the first start would go on ticking after the stop.
        runFor(kRealPeriodMs * 3);
        // One tick makes three draws; a second timer would have logged more.
        QCOMPARE(asked->size(), 3);
        QCOMPARE(Shield::blockedTrackersCount().value(), 1249);
    }

    void restartBeginsAFullPeriod()
    {
        // Slower time here (a 700 ms period) leaves room for a busy machine.
        engine::time::setSpeed(10.0);
        // The restart comes at 466 ms and the check at about 932 ms after the first start. The
        // first timer would have fired at 700 ms, but the second is only 466 ms into its period.
        constexpr int period = kRealPeriodMs * 10;
        const auto asked = scriptDraws({});
        Shield::startLiveProtectionCounter();
        runFor(period * 2 / 3);
        Shield::startLiveProtectionCounter();
        runFor(period * 2 / 3);
        QVERIFY(asked->isEmpty());
        QVERIFY(waitUntil([&] { return !asked->isEmpty(); }));
        Shield::stopLiveProtectionCounter();
    }

    void stopWithoutStartDoesNothing()
    {
        Shield::stopLiveProtectionCounter();
        Shield::stopLiveProtectionCounter();
        QVERIFY(!Shield::isLiveProtectionRunning());
        // Two whole periods pass, enough for a timer started by mistake to save a file.
        runFor(kRealPeriodMs * 2);
        QVERIFY(!env->hasDocument(kFile));
    }

    void stopFromAListenerDuringATick()
    {
        scriptDraws({2, 1, 0});
        QObject context;
        // The listener runs inside the tick, when the trackers change, so the stop arrives before
        // the tick has saved.
        Shield::blockedTrackersCount().subscribe(
            &context, [](const qint64 &) { Shield::stopLiveProtectionCounter(); });
        Shield::startLiveProtectionCounter();
        QVERIFY(waitUntil([&] { return env->hasDocument(kFile); }));
        QVERIFY(!Shield::isLiveProtectionRunning());
        // The tick still finished its work after the stop.
        QCOMPARE(Shield::blockedMalwareCount().value(), 20);
    }
};

QTEST_GUILESS_MAIN(TestShieldLiveProtection)
#include "test_shield_live_protection.moc"
