#include "core/screens/globe/globe_area.h"
#include "core/screens/globe/globe_frame_ticker.h"
#include "core/screens/globe/globe_server_card.h"
#include "core/screens/globe/globe_texture_loading.h"
#include "core/screens/globe/vpn_globe_screen.h"
#include "core/servers/globe_math.h"
#include "core/servers/world_texture.h"
#include "engine/ui/cross_fade.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/palette.h"
#include "engine/ui/theme.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <cmath>
#include <numbers>

using namespace kelvane;
using namespace std::chrono_literals;
using engine::ui::PageStack;

namespace {

const QSize kPageSize(440, 800);
const QString kHint = QStringLiteral("Drag to rotate • Tap a dot to select a location");

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits for every map decode started so far and delivers its result.
void finishTextureLoads()
{
    QThreadPool::globalInstance()->waitForDone();
    testsupport::waitUntil([]() { return false; }, 50);
}

// Pointer input straight to the area, at exact (fractional) positions.
void sendMouse(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void press(QWidget *w, QPointF at)
{
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

void moveTo(QWidget *w, QPointF at)
{
    sendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}

void release(QWidget *w, QPointF at)
{
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void tap(QWidget *w, QPointF at)
{
    press(w, at);
    release(w, at);
}

// A drag from `from` by `delta` in `steps` equal moves.
void drag(QWidget *w, QPointF from, QPointF delta, int steps = 10)
{
    press(w, from);
    for (int i = 1; i <= steps; ++i)
        moveTo(w, from + delta * (double(i) / steps));
    release(w, from + delta);
}

GlobeLayout layoutOf(const VpnGlobeScreen &page)
{
    return GlobeLayout::forSize(QSizeF(page.globeArea()->size()));
}

GlobeProjection projected(const VpnGlobeScreen &page, const VpnServer &server)
{
    const GlobeLayout layout = layoutOf(page);
    return GlobeMath::project(layout.center, server.latitude(), server.longitude(), page.rotation(),
                              page.tilt(), layout.radius);
}

const VpnServer &catalog(const QString &id)
{
    for (const VpnServer &server : availableServers()) {
        if (server.id() == id)
            return server;
    }
    qFatal("no server %s", qPrintable(id));
}

// A server whose marker lands on `offset` from the globe's centre with the starting angles, on
// the front face (the inverse of the projection).
VpnServer serverAt(const QString &id, QPointF offset, const GlobeLayout &layout)
{
    const double r = VpnGlobeScreen::kStartRotation;
    const double t = VpnGlobeScreen::kStartTilt;
    const double x1 = offset.x() / layout.radius;
    const double y2 = -offset.y() / layout.radius;
    const double depth = std::sqrt(1.0 - x1 * x1 - y2 * y2);
    const double y0 = y2 * std::cos(t) + depth * std::sin(t);
    const double z1 = -y2 * std::sin(t) + depth * std::cos(t);
    const double x0 = x1 * std::cos(r) - z1 * std::sin(r);
    const double z0 = x1 * std::sin(r) + z1 * std::cos(r);
    constexpr double degrees = 180.0 / std::numbers::pi;
    return VpnServer(id, QStringLiteral("Country ") + id, QStringLiteral("City ") + id, {}, 10,
                     std::asin(y0) * degrees, std::atan2(x0, z0) * degrees);
}

// A page shown at the window's size, on a page stack when `stack` is given.
QPointer<VpnGlobeScreen> openPage(QList<VpnServer> servers = availableServers(),
                                  VpnServer selected = availableServers().at(0),
                                  ServerSelectedCallback onSelected = {},
                                  PageStack *stack = nullptr)
{
    QPointer<VpnGlobeScreen> page =
        new VpnGlobeScreen(std::move(servers), std::move(selected), std::move(onSelected));
    if (stack) {
        stack->resize(kPageSize);
        stack->show();
        stack->push(page);
    } else {
        page->resize(kPageSize);
        page->show();
    }
    return page;
}

// Deletes what a test left open.
struct PageGuard
{
    QPointer<VpnGlobeScreen> page;
    ~PageGuard() { delete page.data(); }
};

QString bottomText(const VpnGlobeScreen &page, const QString &name)
{
    auto *label = page.bottomElement()->findChild<QLabel *>(name);
    if (!label && page.bottomElement()->objectName() == name)
        label = qobject_cast<QLabel *>(page.bottomElement());
    return label ? label->text() : QString();
}

} // namespace

class TestVpnGlobeScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { engine::ui::applyTheme(*qApp); }

    void cleanup()
    {
        finishTextureLoads();
        setWorldTextureLoaderForTesting({});
    }

    void opensAutoRotatingWithTheHint_data()
    {
        QTest::addColumn<int>("serverCount");
        QTest::addColumn<QString>("countText");
        QTest::newRow("catalog") << 11 << "11 locations";
        QTest::newRow("two servers") << 2 << "2 locations";
    }

    void opensAutoRotatingWithTheHint()
    {
        QFETCH(int, serverCount);
        QFETCH(QString, countText);
        const GlobeTexture decodedEarlier = sharedWorldTextureIfDecoded();
        PageGuard guard {openPage(availableServers().mid(0, serverCount))};
        VpnGlobeScreen &page = *guard.page;

        QCOMPARE(page.rotation(), -0.4);
        QCOMPARE(page.tilt(), -0.25);
        QVERIFY(page.autoRotate());
        QVERIFY(page.isTicking());
        QCOMPARE(page.lastTick(), 0us);
        QVERIFY(!page.focusedServer());
        // The map is still being decoded the first time; an earlier page's map comes at once.
        QCOMPARE(page.texture().get(), decodedEarlier.get());

        QCOMPARE(page.findChild<QLabel *>("appBarTitle")->text(), QStringLiteral("VPN Locations"));
        QCOMPARE(page.findChild<QLabel *>("globeLocationCount")->text(), countText);
        QVERIFY(page.findChild<QToolButton *>("backButton"));
        QCOMPARE(page.bottomElement()->objectName(), QStringLiteral("globeHint"));
        QCOMPARE(bottomText(page, "globeHint"), kHint);
        QCOMPARE(page.findChild<QLabel *>("globeHint")->textFormat(), Qt::PlainText);
        QVERIFY(page.globeArea()->width() > 0 && page.globeArea()->height() > 0);
        QCOMPARE(int(page.globeArea()->painter()->servers().size()), serverCount);
    }

    void ticksTurnTheGlobe_data()
    {
        QTest::addColumn<QList<qint64>>("ticksUs");
        QTest::addColumn<double>("turned");
        QTest::newRow("one second") << QList<qint64> {1'000'000} << 0.18;
        QTest::newRow("two frames") << QList<qint64> {16'000, 33'000} << 0.033 * 0.18;
        QTest::newRow("microseconds count") << QList<qint64> {2'000'001} << 2.000001 * 0.18;
        QTest::newRow("a late frame") << QList<qint64> {500'000, 4'500'000} << 4.5 * 0.18;
        QTest::newRow("same time again") << QList<qint64> {250'000, 250'000} << 0.25 * 0.18;
    }

    // Driven with explicit elapsed times; the event loop does not run, so the real ticker
    // stays out of it.
    void ticksTurnTheGlobe()
    {
        QFETCH(QList<qint64>, ticksUs);
        QFETCH(double, turned);
        PageGuard guard {new VpnGlobeScreen(availableServers(), availableServers().at(0), {})};
        for (qint64 us : ticksUs)
            guard.page->_onTick(std::chrono::microseconds(us));
        QCOMPARE(guard.page->lastTick(), std::chrono::microseconds(ticksUs.last()));
        QVERIFY2(qFuzzyCompare(guard.page->rotation(), -0.4 + turned),
                 qPrintable(QString::number(guard.page->rotation(), 'g', 17)));
        QCOMPARE(guard.page->tilt(), -0.25);
        QCOMPARE(guard.page->globeArea()->painter()->rotation(), guard.page->rotation());
    }

    // The frame ticker reports app time: sped up, a few real milliseconds turn it far.
    void tickerRunsInAppTime()
    {
        testsupport::TestEnvironment environment(100.0);
        PageGuard guard {openPage()};
        QVERIFY(testsupport::waitUntil([&]() { return guard.page->lastTick() >= 2s; }));
        const double seconds = std::chrono::duration<double>(guard.page->lastTick()).count();
        QVERIFY(qFuzzyCompare(guard.page->rotation(), -0.4 + seconds * 0.18));
    }

    void pressWithoutMovingStopsTheRotation()
    {
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        GlobeArea *area = page.globeArea();
        const QPointF corner(2, 2); // far from every marker and outside the disc
        for (const VpnServer &server : availableServers())
            QVERIFY(QLineF(projected(page, server).point, corner).length() > 24);

        press(area, corner);
        QVERIFY(!page.autoRotate()); // already on the press
        QVERIFY(!page.isTicking());
        release(area, corner);
        QVERIFY(!page.focusedServer());
        QCOMPARE(page.bottomElement()->objectName(), QStringLiteral("globeHint"));

        const double rotation = page.rotation();
        const int frames = area->frameRequests();
        page._onTick(10s);
        QCOMPARE(page.rotation(), rotation);
        QCOMPARE(area->frameRequests(), frames); // nothing new to draw
    }

    void dragTurnsAndTilts_data()
    {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("tilt");
        QTest::newRow("right") << QPointF(50, 0) << -0.4 + 0.4 << -0.25;
        QTest::newRow("left and up") << QPointF(-25, -20) << -0.4 - 0.2 << -0.25 + 0.16;
        QTest::newRow("down") << QPointF(0, 25) << -0.4 << -0.25 - 0.2;
        QTest::newRow("far up stops at 1.3") << QPointF(0, -1000) << -0.4 << 1.3;
        QTest::newRow("far down stops at -1.3") << QPointF(0, 1000) << -0.4 << -1.3;
        QTest::newRow("rotation has no limit") << QPointF(2000, 0) << -0.4 + 16.0 << -0.25;
    }

    void dragTurnsAndTilts()
    {
        QFETCH(QPointF, delta);
        QFETCH(double, rotation);
        QFETCH(double, tilt);
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        drag(page.globeArea(), QPointF(100, 100), delta);
        QVERIFY(!page.autoRotate());
        QVERIFY(!page.focusedServer()); // a drag is no tap
        QVERIFY2(std::abs(page.rotation() - rotation) < 1e-9,
                 qPrintable(QString::number(page.rotation())));
        QVERIFY2(std::abs(page.tilt() - tilt) < 1e-9, qPrintable(QString::number(page.tilt())));
    }

    // Right moves the front of the globe right; down brings the south pole forward.
    void dragDirectionsMatchTheProjection()
    {
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        const VpnServer front = catalog("11"); // Johannesburg faces the viewer at the start
        const VpnServer southPole("s", "South Pole", "", "", 0, -90, 0);
        const VpnServer northPole("n", "North Pole", "", "", 0, 90, 0);

        const GlobeProjection before = projected(page, front);
        page._handlePanUpdate(QPointF(30, 0));
        QVERIFY(projected(page, front).point.x() > before.point.x() + 20);

        const double south = projected(page, southPole).depth;
        const double north = projected(page, northPole).depth;
        page._handlePanUpdate(QPointF(0, 30));
        QVERIFY(projected(page, southPole).depth > south);
        QVERIFY(projected(page, northPole).depth < north);
    }

    void tapReachesMarkersCloserThan24_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("focuses");
        QTest::newRow("on the dot") << 0.0 << true;
        QTest::newRow("23 px") << 23.0 << true;
        QTest::newRow("23.9 px") << 23.9 << true;
        QTest::newRow("24 px") << 24.0 << false;
        QTest::newRow("30 px") << 30.0 << false;
    }

    void tapReachesMarkersCloserThan24()
    {
        QFETCH(double, distance);
        QFETCH(bool, focuses);
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        const VpnServer target = catalog("11"); // Johannesburg: on the front, far from the others
        const GlobeProjection marker = projected(page, target);
        QVERIFY(marker.depth > 0);
        const QPointF at = marker.point + QPointF(0, distance); // below it, towards no other
        QCOMPARE(QLineF(marker.point, at).length() < 24, focuses); // the fixture is what it says
        for (const VpnServer &other : availableServers()) {
            if (other.id() != target.id())
                QVERIFY(QLineF(projected(page, other).point, at).length() >= 24);
        }

        tap(page.globeArea(), at);
        QCOMPARE(page.focusedServer().has_value(), focuses);
        QVERIFY(!page.autoRotate()); // the press alone stops it
        if (focuses) {
            QCOMPARE(page.focusedServer()->id(), target.id());
            QCOMPARE(bottomText(page, "globeCardCountry"), QStringLiteral("South Africa"));
            QCOMPARE(bottomText(page, "globeCardDetails"), QStringLiteral("Johannesburg • 175 ms"));
        }
    }

    void farSideMarkersCannotBeTapped()
    {
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        const VpnServer tokyo = catalog("5");
        const GlobeProjection marker = projected(page, tokyo);
        QVERIFY(marker.depth < 0);
        page._handleTap(marker.point, QSizeF(page.globeArea()->size()));
        QVERIFY(!page.focusedServer());
        QVERIFY(page.autoRotate()); // a miss changes nothing at all
    }

    void nearestMarkerWinsEarlierOnATie_data()
    {
        QTest::addColumn<QList<QPointF>>("markers"); // offsets from the centre, ids "a", "b", …
        QTest::addColumn<QPointF>("tapOffset");
        QTest::addColumn<QString>("winner");
        const QList<QPointF> apart {{-5, 0}, {5, 0}}; // 10 px apart
        const QList<QPointF> twins {{0, 0}, {0, 0}};
        QTest::newRow("nearer the first") << apart << QPointF(-2, 0) << "a";
        QTest::newRow("nearer the second") << apart << QPointF(2, 0) << "b";
        QTest::newRow("nearer the second, off the line") << apart << QPointF(1, 6) << "b";
        QTest::newRow("tie goes to the earlier") << twins << QPointF(3, 4) << "a";
        QTest::newRow("tie, reached at the limit's edge") << twins << QPointF(0, 23.5) << "a";
    }

    void nearestMarkerWinsEarlierOnATie()
    {
        QFETCH(QList<QPointF>, markers);
        QFETCH(QPointF, tapOffset);
        QFETCH(QString, winner);
        const GlobeLayout layout = GlobeLayout::forSize(QSizeF(440, 600));
        QList<VpnServer> servers;
        for (qsizetype i = 0; i < markers.size(); ++i)
            servers.append(serverAt(QString(QChar('a' + int(i))), markers.at(i), layout));
        PageGuard guard {new VpnGlobeScreen(servers, servers.at(0), {})};
        VpnGlobeScreen &page = *guard.page;
        for (qsizetype i = 0; i < servers.size(); ++i) {
            const GlobeProjection p = GlobeMath::project(layout.center, servers.at(i).latitude(),
                                                         servers.at(i).longitude(), page.rotation(),
                                                         page.tilt(), layout.radius);
            QVERIFY(QLineF(p.point, layout.center + markers.at(i)).length() < 1e-9);
        }

        page._handleTap(layout.center + tapOffset, QSizeF(440, 600));
        QVERIFY(page.focusedServer());
        QCOMPARE(page.focusedServer()->id(), winner);
    }

    void cardFollowsTheFocus()
    {
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        GlobeArea *area = page.globeArea();

        tap(area, projected(page, catalog("11")).point);
        auto *first = qobject_cast<GlobeServerCard *>(page.bottomElement());
        QVERIFY(first);
        QCOMPARE(first->server().id(), QStringLiteral("11"));

        // Tapping the same marker again keeps the card; a miss keeps it too.
        tap(area, projected(page, catalog("11")).point);
        tap(area, QPointF(2, 2));
        QCOMPARE(page.bottomElement(), first);

        // Another marker: a new card fades in for it.
        tap(area, projected(page, catalog("1")).point);
        auto *second = qobject_cast<GlobeServerCard *>(page.bottomElement());
        QVERIFY(second && second != first);
        QCOMPARE(second->server().id(), QStringLiteral("1"));
        QCOMPARE(bottomText(page, "globeCardDetails"), QStringLiteral("São Paulo • 15 ms"));

        // The cross clears the focus and brings the hint back.
        QTest::mouseClick(second->findChild<QToolButton *>("globeCardCloseButton"), Qt::LeftButton);
        QVERIFY(!page.focusedServer());
        QCOMPARE(page.bottomElement()->objectName(), QStringLiteral("globeHint"));
        QCOMPARE(bottomText(page, "globeHint"), kHint);
        QVERIFY(!page.autoRotate()); // it never resumes
        flushDeletes();
    }

    // Only a change the painter cares about draws a new frame.
    void repaintsOnlyWhatChanged()
    {
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        GlobeArea *area = page.globeArea();
        const QPointF johannesburg = projected(page, catalog("11")).point;

        page._handlePanDown();
        int frames = area->frameRequests();
        page._onTick(5s);
        page._handlePanEnd();
        QCOMPARE(area->frameRequests(), frames);

        page._handleTap(johannesburg, QSizeF(area->size()));
        QCOMPARE(area->frameRequests(), ++frames); // focus set
        page._handleTap(johannesburg, QSizeF(area->size()));
        QCOMPARE(area->frameRequests(), frames); // the same focus again
        page._handlePanUpdate(QPointF(1, 0));
        QCOMPARE(area->frameRequests(), ++frames);
    }

    // Turning by itself, the page asks for a frame at the first display frame where some point
    // of the globe has moved by a device pixel since the last one it asked for, and at no other;
    // the area's painter always carries the exact angle of the latest tick.
    void aSlowTurnAsksForAFrameOncePerPixel_data()
    {
        QTest::addColumn<int>("tickMs");
        QTest::newRow("display frames") << 16;
        QTest::newRow("late frames") << 40;
    }

    void aSlowTurnAsksForAFrameOncePerPixel()
    {
        QFETCH(int, tickMs);
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        GlobeArea *area = page.globeArea();
        const QSizeF size(area->size());
        const qreal ratio = area->devicePixelRatioF();
        page._onTick(0us);
        // The next request is the first one this test drives; its angle is not known yet.
        const int first = area->frameRequests();
        page._onTick(std::chrono::microseconds(1'000'000));
        QCOMPARE(area->frameRequests(), first + 1); // a second's turn moves many pixels
        double requested = page.rotation();

        int ticks = 0;
        int frames = 0;
        for (qint64 us = 1'000'000 + tickMs * 1000; us <= 3'000'000; us += tickMs * 1000) {
            const int before = area->frameRequests();
            page._onTick(std::chrono::microseconds(us));
            ++ticks;
            QCOMPARE(area->painter()->rotation(), page.rotation());
            const double reach = GlobePainter::turnReach(requested, page.rotation(), size, ratio);
            if (reach >= 1.0) {
                QCOMPARE(area->frameRequests(), before + 1);
                requested = page.rotation();
                ++frames;
            } else {
                QCOMPARE(area->frameRequests(), before);
            }
        }
        // 0.18 rad/s at this radius moves a point about half a pixel per display frame, and
        // more than a pixel per 40 ms.
        if (tickMs == 16)
            QVERIFY2(frames > ticks / 3 && frames < ticks * 2 / 3,
                     qPrintable(QStringLiteral("%1 frames for %2 ticks").arg(frames).arg(ticks)));
        else
            QCOMPARE(frames, ticks);
        // Any other change still asks for a frame at once.
        const int before = area->frameRequests();
        page._handlePanDown();
        QCOMPARE(area->frameRequests(), before); // stopping alone draws nothing new
        page._handlePanUpdate(QPointF(0, -1));
        QCOMPARE(area->frameRequests(), before + 1);
    }

    // The page asks the ticker to come back just when the turn since the last frame asked for
    // reaches a device pixel: a millisecond earlier draws nothing, at that time a frame is due.
    void theNextTickComesWhenTheTurnReachesAPixel()
    {
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        GlobeArea *area = page.globeArea();
        const double pixelsPerSecond = GlobeLayout::forSize(QSizeF(area->size())).radius *
            area->devicePixelRatioF() * VpnGlobeScreen::kAutoRotationSpeed;
        page._onTick(0us);
        page._onTick(1s); // a frame at this size, to count the next pixel from
        std::chrono::microseconds at = 1s;
        for (int frame = 0; frame < 5; ++frame) {
            const std::chrono::microseconds wait = page._timeToNextFrame();
            QVERIFY2(std::abs(std::chrono::duration<double>(wait).count() * pixelsPerSecond - 1) <
                         1e-3,
                     qPrintable(QStringLiteral("%1 us").arg(wait.count())));
            const int before = area->frameRequests();
            page._onTick(at + wait - 1ms);
            QCOMPARE(area->frameRequests(), before);
            QVERIFY(page._timeToNextFrame() <= 1ms);
            page._onTick(at + wait);
            QCOMPARE(area->frameRequests(), before + 1);
            at += wait;
        }
        // Until the area has a frame at its size, nothing is known: a display frame's wait.
        area->resize(area->size() + QSize(10, 10));
        QCOMPARE(page._timeToNextFrame(), 0us);
    }

    // Turning by itself in real time, the page wakes about as often as a point moves a pixel
    // (some 32 times a second at this size), not at every display frame, and nearly every wake
    // draws a frame.
    void theTickerWakesOncePerPixelNotPerDisplayFrame()
    {
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        GlobeArea *area = page.globeArea();
        QVERIFY(testsupport::waitUntil([&]() { return page.texture() != nullptr; }));
        const double pixelsPerSecond = GlobeLayout::forSize(QSizeF(area->size())).radius *
            area->devicePixelRatioF() * VpnGlobeScreen::kAutoRotationSpeed;
        const int ticks = page.ticks();
        const int frames = area->frameRequests();
        const std::chrono::microseconds from = page.lastTick();
        QVERIFY(testsupport::waitUntil([&]() { return page.lastTick() >= from + 1s; }));
        const double seconds = std::chrono::duration<double>(page.lastTick() - from).count();
        const int woke = page.ticks() - ticks;
        const int drawn = area->frameRequests() - frames;
        // A busy machine makes wakes late and fewer, never more.
        QVERIFY2(woke <= pixelsPerSecond * seconds * 1.25 + 2,
                 qPrintable(QStringLiteral("%1 wakes in %2 s").arg(woke).arg(seconds)));
        QVERIFY2(drawn >= woke - 2,
                 qPrintable(QStringLiteral("%1 frames for %2 wakes").arg(drawn).arg(woke)));
    }

    void tickerWaitsAtLeastADisplayFrame_data()
    {
        QTest::addColumn<qint64>("appUs");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("realMs");
        QTest::newRow("nothing asked") << qint64(0) << 1.0 << 16;
        QTest::newRow("below a display frame") << qint64(9'000) << 1.0 << 16;
        QTest::newRow("a pixel's turn") << qint64(30'801) << 1.0 << 31;
        QTest::newRow("whole milliseconds") << qint64(45'000) << 1.0 << 45;
        QTest::newRow("sped up: still a display frame") << qint64(30'801) << 100.0 << 16;
        QTest::newRow("sped up a little") << qint64(100'000) << 2.0 << 50;
        QTest::newRow("negative") << qint64(-5) << 1.0 << 16;
        QTest::newRow("far off: bounded") << qint64(3'600'000'000) << 1.0 << 10'000;
    }

    void tickerWaitsAtLeastADisplayFrame()
    {
        QFETCH(qint64, appUs);
        QFETCH(double, speed);
        QFETCH(int, realMs);
        const double before = engine::time::speed();
        engine::time::setSpeed(speed);
        const int interval = GlobeFrameTicker::realIntervalMs(std::chrono::microseconds(appUs));
        engine::time::setSpeed(before);
        QCOMPARE(interval, realMs);
    }

    // A turned globe repaints the sphere and where markers can be, not the halo's outer part
    // and the page around it, and samples the sphere straight into the window's image.
    void aTurnRepaintsOnlyTheChangingArea()
    {
        struct RegionSpy : QObject
        {
            QRegion last;
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint) {
                    last = static_cast<QPaintEvent *>(event)->region();
                    ++paints;
                }
                return false;
            }
        };
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        GlobeArea *area = page.globeArea();
        RegionSpy spy;
        area->installEventFilter(&spy);
        // Held still (the ticker stops), so only the drag below makes a new frame.
        page._handlePanDown();
        QVERIFY(testsupport::waitUntil(
            [&]() { return page.texture() && area->painter()->lastFrame().textured; }));

        const int paints = spy.paints;
        page._handlePanUpdate(QPointF(1, 0));
        QVERIFY(testsupport::waitUntil([&]() { return spy.paints > paints; }));
        const QRect changing =
            area->painter()->changingArea(QSizeF(area->size()), area).intersected(area->rect());
        QCOMPARE(spy.last.boundingRect(), changing);
        QVERIFY(!spy.last.contains(QPoint(area->width() / 2, 0)));
        // Painted into the window's own image, the sphere is sampled there without a layer.
        QVERIFY(area->painter()->lastFrame().sphereInPlace);
    }

    void pickingFromTheCardClosesThePage_data()
    {
        QTest::addColumn<QString>("selectedId");
        QTest::addColumn<bool>("onStack");
        QTest::addColumn<QString>("buttonText");
        QTest::newRow("already selected, on the stack") << "11" << true << "Selected";
        QTest::newRow("another server, on the stack") << "1" << true << "Select";
        QTest::newRow("already selected, alone") << "11" << false << "Selected";
    }

    void pickingFromTheCardClosesThePage()
    {
        QFETCH(QString, selectedId);
        QFETCH(bool, onStack);
        QFETCH(QString, buttonText);
        PageStack stack;
        stack.setRoot(new QLabel(QStringLiteral("server list")));
        QList<VpnServer> picked;
        PageGuard guard {openPage(
            availableServers(), catalog(selectedId),
            [&](const VpnServer &server) { picked.append(server); }, onStack ? &stack : nullptr)};
        VpnGlobeScreen &page = *guard.page;
        QSignalSpy closed(&page, &VpnGlobeScreen::closed);

        tap(page.globeArea(), projected(page, catalog("11")).point);
        auto *button = page.bottomElement()->findChild<QPushButton *>("globeSelectButton");
        QVERIFY(button);
        QCOMPARE(button->text(), buttonText);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);

        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.first().id(), QStringLiteral("11"));
        QCOMPARE(closed.count(), 1);
        QVERIFY(page.isClosed());
        QVERIFY(!page.isTicking());
        QCOMPARE(stack.depth(), 0);
        flushDeletes();
        QVERIFY(guard.page.isNull());
    }

    void backArrowClosesThePage()
    {
        PageStack stack;
        stack.setRoot(new QLabel(QStringLiteral("server list")));
        bool picked = false;
        PageGuard guard {openPage(
            availableServers(), availableServers().at(0), [&](const VpnServer &) { picked = true; },
            &stack)};
        QSignalSpy closed(guard.page.data(), &VpnGlobeScreen::closed);
        QTest::mouseClick(guard.page->findChild<QToolButton *>("backButton"), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(stack.currentPage(), stack.root());
        flushDeletes();
        QVERIFY(guard.page.isNull());
        QVERIFY(!picked);
    }

    void textureLoadsWithoutWaiting_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("map read") << true;
        QTest::newRow("map unreadable: plain ocean") << false;
    }

    void textureLoadsWithoutWaiting()
    {
        QFETCH(bool, readable);
        QSemaphore go;
        const auto map = std::make_shared<const QImage>(QImage(64, 32, QImage::Format_RGB32));
        setWorldTextureLoaderForTesting([&go, map, readable]() -> GlobeTexture {
            go.acquire();
            return readable ? map : nullptr;
        });
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        const bool loadedEarly = page.texture() != nullptr;
        go.release();
        QVERIFY(!loadedEarly); // the page is up while the map is still being read
        finishTextureLoads();

        QCOMPARE(page.texture().get(), readable ? map.get() : nullptr);
        QCOMPARE(page.globeArea()->painter()->texture().get(), page.texture().get());
        page.grab();
        QCOMPARE(page.globeArea()->painter()->lastFrame().textured, readable);
        QCOMPARE(page.globeArea()->painter()->lastFrame().markers.size(), size_t(11));
    }

    // The embedded map is decoded once per process: every later page shows the same image from
    // its first frame, without a worker and without another copy.
    void embeddedMapIsDecodedOnce()
    {
        GlobeTexture first;
        {
            PageGuard guard {openPage()};
            QVERIFY(testsupport::waitUntil([&]() { return guard.page->texture() != nullptr; }));
            first = guard.page->texture();
        }
        QCOMPARE(sharedWorldTextureIfDecoded().get(), first.get());
        for (int opening = 0; opening < 3; ++opening) {
            PageGuard guard {openPage()};
            QCOMPARE(guard.page->texture().get(), first.get());
            QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
            guard.page->grab();
            QVERIFY(guard.page->globeArea()->painter()->lastFrame().textured);
        }
    }

    void closingReleasesTheMap_data()
    {
        QTest::addColumn<bool>("loadedFirst");
        QTest::addColumn<bool>("deleteAtOnce");
        QTest::newRow("deleted before the map was read") << false << true;
        QTest::newRow("closed before the map was read") << false << false;
        QTest::newRow("closed after the map was shown") << true << false;
    }

    void closingReleasesTheMap()
    {
        QFETCH(bool, loadedFirst);
        QFETCH(bool, deleteAtOnce);
        QSemaphore go;
        std::weak_ptr<const QImage> made;
        QAtomicInt reads = 0;
        setWorldTextureLoaderForTesting([&]() -> GlobeTexture {
            go.acquire();
            auto map = std::make_shared<const QImage>(QImage(64, 32, QImage::Format_RGB32));
            made = map;
            reads.fetchAndAddOrdered(1);
            return map;
        });
        QPointer<VpnGlobeScreen> page = openPage();
        if (loadedFirst) {
            go.release();
            QVERIFY(testsupport::waitUntil([&]() { return page->texture() != nullptr; }));
        }
        if (deleteAtOnce)
            delete page.data();
        else
            page->closePage();
        if (!loadedFirst)
            go.release();
        // Deliver the decoded map, but not yet the page's own deferred deletion.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
        if (!deleteAtOnce) {
            QVERIFY(page); // closed, not yet deleted: it holds no map and no frame
            QVERIFY(!page->texture());
            QVERIFY(!page->globeArea()->painter());
            // Nothing painted over the area any more: the page's background shows again.
            QVERIFY(!page->globeArea()->testAttribute(Qt::WA_OpaquePaintEvent));
        }
        QVERIFY(testsupport::waitUntil([&]() {
            flushDeletes();
            return page.isNull() && made.expired();
        }));
        QCOMPARE(reads.loadAcquire(), 1);
    }

    // A look at the page as the user first sees it, kept beside the test binary.
    void screenshotOfTheOpeningPage()
    {
        PageGuard guard {openPage()};
        VpnGlobeScreen &page = *guard.page;
        QVERIFY(testsupport::waitUntil([&]() { return page.texture() != nullptr; }));
        page._handlePanDown(); // hold the starting angles (a few milliseconds have turned it)
        const QImage shot = page.grab().toImage();
        const QString path = QCoreApplication::applicationDirPath() + "/vpn_globe_screen.png";
        QVERIFY(shot.save(path));
        qInfo("screenshot: %s", qPrintable(path));

        // The globe covers its area itself, the page's colour beyond the halo included.
        QVERIFY(page.globeArea()->testAttribute(Qt::WA_OpaquePaintEvent));
        const QPoint corner = page.globeArea()->geometry().topLeft() + QPoint(2, 2);
        QCOMPARE(shot.pixel(corner), engine::ui::palette::kBackground.rgb());

        const GlobeFrame &frame = page.globeArea()->painter()->lastFrame();
        QVERIFY(frame.textured);
        QVERIFY(frame.spherePixels > 0);
        int labels = 0;
        for (const GlobeMarker &marker : frame.markers)
            labels += marker.labelDrawn ? 1 : 0;
        QVERIFY(labels >= 3);

        // And with the card of a tapped server, once the cross-fade is over.
        tap(page.globeArea(), projected(page, catalog("11")).point);
        auto *fade = qobject_cast<engine::ui::CrossFade *>(page.bottomElement()->parentWidget());
        QVERIFY(fade);
        QVERIFY(testsupport::waitUntil([&]() { return !fade->isAnimating(); }));
        QVERIFY(page.grab().save(QCoreApplication::applicationDirPath() +
                                 "/vpn_globe_screen_card.png"));
    }
};

QTEST_MAIN(TestVpnGlobeScreen)
#include "test_vpn_globe_screen.moc"
