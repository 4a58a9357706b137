#pragma once

#include "core/servers/vpn_server.h"
#include "engine/ui/card.h"

class QLabel;

namespace engine::ui {
class PillBadge;
}

namespace kelvane {

// The selected server on the home page: large flag, country over city, latency pill.
class HomeServerCard : public engine::ui::Card
{
    Q_OBJECT
public:
    explicit HomeServerCard(QWidget *parent = nullptr);
    void setServer(const VpnServer &server);
    QColor latencyColor() const;

private:
    QLabel *_flag;
    QLabel *_country;
    QLabel *_city;
    engine::ui::PillBadge *_latency;
};

} // namespace kelvane
