/*
 * Checks the globe painter as a whole: when a frame must be repainted, which pixels it touches and
 * what colours end up in them. Most tests paint into an image and read pixels back, often together
 * with the painter's record of its last frame, which tells whether the map was used and how many
 * sphere pixels were sampled. Flat two-colour maps make the expected colours predictable. Several
 * tests paint the same scene along two routes, or at two moments, and compare the images, because
 * callers rely on those pictures agreeing.
 */
#include "tests/core/servers/globe_fixtures.h"

#include <QPaintEngine>
#include <QTest>
#include <cmath>
#include <numbers>

using namespace kelvane;
using namespace globetest;

namespace {

// Builds a small map whose left half, longitudes -180 to 0, has one colour and whose right half
// has the other. Each call returns a new image object, which matters where painters are compared:
// two calls with equal colours still give different textures.
GlobeTexture halvesTexture(QRgb west, QRgb east)
{
    QImage image(64, 32, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 32; ++y)
            image.setPixel(x, y, x < 32 ? west : east);
    return std::make_shared<const QImage>(image);
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    // Each colour channel is compared on its own and alpha is ignored, so this suits only pixels
    // whose opacity is not in question.
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
        std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString describe(QRgb rgb)
{
    // Eight hexadecimal digits with leading zeros, alpha first, so a failure message reads like
    // the constants in these tests.
    return QStringLiteral("#%1").arg(rgb, 8, 16, QLatin1Char('0'));
}

} // namespace

class TestGlobePainter : public QObject
{
    Q_OBJECT

private slots:
    // Only a painter that differs in its rotation alone counts as turned, and how far a turn
    // moves a point scales with the radius in device pixels.
    void turnsAreToldApartFromOtherChanges()
    {
        const VpnServer selected = availableServers().at(0);
        const GlobeTexture texture = halvesTexture(0xFF00FF00, 0xFF0000FF);
        const GlobePainter previous(-0.4, -0.25, availableServers(), selected, {}, texture);
        QVERIFY(GlobePainter(-0.39, -0.25, availableServers(), selected, {}, texture)
                    .onlyTurnedFrom(previous));
        // No change at all also counts as a turn, one by zero, so a caller cannot take a true
        // result as proof that something moved.
        QVERIFY(GlobePainter(-0.4, -0.25, availableServers(), selected, {}, texture)
                    .onlyTurnedFrom(previous));
        QVERIFY(!GlobePainter(-0.39, -0.24, availableServers(), selected, {}, texture)
                     .onlyTurnedFrom(previous));
        // A rotation that is not a number is no turn, even though nothing else differs, since no
        // distance could be given for it.
        QVERIFY(!GlobePainter(std::nan(""), -0.25, availableServers(), selected, {}, texture)
                     .onlyTurnedFrom(previous));
        QVERIFY(!GlobePainter(-0.39, -0.25, availableServers(), selected, availableServers().at(3),
                              texture)
                     .onlyTurnedFrom(previous));
        QVERIFY(!GlobePainter(-0.39, -0.25, availableServers(), selected, {}, nullptr)
                     .onlyTurnedFrom(previous));

        const QSizeF size(200, 400); // radius 0.82 × 100
        // The reach is the turn in radians times the radius in device pixels: 0.01 × 82 = 0.82 at
        // ratio 1, and twice that at ratio 2. The next check swaps the angles, so the result must
        // not depend on the direction.
        QCOMPARE(GlobePainter::turnReach(0.5, 0.49, size, 1.0), 0.01 * 82);
        QCOMPARE(GlobePainter::turnReach(0.49, 0.5, size, 2.0), 0.01 * 82 * 2);
        // An unknown angle gives an infinite reach, so a check such as "moved less than a pixel"
        // fails rather than passes. An area without width has radius 0, and there even a large
        // turn moves nothing.
        QVERIFY(std::isinf(GlobePainter::turnReach(0.5, std::nan(""), size, 1.0)));
        QCOMPARE(GlobePainter::turnReach(0.5, 1.5, QSizeF(0, 10), 1.0), 0.0);
        // And back: the turn that moves a point by a given reach.
        QCOMPARE(GlobePainter::turnForReach(0.82, size, 1.0), 0.01);
        // One device pixel at ratio 2 takes 1 / 164, about 0.0061 radians. With radius 0 no turn
        // is large enough, hence the infinity in the check after it.
        QCOMPARE(GlobePainter::turnForReach(1.0, size, 2.0), 1.0 / (82 * 2));
        QVERIFY(std::isinf(GlobePainter::turnForReach(1.0, QSizeF(0, 10), 1.0)));
    }

