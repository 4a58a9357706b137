#include "core/servers/globe_painter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

using namespace kelvane;

namespace {

const QSizeF kSize(440, 600);
const QPointF kCenter(220, 300);
constexpr double kRadius = 0.82 * 220;

VpnServer server(const QString &id, double latitude, double longitude)
{
    return VpnServer(id, QStringLiteral("Country ") + id, "City", "", 10, latitude, longitude);
}

// Paints at the globe's logical size; the image has `ratio` device pixels per logical pixel.
QImage render(GlobePainter &painter, Qt::GlobalColor background = Qt::black, qreal ratio = 1)
{
    QImage image((kSize * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter p(&image);
    painter.paint(p, kSize);
    return image;
}

const GlobeMarker &markerFor(const GlobePainter &painter, const QString &id)
{
    for (const GlobeMarker &marker : painter.lastFrame().markers) {
        if (marker.server.id() == id)
            return marker;
    }
    qFatal("no marker for %s", qPrintable(id));
}

int indexOf(const GlobePainter &painter, const QString &id)
{
    const auto &markers = painter.lastFrame().markers;
    for (size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].server.id() == id)
            return int(i);
    }
    return -1;
}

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
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
        std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString describe(QRgb rgb)
{
    return QStringLiteral("#%1").arg(rgb, 8, 16, QLatin1Char('0'));
}

} // namespace

class TestGlobePainter : public QObject
{
    Q_OBJECT

private slots:
    void farSideMarkerIsASmallFaintDot()
    {
        const VpnServer selected = server("front", 0, 0);
        GlobePainter painter(0, 0, {server("far", 10, 180), selected}, selected, std::nullopt,
                             nullptr);
        render(painter);
        const GlobeMarker &far = markerFor(painter, "far");
        QVERIFY(far.back);
        QCOMPARE(far.dotRadius, 3.0);
        QCOMPARE(far.dotAlpha, 46);
        QCOMPARE(far.colour, QColor(0xFF, 0x52, 0x52));
        QVERIFY(!far.glow);
        QVERIFY(!far.ring);
        QVERIFY(!far.labelDrawn);
        QVERIFY(far.labelBox.isNull());
    }

    void markerStyles_data()
    {
        QTest::addColumn<bool>("isSelected");
        QTest::addColumn<bool>("isFocused");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("focusRing");
        QTest::addColumn<bool>("strongLabel");
        const QColor red(0xFF, 0x52, 0x52), blue(0x3B, 0x82, 0xF6);
        QTest::newRow("ordinary") << false << false << 5.0 << red << false << false;
        QTest::newRow("selected") << true << false << 7.0 << blue << false << true;
        QTest::newRow("focused") << false << true << 7.0 << red << true << true;
        QTest::newRow("selected and focused") << true << true << 7.0 << blue << true << true;
    }

    void markerStyles()
    {
        QFETCH(bool, isSelected);
        QFETCH(bool, isFocused);
        const VpnServer marker = server("m", 20, 10);
        const VpnServer other = server("other", -40, -60);
        GlobePainter painter(0, 0, {marker, other}, isSelected ? marker : other,
                             isFocused ? std::optional(marker) : std::nullopt, nullptr);
        render(painter);
        const GlobeMarker &drawn = markerFor(painter, "m");
        QVERIFY(!drawn.back);
        QTEST(drawn.dotRadius, "radius");
        QTEST(drawn.colour, "colour");
        QCOMPARE(drawn.dotAlpha, 255);
        QVERIFY(drawn.glow);
        QVERIFY(drawn.ring);
        QTEST(drawn.focusRing, "focusRing");
        QTEST(drawn.strongLabel, "strongLabel");
        QVERIFY(drawn.labelDrawn);
        // The box starts 3 px right of the dot and is centred on the marker's height.
        QCOMPARE(drawn.labelBox.left(), drawn.offset.x() + drawn.dotRadius + 3);
        QVERIFY(std::abs(drawn.labelBox.center().y() - drawn.offset.y()) < 1e-9);
        QCOMPARE(drawn.labelBox.height(), (drawn.strongLabel ? 12.5 : 11.0) + 4.8);
    }

