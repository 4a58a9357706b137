#pragma once

#include "core/servers/globe_markers.h"
#include "core/servers/globe_math.h"
#include "core/servers/vpn_server.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;
class QPainter;

namespace kelvane {

class GlobeBackdrop;

// The world map: an equirectangular image of the Earth, north up, left edge at 180° west.
// Shared and never changed once loaded, so a painter can tell by identity whether it changed.
using GlobeTexture = std::shared_ptr<const QImage>;

// What the last call of `paint` drew, for inspection.
struct GlobeFrame
{
    GlobeLayout layout;
    bool textured = false;
    int spherePixels = 0; // pixels sampled from the map
    bool sphereInPlace = false; // sampled straight into the painter's image
    std::vector<GlobeMarker> markers; // in drawing order
};

// Draws the globe: halo, the textured (or plain ocean) disc with fixed-light shading, the rim,
// and the servers' markers with labels. Holds nothing but its inputs and the last frame's record;
// the screen makes a new painter whenever an input changes.
class GlobePainter
{
public:
    GlobePainter(double rotation, double tilt, QList<VpnServer> servers, VpnServer selectedServer,
                 std::optional<VpnServer> focusedServer, GlobeTexture texture);

    // The page's opaque colour under the globe. With it the painter covers its whole area, the
    // halo composed on that colour once, so the widget needs nothing painted below it; without
    // it (or with a colour that is not opaque) the globe is blended onto what is there.
    void setBackground(QColor opaque);
    bool isOpaque() const { return _background.has_value(); }
    const std::optional<QColor> &background() const { return _background; }

    void paint(QPainter &painter, QSizeF size);

    // The part of an area of `size` on `device` that this painter's frames change as the angles,
    // the map, the selected or the focused server change: the sphere with its rim and where the
    // markers and labels can be. The halo and the page beyond it stay as they are.
    QRect changingArea(QSizeF size, const QPaintDevice *device) const;

    // Whether this painter draws something other than `previous` did. Angles compare by value
    // (a not-a-number angle always repaints); the selected and focused servers and the texture
    // compare by identity (VpnServer::isSameObject, the texture's pointer), so a rebuilt but
    // equal value repaints, which is cheap and never wrong. The background compares by value;
    // the server list is not compared.
    bool shouldRepaint(const GlobePainter &previous) const;

    // Whether this painter draws what `previous` did turned to another finite rotation, with
    // every other input the same as shouldRepaint compares them.
    bool onlyTurnedFrom(const GlobePainter &previous) const;

    // The farthest, in device pixels, that any point of the globe drawn in an area of `size` at
    // `pixelRatio` moves when it turns from one rotation to another: no point of the sphere moves
    // farther on screen than the radius times the angle (a chord is shorter than its arc), and the
    // markers and labels sit on such points. Infinity for an angle that is not a number.
    static double turnReach(double fromRotation, double toRotation, QSizeF size, qreal pixelRatio);
    // The turn after which some point has moved by `reach` device pixels, the inverse of
    // turnReach; infinity when nothing is drawn (an area without room).
    static double turnForReach(double reach, QSizeF size, qreal pixelRatio);

    double rotation() const { return _rotation; }
    double tilt() const { return _tilt; }
    const QList<VpnServer> &servers() const { return _servers; }
    const VpnServer &selectedServer() const { return _selectedServer; }
    const std::optional<VpnServer> &focusedServer() const { return _focusedServer; }
    const GlobeTexture &texture() const { return _texture; }

    const GlobeFrame &lastFrame() const { return _lastFrame; }

private:
    bool sameApartFromRotation(const GlobePainter &previous) const;
    void drawTexturedSphere(QPainter &painter, const GlobeBackdrop &backdrop,
                            const GlobeTexture &image);

    double _rotation;
    double _tilt;
    QList<VpnServer> _servers;
    VpnServer _selectedServer;
    std::optional<VpnServer> _focusedServer;
    GlobeTexture _texture;
    std::optional<QColor> _background;
    GlobeFrame _lastFrame;
};

} // namespace kelvane
