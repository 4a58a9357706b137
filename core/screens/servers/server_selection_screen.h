#pragma once

#include "core/screens/select_server.h"
#include "core/servers/vpn_server.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace kelvane {

class ServerTile;

// The "Servers" tab: a searchable list of the catalog, a shortcut to the fastest location and
// the way to the globe. A pick only goes to the controller; the tick follows when the shell
// hands back the new selection.
class ServerSelectionScreen : public QWidget
{
    Q_OBJECT
public:
    ServerSelectionScreen(const VpnServer &selectedServer, ServerSelectedCallback onServerSelected,
                          QWidget *parent = nullptr);

    void setSelectedServer(const VpnServer &server);
    const VpnServer &selectedServer() const { return _selectedServer; }

    QString query() const { return _query; }
    // The catalog filtered by the query: lower-case substring of country or city, untrimmed.
    QList<VpnServer> filteredServers() const;
    static QList<VpnServer> filterServers(const QList<VpnServer> &servers, const QString &query);
    // Smallest ping over `servers`; on equal pings the later one wins.
    static VpnServer fastestServer(const QList<VpnServer> &servers);

    QList<ServerTile *> tiles() const;

private:
    void setQuery(const QString &query);
    void rebuildList();
    void pick(const VpnServer &server);
    void openGlobe();

    VpnServer _selectedServer;
    ServerSelectedCallback _onServerSelected;
    QString _query;
    QLineEdit *_search;
    QWidget *_list;
    QVBoxLayout *_listLayout;
};

} // namespace kelvane
