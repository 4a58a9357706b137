#pragma once

#include "core/servers/globe_math.h"

#include <QImage>

class QPainter;

namespace kelvane::bench {

// The textured sphere drawn the plain QPainter way, as the yardstick for the globe's own
// sampler: the 3.75° mesh with its depth test, but each triangle drawn on its own as a transformed
// image under a triangle clip path. Returns the number of triangles drawn.
int drawSpherePerTriangle(QPainter &painter, const QImage &image, QPointF center, double radius,
                          const GlobeView &view);

} // namespace kelvane::bench
