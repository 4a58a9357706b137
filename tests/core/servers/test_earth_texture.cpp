/*
 * Checks that the world map embedded in core loads at the expected size, that an unknown path
 * gives no texture, and that the picture is laid out by latitude and longitude. Each data row
 * names a place and its terrain; at() turns the place into a pixel, whose channels must suit that
 * terrain.
 */
#include "core/servers/world_texture.h"

#include <QFile>
#include <QImage>
#include <QTest>

using kelvane::GlobeTexture;
using kelvane::loadWorldTexture;

namespace {

// The map's pixel at a latitude and longitude in degrees.
QRgb at(const QImage &map, double latitude, double longitude)
{
    // On the 1024 by 512 map, latitude 0 and longitude -30 give x = 150 / 360 * 1024, cut to 426,
    // and y = 256. Longitude must stay below 180 and latitude above -90, or the result falls
    // outside the image.
    const int x = int((longitude + 180.0) / 360.0 * map.width());
    const int y = int((90.0 - latitude) / 180.0 * map.height());
    return map.pixel(x, y);
}

} // namespace

// The world map is made by the build and embedded in core.
class TestEarthTexture : public QObject
{
    Q_OBJECT

private slots:
    void isEmbeddedAtTheGlobeSize()
    {
        const GlobeTexture map = loadWorldTexture();
        QVERIFY(map);
        QCOMPARE(map->size(), QSize(1024, 512));
        QVERIFY(QFile::exists(QStringLiteral(":/assets/earth_texture.jpg")));
    }

    void missingMapGivesNoTexture()
    {
        QVERIFY(!loadWorldTexture(QStringLiteral(":/assets/no_such_map.jpg")));
    }

    // North up, left edge at 180° west: oceans are blue, the Sahara is sandy, Antarctica white.
    void isEquirectangularNorthUp_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("kind");
        QTest::newRow("mid Atlantic") << 0.0 << -30.0 << "water";
        QTest::newRow("mid Pacific") << 0.0 << -150.0 << "water";
        QTest::newRow("Sahara") << 23.0 << 10.0 << "desert";
        QTest::newRow("Arabia") << 22.0 << 47.0 << "desert";
        QTest::newRow("Antarctica") << -85.0 << 0.0 << "ice";
    }

    void isEquirectangularNorthUp()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, kind);
        const GlobeTexture map = loadWorldTexture();
        QVERIFY(map);
        const QRgb pixel = at(*map, latitude, longitude);
        const QString colour = QColor(pixel).name();
        // The margins test the hue and not exact values, which JPEG compression can shift. A kind
        // other than water or desert is held to the ice rule.
        if (kind == "water")
            QVERIFY2(qBlue(pixel) > qRed(pixel) + 20, qPrintable(colour));
        else if (kind == "desert")
            QVERIFY2(qRed(pixel) > qBlue(pixel) + 30, qPrintable(colour));
        else
            QVERIFY2(qRed(pixel) > 180 && qGreen(pixel) > 180 && qBlue(pixel) > 180,
                     qPrintable(colour));
    }
};

QTEST_GUILESS_MAIN(TestEarthTexture)
#include "test_earth_texture.moc"
