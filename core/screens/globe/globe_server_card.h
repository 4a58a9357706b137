#pragma once

#include "core/servers/vpn_server.h"
#include "engine/ui/card.h"

#include <functional>

class QPushButton;

namespace kelvane {

// The card under the globe for the tapped server: flag, country, "City • 15 ms", a button that
// picks the server ("Selected" when it already is the selection, still enabled, so the user can
// confirm it and leave) and a cross that closes the card.
class GlobeServerCard : public engine::ui::Card
{
    Q_OBJECT
public:
    GlobeServerCard(VpnServer server, bool isSelected, std::function<void()> onSelect,
                    std::function<void()> onClose, QWidget *parent = nullptr);

    const VpnServer &server() const { return _server; }
    bool isSelected() const { return _isSelected; }

private:
    VpnServer _server;
    bool _isSelected;
};

} // namespace kelvane
