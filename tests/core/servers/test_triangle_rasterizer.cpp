/*
 * Draws small textured triangle meshes into images and checks the result against colours and pixel
 * counts worked out independently. The helpers build a target, a texture and a mesh, and the tests
 * then read single pixels or compare whole images. Coverage tests use a one-texel texture, so only
 * the geometry can change the outcome, while the bilinear test computes each expected colour
 * itself. Targets and textures are premultiplied ARGB, so colour constants are written with their
 * channels already scaled by alpha.
 */
#include "core/servers/triangle_rasterizer.h"

#include <QTest>
#include <cmath>
#include <vector>

using namespace kelvane;

namespace {

// A new QImage has uninitialised memory, so it must be filled before a test can tell drawn pixels
// from untouched ones.
QImage transparentTarget(int side)
{
    QImage target(side, side, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    return target;
}

// With a single texel, clamped sampling gives the same colour at each texture point. The value is
// stored as given, so the caller must pass it already premultiplied.
QImage uniformTexture(QRgb premultiplied)
{
    QImage texture(1, 1, QImage::Format_ARGB32_Premultiplied);
    texture.setPixel(0, 0, premultiplied);
    return texture;
}

// A fan around `centre` over the closed polygon `outline` (counter-clockwise or not).
struct Mesh
{
    // Two floats per vertex, x then y, in target pixels. Pixel centres lie at half values.
    std::vector<float> positions;
    // Two floats per vertex in texels, not in the range 0 to 1, and in the same order as
    // positions.
    std::vector<float> texCoords;
    // Three per triangle, each one the number of a vertex, not of a float.
    std::vector<quint16> indices;

    void draw(QImage &target, const QImage &texture) const
    {
        TriangleRasterizer::draw(target, RasterTexture(texture), {positions, texCoords, indices});
    }
};

// Vertex 0 is the centre and the outline follows from 1. The modulo closes the ring: with four
// outline points the last triangle is 0, 4, 1.
Mesh fan(QPointF centre, const QList<QPointF> &outline)
{
    Mesh mesh;
    mesh.positions = {float(centre.x()), float(centre.y())};
    for (const QPointF &p : outline)
        mesh.positions.insert(mesh.positions.end(), {float(p.x()), float(p.y())});
    // Sized in floats like positions, which gives each vertex its pair.
    mesh.texCoords.assign(mesh.positions.size(), 0.5f);
    const auto n = quint16(outline.size());
    for (quint16 i = 0; i < n; ++i)
        mesh.indices.insert(mesh.indices.end(), {0, quint16(1 + i), quint16(1 + (i + 1) % n)});
    return mesh;
}

// Splits along the diagonal from corner 0 to corner 2, so starting the same outline at another
// corner changes which diagonal the triangles share.
Mesh quad(const QList<QPointF> &corners)
{
    Mesh mesh;
    for (const QPointF &p : corners)
        mesh.positions.insert(mesh.positions.end(), {float(p.x()), float(p.y())});
    mesh.texCoords.assign(mesh.positions.size(), 0.5f);
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

// Whether a point lies strictly inside a convex polygon.
bool insideConvex(QPointF p, const QList<QPointF> &polygon)
{
    // The cross product tells on which side of an edge the point lies. The side must be the same
    // for all edges, whichever way the polygon winds; zero means the point is on an edge's line
    // and counts as outside.
    int sign = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign))
            return false;
        sign = s;
    }
    return true;
}

} // namespace

class TestTriangleRasterizer : public QObject
{
    Q_OBJECT

private slots:
    // A square quad showing a 2×2 texture: every pixel is the bilinear blend of the texels
    // around its centre's texture point, with the edges clamped (also for texture points beyond
    // the texture).
    void bilinearQuad_data()
    {
        QTest::addColumn<int>("side"); // of the quad, in target pixels
        QTest::addColumn<double>("texFrom"); // texture points at the quad's corners
        QTest::addColumn<double>("texTo");
        QTest::newRow("texture fits the quad") << 4 << 0.0 << 2.0;
        QTest::newRow("texture points beyond the texture") << 6 << -2.0 << 4.0;
        QTest::newRow("magnified") << 8 << 0.0 << 2.0;
    }