    // The selected marker lies farther back than the ordinary one next to it, yet comes last
    // and keeps its label although the labels overlap.
    void selectedMarkerIsDrawnLastWithItsLabel()
    {
        const VpnServer selected = server("selected", 0, -4);
        GlobePainter painter(0, 0, {selected, server("near", 0, 0), server("far", 0, 100)},
                             selected, std::nullopt, nullptr);
        render(painter);
        QCOMPARE(indexOf(painter, "selected"), 2);
        QCOMPARE(indexOf(painter, "far"), 0);
        const GlobeMarker &near = markerFor(painter, "near");
        const GlobeMarker &chosen = markerFor(painter, "selected");
        QVERIFY(chosen.z < near.z);
        QVERIFY(near.labelDrawn);
        QVERIFY(chosen.labelDrawn);
        QVERIFY(chosen.labelBox.intersects(near.labelBox));
    }

    void focusedMarkerComesAfterOrdinaryOnes()
    {
        const VpnServer focused = server("focused", 0, -30);
        const VpnServer selected = server("elsewhere", 0, 170);
        GlobePainter painter(0, 0, {focused, server("a", 0, 0), selected, server("b", 0, 30)},
                             selected, focused, nullptr);
        render(painter);
        QCOMPARE(indexOf(painter, "focused"), 3);
        QCOMPARE(indexOf(painter, "elsewhere"), 2); // selected: emphasized though behind
    }

    // Ordinary markers go farthest first, and the first placed label wins.
    void overlappingLabelsKeepTheFartherOne()
    {
        GlobePainter painter(0, 0, {server("near", 0, 0), server("far", 0, 3)},
                             server("elsewhere", -60, 120), std::nullopt, nullptr);
        render(painter);
        QCOMPARE(indexOf(painter, "far"), 0);
        QCOMPARE(indexOf(painter, "near"), 1);
        const GlobeMarker &far = markerFor(painter, "far");
        const GlobeMarker &near = markerFor(painter, "near");
        QVERIFY(far.labelDrawn);
        QVERIFY(!near.labelDrawn);
        QVERIFY(near.ring); // the dot is still drawn
        QCOMPARE(near.dotRadius, 5.0);
    }

    void separateLabelsAreAllDrawn()
    {
        GlobePainter painter(0, 0, {server("a", 30, -30), server("b", -30, 30), server("c", 0, 0)},
                             server("elsewhere", 0, 180), std::nullopt, nullptr);
        render(painter);
        for (const QString id : {"a", "b", "c"})
            QVERIFY2(markerFor(painter, id).labelDrawn, qPrintable(id));
    }

    void labelBoxesOverlapStrictly_data()
    {
        QTest::addColumn<QRectF>("a");
        QTest::addColumn<QRectF>("b");
        QTest::addColumn<bool>("overlap");
        const QRectF box(10, 10, 20, 10);
        QTest::newRow("same") << box << box << true;
        QTest::newRow("corner overlap") << box << QRectF(25, 15, 20, 10) << true;
        QTest::newRow("touching right edge") << box << QRectF(30, 10, 20, 10) << false;
        QTest::newRow("touching bottom edge") << box << QRectF(10, 20, 20, 10) << false;
        QTest::newRow("apart") << box << QRectF(100, 100, 5, 5) << false;
        QTest::newRow("inside") << box << QRectF(12, 12, 2, 2) << true;
    }

    void labelBoxesOverlapStrictly()
    {
        QFETCH(QRectF, a);
        QFETCH(QRectF, b);
        QTEST(labelBoxesOverlap(a, b), "overlap");
        QTEST(labelBoxesOverlap(b, a), "overlap");
    }

