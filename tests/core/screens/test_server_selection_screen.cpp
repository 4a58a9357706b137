// The server list: the search rule, the fastest-server shortcut, the selection tick and picks.
#include "core/screens/servers/server_selection_screen.h"
#include "core/screens/servers/server_tile.h"
#include "engine/ui/palette.h"
#include "engine/ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kelvane;

namespace {

QStringList ids(const QList<VpnServer> &servers)
{
    QStringList list;
    for (const VpnServer &s : servers)
        list << s.id();
    return list;
}

QStringList tileIds(const ServerSelectionScreen &screen)
{
    QStringList list;
    for (const ServerTile *tile : screen.tiles())
        list << tile->server().id();
    return list;
}

// Only the ping matters in these records. The names are built from the id, so "a" gives country
// "Ca" and city "City a", and both coordinates are 0.
VpnServer withPing(const QString &id, int ping)
{
    return VpnServer(id, QStringLiteral("C") + id, QStringLiteral("City ") + id,
                     QStringLiteral("🏳"), ping, 0, 0);
}

struct ListFixture
{
    explicit ListFixture(const VpnServer &selected = availableServers().first())
        : screen(selected, [this](const VpnServer &s) { picks << s; })
    {
        screen.resize(440, 760);
        // isVisible() is true for a child only while its window is shown, and the tests ask that
        // of the button and the tiles.
        screen.show();
    }
    void type(const QString &query)
    {
        auto *field = screen.findChild<QLineEdit *>(QStringLiteral("serverSearchField"));
        QVERIFY(field);
        field->setText(query);
    }
    // Declared before the screen, so it exists before the callback can run and is destroyed after
    // the screen that holds the callback.
    QList<VpnServer> picks;
    ServerSelectionScreen screen;
};

} // namespace

class TestServerSelectionScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = ids(availableServers());
        QTest::newRow("empty: whole catalog in order") << QString() << all;
        QTest::newRow("united: catalog order")
            << QStringLiteral("united") << QStringList {QStringLiteral("2"), QStringLiteral("3")};
        QTest::newRow("capitals") << QStringLiteral("SINGAPORE")
                                  << QStringList {QStringLiteral("6")};
        QTest::newRow("accented city")
            << QStringLiteral("são") << QStringList {QStringLiteral("1")};
        QTest::newRow("city only") << QStringLiteral("zur") << QStringList {QStringLiteral("10")};
        // A blank is a real query here, not an empty one: it keeps just the servers with a blank
        // in a searched name. The ids come out as 1, 2, 11, 3 because the filter keeps catalog
        // order, which is not numeric order.
        QTest::newRow("untrimmed blank matches names with blanks")
            << QStringLiteral(" ")
            << QStringList {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("11"),
                            QStringLiteral("3")};
        QTest::newRow("no match") << QStringLiteral("atlantis") << QStringList();
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        ListFixture f;
        f.type(query);
        // The matches and the tiles made from them are compared separately, so a filter that is
        // right but not redrawn still fails.
        QCOMPARE(ids(f.screen.filteredServers()), expected);
        QCOMPARE(tileIds(f.screen), expected);
        // The header counts the catalog, and the fastest row stays, whatever the filter.
        auto *count = f.screen.findChild<QLabel *>(QStringLiteral("serverCount"));
        QCOMPARE(count->text(), QStringLiteral("11 servers available"));
        QVERIFY(
            f.screen.findChild<QPushButton *>(QStringLiteral("autoConnectButton"))->isVisible());
    }

    void autoConnectUsesTheWholeCatalog()
    {
        ListFixture f(availableServers().at(3));
        f.type(QStringLiteral("japan"));
        QCOMPARE(tileIds(f.screen), QStringList {QStringLiteral("5")});
        // With "japan" typed only tile 5 is left, so a shortcut that looked at the filtered list
        // would pick 5. São Paulo can only come from the full catalog.
        QTest::mouseClick(f.screen.findChild<QPushButton *>(QStringLiteral("autoConnectButton")),
                          Qt::LeftButton);
        QCOMPARE(f.picks.size(), 1);
        QCOMPARE(f.picks.first().city(), QStringLiteral("São Paulo"));
    }

    void fastestServerTieGoesToTheLater()
    {
        // The lowest ping, 20, is shared by b and c. A scan that replaced its best only on a
        // strictly smaller ping would stay at b; the expected c means that an equal ping replaces
        // it too.
        const QList<VpnServer> servers {
            withPing(QStringLiteral("a"), 40), withPing(QStringLiteral("b"), 20),
            withPing(QStringLiteral("c"), 20), withPing(QStringLiteral("d"), 30)};
        QCOMPARE(ServerSelectionScreen::fastestServer(servers).id(), QStringLiteral("c"));
        QCOMPARE(ServerSelectionScreen::fastestServer(availableServers()).id(),
                 QStringLiteral("1"));
    }

    // The tick and the tint follow the selected id, not the record, and move only when the
    // shell hands back a new selection.
    void onlyTheSelectedRowIsTicked()
    {
        // Carries the catalog id 4 with another country and no city, so a screen that compared
        // whole records would tick no row.
        const VpnServer sameIdOtherRecord(QStringLiteral("4"), QStringLiteral("Elsewhere"),
                                          QString(), QString(), 1, 0, 0);
        ListFixture f(sameIdOtherRecord);
        for (const ServerTile *tile : f.screen.tiles()) {
            const bool selected = tile->server().id() == QStringLiteral("4");
            QCOMPARE(tile->isSelected(), selected);
            // The tick is tested by existence: a tile that is not selected has no such child at
            // all, not a hidden one.
            QCOMPARE(tile->findChild<QWidget *>(QStringLiteral("selectedTick")) != nullptr,
                     selected);
        }

        ServerTile *tokyo = f.screen.tiles().at(5);
        QCOMPARE(tokyo->server().id(), QStringLiteral("5"));
        QTest::mouseClick(tokyo, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(f.picks.size(), 1);
        QCOMPARE(f.picks.first().id(), QStringLiteral("5"));
        QCOMPARE(f.screen.tiles().at(4)->isSelected(), true); // not until the shell says so

        f.screen.setSelectedServer(f.picks.first());
        // Runs pending deleteLater() calls now, since no event loop turns between the change and
        // the look-up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Gathers every ticked id, so a tick left behind on 4 fails as surely as a missing one on
        // 5.
        QStringList ticked;
        for (const ServerTile *tile : f.screen.tiles()) {
            if (tile->isSelected())
                ticked << tile->server().id();
        }
        QCOMPARE(ticked, QStringList {QStringLiteral("5")});
    }

    void latencyDots_data()
    {
        QTest::addColumn<int>("ping");
        QTest::addColumn<QColor>("colour");
        // The rows sit on both sides of each limit: 59 is still green, 60 and 99 are orange, and
        // 100 is red.
        QTest::newRow("59") << 59 << engine::ui::palette::kGreen;
        QTest::newRow("60") << 60 << engine::ui::palette::kOrange;
        QTest::newRow("99") << 99 << engine::ui::palette::kOrange;
        QTest::newRow("100") << 100 << engine::ui::palette::kRed;
    }

    void latencyDots()
    {
        QFETCH(int, ping);
        QFETCH(QColor, colour);
        ServerTile tile(withPing(QStringLiteral("p"), ping), false);
        QCOMPARE(tile.dotColor(), colour);
    }

    // A keyboard user finds a server: Tab reaches the globe, the field, the shortcut and the
    // tiles, and Return on a tile picks it.
    void keyboardAlonePicksAServer()
    {
        engine::ui::applyTheme(*qApp);
        ListFixture f;
        // Key focus belongs to the active window. Without this, focusWidget() could be null when
        // the Tab loop sends keys to it.
        QApplication::setActiveWindow(&f.screen);
        QVERIFY(QTest::qWaitForWindowActive(&f.screen));
        f.type(QStringLiteral("zur"));
        // New tiles show once the event loop has run, as they would for someone typing.
        QVERIFY(QTest::qWaitFor([&] {
            auto *tile = f.screen.findChild<QWidget *>(QStringLiteral("serverTile_10"));
            return tile && tile->isVisible();
        }));
        auto *field = f.screen.findChild<QLineEdit *>(QStringLiteral("serverSearchField"));
        field->setFocus(Qt::OtherFocusReason);

        QStringList reached;
        // Tabs from the field until focus comes back to it, which closes the round; ten steps
        // bound the loop if focus never returns. The names are gathered without checking their
        // order.
        for (int i = 0; i < 10 && !reached.contains(field->objectName()); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        for (const char *name : {"viewGlobeButton", "autoConnectButton", "serverTile_10"})
            QVERIFY2(reached.contains(QString::fromLatin1(name)), qPrintable(reached.join(' ')));

        auto *tile = f.screen.findChild<QWidget *>(QStringLiteral("serverTile_10"));
        // Focus is placed on the tile directly, since the loop normally ends with the field
        // focused and Return must reach the tile.
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key_Return);
        QCOMPARE(f.picks.size(), 1);
        QCOMPARE(f.picks.first().id(), QStringLiteral("10"));
    }
};

QTEST_MAIN(TestServerSelectionScreen)
#include "test_server_selection_screen.moc"
