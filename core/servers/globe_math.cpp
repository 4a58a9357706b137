/*
 * Projects degrees to screen points in two steps: a latitude and longitude become a unit-sphere
 * point, which a GlobeView then turns and scales, so the first step can be reused while the angles
 * change.
 */
#include "core/servers/globe_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvane {

namespace {
// The globe fills this share of the half of the shorter side, leaving room for halo and labels.
constexpr double kGlobeRadiusShare = 0.82;
} // namespace

GlobeLayout GlobeLayout::forSize(QSizeF size)
{
    // A 300 by 200 area gives centre (150, 100) and radius 82; an empty one gives radius 0, which
    // GlobePainter::paint treats as nothing to draw.
    return {QPointF(size.width() / 2.0, size.height() / 2.0),
            kGlobeRadiusShare * std::min(size.width(), size.height()) / 2.0};
}

UnitSpherePoint UnitSpherePoint::fromDegrees(double latitude, double longitude)
{
    const double phi = latitude * std::numbers::pi / 180.0;
    const double lambda = longitude * std::numbers::pi / 180.0;
    // Latitude 0, longitude 90 gives about (1, 0, 0), the right rim when nothing is turned.
    return {std::cos(phi) * std::sin(lambda), std::sin(phi), std::cos(phi) * std::cos(lambda)};
}

GlobeView::GlobeView(double rotation, double tilt)
    : _rotation(rotation),
      _tilt(tilt),
      _sinRotation(std::sin(rotation)),
      _cosRotation(std::cos(rotation)),
      _sinTilt(std::sin(tilt)),
      _cosTilt(std::cos(tilt))
{
}

GlobeProjection GlobeMath::project(QPointF center, double latitude, double longitude,
                                   double rotation, double tilt, double radius)
{
    return GlobeView(rotation, tilt)
        .project(center, UnitSpherePoint::fromDegrees(latitude, longitude), radius);
}

} // namespace kelvane