    void shouldRepaint_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("repaint");
        QTest::newRow("nothing, other server list") << 0 << false;
        QTest::newRow("rotation") << 1 << true;
        QTest::newRow("tilt") << 2 << true;
        QTest::newRow("rotation not a number on both") << 3 << true;
        QTest::newRow("selected: a copy") << 4 << false;
        QTest::newRow("selected: an equal rebuilt value") << 5 << true;
        QTest::newRow("focused: set") << 6 << true;
        QTest::newRow("focused: a copy") << 7 << false;
        QTest::newRow("focused: an equal rebuilt value") << 8 << true;
        QTest::newRow("texture: loaded") << 9 << true;
        QTest::newRow("texture: another image, same pixels") << 10 << true;
        QTest::newRow("texture: same pointer") << 11 << false;
    }

    void shouldRepaint()
    {
        QFETCH(int, change);
        const VpnServer selected = availableServers().at(0);
        const VpnServer focused = availableServers().at(4);
        const GlobeTexture texture = halvesTexture(0xFF00FF00, 0xFF0000FF);
        const auto rebuilt = [](const VpnServer &s) {
            return VpnServer(s.id(), s.country(), s.city(), s.flag(), s.ping(), s.latitude(),
                             s.longitude());
        };

        double rotation = -0.4, tilt = -0.25;
        std::optional<VpnServer> previousFocus =
            change == 7 || change == 8 ? std::optional(focused) : std::nullopt;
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
            nextTexture = std::make_shared<const QImage>(*texture);
            break;
        default:
            break;
        }
        const GlobePainter next(rotation, tilt, QList<VpnServer>(availableServers()).mid(0, 3),
                                nextSelected, nextFocus, nextTexture);
        QTEST(next.shouldRepaint(previous), "repaint");
    }

    void plainOceanBeforeTheTexture()
    {
        GlobePainter painter(0, 0, {}, availableServers().at(0), std::nullopt, nullptr);
        const QImage image = render(painter);
        QVERIFY(!painter.lastFrame().textured);
        // The ocean under a faint highlight; the shade does not reach the centre.
        const QRgb centre = image.pixel(kCenter.toPoint());
        QVERIFY2(near(centre, 0xFF1A5F96, 8), qPrintable(describe(centre)));
    }

    void haloFadesOut()
    {
        GlobePainter painter(0, 0, {}, availableServers().at(0), std::nullopt, nullptr);
        const QImage image = render(painter, Qt::transparent);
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
        QVERIFY(painter.lastFrame().sphereTriangles > 0);
        QVERIFY(painter.lastFrame().sphereTriangles < 9216);
        const QRgb centre = image.pixel((kCenter * ratio).toPoint());
        QVERIFY2(near(centre, expected, 12), qPrintable(describe(centre)));
        // Just inside the rim the map still shows; just outside, only the faint halo.
        const QPoint insideRim = (kCenter * ratio + QPointF(0, (kRadius - 3) * ratio)).toPoint();
        const QPoint outsideRim = (kCenter * ratio + QPointF(0, (kRadius + 3) * ratio)).toPoint();
        QVERIFY2(near(image.pixel(insideRim), expected, 60),
                 qPrintable(describe(image.pixel(insideRim))));
        QVERIFY2(qRed(image.pixel(outsideRim)) < 20, qPrintable(describe(image.pixel(outsideRim))));
    }

    void degenerateInputsDrawNothing_data()
    {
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
        painter.paint(p, size);
        p.end();
        QCOMPARE(painter.lastFrame().sphereTriangles, 0);
        QVERIFY(painter.lastFrame().markers.empty());
        QImage untouched(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        untouched.fill(Qt::black);
        QCOMPARE(image, untouched);
    }

    // The textured disc has no holes, also across the map's seam and near the rim.
    void texturedDiscIsWatertight_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("tilt");
        QTest::newRow("seam in front") << std::numbers::pi << 0.0;
        QTest::newRow("starting angles") << -0.4 << -0.25;
        QTest::newRow("north pole in front") << 0.3 << 1.3;
    }

    void texturedDiscIsWatertight()
    {
        QFETCH(double, rotation);
        QFETCH(double, tilt);
        GlobePainter painter(rotation, tilt, {}, availableServers().at(0), std::nullopt,
                             halvesTexture(0xFFFFFFFF, 0xFFFFFFFF));
        const QImage image = render(painter);
        int holes = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (std::hypot(x + 0.5 - kCenter.x(), y + 0.5 - kCenter.y()) > kRadius - 2)
                    continue;
                // White under the shade and highlight stays well above the ocean's red.
                holes += qRed(image.pixel(x, y)) < 150;
            }
        }
        QCOMPARE(holes, 0);
    }
};

QTEST_MAIN(TestGlobePainter)
#include "test_globe_painter.moc"
