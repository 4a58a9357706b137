/*
 * Checks the icon functions from the font table up to the widget: names become codepoints,
 * codepoints become coloured pixmaps, and pixmaps become a QIcon or an IconLabel. Glyphs and icons
 * are compared pixel by pixel with references built here by plain Qt means, a text drawn with
 * QPainter and a QIcon filled with two pixmaps. The tests that look at particular glyphs or
 * codepoints skip themselves when the font file is not there.
 */
#include "engine/ui/icons.h"
#include "engine/ui/palette.h"
#include "tests/support/icon_requests.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace engine::ui;

namespace {
// Counts pixels with any opacity, so faint antialiased edges count too. A null pixmap converts to
// an image of no size and gives 0.
int paintedPixels(const QPixmap &pixmap)
{
    const QImage img = pixmap.toImage();
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            count += img.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    return count;
}
} // namespace

class TestIcons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void knownIconsRender_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("home") << QStringLiteral("home");
        QTest::newRow("shield") << QStringLiteral("shield");
        QTest::newRow("power") << QStringLiteral("power_settings_new");
        QTest::newRow("sim card") << QStringLiteral("sim_card");
    }
    void knownIconsRender()
    {
        if (!QFile::exists(kIconFontFile))
            QSKIP("the Material icon font is not installed");
        QFETCH(QString, name);
        // The file is known to exist here, so a font that cannot be used fails the test instead of
        // skipping it.
        QVERIFY(iconFontAvailable());
        const QPixmap pixmap = iconPixmap(name, palette::kGreen, 32);
        QCOMPARE(pixmap.size(), QSize(32, 32));
        const int painted = paintedPixels(pixmap);
        QVERIFY2(painted > 20, qPrintable(QString::number(painted)));
        // Drawn in the asked colour.
        const QImage img = pixmap.toImage();
        // One pixel of exactly the asked colour is enough, since those on the glyph's edge are
        // blended with the transparent background.
        bool sawColour = false;
        for (int y = 0; y < 32 && !sawColour; ++y)
            for (int x = 0; x < 32 && !sawColour; ++x)
                sawColour = img.pixelColor(x, y) == palette::kGreen;
        QVERIFY(sawColour);
    }

    void codepointsComeFromTheFontsTable()
    {
        if (!QFile::exists(kIconFontFile))
            QSKIP("the Material icon font is not installed");
        // The codepoints expected here lie in the Private Use Area below U+FFFF, so a single QChar
        // holds each of them.
        QCOMPARE(iconCodepoint(QStringLiteral("home")), QString(QChar(0xe88a)));
        QVERIFY(iconCodepoint(QStringLiteral("no_such_icon_name")).isEmpty());
        // Names found inside other names' entries still find their own, and again when asked
        // a second time.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(iconCodepoint(QStringLiteral("home_work")), QString(QChar(0xea09)));
            QCOMPARE(iconCodepoint(QStringLiteral("lock")), QString(QChar(0xe897)));
            QCOMPARE(iconCodepoint(QStringLiteral("lock_open")), QString(QChar(0xe898)));
        }
        // Not names of the table: parts of a name, quotes, a line's punctuation.
        for (const char *notAName : {"", "hom", "ome", "home\"", "\"home\"", "home\": e88a", ":"})
            QVERIFY2(iconCodepoint(QString::fromLatin1(notAName)).isEmpty(), notAName);
    }

    // Icons are drawn from the font file directly; they look exactly as the same glyph drawn
    // through the system's font database (which may hold a compressed copy of the font).
    void glyphsLookAsTheSystemFontDrawsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("home 24") << QStringLiteral("home") << 24 << 1.0;
        QTest::newRow("shield 60") << QStringLiteral("shield") << 60 << 1.0;
        QTest::newRow("timer 18") << QStringLiteral("timer") << 18 << 1.0;
        QTest::newRow("dns 28 at 2x") << QStringLiteral("dns") << 28 << 2.0;
    }
    void glyphsLookAsTheSystemFontDrawsThem()
    {
        // The file serves the code under test and the family serves the reference drawing, so both
        // are needed.
        if (!QFile::exists(kIconFontFile) ||
            !QFontDatabase::hasFamily(QStringLiteral("Material Icons")))
            QSKIP("the Material icon font is not installed");
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        // The image is made in device pixels, 28 at 2x giving 56 by 56. With the ratio set before
        // the painter opens, the drawing below still uses logical pixels and the same 28 px font
        // size.
        QImage expected(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(ratio);
        // A new QImage holds uninitialised memory, which would spoil the comparison wherever the
        // glyph leaves it untouched.
        expected.fill(Qt::transparent);
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font(QStringLiteral("Material Icons"));
        font.setPixelSize(size);
        p.setFont(font);
        p.setPen(palette::kAccent);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, iconCodepoint(name));
        p.end();
        // Comparing QImages takes the format into account, so both sides are brought to the same
        // one. There is no tolerance: a single differing edge pixel fails.
        const QImage drawn = iconPixmap(name, palette::kAccent, size, ratio)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(drawn, expected);
    }

    void differentIconsDiffer()
    {
        if (!QFile::exists(kIconFontFile))
            QSKIP("the Material icon font is not installed");
        // knownIconsRender would also pass if each name drew the same glyph; this rules that out.
        QVERIFY(iconPixmap(QStringLiteral("home"), palette::kWhite, 24).toImage() !=
                iconPixmap(QStringLiteral("settings"), palette::kWhite, 24).toImage());
    }

    void degenerateRequestsGiveEmptyPixmaps()
    {
        // An empty name and a size of zero are both answered with nothing painted.
        QCOMPARE(paintedPixels(iconPixmap(QString(), palette::kWhite, 24)), 0);
        QCOMPARE(paintedPixels(iconPixmap(QStringLiteral("home"), palette::kWhite, 0)), 0);
    }

    // An icon is drawn at a screen's pixel density when that is asked for, and answers every
    // request as an icon holding both pixmaps does.
    void iconHasBothResolutions()
    {
        const QIcon i = icon(QStringLiteral("home"), palette::kAccent, 24);
        QVERIFY(!i.isNull());
        // The sizes are in device pixels: 24 at 1x and 24 * 2 = 48 at 2x.
        QCOMPARE(i.availableSizes(), QList<QSize>({QSize(24, 24), QSize(48, 48)}));
        QIcon reference;
        reference.addPixmap(iconPixmap(QStringLiteral("home"), palette::kAccent, 24, 1.0));
        reference.addPixmap(iconPixmap(QStringLiteral("home"), palette::kAccent, 24, 2.0));
        // The sizes cover the two held pixmaps (24 and 48), one between them (30) and two below
        // both (20 and 16), so scaling and choosing between the pixmaps are compared as well.
        const std::optional<QString> difference = testsupport::firstDifferentIconRequest(
            i, reference,
            {QSize(24, 24), QSize(20, 20), QSize(30, 30), QSize(48, 48), QSize(16, 16)},
            {QIcon::Normal, QIcon::Disabled});
        // value_or keeps the message expression valid when there is no difference to describe.
        QVERIFY2(!difference, qPrintable(difference.value_or(QString())));
        for (const int side : {24, 20, 30, 48, 16}) {
            // Painted straight onto a device of that density, as a style paints an icon.
            for (const qreal ratio : {1.0, 2.0}) {
                const auto paintedOn = [&](const QIcon &source) {
                    // At 48 px and 2x the target is 96 device pixels wide, more than either pixmap
                    // holds.
                    QImage target(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
                    target.setDevicePixelRatio(ratio);
                    target.fill(Qt::transparent);
                    QPainter p(&target);
                    // Painting goes through the icon's own paint path and not through pixmap(), so
                    // agreement above does not prove agreement here.
                    source.paint(&p, QRect(0, 0, side, side));
                    p.end();
                    return target;
                };
                QVERIFY2(paintedOn(i) == paintedOn(reference),
                         qPrintable(QStringLiteral("%1 px painted at %2x").arg(side).arg(ratio)));
            }
        }
    }

    void iconLabelHasNoText()
    {
        IconLabel label(QStringLiteral("lock"), palette::kAmber, 20);
        // The icon's name must not turn up as the label's text, where code reading text() would
        // take it for a caption.
        QVERIFY(label.text().isEmpty());
        QCOMPARE(label.size(), QSize(20, 20));
        QVERIFY(!label.pixmap().isNull());
        // Changing the colour must leave the name alone, as the last check shows.
        label.setIconColor(palette::kGreen);
        QCOMPARE(label.iconColor(), palette::kGreen);
        QCOMPARE(label.iconName(), QStringLiteral("lock"));
    }
};

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