    void bilinearQuad()
    {
        QFETCH(int, side);
        QFETCH(double, texFrom);
        QFETCH(double, texTo);
        QImage texture(2, 2, QImage::Format_ARGB32_Premultiplied);
        const QRgb texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                texture.setPixel(x, y, texels[y][x]);

        Mesh mesh;
        const auto s = float(side), from = float(texFrom), to = float(texTo);
        // Positions and texture points list the corners in the same order: top left, top right,
        // bottom right, bottom left.
        mesh.positions = {0, 0, s, 0, s, s, 0, s};
        mesh.texCoords = {from, from, to, from, to, to, from, to};
        mesh.indices = {0, 1, 2, 0, 2, 3};
        QImage target = transparentTarget(side);
        mesh.draw(target, texture);

        // Texels per target pixel. For a side of 4 over texture points 0 to 2 it is 0.5, so pixel
        // 0 samples at 0.25 - 0.5, clamped to 0, pixel 1 at 0.25, pixel 2 at 0.75 and pixel 3 at
        // 1.25, clamped to 1.
        const double scale = (texTo - texFrom) / side;
        for (int py = 0; py < side; ++py) {
            for (int px = 0; px < side; ++px) {
                // Texel centres sit at half texels; outside them the edge texel repeats.
                const double sx = std::clamp(texFrom + (px + 0.5) * scale - 0.5, 0.0, 1.0);
                const double sy = std::clamp(texFrom + (py + 0.5) * scale - 0.5, 0.0, 1.0);
                // Blends along both texel rows first and then between them, for the one channel
                // that the getter picks.
                const auto channel = [&](int (*get)(QRgb)) {
                    const double top = get(texels[0][0]) * (1 - sx) + get(texels[0][1]) * sx;
                    const double bottom = get(texels[1][0]) * (1 - sx) + get(texels[1][1]) * sx;
                    return top * (1 - sy) + bottom * sy;
                };
                const QRgb actual = target.pixel(px, py);
                const QString where = QStringLiteral("pixel %1,%2").arg(px).arg(py);
                // All four texels are opaque, so any blend of them must be exactly opaque, while
                // the colours below may be off by two levels for rounding.
                QCOMPARE(qAlpha(actual), 255);
                QVERIFY2(std::abs(qRed(actual) - channel(qRed)) <= 2, qPrintable(where));
                QVERIFY2(std::abs(qGreen(actual) - channel(qGreen)) <= 2, qPrintable(where));
                QVERIFY2(std::abs(qBlue(actual) - channel(qBlue)) <= 2, qPrintable(where));
            }
        }
        // The corners show their own texel unmixed.
        QCOMPARE(target.pixel(0, 0), texels[0][0]);
        QCOMPARE(target.pixel(side - 1, side - 1), texels[1][1]);
    }

    // A sliver far thinner than a pixel stretched over the whole texture samples only texels of
    // the texture (clamped), however far its texture points run at the pixel centres it covers.
    void extremeSliverStaysInsideTheTexture()
    {
        Mesh mesh;
        // The triangle is 0.02 pixels high at the left and closes to a point at x = 16, around y =
        // 0.5. That is the line of pixel centres in row 0, so the sliver can cover centres despite
        // its size.
        mesh.positions = {0.0f, 0.49f, 16.0f, 0.5f, 0.0f, 0.51f};
        mesh.texCoords = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
        mesh.indices = {0, 1, 2};
        QImage target = transparentTarget(16);
        mesh.draw(target, uniformTexture(0xFF00FF00));
        int drawn = 0;
        for (int x = 0; x < 16; ++x) {
            const QRgb pixel = target.pixel(x, 0);
            // Any third value would mean a colour that is not in the texture.
            QVERIFY(pixel == 0 || pixel == 0xFF00FF00);
            drawn += pixel != 0;
        }
        // Without this, a rasterizer that drew nothing would pass the loop above.
        QVERIFY(drawn > 0);
    }

    // Triangles sharing edges cover every pixel exactly once: a half-transparent colour drawn
    // over them stays at exactly half alpha everywhere, with no doubled seams and no gaps.
    void sharedEdgesAreDrawnOnce_data()
    {
        QTest::addColumn<QList<QPointF>>("outline");
        QTest::addColumn<QPointF>("fanCentre");
        QTest::addColumn<bool>("asFan");

        // The corners are whole numbers, so no pixel centre lies on the outline, but both
        // diagonals run through centres. Those pixels lie on the edge the two triangles share,
        // where a double or a gap would show.
        const QList<QPointF> square {{2, 2}, {14, 2}, {14, 14}, {2, 14}};
        QTest::newRow("square split on its diagonal") << square << QPointF() << false;
        QTest::newRow("square split the other way")
            << QList<QPointF> {{14, 2}, {14, 14}, {2, 14}, {2, 2}} << QPointF() << false;
        QTest::newRow("square as a fan")
            << QList<QPointF> {{2, 2}, {8, 2}, {14, 2}, {14, 8}, {14, 14}, {8, 14}, {2, 14}, {2, 8}}
            << QPointF(7.3, 8.6) << true;
        QTest::newRow("fan through pixel centres")
            << QList<QPointF> {{1.5, 1.5}, {14.5, 1.5}, {14.5, 14.5}, {1.5, 14.5}}
            << QPointF(7.5, 7.5) << true;
        QTest::newRow("skewed quad")
            << QList<QPointF> {{1.3, 2.7}, {13.6, 1.2}, {14.2, 13.9}, {2.1, 12.4}} << QPointF()
            << false;
    }

