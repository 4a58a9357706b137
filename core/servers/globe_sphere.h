#pragma once

#include "core/servers/globe_math.h"

#include <QImage>
#include <memory>

class QPainter;

namespace kelvane {

class GlobeBackdrop;

// Draws the mesh textured with an equirectangular map as one triangle batch: every vertex is
// projected once, triangles whose three corners all have a depth of at least -0.03 are kept
// (the disc's edge trims the rim) and the batch is rasterised into a layer over the backdrop's
// disc area, which is then drawn in one go. Returns the number of triangles drawn.
//
// The projected vertices, the index list, the layer and the prepared texture are kept per
// thread between frames, so a frame allocates nothing.
int drawTexturedSphere(QPainter &painter, const GlobeBackdrop &backdrop,
                       const std::shared_ptr<const QImage> &image, const GlobeView &view);

} // namespace kelvane
