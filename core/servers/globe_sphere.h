#pragma once

#include "core/servers/globe_math.h"

#include <QImage>
#include <memory>

class QPainter;

namespace kelvane {

class GlobeBackdrop;

// The textured sphere, sampled per pixel from the exact inverse of the orthographic projection,
// with the backdrop's shading, highlight and rim laid over it in the same pass.
//
// For a given tilt every pixel of the disc looks at one latitude and at one longitude measured
// from the globe's rotation, so a map from each pixel to its texture point is worked out once
// per layout, tilt and texture size. Turning the globe shifts every longitude by the same amount:
// a frame at a known tilt adds that shift to the map and samples the texture (bilinear, rows
// clamped at the poles, columns wrapping around the date line). The map, the prepared texture
// and the layer are kept per thread between frames, so such a frame allocates nothing.
class TexturedSphere
{
public:
    TexturedSphere() = delete;

    // The largest texture side the fixed-point sampler can address; larger maps are not drawn.
    static constexpr int kMaxTextureSide = 1 << 14;
    static bool acceptsTextureSize(QSize size)
    {
        return size.width() > 0 && size.height() > 0 && size.width() <= kMaxTextureSide &&
            size.height() <= kMaxTextureSide;
    }

    struct Drawn
    {
        int sampled = 0; // pixels sampled from the texture (0 when nothing was drawn)
        bool inPlace = false; // sampled straight into the painter's image, without a layer
    };

    // Draws the sphere with its shading, highlight and rim over the backdrop's disc area.
    static Drawn draw(QPainter &painter, const GlobeBackdrop &backdrop,
                      const std::shared_ptr<const QImage> &image, const GlobeView &view);
};

} // namespace kelvane
