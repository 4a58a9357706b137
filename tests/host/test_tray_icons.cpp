// The program's painted symbols: each size is painted when asked for, and every request, at
// either pixel density, gives what an icon holding all those sizes as pixmaps gives in Qt (the
// next larger size scaled down, the style's version for a state other than the normal one).
#include "host/tray_icons.h"
#include "tests/support/icon_requests.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// The same symbol as a plain icon of pixmaps, one per size the painted one offers.
QIcon asPixmaps(const QIcon &painted)
{
    QIcon icon;
    for (const QSize &size : painted.availableSizes())
        icon.addPixmap(painted.pixmap(size));
    return icon;
}

} // namespace

class TestTrayIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyRequestMatchesAnIconOfPixmaps_data()
    {
        QTest::addColumn<QIcon>("icon");
        QTest::newRow("application") << host::applicationIcon();
        QTest::newRow("protected") << host::trayIcon(host::TrayIconKind::Protected);
        QTest::newRow("connecting") << host::trayIcon(host::TrayIconKind::Connecting);
        QTest::newRow("not protected") << host::trayIcon(host::TrayIconKind::NotProtected);
    }

    void everyRequestMatchesAnIconOfPixmaps()
    {
        QFETCH(QIcon, icon);
        const QList<QSize> offered = icon.availableSizes();
        QCOMPARE(offered.size(), 7);
        for (const QSize &size : offered) {
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), size);
            // The shield is painted in the middle, the corners around it stay clear or rounded.
            QCOMPARE(qAlpha(image.pixel(size.width() / 2, size.height() / 2)), 255);
        }
        const QIcon reference = asPixmaps(icon);
        // Exact sizes, sizes in between, beyond the largest and oblong requests.
        const QList<QSize> asked {QSize(16, 16),   QSize(20, 20),   QSize(30, 30), QSize(40, 40),
                                  QSize(128, 128), QSize(200, 200), QSize(32, 20)};
        const std::optional<QString> difference = testsupport::firstDifferentIconRequest(
            icon, reference, asked, {QIcon::Normal, QIcon::Disabled, QIcon::Selected});
        QVERIFY2(!difference, qPrintable(difference.value_or(QString())));
        QVERIFY(icon.pixmap(QSize(0, 0)).isNull());
    }
};

QTEST_MAIN(TestTrayIcons)
#include "test_tray_icons.moc"