    void shouldRepaint_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("repaint");
        // The next painter gets a shortened server list in all rows. The rows that expect no
        // repaint therefore also show that a different list alone does not cause one.
        QTest::newRow("nothing, other server list") << 0 << false;
        QTest::newRow("rotation") << 1 << true;
        QTest::newRow("tilt") << 2 << true;
        // NaN compares unequal even to itself, so two painters with this same rotation still count
        // as different.
        QTest::newRow("rotation not a number on both") << 3 << true;
        QTest::newRow("selected: a copy") << 4 << false;
        QTest::newRow("selected: an equal rebuilt value") << 5 << true;
        QTest::newRow("focused: set") << 6 << true;
        QTest::newRow("focused: a copy") << 7 << false;
        QTest::newRow("focused: an equal rebuilt value") << 8 << true;
        QTest::newRow("texture: loaded") << 9 << true;
        QTest::newRow("texture: another image, same pixels") << 10 << true;
        QTest::newRow("texture: same pointer") << 11 << false;
        QTest::newRow("background: set") << 12 << true;
    }

    void shouldRepaint()
    {
        QFETCH(int, change);
        const VpnServer selected = availableServers().at(0);
        const VpnServer focused = availableServers().at(4);
        const GlobeTexture texture = halvesTexture(0xFF00FF00, 0xFF0000FF);
        // Makes a server with the same field values but without copying the original object. The
        // rows using it expect a repaint where a plain copy expects none, so equal contents are
        // not enough to skip painting.
        const auto rebuilt = [](const VpnServer &s) {
            return VpnServer(s.id(), s.country(), s.city(), s.flag(), s.ping(), s.latitude(),
                             s.longitude());
        };

        double rotation = -0.4, tilt = -0.25;
        std::optional<VpnServer> previousFocus =
            change == 7 || change == 8 ? std::optional(focused) : std::nullopt;
        // Only the "loaded" row starts without a map. The next painter has one in all rows, so
        // this row covers the step from plain ocean to textured globe.
        GlobeTexture previousTexture = change == 9 ? nullptr : texture;
        if (change == 3)
            rotation = std::nan("");
        const GlobePainter previous(rotation, tilt, availableServers(), selected, previousFocus,
                                    previousTexture);

        VpnServer nextSelected = selected;
        std::optional<VpnServer> nextFocus = previousFocus;
        GlobeTexture nextTexture = texture;
        switch (change) {
        case 1:
            // Even a turn far too small to see asks for a repaint; deciding whether a turn is
            // worth drawing is left to the caller.
            rotation += 1e-9;
            break;
        case 2:
            tilt = -0.26;
            break;
        case 5:
            nextSelected = rebuilt(selected);
            break;
        case 6:
            nextFocus = focused;
            break;
        case 8:
            nextFocus = rebuilt(focused);
            break;
        case 10:
            // A second image object made from the first. The pixels are equal and only the pointer
            // differs, so this fails if textures are ever compared by content.
            nextTexture = std::make_shared<const QImage>(*texture);
            break;
        // Also reached by the rows whose difference is set up elsewhere (3, 9 and 12) and by those
        // that pass on plain copies and expect no repaint (0, 4, 7 and 11).
        default:
            break;
        }
        GlobePainter next(rotation, tilt, QList<VpnServer>(availableServers()).mid(0, 3),
                          nextSelected, nextFocus, nextTexture);
        if (change == 12)
            next.setBackground(Qt::black);
        QTEST(next.shouldRepaint(previous), "repaint");
    }

