#include "core/servers/globe_painter.h"

#include "core/servers/globe_sphere.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kelvane {

namespace {

constexpr QRgb kAccentBlue = 0xFF3B82F6;
constexpr QRgb kOceanColour = 0xFF1A5F96;
constexpr QRgb kShadeColour = 0x552A1A08;

constexpr double kHaloRadiusFactor = 1.35;
constexpr int kHaloAlpha = 64; // 25 %
constexpr double kShadeCentreX = -0.38;
constexpr double kShadeCentreY = -0.42;
constexpr double kShadeRadiusFactor = 2.4;
constexpr double kShadeStartStop = 0.55;
constexpr double kHighlightCentreX = -0.45;
constexpr double kHighlightCentreY = -0.5;
constexpr int kHighlightAlpha = 46; // 18 %
constexpr int kRimAlpha = 128; // 50 %
constexpr double kRimWidth = 1.5;

QColor withAlpha(QRgb rgb, int alpha)
{
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlpha(alpha);
    return colour;
}

// Gradients blend their stops channel by channel before premultiplying, so a fade to
// transparent black also darkens on its way out.
QRadialGradient radialGradient(QPointF centre, double radius)
{
    QRadialGradient gradient(centre, radius);
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    return gradient;
}

void fillDisc(QPainter &painter, QPointF center, double radius, const QBrush &brush)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(center, radius, radius);
}

void drawHalo(QPainter &painter, QPointF center, double radius)
{
    const double haloRadius = kHaloRadiusFactor * radius;
    QRadialGradient gradient = radialGradient(center, haloRadius);
    gradient.setColorAt(0, withAlpha(kAccentBlue, kHaloAlpha));
    gradient.setColorAt(1, Qt::transparent);
    fillDisc(painter, center, haloRadius, gradient);
}

// Light from the upper left: the lower right darkens.
void drawShade(QPainter &painter, QPointF center, double radius)
{
    QRadialGradient gradient =
        radialGradient(center + QPointF(kShadeCentreX * radius, kShadeCentreY * radius),
                       kShadeRadiusFactor * radius);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(kShadeStartStop, Qt::transparent);
    gradient.setColorAt(1, QColor::fromRgba(kShadeColour));
    fillDisc(painter, center, radius, gradient);
}

void drawHighlight(QPainter &painter, QPointF center, double radius)
{
    QRadialGradient gradient = radialGradient(
        center + QPointF(kHighlightCentreX * radius, kHighlightCentreY * radius), radius);
    gradient.setColorAt(0, withAlpha(0xFFFFFFFF, kHighlightAlpha));
    gradient.setColorAt(1, Qt::transparent);
    fillDisc(painter, center, radius, gradient);
}

void drawRim(QPainter &painter, QPointF center, double radius)
{
    painter.setPen(QPen(withAlpha(kAccentBlue, kRimAlpha), kRimWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(center, radius, radius);
}

} // namespace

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

void GlobePainter::paint(QPainter &painter, QSizeF size)
{
    const GlobeLayout layout = GlobeLayout::forSize(size);
    const QPointF center = layout.center;
    const double radius = layout.radius;
    _lastFrame = GlobeFrame {layout, false, 0, {}};

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawHalo(painter, center, radius);

    painter.save();
    QPainterPath disc;
    disc.addEllipse(center, radius, radius);
    painter.setClipPath(disc);
    if (!_texture || _texture->isNull()) {
        fillDisc(painter, center, radius, QColor::fromRgba(kOceanColour));
    } else {
        _lastFrame.textured = true;
        _lastFrame.sphereTriangles = drawTexturedSphere(painter, _texture, center, radius);
    }
    drawShade(painter, center, radius);
    drawHighlight(painter, center, radius);
    painter.restore();

    drawRim(painter, center, radius);

    _lastFrame.markers =
        layoutGlobeMarkers(_servers, _selectedServer, _focusedServer, layout, _rotation, _tilt);
    drawGlobeMarkers(painter, _lastFrame.markers);
    painter.restore();
}

int GlobePainter::drawTexturedSphere(QPainter &painter, const GlobeTexture &image, QPointF center,
                                     double radius) const
{
    return kelvane::drawTexturedSphere(painter, image, center, radius, GlobeView(_rotation, _tilt));
}

bool GlobePainter::shouldRepaint(const GlobePainter &previous) const
{
    const auto sameFocus = [&] {
        if (_focusedServer.has_value() != previous._focusedServer.has_value())
            return false;
        return !_focusedServer || _focusedServer->isSameObject(*previous._focusedServer);
    };
    // `!=` is true for a not-a-number angle on either side.
    return _rotation != previous._rotation || _tilt != previous._tilt ||
        !_selectedServer.isSameObject(previous._selectedServer) || !sameFocus() ||
        _texture.get() != previous._texture.get();
}

} // namespace kelvane
