#pragma once

#include "core/servers/vpn_server.h"

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class QLabel;

namespace engine::ui {
class BigButton;
class PillBadge;
} // namespace engine::ui

namespace kelvane {

class ConnectionPath;
class HomeServerCard;
class ShieldSummary;
class StatCard;
class StatusEmblem;

// What the shell hands to the home page on every rebuild.
struct HomeScreenInputs
{
    bool isConnected = false;
    bool isConnecting = false;
    VpnServer selectedServer;
    std::chrono::seconds connectionDuration {0};
    std::optional<QString> clientIp;
};

// The first tab: protection status, the selected server, the Connect/Disconnect button, time
// and tunnel address, the Shield at a glance, and the ways into the Shield, eSIM and AI pages.
// It keeps no state: everything comes from its inputs and the Shield's values.
class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    HomeScreen(const HomeScreenInputs &inputs, std::function<void()> onToggleConnection,
               std::function<void(int)> onTabChange, QWidget *parent = nullptr);

    void setInputs(const HomeScreenInputs &inputs);
    const HomeScreenInputs &inputs() const { return _inputs; }

    // hh:mm:ss, hours not limited to two digits.
    static QString _formatDuration(std::chrono::seconds duration);

    // The shown state, for tests and the inspector.
    QString statusText() const;
    QString durationText() const;
    QString vpnIpText() const;
    engine::ui::BigButton *mainButton() const { return _mainButton; }
    ConnectionPath *connectionPath() const { return _path; }
    HomeServerCard *serverCard() const { return _serverCard; }
    ShieldSummary *shieldSummary() const { return _shieldSummary; }

    // The Shield page, pushed above the shell with the connection as the page shows it.
    void openShieldPage();

private:
    QWidget *buildEntryCards(QWidget *parent);
    void refresh();

    HomeScreenInputs _inputs;
    std::function<void()> _onToggleConnection;
    std::function<void(int)> _onTabChange;

    QWidget *_content; // the scrolling column every part below is made in
    StatusEmblem *_emblem;
    engine::ui::PillBadge *_statusPill;
    ConnectionPath *_path;
    HomeServerCard *_serverCard;
    engine::ui::BigButton *_mainButton;
    StatCard *_duration;
    StatCard *_vpnIp;
    ShieldSummary *_shieldSummary;
};

} // namespace kelvane
