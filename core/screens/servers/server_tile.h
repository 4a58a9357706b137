#pragma once

#include "core/servers/vpn_server.h"
#include "engine/ui/card.h"

namespace kelvane {

// One row of the server list: flag, country over city, latency dot and figure, and the tick on
// the selected row (which also gets the blue tint and border).
class ServerTile : public engine::ui::Card
{
    Q_OBJECT
public:
    ServerTile(const VpnServer &server, bool isSelected, QWidget *parent = nullptr);

    const VpnServer &server() const { return _server; }
    bool isSelected() const { return _isSelected; }
    QColor dotColor() const;

private:
    VpnServer _server;
    bool _isSelected;
};

} // namespace kelvane