    // No texture yet, or one the sampler cannot take (beyond 16384 pixels a side): the plain
    // ocean, never an empty disc.
    void plainOceanWithoutAUsableTexture_data()
    {
        QTest::addColumn<QSize>("textureSize");
        QTest::newRow("no texture") << QSize();
        // One pixel past the limit, with the other side kept at 2 so that the image stays small.
        QTest::newRow("too wide") << QSize(16385, 2);
        QTest::newRow("too tall") << QSize(2, 16385);
    }

    void plainOceanWithoutAUsableTexture()
    {
        QFETCH(QSize, textureSize);
        GlobeTexture texture;
        // A default QSize is invalid, so the first row leaves the pointer null and takes the path
        // of a map that has not been loaded.
        if (textureSize.isValid()) {
            QImage image(textureSize, QImage::Format_RGB32);
            // A strong red, far from the ocean's blue: if the oversized map were sampled after
            // all, the centre pixel would give it away.
            image.fill(0xFFC00000);
            texture = std::make_shared<const QImage>(image);
        }
        GlobePainter painter(0, 0, {}, availableServers().at(0), std::nullopt, texture);
        const QImage image = render(painter);
        QVERIFY(!painter.lastFrame().textured);
        // The ocean under a faint highlight; the shade does not reach the centre.
        const QRgb centre = image.pixel(kCenter.toPoint());
        QVERIFY2(near(centre, 0xFF1A5F96, 8), qPrintable(describe(centre)));
    }

    void haloFadesOut()
    {
        GlobePainter painter(0, 0, {}, availableServers().at(0), std::nullopt, nullptr);
        // Painted on a transparent ground, so the alpha read back is the painter's own and not
        // that of a page behind it.
        const QImage image = render(painter, Qt::transparent);
        // Distances are in globe radii straight down from the centre: 1 is the rim, and larger
        // values lie in the halo or beyond it.
        const auto alphaAt = [&](double distance) {
            return qAlpha(image.pixel(int(kCenter.x()), int(kCenter.y() + distance * kRadius)));
        };
        QVERIFY(alphaAt(1.05) > alphaAt(1.2));
        QVERIFY(alphaAt(1.2) > 0);
        QCOMPARE(alphaAt(1.4), 0);
        const QRgb halo = image.pixel(int(kCenter.x()), int(kCenter.y() + 1.05 * kRadius));
        QVERIFY2(qBlue(halo) > qRed(halo), qPrintable(describe(halo)));
    }

