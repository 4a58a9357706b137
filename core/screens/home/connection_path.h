#pragma once

#include "core/servers/vpn_server.h"
#include "engine/ui/card.h"

class QLabel;

namespace engine::ui {
class ElidedLabel;
class IconLabel;
} // namespace engine::ui

namespace kelvane {

class PathLine;

// Device — tunnel — server: three stations joined by two short lines that turn green once the
// tunnel is up.
class ConnectionPath : public engine::ui::Card
{
    Q_OBJECT
public:
    explicit ConnectionPath(QWidget *parent = nullptr);
    void setState(bool isConnected, bool isConnecting, const VpnServer &server);

    QString tunnelStatus() const;
    QColor lineColor() const;

private:
    engine::ui::IconLabel *_tunnelIcon;
    QLabel *_tunnelStatus;
    engine::ui::IconLabel *_serverIcon;
    engine::ui::ElidedLabel *_serverCity;
    QLabel *_serverLatency;
    PathLine *_lines[2];
};

} // namespace kelvane
