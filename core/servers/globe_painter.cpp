#include "core/servers/globe_painter.h"

#include "core/servers/globe_backdrop.h"
#include "core/servers/globe_sphere.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <limits>

namespace kelvane {

GlobePainter::GlobePainter(double rotation, double tilt, QList<VpnServer> servers,
                           VpnServer selectedServer, std::optional<VpnServer> focusedServer,
                           GlobeTexture texture)
    : _rotation(rotation),
      _tilt(tilt),
      _servers(std::move(servers)),
      _selectedServer(std::move(selectedServer)),
      _focusedServer(std::move(focusedServer)),
      _texture(std::move(texture))
{
}

void GlobePainter::setBackground(QColor opaque)
{
    if (opaque.isValid() && opaque.alpha() == 255)
        _background = opaque;
    else
        _background.reset();
}

void GlobePainter::paint(QPainter &painter, QSizeF size)
{
    const GlobeLayout layout = GlobeLayout::forSize(size);
    _lastFrame = GlobeFrame {layout, false, 0, false, {}};
    // Nothing sensible to draw: no room, or angles that are not numbers.
    if (!(layout.radius > 0) || !std::isfinite(_rotation) || !std::isfinite(_tilt)) {
        if (_background)
            painter.fillRect(QRectF(QPointF(0, 0), size), *_background);
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const std::shared_ptr<const GlobeBackdrop> backdrop =
        GlobeBackdrop::forLayout(layout, ratio, _background);

    painter.save();
    backdrop->fillAroundHalo(painter, QRectF(QPointF(0, 0), size * ratio).toAlignedRect());
    // The layers sit on whole device pixels at their own size, so they need no filtering. Without
    // it Qt copies them row by row on this thread; with it, every large image goes through its
    // generic span path, which splits the work over Qt's pooled threads and waits for them.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The halo, the sphere with shade, highlight and rim over it. A map the sampler cannot
    // take leaves the plain ocean, as no map does. The sphere's layer carries the halo below it.
    if (!_texture || !TexturedSphere::acceptsTextureSize(_texture->size())) {
        backdrop->drawHalo(painter);
        backdrop->drawOcean(painter);
        backdrop->drawShadingAndRim(painter);
    } else {
        _lastFrame.textured = true;
        backdrop->drawHaloAroundDisc(painter);
        drawTexturedSphere(painter, *backdrop, _texture);
    }

    _lastFrame.markers =
        layoutGlobeMarkers(_servers, _selectedServer, _focusedServer, layout, _rotation, _tilt);
    // Markers sit anywhere: smooth edges, and glow sprites placed to the subpixel.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawGlobeMarkers(painter, _lastFrame.markers);
    painter.restore();
}

QRect GlobePainter::changingArea(QSizeF size, const QPaintDevice *device) const
{
    const GlobeLayout layout = GlobeLayout::forSize(size);
    if (!(layout.radius > 0))
        return {};
    // The sphere's layer reaches a little past the disc for the rim.
    constexpr double kRimReach = 3.0;
    const double sphere = layout.radius + kRimReach;
    const QRectF disc(layout.center - QPointF(sphere, sphere), QSizeF(2 * sphere, 2 * sphere));
    return disc.united(globeMarkersReach(_servers, layout, device)).toAlignedRect();
}

void GlobePainter::drawTexturedSphere(QPainter &painter, const GlobeBackdrop &backdrop,
                                      const GlobeTexture &image)
{
    const TexturedSphere::Drawn drawn =
        TexturedSphere::draw(painter, backdrop, image, GlobeView(_rotation, _tilt));
    _lastFrame.spherePixels = drawn.sampled;
    _lastFrame.sphereInPlace = drawn.inPlace;
}

bool GlobePainter::shouldRepaint(const GlobePainter &previous) const
{
    // `!=` is true for a not-a-number angle on either side.
    return _rotation != previous._rotation || !sameApartFromRotation(previous);
}

bool GlobePainter::onlyTurnedFrom(const GlobePainter &previous) const
{
    return std::isfinite(_rotation) && std::isfinite(previous._rotation) &&
        sameApartFromRotation(previous);
}

bool GlobePainter::sameApartFromRotation(const GlobePainter &previous) const
{
    const auto sameFocus = [&] {
        if (_focusedServer.has_value() != previous._focusedServer.has_value())
            return false;
        return !_focusedServer || _focusedServer->isSameObject(*previous._focusedServer);
    };
    // `==` is false for a not-a-number tilt.
    return _tilt == previous._tilt && _selectedServer.isSameObject(previous._selectedServer) &&
        sameFocus() && _texture.get() == previous._texture.get() &&
        _background == previous._background;
}

double GlobePainter::turnReach(double fromRotation, double toRotation, QSizeF size,
                               qreal pixelRatio)
{
    const double turned = std::abs(toRotation - fromRotation);
    if (std::isnan(turned))
        return std::numeric_limits<double>::infinity();
    const double radius = GlobeLayout::forSize(size).radius;
    return radius > 0 ? turned * radius * pixelRatio : 0.0;
}

double GlobePainter::turnForReach(double reach, QSizeF size, qreal pixelRatio)
{
    const double radius = GlobeLayout::forSize(size).radius * pixelRatio;
    return radius > 0 ? reach / radius : std::numeric_limits<double>::infinity();
}

} // namespace kelvane
