/*
 * Shows the server catalog as a filtered list of tiles and passes picks on without changing its
 * own selection. Typing goes through setQuery, a new selection from outside through
 * setSelectedServer, and both can end in rebuildList, which drops the rows and makes new ones from
 * filteredServers and _selectedServer. A tile click and the Auto Connect button meet in pick,
 * which reaches the callback by way of _selectServer. The tick therefore moves when the owner
 * calls setSelectedServer, not at the click.
 */
#include "core/screens/servers/server_selection_screen.h"

#include "core/screens/globe/vpn_globe_screen.h"
#include "core/screens/servers/server_tile.h"
#include "engine/ui/icon_button.h"
#include "engine/ui/icons.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/text.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kServerSelectionPageMargin = 20;
constexpr int kServerSelectionSpacing = 12;
constexpr int kTileSpacing = 10;
constexpr int kSearchIconSize = 20;
constexpr int kBoltSize = 22;
constexpr engine::ui::TextStyle kServerSelectionHeadingStyle {24, QFont::Bold, palette::kWhite};
} // namespace

// _listLayout installs itself on _list, so _list has to be initialised first; members are
// initialised in the order the header declares them, not in the order written here.
ServerSelectionScreen::ServerSelectionScreen(const VpnServer &selectedServer,
                                             ServerSelectedCallback onServerSelected,
                                             QWidget *parent)
    : QWidget(parent),
      _selectedServer(selectedServer),
      _onServerSelected(std::move(onServerSelected)),
      _search(new QLineEdit),
      _list(new QWidget),
      _listLayout(new QVBoxLayout(_list))
{
    setObjectName(QStringLiteral("serverSelectionScreen"));

    auto *globe = new engine::ui::IconButton(QStringLiteral("public"), palette::kAccent);
    globe->setObjectName(QStringLiteral("viewGlobeButton"));
    globe->setLabel(QStringLiteral("View globe"));
    connect(globe, &QAbstractButton::clicked, this, &ServerSelectionScreen::openGlobe);
    auto *heading = new QHBoxLayout;
    heading->addWidget(
        engine::ui::makeLabel(QStringLiteral("Select Server"), kServerSelectionHeadingStyle), 1);
    heading->addWidget(globe);

    // Counts the whole catalog once, so the figure stays the same while a search narrows the list.
    auto *count = engine::ui::makeLabel(QString::number(availableServers().size()) +
                                            QStringLiteral(" servers available"),
                                        engine::ui::text::kSecondary);
    count->setObjectName(QStringLiteral("serverCount"));

    _search->setObjectName(QStringLiteral("serverSearchField"));
    _search->setPlaceholderText(QStringLiteral("Search servers..."));
    QAction *searchIcon = _search->addAction(
        engine::ui::icon(QStringLiteral("search"), palette::kGrey, kSearchIconSize),
        QLineEdit::LeadingPosition);
    searchIcon->setText(QStringLiteral("Search")); // names the icon for screen readers
    connect(_search, &QLineEdit::textChanged, this, &ServerSelectionScreen::setQuery);

    auto *autoConnect = new QPushButton(QStringLiteral("Auto Connect"));
    autoConnect->setObjectName(QStringLiteral("autoConnectButton"));
    autoConnect->setFlat(true);
    autoConnect->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }")
                                   .arg(palette::kAccent.name()));
    // Ranks the whole catalog at the moment of the click, so the search text has no influence on
    // which server is taken.
    connect(autoConnect, &QPushButton::clicked, this,
            [this] { pick(fastestServer(availableServers())); });
    auto *fastest = new QHBoxLayout;
    fastest->setSpacing(8);
    fastest->addWidget(
        new engine::ui::IconLabel(QStringLiteral("bolt"), palette::kAmber, kBoltSize));
    fastest->addWidget(
        engine::ui::makeLabel(QStringLiteral("Fastest Server"), engine::ui::text::kSubtitle), 1);
    fastest->addWidget(autoConnect);

    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(kTileSpacing);
    auto *scroll = engine::ui::makeVerticalScroll(_list, QStringLiteral("serverListScroll"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kServerSelectionPageMargin, kServerSelectionPageMargin,
                               kServerSelectionPageMargin, 0);
    column->setSpacing(kServerSelectionSpacing);
    column->addLayout(heading);
    column->addWidget(count);
    column->addWidget(_search);
    column->addLayout(fastest);
    column->addWidget(scroll, 1);

    // _query is still empty here, so the first build shows the full catalog.
    rebuildList();
}

void ServerSelectionScreen::setSelectedServer(const VpnServer &server)
{
    // Only the id decides which row is ticked, so an equal server needs no new rows.
    const bool sameRow = server == _selectedServer;
    // Stored even when the id is the same, since the new copy may differ in other fields and
    // openGlobe passes it on.
    _selectedServer = server;
    if (!sameRow)
        rebuildList();
}

QList<VpnServer> ServerSelectionScreen::filteredServers() const
{
    return filterServers(availableServers(), _query);
}

QList<VpnServer> ServerSelectionScreen::filterServers(const QList<VpnServer> &servers,
                                                      const QString &query)
{
    if (query.isEmpty())
        return servers;
    // Both sides are lowered so that case does not matter: "FRA" becomes "fra" and finds "France",
    // while "fra " with a space at the end does not.
    const QString needle = query.toLower();
    QList<VpnServer> kept;
    for (const VpnServer &server : servers) {
        if (server.country().toLower().contains(needle) || server.city().toLower().contains(needle))
            kept.append(server);
    }
    return kept;
}

VpnServer ServerSelectionScreen::fastestServer(const QList<VpnServer> &servers)
{
    // Without this check first() would be called on an empty list, which QList does not allow; the
    // caller gets a default-built server instead.
    if (servers.isEmpty())
        return {};
    VpnServer best = servers.first();
    for (qsizetype i = 1; i < servers.size(); ++i) {
        // The negated test also replaces the best on a tie. With pings 20, 15, 15 the second entry
        // wins because 20 < 15 is false, then the third because 15 < 15 is false.
        if (!(best.ping() < servers[i].ping()))
            best = servers[i];
    }
    return best;
}

QList<ServerTile *> ServerSelectionScreen::tiles() const
{
    return _list->findChildren<ServerTile *>(Qt::FindDirectChildrenOnly);
}

void ServerSelectionScreen::setQuery(const QString &query)
{
    _query = query;
    rebuildList();
}

void ServerSelectionScreen::rebuildList()
{
    // A pick may rebuild the list from inside the tapped tile's own click.
    while (QLayoutItem *item = _listLayout->takeAt(0)) {
        // The stretch added at the end is a layout item as well, and for it widget() is null.
        engine::ui::retireWidget(item->widget());
        delete item;
    }
    for (const VpnServer &server : filteredServers()) {
        auto *tile = new ServerTile(server, server == _selectedServer, _list);
        // The server is captured by value because the loop's reference points into a temporary
        // list that is gone after the loop.
        connect(tile, &ServerTile::clicked, this, [this, server] { pick(server); });
        _listLayout->addWidget(tile);
    }
    _listLayout->addStretch(1);
}

void ServerSelectionScreen::pick(const VpnServer &server)
{
    _selectServer(this, server, _onServerSelected);
}

void ServerSelectionScreen::openGlobe()
{
    // Above the whole shell, bar included; the page returns here with its back arrow.
    if (auto *stack = engine::ui::PageStack::of(this))
        stack->push(new VpnGlobeScreen(availableServers(), _selectedServer, _onServerSelected));
}

} // namespace kelvane
