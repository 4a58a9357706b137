#pragma once

#include "core/screens/select_server.h"
#include "core/servers/globe_painter.h"
#include "core/servers/vpn_server.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <chrono>
#include <optional>

namespace engine::ui {
class CrossFade;
}

namespace kelvane {

class GlobeArea;
class GlobeFrameTicker;

// The full page with the server catalog on a turning globe. It turns by itself until the user
// first touches it; a drag turns it, a tap on a front marker shows that server in a card, and
// picking from the card hands the server to the controller and closes the page.
//
// Meant to be pushed on the PageStack, which then owns it. Closing pops it; a page that stands
// on no stack hides and deletes itself. Either way `closed` is emitted first.
class VpnGlobeScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kStartRotation = -0.4; // faces 22.9° east: Europe and Africa
    static constexpr double kStartTilt = -0.25; // seen slightly from the south
    static constexpr double kAutoRotationSpeed = 0.18; // radians a second, a turn in ~35 s
    static constexpr double kRadiansPerPixel = 0.008; // drag sensitivity
    static constexpr double kMaxTilt = 1.3; // either way; rotation has no limit
    static constexpr double kTapRadius = 24.0; // a tap hits a marker strictly closer than this

    VpnGlobeScreen(QList<VpnServer> servers, VpnServer selectedServer,
                   ServerSelectedCallback onServerSelected, QWidget *parent = nullptr);
    ~VpnGlobeScreen() override;

    double rotation() const { return _rotation; }
    double tilt() const { return _tilt; }
    bool autoRotate() const { return _autoRotate; }
    std::chrono::microseconds lastTick() const { return _lastTick; }
    const std::optional<VpnServer> &focusedServer() const { return _focusedServer; }
    const GlobeTexture &texture() const { return _texture; }
    bool isTicking() const;
    bool isClosed() const { return _closed; }

    GlobeArea *globeArea() const { return _globeArea; }
    // The hint or the server card, whichever is shown under the globe.
    QWidget *bottomElement() const;

    // One frame of the ticker: `elapsed` is the app time since the ticker started.
    void _onTick(std::chrono::microseconds elapsed);
    // The app time the auto-rotation takes, from the latest tick, to move some point of the
    // globe by a device pixel since the last frame the area asked for: the next tick that can
    // draw something. Zero when that is not known (the ticker then waits a display frame).
    std::chrono::microseconds _timeToNextFrame() const;
    // Ticks of the frame ticker since the page was made.
    int ticks() const;
    // Gestures on the globe area, in logical pixels.
    void _handlePanDown();
    void _handlePanStart();
    void _handlePanUpdate(QPointF delta);
    void _handlePanEnd();
    void _handleTap(QPointF position, QSizeF areaSize);

    // Leaves the page (the back arrow, or a pick from the card).
    void closePage();

Q_SIGNALS:
    void closed();

private:
    void _loadWorldTexture();
    void _setTexture(GlobeTexture image);
    void _stopAutoRotate();
    void _rebuild();
    void _showBottomElement();
    void _pickFocusedServer();
    void _clearFocus();

    QList<VpnServer> _servers;
    VpnServer _selectedServer;
    ServerSelectedCallback _onServerSelected;

    double _rotation = kStartRotation;
    double _tilt = kStartTilt;
    bool _autoRotate = true;
    GlobeFrameTicker *_ticker;
    std::chrono::microseconds _lastTick {0};
    std::optional<VpnServer> _focusedServer;
    GlobeTexture _texture;
    bool _closed = false;

    GlobeArea *_globeArea;
    engine::ui::CrossFade *_bottom;
    std::optional<QString> _bottomServerId; // whose card the bottom shows; none for the hint
    bool _bottomBuilt = false;
};

} // namespace kelvane
