// The globe's picture against reference images drawn by an earlier, known-good painter: any change
// to how the globe is drawn (a faster sampler, cached layers) must keep the picture.
//
// The references are drawn by sampling the map per pixel through the exact inverse projection.
// The ones before them were drawn from a 3.75° triangle mesh; the two agree except where the
// mesh's flat facets shifted the map by a fraction of a texel: along the rim and on sharp coasts
// near it, and around the poles (0.4 to 0.8 % of the pixels beyond 8 steps per channel).
//
// Tolerance: a channel may differ by at most 8 on at least 99.5 % of the pixels, and by at most
// 48 anywhere. Drawing the same scene in a different order or with other intermediate layers
// changes premultiplied rounding by a few steps per channel; an anti-aliased edge or a texel
// boundary that moves by a fraction of a pixel can change a few edge pixels by more, but never
// by much. A globe turned by a fraction of a degree already fails (checked below).
//
// To redraw the references after an intended change of the picture:
//   KELVANE_GLOBE_GOLDEN_WRITE=<dir> test_globe_golden   (then copy <dir>/*.png to golden/)

#include "core/servers/globe_painter.h"
#include "core/servers/world_texture.h"

#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

using namespace kelvane;

namespace {

// Half the window's globe area: the painter scales with the area, and smaller files stay small.
constexpr QSize kCanvas(220, 300);
constexpr QRgb kPageBackground = 0xFF0A1628;

constexpr int kChannelTolerance = 8;
constexpr double kWithinToleranceShare = 0.995;
constexpr int kLargestDifference = 48;

struct Scene
{
    double rotation;
    double tilt;
    bool markers;
    bool textured;
    std::optional<QString> focusedId;
    qreal ratio;
};

QImage draw(const Scene &scene, double rotationOffset = 0)
{
    static const GlobeTexture map = loadWorldTexture();
    const QList<VpnServer> servers = scene.markers ? availableServers() : QList<VpnServer>();
    std::optional<VpnServer> focused;
    for (const VpnServer &server : availableServers()) {
        if (scene.focusedId && server.id() == *scene.focusedId)
            focused = server;
    }
    GlobePainter painter(scene.rotation + rotationOffset, scene.tilt, servers,
                         availableServers().at(0), focused, scene.textured ? map : nullptr);
    // The page's colour, as the globe screen gives it.
    painter.setBackground(QColor::fromRgb(kPageBackground));
    // Every picture has the same number of pixels; a higher ratio draws a smaller globe with them.
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scene.ratio);
    image.fill(kPageBackground);
    QPainter p(&image);
    // As the globe area paints.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.paint(p, QSizeF(kCanvas) / scene.ratio);
    p.end();
    image.setDevicePixelRatio(1);
    return image;
}

struct Difference
{
    double withinTolerance = 0; // share of pixels
    int largest = 0;
};

Difference compare(const QImage &actual, const QImage &expected)
{
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    Difference difference;
    qint64 within = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int channel = std::max({std::abs(qRed(left[x]) - qRed(right[x])),
                                          std::abs(qGreen(left[x]) - qGreen(right[x])),
                                          std::abs(qBlue(left[x]) - qBlue(right[x])),
                                          std::abs(qAlpha(left[x]) - qAlpha(right[x]))});
            within += channel <= kChannelTolerance;
            difference.largest = std::max(difference.largest, channel);
        }
    }
    difference.withinTolerance = double(within) / (qint64(a.width()) * a.height());
    return difference;
}

bool matches(const Difference &difference)
{
    return difference.withinTolerance >= kWithinToleranceShare &&
        difference.largest <= kLargestDifference;
}

} // namespace

Q_DECLARE_METATYPE(Scene)

class TestGlobeGolden : public QObject
{
    Q_OBJECT

private slots:
    // The labels are text: the references were drawn with Noto Sans (scripts/install-deps
    // installs it), whatever the machine's default sans-serif font is.
    void initTestCase()
    {
        const QFont labels(QStringLiteral("Noto Sans"));
        if (QFontInfo(labels).family() != labels.family())
            QSKIP("Noto Sans is not installed; the labels cannot match the references");
        QGuiApplication::setFont(labels);
    }

    void matchesTheReference_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Scene>("scene");
        // The opening page: Europe and Africa, slightly from the south, the catalog's markers.
        QTest::newRow("opening") << "opening" << Scene {-0.4, -0.25, true, true, {}, 1};
        // A tapped server: its focus ring and strong label.
        QTest::newRow("focused") << "focused" << Scene {-0.4, -0.25, true, true, "11", 1};
        // The map's seam in front, no markers.
        QTest::newRow("seam") << "seam" << Scene {std::numbers::pi, 0, false, true, {}, 1};
        // Steep tilt: the north pole, where longitudes crowd together.
        QTest::newRow("north pole") << "north_pole" << Scene {2.2, 1.3, true, true, {}, 1};
        // Seen from the far south, turned past the Pacific.
        QTest::newRow("south") << "south" << Scene {-2.6, -1.1, true, true, {}, 1};
        // Twice the pixels, as on a high-density screen.
        QTest::newRow("2x pixels") << "ratio2" << Scene {0.9, 0.3, true, true, "5", 2};
        // The plain ocean while the map is being read.
        QTest::newRow("no map") << "no_map" << Scene {-0.4, -0.25, true, false, {}, 1};
    }

    void matchesTheReference()
    {
        QFETCH(QString, name);
        QFETCH(Scene, scene);
        const QImage image = draw(scene);
        const QString fileName = name + QStringLiteral(".png");
        if (const QString dir = qEnvironmentVariable("KELVANE_GLOBE_GOLDEN_WRITE");
            !dir.isEmpty()) {
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(image.save(dir + "/" + fileName, "PNG", 0)); // smallest file
            QSKIP("reference written");
        }
        const QString path = QFINDTESTDATA("golden/" + fileName);
        QVERIFY2(!path.isEmpty(), qPrintable(fileName));
        const QImage reference(path);
        QCOMPARE(reference.size(), image.size());

        const Difference difference = compare(image, reference);
        if (!matches(difference)) {
            image.save(QDir::temp().filePath("globe_golden_" + fileName));
            QFAIL(qPrintable(QStringLiteral("%1: %2 % within %3, largest difference %4 (actual "
                                            "picture saved in %5)")
                                 .arg(name)
                                 .arg(100 * difference.withinTolerance, 0, 'f', 3)
                                 .arg(kChannelTolerance)
                                 .arg(difference.largest)
                                 .arg(QDir::tempPath())));
        }
        // The tolerance is tight enough to see a globe turned by a third of a degree.
        QVERIFY(!matches(compare(draw(scene, 0.006), reference)));
    }
};

QTEST_MAIN(TestGlobeGolden)
#include "test_globe_golden.moc"