    void sharedEdgesAreDrawnOnce()
    {
        QFETCH(QList<QPointF>, outline);
        QFETCH(QPointF, fanCentre);
        QFETCH(bool, asFan);

        QImage target = transparentTarget(16);
        const Mesh mesh = asFan ? fan(fanCentre, outline) : quad(outline);
        // Half-transparent red. One layer leaves alpha 128, while a second would raise it to about
        // 192, so an overlap can't go unnoticed.
        mesh.draw(target, uniformTexture(0x80800000));

        int covered = 0;
        int expected = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int alpha = qAlpha(target.pixel(x, y));
                QVERIFY2(alpha == 0 || alpha == 128,
                         qPrintable(QStringLiteral("alpha %1 at %2,%3").arg(alpha).arg(x).arg(y)));
                covered += alpha == 128;
                // Counts the centres independently of the rasterizer, from the outline alone and
                // not from the triangles.
                expected += insideConvex(QPointF(x + 0.5, y + 0.5), outline);
            }
        }
        // Centres exactly on the outline belong to its top and left sides only, so strict
        // insideness undercounts by those; the skewed quad has none.
        if (outline.first().x() == 1.5)
            expected += 13 + 13 - 1; // top and left sides of a 13×13 block of centres
        // The alpha check accepts 0 anywhere, so gaps only show in this count. For the fan through
        // pixel centres, 12 × 12 = 144 centres are strictly inside, and 25 more on the top and
        // left sides make 169.
        QCOMPARE(covered, expected);
    }

    void blendsSourceOver()
    {
        QImage target(4, 4, QImage::Format_ARGB32_Premultiplied);
        target.fill(QColor(0, 0, 255));
        // The source is already premultiplied, so its red 128 is added as it is and the blue below
        // keeps 127/255 of its 255, which is 127. Alpha is 128 + 127 = 255.
        quad({{0, 0}, {4, 0}, {4, 4}, {0, 4}}).draw(target, uniformTexture(0x80800000));
        const QRgb pixel = target.pixel(1, 1);
        QCOMPARE(qAlpha(pixel), 255);
        QVERIFY(std::abs(qRed(pixel) - 128) <= 1);
        QCOMPARE(qGreen(pixel), 0);
        QVERIFY(std::abs(qBlue(pixel) - 127) <= 1);
    }

    void skipsWhatCannotBeDrawn_data()
    {
        QTest::addColumn<std::vector<float>>("positions");
        QTest::addColumn<std::vector<quint16>>("indices");
        // All x values lie between 0.6 and 0.9, while the nearest centres are at 0.5 and 1.5.
        QTest::newRow("sliver between pixel centres")
            << std::vector<float> {0.6f, 0.0f, 0.9f, 0.0f, 0.9f, 8.0f}
            << std::vector<quint16> {0, 1, 2};
        // The three points lie on one diagonal that runs through pixel centres, so the triangle
        // must be dropped for having no area.
        QTest::newRow("zero area")
            << std::vector<float> {0, 0, 4, 4, 8, 8} << std::vector<quint16> {0, 1, 2};
        // Three vertices are numbered 0 to 2, so index 3 would read past both arrays.
        QTest::newRow("index beyond the vertices")
            << std::vector<float> {0, 0, 8, 0, 0, 8} << std::vector<quint16> {0, 1, 3};
        QTest::newRow("not a number")
            << std::vector<float> {0, 0, 8, 0, std::nanf(""), 8} << std::vector<quint16> {0, 1, 2};
        QTest::newRow("entirely off the target")
            << std::vector<float> {-20, -20, -10, -20, -20, -10} << std::vector<quint16> {0, 1, 2};
    }

    void skipsWhatCannotBeDrawn()
    {
        QFETCH(std::vector<float>, positions);
        QFETCH(std::vector<quint16>, indices);
        const std::vector<float> texCoords(positions.size(), 0.5f);
        QImage target = transparentTarget(8);
        TriangleRasterizer::draw(target, RasterTexture(uniformTexture(0xFFFFFFFF)),
                                 {positions, texCoords, indices});
        // The whole image is compared with a fresh one, so a single stray pixel fails the row.
        QCOMPARE(target, transparentTarget(8));
    }

    void clipsToTheTarget()
    {
        QImage target = transparentTarget(8);
        // The quad passes all four sides of the 8-pixel target, with negative coordinates at the
        // top and left.
        quad({{-5, -5}, {20, -5}, {20, 20}, {-5, 20}}).draw(target, uniformTexture(0xFF00FF00));
        QImage expected(8, 8, QImage::Format_ARGB32_Premultiplied);
        // This overload of fill takes the raw pixel value, which matches the texel that
        // uniformTexture() stored.
        expected.fill(0xFF00FF00);
        QCOMPARE(target, expected);
    }
};

// Runs without a GUI application, as drawing into a QImage needs no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTriangleRasterizer)
#include "test_triangle_rasterizer.moc"
