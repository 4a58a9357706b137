/*
 * Checks how the globe's server markers are styled, ordered and labelled, and checks the two
 * helpers behind them: the glow sprite and the overlap test for label boxes. The marker tests
 * build a painter with no map and zero rotation and tilt, paint it once, then look up the
 * resulting marker records by server id. Painting has to come first, because those records
 * describe the painted frame. The sprite and box tests call their helper directly, without a
 * painter.
 */
#include "core/servers/glow_sprite.h"
#include "tests/core/servers/globe_fixtures.h"

#include <QTest>
#include <cmath>

using namespace kelvane;
using namespace globetest;

class TestGlobeMarkers : public QObject
{
    Q_OBJECT

private slots:
    void farSideMarkerIsASmallFaintDot()
    {
        // With no rotation or tilt, a marker's depth is cos(latitude) × cos(longitude). For "far"
        // that is cos 10° × cos 180° = -0.98, so it lies behind the globe. The selection stays on
        // the front server, which leaves "far" an ordinary marker.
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

    // Selection alone decides the colour, and focus alone adds the extra ring. Either of them
    // gives the larger dot and the strong label, so the last row combines blue with the focus
    // ring.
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
        // Takes the selection in the rows where "m" is not selected. It sits almost a full globe
        // radius lower than "m" and to its left, so its label does not compete for the same space.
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
        // The height follows the label style: 12.5 + 4.8 = 17.3 for a strong label and 11 + 4.8 =
        // 15.8 for an ordinary one.
        QCOMPARE(drawn.labelBox.height(), (drawn.strongLabel ? 12.5 : 11.0) + 4.8);
    }

    // The selected marker lies farther back than the ordinary one next to it, yet comes last
    // and keeps its label although the labels overlap.
    void selectedMarkerIsDrawnLastWithItsLabel()
    {
        // Four degrees off the centre gives a depth of cos 4° = 0.998 against 1 for "near".
        // Sorting by depth alone would therefore draw the selected marker before "near".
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
        // At longitude 170 this marker is on the far side (depth -0.98), behind both ordinary
        // ones. It still takes index 2, after "a" and "b", and the focused marker follows it.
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
        // The selected server is not in the painted list, so both markers are ordinary and only
        // depth orders them: cos 3° = 0.999 for "far" comes before 1 for "near".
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
        // Latitudes 30, -30 and 0 put the dots half a radius apart in height, so no label has a
        // reason to be dropped.
        GlobePainter painter(0, 0, {server("a", 30, -30), server("b", -30, 30), server("c", 0, 0)},
                             server("elsewhere", 0, 180), std::nullopt, nullptr);
        render(painter);
        for (const QString id : {"a", "b", "c"})
            QVERIFY2(markerFor(painter, id).labelDrawn, qPrintable(id));
    }

    // The glow is a disc of the marker colour blurred with a Gaussian: fainter than the disc at
    // its centre, reaching beyond its edge, and gone a few sigmas out.
    void glowIsABlurredDisc()
    {
        const QColor colour(0xFF, 0x52, 0x52, 89);
        const QImage sprite = GlowSprite::render(colour, 10, 6, 1);
        const QPoint centre(sprite.width() / 2, sprite.height() / 2);
        const auto alphaAt = [&](int dx) {
            return qAlpha(sprite.pixel(centre + QPoint(dx, 0)));
        };
        QVERIFY(alphaAt(0) < 89 && alphaAt(0) > 40);
        QVERIFY(alphaAt(10) < alphaAt(0));
        QVERIFY(alphaAt(10 + 12) > 0);
        // The corner has to be fully transparent, or the sprite's square outline would show around
        // the glow.
        QCOMPARE(qAlpha(sprite.pixel(0, 0)), 0);
        // Kept once made.
        QCOMPARE(GlowSprite::get(colour, 10, 6, 1).constBits(),
                 GlowSprite::get(colour, 10, 6, 1).constBits());
    }

    void labelBoxesOverlapStrictly_data()
    {
        QTest::addColumn<QRectF>("a");
        QTest::addColumn<QRectF>("b");
        QTest::addColumn<bool>("overlap");
        // The box spans x 10 to 30 and y 10 to 20. A neighbour starting exactly at x = 30 or y =
        // 20 shares an edge but no area, and that does not count as an overlap.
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
        // Checked in both orders, since the answer must not depend on which label was placed
        // first.
        QTEST(labelBoxesOverlap(a, b), "overlap");
        QTEST(labelBoxesOverlap(b, a), "overlap");
    }
};

// The labels are text, so painting them needs a GUI application object, which this macro creates
// in a GUI build.
QTEST_MAIN(TestGlobeMarkers)
#include "test_globe_markers.moc"
