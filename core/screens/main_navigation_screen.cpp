/*
 * Joins the bottom bar, the visible page and the connection controller. The controller holds the
 * selected tab and the connection state; its changed signal runs rebuild, which replaces or
 * refreshes the page, then updates the bar and the overlay. User actions travel the other way,
 * from the pages, the bar and the overlay into the controller through callbacks and selectTab.
 * Widgets are thus adjusted to the controller's state in one place and do not update one another.
 */
#include "core/screens/main_navigation_screen.h"

#include "core/screens/esim/esim_store_screen.h"
#include "core/screens/home/home_screen.h"
#include "core/screens/kill_switch_overlay.h"
#include "core/screens/navigation_bar.h"
#include "core/screens/private_ai/private_ai_screen.h"
#include "core/screens/servers/server_selection_screen.h"
#include "core/screens/settings/settings_screen.h"
#include "core/vpn/connection_controller.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/snack_bar.h"

#include <QVBoxLayout>

namespace kelvane {

namespace {

// The order must match the Tab enum, because rebuild uses one index both to create the page and to
// mark the tab in the bar.
const QList<NavigationBar::Tab> &tabs()
{
    static const QList<NavigationBar::Tab> list {
        {QStringLiteral("Home"), QStringLiteral("home"), QStringLiteral("tabHome")},
        {QStringLiteral("Servers"), QStringLiteral("dns"), QStringLiteral("tabServers")},
        {QStringLiteral("eSIM 5G"), QStringLiteral("sim_card"), QStringLiteral("tabEsim")},
        {QStringLiteral("Private AI"), QStringLiteral("auto_awesome"),
         QStringLiteral("tabPrivateAi")},
        {QStringLiteral("Settings"), QStringLiteral("settings"), QStringLiteral("tabSettings")},
    };
    return list;
}

// A snapshot of the controller's state, used both to create the home page and to refresh it, so
// the two cannot differ in what they pass.
HomeScreenInputs homeInputs(const ConnectionController &c)
{
    return {c.isConnected(), c.isConnecting(), c.selectedServer(), c.connectionDuration(),
            c.clientIp()};
}

} // namespace

MainNavigationScreen::MainNavigationScreen(QWidget *parent)
    : QWidget(parent),
      _controller(new ConnectionController(this)),
      _body(new QWidget(this)),
      _bar(new NavigationBar(tabs(), this))
{
    setObjectName(QStringLiteral("mainNavigationScreen"));
    _body->setObjectName(QStringLiteral("navigationBody"));
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the body the height that the bar leaves over.
    layout->addWidget(_body, 1);
    layout->addWidget(_bar);

    connect(_bar, &NavigationBar::tabSelected, this, &MainNavigationScreen::selectTab);
    connect(_controller, &ConnectionController::changed, this, &MainNavigationScreen::rebuild);
    connect(_controller, &ConnectionController::snackBarRequested, this,
            &MainNavigationScreen::showSnackBar);
    // The first page is put in place before the controller starts. The signals are connected even
    // earlier, so whatever start() emits reaches this screen.
    rebuild();
    _controller->start();
}

MainNavigationScreen::~MainNavigationScreen() = default;

// Changes only the controller's index; the page itself follows when rebuild runs. An index below 0
// or from TabCount (5) upward is ignored.
void MainNavigationScreen::selectTab(int index)
{
    if (index < 0 || index >= TabCount)
        return;
    _controller->setSelectedIndex(index);
}

QString MainNavigationScreen::esimUserId()
{
    const QString cached = KelvaneVpnService::_cachedUserId;
    return cached.isEmpty() ? kLocalUserId : cached;
}

void MainNavigationScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Snack bars of any page float above the bar; by now the shell is in its window.
    engine::ui::SnackBarQueue::of(this)->setBottomAnchor(_bar);
}

// Runs on each change of the controller, not just on tab switches, so an unchanged tab keeps its
// page and whatever the user has done in it. On the first run _pageIndex is -1, which matches no
// tab, and a page is created.
void MainNavigationScreen::rebuild()
{
    const int index = _controller->selectedIndex();
    if (index != _pageIndex || !_page) {
        // The old page may be the one whose button asked for the switch.
        engine::ui::retireWidget(_page);
        _page = createPage(index);
        _pageIndex = index;
        _body->layout()->addWidget(_page);
    } else {
        refreshPage();
    }
    // Sets the bar from the controller as well, so it also follows a switch that did not start
    // with a click on the bar.
    _bar->setCurrentIndex(index);
    refreshOverlay();
}

// Each page gets the current values and callbacks into the controller or selectTab; refreshPage
// supplies newer values later. The AI and settings pages receive neither.
QWidget *MainNavigationScreen::createPage(int index)
{
    ConnectionController *c = _controller;
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a new tab that has no case here.
    switch (Tab(index)) {
    case HomeTab:
        return new HomeScreen(
            homeInputs(*c), [c] { c->_toggleConnection(); }, [this](int tab) { selectTab(tab); },
            _body);
    case ServersTab:
        return new ServerSelectionScreen(
            c->selectedServer(), [c](const VpnServer &server) { c->_onServerSelected(server); },
            _body);
    case EsimTab:
        return new EsimStoreScreen(
            esimUserId(), [c](const QString &serverId) { c->connectRecommendedServer(serverId); },
            _body);
    case PrivateAiTab:
        return new PrivateAIScreen(_body);
    case SettingsTab:
        return new SettingsScreen(_body);
    case TabCount:
        break;
    }
    // Every tab has its page; an index outside them (never selected) shows home.
    return createPage(HomeTab);
}

// Passes new state to the existing page, whose type decides what it gets. Pages of other types are
// left alone. A page that takes controller values in createPage needs a branch here too, or it
// would keep showing the old ones.
void MainNavigationScreen::refreshPage()
{
    if (auto *home = qobject_cast<HomeScreen *>(_page.data()))
        home->setInputs(homeInputs(*_controller));
    else if (auto *servers = qobject_cast<ServerSelectionScreen *>(_page.data()))
        servers->setSelectedServer(_controller->selectedServer());
    else if (auto *esim = qobject_cast<EsimStoreScreen *>(_page.data()))
        esim->setUserId(esimUserId());
}

// Brings the overlay in line with the kill switch: removed when not triggered, created once when
// triggered, and otherwise just updated.
void MainNavigationScreen::refreshOverlay()
{
    if (!_controller->killSwitchTriggered()) {
        engine::ui::retireWidget(_overlay);
        // Cleared at once, so that a new trigger makes a fresh overlay instead of reusing the
        // retired one.
        _overlay = nullptr;
        return;
    }
    if (!_overlay) {
        ConnectionController *c = _controller;
        _overlay = new KillSwitchOverlay(
            _body, [c] { c->retryKillSwitch(); }, [c] { c->disconnectFromKillSwitch(); });
        // A child added to a window already on screen stays hidden until it is shown.
        _overlay->show();
    }
    // A tab switch during the hold creates a page that would stack above the older overlay, so it
    // is raised on each refresh. For this reason rebuild handles the page first.
    _overlay->raise();
    _overlay->setReconnecting(_controller->killSwitchReconnecting());
}

// Sets the anchor again before showing, so a message that arrives before the first showEvent is
// also placed above the bar.
void MainNavigationScreen::showSnackBar(const QString &message)
{
    auto *queue = engine::ui::SnackBarQueue::of(this);
    queue->setBottomAnchor(_bar);
    queue->show(message);
}

} // namespace kelvane
