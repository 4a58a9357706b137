#pragma once

#include "core/servers/globe_math.h"

#include <QtGlobal>
#include <array>
#include <vector>

namespace kelvane {

// One vertex of the sphere mesh: where it lies and where it samples the equirectangular map.
struct MeshVertex
{
    double latitude = 0.0; // degrees
    double longitude = 0.0; // degrees
    double u = 0.0; // texture column fraction, 0 to 1
    double v = 0.0; // texture row fraction, 0 to 1
};

using MeshTriangle = std::array<quint16, 3>;

// A 3.75° latitude/longitude grid. The first and last columns lie on the same meridian and form
// the texture seam, so the map wraps without a gap.
inline constexpr int kSphereMeshColumns = 97;
inline constexpr int kSphereMeshRows = 49;
inline constexpr double kSphereMeshStepDegrees = 3.75;

// The sphere as flat facets: what a triangle-batch renderer would draw, and the yardstick the
// performance suite measures the per-pixel sphere against. Built once on first use (thread-safe).
const std::vector<MeshVertex> &sphereMeshVertices();
const std::vector<MeshTriangle> &sphereMeshTriangles();
// The vertices as unit-sphere points, index for index, so frames skip the trigonometry.
const std::vector<UnitSpherePoint> &sphereMeshUnitPoints();

} // namespace kelvane
