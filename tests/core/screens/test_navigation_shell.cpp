// The root and the navigation shell over the real connection stack: only the visible page lives,
// what the eSIM tab is given, the kill-switch overlay over the page but not the bar, the
// controller's messages as snack bars, and the app-wide language.
#include "core/app/kelvane_app.h"
#include "core/screens/globe/globe_area.h"
#include "core/screens/globe/vpn_globe_screen.h"
#include "core/screens/home/home_screen.h"
#include "core/screens/kill_switch_overlay.h"
#include "core/screens/main_navigation_screen.h"
#include "core/screens/navigation_bar.h"
#include "core/screens/servers/server_selection_screen.h"
#include "core/screens/servers/server_tile.h"
#include "core/servers/globe_math.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/snack_bar.h"
#include "tests/core/vpn/connection_rig.h"
#include "tests/support/await.h"
#include "tests/support/paint_counter.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace kelvane;
using vpntest::ConnectionRig;

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The shell shown at the window's size, so geometry questions have answers.
struct Shell
{
    Shell()
    {
        shell.resize(440, 840);
        shell.show();
    }
    void clickTab(int index)
    {
        QTest::mouseClick(shell.navigationBar()->button(index), Qt::LeftButton);
        flushDeletes();
    }
    MainNavigationScreen shell;
};

} // namespace

class TestNavigationShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void leavingATabDiscardsItsPage()
    {
        ConnectionRig rig;
        Shell s;
        QVERIFY(qobject_cast<HomeScreen *>(s.shell.currentPage()));
        s.clickTab(MainNavigationScreen::ServersTab);
        QPointer<QWidget> servers = s.shell.currentPage();
        QVERIFY(qobject_cast<ServerSelectionScreen *>(servers.data()));
        servers->findChild<QLineEdit *>(QStringLiteral("serverSearchField"))
            ->setText(QStringLiteral("japan"));

        s.clickTab(MainNavigationScreen::EsimTab);
        QVERIFY(servers.isNull());
        s.clickTab(MainNavigationScreen::ServersTab);
        auto *fresh = qobject_cast<ServerSelectionScreen *>(s.shell.currentPage());
        QVERIFY(fresh);
        QCOMPARE(fresh->query(), QString());
        QCOMPARE(fresh->tiles().size(), availableServers().size());
        QCOMPARE(s.shell.navigationBar()->currentIndex(), int(MainNavigationScreen::ServersTab));
    }

    // The controller rebuilds the shell every second while connected; the bar is only restyled
    // (and drawn again) when the tab changes, and the current tab stays checked.
    void rebuildsOnTheSameTabLeaveTheBarAsItIs()
    {
        ConnectionRig rig;
        Shell s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.shell));
        QTest::qWait(0); // the first frame
        NavigationBar *bar = s.shell.navigationBar();
        testsupport::PaintCounter counter(bar);
        for (int i = 0; i < 3; ++i)
            Q_EMIT s.shell.controller()->changed();
        QCoreApplication::processEvents();
        for (int i = 0; i < MainNavigationScreen::TabCount; ++i)
            QCOMPARE(counter.paints(bar->button(i)), 0);
        s.clickTab(MainNavigationScreen::HomeTab); // the current tab, clicked again
        QVERIFY(bar->button(MainNavigationScreen::HomeTab)->isChecked());

        s.clickTab(MainNavigationScreen::ServersTab);
        QTRY_VERIFY(counter.paints(bar->button(MainNavigationScreen::HomeTab)) > 0);
        QVERIFY(!bar->button(MainNavigationScreen::HomeTab)->isChecked());
        QVERIFY(bar->button(MainNavigationScreen::ServersTab)->isChecked());
    }

    // Picking a server hands it to the controller, which selects it and returns to the home tab.
    void pickingAServerReturnsHome()
    {
        ConnectionRig rig;
        Shell s;
        s.clickTab(MainNavigationScreen::ServersTab);
        auto *list = qobject_cast<ServerSelectionScreen *>(s.shell.currentPage());
        QTest::mouseClick(list->tiles().at(5), Qt::LeftButton, {}, QPoint(10, 10));
        flushDeletes();
        auto *home = qobject_cast<HomeScreen *>(s.shell.currentPage());
        QVERIFY(home);
        QCOMPARE(home->inputs().selectedServer.city(), QStringLiteral("Tokyo"));
    }

    void esimTabGetsTheCachedUserId()
    {
        ConnectionRig rig;
        Shell s;
        KelvaneVpnService::_cachedUserId.clear();
        s.clickTab(MainNavigationScreen::EsimTab);
        QCOMPARE(s.shell.currentPage()->property("userId").toString(), QStringLiteral("usr_local"));
        KelvaneVpnService::_cachedUserId = QStringLiteral("usr_1a2b3c");
        Q_EMIT s.shell.controller()->changed(); // the next rebuild passes the real id
        QCOMPARE(s.shell.currentPage()->property("userId").toString(),
                 QStringLiteral("usr_1a2b3c"));
    }

    // After an unexpected drop whose reconnect fails, the overlay covers the page but not the
    // bar; switching tabs keeps it above the new page; "Disconnect" ends it.
    void killSwitchOverlayCoversThePageOnly()
    {
        ConnectionRig rig("{\"dropAfterMs\":3000}");
        Shell s;
        ConnectionController &c = *s.shell.controller();
        testsupport::await(c._toggleConnection());
        QVERIFY(c.isConnected());
        rig.backend.setJson("POST", QStringLiteral("/api/connect"), "{}", 503);
        QVERIFY(rig.waitFor([&] { return s.shell.killSwitchOverlay() != nullptr; }));
        KillSwitchOverlay *overlay = s.shell.killSwitchOverlay();
        QCOMPARE(overlay->explanation(),
                 QStringLiteral("Kill Switch paused the app while it tries to reconnect "
                                "automatically."));
        QVERIFY(rig.waitFor([&] { return !c.killSwitchReconnecting(); }));
        QCOMPARE(overlay->explanation(),
                 QStringLiteral("Kill Switch paused the app because the VPN tunnel dropped "
                                "unexpectedly."));
        QVERIFY(overlay->findChild<QPushButton *>(QStringLiteral("killSwitchRetryButton"))
                    ->isVisible());

        const QRect bar = s.shell.navigationBar()->geometry();
        QVERIFY(!overlay->geometry().translated(s.shell.body()->pos()).intersects(bar));
        s.clickTab(MainNavigationScreen::ServersTab);
        QVERIFY(qobject_cast<ServerSelectionScreen *>(s.shell.currentPage()));
        QCOMPARE(s.shell.killSwitchOverlay(), overlay);
        const QPoint middle = s.shell.body()->rect().center();
        QWidget *hit = s.shell.body()->childAt(middle);
        QVERIFY(hit == overlay || overlay->isAncestorOf(hit));

        QTest::mouseClick(
            overlay->findChild<QPushButton *>(QStringLiteral("killSwitchDisconnectButton")),
            Qt::LeftButton);
        flushDeletes();
        QVERIFY(!s.shell.killSwitchOverlay());
        QVERIFY(!c.killSwitchTriggered());
    }

    void controllerMessagesBecomeSnackBars()
    {
        ConnectionRig rig;
        Shell s;
        testsupport::await(s.shell.controller()->_toggleConnection());
        auto *queue = engine::ui::SnackBarQueue::of(&s.shell);
        QStringList messages = queue->queuedMessages();
        messages.prepend(queue->currentMessage());
        QVERIFY2(std::any_of(
                     messages.begin(), messages.end(),
                     [](const QString &m) { return m.startsWith(QStringLiteral("Conectado a ")); }),
                 qPrintable(messages.join(QLatin1Char('|'))));
        // The bars float above the bottom bar.
        QVERIFY(queue->currentBar());
        QVERIFY(queue->currentBar()->geometry().bottom() <
                s.shell.navigationBar()->mapTo(&s.shell, QPoint(0, 0)).y());
    }

    // "View globe" opens the globe above the whole shell; a pick from its card reaches the
    // controller, closes the page and lands on the home tab with the new server.
    void globeOpensAboveTheShellAndPicks()
    {
        ConnectionRig rig;
        KelvaneApp app;
        app.resize(440, 840);
        app.show();
        MainNavigationScreen *shell = app.navigationScreen();
        shell->selectTab(MainNavigationScreen::ServersTab);
        flushDeletes();
        QTest::mouseClick(shell->findChild<QAbstractButton *>(QStringLiteral("viewGlobeButton")),
                          Qt::LeftButton);
        QCOMPARE(app.pageStack()->depth(), 1);
        auto *globe = qobject_cast<VpnGlobeScreen *>(app.pageStack()->currentPage());
        QVERIFY(globe);
        QVERIFY(!shell->isVisible()); // the bar is covered too
        QVERIFY(QTest::qWaitForWindowExposed(globe));

        const VpnServer &johannesburg = availableServers().at(2);
        const GlobeLayout layout = GlobeLayout::forSize(QSizeF(globe->globeArea()->size()));
        const GlobeProjection p =
            GlobeMath::project(layout.center, johannesburg.latitude(), johannesburg.longitude(),
                               globe->rotation(), globe->tilt(), layout.radius);
        QVERIFY(p.depth >= 0);
        globe->_handleTap(p.point, QSizeF(globe->globeArea()->size()));
        QTest::mouseClick(globe->findChild<QAbstractButton *>(QStringLiteral("globeSelectButton")),
                          Qt::LeftButton);
        flushDeletes();
        QCOMPARE(app.pageStack()->depth(), 0);
        QCOMPARE(shell->controller()->selectedServer().id(), johannesburg.id());
        QVERIFY(qobject_cast<HomeScreen *>(shell->currentPage()));
    }

    void localeIsSetThroughTheNearestApp()
    {
        ConnectionRig rig;
        QWidget stray;
        KelvaneApp::setLocale(&stray, QStringLiteral("pt")); // no app above: nothing happens
        KelvaneApp::setLocale(nullptr, QStringLiteral("pt"));

        KelvaneApp app;
        QCOMPARE(app.locale(), QStringLiteral("en"));
        QVERIFY(killSwitchEnabled().value());
        QVERIFY(dnsShieldEnabled().value());
        QCOMPARE(KelvaneApp::supportedLocales().size(), 8);
        QSignalSpy changed(&app, &KelvaneApp::localeChanged);
        QWidget *deep = app.navigationScreen()->currentPage();
        KelvaneApp::setLocale(deep, QStringLiteral("ja"));
        QCOMPARE(app.locale(), QStringLiteral("ja"));
        QCOMPARE(changed.size(), 1);
        KelvaneApp::setLocale(deep, QStringLiteral("ja"));
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_MAIN(TestNavigationShell)
#include "test_navigation_shell.moc"
