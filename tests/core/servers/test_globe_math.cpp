/*
 * Checks the geometry under the globe: the layout within an area, the projection of latitude and
 * longitude to a screen point and depth, and the sphere mesh. Expected points are worked out by
 * hand for a 440 × 600 area. The last test ties the two halves together by projecting mesh points
 * through a view and comparing them with the direct projection of the same coordinates.
 */
#include "core/servers/globe_math.h"
#include "core/servers/globe_mesh.h"

#include <QTest>
#include <cmath>
#include <numbers>

using namespace kelvane;

namespace {
// An absolute tolerance, because several expected values are 0. Qt's fuzzy comparison of doubles
// is relative and would reject a rounding residue such as cos 90° = 6e-17 against 0.
constexpr double kTolerance = 1e-9;
const QPointF kCenter(220.0, 300.0);
constexpr double kRadius = 180.4;
} // namespace

class TestGlobeMath : public QObject
{
    Q_OBJECT

private slots:
    void layoutUsesTheShorterSide()
    {
        // The radius is 0.82 of half the shorter side: 180.4 for 440 × 600, the value of kRadius,
        // and 123 for 800 × 300, where the height is the shorter side.
        const GlobeLayout layout = GlobeLayout::forSize(QSizeF(440, 600));
        QCOMPARE(layout.center, kCenter);
        QCOMPARE(layout.radius, 0.82 * 220.0);
        QCOMPARE(GlobeLayout::forSize(QSizeF(800, 300)).radius, 0.82 * 150.0);
    }

    void projection_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("tilt");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("depth");

        QTest::newRow("front centre") << 0.0 << 0.0 << 0.0 << 0.0 << kCenter << 1.0;
        QTest::newRow("longitude 90 on the right rim")
            << 0.0 << 90.0 << 0.0 << 0.0 << kCenter + QPointF(kRadius, 0) << 0.0;
        QTest::newRow("longitude 180 behind") << 0.0 << 180.0 << 0.0 << 0.0 << kCenter << -1.0;
        QTest::newRow("rotation moves the front right")
            << 0.0 << 0.0 << std::numbers::pi / 2 << 0.0 << kCenter + QPointF(kRadius, 0) << 0.0;
        // Latitude and longitude are in degrees, rotation and tilt in radians. The rotation is
        // added to the longitude, so -90° plus π/2 comes to 0, the front centre.
        QTest::newRow("rotation brings the west to the front")
            << 0.0 << -90.0 << std::numbers::pi / 2 << 0.0 << kCenter << 1.0;
        // The pole lies on the axis, so the rotation of 0.7 must have no effect. Only the tilt
        // moves it: at -0.25 its depth is sin(-0.25) = -0.25, just behind the rim.
        for (const double tilt : {-0.25, 0.0, 0.5, 1.3}) {
            QTest::addRow("north pole, tilt %g", tilt)
                << 90.0 << 0.0 << 0.7 << tilt
                << QPointF(kCenter.x(), kCenter.y() - kRadius * std::cos(tilt)) << std::sin(tilt);
        }
        QTest::newRow("positive tilt moves the front down")
            << 0.0 << 0.0 << 0.0 << 0.5 << kCenter + QPointF(0, kRadius * std::sin(0.5))
            << std::cos(0.5);
    }

    void projection()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, rotation);
        QFETCH(double, tilt);
        QFETCH(QPointF, point);
        QFETCH(double, depth);

        const GlobeProjection p =
            GlobeMath::project(kCenter, latitude, longitude, rotation, tilt, kRadius);
        QVERIFY2(std::abs(p.point.x() - point.x()) < kTolerance,
                 qPrintable(QString::number(p.point.x())));
        QVERIFY2(std::abs(p.point.y() - point.y()) < kTolerance,
                 qPrintable(QString::number(p.point.y())));
        QVERIFY2(std::abs(p.depth - depth) < kTolerance, qPrintable(QString::number(p.depth)));
    }

    void startingTiltHidesTheNorthPole()
    {
        QVERIFY(GlobeMath::project(kCenter, 90, 0, -0.4, -0.25, kRadius).depth < 0);
    }

    void meshCounts()
    {
        // 49 rows of 97 vertices make 4753, and 48 × 96 cells of two triangles make 9216. The
        // final address check proves that repeated calls return the same vector rather than a new
        // one.
        QCOMPARE(sphereMeshVertices().size(), size_t(4753));
        QCOMPARE(sphereMeshTriangles().size(), size_t(9216));
        QCOMPARE(sphereMeshUnitPoints().size(), sphereMeshVertices().size());
        QCOMPARE(&sphereMeshVertices(), &sphereMeshVertices());
    }

    void meshVertices_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("u");
        QTest::addColumn<double>("v");
        QTest::newRow("first") << 0 << 90.0 << -180.0 << 0.0 << 0.0;
        // Rows hold 97 vertices for 96 steps of 3.75°. The last repeats the first one's place on
        // the sphere but has u = 1 instead of 0, so the map does not wrap within a cell.
        QTest::newRow("end of first row") << 96 << 90.0 << 180.0 << 1.0 << 0.0;
        QTest::newRow("second row") << 97 << 86.25 << -180.0 << 0.0 << 1.0 / 48;
        QTest::newRow("equator, prime meridian") << 24 * 97 + 48 << 0.0 << 0.0 << 0.5 << 0.5;
        QTest::newRow("last") << 4752 << -90.0 << 180.0 << 1.0 << 1.0;
    }

    void meshVertices()
    {
        QFETCH(int, index);
        const MeshVertex &vertex = sphereMeshVertices().at(index);
        QTEST(vertex.latitude, "latitude");
        QTEST(vertex.longitude, "longitude");
        QTEST(vertex.u, "u");
        QTEST(vertex.v, "v");
    }

    void meshTriangles()
    {
        const std::vector<MeshTriangle> &triangles = sphereMeshTriangles();
        // A cell whose top left vertex is i gives {i, i+1, i+97} and {i+1, i+98, i+97}. The last
        // cell has i = 4654, hence the final triangle below.
        QCOMPARE(triangles[0], (MeshTriangle {0, 1, 97}));
        QCOMPARE(triangles[1], (MeshTriangle {1, 98, 97}));
        QCOMPARE(triangles[2], (MeshTriangle {1, 2, 98}));
        QCOMPARE(triangles[2 * 96], (MeshTriangle {97, 98, 194}));
        QCOMPARE(triangles.back(), (MeshTriangle {4655, 4752, 4751}));
    }

    void meshUnitPointsMatchTheProjection()
    {
        const GlobeView view(-0.4, -0.25);
        // Unit points share their index with the vertices. The samples are both poles, a vertex
        // near the north pole and one on the equator at longitude 90.
        for (const int index : {0, 100, 2400, 4752}) {
            const MeshVertex &vertex = sphereMeshVertices()[index];
            const GlobeProjection direct = GlobeMath::project(
                kCenter, vertex.latitude, vertex.longitude, -0.4, -0.25, kRadius);
            const GlobeProjection viaMesh =
                view.project(kCenter, sphereMeshUnitPoints()[index], kRadius);
            QCOMPARE(viaMesh.point, direct.point);
            QCOMPARE(viaMesh.depth, direct.depth);
        }
    }
};

// Nothing here draws, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestGlobeMath)
#include "test_globe_math.moc"
