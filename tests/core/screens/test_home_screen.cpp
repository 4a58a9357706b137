// The home page's texts, colours and actions for each connection state, and the Shield summary
// following the Shield's values.
#include "core/screens/home/connection_path.h"
#include "core/screens/home/home_screen.h"
#include "core/screens/home/home_server_card.h"
#include "core/screens/home/shield_summary.h"
#include "core/screens/latency.h"
#include "core/services/shield_security_service.h"
#include "engine/ui/big_button.h"
#include "engine/ui/card.h"
#include "engine/ui/palette.h"
#include "tests/support/paint_counter.h"
#include "tests/support/test_environment.h"

#include <QLabel>
#include <QTest>
#include <limits>

using namespace kelvane;
using namespace std::chrono_literals;
namespace palette = engine::ui::palette;

namespace {

// The ping is the one value that varies between calls, so a colour that differs between two rows
// of latencyColours can come from nothing else in the server.
VpnServer serverWithPing(int ping)
{
    return VpnServer(QStringLiteral("x"), QStringLiteral("Testland"), QStringLiteral("Testville"),
                     QStringLiteral("🏳"), ping, 0, 0);
}

// A home screen on display, with both of its callbacks recorded: toggles counts presses of the
// main button, and tabs keeps the requested tab numbers in order. The lambdas capture this, so a
// fixture has to stay where it was built; each test makes it as a local and does not copy it.
struct HomeFixture
{
    explicit HomeFixture(const HomeScreenInputs &inputs)
        : screen(
              inputs, [this] { ++toggles; }, [this](int tab) { tabs << tab; })
    {
        screen.resize(440, 1400);
        screen.show();
    }
    int toggles = 0;
    QList<int> tabs;
    // Declared last on purpose of order: members are built top to bottom and destroyed bottom to
    // top, so toggles and tabs exist before the screen can call back and outlast it.
    HomeScreen screen;
};

} // namespace

class TestHomeScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The Shield's values are reached through static functions and so outlive a test. QTest runs
    // init and cleanup around each data row, which keeps counters written by one row, such as
    // those near the 64-bit limit, out of the next.
    void init() { KelvaneShieldService::resetForTesting(); }
    void cleanup() { KelvaneShieldService::resetForTesting(); }

    // Both rows share one set of expectations: without a connection, an address left over from an
    // earlier one must make no difference to the page.
    void notConnectedIgnoresClientIp_data()
    {
        QTest::addColumn<std::optional<QString>>("clientIp");
        QTest::newRow("no address") << std::optional<QString>();
        QTest::newRow("stale address") << std::optional<QString>(QStringLiteral("10.0.0.9"));
    }

    void notConnectedIgnoresClientIp()
    {
        QFETCH(std::optional<QString>, clientIp);
        // The braces fill connected, busy, server, duration and client address, in that order. The
        // 42 s is as stale as the address: with connected false the duration must read "--:--:--"
        // and not 00:00:42.
        HomeFixture f({false, false, availableServers().first(), 42s, clientIp});
        QCOMPARE(f.screen.statusText(), QStringLiteral("Not Protected"));
        QCOMPARE(f.screen.connectionPath()->tunnelStatus(), QStringLiteral("Standby"));
        QCOMPARE(f.screen.connectionPath()->lineColor(), palette::kBorder);
        QCOMPARE(f.screen.mainButton()->text(), QStringLiteral("Connect"));
        QCOMPARE(f.screen.mainButton()->variant(), engine::ui::BigButton::Variant::Green);
        QVERIFY(f.screen.mainButton()->isEnabled());
        QCOMPARE(f.screen.durationText(), QStringLiteral("--:--:--"));
        QCOMPARE(f.screen.vpnIpText(), QStringLiteral("Exposed"));
    }

    // The second column is what the address card must show. A backend that sends no address still
    // leaves the user connected, so the card falls back to a fixed label and does not say
    // "Exposed".
    void connectedShowsTimeAndAddress_data()
    {
        QTest::addColumn<std::optional<QString>>("clientIp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("address from the backend")
            << std::optional<QString>(QStringLiteral("10.10.7.8")) << QStringLiteral("10.10.7.8");
        QTest::newRow("no client_ip") << std::optional<QString>() << QStringLiteral("Kelvane IP");
    }

    void connectedShowsTimeAndAddress()
    {
        QFETCH(std::optional<QString>, clientIp);
        QFETCH(QString, shown);
        // 3725 s is 3600 + 2 * 60 + 5, so hours, minutes and seconds are all non-zero and differ
        // from one another; a swapped or dropped field would show in 01:02:05.
        HomeFixture f({true, false, availableServers().first(), 3725s, clientIp});
        QCOMPARE(f.screen.statusText(), QStringLiteral("Protected"));
        QCOMPARE(f.screen.connectionPath()->tunnelStatus(), QStringLiteral("Blindado"));
        QCOMPARE(f.screen.connectionPath()->lineColor(), palette::kGreen);
        QCOMPARE(f.screen.mainButton()->text(), QStringLiteral("Disconnect"));
        QCOMPARE(f.screen.mainButton()->variant(), engine::ui::BigButton::Variant::Red);
        QCOMPARE(f.screen.durationText(), QStringLiteral("01:02:05"));
        QCOMPARE(f.screen.vpnIpText(), shown);
        // The click takes the whole way from the button to the fixture's first callback. A count
        // of exactly 1 also rules out a press being reported twice.
        QTest::mouseClick(f.screen.mainButton(), Qt::LeftButton);
        QCOMPARE(f.toggles, 1);
    }

    // A user disconnect (or a server switch) keeps "Protected" until it has finished, while the
    // button is busy and ignores presses.
    void busyWhileConnectedStillProtected()
    {
        // With both flags true, the status text follows the connected flag while the button's text
        // and state follow the busy one.
        HomeFixture f({true, true, availableServers().first(), 10s, QStringLiteral("10.1.1.1")});
        QCOMPARE(f.screen.statusText(), QStringLiteral("Protected"));
        QCOMPARE(f.screen.mainButton()->text(), QStringLiteral("Connecting..."));
        QVERIFY(f.screen.mainButton()->isBusy());
        QVERIFY(!f.screen.mainButton()->isEnabled());
        // Qt gives a disabled widget no mouse presses, so the callback must not run. The click at
        // the end of the test brings the count to 1, not 2, which shows this press was dropped and
        // not merely held back.
        QTest::mouseClick(f.screen.mainButton(), Qt::LeftButton);
        QCOMPARE(f.toggles, 0);

        // The connection is gone but the work goes on: the tunnel gets its in-between text.
        // Clearing the busy flag as well, in the next call, brings back the ordinary page and a
        // usable button.
        f.screen.setInputs({false, true, availableServers().first(), 0s, {}});
        QCOMPARE(f.screen.connectionPath()->tunnelStatus(), QStringLiteral("Cifrando..."));
        f.screen.setInputs({false, false, availableServers().first(), 0s, {}});
        QCOMPARE(f.screen.statusText(), QStringLiteral("Not Protected"));
        QVERIFY(f.screen.mainButton()->isEnabled());
        QTest::mouseClick(f.screen.mainButton(), Qt::LeftButton);
        QCOMPARE(f.toggles, 1);
    }

    // While connected the shell restates every input each second; only the time has changed, so
    // only the time is drawn again: the rest of the page is not repainted (nor its fills split
    // across Qt's pooled threads).
    void aSecondConnectedRepaintsOnlyTheDuration()
    {
        const HomeScreenInputs connected {true, false, availableServers().first(), 42s,
                                          QStringLiteral("10.10.7.8")};
        HomeFixture f(connected);
        // The first display paints every widget. It has to be over before the counter is installed
        // below, or those paints would be counted as if the second update had caused them.
        QVERIFY(QTest::qWaitForWindowExposed(&f.screen));
        QTest::qWait(0); // the first frame
        auto *duration = f.screen.findChild<QWidget *>(QStringLiteral("durationCard"));
        QVERIFY(duration);
        QLabel *time = nullptr;
        // The label is picked by the text it shows now, so this search must come before setInputs
        // turns 00:00:42 into 00:00:43. The pointer stays usable afterwards because the page
        // updates its label in place.
        for (QLabel *label : duration->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("00:00:42"))
                time = label;
        }
        QVERIFY(time);
        testsupport::PaintCounter counter(&f.screen);

        // A copy with a single field changed: any other widget that repaints does so because it
        // was handed a value equal to the one it already had.
        HomeScreenInputs next = connected;
        next.connectionDuration = 43s;
        f.screen.setInputs(next);
        // A repaint is asked for now and carried out later by the event loop, hence the retrying
        // check. Only after the time has been painted does it mean something that the other
        // widgets were not.
        QTRY_VERIFY(counter.paints(time) > 0);
        QCOMPARE(f.screen.durationText(), QStringLiteral("00:00:43"));
        QCOMPARE(
            counter.paintedAmong({QStringLiteral("statusEmblem"), QStringLiteral("statusPill"),
                                  QStringLiteral("connectionPath"),
                                  QStringLiteral("homeServerCard"), QStringLiteral("connectButton"),
                                  QStringLiteral("vpnIpCard"), QStringLiteral("shieldSummary")}),
            QStringList());
    }

    // The rows sit around the carries: 59 s stays in the seconds, 60 s moves into the minutes.
    // 360000 s is 100 * 3600, so the hours grow to three digits and neither wrap nor turn into
    // days.
    void formatDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00:00");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("00:00:59");
        QTest::newRow("60 s") << qint64(60) << QStringLiteral("00:01:00");
        QTest::newRow("3725 s") << qint64(3725) << QStringLiteral("01:02:05");
        QTest::newRow("100 h") << qint64(360000) << QStringLiteral("100:00:00");
    }

    void formatDuration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(HomeScreen::_formatDuration(std::chrono::seconds(seconds)), expected);
    }

    // The rows lie on both sides of each change of colour: 59 is still green, 60 already orange,
    // 99 still orange, 100 already red.
    void latencyColours_data()
    {
        QTest::addColumn<int>("ping");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("59") << 59 << palette::kGreen;
        QTest::newRow("60") << 60 << palette::kOrange;
        QTest::newRow("99") << 99 << palette::kOrange;
        QTest::newRow("100") << 100 << palette::kRed;
    }

    void latencyColours()
    {
        QFETCH(int, ping);
        QFETCH(QColor, colour);
        QCOMPARE(latencyColor(ping), colour);
        // The free function and the server card are held to the same colour, so the card cannot
        // drift to limits of its own.
        HomeFixture f({false, false, serverWithPing(ping), 0s, {}});
        QCOMPARE(f.screen.serverCard()->latencyColor(), colour);
        QCOMPARE(latencyText(ping), QString::number(ping) + QStringLiteral(" ms"));
    }

    // The summary follows the Shield's values without a rebuild of the page.
    void shieldSummaryFollowsTheShield()
    {
        // The screen is built before the counters change and read straight after, with no event
        // loop in between, so the summary has to update during the assignment itself. The total is
        // 5 + 2 + 10 = 17.
        HomeFixture f({false, false, availableServers().first(), 0s, {}});
        KelvaneShieldService::blockedAdsCount() = 5;
        KelvaneShieldService::blockedMalwareCount() = 2;
        KelvaneShieldService::blockedTrackersCount() = 10;
        QCOMPARE(f.screen.shieldSummary()->blockedText(), QStringLiteral("17 Bloqueios"));
        QCOMPARE(f.screen.shieldSummary()->statusText(), QStringLiteral("DNS Anti-Phishing Ativo"));

        KelvaneShieldService::antiMalwarePhishing() = false;
        QCOMPARE(f.screen.shieldSummary()->statusText(), QStringLiteral("Desativado"));
        KelvaneShieldService::antiMalwarePhishing() = true;
        QCOMPARE(f.screen.shieldSummary()->statusText(), QStringLiteral("DNS Anti-Phishing Ativo"));
    }

    // Stored counters near the 64-bit limit: the total stops at the limit instead of wrapping.
    void shieldTotalSaturates_data()
    {
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        QTest::addColumn<qint64>("trackers");
        QTest::addColumn<qint64>("ads");
        QTest::addColumn<qint64>("malware");
        QTest::addColumn<qint64>("total");
        QTest::newRow("trackers at the limit") << kMax << qint64(1) << qint64(1) << kMax;
        // kMax / 2 rounds down to 2^62 - 1, so each half is 2^62 and their sum is 2^63, just one
        // above the limit: the smallest possible overflow.
        QTest::newRow("two large halves") << kMax / 2 + 1 << kMax / 2 + 1 << qint64(0) << kMax;
        // Trackers and ads together still fit; the third counter passes the limit. Guarding a
        // single addition would not be enough.
        QTest::newRow("malware tips it over") << kMax - 1 << qint64(0) << qint64(5) << kMax;
        // The lower end: one less than kMin would wrap round to a huge positive total, so the sum
        // has to stop at kMin too.
        QTest::newRow("negative stored values") << kMin << qint64(-1) << qint64(-1) << kMin;
        QTest::newRow("ordinary") << qint64(1248) << qint64(412) << qint64(19) << qint64(1679);
    }

    void shieldTotalSaturates()
    {
        QFETCH(qint64, trackers);
        QFETCH(qint64, ads);
        QFETCH(qint64, malware);
        QFETCH(qint64, total);
        KelvaneShieldService::blockedAdsCount() = ads;
        KelvaneShieldService::blockedMalwareCount() = malware;
        KelvaneShieldService::blockedTrackersCount() = trackers;
        // Here the counters are set before the screen exists, so the summary must read them when
        // it is built and cannot rely on a change being announced.
        HomeFixture f({false, false, availableServers().first(), 0s, {}});
        QCOMPARE(f.screen.shieldSummary()->blockedText(),
                 QString::number(total) + QStringLiteral(" Bloqueios"));
    }

    void entryCardsSwitchTabs()
    {
        HomeFixture f({false, false, availableServers().first(), 0s, {}});
        for (const char *name : {"esimEntryCard", "privateAiEntryCard"}) {
            auto *card = f.screen.findChild<engine::ui::Card *>(QLatin1String(name));
            QVERIFY(card);
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, 10));
        }
        // The list checks the numbers and the order of the clicks together: the eSIM card asks for
        // tab 2, the private AI card for tab 3, once each.
        QCOMPARE(f.tabs, QList<int>({2, 3}));
    }
};

// QTEST_MAIN supplies a main with the QApplication that widgets need. The .moc include follows
// because a Q_OBJECT class defined in a .cpp needs its meta-object code in the same unit.
QTEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