    void textureShowsAtTheCentre_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRgb>("expected");
        // The centre of the disc shows longitude -rotation: west on the left of the map.
        QTest::newRow("western hemisphere") << 1.5 << qreal(1) << QRgb(0xFF00C000);
        // Worked through: rotation -1.5 puts longitude 1.5 rad, or 86°, at the centre. That is (86
        // + 180) / 360 = 0.74 of the map's width, column 47 of 64, in the eastern half.
        QTest::newRow("eastern hemisphere") << -1.5 << qreal(1) << QRgb(0xFFC00000);
        QTest::newRow("eastern hemisphere, 2x pixels") << -1.5 << qreal(2) << QRgb(0xFFC00000);
    }

    void textureShowsAtTheCentre()
    {
        QFETCH(double, rotation);
        QFETCH(qreal, ratio);
        QFETCH(QRgb, expected);
        GlobePainter painter(rotation, 0, {}, availableServers().at(0), std::nullopt,
                             halvesTexture(0xFF00C000, 0xFFC00000));
        const QImage image = render(painter, Qt::black, ratio);
        QVERIFY(painter.lastFrame().textured);
        // Every pixel touching the disc is sampled once, and nothing else.
        const double discPixels = std::numbers::pi * std::pow(kRadius * ratio, 2);
        // The allowance is 8 times the radius in device pixels, about the number of pixels a
        // circle of that radius passes through. Counting partly covered rim pixels as whole ones
        // stays within it, while sampling the disc twice or its whole bounding square does not.
        QVERIFY2(std::abs(painter.lastFrame().spherePixels - discPixels) < 4 * kRadius * ratio * 2,
                 qPrintable(QString::number(painter.lastFrame().spherePixels)));
        const QRgb centre = image.pixel((kCenter * ratio).toPoint());
        QVERIFY2(near(centre, expected, 12), qPrintable(describe(centre)));
        // Just inside the rim the map still shows; just outside, only the faint halo.
        const QPoint insideRim = (kCenter * ratio + QPointF(0, (kRadius - 3) * ratio)).toPoint();
        const QPoint outsideRim = (kCenter * ratio + QPointF(0, (kRadius + 3) * ratio)).toPoint();
        // With no tilt, the line straight down from the centre follows a single meridian, so the
        // colour expected at the centre holds down to the rim. The tolerance is wider than at the
        // centre because the shade darkens the map near the edge.
        QVERIFY2(near(image.pixel(insideRim), expected, 60),
                 qPrintable(describe(image.pixel(insideRim))));
        QVERIFY2(qRed(image.pixel(outsideRim)) < 20, qPrintable(describe(image.pixel(outsideRim))));
    }

    void degenerateInputsDrawNothing_data()
    {
        // Neither row sets a page colour. A painter that has one must still fill its area when the
        // globe itself cannot be drawn, which the next test covers.
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("rotation");
        QTest::newRow("empty area") << QSizeF(0, 0) << 0.0;
        QTest::newRow("not-a-number rotation") << kSize << std::nan("");
    }

    void degenerateInputsDrawNothing()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, rotation);
        GlobePainter painter(rotation, 0, availableServers(), availableServers().at(0),
                             std::nullopt, halvesTexture(0xFF00C000, 0xFFC00000));
        QImage image(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        // Painted directly rather than through the fixture, because the size given to the painter
        // has to differ from the size of the image.
        painter.paint(p, size);
        p.end();
        QCOMPARE(painter.lastFrame().spherePixels, 0);
        // The server list is not empty, so an empty marker record shows that painting stopped
        // before the markers were laid out.
        QVERIFY(painter.lastFrame().markers.empty());
        QImage untouched(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        untouched.fill(Qt::black);
        QCOMPARE(image, untouched);
    }

    // Given the page's colour, the painter covers every pixel of its area itself (the widget
    // paints nothing below it) with the picture it blends onto that colour without it, also
    // where nothing can be drawn and where device pixels are not whole logical ones.
    void opaquePainterCoversItsArea_data()
    {
        QTest::addColumn<bool>("textured");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("textured") << true << -0.4 << qreal(1);
        QTest::newRow("textured, ratio 1.5") << true << -0.4 << qreal(1.5);
        QTest::newRow("plain ocean") << false << -0.4 << qreal(1);
        QTest::newRow("not-a-number rotation") << true << std::nan("") << qreal(1);
    }

    void opaquePainterCoversItsArea()
    {
        QFETCH(bool, textured);
        QFETCH(double, rotation);
        QFETCH(qreal, ratio);
        constexpr QRgb kPage = 0xFF0A1628;
        const GlobeTexture texture = textured ? halvesTexture(0xFF00C000, 0xFFC0C0C0) : nullptr;
        // Paints the same scene in one of two ways: blended onto an image already filled with the
        // page's colour, or opaque with that colour handed to the painter. Apart from rounding,
        // the two pictures should be the same.
        const auto paint = [&](bool opaque) {
            GlobePainter painter(rotation, -0.25, availableServers(), availableServers().at(0),
                                 std::nullopt, texture);
            QImage image((kSize * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            // What the opaque painter leaves uncovered shows as magenta.
            image.fill(opaque ? 0xFFFF00FF : kPage);
            if (opaque)
                painter.setBackground(QColor::fromRgb(kPage));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            painter.paint(p, kSize);
            return image;
        };
        const QImage blended = paint(false);
        const QImage covered = paint(true);
        // A single uncovered pixel is enough to fail: magenta has a red of 255 against the page's
        // 10, a difference of 245 where 3 is allowed.
        int largest = 0;
        for (int y = 0; y < blended.height(); ++y) {
            for (int x = 0; x < blended.width(); ++x) {
                const QRgb a = blended.pixel(x, y), b = covered.pixel(x, y);
                largest =
                    std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // Composing the halo on the colour once rounds a step or two differently.
        QVERIFY2(largest <= 3, qPrintable(QString::number(largest)));
    }

    // An opaque painter on an image samples the sphere straight into it where nothing clips
    // the disc; the picture is the one the layer would have given, bit for bit.
    void samplingInPlaceGivesTheLayersPixels_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRect>("systemClip"); // in device pixels; empty: none
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("ratio 1") << qreal(1) << QPoint() << QRect() << true;
        QTest::newRow("ratio 1.5") << qreal(1.5) << QPoint() << QRect() << true;
        QTest::newRow("whole-pixel offset") << qreal(1) << QPoint(7, 3) << QRect() << true;
        QTest::newRow("disc beyond the image") << qreal(1) << QPoint(0, -150) << QRect() << false;
        // The system clip alone does not rule out sampling in place; what counts is whether it
        // cuts into the disc. This one leaves the whole disc visible, the next one cuts it in
        // half.
        QTest::newRow("system clip around the disc")
            << qreal(1) << QPoint() << QRect(20, 100, 400, 400) << true;
        QTest::newRow("system clip over half the disc")
            << qreal(1) << QPoint() << QRect(0, 0, 440, 300) << false;
    }

    void samplingInPlaceGivesTheLayersPixels()
    {
        QFETCH(qreal, ratio);
        QFETCH(QPoint, offset);
        QFETCH(QRect, systemClip);
        const GlobeTexture texture = halvesTexture(0xFF00C000, 0xFFC0C0C0);
        // Paints the scene once and reports which route the sphere took. The system clip applies
        // to both calls, so where it hides part of the disc it hides the same part in both images.
        const auto paint = [&](bool clipped, bool *inPlace) {
            GlobePainter painter(-0.4, -0.25, availableServers(), availableServers().at(0),
                                 availableServers().at(4), texture);
            painter.setBackground(QColor::fromRgb(0xFF0A1628));
            // The extra 16 pixels on each side length leave room for the whole-pixel offset of (7,
            // 3), so that row tests the shift and not a disc cut off by the image's edge.
            QImage image((kSize * ratio).toSize() + QSize(16, 16), QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::black);
            if (!systemClip.isEmpty()) // as a widget's repaint limits the window's image
                image.paintEngine()->setSystemClip(QRegion(systemClip));
            QPainter p(&image);
            p.translate(offset);
            if (clipped) // any clip sends the sphere through its layer
                p.setClipRect(QRectF(QPointF(-100, -100), kSize + QSizeF(200, 200)));
            painter.paint(p, kSize);
            *inPlace = painter.lastFrame().sphereInPlace;
            return image;
        };
        bool direct = false, layered = true;
        const QImage sampled = paint(false, &direct);
        const QImage copied = paint(true, &layered);
        QTEST(direct, "inPlace");
        // The clip used for the second picture is larger than the painted area and hides nothing.
        // It is there only to force the layer, so this check confirms that two different routes
        // are being compared.
        QVERIFY(!layered);
        // An exact comparison: a frame may switch route when a clip comes or goes, and a rounding
        // difference would show as a flicker.
        QCOMPARE(sampled, copied);
    }

    // Whatever differs between two frames of the same size lies within the two painters'
    // changing areas (so only those need repainting), and the halo's outer part and the page
    // beyond lie outside them. Swept over the turn, with labels of focused and selected servers
    // sliding past the rim on the right.
    void framesDifferOnlyInTheirChangingAreas_data()
    {
        QTest::addColumn<double>("tilt");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("level") << 0.0 << qreal(1);
        QTest::newRow("tilted") << -0.9 << qreal(1);
        QTest::newRow("ratio 2") << 0.4 << qreal(2);
    }

    void framesDifferOnlyInTheirChangingAreas()
    {
        QFETCH(double, tilt);
        QFETCH(qreal, ratio);
        const GlobeTexture texture = halvesTexture(0xFF00C000, 0xFFC0C0C0);
        const QList<VpnServer> servers = availableServers();
        // A frame is a function of its step alone. Step 3, for example, is turned by 45°, focuses
        // server 3 (if the list is that long) and has no map; step 4 is turned by 60°, has no
        // focus and shows the map again.
        const auto frame = [&](int step) {
            // Every other frame focuses another server and switches the map on or off.
            const std::optional<VpnServer> focused =
                step % 2 ? std::optional(servers.at(step % servers.size())) : std::nullopt;
            return GlobePainter(step * std::numbers::pi / 12, tilt, servers, servers.at(0), focused,
                                step % 3 ? texture : nullptr);
        };
        const QRect whole(QPoint(0, 0), (kSize * ratio).toSize());
        const QPoint aboveTheHalo(whole.center().x(), 0);
        int changedPixels = 0;
        GlobePainter before = frame(0);
        QImage a = render(before, Qt::black, ratio);
        // 24 steps of 15° make a full circle, so the servers pass both the left and the right rim
        // on their way round.
        for (int step = 1; step <= 24; ++step) {
            GlobePainter after = frame(step);
            const QImage b = render(after, Qt::black, ratio);
            // Both areas are needed: the old frame's covers what has to be erased, such as a label
            // that has moved away, and the new frame's covers what has to be drawn.
            const QRect logical =
                before.changingArea(kSize, &a).united(after.changingArea(kSize, &b));
            // The area is in logical pixels and the images are in device pixels. The ratios here
            // are whole numbers, so scaling the rectangle loses nothing to rounding.
            const QRect changing(logical.topLeft() * ratio, logical.size() * ratio);
            // Keeps the area honest: a rectangle covering the whole picture would pass the pixel
            // check below but would save no repainting.
            QVERIFY(!changing.contains(aboveTheHalo));
            for (int y = 0; y < a.height(); ++y) {
                const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
                const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
                for (int x = 0; x < a.width(); ++x) {
                    // Pixels are compared exactly, so a difference of one step in one channel
                    // already counts as a change that the area must contain.
                    if (lineA[x] == lineB[x])
                        continue;
                    ++changedPixels;
                    if (!changing.contains(x, y))
                        QFAIL(qPrintable(QStringLiteral("step %1: (%2, %3) changed outside %4")
                                             .arg(step)
                                             .arg(x)
                                             .arg(y)
                                             .arg(QDebug::toString(changing))));
                }
            }
            // The frame just painted becomes the old one, so neighbouring frames are compared
            // along the whole sweep and not each with the first.
            before = std::move(after);
            a = b;
        }
        // Guards against an empty success: if the frames were all the same, the check inside the
        // loops would never have run.
        QVERIFY(changedPixels > 0);
    }

    // The textured disc has no holes, also across the map's seam and near the rim.
    void texturedDiscIsWatertight_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("tilt");
        // A rotation of π brings longitude 180 to the front, where the map's left and right edges
        // meet. Sampling just past either edge would show up there as a line of wrong pixels.
        QTest::newRow("seam in front") << std::numbers::pi << 0.0;
        QTest::newRow("starting angles") << -0.4 << -0.25;
        QTest::newRow("north pole in front") << 0.3 << 1.3;
    }

    void texturedDiscIsWatertight()
    {
        QFETCH(double, rotation);
        QFETCH(double, tilt);
        // Both halves are white, so the whole disc should be bright and a dark pixel can only be a
        // place the map did not reach.
        GlobePainter painter(rotation, tilt, {}, availableServers().at(0), std::nullopt,
                             halvesTexture(0xFFFFFFFF, 0xFFFFFFFF));
        const QImage image = render(painter);
        int holes = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Measured from pixel centres, hence the added 0.5. The outermost 2 pixels are
                // left out, because the rim blends with what lies behind the globe and may be dark
                // without being a hole.
                if (std::hypot(x + 0.5 - kCenter.x(), y + 0.5 - kCenter.y()) > kRadius - 2)
                    continue;
                // White under the shade and highlight stays well above the ocean's red.
                holes += qRed(image.pixel(x, y)) < 150;
            }
        }
        QCOMPARE(holes, 0);
    }
};

// The painter draws text labels, so these tests need the GUI application object this macro sets up
// in a GUI build.
QTEST_MAIN(TestGlobePainter)
#include "test_globe_painter.moc"
