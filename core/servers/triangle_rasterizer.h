#pragma once

#include <QImage>
#include <QtGlobal>
#include <span>

namespace kelvane {

// A texture ready for the rasteriser: premultiplied, with a one-pixel frame copied from its
// edges, so that a bilinear sample next to an edge reads the edge colour (clamp-to-edge) without
// any per-pixel bounds checks.
class RasterTexture
{
public:
    explicit RasterTexture(const QImage &image);

    int width() const { return _width; }
    int height() const { return _height; }
    bool isNull() const { return _width == 0 || _height == 0; }
    // Every texel fully opaque, so drawn pixels simply replace what is below them.
    bool isOpaque() const { return _opaque; }

private:
    friend class TriangleRasterizer;
    QImage _framed;
    int _width = 0;
    int _height = 0;
    bool _opaque = false;
};

// Textured triangles sharing one vertex list.
struct TriangleBatch
{
    std::span<const float> positions; // x, y per vertex, in target pixels
    std::span<const float> texCoords; // u, v per vertex, in texture pixels
    std::span<const quint16> indices; // three per triangle
};

// Draws textured triangles into a premultiplied ARGB32 image: affine texture mapping per
// triangle, bilinear filtering, edges clamped, source-over blending. Pixels are covered when
// their centre lies inside a triangle; a centre exactly on an edge belongs to the triangle on
// the edge's top or left side only, so triangles sharing an edge neither overlap nor leave a gap.
// Textures wider or taller than 16384 pixels, triangles with a corner beyond a million pixels or
// a texture point beyond 16384, and non-finite coordinates are not drawn.
class TriangleRasterizer
{
public:
    TriangleRasterizer() = delete;

    // The largest texture side the fixed-point sampler can address.
    static constexpr int kMaxTextureSide = 1 << 14;
    static bool acceptsTextureSize(QSize size)
    {
        return size.width() <= kMaxTextureSide && size.height() <= kMaxTextureSide;
    }

    static void draw(QImage &target, const RasterTexture &texture, const TriangleBatch &batch);
};

} // namespace kelvane
